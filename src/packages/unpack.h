// Unpacking a package into the source work directory.
#pragma once

#include <cstdint>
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

// What became of a found file: its package unpacked, or nothing when it is skipped.
struct UnpackOutcome {
    std::optional<UnpackedPackage> package;
    // Skipped although it is a package (no room, no unpacker, unsafe names,
    // damaged, the unpacker failed or was killed): mail is left behind. Not
    // a package (no known kind), not a valid packet (a reply packet, a
    // header cut short) or a file that is gone is no such case.
    bool left_behind = false;
    // The kind identification saw, unknown when none.
    run::PackerKind kind = run::PackerKind::unknown;
};

// Links the found file into the link directory (see link_package),
// identifies it (see identify_package), checks its members, empties the
// source work directory and unpacks it there, then finds the packet of
// `packet_id`. Gives the package when the unpacker ended with 0 and the
// packet's INF (a whole header at least), FTI, MIX and DAT lie there
// afterwards; a file that is gone is skipped without counting as left behind.
UnpackOutcome open_package(const platform::FoundFile& found, std::uint64_t merged_bases,
                           const std::string& packet_id);

// The second half of unpacking, for a package whose files lie in the source
// work directory already: the packet of `packet_id` found and checked.
UnpackOutcome take_unpacked_packet(const std::string& path, run::PackerKind kind,
                                   const std::string& packet_id);

}  // namespace packages
