/*
 * Moves bytes between memory and disk for tests, lists directory trees and pins modification
 * times. A file that cannot be opened for reading or written in full is reported as a non-fatal
 * test failure, so the test runs on, with empty contents in the case of a read. read_tree takes
 * its names from list_tree and loads each regular file through read_file.
 */
#include "support/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

namespace testsupport {

Bytes read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path());
    }
    // A new file rather than the old one cut to nothing: ext4 writes a file
    // out to disk when it is closed after being truncated, which costs a
    // millisecond a file and is all the time of the loops that rewrite one.
    std::error_code error;
    // The error code is not looked at: a missing file is no error here, and an old file that stays
    // is still emptied by trunc.
    std::filesystem::remove(path, error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        ADD_FAILURE() << "cannot write " << path;
    }
}

void write_files(const std::filesystem::path& dir, const FileSet& files) {
    for (const auto& [name, bytes] : files) {
        write_file(dir / name, bytes);
    }
}

std::vector<std::string> list_tree(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::recursive_directory_iterator it(dir, error);
    // An error from the constructor or from increment ends the walk, so a missing dir gives an
    // empty list and no exception.
    for (; !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        std::string name = it->path().lexically_relative(dir).generic_string();
        if (it->is_directory() && !it->is_symlink()) {
            name += '/';
        }
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

FileSet read_tree(const std::filesystem::path& dir, bool upper_case) {
    FileSet files;
    for (const std::string& name : list_tree(dir)) {
        // This check follows links, so a link to a file is read as that file's contents under the
        // link's own name.
        if (!std::filesystem::is_regular_file(dir / name)) continue;
        std::string key = name;
        if (upper_case) {
            // The unsigned char parameter matters: toupper is undefined for the negative values a
            // plain char can hold.
            std::transform(key.begin(), key.end(), key.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        }
        files[key] = read_file(dir / name);
    }
    return files;
}

std::filesystem::file_time_type stamp_time(long long seconds) {
    return std::filesystem::file_time_type(std::chrono::file_clock::from_sys(
        std::chrono::sys_seconds(std::chrono::seconds(1600000000 + seconds))));
}

void set_age(const std::filesystem::path& path, int seconds) {
    // The count goes straight into the file clock's own epoch, without from_sys, so only the
    // differences between ages mean anything.
    std::filesystem::last_write_time(
        path, std::filesystem::file_time_type(std::chrono::seconds(1700000000 + seconds)));
}

}  // namespace testsupport
