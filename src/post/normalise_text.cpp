#include "post/normalise_text.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "post/text_crc.h"

namespace post {

namespace {
constexpr std::size_t k_none = static_cast<std::size_t>(-1);

constexpr std::string_view k_origin_marker = " * Origin: ";
constexpr std::size_t k_origin_window = 160;
constexpr std::string_view k_tear_marker = "---";
constexpr std::string_view k_alternate_tear_marker = "~~~";
constexpr std::size_t k_tear_window = 60;
constexpr std::string_view k_tagline_marker = "... ";
constexpr std::size_t k_tagline_window = 90;

// The searches stop at the first NUL of the text, as string searches do.
std::size_t search_limit(const std::uint8_t* buffer, std::size_t start, std::size_t end) {
    const void* nul = std::memchr(buffer + start, 0, end - start);
    return nul == nullptr
               ? end
               : static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - buffer);
}

std::size_t find_marker(const std::uint8_t* buffer, std::size_t from, std::size_t limit,
                        std::string_view marker) {
    const std::uint8_t* found =
        std::search(buffer + from, buffer + limit, marker.begin(), marker.end(),
                    [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
    return found == buffer + limit ? k_none : static_cast<std::size_t>(found - buffer);
}

// Spoils, left to right, every occurrence of the marker that begins `window`
// bytes or more before `end` by turning its first byte into LF, and gives the
// first occurrence inside the window, or k_none. Spoiling creates no earlier
// occurrence (no marker holds an LF), so each search goes on behind the last.
std::size_t accept_marker(std::uint8_t* buffer, std::size_t start, std::size_t end,
                          std::string_view marker, std::size_t window) {
    const std::size_t limit = search_limit(buffer, start, end);
    std::size_t position = find_marker(buffer, start, limit, marker);
    while (position != k_none && end - position >= window) {
        buffer[position] = 0x0A;
        position = find_marker(buffer, position + 1, limit, marker);
    }
    return position;
}
}  // namespace

std::uint32_t normalise_text(std::uint8_t* buffer, std::size_t length) {
    // The first byte is never looked at; a text of length 0 leaves nothing.
    std::size_t start = std::min<std::size_t>(1, length);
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

    // Each cut bounds the searches after it, so nothing at or behind the end
    // of the text is examined and no NUL needs to be stored there.
    std::size_t cut = accept_marker(buffer, start, end, k_origin_marker, k_origin_window);
    if (cut != k_none) end = cut;

    cut = accept_marker(buffer, start, end, k_tear_marker, k_tear_window);
    if (cut == k_none)
        cut = accept_marker(buffer, start, end, k_alternate_tear_marker, k_tear_window);
    if (cut != k_none) end = cut;

    cut = accept_marker(buffer, start, end, k_tagline_marker, k_tagline_window);
    if (cut != k_none) end = cut;

    std::size_t kept = 0;
    for (std::size_t i = start; i < end; ++i) {
        if (buffer[i] > 0x20) buffer[kept++] = buffer[i];
    }
    return text_crc(buffer, kept);
}

}  // namespace post
