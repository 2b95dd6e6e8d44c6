// The one loop that reads a packet file record by record: in blocks of whole
// records, so a file of many small records costs few reads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "run/checked_io.h"
#include "run/memory.h"

namespace run {

// Reads `length` bytes of `file` from its current position and calls
// `each(record, remaining)` for every record, where `remaining` counts the
// bytes not yet handed over, the current record's included. When `length` is
// not a whole number of records the last one comes short; callers that take
// whole records only pass it by. A file that ends early ends the loop.
template <typename Each>
void for_each_record(const File& file, std::uint64_t length, std::size_t record_size, Each&& each) {
    constexpr std::size_t k_block_bytes = 1u << 18;
    const std::size_t per_block = std::max<std::size_t>(1, k_block_bytes / record_size);
    std::vector<std::uint8_t> block = checked_alloc(per_block * record_size);
    std::uint64_t remaining = length;
    while (remaining != 0) {
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>(remaining, block.size()));
        const std::size_t got = checked_read(file, block.data(), want);
        if (got == 0) break;
        for (std::size_t at = 0; at < got; at += record_size) {
            each(std::span<const std::uint8_t>(block.data() + at, std::min(record_size, got - at)),
                 remaining - at);
        }
        remaining -= got;
    }
}

}  // namespace run
