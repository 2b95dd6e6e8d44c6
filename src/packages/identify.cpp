#include "packages/identify.h"

#include <array>

#include "packages/packers.h"
#include "run/byte_order.h"
#include "run/checked_io.h"
#include "run/log.h"
#include "run/run_state.h"

namespace packages {

using run::g_run;

std::string package_path(const platform::FoundFile& found) { return found.directory + found.name; }

std::uint8_t kind_from_header(const std::uint8_t* header, std::size_t length) {
    std::array<std::uint8_t, 4> first{};
    for (std::size_t i = 0; i < first.size() && i < length; ++i) first[i] = header[i];
    std::uint8_t kind = run::k_kind_unknown;
    const std::uint16_t word0 = run::get_le16(first, 0);
    if (word0 == 0x4B50) kind = run::k_kind_zip;
    if (word0 == 0xEA60) kind = run::k_kind_arj;
    if (word0 == 0x6152) kind = run::k_kind_rar;
    // The LHA method id ("-lh5-") sits at byte 2 and wins over the others.
    if (run::get_le16(first, 2) == 0x6C2D) kind = run::k_kind_lzh;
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

std::uint8_t identify_package(const platform::FoundFile& found) {
    const std::string path = package_path(found);
    std::array<std::uint8_t, 32> header{};
    const int handle = run::checked_open_package(path);
    const std::size_t got = run::checked_read(handle, header.data(), header.size());
    const std::uint64_t length = run::file_length(handle);
    run::close_file(handle);

    run::log_and_print(run::format("\n=== Coping %s ===\n", path.c_str()));
    if (package_too_large(length)) {
        run::log_and_print("File is too large, Skip\n");
        return run::k_kind_unknown;
    }
    const std::uint8_t kind = kind_from_header(header.data(), got);
    run::log_and_print(run::format("PakType = %s\n", packer_type_name(kind)));
    if (!packer_available(kind, Side::unpack)) {
        run::log_and_print(
            run::format("%s Packer/Unpacker not Found, I Can't Unpack/Pack this file.\n",
                        packer_type_name(kind)));
        return run::k_kind_unknown;
    }
    return kind;
}

}  // namespace packages
