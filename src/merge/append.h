// Appending one package's packet to the growing merged packet (all-areas mode):
// texts to the destination DAT, headers to $$_T_$$.FTI, area records to
// $$_T_$$.MIX and reader records to $$_T_$$.XTI, with offsets rebased.
#pragma once

#include <cstdint>

namespace merge {

// Appends the package DAT; gives the destination DAT's length before it (the DAT base).
std::uint32_t append_package_dat();
// Appends the package FTI with dat_base added to each text offset; gives the FTI base.
std::uint32_t append_package_fti();
// Appends the package MIX records that name a known area, rebased by fti_base.
void append_package_mix();
// Makes sure the package has a reader index that matches its FTI, building one if not.
void ensure_package_xti();
// Appends the package XTI (after ensure_package_xti).
void append_package_xti();
// Appends the package NewFiles.BW, or logs that it has none.
void append_new_files();

}  // namespace merge
