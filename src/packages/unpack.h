// Unpacking a package, packing the merged packet, and deleting merged packages.
#pragma once

#include "run/platform.h"

namespace packages {

// Unpacks the package into the source work directory; true when the packet's
// INF (a whole header at least), FTI, MIX and DAT lie there afterwards.
bool unpack_package(const platform::FoundFile& found);
// Packs the destination work directory into <packet ID>.000 (or .BWS); ends
// the run with 246 when that fails. An older merged package is replaced only
// once the new one exists.
void pack_merged_packet();
// Notes a merged package for deletion under /F.
void remove_package(const platform::FoundFile& found);
// Deletes the noted packages, once the merged package exists.
void remove_merged_packages();

}  // namespace packages
