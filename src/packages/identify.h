// Recognising a found file as a package and deciding whether it can be merged.
#pragma once

#include <cstdint>
#include <string>

#include "run/platform.h"

namespace packages {

// The path of a found file: the directory of the file specification that found it
// and its name.
std::string package_path(const platform::FoundFile& found);
// The kind of the package (1 to 4), or 0 when it is to be skipped; logs and
// shows each decision.
std::uint8_t identify_package(const platform::FoundFile& found);
// True when the file system lacks room to merge a package of this length.
bool package_too_large(std::uint64_t package_length);
// The kind that the first bytes of an archive name (0 when none).
std::uint8_t kind_from_header(const std::uint8_t* header, std::size_t length);

}  // namespace packages
