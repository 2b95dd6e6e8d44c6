/*
 * Gives MGX_SMALL_LIMIT_BINARY as a new string on each call.
 */
#include "support/small_limit.h"

namespace testsupport {

std::string mgx_small_limit_binary() { return MGX_SMALL_LIMIT_BINARY; }

}  // namespace testsupport
