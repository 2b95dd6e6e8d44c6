#include "packages/identify.h"

#include <array>

#include "packages/packers.h"
#include "records/byte_order.h"
#include "run/checked_io.h"
#include "run/log.h"
#include "run/run_state.h"

namespace packages {

using run::g_run;
using run::PackerKind;

std::string package_path(const platform::FoundFile& found) { return found.directory + found.name; }

PackerKind kind_from_header(std::span<const std::uint8_t> header) {
    std::array<std::uint8_t, 4> first{};
    for (std::size_t i = 0; i < first.size() && i < header.size(); ++i) first[i] = header[i];
    PackerKind kind = PackerKind::unknown;
    const std::uint16_t word0 = records::get_le16(first, 0);
    if (word0 == 0x4B50) kind = PackerKind::zip;
    if (word0 == 0xEA60) kind = PackerKind::arj;
    if (word0 == 0x6152) kind = PackerKind::rar;
    // The LHA method id ("-lh5-") sits at byte 2 and wins over the others.
    if (records::get_le16(first, 2) == 0x6C2D) kind = PackerKind::lzh;
    return kind;
}

bool package_too_large(std::uint64_t package_length) {
    // 64-bit throughout: today's disks overflow the old 32-bit products.
    const std::uint64_t free_bytes = platform::disk_free_bytes();
    const std::uint64_t request =
        2u * (static_cast<std::uint64_t>(g_run.dat_base) + g_run.fti_base) + 16u * package_length;
    run::log_and_print(run::format("FreeDisk = %llu, Request = %llu\n",
                                   static_cast<unsigned long long>(free_bytes),
                                   static_cast<unsigned long long>(request)));
    return free_bytes <= request;
}

Identification identify_package(const platform::FoundFile& found) {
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
    if (package_too_large(length)) {
        run::log_and_print("File is too large, Skip\n");
        return {PackerKind::unknown, is_package};
    }
    run::log_and_print(run::format("PakType = %s\n", run::packer_kind_name(kind)));
    if (!packer_available(kind, Side::unpack)) {
        run::log_and_print(
            run::format("%s Packer/Unpacker not Found, I Can't Unpack/Pack this file.\n",
                        run::packer_kind_name(kind)));
        return {PackerKind::unknown, true};
    }
    return {kind, false};
}

}  // namespace packages
