// The package DATs into the merged one (all-areas mode): the first package's
// DAT moved into place, every later one appended by the kernel.
#pragma once

#include <cstdint>
#include <string>

#include "run/paths.h"

namespace merge {

// Puts the package DAT at the end of `merged_dat`, showing the progress of a
// copy in chunks and ".Dat is Copied"; gives the merged DAT's length before
// it (the DAT base).
std::uint32_t append_package_dat(const run::PacketFiles& files, const std::string& merged_dat);

}  // namespace merge
