// The one loop that reads a packet file record by record: in blocks of whole
// records, so a file of many small records costs few reads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "run/checked_alloc.h"
#include "run/checked_io.h"
#include "run/progress.h"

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

// The same for the whole records only, `each(record)` or `each(record,
// remaining)`: a short last record is passed by, since every reader of packet
// files takes whole records only. With `progress`, its figure is shown before
// every record, the short one too.
template <std::size_t RecordSize, typename Each>
void for_each_whole_record(const File& file, std::uint64_t length, Each&& each,
                           ReadProgress* progress = nullptr) {
    using Record = std::span<const std::uint8_t, RecordSize>;
    for_each_record(file, length, RecordSize,
                    [&](std::span<const std::uint8_t> bytes, std::uint64_t remaining) {
                        if (progress != nullptr) show_read_progress(*progress, remaining);
                        if (bytes.size() < RecordSize) return;
                        if constexpr (std::is_invocable_v<Each&, Record, std::uint64_t>) {
                            each(Record(bytes.data(), RecordSize), remaining);
                        } else {
                            each(Record(bytes.data(), RecordSize));
                        }
                    });
}

}  // namespace run
