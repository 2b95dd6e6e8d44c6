/*
 * Reads fixed-size MIX records from an open file one by one and turns the bytes still left,
 * together with a position inside the current area, into two percentages that are printed only
 * when one changes.
 */
#include "post/area_progress.h"

#include <array>

#include "run/checked_io.h"
#include "run/log.h"

namespace post {

void show_progress(PairProgress& progress, std::uint64_t remaining, std::uint64_t total,
                   std::uint32_t index, std::uint32_t count) {
    // The part left is rounded down, so the figure rounds up: 2 of 3 records left gives 100 - 66 =
    // 34. `total` must not be 0.
    const auto outer = static_cast<unsigned>(100 - remaining * 100 / total);
    const auto inner = static_cast<unsigned>(std::uint64_t{index} * 100 / count);
    // `shown` lets the very first pair through even when it is 0 and 0, the values a fresh
    // PairProgress holds.
    if (progress.shown && progress.outer == outer && progress.inner == inner) return;
    progress = PairProgress{outer, inner, true};
    run::print_pair_progress(outer, inner);
}

void walk_areas(int mix,
                const std::function<void(const merge::MixRecord& area, std::uint64_t remaining,
                                         std::uint64_t total)>& handle_area) {
    const std::uint64_t total = run::file_length(mix);
    std::uint64_t remaining = total;
    while (remaining != 0) {
        std::array<std::uint8_t, merge::k_mix_record_size> bytes{};
        const std::size_t got = run::checked_read(mix, bytes.data(), bytes.size());
        // The assembly writes whole records; a partial one at the end ends the work.
        if (got < bytes.size()) break;
        handle_area(merge::decode_mix(bytes), remaining, total);
        remaining -= got;
    }
}

}  // namespace post
