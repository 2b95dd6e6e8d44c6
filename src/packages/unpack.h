// Unpacking a package into the source work directory.
#pragma once

#include <optional>
#include <string>

#include "platform/dir_search.h"
#include "run/packer_kind.h"
#include "run/paths.h"

namespace packages {

// What a package yields once unpacked: built once, then handed to every
// step that appends its packet.
struct UnpackedPackage {
    std::string path;  // the package file, as found
    run::PackerKind kind = run::PackerKind::unknown;
    run::PacketFiles files;  // its packet files in the source work directory
};

// Unpacks the package of this kind into the (emptied) source work directory;
// gives the package when its INF (a whole header at least), FTI, MIX and DAT
// lie there afterwards, and nothing when it is to be skipped.
std::optional<UnpackedPackage> unpack_package(const platform::FoundFile& found,
                                              run::PackerKind kind);

}  // namespace packages
