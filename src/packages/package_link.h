// The package in hand under MGX's own fixed name in the link directory: a
// second name of the very file the search found, or a copy of it where no
// link can be made. No archiver ever gets a name it could expand or take for
// an option, and every check and the unpacker read the same bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "packages/archiver_kind.h"
#include "platform/dir_search.h"

namespace packages {

struct PackageLink {
    std::string path;                // $$_L_$$.TMP/PACKAGE, then with its kind's extension
    std::uint64_t copied_bytes = 0;  // the length of a copy, which the free-space request counts
};

// Links or copies the found file into the emptied link directory; nothing
// when it is gone or its name now names another file. Ends the run with 241
// to 243 when the file or the link cannot be opened, read or written.
std::optional<PackageLink> link_package(const platform::FoundFile& found);

// Gives the link its kind's extension (PACKAGE.ZIP, ...); 243 when it cannot be renamed.
void name_link(PackageLink& link, const ArchiverKind& archiver);

}  // namespace packages
