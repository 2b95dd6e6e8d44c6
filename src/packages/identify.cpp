/*
 * Judges a found file by its first bytes, lists its members and decides whether there is room and
 * a program to unpack it. identify_package drives the rest: the header gives the kind, the kind
 * gives the listing, and the listing's declared total feeds the space request. The kind is handed
 * out only when each check has passed, so a caller can act on it alone.
 */
#include "packages/identify.h"

#include <algorithm>
#include <array>

#include "packages/archiver_kind.h"
#include "packages/packers.h"
#include "platform/files.h"
#include "run/checked_io.h"
#include "run/log.h"

namespace packages {

using run::PackerKind;

std::string package_path(const platform::FoundFile& found) { return found.directory + found.name; }

// With bases of 5000, a length of 1000, a declared total of 40000 and 1000 copied bytes, the
// larger of 26000 and 40000 is taken and the request is 41000.
std::uint64_t space_request(std::uint64_t package_length, std::uint64_t merged_bases,
                            std::uint64_t declared_total, std::uint64_t copied_bytes) {
    // 64-bit throughout: today's disks overflow the old 32-bit products.
    return std::max(2u * merged_bases + 16u * package_length, declared_total) + copied_bytes;
}

bool package_too_large(std::uint64_t request) {
    const std::uint64_t free_bytes = platform::disk_free_bytes();
    run::log_and_print(run::format("FreeDisk = %llu, Request = %llu\n",
                                   static_cast<unsigned long long>(free_bytes),
                                   static_cast<unsigned long long>(request)));
    // A request that exactly equals the free space is refused too.
    return free_bytes <= request;
}

Identification identify_package(PackageLink& link, std::uint64_t merged_bases) {
    std::array<std::uint8_t, 32> header{};
    std::size_t got = 0;
    std::uint64_t length = 0;
    {
        // The file is closed at the end of this block, before the link is named and its path
        // opened for listing.
        const run::File package = run::checked_open(link.path, run::OpenMode::read_only);
        got = run::checked_read(package, header.data(), header.size());
        length = run::file_length(package);
    }
    Identification identified;
    // Only the bytes really read are matched, so the zeros that pad a short file's header take no
    // part.
    const PackerKind kind = kind_from_header(std::span(header).first(got));
    // A file of no known kind is no package, whatever else stops it.
    const bool is_package = kind != PackerKind::unknown;
    if (is_package) {
        name_link(link, archiver_of(kind));
        identified.listing = list_archive(kind, link.path);
    }
    if (package_too_large(space_request(length, merged_bases, declared_total(identified.listing),
                                        link.copied_bytes))) {
        run::log_and_print("File is too large, Skip\n");
        identified.left_behind = is_package;
        return identified;
    }
    run::log_and_print(run::format("PakType = %s\n", kind_name(kind)));
    if (!packer_available(kind, Side::unpack)) {
        run::log_and_print(run::format(
            "%s Packer/Unpacker not Found, I Can't Unpack/Pack this file.\n", kind_name(kind)));
        identified.left_behind = true;
        return identified;
    }
    // Until here the kind stays unknown, so both early returns tell the caller to skip the file,
    // even with its listing filled in.
    identified.kind = kind;
    return identified;
}

}  // namespace packages
