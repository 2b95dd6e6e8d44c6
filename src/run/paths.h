// Path splitting and joining, the names of the work directories and work
// files, and the packet files of a package as they lie after unpacking.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"

namespace run {

constexpr const char* k_source_dir = "$$_S_$$.TMP";
constexpr const char* k_dest_dir = "$$_D_$$.TMP";
// Where the package in hand lies under a fixed name while it is read: never
// the source work directory, where an unpacked member of that name would
// write through the link into the user's package.
constexpr const char* k_link_dir = "$$_L_$$.TMP";
// Every work directory of a run, in the order they are made.
constexpr std::array<const char*, 3> k_work_dirs{k_source_dir, k_dest_dir, k_link_dir};
constexpr const char* k_intermediate_name = "$$_T_$$";
constexpr const char* k_packing_file = "$$_P_$$.TMP";
constexpr const char* k_new_files_name = "NewFiles.BW";

struct SplitPath {
    std::string directory;  // through the last '/', or empty
    std::string name;       // up to the last dot
    std::string extension;  // from the last dot on (dot included), or empty
};

SplitPath split_path(const std::string& path);

// directory + '/' (unless empty or already ending in one) + name + '.' + extension
// (unless the extension is empty or already starts with a dot).
std::string merge_path(const std::string& directory, const std::string& name,
                       const std::string& extension);

// Whether two names are equal with the letters a to z taken as A to Z.
bool equal_ignoring_case(const std::string& a, const std::string& b);
// A name with the letters a to z turned into A to Z: the form in which names
// that are compared ignoring case are looked up.
std::string in_capitals(std::string name);

// The entries of a directory; 242 "Error Reading File" when it cannot be read
// whole, since a missing entry would go unnoticed (a file not packed, a
// package not found).
std::vector<platform::DirEntry> checked_list(const std::string& dir);

// A regular file (not a link) directly in `dir` whose name equals `file_name`
// ignoring letter case: the exact spelling when present, else the first in byte
// order. Gives the path, or nothing.
std::optional<std::string> find_ignoring_case(const std::string& dir, const std::string& file_name);

// Whether a regular file (not a link) stands at `path`; when one does, it is
// made writable, so that it can be rebuilt.
bool make_regular_file_writable(const std::string& path);

// The files of one packet in a directory, each found ignoring case, or the
// name MGX would create when it is absent. Built once after unpacking.
struct PacketFiles {
    std::string inf;
    std::string mix;
    std::string fti;
    std::string dat;
    std::string xti;
    std::string new_files;
};
PacketFiles find_packet_files(const std::string& dir, const std::string& packet_id);

// The merged packet's files in the destination work directory, under the
// packet ID: <packet ID>.<ext> and NewFiles.BW.
PacketFiles merged_packet_files(const std::string& packet_id);
// $$_T_$$.<ext> in the destination work directory.
std::string intermediate_file(const std::string& extension);

}  // namespace run
