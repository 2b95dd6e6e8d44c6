// Linked into mgx_small_limit in place of the program's own limit.
#include "support/small_limit.h"

#include "merge/size_limit.h"

namespace merge {

std::uint64_t merged_file_limit() { return testsupport::k_small_merged_file_limit; }

}  // namespace merge
