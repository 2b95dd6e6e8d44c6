// Reading, writing and listing files for tests.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "support/bytes.h"

namespace testsupport {

// File name (a relative path) to contents: a packet, or the members of an archive.
using FileSet = std::map<std::string, Bytes>;

// The whole file; fails the current test (and returns nothing) if it cannot be read.
Bytes read_file(const std::filesystem::path& path);

// Creates parent directories as needed and replaces any existing file.
void write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

void write_files(const std::filesystem::path& dir, const FileSet& files);

// Every entry below dir as a sorted relative path; directories end in '/', links are
// listed and not followed.
std::vector<std::string> list_tree(const std::filesystem::path& dir);

// Every regular file below dir by relative path; with `upper_case` the names in
// capitals (lhasa gives an all-capitals DOS name in lower case).
FileSet read_tree(const std::filesystem::path& dir, bool upper_case = false);

// The modification time `seconds` after 13 Sep 2020 12:26:40 UTC, a moment every
// archiver can store; an even count of seconds survives the 2-second DOS stamp.
std::filesystem::file_time_type stamp_time(long long seconds);

// Sets a file's modification time to `seconds` after an arbitrary fixed moment,
// which fixes the order in which packages are merged (oldest first).
void set_age(const std::filesystem::path& path, int seconds);

}  // namespace testsupport
