/*
 * Expands file specifications into one ordered list of regular files. Matches from each directory
 * are gathered in the order of the specifications, and only after all are read does search_order
 * drop repeats and sort by time. An error ends the search at once, with the file list still empty.
 */
#include "platform/dir_search.h"

#include <algorithm>
#include <optional>
#include <tuple>

#include "platform/dos_wildcard.h"
#include "platform/files.h"

namespace platform {

std::vector<FoundFile> search_order(std::vector<FoundFile> candidates) {
    std::vector<FoundFile> unique;
    for (FoundFile& candidate : candidates) {
        // Compares device and inode rather than path, so hard links and symbolic links to one file
        // count as repeats. The first candidate's name and directory are the ones kept.
        const bool seen = std::any_of(unique.begin(), unique.end(), [&](const FoundFile& f) {
            return f.device == candidate.device && f.inode == candidate.inode;
        });
        if (!seen) unique.push_back(std::move(candidate));
    }
    // Being stable, the sort leaves files of equal time and name, found in different directories,
    // in the order of their specifications.
    std::stable_sort(unique.begin(), unique.end(), [](const FoundFile& a, const FoundFile& b) {
        return std::tie(a.modified_seconds, a.modified_nanoseconds, a.name) <
               std::tie(b.modified_seconds, b.modified_nanoseconds, b.name);
    });
    return unique;
}

DirSearch search_files(const std::vector<std::string>& specs) {
    std::vector<FoundFile> candidates;
    DirSearch search;
    for (const std::string& spec : specs) {
        const std::size_t slash = spec.rfind('/');
        const std::string directory = slash == std::string::npos ? "" : spec.substr(0, slash + 1);
        const std::string pattern = slash == std::string::npos ? spec : spec.substr(slash + 1);
        const DirListing listing = list_directory(directory);
        if (listing.error != 0 && !is_absent_error(listing.error)) {
            search.error = listing.error;
            search.error_path = directory.empty() ? "." : directory;
            return search;
        }
        for (const DirEntry& entry : listing.entries) {
            if (!dos_wildcard_match(pattern, entry.name)) continue;
            const std::optional<FileInfo> info = file_info(directory + entry.name);
            // A file that cannot be examined would be left out without a word.
            if (!info && !is_no_file_error(last_error())) {
                search.error = last_error();
                search.error_path = directory + entry.name;
                return search;
            }
            // No info here means that the file vanished after the listing or is a link that leads
            // nowhere.
            if (!info || info->kind != EntryKind::regular) continue;
            candidates.push_back({entry.name, directory, info->device, info->inode, info->size,
                                  info->modified_seconds, info->modified_nanoseconds});
        }
    }
    search.files = search_order(std::move(candidates));
    return search;
}

}  // namespace platform
