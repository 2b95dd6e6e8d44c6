// The checksums of an area's texts so far, for telling a repeated one.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace post {

// An open-addressing hash set of 32-bit checksums for at most `capacity`
// entries: one flat table at most half full, probed linearly, so an insertion
// costs about one memory access and no allocation.
class ChecksumSet {
  public:
    explicit ChecksumSet(std::size_t capacity)
        : slots_(std::bit_ceil(std::max<std::size_t>(16, 2 * capacity))),
          mask_(slots_.size() - 1) {}

    // Adds `checksum`; false when it was already there.
    bool insert(std::uint32_t checksum) {
        // 0 marks an empty slot, so the checksum 0 is held beside the table.
        if (checksum == 0) {
            const bool was_new = !has_zero_;
            has_zero_ = true;
            return was_new;
        }
        // Fibonacci hashing spreads checksums that differ only in high bits.
        std::size_t slot = static_cast<std::size_t>((checksum * 0x9E3779B1u) >> 7) & mask_;
        while (slots_[slot] != 0) {
            if (slots_[slot] == checksum) return false;
            slot = (slot + 1) & mask_;
        }
        slots_[slot] = checksum;
        return true;
    }

  private:
    std::vector<std::uint32_t> slots_;
    std::size_t mask_;
    bool has_zero_ = false;
};

}  // namespace post
