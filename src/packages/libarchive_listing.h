// Archives listed by libarchive: their headers read through MGX's own checked
// file, every member's data skipped, nothing written.
#pragma once

#include "packages/archive_listing.h"
#include "run/checked_io.h"

namespace packages {

// The readers of libarchive that MGX uses: ZIP through its central directory
// (the seekable reader), LHA, and RAR of both forms (4 and 5), as bsdtar
// reads them.
enum class LibarchiveFormat { zip_seekable, lha, rar };

// The members as libarchive reads them. A format it does not recognise, a
// header it cannot read or a name it cannot give is "cannot tell"; a read
// that fails ends the run with 242.
ArchiveListing list_with_libarchive(const run::File& archive, LibarchiveFormat format);

}  // namespace packages
