// Sorting each area's messages by date in the finished merged packet.
#pragma once

#include "run/paths.h"

namespace post {

// Reorders each area's headers of the merged packet (and its reader records,
// `with_xti`), oldest first and those without a valid date last; messages with
// equal dates keep their order.
void sort_by_date(const run::PacketFiles& merged, bool with_xti);

}  // namespace post
