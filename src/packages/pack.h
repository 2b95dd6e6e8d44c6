// Packing the merged packet into the merged package in the current directory.
#pragma once

#include <string>

#include "run/options.h"
#include "run/run_state.h"

namespace packages {

// <packet ID>.000, or <packet ID>.BWS with /E.
std::string merged_package_name(const run::Options& options);

// Packs the destination work directory into the merged package with the /P
// choice or the kind of the last package found, with the older merged
// package's permissions or those of the user's mask; ends the run with 246
// when that fails. An older merged package is replaced only once the new one
// exists, and only when the search did not find it or it was merged whole;
// when the change of names can neither reach the disk nor be undone, it is
// kept as <packet ID>.OLD (.OL1 to .OL9) and the run ends with 246.
void pack_merged_packet(const run::Options& options, const run::PackagesSeen& seen);

}  // namespace packages
