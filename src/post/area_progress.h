// The two progress figures of marking and sorting: areas by MIX bytes (still
// counting the current record), then messages of the area.
#pragma once

#include <cstdint>

namespace post {

struct PairProgress {
    unsigned outer = 0;
    unsigned inner = 0;
    bool shown = false;
};

// Shows "%3d%%, %3d%%\r" before a message, only when a figure moved.
void show_progress(PairProgress& progress, std::uint64_t remaining, std::uint64_t total,
                   std::uint32_t index, std::uint32_t count);

}  // namespace post
