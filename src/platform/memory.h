// What the machine can give in memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// The machine's available memory in bytes.
std::uint64_t available_memory();

// Advises that a large block of memory about to be filled be backed by huge
// pages, which cost far fewer faults; only advice, nothing when unsupported.
void advise_huge_pages(void* block, std::size_t size);

}  // namespace platform
