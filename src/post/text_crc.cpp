#include <array>

#include "post/text_crc.h"

namespace post {

namespace {
// The reflected CRC-32 table of polynomial 0xEDB88320.
constexpr std::array<std::uint32_t, 256> make_crc_table() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<std::uint32_t, 256> k_crc_table = make_crc_table();
}  // namespace

std::uint32_t text_crc(const std::uint8_t* bytes, std::size_t count) {
    // The checksums are only compared with each other, so the usual final
    // inversion was never applied.
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < count; ++i) c = (c >> 8) ^ k_crc_table[(c ^ bytes[i]) & 0xFFu];
    return c;
}

}  // namespace post
