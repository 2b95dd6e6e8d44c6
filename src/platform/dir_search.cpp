#include "platform/dir_search.h"

#include <algorithm>
#include <optional>
#include <tuple>

#include "platform/dos_wildcard.h"
#include "platform/files.h"

namespace platform {

std::vector<FoundFile> search_order(std::vector<SearchCandidate> candidates) {
    std::vector<SearchCandidate> unique;
    for (SearchCandidate& candidate : candidates) {
        const bool seen = std::any_of(unique.begin(), unique.end(), [&](const SearchCandidate& c) {
            return c.file.device == candidate.file.device && c.file.inode == candidate.file.inode;
        });
        if (!seen) unique.push_back(std::move(candidate));
    }
    std::stable_sort(unique.begin(), unique.end(),
                     [](const SearchCandidate& a, const SearchCandidate& b) {
                         return std::tie(a.seconds, a.nanoseconds, a.file.name) <
                                std::tie(b.seconds, b.nanoseconds, b.file.name);
                     });
    std::vector<FoundFile> files;
    for (SearchCandidate& c : unique) files.push_back(std::move(c.file));
    return files;
}

DirSearch search_files(const std::vector<std::string>& specs) {
    std::vector<SearchCandidate> candidates;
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
            if (!info || info->kind != EntryKind::regular) continue;
            candidates.push_back({{entry.name, directory, info->device, info->inode},
                                  info->modified_seconds,
                                  info->modified_nanoseconds});
        }
    }
    search.files = search_order(std::move(candidates));
    return search;
}

}  // namespace platform
