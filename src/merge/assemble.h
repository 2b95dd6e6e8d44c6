// Writing the merged packet's INF, MIX, FTI and XTI once every package is in
// (all-areas mode).
#pragma once

#include "merge/merge_state.h"

namespace merge {

// Groups the intermediate records by area, in ascending area order: the
// merged INF holds every area, the MIX one record per area with messages,
// the FTI (and XTI, `with_xti`) each area's records together.
void assemble_merged_packet(const MergeState& state, bool with_xti);

}  // namespace merge
