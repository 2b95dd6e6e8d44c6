// Recognising a found file as a package and deciding whether it can be merged.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dir_search.h"
#include "run/packer_kind.h"

namespace packages {

// The path of a found file: the directory of the file specification that found it
// and its name.
std::string package_path(const platform::FoundFile& found);
// What identification decided about a found file.
struct Identification {
    run::PackerKind kind = run::PackerKind::unknown;  // unknown: skip the file
    // Skipped although it is a package (no room, no unpacker): mail is left behind.
    bool left_behind = false;
};

// Decides whether a found file is a package that can be merged; logs and
// shows each decision. `merged_bases` is the sum of the DAT and FTI bases of
// the package merged last, which the free-space request counts twice.
Identification identify_package(const platform::FoundFile& found, std::uint64_t merged_bases);
// True when the file system lacks room to merge a package of this length.
bool package_too_large(std::uint64_t package_length, std::uint64_t merged_bases);

}  // namespace packages
