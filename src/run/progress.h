// Progress figures that a step shows while it works: through one file, or
// through areas and the messages of each. A figure is shown only when it
// differs from the one before, which is all the console would show anyway.
#pragma once

#include <cstdint>

namespace run {

struct ReadProgress {
    std::uint64_t total = 0;
    int last_figure = -1;
};
// Shows "%d%%\r" for the bytes not yet read, before the next record or chunk.
void show_read_progress(ReadProgress& progress, std::uint64_t remaining);

// Areas by MIX bytes not yet done (the current record included), then
// messages of the area.
struct PairProgress {
    unsigned outer = 0;
    unsigned inner = 0;
    bool shown = false;
};
// Shows "%3d%%, %3d%%\r" before a message, only when a figure moved.
void show_pair_progress(PairProgress& progress, std::uint64_t remaining, std::uint64_t total,
                        std::uint32_t index, std::uint32_t count);

}  // namespace run
