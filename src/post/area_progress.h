// What marking and sorting share: the walk over the finished MIX, one area at
// a time, and their two progress figures: areas by MIX bytes (still counting
// the current record), then messages of the area.
#pragma once

#include <cstdint>
#include <functional>

#include "merge/records.h"

namespace post {

struct PairProgress {
    unsigned outer = 0;
    unsigned inner = 0;
    bool shown = false;
};

// Shows "%3d%%, %3d%%\r" before a message, only when a figure moved.
void show_progress(PairProgress& progress, std::uint64_t remaining, std::uint64_t total,
                   std::uint32_t index, std::uint32_t count);

// Calls `handle_area` for each MIX record of the open file `mix`, with the MIX
// bytes not yet done (the current record included) and the file's length.
void walk_areas(int mix,
                const std::function<void(const merge::MixRecord& area, std::uint64_t remaining,
                                         std::uint64_t total)>& handle_area);

}  // namespace post
