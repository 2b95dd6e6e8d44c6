#include <sys/mman.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/memory.h"

namespace platform {

std::uint64_t available_memory() {
    // MemAvailable counts the page cache the kernel would give back; the free
    // pages alone would understate it badly.
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t value = 0;
    std::string unit;
    while (meminfo >> key >> value >> unit) {
        if (key == "MemAvailable:") return value * 1024u;
    }
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long page_size = sysconf(_SC_PAGESIZE);
    if (pages < 0 || page_size < 0) return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
}

void advise_huge_pages(void* block, std::size_t size) {
    // Only whole huge pages inside the block can be advised.
    constexpr std::uintptr_t k_huge_page = std::uintptr_t{2} << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (start + k_huge_page - 1) & ~(k_huge_page - 1);
    const std::uintptr_t end = (start + size) & ~(k_huge_page - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

}  // namespace platform
