// The merged-packet limit of the test build mgx_small_limit, small enough to
// reach with packets of a few KiB.
#pragma once

#include <cstdint>
#include <string>

namespace testsupport {

inline constexpr std::uint64_t k_small_merged_file_limit = 6000;

// The mgx built with that limit.
std::string mgx_small_limit_binary();

}  // namespace testsupport
