// RAR 4.x block: HEAD_CRC (2, low half of the CRC-32 of the rest of the header), HEAD_TYPE,
// HEAD_FLAGS (2), HEAD_SIZE (2), then the type's fields. File header (0x74) fields:
// PACK_SIZE, UNP_SIZE, HOST_OS, FILE_CRC, FTIME, UNP_VER, METHOD, NAME_SIZE, ATTR, name.
#include <algorithm>

#include "support/checksums.h"
#include "support/dos_time.h"
#include "support/hand_archives.h"

namespace testsupport {
namespace {

constexpr std::uint8_t k_main_head = 0x73;
constexpr std::uint8_t k_file_head = 0x74;
constexpr std::uint8_t k_end_head = 0x7B;
constexpr std::uint16_t k_long_block = 0x8000;
constexpr std::uint16_t k_end_flags = 0x4000;
constexpr std::uint8_t k_host_dos = 0;
constexpr std::uint8_t k_host_unix = 3;
constexpr std::uint8_t k_method_stored = 0x30;
constexpr std::uint8_t k_unpack_version = 20;
constexpr std::uint32_t k_dos_archive_bit = 0x20;
constexpr std::uint32_t k_unix_link_mode = 0120777;
constexpr std::uint32_t k_unix_file_type = 0100000;

// body starts at HEAD_TYPE; the CRC goes in front of it.
void write_block(ByteWriter& out, Bytes body) {
    put_le16(body, 3, static_cast<std::uint16_t>(body.size() + 2));
    out.u16(static_cast<std::uint16_t>(crc32(body) & 0xFFFF));
    out.bytes(body);
}

Bytes file_block(const Member& member, const Bytes& data) {
    std::string name = member.name;
    if (!member.is_symlink) {
        std::replace(name.begin(), name.end(), '/', '\\');
    }
    ByteWriter body;
    body.u8(k_file_head);
    body.u16(k_long_block);
    body.u16(0);  // HEAD_SIZE, set by write_block
    body.u32(static_cast<std::uint32_t>(data.size()));
    body.u32(static_cast<std::uint32_t>(data.size()));
    body.u8(member.is_symlink || member.unix_mode ? k_host_unix : k_host_dos);
    body.u32(crc32(data));
    body.u32(k_dos_stamp);
    body.u8(k_unpack_version);
    body.u8(k_method_stored);
    body.u16(static_cast<std::uint16_t>(name.size()));
    body.u32(member.is_symlink  ? k_unix_link_mode
             : member.unix_mode ? k_unix_file_type | *member.unix_mode
                                : k_dos_archive_bit);
    body.text(name);
    return std::move(body.data());
}

}  // namespace

Bytes hand_rar(const std::vector<Member>& members) {
    ByteWriter out;
    out.text(std::string_view("Rar!\x1a\x07\x00", 7));
    ByteWriter main;
    main.u8(k_main_head);
    main.u16(0);
    main.u16(0);
    main.u16(0);  // reserved
    main.u32(0);  // reserved
    write_block(out, std::move(main.data()));
    for (const Member& member : members) {
        const Bytes data = member.is_symlink ? to_bytes(member.link_target) : member.bytes;
        write_block(out, file_block(member, data));
        out.bytes(data);
    }
    ByteWriter end;
    end.u8(k_end_head);
    end.u16(k_end_flags);
    end.u16(0);
    write_block(out, std::move(end.data()));
    return std::move(out.data());
}

}  // namespace testsupport
