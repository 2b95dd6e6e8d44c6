#include "packages/arj_names.h"

#include <cstdint>
#include <vector>

#include "records/byte_order.h"
#include "run/checked_io.h"

namespace packages {

namespace {

// Every ARJ header: 0x60 0xEA, the basic header's size (0 ends the archive),
// the basic header, its CRC-32, then extended headers (size, bytes, CRC-32)
// until a size of 0. In a file's basic header, byte 0 is the offset of the
// name and bytes 12 to 15 the size of the data that follows the headers.
constexpr std::size_t k_name_offset_field = 0;
constexpr std::size_t k_compressed_size_field = 12;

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

}  // namespace

bool member_name_safe(const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

bool arj_member_names_safe(const std::string& package_path) {
    const run::File archive = run::checked_open_package(package_path);
    Reader reader{archive, run::file_length(archive)};
    std::vector<std::uint8_t> basic;
    bool safe = read_header(reader, basic) && !basic.empty();  // the archive's main header
    while (safe) {
        if (!read_header(reader, basic)) {
            safe = false;
            break;
        }
        if (basic.empty()) break;
        const std::size_t name_start = basic[k_name_offset_field];
        if (basic.size() < k_compressed_size_field + 4 || name_start >= basic.size()) {
            safe = false;
            break;
        }
        std::string name;
        for (std::size_t i = name_start; i < basic.size() && basic[i] != 0; ++i) {
            name.push_back(static_cast<char>(basic[i]));
        }
        safe = member_name_safe(name);
        reader.position += records::get_le32(basic, k_compressed_size_field);
    }
    return safe;
}

}  // namespace packages
