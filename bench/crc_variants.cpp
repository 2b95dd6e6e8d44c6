/*
 * Computes the CRC-32 register over a buffer in two ways, with tables built at compile time and
 * with zlib where the build has it. Both leave out the final inversion, so they agree, down to
 * 0xFFFFFFFF for no bytes. Without zlib, zlib_crc gives a plain 0, so ask have_zlib first.
 */
#include "crc_variants.h"

#include <array>
#include <cstring>

#ifdef MGX_BENCH_HAVE_ZLIB
#include <zlib.h>
#endif

namespace bench {

namespace {
using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

// tables[k][n] is the register, started from 0, after byte n and k zero bytes. For n = 0x80, seven
// shifts bring the bit to the lowest place and the eighth leaves 0xEDB88320.
constexpr Tables make_tables() {
    Tables tables{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        tables[0][n] = c;
    }
    for (std::size_t k = 1; k < 8; ++k) {
        for (std::size_t n = 0; n < 256; ++n) {
            tables[k][n] = (tables[k - 1][n] >> 8) ^ tables[0][tables[k - 1][n] & 0xFFu];
        }
    }
    return tables;
}
constexpr Tables k_tables = make_tables();
}  // namespace

std::uint32_t crc_slicing_by_8(const std::uint8_t* bytes, std::size_t count) {
    const auto& t = k_tables;
    std::uint32_t c = 0xFFFFFFFFu;
    for (; count >= 8; bytes += 8, count -= 8) {
        std::uint32_t low = 0;
        std::uint32_t high = 0;
        std::memcpy(&low, bytes, 4);  // little-endian hosts only, as benchmarks run here
        std::memcpy(&high, bytes + 4, 4);
        low ^= c;
        // The first byte has seven more behind it in the step, hence t[7]; the last has none,
        // hence t[0].
        c = t[7][low & 0xFFu] ^ t[6][(low >> 8) & 0xFFu] ^ t[5][(low >> 16) & 0xFFu] ^
            t[4][low >> 24] ^ t[3][high & 0xFFu] ^ t[2][(high >> 8) & 0xFFu] ^
            t[1][(high >> 16) & 0xFFu] ^ t[0][high >> 24];
    }
    for (; count != 0; ++bytes, --count) c = (c >> 8) ^ t[0][(c ^ *bytes) & 0xFFu];
    return c;
}

#ifdef MGX_BENCH_HAVE_ZLIB
bool have_zlib() { return true; }
std::uint32_t zlib_crc(const std::uint8_t* bytes, std::size_t count) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // crc32 takes at most a uInt of bytes a call.
    while (count != 0) {
        const uInt part = count > 0x40000000u ? 0x40000000u : static_cast<uInt>(count);
        crc = crc32(crc, bytes, part);
        bytes += part;
        count -= part;
    }
    return ~static_cast<std::uint32_t>(crc);
}
#else
bool have_zlib() { return false; }
std::uint32_t zlib_crc(const std::uint8_t*, std::size_t) { return 0; }
#endif

}  // namespace bench
