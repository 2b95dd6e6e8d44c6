// The members of a ZIP archive as unzip takes them: from the central
// directory, each checked against its local header, byte for byte.
#pragma once

#include "packages/archive_listing.h"
#include "run/checked_io.h"

namespace packages {

// The central directory's members. Damaged when the end record, a central
// header or a local header is missing, when a local header names its member
// otherwise or declares other sizes, when libarchive's seekable reader cannot
// read the archive or counts other members or sizes, and for archives split
// over disks or in the ZIP64 form, whose directory this reader does not follow.
ArchiveListing list_zip(const run::File& archive);

}  // namespace packages
