// The area list as it was merged before echo tags were matched, for
// area_bench to time MGX's against: areas by number alone, the description
// from the newer INF winning.
#pragma once

#include <vector>

#include "merge/merge_state.h"
#include "run/paths.h"

namespace baseline {

// Merges the area lists of the packages' INF files in order.
merge::AreaList merge_by_number(const std::vector<run::PacketFiles>& packages);

}  // namespace baseline
