// The texts of an area so far, found by checksum, for telling a repeated one:
// each checksum leads to the latest text that had it and on through the
// earlier ones, whose normal forms are all different.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace post {

// An open-addressing hash table of (checksum, latest index) slots for at most
// `capacity` texts, at most half full and probed linearly, with a link per text
// to the one before it of the same checksum; an insertion costs about one
// memory access and no allocation.
class ChecksumChains {
  public:
    static constexpr std::uint32_t k_none = 0xFFFFFFFFu;

    explicit ChecksumChains(std::size_t capacity)
        : slots_(std::bit_ceil(std::max<std::size_t>(16, 2 * capacity)), k_empty),
          mask_(slots_.size() - 1),
          earlier_(capacity, k_none) {}

    // The latest text with `checksum`, or k_none.
    std::uint32_t latest(std::uint32_t checksum) const {
        return index_of(slots_[slot_of(checksum)]);
    }
    // Asks for the slot of `checksum`, ahead of latest() or add().
    void prefetch(std::uint32_t checksum) const { __builtin_prefetch(&slots_[home_of(checksum)]); }
    // The text before `index` with its checksum, or k_none.
    std::uint32_t earlier(std::uint32_t index) const { return earlier_[index]; }
    // Puts text `index` (below the capacity) at the head of its checksum's chain.
    void add(std::uint32_t checksum, std::uint32_t index) {
        std::uint64_t& slot = slots_[slot_of(checksum)];
        earlier_[index] = index_of(slot);
        slot = std::uint64_t{checksum} << 32 | index;
    }

  private:
    static constexpr std::uint64_t k_empty = k_none;  // no text: checksum 0, index k_none

    static std::uint32_t index_of(std::uint64_t slot) {
        return static_cast<std::uint32_t>(slot & 0xFFFFFFFFu);
    }

    // Where the probing for `checksum` begins.
    std::size_t home_of(std::uint32_t checksum) const {
        // Fibonacci hashing spreads checksums that differ only in high bits.
        return static_cast<std::size_t>((checksum * 0x9E3779B1u) >> 7) & mask_;
    }

    // The slot holding `checksum`, or the empty one where it would go.
    std::size_t slot_of(std::uint32_t checksum) const {
        std::size_t slot = home_of(checksum);
        while (slots_[slot] != k_empty && slots_[slot] >> 32 != checksum) {
            slot = (slot + 1) & mask_;
        }
        return slot;
    }

    std::vector<std::uint64_t> slots_;
    std::size_t mask_;
    std::vector<std::uint32_t> earlier_;
};

}  // namespace post
