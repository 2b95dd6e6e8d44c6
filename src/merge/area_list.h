// The merged list of message areas, one node per area key, in ascending key
// order. Besides the ordered map, a lookup by area-number text lets a MIX
// record find its area in constant time; it follows a node's text when a newer
// description replaces it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

#include "merge/records.h"

namespace merge {

struct AreaNode {
    std::uint16_t index = 0;  // order of creation; never changes
    FileStamp stamp;          // stamp of the INF whose description the node holds
    InfArea area{};
};

struct AreaList {
    std::map<std::uint16_t, AreaNode> nodes;                 // by area key
    std::unordered_map<std::string, std::uint16_t> by_text;  // area-number text -> key
};

// Reads the current package's INF from the source work directory and merges
// its areas; the package's header becomes the merged header.
void merge_package_areas();

}  // namespace merge
