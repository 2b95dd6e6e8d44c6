// Level 0 header: size of the rest (1), checksum of the rest (1), method (5), packed and
// original size (4+4), DOS stamp (4), attribute (1), level (1), name length and name, CRC-16
// of the data (2), optional extended area. Level 2 header: whole header size (2), method,
// sizes, Unix time, 0x20, level, data CRC-16, OS id, then extended headers (size, type,
// bytes) up to a zero size; the 0x00 header holds the CRC-16 of the whole header.
// The archive ends with a 0 byte.
#include <algorithm>

#include "support/checksums.h"
#include "support/dos_time.h"
#include "support/hand_archives.h"

namespace testsupport {
namespace {

constexpr std::uint16_t k_link_mode = 0120777;
constexpr std::uint16_t k_file_type = 0100000;
constexpr std::uint16_t k_file_mode = k_file_type | 0644;

std::string_view method_of(const Member& member) { return member.is_symlink ? "-lhd-" : "-lh0-"; }

// Links are named "name|target" in the header itself.
std::string stored_name(const Member& member) {
    return member.is_symlink ? member.name + "|" + member.link_target : member.name;
}

Bytes level0_header(const Member& member) {
    std::string name = stored_name(member);
    std::replace(name.begin(), name.end(), '/', '\\');
    ByteWriter rest;
    rest.text(method_of(member));
    rest.u32(static_cast<std::uint32_t>(member.bytes.size()));
    rest.u32(static_cast<std::uint32_t>(member.bytes.size()));
    rest.u32(k_dos_stamp);
    rest.u8(0x20);  // DOS archive attribute
    rest.u8(0);     // level
    rest.u8(static_cast<std::uint8_t>(name.size()));
    rest.text(name);
    rest.u16(crc16(member.bytes));
    if (member.is_symlink) {
        // Only the Unix extended area can carry the link mode at level 0.
        rest.u8('U');
        rest.u8(0);
        rest.u32(k_unix_stamp);
        rest.u16(k_link_mode);
        rest.u16(0);  // uid
        rest.u16(0);  // gid
    }
    std::uint8_t sum = 0;
    for (std::uint8_t byte : rest.data()) {
        sum = static_cast<std::uint8_t>(sum + byte);
    }
    ByteWriter header;
    header.u8(static_cast<std::uint8_t>(rest.size()));
    header.u8(sum);
    header.bytes(rest.data());
    return std::move(header.data());
}

void extended(ByteWriter& out, std::uint8_t type, std::span<const std::uint8_t> data) {
    out.u16(static_cast<std::uint16_t>(data.size() + 3));
    out.u8(type);
    out.bytes(data);
}

Bytes level2_header(const Member& member) {
    const std::string name = stored_name(member);
    // lhasa turns '/' in the file-name header into '_', so a link's "name|target" is split at
    // its last slash like any path; lhasa joins the two halves again.
    const std::size_t slash = name.rfind('/');
    ByteWriter out;
    out.u16(0);  // header size, set below
    out.text(method_of(member));
    out.u32(static_cast<std::uint32_t>(member.bytes.size()));
    out.u32(static_cast<std::uint32_t>(member.bytes.size()));
    out.u32(k_unix_stamp);
    out.u8(0x20);
    out.u8(2);
    out.u16(crc16(member.bytes));
    out.u8('U');
    const std::size_t crc_at = out.size() + 3;
    extended(out, 0x00, Bytes{0, 0});
    extended(out, 0x01, to_bytes(slash == std::string::npos ? name : name.substr(slash + 1)));
    if (slash != std::string::npos) {
        Bytes directory = to_bytes(name.substr(0, slash + 1));
        std::replace(directory.begin(), directory.end(), std::uint8_t{'/'}, std::uint8_t{0xFF});
        extended(out, 0x02, directory);
    }
    Bytes mode(2);
    const std::uint16_t file_mode =
        member.unix_mode ? static_cast<std::uint16_t>(k_file_type | *member.unix_mode)
                         : k_file_mode;
    put_le16(mode, 0, member.is_symlink ? k_link_mode : file_mode);
    extended(out, 0x50, mode);
    out.u16(0);
    // A header whose size has a zero low byte would read as the end of the archive.
    if ((out.size() & 0xFF) == 0) {
        out.u8(0);
    }
    Bytes& header = out.data();
    put_le16(header, 0, static_cast<std::uint16_t>(header.size()));
    put_le16(header, crc_at, crc16(header));
    return header;
}

}  // namespace

Bytes hand_lha(const std::vector<Member>& members, int level) {
    ByteWriter out;
    for (const Member& member : members) {
        out.bytes(level == 0 ? level0_header(member) : level2_header(member));
        if (!member.is_symlink) {
            out.bytes(member.bytes);
        }
    }
    out.u8(0);
    return std::move(out.data());
}

}  // namespace testsupport
