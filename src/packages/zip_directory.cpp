#include "packages/zip_directory.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "packages/libarchive_listing.h"
#include "records/byte_order.h"

namespace packages {

namespace {

// The end of central directory record: signature, disk numbers (2 + 2), the
// entries on this disk and in all (2 + 2), the directory's size and offset
// (4 + 4), the comment's length (2); it stands in the last 64 KiB + 22 bytes.
constexpr std::uint32_t k_end_signature = 0x06054b50;
constexpr std::size_t k_end_size = 22;
constexpr std::size_t k_end_disk = 4;
constexpr std::size_t k_end_directory_disk = 6;
constexpr std::size_t k_end_entries = 10;
constexpr std::size_t k_end_directory_size = 12;
constexpr std::size_t k_end_directory_offset = 16;
constexpr std::size_t k_end_comment_length = 20;
static_assert(k_end_comment_length + 2 == k_end_size);
constexpr std::size_t k_end_search = 0xFFFF + k_end_size;

// A central header: signature, made by (its high byte the host), version,
// flags, method, time, date, CRC-32 (2 each but the CRC's 4), sizes (4 + 4),
// the lengths of name, extra field and comment (2 each), disk, internal and
// external attributes (2 + 2 + 4), the local header's offset (4), the name.
constexpr std::uint32_t k_central_signature = 0x02014b50;
constexpr std::size_t k_central_made_by = 4;
constexpr std::size_t k_central_compressed = 20;
constexpr std::size_t k_central_original = 24;
constexpr std::size_t k_central_name_length = 28;
constexpr std::size_t k_central_extra_length = 30;
constexpr std::size_t k_central_comment_length = 32;
constexpr std::size_t k_central_attributes = 38;
constexpr std::size_t k_central_local_offset = 42;
constexpr std::size_t k_central_size = 46;
static_assert(k_central_local_offset + 4 == k_central_size);

// A local header: signature, version, flags (bit 3: the sizes follow the
// data), method, time, date, CRC-32, sizes (4 + 4), the lengths of name and
// extra field (2 + 2), the name.
constexpr std::uint32_t k_local_signature = 0x04034b50;
constexpr std::size_t k_local_flags = 6;
constexpr std::size_t k_local_compressed = 18;
constexpr std::size_t k_local_original = 22;
constexpr std::size_t k_local_name_length = 26;
constexpr std::size_t k_local_size = 30;
static_assert(k_local_name_length + 4 == k_local_size);
constexpr std::uint16_t k_sizes_after_data = 0x0008;

constexpr std::uint8_t k_host_unix = 3;
constexpr std::uint32_t k_dos_directory = 0x10;
constexpr std::uint32_t k_unix_type_mask = 0170000;
constexpr std::uint32_t k_unix_regular = 0100000;
constexpr std::uint32_t k_unix_directory = 0040000;
// Sizes and counts that say "see the ZIP64 record".
constexpr std::uint32_t k_zip64_mark = 0xFFFFFFFF;
constexpr std::uint16_t k_zip64_count = 0xFFFF;

std::vector<std::uint8_t> bytes_at(const run::File& archive, std::uint64_t offset,
                                   std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    bytes.resize(run::checked_read_at(archive, bytes.data(), count, offset));
    return bytes;
}

struct Directory {
    std::uint64_t start = 0;  // where the central directory really begins
    std::uint64_t size = 0;
    std::uint16_t entries = 0;
    // Bytes before the archive proper (a self-extracting program), by which
    // every recorded offset is shifted.
    std::uint64_t shift = 0;
};

// The last end record of the file, as unzip finds it.
std::optional<Directory> find_directory(const run::File& archive, std::uint64_t length) {
    const std::uint64_t from = length > k_end_search ? length - k_end_search : 0;
    const std::vector<std::uint8_t> tail =
        bytes_at(archive, from, static_cast<std::size_t>(length - from));
    for (std::size_t at = tail.size() >= k_end_size ? tail.size() - k_end_size + 1 : 0; at-- > 0;) {
        if (records::get_le32(tail, at) != k_end_signature) continue;
        const std::span<const std::uint8_t> end = std::span(tail).subspan(at, k_end_size);
        const std::uint64_t end_at = from + at;
        const std::uint32_t size = records::get_le32(end, k_end_directory_size);
        const std::uint32_t offset = records::get_le32(end, k_end_directory_offset);
        const std::uint16_t entries = records::get_le16(end, k_end_entries);
        if (records::get_le16(end, k_end_disk) != 0 ||
            records::get_le16(end, k_end_directory_disk) != 0 || entries == k_zip64_count ||
            offset == k_zip64_mark || size > end_at || offset > end_at - size) {
            return std::nullopt;
        }
        return Directory{end_at - size, size, entries, end_at - size - offset};
    }
    return std::nullopt;
}

MemberType central_type(std::span<const std::uint8_t> header, const std::string& name) {
    const std::uint32_t attributes = records::get_le32(header, k_central_attributes);
    const std::uint32_t unix_type = (attributes >> 16) & k_unix_type_mask;
    if ((header[k_central_made_by + 1] == k_host_unix) && unix_type != 0) {
        if (unix_type == k_unix_regular) return MemberType::regular;
        return unix_type == k_unix_directory ? MemberType::directory : MemberType::other;
    }
    const bool directory =
        (!name.empty() && name.back() == '/') || (attributes & k_dos_directory) != 0;
    return directory ? MemberType::directory : MemberType::regular;
}

// Whether the local header at `offset` names the member as the central
// header does and declares the same sizes.
bool local_header_agrees(const run::File& archive, std::uint64_t offset,
                         std::span<const std::uint8_t> central, const std::string& name) {
    const std::vector<std::uint8_t> local = bytes_at(archive, offset, k_local_size + name.size());
    if (local.size() != k_local_size + name.size() ||
        records::get_le32(local, 0) != k_local_signature ||
        records::get_le16(local, k_local_name_length) != name.size() ||
        !std::equal(name.begin(), name.end(), local.begin() + k_local_size,
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; })) {
        return false;
    }
    if ((records::get_le16(local, k_local_flags) & k_sizes_after_data) != 0) return true;
    return records::get_le32(local, k_local_compressed) ==
               records::get_le32(central, k_central_compressed) &&
           records::get_le32(local, k_local_original) ==
               records::get_le32(central, k_central_original);
}

// The members of the central directory; false at anything that contradicts it.
bool read_directory(const run::File& archive, const Directory& directory,
                    std::vector<ListedMember>& members) {
    const std::vector<std::uint8_t> bytes =
        bytes_at(archive, directory.start, static_cast<std::size_t>(directory.size));
    std::size_t at = 0;
    for (unsigned entry = 0; entry < directory.entries; ++entry) {
        if (bytes.size() - at < k_central_size ||
            records::get_le32(bytes, at) != k_central_signature) {
            return false;
        }
        const std::span<const std::uint8_t> header = std::span(bytes).subspan(at, k_central_size);
        const std::size_t name_length = records::get_le16(header, k_central_name_length);
        const std::size_t length = k_central_size + name_length +
                                   records::get_le16(header, k_central_extra_length) +
                                   records::get_le16(header, k_central_comment_length);
        if (bytes.size() - at < length) return false;
        const auto name_start = bytes.begin() + static_cast<std::ptrdiff_t>(at + k_central_size);
        const std::string name(name_start, name_start + static_cast<std::ptrdiff_t>(name_length));
        const std::uint32_t original = records::get_le32(header, k_central_original);
        if (original == k_zip64_mark ||
            records::get_le32(header, k_central_compressed) == k_zip64_mark ||
            !local_header_agrees(
                archive, directory.shift + records::get_le32(header, k_central_local_offset),
                header, name)) {
            return false;
        }
        members.push_back({name, original, central_type(header, name)});
        at += length;
    }
    return true;
}

// libarchive reads every local header and must find the same members and
// sizes; it names them by their local headers, which are checked above.
bool libarchive_agrees(const run::File& archive, const std::vector<ListedMember>& members) {
    const ArchiveListing second = list_with_libarchive(archive, LibarchiveFormat::zip_seekable);
    if (second.outcome != ListingOutcome::listed || second.members.size() != members.size())
        return false;
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (members[i].type == MemberType::regular && second.members[i].size != members[i].size) {
            return false;
        }
    }
    return true;
}

}  // namespace

ArchiveListing list_zip(const run::File& archive) {
    ArchiveListing listing;
    listing.outcome = ListingOutcome::damaged;
    const std::optional<Directory> directory = find_directory(archive, run::file_length(archive));
    if (!directory || !read_directory(archive, *directory, listing.members) ||
        !libarchive_agrees(archive, listing.members)) {
        listing.members.clear();
        return listing;
    }
    listing.outcome = ListingOutcome::listed;
    return listing;
}

}  // namespace packages
