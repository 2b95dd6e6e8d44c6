/*
 * Passes or fails a newly written archive in two stages: the checker program for its kind runs
 * first, where it is installed, and then the member list is compared with the files that were
 * packed. Either stage alone can fail the archive. The comparison pairs entries by name and
 * returns text lines, and the archive passes only when there are none.
 */
#include "packages/verify.h"

#include <map>
#include <optional>

#include "packages/archiver_run.h"
#include "platform/files.h"
#include "platform/process.h"
#include "run/format.h"
#include "run/log.h"
#include "run/paths.h"
#include "run/shown_text.h"

namespace packages {

namespace {

// The name a member is found by: the name itself, or in capitals where case is ignored.
std::string key_of(const std::string& name, bool ignore_case) {
    return ignore_case ? run::in_capitals(name) : name;
}

std::string size_text(std::uint64_t size) {
    return run::format("%llu bytes", static_cast<unsigned long long>(size));
}

// Whether the checker, where it is installed, finds the archive whole.
bool archive_tests_whole(const ArchiverKind& archiver, const std::string& archive) {
    const std::optional<std::string> program = platform::search_path(archiver.checker);
    // Without a checker the verdict rests wholly on the listing comparison in archive_verified.
    if (!program) return true;
    const platform::ChildResult tested =
        run_archiver({*program, archiver.test_args(platform::absolute_path(archive)), "", true},
                     platform::file_size(archive), platform::ChildOutput::discard);
    if (tested.status != 0) show_archiver_errors(tested.errors);
    return tested.status == 0;
}

}  // namespace

std::vector<std::string> listing_differences(const ArchiveListing& listing,
                                             const std::vector<PackedFile>& files,
                                             bool ignore_case) {
    // By name, so that a package of many carried files is checked in n log n.
    std::map<std::string, const ListedMember*> regular;
    std::vector<const ListedMember*> unmatched;
    for (const ListedMember& member : listing.members) {
        // The type is tested first, so a directory never takes a regular file's place in the map.
        // emplace refuses a key already present: with ignore_case, a.txt after A.TXT goes to
        // unmatched and is reported as not packed.
        const bool first = member.type == MemberType::regular &&
                           regular.emplace(key_of(member.name, ignore_case), &member).second;
        if (!first) unmatched.push_back(&member);
    }
    std::vector<std::string> lines;
    for (const PackedFile& file : files) {
        const std::string packed = size_text(file.size) + " packed";
        const auto member = regular.find(key_of(file.name, ignore_case));
        if (member == regular.end()) {
            lines.push_back(run::shown(file.name) + ": " + packed + ", not in the package");
            continue;
        }
        if (member->second->size != file.size) {
            lines.push_back(run::shown(file.name) + ": " + packed + ", " +
                            size_text(member->second->size) + " in the package");
        }
        // Each member answers for one packed file, even when the sizes differ. A second file with
        // the same key is then reported as not in the package, and what stays in the map was never
        // packed.
        regular.erase(member);
    }
    for (const auto& [key, member] : regular) unmatched.push_back(member);
    for (const ListedMember* member : unmatched) {
        lines.push_back(run::shown(member->name) + ": in the package, not packed");
    }
    return lines;
}

bool archive_verified(run::PackerKind kind, const std::string& archive,
                      const std::vector<PackedFile>& files, bool ignore_case) {
    const ArchiverKind& archiver = archiver_of(kind);
    if (!archive_tests_whole(archiver, archive)) return false;
    const ArchiveListing listing = list_archive(kind, archive);
    // Stops before the comparison, which would otherwise judge the files against a listing that
    // was not fully read.
    if (listing.outcome != ListingOutcome::listed) {
        run::log_and_print(run::format("%s: its members cannot be read\n", archive.c_str()));
        return false;
    }
    const std::vector<std::string> differences = listing_differences(listing, files, ignore_case);
    for (const std::string& line : differences) run::log_and_print(line + "\n");
    return differences.empty();
}

}  // namespace packages
