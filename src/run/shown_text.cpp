/*
 * Makes outside text fit to print on one line. A first pass decides whether the whole text is
 * acceptable UTF-8; a second copies it byte by byte and escapes control bytes, and the high bytes
 * too if the first pass failed. One bad sequence therefore turns the valid ones into escapes as
 * well.
 */
#include "run/shown_text.h"

#include <cstdint>

namespace run {

namespace {

// The length of the UTF-8 sequence at `at`, or 0 when it is none or encodes
// a C1 control (U+0080 to U+009F), which a terminal obeys like an escape.
std::size_t sequence_length(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(at);
    std::size_t length = 0;
    std::uint32_t point = 0;
    // 0xC0 and 0xC1 could begin only overlong forms, so they fall through to the refusal.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07u;
    } else {
        return 0;
    }
    // Must come before the loop, which would otherwise read past the end of a text cut inside a
    // sequence.
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0u) != 0x80u) return 0;
        point = (point << 6) | (byte(at + i) & 0x3Fu);
    }
    // Overlong forms, surrogates and points past U+10FFFF are no UTF-8.
    constexpr std::uint32_t k_least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < k_least[length] || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) {
        return 0;
    }
    // C2 9B gives (2 << 6) | 0x1B = 0x9B and is refused; C2 A0 gives 0xA0 and passes with length
    // 2.
    return point <= 0x9F ? 0 : length;
}

bool valid_utf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        if (static_cast<std::uint8_t>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        const std::size_t length = sequence_length(text, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

}  // namespace

std::string shown(std::string_view text) {
    static constexpr char k_hex[] = "0123456789ABCDEF";
    const bool utf8 = valid_utf8(text);
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 are negative and would pass for control bytes
        // without this cast.
        const auto b = static_cast<std::uint8_t>(c);
        if (b < 0x20) {
            out += '^';
            // A newline, 0x0A, becomes "^J", since 0x0A + 0x40 is 'J'.
            out += static_cast<char>(b + 0x40);
        } else if (b == 0x7F) {
            out += "^?";
        } else if (b >= 0x80 && !utf8) {
            out += "\\x";
            out += k_hex[b >> 4];
            out += k_hex[b & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace run
