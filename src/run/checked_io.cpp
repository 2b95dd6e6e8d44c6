#include "run/checked_io.h"

#include <new>
#include <stdexcept>

#include "run/log.h"

namespace run {

namespace {
int open_or_die(const std::string& path, OpenMode mode, bool follow_links) {
    check_interrupt();
    const int handle = platform::open_file(path, mode, follow_links);
    if (handle < 0) fatal_exit("Error Opening File", 241);
    return handle;
}
}  // namespace

int checked_open(const std::string& path, OpenMode mode) { return open_or_die(path, mode, false); }

int checked_open_package(const std::string& path) {
    return open_or_die(path, OpenMode::read_only, true);
}

std::size_t checked_read(int handle, void* buffer, std::size_t count) {
    check_interrupt();
    const long long got = platform::read_file(handle, buffer, count);
    if (got < 0) fatal_exit("Error Reading File", 242);
    return static_cast<std::size_t>(got);
}

std::size_t checked_write(int handle, const void* buffer, std::size_t count) {
    check_interrupt();
    const long long put = platform::write_file(handle, buffer, count);
    if (put < 0 || static_cast<std::size_t>(put) != count) fatal_exit("Error Writing File", 243);
    return static_cast<std::size_t>(put);
}

std::uint64_t checked_seek(int handle, long long offset, SeekOrigin origin) {
    const long long position = platform::seek_file(handle, offset, origin);
    if (position < 0) fatal_exit("Error Seeking File", 240);
    return static_cast<std::uint64_t>(position);
}

std::uint64_t file_length(int handle) {
    const long long length = platform::file_length(handle);
    return length < 0 ? 0 : static_cast<std::uint64_t>(length);
}

void close_file(int handle) { platform::close_file(handle); }

std::vector<std::uint8_t> checked_alloc(std::size_t size) {
    try {
        return std::vector<std::uint8_t>(size);
    } catch (const std::exception&) {  // bad_alloc, or length_error past the address space
        log_and_print(format("\nFree memory = %llu, Request = %llu\n",
                             static_cast<unsigned long long>(platform::available_memory()),
                             static_cast<unsigned long long>(size)));
        fatal_exit("Error Allocate Memory", 244);
    }
}

}  // namespace run
