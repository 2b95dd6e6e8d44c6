// Single-area mode (/A): only the messages of the chosen area are copied from
// every package, with their texts, straight into the merged packet files.
#pragma once

#include <cstdint>
#include <string>

#include "merge/merge_state.h"
#include "run/paths.h"

namespace merge {

// What one package's area `area` would add to the merged FTI and DAT.
struct SingleAreaGrowth {
    std::uint64_t header_bytes = 0;
    std::uint64_t text_bytes = 0;
};
SingleAreaGrowth single_area_growth(const run::PacketFiles& files, std::uint16_t area);

// Per package: appends the headers, texts and (`with_xti`) reader records of
// area `area` to the merged packet, adding its counts to the state's one MIX
// record. `dat_length` is the merged DAT's length so far; gives its new length.
std::uint32_t copy_single_area(const run::PacketFiles& files, std::uint16_t area, bool with_xti,
                               std::uint32_t dat_length, MergeState& state);
// Per package, after its areas are merged: the chosen number is taken by
// number in every package, so a package whose INF gives it another echo tag
// than the first package that lists it is reported, once a run.
void note_chosen_area_tag(const std::string& package, std::uint16_t area, MergeState& state);
// After the loop: writes the INF (every merged area) and the one MIX record.
void finish_single_area(const MergeState& state);

}  // namespace merge
