/*
 * Fixes the limit at 2147483647, the largest signed 32-bit value.
 */
#include "merge/size_limit.h"

namespace merge {

std::uint64_t merged_file_limit() { return 0x7FFFFFFFu; }

}  // namespace merge
