// What the machine can give in memory.
#pragma once

#include <cstdint>

namespace platform {

// The machine's available memory in bytes.
std::uint64_t available_memory();

}  // namespace platform
