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

// What unpacking gave: the package, or nothing when it is skipped.
struct UnpackOutcome {
    std::optional<UnpackedPackage> package;
    // Skipped although it is a package (unsafe names, the unpacker failed or
    // was killed): mail is left behind. Not a valid packet (a reply packet,
    // a header cut short) is no such case.
    bool left_behind = false;
};

// Unpacks the package of this kind into the (emptied) source work directory;
// gives the package when the unpacker ended with 0 and the packet's INF (a
// whole header at least), FTI, MIX and DAT lie there afterwards.
UnpackOutcome unpack_package(const platform::FoundFile& found, run::PackerKind kind);

// The second half of unpacking, for a package whose files lie in the source
// work directory already: the packet found and checked.
UnpackOutcome take_unpacked_packet(const std::string& path, run::PackerKind kind);

}  // namespace packages
