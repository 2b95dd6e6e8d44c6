#include "packages/identify.h"

#include <array>

#include "packages/archiver_kind.h"
#include "packages/packers.h"
#include "platform/files.h"
#include "run/checked_io.h"
#include "run/log.h"

namespace packages {

using run::PackerKind;

std::string package_path(const platform::FoundFile& found) { return found.directory + found.name; }

bool package_too_large(std::uint64_t package_length, std::uint64_t merged_bases) {
    // 64-bit throughout: today's disks overflow the old 32-bit products.
    const std::uint64_t free_bytes = platform::disk_free_bytes();
    const std::uint64_t request = 2u * merged_bases + 16u * package_length;
    run::log_and_print(run::format("FreeDisk = %llu, Request = %llu\n",
                                   static_cast<unsigned long long>(free_bytes),
                                   static_cast<unsigned long long>(request)));
    return free_bytes <= request;
}

Identification identify_package(const platform::FoundFile& found, std::uint64_t merged_bases) {
    const std::string path = package_path(found);
    std::array<std::uint8_t, 32> header{};
    std::size_t got = 0;
    std::uint64_t length = 0;
    {
        const run::File package = run::checked_open_package(path);
        got = run::checked_read(package, header.data(), header.size());
        length = run::file_length(package);
    }

    run::log_and_print(run::format("\n=== Coping %s ===\n", path.c_str()));
    const PackerKind kind = kind_from_header(std::span(header).first(got));
    // A file of no known kind is no package, whatever else stops it.
    const bool is_package = kind != PackerKind::unknown;
    if (package_too_large(length, merged_bases)) {
        run::log_and_print("File is too large, Skip\n");
        return {PackerKind::unknown, is_package};
    }
    run::log_and_print(run::format("PakType = %s\n", kind_name(kind)));
    if (!packer_available(kind, Side::unpack)) {
        run::log_and_print(run::format(
            "%s Packer/Unpacker not Found, I Can't Unpack/Pack this file.\n", kind_name(kind)));
        return {PackerKind::unknown, true};
    }
    return {kind, false};
}

}  // namespace packages
