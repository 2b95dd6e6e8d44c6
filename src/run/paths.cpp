/*
 * Splits and joins path texts and finds files by name whatever their letter case. Splitting,
 * joining and comparing work on the text alone, while the lookups read a directory through
 * checked_list, so one that cannot be read goes to fail_on instead of passing for an empty one.
 * The packet file functions combine both and fill in every path, whether or not the file exists.
 */
#include "run/paths.h"

#include "platform/files.h"
#include "run/checked_io.h"
#include "run/status.h"

namespace run {

SplitPath split_path(const std::string& path) {
    SplitPath parts;
    const std::size_t slash = path.rfind('/');
    std::string rest = path;
    if (slash != std::string::npos) {
        parts.directory = path.substr(0, slash + 1);
        rest = path.substr(slash + 1);
    }
    // Only the part after the last slash is searched, so a dot in a directory name starts no
    // extension: "a.b/c" gives directory "a.b/", name "c" and an empty extension.
    const std::size_t dot = rest.rfind('.');
    if (dot == std::string::npos) {
        parts.name = rest;
    } else {
        parts.name = rest.substr(0, dot);
        parts.extension = rest.substr(dot);
    }
    return parts;
}

std::string merge_path(const std::string& directory, const std::string& name,
                       const std::string& extension) {
    std::string path = directory;
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
    if (!extension.empty()) {
        if (extension.front() != '.') path += '.';
        path += extension;
    }
    return path;
}

bool equal_ignoring_case(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (upper(a[i]) != upper(b[i])) return false;
    }
    return true;
}

std::string in_capitals(std::string name) {
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return name;
}

std::vector<platform::DirEntry> checked_list(const std::string& dir) {
    platform::DirListing listing = platform::list_directory(dir);
    if (listing.error != 0) fail_on(dir, listing.error, Status::read_failed);
    return std::move(listing.entries);
}

std::optional<std::string> find_ignoring_case(const std::string& dir,
                                              const std::string& file_name) {
    std::optional<std::string> first;
    for (const platform::DirEntry& entry : checked_list(dir)) {
        if (entry.kind != platform::EntryKind::regular) continue;
        if (entry.name == file_name) return merge_path(dir, entry.name, "");
        // A match in other letter case is only remembered, because the exact spelling may still
        // follow: with "A.INF" listed before "a.inf", a request for "a.inf" must give the second.
        if (!first && equal_ignoring_case(entry.name, file_name)) {
            first = merge_path(dir, entry.name, "");
        }
    }
    return first;
}

bool make_regular_file_writable(const std::string& path) {
    if (checked_entry_kind(path) != platform::EntryKind::regular) return false;
    platform::make_writable(path);
    return true;
}

PacketFiles find_packet_files(const std::string& dir, const std::string& packet_id) {
    auto packet_file = [&](const char* extension) {
        // The empty directory adds no slash, so this is a bare name that can be compared with
        // directory entries; an absent file gets exactly this spelling.
        const std::string name = merge_path("", packet_id, extension);
        return find_ignoring_case(dir, name).value_or(merge_path(dir, name, ""));
    };
    PacketFiles files;
    files.inf = packet_file("INF");
    files.mix = packet_file("MIX");
    files.fti = packet_file("FTI");
    files.dat = packet_file("DAT");
    files.xti = packet_file("XTI");
    files.new_files =
        find_ignoring_case(dir, k_new_files_name).value_or(merge_path(dir, k_new_files_name, ""));
    return files;
}

PacketFiles merged_packet_files(const std::string& packet_id) {
    auto merged = [&](const char* extension) {
        return merge_path(k_dest_dir, packet_id, extension);
    };
    return {merged("INF"), merged("MIX"), merged("FTI"),
            merged("DAT"), merged("XTI"), merge_path(k_dest_dir, k_new_files_name, "")};
}

std::string intermediate_file(const std::string& extension) {
    return merge_path(k_dest_dir, k_intermediate_name, extension);
}

}  // namespace run
