/*
 * Maps a file privately and read-only for a MappedFile, which owns the pages until it unmaps them;
 * a failed mapping is returned as an error number.
 */
#include <sys/mman.h>

#include <cerrno>
#include <limits>

#include "platform/mapped_file.h"

namespace platform {

void MappedFile::unmap() {
    // Default and moved-from values hold null, so they release nothing.
    if (address_ == nullptr) return;
    munmap(const_cast<std::uint8_t*>(address_), length_);
    address_ = nullptr;
    length_ = 0;
}

Mapping map_for_reading(int handle, std::uint64_t length) {
    if (length == 0) return {};
    // Where size_t has 32 bits, the cast below would cut off a larger length.
    if (length > std::numeric_limits<std::size_t>::max()) return {{}, ENOMEM};
    const auto size = static_cast<std::size_t>(length);
    void* address = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, handle, 0);
    if (address == MAP_FAILED) return {{}, errno};
    // Only advice: a kernel that ignores it reads the file all the same.
    madvise(address, size, MADV_SEQUENTIAL);
    return {MappedFile(static_cast<const std::uint8_t*>(address), size), 0};
}

}  // namespace platform
