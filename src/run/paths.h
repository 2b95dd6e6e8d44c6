// Path splitting and joining, and the names of the packet files in the work
// directories.
#pragma once

#include <optional>
#include <string>

namespace run {

struct SplitPath {
    std::string directory;  // through the last '/', or empty
    std::string name;       // up to the last dot
    std::string extension;  // from the last dot on (dot included), or empty
    bool wildcard = false;  // '*' or '?' in name or extension
};

SplitPath split_path(const std::string& path);

// directory + '/' (unless empty or already ending in one) + name + '.' + extension
// (unless the extension is empty or already starts with a dot).
std::string merge_path(const std::string& directory, const std::string& name,
                       const std::string& extension);

// Whether two names are equal with the letters a to z taken as A to Z.
bool equal_ignoring_case(const std::string& a, const std::string& b);

// A regular file (not a link) directly in `dir` whose name equals `file_name`
// ignoring letter case: the exact spelling when present, else the first in byte
// order. Gives the path, or nothing.
std::optional<std::string> find_ignoring_case(const std::string& dir, const std::string& file_name);

// <packet ID>.<ext> in the source work directory: the file found ignoring
// case, or the name MGX would create.
std::string source_packet_file(const std::string& extension);
// NewFiles.BW in the source work directory, found ignoring case, or its name.
std::string source_new_files();
// <packet ID>.<ext> in the destination work directory.
std::string dest_packet_file(const std::string& extension);
// $$_T_$$.<ext> in the destination work directory.
std::string intermediate_file(const std::string& extension);

}  // namespace run
