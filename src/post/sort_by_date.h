// Sorting each area's messages by date in the finished merged packet.
#pragma once

#include <cstdint>
#include <span>

namespace post {

// Reorders each area's headers (and reader records while X is on), oldest first, stably.
void sort_by_date();
// The sort key of a 20-byte message date ("DD Mon YY  HH:MM:SS").
std::uint32_t date_key(std::span<const std::uint8_t> message_date);

}  // namespace post
