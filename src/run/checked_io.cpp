#include "run/checked_io.h"

#include "run/log.h"

namespace run {

namespace {

Fd open_or_die(const std::string& path, OpenMode mode, bool follow_links) {
    check_interrupt();
    Fd file(platform::open_file(path, mode, follow_links));
    if (!file) fatal_exit("Error Opening File", 241);
    return file;
}

}  // namespace

Fd checked_open(const std::string& path, OpenMode mode) { return open_or_die(path, mode, false); }

Fd checked_open_package(const std::string& path) {
    return open_or_die(path, OpenMode::read_only, true);
}

std::size_t checked_read(const Fd& file, void* buffer, std::size_t count) {
    check_interrupt();
    const long long got = platform::read_file(file.get(), buffer, count);
    if (got < 0) fatal_exit("Error Reading File", 242);
    return static_cast<std::size_t>(got);
}

std::size_t checked_write(const Fd& file, const void* buffer, std::size_t count) {
    check_interrupt();
    const long long put = platform::write_file(file.get(), buffer, count);
    if (put < 0 || static_cast<std::size_t>(put) != count) fatal_exit("Error Writing File", 243);
    return static_cast<std::size_t>(put);
}

std::size_t checked_read_at(const Fd& file, void* buffer, std::size_t count, std::uint64_t offset) {
    check_interrupt();
    const long long got = platform::read_file_at(file.get(), buffer, count, offset);
    if (got < 0) fatal_exit("Error Reading File", 242);
    return static_cast<std::size_t>(got);
}

std::size_t checked_write_at(const Fd& file, const void* buffer, std::size_t count,
                             std::uint64_t offset) {
    check_interrupt();
    const long long put = platform::write_file_at(file.get(), buffer, count, offset);
    if (put < 0 || static_cast<std::size_t>(put) != count) fatal_exit("Error Writing File", 243);
    return static_cast<std::size_t>(put);
}

std::uint64_t checked_seek(const Fd& file, long long offset, SeekOrigin origin) {
    const long long position = platform::seek_file(file.get(), offset, origin);
    if (position < 0) fatal_exit("Error Seeking File", 240);
    return static_cast<std::uint64_t>(position);
}

std::uint64_t file_length(const Fd& file) {
    const long long length = platform::file_length(file.get());
    return length < 0 ? 0 : static_cast<std::uint64_t>(length);
}

}  // namespace run
