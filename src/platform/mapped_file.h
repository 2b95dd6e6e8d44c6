// A file's bytes mapped into memory for reading, so that a step that reads
// them once in order needs no copy into buffers of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

namespace platform {

// A read-only mapping, unmapped when the value goes; empty for a file of no bytes.
class MappedFile {
  public:
    MappedFile() = default;
    MappedFile(const std::uint8_t* address, std::size_t length)
        : address_(address), length_(length) {}
    MappedFile(MappedFile&& other) noexcept
        : address_(std::exchange(other.address_, nullptr)),
          length_(std::exchange(other.length_, 0)) {}
    MappedFile& operator=(MappedFile&& other) noexcept {
        if (this != &other) {
            unmap();
            address_ = std::exchange(other.address_, nullptr);
            length_ = std::exchange(other.length_, 0);
        }
        return *this;
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile() { unmap(); }

    std::span<const std::uint8_t> bytes() const { return {address_, length_}; }

  private:
    void unmap();

    const std::uint8_t* address_ = nullptr;
    std::size_t length_ = 0;
};

// The mapping, or the system's number of the failure (`error` is 0 on success).
struct Mapping {
    MappedFile file;
    int error = 0;
};
// Maps the first `length` bytes of an open file, advised to be read in order;
// a length of 0 maps nothing (the system cannot) and succeeds.
Mapping map_for_reading(int handle, std::uint64_t length);

}  // namespace platform
