#include "post/normalise_text.h"

#include <bit>
#include <cstring>
#include <string_view>

#include "post/text_crc.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace post {

namespace {
constexpr std::size_t k_none = static_cast<std::size_t>(-1);

// The markers begin with two bytes that are rare together in message text:
// a scan for that pair finds the candidates, and only they are compared in
// full.
struct Marker {
    std::string_view text;
    std::size_t window;
};

constexpr Marker k_origin = {" * Origin: ", 160};
constexpr Marker k_tear = {"---", 60};
constexpr Marker k_alternate_tear = {"~~~", 60};
constexpr Marker k_tagline = {"... ", 90};

// Sixteen bytes compared at once, with the compiler's vector extension: SSE2
// on x86-64, NEON on ARM, plain code elsewhere.
using Lanes = std::uint8_t __attribute__((vector_size(16)));
constexpr std::size_t k_lanes = sizeof(Lanes);

Lanes load_lanes(const std::uint8_t* bytes) {
    Lanes lanes;
    std::memcpy(&lanes, bytes, sizeof lanes);
    return lanes;
}

Lanes splat(std::uint8_t byte) {
    Lanes lanes;
    for (std::size_t i = 0; i < k_lanes; ++i) lanes[i] = byte;
    return lanes;
}

// The index of the first lane that is not 0 of sixteen lanes read as two
// 64-bit numbers (one lane is not 0).
std::size_t first_set_lane(const std::uint64_t (&halves)[2]) {
    const bool low = halves[0] != 0;
    const std::uint64_t half = low ? halves[0] : halves[1];
    const int zeros = std::endian::native == std::endian::little ? std::countr_zero(half)
                                                                 : std::countl_zero(half);
    return (low ? 0 : 8) + static_cast<std::size_t>(zeros) / 8;
}

// The first p in [from, last) with buffer[p] = first and buffer[p + 1] =
// second, or k_none. Nothing at or behind `limit` is read; last < limit.
std::size_t find_pair(const std::uint8_t* buffer, std::size_t from, std::size_t last,
                      std::size_t limit, std::uint8_t first, std::uint8_t second) {
    std::size_t p = from;
    if (p < last && limit - p > k_lanes) {
        const Lanes firsts = splat(first);
        const Lanes seconds = splat(second);
        for (; p < last && limit - p > k_lanes; p += k_lanes) {
            const auto hits =
                (load_lanes(buffer + p) == firsts) & (load_lanes(buffer + p + 1) == seconds);
            std::uint64_t halves[2];
            std::memcpy(halves, &hits, sizeof halves);
            if ((halves[0] | halves[1]) != 0) {
                const std::size_t found = p + first_set_lane(halves);
                return found < last ? found : k_none;
            }
        }
    }
    for (; p < last; ++p) {
        if (buffer[p] == first && buffer[p + 1] == second) return p;
    }
    return k_none;
}

// The leftmost occurrence of the marker lying wholly in [from, limit), or
// k_none.
std::size_t find_marker(const std::uint8_t* buffer, std::size_t from, std::size_t limit,
                        const Marker& marker) {
    const std::size_t size = marker.text.size();
    if (limit < from || limit - from < size) return k_none;
    const std::size_t last = limit - size + 1;
    const auto first = static_cast<std::uint8_t>(marker.text[0]);
    const auto second = static_cast<std::uint8_t>(marker.text[1]);
    for (std::size_t p = from; (p = find_pair(buffer, p, last, limit, first, second)) != k_none;
         ++p) {
        if (std::memcmp(buffer + p + 2, marker.text.data() + 2, size - 2) == 0) return p;
    }
    return k_none;
}

// Spoils, left to right, every occurrence of the marker that begins `window`
// bytes or more before `end` by turning its first byte into LF, and gives the
// first occurrence inside the window, or k_none. Spoiling creates no earlier
// occurrence (no marker holds an LF) and changes no byte behind the spoiled
// one, so each search goes on behind the last. The searches stop at `limit`,
// the first NUL of the text or its end.
std::size_t accept_marker(std::uint8_t* buffer, std::size_t start, std::size_t end,
                          std::size_t limit, const Marker& marker) {
    std::size_t position = find_marker(buffer, start, limit, marker);
    while (position != k_none && end - position >= marker.window) {
        buffer[position] = 0x0A;
        position = find_marker(buffer, position + 1, limit, marker);
    }
    return position;
}

// Moves the bytes above 0x20 of [start, end) to the front of the buffer, in
// order, and gives their count. Every byte is stored and the count advances
// only for the kept ones, so the loop has no branch on the data.
std::size_t keep_visible_bytewise(std::uint8_t* buffer, std::size_t start, std::size_t end) {
    std::size_t kept = 0;
    for (std::size_t i = start; i < end; ++i) {
        const std::uint8_t byte = buffer[i];
        buffer[kept] = byte;
        kept += byte > 0x20 ? 1u : 0u;
    }
    return kept;
}

#if defined(__x86_64__)
// The same sixteen bytes at a time, on processors with SSSE3's byte shuffle:
// the kept bytes of each half are gathered by a shuffle whose pattern a table
// gives for the half's 8-bit mask. Every store lies inside the sixteen bytes
// just read, so nothing behind the text is written.
struct GatherTable {
    std::uint8_t lanes[256][8];
    std::uint8_t count[256];
};

constexpr GatherTable make_gather_table() {
    GatherTable table{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        std::uint8_t count = 0;
        for (std::uint8_t lane = 0; lane < 8; ++lane) {
            if ((mask >> lane & 1u) != 0) table.lanes[mask][count++] = lane;
        }
        table.count[mask] = count;
    }
    return table;
}
constexpr GatherTable k_gather = make_gather_table();

__attribute__((target("ssse3"))) std::size_t keep_visible_ssse3(std::uint8_t* buffer,
                                                                std::size_t start,
                                                                std::size_t end) {
    // Unsigned b > 0x20 as a signed comparison of b ^ 0x80 with 0x20 ^ 0x80.
    const __m128i bias = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i blank = _mm_set1_epi8(static_cast<char>(0x20 ^ 0x80));
    const __m128i upper_half = _mm_set1_epi8(8);
    std::size_t kept = 0;
    std::size_t i = start;
    for (; end - i >= 16; i += 16) {
        __m128i bytes;
        std::memcpy(&bytes, buffer + i, sizeof bytes);
        const auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpgt_epi8(_mm_xor_si128(bytes, bias), blank)));
        const unsigned low = mask & 0xFFu;
        const unsigned high = mask >> 8;
        std::int64_t pattern = 0;
        std::memcpy(&pattern, k_gather.lanes[low], sizeof pattern);
        const std::int64_t low_bytes =
            _mm_cvtsi128_si64(_mm_shuffle_epi8(bytes, _mm_cvtsi64_si128(pattern)));
        std::memcpy(&pattern, k_gather.lanes[high], sizeof pattern);
        const std::int64_t high_bytes = _mm_cvtsi128_si64(
            _mm_shuffle_epi8(bytes, _mm_add_epi8(_mm_cvtsi64_si128(pattern), upper_half)));
        std::memcpy(buffer + kept, &low_bytes, sizeof low_bytes);
        kept += k_gather.count[low];
        std::memcpy(buffer + kept, &high_bytes, sizeof high_bytes);
        kept += k_gather.count[high];
    }
    return kept + keep_visible_bytewise(buffer + kept, i - kept, end - kept);
}

bool has_ssse3() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return has;
}
#endif

std::size_t keep_visible(std::uint8_t* buffer, std::size_t start, std::size_t end) {
#if defined(__x86_64__)
    if (has_ssse3()) return keep_visible_ssse3(buffer, start, end);
#endif
    return keep_visible_bytewise(buffer, start, end);
}
}  // namespace

std::size_t normal_form(std::uint8_t* buffer, std::size_t length) {
    // Blue Wave texts begin with a space that is no part of the message; a writer that
    // leaves it out begins with the message's first byte, which then counts like the rest.
    std::size_t start = length != 0 && buffer[0] == 0x20 ? 1 : 0;
    std::size_t end = length;

    // Control lines at the head. One that has no CR before the end of the text
    // takes the rest of it, so the start never passes the end.
    while (start < end && buffer[start] == 0x01) {
        const void* cr = std::memchr(buffer + start, 0x0D, end - start);
        start = cr == nullptr
                    ? end
                    : static_cast<std::size_t>(static_cast<const std::uint8_t*>(cr) - buffer) + 1;
        if (start < end && buffer[start] == 0x0A) ++start;
    }

    // The searches stop at the first NUL of the text, as string searches do.
    // Spoiling writes LF and never NUL, and every cut lies before that NUL, so
    // one search for it serves all of them.
    const void* nul = start < end ? std::memchr(buffer + start, 0, end - start) : nullptr;
    std::size_t limit =
        nul == nullptr ? end
                       : static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - buffer);

    // Each cut bounds the searches after it, so nothing at or behind the end
    // of the text is examined and no NUL needs to be stored there.
    std::size_t cut = accept_marker(buffer, start, end, limit, k_origin);
    if (cut != k_none) end = limit = cut;

    cut = accept_marker(buffer, start, end, limit, k_tear);
    if (cut == k_none) cut = accept_marker(buffer, start, end, limit, k_alternate_tear);
    if (cut != k_none) end = limit = cut;

    cut = accept_marker(buffer, start, end, limit, k_tagline);
    if (cut != k_none) end = cut;

    return keep_visible(buffer, start, end);
}

std::uint32_t normalised_checksum(std::uint8_t* buffer, std::size_t length) {
    return text_crc(buffer, normal_form(buffer, length));
}

}  // namespace post
