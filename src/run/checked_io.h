// File operations whose failure ends the run with its exit code. A short read
// at the end of a file is no failure: callers compare the count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/fd.h"
#include "platform/files.h"

namespace run {

using platform::Fd;
using platform::OpenMode;
using platform::SeekOrigin;

// Opens a file without following a symbolic link (every file in the work
// directories); 241 "Error Opening File" on failure.
Fd checked_open(const std::string& path, OpenMode mode);
// Opens a package, which may be a symbolic link to a regular file.
Fd checked_open_package(const std::string& path);
// 242 "Error Reading File" on failure; gives the bytes read.
std::size_t checked_read(const Fd& file, void* buffer, std::size_t count);
// 243 "Error Writing File" on failure or when fewer bytes were stored.
std::size_t checked_write(const Fd& file, const void* buffer, std::size_t count);
// Reads at `offset` without a seek and without moving the file position; 242
// "Error Reading File" on failure; gives the bytes read.
std::size_t checked_read_at(const Fd& file, void* buffer, std::size_t count, std::uint64_t offset);
// Writes at `offset` without a seek; 243 "Error Writing File" on failure or
// when fewer bytes were stored.
std::size_t checked_write_at(const Fd& file, const void* buffer, std::size_t count,
                             std::uint64_t offset);
// 240 "Error Seeking File" on failure; gives the new position.
std::uint64_t checked_seek(const Fd& file, long long offset, SeekOrigin origin);
// Length of an open file.
std::uint64_t file_length(const Fd& file);

// Size of the byte-copy buffers.
constexpr std::size_t k_copy_buffer_size = 0x8000;

}  // namespace run
