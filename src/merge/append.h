// Appending one package's packet to the growing merged packet (all-areas mode):
// headers to $$_T_$$.FTI, area records to $$_T_$$.MIX and reader records to
// $$_T_$$.XTI, with offsets rebased (the texts: merge/dat_append.h).
#pragma once

#include <cstdint>

#include "merge/merge_state.h"
#include "records/inf_records.h"
#include "run/paths.h"

namespace merge {

// Appends the package FTI with `dat_base` added to each text offset; gives
// $$_T_$$.FTI's length before it (the FTI base).
std::uint32_t append_package_fti(const run::PacketFiles& files, std::uint32_t dat_base);
// Appends the package MIX records that name a known area, rebased by
// `fti_base`, each noting its area in the state's index table.
void append_package_mix(const run::PacketFiles& files, std::uint32_t fti_base, MergeState& state);
// Appends the package XTI, built first (for the user of `header`) when it is
// missing or invalid.
void append_package_xti(const run::PacketFiles& files, const records::InfHeader& header);
// Appends the package NewFiles.BW to `merged_new_files`, or logs that it has none.
void append_new_files(const run::PacketFiles& files, const std::string& merged_new_files);

}  // namespace merge
