#include "post/text_crc.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

#if defined(__x86_64__)
// On processors with carry-less multiplication, texts of this many bytes or
// more are folded 64 bytes a step, which is several times faster.
constexpr std::size_t k_fold_minimum = 64;

// A lane's two halves multiplied by the two halves of `by`, onto the next lane.
__attribute__((target("pclmul,sse4.1"))) __m128i fold(__m128i lane, __m128i by, __m128i next) {
    return _mm_xor_si128(
        _mm_xor_si128(_mm_clmulepi64_si128(lane, by, 0x00), _mm_clmulepi64_si128(lane, by, 0x11)),
        next);
}

// Four 128-bit lanes take 64 bytes a step, are folded into one, and that is
// reduced to 32 bits (Intel's "Fast CRC Computation for Generic Polynomials
// Using PCLMULQDQ"). The constants are powers of x modulo the polynomial,
// bit-reflected: for folding over 512 and over 128 bits, for the last 32 bits,
// and Barrett's with the polynomial. `count` is at least 64, a multiple of 16.
__attribute__((target("pclmul,sse4.1"))) std::uint32_t fold_crc(std::uint32_t crc,
                                                                const std::uint8_t* bytes,
                                                                std::size_t count) {
    const __m128i by_512 = _mm_set_epi64x(0x1C6E41596, 0x154442BD4);
    const __m128i by_128 = _mm_set_epi64x(0x0CCAA009E, 0x1751997D0);
    const __m128i by_32 = _mm_set_epi64x(0, 0x163CD6124);
    const __m128i barrett = _mm_set_epi64x(0x1F7011641, 0x1DB710641);
    const __m128i low_32 = _mm_set_epi32(0, 0, 0, -1);
    auto load = [](const std::uint8_t* at) {
        __m128i lane;
        std::memcpy(&lane, at, sizeof lane);
        return lane;
    };
    __m128i x[4] = {_mm_xor_si128(load(bytes), _mm_cvtsi32_si128(static_cast<int>(crc))),
                    load(bytes + 16), load(bytes + 32), load(bytes + 48)};
    bytes += 64;
    count -= 64;
    for (; count >= 64; bytes += 64, count -= 64) {
        for (int k = 0; k < 4; ++k) x[k] = fold(x[k], by_512, load(bytes + 16 * k));
    }
    __m128i c = fold(fold(fold(x[0], by_128, x[1]), by_128, x[2]), by_128, x[3]);
    for (; count >= 16; bytes += 16, count -= 16) c = fold(c, by_128, load(bytes));
    c = _mm_xor_si128(_mm_clmulepi64_si128(c, by_128, 0x10), _mm_srli_si128(c, 8));
    c = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(c, low_32), by_32, 0x00),
                      _mm_srli_si128(c, 4));
    const __m128i quotient =
        _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(c, low_32), barrett, 0x10), low_32);
    c = _mm_xor_si128(_mm_clmulepi64_si128(quotient, barrett, 0x00), c);
    return static_cast<std::uint32_t>(_mm_extract_epi32(c, 1));
}

bool has_carryless_multiply() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("pclmul") != 0 && __builtin_cpu_supports("sse4.1") != 0;
    }();
    return has;
}
#endif
}  // namespace

std::uint32_t text_crc(const std::uint8_t* bytes, std::size_t count) {
    // The checksums are only compared with each other, so the usual final
    // inversion was never applied.
    std::uint32_t c = 0xFFFFFFFFu;
#if defined(__x86_64__)
    if (count >= k_fold_minimum && has_carryless_multiply()) {
        const std::size_t folded = count & ~std::size_t{15};
        c = fold_crc(c, bytes, folded);
        bytes += folded;
        count -= folded;
    }
#endif
    for (; count >= k_slices; bytes += k_slices, count -= k_slices) {
        c = fold_word(load_le32(bytes) ^ c, 15) ^ fold_word(load_le32(bytes + 4), 11) ^
            fold_word(load_le32(bytes + 8), 7) ^ fold_word(load_le32(bytes + 12), 3);
    }
    for (; count != 0; ++bytes, --count) c = (c >> 8) ^ k_crc_tables[0][(c ^ *bytes) & 0xFFu];
    return c;
}

}  // namespace post
