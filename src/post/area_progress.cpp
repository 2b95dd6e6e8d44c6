#include "post/area_progress.h"

#include "run/log.h"

namespace post {

void show_progress(PairProgress& progress, std::uint64_t remaining, std::uint64_t total,
                   std::uint32_t index, std::uint32_t count) {
    const auto outer = static_cast<unsigned>(100 - remaining * 100 / total);
    const auto inner = static_cast<unsigned>(std::uint64_t{index} * 100 / count);
    if (progress.shown && progress.outer == outer && progress.inner == inner) return;
    progress = PairProgress{outer, inner, true};
    run::print_pair_progress(outer, inner);
}

}  // namespace post
