// Memory: an allocation that fails, wherever it happens, throws std::bad_alloc,
// which ends the run with 244 "Error Allocate Memory".
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "run/status.h"

namespace run {

// Installs the handler that operator new calls when memory is short. It gives
// back a small reserve, so that the lines of the end can still be made, and
// throws std::bad_alloc.
void install_out_of_memory_handler();

// A failed checked_alloc: a bad_alloc that knows the size it asked for.
struct AllocationFailed : std::bad_alloc {
    explicit AllocationFailed(std::size_t size) : request(size) {}
    const char* what() const noexcept override { return "checked_alloc failed"; }
    std::size_t request;
};

// A zeroed block of `size` bytes; throws AllocationFailed when it cannot be had.
std::vector<std::uint8_t> checked_alloc(std::size_t size);
// The same not zeroed, so that no page is taken before it is written.
std::unique_ptr<std::uint8_t[]> checked_alloc_unzeroed(std::size_t size);

// The end of a run whose allocation failed: 244, after a line with the free
// memory and the request when the request is known.
RunEnd allocation_end(const std::bad_alloc& failure);

}  // namespace run
