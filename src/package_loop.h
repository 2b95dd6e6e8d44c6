// The package loop: every file the search yields is identified, unpacked and
// merged in turn, then the merged packet is assembled.
#pragma once

#include <cstdint>

#include "packages/unpack.h"

namespace mgx {

// Walks the packages of the file specification; gives the number merged.
// When it is not 0, the merged INF, MIX, FTI (and XTI) are written.
std::uint16_t process_packages();

// The steps for one unpacked package: its areas merged, then (all areas) its
// DAT, FTI, MIX, XTI and NewFiles.BW appended, the files it carries copied
// and, with /F, the package noted for removal, or (/A) the chosen area copied.
void merge_package(const packages::UnpackedPackage& package);

// After the last package: the merged packet's index files written, and the
// area list given back.
void assemble_packet();

}  // namespace mgx
