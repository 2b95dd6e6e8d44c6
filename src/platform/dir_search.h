// The directory search that yields the packages: one list taken when the
// search starts, so files created or deleted while the caller walks it (the
// archivers', MGX's own) do not disturb it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// One file a directory search yielded, as the search saw it (following links):
// what it merges, and what /F compares before deleting.
struct FoundFile {
    std::string name;  // file name as stored in its directory
    std::string
        directory;  // directory part of the file specification that found it ("" or ending in '/')
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    long long modified_seconds = 0;
    long modified_nanoseconds = 0;
};

struct DirSearch {
    std::vector<FoundFile> files;  // in search order
    // A directory that could not be read whole, or a matching file that could
    // not be examined (0 when every one could; an absent directory simply
    // holds no package), for the caller to report.
    int error = 0;
    std::string error_path;
};

// The order of a search: oldest modification time first, ties by name; a file
// reached twice (same device and inode) is listed once, where it came first.
std::vector<FoundFile> search_order(std::vector<FoundFile> candidates);

// Searches several file specifications (directory part literal, name and
// extension matched with DOS wildcard rules, ignoring case) for regular files
// (a symbolic link to one counts). Nothing is found when a directory or a
// matching file could not be read (see `error`).
DirSearch search_files(const std::vector<std::string>& specs);

}  // namespace platform
