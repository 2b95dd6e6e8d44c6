#include "packages/arj_names.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "records/byte_order.h"
#include "run/checked_io.h"

namespace packages {

namespace {

// Every ARJ header: 0x60 0xEA, the basic header's size (0 ends the archive),
// the basic header, its CRC-32, then extended headers (size, bytes, CRC-32)
// until a size of 0. In a file's basic header, byte 0 is the offset of the
// name, byte 6 the file type, bytes 12 to 15 the size of the data that
// follows the headers and bytes 16 to 19 the original size.
constexpr std::size_t k_name_offset_field = 0;
constexpr std::size_t k_file_type_field = 6;
constexpr std::size_t k_compressed_size_field = 12;
constexpr std::size_t k_original_size_field = 16;
constexpr std::size_t k_least_file_header = k_original_size_field + 4;
// Binary and 7-bit text files, and directories; the rest (comment, volume
// and chapter labels, Unix links and devices) are no files of a packet.
constexpr std::uint8_t k_type_binary = 0;
constexpr std::uint8_t k_type_text = 1;
constexpr std::uint8_t k_type_directory = 3;

struct Reader {
    const run::File& file;
    std::uint64_t length;
    std::uint64_t position = 0;
};

bool read_bytes(Reader& reader, std::vector<std::uint8_t>& bytes, std::size_t count) {
    if (reader.position + count > reader.length) return false;
    bytes.resize(count);
    run::checked_seek(reader.file, static_cast<long long>(reader.position), run::SeekOrigin::start);
    if (run::checked_read(reader.file, bytes.data(), count) != count) return false;
    reader.position += count;
    return true;
}

// Reads one header; gives false at a damaged header, and an empty basic
// header at the end of the archive.
bool read_header(Reader& reader, std::vector<std::uint8_t>& basic) {
    std::vector<std::uint8_t> start;
    if (!read_bytes(reader, start, 4) || start[0] != 0x60 || start[1] != 0xEA) return false;
    const std::uint16_t size = records::get_le16(start, 2);
    basic.clear();
    if (size == 0) return true;
    if (!read_bytes(reader, basic, size)) return false;
    reader.position += 4;
    std::vector<std::uint8_t> extended;
    while (true) {
        if (!read_bytes(reader, extended, 2)) return false;
        const std::uint16_t extended_size = records::get_le16(extended, 0);
        if (extended_size == 0) return true;
        reader.position += extended_size + 4u;
    }
}

MemberType type_of(std::uint8_t file_type) {
    if (file_type == k_type_binary || file_type == k_type_text) return MemberType::regular;
    return file_type == k_type_directory ? MemberType::directory : MemberType::other;
}

// The member a file's basic header describes, or nothing when it is too short.
std::optional<ListedMember> member_of(const std::vector<std::uint8_t>& basic) {
    const std::size_t name_start = basic[k_name_offset_field];
    if (basic.size() < k_least_file_header || name_start >= basic.size()) return std::nullopt;
    ListedMember member;
    for (std::size_t i = name_start; i < basic.size() && basic[i] != 0; ++i) {
        member.name.push_back(static_cast<char>(basic[i]));
    }
    member.size = records::get_le32(basic, k_original_size_field);
    member.type = type_of(basic[k_file_type_field]);
    return member;
}

}  // namespace

ArchiveListing list_arj(const run::File& archive) {
    Reader reader{archive, run::file_length(archive)};
    ArchiveListing listing;
    listing.outcome = ListingOutcome::damaged;
    std::vector<std::uint8_t> basic;
    // The archive's main header comes first.
    if (!read_header(reader, basic) || basic.empty()) return listing;
    while (read_header(reader, basic)) {
        if (basic.empty()) {
            listing.outcome = ListingOutcome::listed;
            return listing;
        }
        const std::optional<ListedMember> member = member_of(basic);
        if (!member) break;
        listing.members.push_back(*member);
        reader.position += records::get_le32(basic, k_compressed_size_field);
    }
    listing.members.clear();
    return listing;
}

}  // namespace packages
