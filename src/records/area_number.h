// The area number of an INF area record and a MIX record: six bytes of
// decimal text. The number it starts with orders the merged areas (and
// matches those whose echo tag cannot), and MIX records are matched to areas
// by the exact text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace records {

constexpr std::size_t k_area_number_size = 6;
using AreaNumber = std::array<std::uint8_t, k_area_number_size>;

// The leading decimal number of a text (after white space and an optional
// sign; no digits give 0), computed in 32 bits and taken modulo 65536.
std::uint16_t leading_number_low16(std::span<const std::uint8_t> text);

// The area key: the leading number of the area-number text, modulo 65536, so
// "7" and "07" name one area.
std::uint16_t area_key(std::span<const std::uint8_t> area_number);

// The area-number text up to its NUL (at most 6 bytes), for exact matching.
std::string area_number_text(std::span<const std::uint8_t> area_number);

// The text of a number as a MIX record holds it ("%u", NUL-padded).
AreaNumber area_number_of(std::uint16_t number);

}  // namespace records
