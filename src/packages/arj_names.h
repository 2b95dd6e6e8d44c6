// The members of an ARJ archive from its headers, read before it is
// unpacked: arj writes a member named "../x" or "/x" where its name points,
// even when asked to extract without paths, and libarchive does not read ARJ.
#pragma once

#include "packages/archive_listing.h"
#include "run/checked_io.h"

namespace packages {

// Every member with its name, original size and type; damaged when the
// headers cannot be walked to the end marker (a package cut short).
ArchiveListing list_arj(const run::File& archive);

}  // namespace packages
