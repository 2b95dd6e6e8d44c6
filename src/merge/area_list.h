// The merged list of message areas (AreaList): one node per area key, the
// description from the package with the newer INF winning.
#pragma once

#include "merge/merge_state.h"
#include "run/paths.h"

namespace merge {

// Reads the package's INF and merges its areas; the package's header becomes
// the merged header.
void merge_package_areas(const run::PacketFiles& files, MergeState& state);

}  // namespace merge
