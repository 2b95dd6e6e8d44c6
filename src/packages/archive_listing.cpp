/*
 * Lists an archive's members through the reader of its kind and judges them by stored name, type
 * and size. The verdict uses the listing alone and never looks at its outcome, so a listing
 * without members is judged fine and the caller must check the outcome itself.
 */
#include "packages/archive_listing.h"

#include <string_view>

#include "packages/archiver_kind.h"
#include "run/paths.h"

namespace packages {

ArchiveListing list_archive(run::PackerKind kind, const std::string& path) {
    const run::File archive = run::checked_open(path, run::OpenMode::read_only);
    return archiver_of(kind).list_members(archive);
}

// Cuts at the last separator of either sort: "a\b/c" gives "c", and "dir/" gives an empty name.
std::string kept_name(const std::string& name) {
    const std::size_t separator = name.find_last_of("/\\");
    return separator == std::string::npos ? name : name.substr(separator + 1);
}

bool member_name_safe(const std::string& name) {
    if (name.empty() || name.front() == '/') return false;
    // The explicit length 3 keeps the NUL in the set; a plain literal would end before it.
    if (name.find_first_of(std::string_view("\\:\0", 3)) != std::string::npos) return false;
    std::size_t start = 0;
    // Checks each part between slashes, so "a/../b" is refused but "..a" passes. After the last
    // part `start` is one past the size, which ends the loop.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

std::uint64_t declared_total(const ArchiveListing& listing) {
    std::uint64_t total = 0;
    for (const ListedMember& member : listing.members) {
        if (member.type == MemberType::regular) total += member.size;
    }
    return total;
}

MemberVerdict judge_members(const ArchiveListing& listing, const std::string& packet_id) {
    for (const ListedMember& member : listing.members) {
        if (member.type == MemberType::other || !member_name_safe(member.name)) {
            return MemberVerdict::unsafe;
        }
    }
    // The empty extension stands for the new-files name. Paths are dropped and case is ignored, so
    // "x/NAME" and "name" are two givers of one file.
    for (const char* extension : {"INF", "MIX", "FTI", "DAT", "XTI", ""}) {
        const std::string file = *extension != '\0' ? run::merge_path("", packet_id, extension)
                                                    : std::string(run::k_new_files_name);
        unsigned givers = 0;
        for (const ListedMember& member : listing.members) {
            if (member.type == MemberType::regular &&
                run::equal_ignoring_case(kept_name(member.name), file)) {
                ++givers;
            }
        }
        if (givers > 1) return MemberVerdict::damaged;
    }
    return MemberVerdict::fine;
}

}  // namespace packages
