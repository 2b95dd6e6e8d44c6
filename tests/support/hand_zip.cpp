/*
 * Writes a stored ZIP archive in one pass over an in-memory buffer. The first loop writes each
 * local header with its name and data and notes where it began; the second writes the central
 * directory, which points back to those offsets; the end record then gives the directory's place
 * and size. Both loops take a member's data from data_of and their shared fields from
 * common_fields, so sizes and CRC agree between the two headers.
 */
#include "support/checksums.h"
#include "support/dos_time.h"
#include "support/hand_archives.h"

namespace testsupport {
namespace {

constexpr std::uint16_t k_made_by_dos = 20;
// The high byte is the host system, 3 for Unix, and the low byte the ZIP version, 30 for 3.0; the
// DOS value above has host 0.
constexpr std::uint16_t k_made_by_unix = (3 << 8) | 30;
constexpr std::uint32_t k_dos_archive_bit = 0x20;
constexpr std::uint32_t k_unix_link_mode = 0120777;
constexpr std::uint32_t k_unix_file_type = 0100000;

Bytes data_of(const Member& member) {
    return member.is_symlink ? to_bytes(member.link_target) : member.bytes;
}

// A mode of 0 still counts as Unix-made, because the test is whether the optional holds a value.
bool unix_made(const Member& member) { return member.is_symlink || member.unix_mode; }

std::uint32_t external_attributes(const Member& member) {
    // The Unix mode sits in the upper 16 bits: 0120777 is 0xA1FF, which gives 0xA1FF0000. A file
    // with mode 0644 gives 0x81A40000 in the same way.
    if (member.is_symlink) return k_unix_link_mode << 16;
    if (member.unix_mode) return (k_unix_file_type | *member.unix_mode) << 16;
    return k_dos_archive_bit;
}

void common_fields(ByteWriter& out, const std::string& name, const Bytes& data) {
    out.u16(10);  // version needed: stored
    out.u16(0);   // flags
    out.u16(0);   // method: stored
    out.u16(k_dos_time);
    out.u16(k_dos_date);
    out.u32(crc32(data));
    out.u32(static_cast<std::uint32_t>(data.size()));
    out.u32(static_cast<std::uint32_t>(data.size()));
    out.u16(static_cast<std::uint16_t>(name.size()));
    out.u16(0);  // extra field length
}

}  // namespace

Bytes hand_zip(const std::vector<Member>& members) {
    ByteWriter out;
    std::vector<std::uint32_t> offsets;
    for (const Member& member : members) {
        const Bytes data = data_of(member);
        // Taken before the signature is written, since the directory must point at the start of
        // the local header.
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        out.u32(0x04034b50);
        common_fields(out, member.name, data);
        out.text(member.name);
        out.bytes(data);
    }
    const auto directory_offset = static_cast<std::uint32_t>(out.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
        const Member& member = members[i];
        const std::string& name = member.central_name.empty() ? member.name : member.central_name;
        out.u32(0x02014b50);
        // unzip restores a link or a mode only when the entry says it was made on Unix.
        out.u16(unix_made(member) ? k_made_by_unix : k_made_by_dos);
        common_fields(out, name, data_of(member));
        out.u16(0);  // comment length
        out.u16(0);  // disk number
        out.u16(0);  // internal attributes
        out.u32(external_attributes(member));
        out.u32(offsets[i]);
        out.text(name);
    }
    // Worked out before the end record is appended, so that the record does not count towards the
    // directory.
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
