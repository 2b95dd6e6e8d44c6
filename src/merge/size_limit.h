// The 2 GiB limit of a merged packet: a text offset in the FTI and a header
// offset in the MIX are signed 32-bit numbers for readers, so the merged DAT
// and FTI may not pass 2^31 - 1 bytes. Past it every later message would
// point at the wrong text.
#pragma once

#include <cstdint>

#include "run/paths.h"

namespace merge {

// The most bytes a merged DAT or FTI may hold. Defined apart from the rest of
// the program (merged_file_limit.cpp), so that a test build can link a small
// one instead of writing gigabytes.
std::uint64_t merged_file_limit();

// Whether a merged file of `merged` bytes may take `added` more.
constexpr bool fits_limit(std::uint64_t merged, std::uint64_t added, std::uint64_t limit) {
    return added <= limit && merged <= limit - added;
}

// Whether the unpacked package can be merged into `merged` without a merged
// DAT or FTI passing the limit: all of its DAT and FTI, or (area not 0, /A)
// that area's texts and headers.
bool package_fits(const run::PacketFiles& files, const run::PacketFiles& merged,
                  std::uint16_t area);

}  // namespace merge
