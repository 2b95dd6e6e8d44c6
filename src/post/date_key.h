// The sort key of a message's date.
#pragma once

#include <cstdint>
#include <span>

namespace post {

// The key of a date field that gives no valid date: it sorts behind every valid one.
inline constexpr std::uint64_t k_invalid_date_key = UINT64_MAX;

// The key of a 20-byte message date ("DD Mon YY  HH:MM:SS", "DD-Mon-YYYY HH:MM" and the
// like), compared as an unsigned number: the seconds from 1 January of the Gregorian year 0
// to that date and time, or k_invalid_date_key.
std::uint64_t date_key(std::span<const std::uint8_t> message_date);

}  // namespace post
