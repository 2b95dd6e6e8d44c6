// File operations whose failure ends the run with its status, after a line
// that names the file and the system's reason. A short read at the end of a
// file is no failure: callers compare the count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/fd.h"
#include "platform/files.h"
#include "platform/mapped_file.h"

namespace run {

using platform::OpenMode;
using platform::SeekOrigin;

// An open file and the path it was opened by, so that a failure can name it.
struct File {
    platform::Fd fd;
    std::string path;
    explicit operator bool() const { return static_cast<bool>(fd); }
};

// Logs and shows "<path>: <reason>" for the system's error number, for a
// failure that the run survives a while.
void report_failure(const std::string& path, int error);

// Opens a file without following a symbolic link (every file in the work
// directories); 241 "Error Opening File" on failure.
File checked_open(const std::string& path, OpenMode mode);
// 242 "Error Reading File" on failure; gives the bytes read.
std::size_t checked_read(const File& file, void* buffer, std::size_t count);
// 243 "Error Writing File" on failure or when fewer bytes were stored.
std::size_t checked_write(const File& file, const void* buffer, std::size_t count);
// Reads at `offset` without a seek and without moving the file position; 242
// "Error Reading File" on failure; gives the bytes read.
std::size_t checked_read_at(const File& file, void* buffer, std::size_t count,
                            std::uint64_t offset);
// Writes at `offset` without a seek; 243 "Error Writing File" on failure or
// when fewer bytes were stored.
std::size_t checked_write_at(const File& file, const void* buffer, std::size_t count,
                             std::uint64_t offset);
// Copies up to `count` bytes of `from` at `from_offset` to `to` at `to_offset`
// inside the kernel; gives the bytes copied, 0 where the kernel refuses these
// files or `from` ends. Any other failure ends the run: 243 "Error Writing
// File" for `to` when it has no room, else 242 "Error Reading File" for `from`.
std::size_t checked_copy_in_kernel(const File& from, std::uint64_t from_offset, const File& to,
                                   std::uint64_t to_offset, std::size_t count);
// 240 "Error Seeking File" on failure; gives the new position.
std::uint64_t checked_seek(const File& file, long long offset, SeekOrigin origin);
// Length of an open file; 242 "Error Reading File" when it cannot be had.
std::uint64_t file_length(const File& file);
// What `path` itself is, or nothing when it is absent; 242 "Error Reading
// File" when that cannot be told, which is no absence.
std::optional<platform::EntryKind> checked_entry_kind(const std::string& path);
// The whole of an open file mapped for reading in order; 242 "Error Reading
// File" when it cannot be mapped.
platform::MappedFile checked_map(const File& file);
// Closes a file that was written; 243 "Error Writing File" when the system
// reports that its data may not all have arrived.
void checked_close(File& file);

// Size of the byte-copy buffers.
constexpr std::size_t k_copy_buffer_size = 0x8000;

}  // namespace run
