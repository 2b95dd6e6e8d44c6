// Sorting each area's messages by date in the finished merged packet.
#pragma once

namespace post {

// Reorders each area's headers (and reader records while X is on), oldest
// first and those without a valid date last; messages with equal dates keep
// their order.
void sort_by_date();

}  // namespace post
