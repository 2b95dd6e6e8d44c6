// Writing the merged packet's INF, MIX, FTI and XTI once every package is in
// (all-areas mode).
#pragma once

namespace merge {

// Groups the intermediate records by area, in ascending area order: the
// merged INF holds every area, the MIX one record per area with messages,
// the FTI (and XTI) each area's records together.
void assemble_merged_packet();

}  // namespace merge
