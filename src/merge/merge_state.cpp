#include "merge/merge_state.h"

#include "run/checked_alloc.h"

namespace merge {

namespace {

// The most MIX records the merge can index: the 16-bit table of the format's era.
constexpr std::size_t k_max_mix_entries = 65516;

}  // namespace

std::size_t max_mix_entries() { return k_max_mix_entries; }

MergeState start_merging() {
    MergeState state;
    // Asked of checked_alloc first, so that a failure names the request.
    run::checked_alloc(sizeof(std::uint16_t) * k_max_mix_entries);
    state.area_index_table.reserve(k_max_mix_entries);
    return state;
}

void release_merge_lists(MergeState& state) {
    state.area_list = AreaList{};
    std::vector<std::uint16_t>().swap(state.area_index_table);
    std::vector<records::InfArea>().swap(state.package_areas);
}

}  // namespace merge
