// Memory: every allocation that fails, wherever it happens, ends the run with
// 244 "Error Allocate Memory".
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace run {

// Installs the handler that operator new calls when memory is short. It
// first gives back a small reserve, so that the messages can still be made.
void install_out_of_memory_handler();

// A zeroed block of `size` bytes. When it cannot be had, the log shows the
// free memory and the request before the end with 244.
std::vector<std::uint8_t> checked_alloc(std::size_t size);

}  // namespace run
