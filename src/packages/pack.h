// Packing the merged packet into the merged package in the current directory.
#pragma once

#include <string>

#include "run/options.h"
#include "run/run_state.h"

namespace packages {

// <packet ID>.000, or <packet ID>.BWS with /E.
std::string merged_package_name(const run::Options& options);

// Packs the destination work directory into the merged package with the /P
// choice or the kind of the last package found; ends the run with 246 when
// that fails. An older merged package is replaced only once the new one
// exists, and only when the search did not find it or it was merged whole.
void pack_merged_packet(const run::Options& options, const run::PackagesSeen& seen);

}  // namespace packages
