// The normaliser's two passes over a text, with the widest vector
// instructions the processor has: one finds where the markers may begin, the
// other gathers the bytes that are kept.
#pragma once

#include <cstddef>
#include <cstdint>

namespace post {

// The instruction sets the passes can use: none leaves the normaliser to its
// plain search; avx2 scans 32 bytes a step and gathers with SSSE3's shuffle;
// avx512 scans and gathers 64 bytes a step (AVX-512 BW and VBMI2).
enum class VectorLevel { none, avx2, avx512 };

// The widest level this processor can run.
VectorLevel best_vector_level();

// The 64 bytes from `base` of a text in which a marker's first two bytes
// stand at each set bit of `pairs`; `spoiled` has the bits of those turned
// into LF, which the gathering drops. Left uninitialised, as the scan writes
// each one it uses.
struct PairBlock {
    std::uint64_t pairs;
    std::uint64_t spoiled;
    std::uint32_t base;
};
// The base of the block that ends a list.
constexpr std::uint32_t k_no_base = 0xFFFFFFFFu;

// The blocks a text of `length` bytes from `from` on needs at most, one for
// the end of the list (base k_no_base) included.
constexpr std::size_t pair_blocks_for(std::size_t length) { return length / 64 + 2; }

// What scan_pairs found.
struct PairScan {
    std::size_t blocks = 0;  // the blocks written, those with pairs, in order
    std::size_t limit = 0;   // the first NUL at or behind `from`, or `end`
};

// Looks at [from, end) in blocks of 64 from `from` for " *", "--", "~~" and
// "..", each wholly before the first NUL, and writes each block holding one to
// `blocks` with its pairs set and none spoiled, followed by the end of the list.
// Nothing at or behind `end` is read; `level` is not none.
PairScan scan_pairs(VectorLevel level, const std::uint8_t* text, std::size_t from, std::size_t end,
                    PairBlock* blocks);

// The first CR of [from, end), or `end`; nothing at or behind `end` is read.
std::size_t find_cr(VectorLevel level, const std::uint8_t* text, std::size_t from, std::size_t end);

// Writes the bytes above 0x20 of [from, end), in order, but for those that
// `spoiled` marks, to `out` and gives their count. The blocks are on the grid
// of 64 from `from`, in order, ended by one with base k_no_base. `out` has
// room for `end - from` bytes, or is `text` itself; nothing behind either is
// read or written. Level none gathers with SSSE3 where the processor has it.
std::size_t gather_visible(VectorLevel level, const std::uint8_t* text, std::size_t from,
                           std::size_t end, const PairBlock* spoiled, std::uint8_t* out);

}  // namespace post
