// The package loop: every file the search yields is identified, unpacked and
// merged in turn, then the merged packet is assembled.
#pragma once

#include <cstdint>

namespace mgx {

// Walks the packages of the file specification; gives the number merged.
// When it is not 0, the merged INF, MIX, FTI (and XTI) are written.
std::uint16_t process_packages();

}  // namespace mgx
