#include "support/checksums.h"
#include "support/dos_time.h"
#include "support/hand_archives.h"

namespace testsupport {
namespace {

constexpr std::uint16_t k_made_by_dos = 20;
constexpr std::uint16_t k_made_by_unix = (3 << 8) | 30;
constexpr std::uint32_t k_dos_archive_bit = 0x20;
constexpr std::uint32_t k_unix_link_mode = 0120777;

Bytes data_of(const Member& member) {
    return member.is_symlink ? to_bytes(member.link_target) : member.bytes;
}

void common_fields(ByteWriter& out, const Member& member, const Bytes& data) {
    out.u16(10);  // version needed: stored
    out.u16(0);   // flags
    out.u16(0);   // method: stored
    out.u16(k_dos_time);
    out.u16(k_dos_date);
    out.u32(crc32(data));
    out.u32(static_cast<std::uint32_t>(data.size()));
    out.u32(static_cast<std::uint32_t>(data.size()));
    out.u16(static_cast<std::uint16_t>(member.name.size()));
    out.u16(0);  // extra field length
}

}  // namespace

Bytes hand_zip(const std::vector<Member>& members) {
    ByteWriter out;
    std::vector<std::uint32_t> offsets;
    for (const Member& member : members) {
        const Bytes data = data_of(member);
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        out.u32(0x04034b50);
        common_fields(out, member, data);
        out.text(member.name);
        out.bytes(data);
    }
    const auto directory_offset = static_cast<std::uint32_t>(out.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
        const Member& member = members[i];
        out.u32(0x02014b50);
        // unzip restores a link only when the entry says it was made on Unix.
        out.u16(member.is_symlink ? k_made_by_unix : k_made_by_dos);
        common_fields(out, member, data_of(member));
        out.u16(0);  // comment length
        out.u16(0);  // disk number
        out.u16(0);  // internal attributes
        out.u32(member.is_symlink ? k_unix_link_mode << 16 : k_dos_archive_bit);
        out.u32(offsets[i]);
        out.text(member.name);
    }
    const auto directory_size = static_cast<std::uint32_t>(out.size()) - directory_offset;
    out.u32(0x06054b50);
    out.u16(0);
    out.u16(0);
    out.u16(static_cast<std::uint16_t>(members.size()));
    out.u16(static_cast<std::uint16_t>(members.size()));
    out.u32(directory_size);
    out.u32(directory_offset);
    out.u16(0);  // comment length
    return std::move(out.data());
}

}  // namespace testsupport
