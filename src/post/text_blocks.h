// Reading an area's message texts from the DAT in few reads: texts that lie
// close together are read with one positional read into a block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "run/checked_io.h"

namespace post {

class TextBlocks {
  public:
    // Texts of `max_length` bytes or more are never asked for.
    TextBlocks(const run::File& dat, std::size_t max_length);

    // The bytes of the text of header `index` that the DAT holds: all of them,
    // or as many as a read at its offset would give when the DAT ends early.
    // Valid until the next call. When the text lies outside the current
    // block, the next block is read from its offset on, taking in the texts of
    // the headers behind it for as long as they follow closely.
    std::span<const std::uint8_t> text(std::span<const std::uint8_t> headers, std::size_t count,
                                       std::size_t index);

  private:
    void read_block(std::span<const std::uint8_t> headers, std::size_t count, std::size_t index);

    const run::File& dat_;
    std::size_t max_length_;
    std::vector<std::uint8_t> block_;
    std::uint64_t start_ = 0;  // DAT offset of the block's first byte
    std::uint64_t asked_ = 0;  // bytes the block's read asked for; 0 before the first
    std::uint64_t got_ = 0;    // bytes it gave
};

}  // namespace post
