// The input of the packet target: the switches of a run and the packet files
// of one or two unpacked packages, in a small container that the seed
// generator writes and the target reads.
//
//   byte 0     switches: bit 0 /X, bit 1 /D, bit 2 /S, bit 3 /A, bit 4 /N,
//              bit 5 a second package follows the first
//   byte 1     the area number of /A (0 is taken as 1)
//   per package:
//     1 byte   bit 0 it holds an XTI, bit 1 a NewFiles.BW, bit 2 its file
//              names are in small letters; bits 3-7 the INF's age in days
//     then INF, MIX, FTI, DAT, XTI and NewFiles.BW, each a 16-bit
//     little-endian length and that many bytes
// Whatever the input lacks reads as 0 bytes: a short input still gives a
// whole run, with empty files.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzz {

using Bytes = std::vector<std::uint8_t>;

struct PackageInput {
    bool has_xti = false;
    bool has_new_files = false;
    bool small_letters = false;
    unsigned inf_age_days = 0;  // 0 to 31
    Bytes inf;
    Bytes mix;
    Bytes fti;
    Bytes dat;
    Bytes xti;
    Bytes new_files;
};

struct PacketInput {
    bool no_xti = false;     // /X
    bool dup_check = false;  // /D
    bool sort = false;       // /S
    bool single_area = false;
    std::uint16_t area = 1;  // /A<area>
    bool new_files = false;  // /N
    std::vector<PackageInput> packages;
};

namespace detail {

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    Bytes block() {
        const std::size_t low = byte();
        const std::size_t length = low | (std::size_t{byte()} << 8);
        const std::size_t taken = std::min(length, size - at);
        Bytes bytes(data + at, data + at + taken);
        at += taken;
        return bytes;
    }
};

inline void put_block(Bytes& out, const Bytes& block) {
    const std::size_t length = std::min<std::size_t>(block.size(), 0xFFFF);
    out.push_back(static_cast<std::uint8_t>(length & 0xFF));
    out.push_back(static_cast<std::uint8_t>(length >> 8));
    out.insert(out.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(length));
}

}  // namespace detail

inline PacketInput parse_packet_input(const std::uint8_t* data, std::size_t size) {
    detail::Reader in{data, size};
    PacketInput input;
    const std::uint8_t switches = in.byte();
    input.no_xti = (switches & 0x01) != 0;
    input.dup_check = (switches & 0x02) != 0;
    input.sort = (switches & 0x04) != 0;
    input.single_area = (switches & 0x08) != 0;
    input.new_files = (switches & 0x10) != 0;
    const std::size_t package_count = (switches & 0x20) != 0 ? 2 : 1;
    const std::uint8_t area = in.byte();
    input.area = area == 0 ? 1 : area;
    for (std::size_t p = 0; p < package_count; ++p) {
        PackageInput package;
        const std::uint8_t flags = in.byte();
        package.has_xti = (flags & 0x01) != 0;
        package.has_new_files = (flags & 0x02) != 0;
        package.small_letters = (flags & 0x04) != 0;
        package.inf_age_days = flags >> 3;
        package.inf = in.block();
        package.mix = in.block();
        package.fti = in.block();
        package.dat = in.block();
        package.xti = in.block();
        package.new_files = in.block();
        input.packages.push_back(std::move(package));
    }
    return input;
}

inline Bytes encode_packet_input(const PacketInput& input) {
    Bytes out;
    out.push_back(static_cast<std::uint8_t>(
        (input.no_xti ? 0x01 : 0) | (input.dup_check ? 0x02 : 0) | (input.sort ? 0x04 : 0) |
        (input.single_area ? 0x08 : 0) | (input.new_files ? 0x10 : 0) |
        (input.packages.size() > 1 ? 0x20 : 0)));
    out.push_back(static_cast<std::uint8_t>(input.area));
    for (const PackageInput& package : input.packages) {
        out.push_back(static_cast<std::uint8_t>(
            (package.has_xti ? 0x01 : 0) | (package.has_new_files ? 0x02 : 0) |
            (package.small_letters ? 0x04 : 0) | ((package.inf_age_days & 0x1F) << 3)));
        for (const Bytes* block : {&package.inf, &package.mix, &package.fti, &package.dat,
                                   &package.xti, &package.new_files}) {
            detail::put_block(out, *block);
        }
    }
    return out;
}

}  // namespace fuzz
