// Appending one package's packet to the growing merged packet (all-areas mode):
// texts to the destination DAT, headers to $$_T_$$.FTI, area records to
// $$_T_$$.MIX and reader records to $$_T_$$.XTI, with offsets rebased.
#pragma once

#include <cstdint>

#include "run/paths.h"

namespace merge {

// Takes the area index table whole at start-up, so that a run which cannot
// have it ends before any work.
void reserve_area_index_table();
// Gives the table back once the final assembly has read it.
void release_area_index_table();

// Appends the package DAT; gives the destination DAT's length before it (the DAT base).
std::uint32_t append_package_dat(const run::PacketFiles& files);
// Appends the package FTI with `dat_base` added to each text offset; gives
// $$_T_$$.FTI's length before it (the FTI base).
std::uint32_t append_package_fti(const run::PacketFiles& files, std::uint32_t dat_base);
// Appends the package MIX records that name a known area, rebased by `fti_base`.
void append_package_mix(const run::PacketFiles& files, std::uint32_t fti_base);
// Appends the package XTI, built first when it is missing or invalid.
void append_package_xti(const run::PacketFiles& files);
// Appends the package NewFiles.BW, or logs that it has none.
void append_new_files(const run::PacketFiles& files);

}  // namespace merge
