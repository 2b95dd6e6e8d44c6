// Header block: 60 EA, basic header size, basic header (fixed part of first_hdr_size bytes,
// then NUL-terminated name and comment), CRC-32 of the basic header, then extended headers
// (size, bytes, CRC-32) up to a zero size. An archive is a main header, one block per
// file and a block of size 0.
#include "support/checksums.h"
#include "support/dos_time.h"
#include "support/hand_archives.h"

namespace testsupport {
namespace {

constexpr std::uint8_t k_arj_version = 11;  // what arj 3.10 writes
constexpr std::uint8_t k_min_version = 1;
constexpr std::uint8_t k_host_dos = 0;
constexpr std::uint8_t k_host_unix = 2;
constexpr std::uint8_t k_pathsym_flag = 0x10;
constexpr std::uint8_t k_type_binary = 0;
constexpr std::uint8_t k_type_main = 2;
constexpr std::uint8_t k_type_unix_special = 6;
constexpr std::uint8_t k_main_fixed_size = 34;
constexpr std::uint8_t k_file_fixed_size = 46;
constexpr std::uint16_t k_dos_archive_bit = 0x20;
constexpr std::uint8_t k_uxspecial_link = 2;
constexpr std::uint16_t k_unix_file_type = 0100000;

// The block that arj's uxspec.c reads back: 3 bits of type and 5 of length, or a
// 16-bit length after a length of 31.
Bytes link_block(const std::string& target) {
    ByteWriter block;
    if (target.size() < 31) {
        block.u8(static_cast<std::uint8_t>((k_uxspecial_link << 5) | target.size()));
    } else {
        block.u8(static_cast<std::uint8_t>((k_uxspecial_link << 5) | 31));
        block.u16(static_cast<std::uint16_t>(target.size()));
    }
    block.text(target);
    return std::move(block.data());
}

void write_block(ByteWriter& out, const Bytes& basic, const Bytes* extended) {
    out.u8(0x60);
    out.u8(0xEA);
    out.u16(static_cast<std::uint16_t>(basic.size()));
    out.bytes(basic);
    out.u32(crc32(basic));
    if (extended != nullptr) {
        // Size counts the tag and continuation bytes but not the CRC that follows.
        ByteWriter header;
        header.u8('U');
        header.u8(0);
        header.bytes(*extended);
        out.u16(static_cast<std::uint16_t>(header.size()));
        out.bytes(header.data());
        out.u32(crc32(header.data()));
    }
    out.u16(0);
}

Bytes main_header() {
    ByteWriter basic;
    basic.u8(k_main_fixed_size);
    basic.u8(k_arj_version);
    basic.u8(k_min_version);
    basic.u8(k_host_dos);
    basic.u8(0);  // flags
    basic.u8(0);  // security version
    basic.u8(k_type_main);
    basic.u8(0);
    basic.u32(k_dos_stamp);  // created
    basic.u32(k_dos_stamp);  // modified
    basic.u32(0);            // archive size
    basic.u32(0);            // security envelope position
    basic.u16(0);            // filespec position
    basic.u16(0);            // security envelope length
    basic.u8(0);             // encryption version
    basic.u8(0);             // last chapter
    basic.u32(0);            // protection factor, second flags, spare
    basic.text("HAND.ARJ");
    basic.u8(0);
    basic.u8(0);  // comment
    return std::move(basic.data());
}

Bytes file_header(const Member& member, const Bytes& data) {
    ByteWriter basic;
    basic.u8(k_file_fixed_size);
    basic.u8(k_arj_version);
    basic.u8(k_min_version);
    basic.u8(member.is_symlink || member.unix_mode ? k_host_unix : k_host_dos);
    basic.u8(member.name.find('/') != std::string::npos ? k_pathsym_flag : 0);
    basic.u8(0);  // method: stored
    basic.u8(member.is_symlink ? k_type_unix_special : k_type_binary);
    basic.u8(0);
    // arj reads the stamps of a Unix-hosted file as Unix time, not DOS time.
    const std::uint32_t stamp = member.is_symlink || member.unix_mode ? k_unix_stamp : k_dos_stamp;
    basic.u32(stamp);
    basic.u32(static_cast<std::uint32_t>(data.size()));  // compressed
    basic.u32(static_cast<std::uint32_t>(data.size()));  // original
    basic.u32(crc32(data));
    basic.u16(0);  // filespec position
    basic.u16(member.is_symlink  ? std::uint16_t{0777}
              : member.unix_mode ? static_cast<std::uint16_t>(k_unix_file_type | *member.unix_mode)
                                 : k_dos_archive_bit);
    basic.u8(0);       // first chapter
    basic.u8(0);       // last chapter
    basic.u32(0);      // extended file position
    basic.u32(stamp);  // accessed
    basic.u32(stamp);  // created
    basic.u32(static_cast<std::uint32_t>(data.size()));
    basic.text(member.name);
    basic.u8(0);
    basic.u8(0);  // comment
    return std::move(basic.data());
}

}  // namespace

Bytes hand_arj(const std::vector<Member>& members) {
    ByteWriter out;
    write_block(out, main_header(), nullptr);
    for (const Member& member : members) {
        const Bytes data = member.is_symlink ? Bytes{} : member.bytes;
        if (member.is_symlink) {
            const Bytes block = link_block(member.link_target);
            write_block(out, file_header(member, data), &block);
        } else {
            write_block(out, file_header(member, data), nullptr);
        }
        out.bytes(data);
    }
    out.u8(0x60);
    out.u8(0xEA);
    out.u16(0);
    return std::move(out.data());
}

}  // namespace testsupport
