// Recognising a found file as a package and deciding whether it can be merged.
#pragma once

#include <cstdint>
#include <string>

#include "packages/archive_listing.h"
#include "packages/package_link.h"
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
    ArchiveListing listing;  // what the package holds, read once its kind is known
};

// Decides whether the linked file is a package that can be merged, and lists
// its members; logs and shows each decision. The link gets
// its kind's extension. `merged_bases` is the sum of the DAT and FTI bases of
// the package merged last, which the free-space request counts twice.
Identification identify_package(PackageLink& link, std::uint64_t merged_bases);
// The room a package needs: the larger of twice the merged bases with 16
// times its length and its members' declared total, and a copy made of it.
std::uint64_t space_request(std::uint64_t package_length, std::uint64_t merged_bases,
                            std::uint64_t declared_total, std::uint64_t copied_bytes);
// True when the file system lacks room for the request; logs both figures.
bool package_too_large(std::uint64_t request);

}  // namespace packages
