// Writing the merged packet's INF, MIX, FTI and XTI once every package is in.
#pragma once

namespace merge {

// All-areas mode: groups the intermediate records by area, in area order.
void assemble_merged_packet();
// Single-area mode, per package: copies the chosen area's messages and texts.
void copy_single_area();
// Single-area mode, after the loop: writes the INF and the one MIX record.
void finish_single_area();

}  // namespace merge
