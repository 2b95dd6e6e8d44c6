#include "post/normalise_text.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#include "post/text_crc.h"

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

// The first byte that is not passed over: a leading space and the control
// lines at the head go.
std::size_t text_start(const std::uint8_t* text, std::size_t length, VectorLevel level) {
    // Blue Wave texts begin with a space that is no part of the message; a writer that
    // leaves it out begins with the message's first byte, which then counts like the rest.
    std::size_t start = length != 0 && text[0] == 0x20 ? 1 : 0;
    // One that has no CR before the end of the text takes the rest of it, so
    // the start never passes the end.
    while (start < length && text[start] == 0x01) {
        const std::size_t cr = find_cr(level, text, start, length);
        start = cr == length ? length : cr + 1;
        if (start < length && text[start] == 0x0A) ++start;
    }
    return start;
}

// The rules one search after another, each spoiled marker written into the
// buffer; for texts the scan does not take, and processors without its
// instructions.
std::size_t normal_form_searched(std::uint8_t* buffer, std::size_t length) {
    const std::size_t start = text_start(buffer, length, VectorLevel::none);
    std::size_t end = length;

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

    const PairBlock none_spoiled = {0, 0, k_no_base};
    return gather_visible(VectorLevel::none, buffer, start, end, &none_spoiled, buffer);
}

// Texts up to this length are scanned once for every marker; the list of
// blocks with pairs then fits on the stack.
constexpr std::size_t k_longest_scanned = 0xC000;

// Whether a byte of [from, from + count) is spoiled. The bytes begin in
// `block` and reach at most into the next block of the grid, which, if it
// holds pairs, is the next of the list.
bool spoiled_within(const PairBlock* block, std::size_t from, std::size_t count) {
    for (const PairBlock* b = block; b != block + 2 && b->base != k_no_base; ++b) {
        const std::size_t low = std::max<std::size_t>(from, b->base);
        const std::size_t high = std::min<std::size_t>(from + count, std::size_t{b->base} + 64);
        if (low < high &&
            ((b->spoiled >> (low - b->base)) & ((std::uint64_t{1} << (high - low)) - 1)) != 0)
            return true;
    }
    return false;
}

// accept_marker over the pairs that the scan found: every occurrence of the
// marker begins at one, and spoiling, which only ever writes LF, makes no
// new ones. An occurrence holding a byte spoiled before does not count, as
// the LF written there would have broken it.
std::size_t accept_scanned(const std::uint8_t* text, PairBlock* blocks, std::size_t count,
                           std::size_t end, std::size_t limit, const Marker& marker) {
    const std::size_t size = marker.text.size();
    const auto first = static_cast<std::uint8_t>(marker.text[0]);
    for (PairBlock* b = blocks; b != blocks + count; ++b) {
        for (std::uint64_t pairs = b->pairs; pairs != 0; pairs &= pairs - 1) {
            const std::size_t p = b->base + static_cast<std::size_t>(std::countr_zero(pairs));
            // The markers' first bytes differ, so this one's second byte follows.
            if (text[p] != first) continue;
            if (p + size > limit) return k_none;
            if (std::memcmp(text + p + 2, marker.text.data() + 2, size - 2) != 0 ||
                spoiled_within(b, p + 1, size - 1))
                continue;
            if (end - p < marker.window) return p;
            b->spoiled |= pairs & (std::uint64_t{0} - pairs);
        }
    }
    return k_none;
}

// The rules on a text scanned once: the markers are looked for among the
// pairs found, spoiled ones are only noted, and the kept bytes are gathered
// from the text into `form` (which may be the text itself).
std::size_t normal_form_scanned(const std::uint8_t* text, std::size_t length, std::uint8_t* form,
                                VectorLevel level) {
    const std::size_t start = text_start(text, length, level);
    if (start == length) return 0;
    PairBlock blocks[pair_blocks_for(k_longest_scanned)];
    const PairScan scan = scan_pairs(level, text, start, length, blocks);
    std::size_t end = length;
    std::size_t limit = scan.limit;

    std::size_t cut = accept_scanned(text, blocks, scan.blocks, end, limit, k_origin);
    if (cut != k_none) end = limit = cut;

    cut = accept_scanned(text, blocks, scan.blocks, end, limit, k_tear);
    if (cut == k_none)
        cut = accept_scanned(text, blocks, scan.blocks, end, limit, k_alternate_tear);
    if (cut != k_none) end = limit = cut;

    cut = accept_scanned(text, blocks, scan.blocks, end, limit, k_tagline);
    if (cut != k_none) end = cut;

    return gather_visible(level, text, start, end, blocks, form);
}
}  // namespace

std::size_t normal_form_into(const std::uint8_t* text, std::size_t length, std::uint8_t* form,
                             VectorLevel level) {
    if (level != VectorLevel::none && length <= k_longest_scanned)
        return normal_form_scanned(text, length, form, level);
    if (form != text && length != 0) std::memcpy(form, text, length);
    return normal_form_searched(form, length);
}

std::size_t normal_form_into(const std::uint8_t* text, std::size_t length, std::uint8_t* form) {
    return normal_form_into(text, length, form, best_vector_level());
}

std::size_t normal_form(std::uint8_t* buffer, std::size_t length) {
    return normal_form_into(buffer, length, buffer);
}

std::uint32_t normalised_checksum(std::uint8_t* buffer, std::size_t length) {
    return text_crc(buffer, normal_form(buffer, length));
}

}  // namespace post
