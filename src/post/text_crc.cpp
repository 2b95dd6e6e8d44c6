#include "post/text_crc.h"

#include <array>
#include <bit>
#include <cstring>

namespace post {

namespace {
// Slicing-by-16: table k gives the CRC of a byte followed by k zero bytes, so
// sixteen bytes are folded in with sixteen independent look-ups instead of a
// chain of sixteen dependent ones. Table 0 is the standard reflected CRC-32
// table of polynomial 0xEDB88320.
constexpr std::size_t k_slices = 16;
using CrcTables = std::array<std::array<std::uint32_t, 256>, k_slices>;

constexpr CrcTables make_crc_tables() {
    CrcTables tables{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        tables[0][n] = c;
    }
    for (std::size_t k = 1; k < k_slices; ++k) {
        for (std::size_t n = 0; n < 256; ++n) {
            const std::uint32_t previous = tables[k - 1][n];
            tables[k][n] = (previous >> 8) ^ tables[0][previous & 0xFFu];
        }
    }
    return tables;
}
constexpr CrcTables k_crc_tables = make_crc_tables();

// Four bytes as the little-endian number the slicing assumes.
std::uint32_t load_le32(const std::uint8_t* bytes) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap32(value);
    return value;
}

std::uint32_t fold_word(std::uint32_t word, std::size_t first_table) {
    const auto& t = k_crc_tables;
    return t[first_table][word & 0xFFu] ^ t[first_table - 1][(word >> 8) & 0xFFu] ^
           t[first_table - 2][(word >> 16) & 0xFFu] ^ t[first_table - 3][word >> 24];
}
}  // namespace

std::uint32_t text_crc(const std::uint8_t* bytes, std::size_t count) {
    // The checksums are only compared with each other, so the usual final
    // inversion was never applied.
    std::uint32_t c = 0xFFFFFFFFu;
    for (; count >= k_slices; bytes += k_slices, count -= k_slices) {
        c = fold_word(load_le32(bytes) ^ c, 15) ^ fold_word(load_le32(bytes + 4), 11) ^
            fold_word(load_le32(bytes + 8), 7) ^ fold_word(load_le32(bytes + 12), 3);
    }
    for (; count != 0; ++bytes, --count) c = (c >> 8) ^ k_crc_tables[0][(c ^ *bytes) & 0xFFu];
    return c;
}

}  // namespace post
