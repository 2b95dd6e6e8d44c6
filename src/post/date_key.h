// The sort key of a message's date.
#pragma once

#include <cstdint>
#include <span>

namespace post {

// The key of a 20-byte message date ("DD Mon YY  HH:MM:SS"), compared as an
// unsigned number: seconds since the start of a folded year.
std::uint32_t date_key(std::span<const std::uint8_t> message_date);

}  // namespace post
