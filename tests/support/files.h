// Reading, writing and listing files for tests.
#pragma once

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

}  // namespace testsupport
