/*
 * Turns the bytes left and the message index into whole percentages and prints them only on a
 * change, with the last figures kept in the caller's struct.
 */
#include "run/progress.h"

#include "run/console.h"

namespace run {

void show_read_progress(ReadProgress& progress, std::uint64_t remaining) {
    if (progress.total == 0) return;
    // Integer division drops the fraction, so the figure rounds up: 1 of 3 bytes left gives 100 -
    // 33 = 67.
    const int figure = static_cast<int>(100u - remaining * 100u / progress.total);
    if (figure == progress.last_figure) return;
    progress.last_figure = figure;
    print_percent(static_cast<unsigned>(figure));
}

void show_pair_progress(PairProgress& progress, std::uint64_t remaining, std::uint64_t total,
                        std::uint32_t index, std::uint32_t count) {
    const auto outer = static_cast<unsigned>(100 - remaining * 100 / total);
    const auto inner = static_cast<unsigned>(std::uint64_t{index} * 100 / count);
    // `shown` lets a first pair of 0 and 0 through, which equals the default fields.
    if (progress.shown && progress.outer == outer && progress.inner == inner) return;
    progress = PairProgress{outer, inner, true};
    print_pair_progress(outer, inner);
}

}  // namespace run
