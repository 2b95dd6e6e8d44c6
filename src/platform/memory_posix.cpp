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

}  // namespace platform
