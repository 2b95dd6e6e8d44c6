#include "packages/verify.h"

#include <algorithm>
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

bool same_name(const std::string& a, const std::string& b, bool ignore_case) {
    return ignore_case ? run::equal_ignoring_case(a, b) : a == b;
}

std::string size_text(std::uint64_t size) {
    return run::format("%llu bytes", static_cast<unsigned long long>(size));
}

// Whether the checker, where it is installed, finds the archive whole.
bool archive_tests_whole(const ArchiverKind& archiver, const std::string& archive) {
    const std::optional<std::string> program = platform::search_path(archiver.checker);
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
    std::vector<std::string> lines;
    for (const PackedFile& file : files) {
        const auto member = std::find_if(
            listing.members.begin(), listing.members.end(), [&](const ListedMember& m) {
                return m.type == MemberType::regular && same_name(m.name, file.name, ignore_case);
            });
        const std::string packed = size_text(file.size) + " packed";
        if (member == listing.members.end()) {
            lines.push_back(run::shown(file.name) + ": " + packed + ", not in the package");
        } else if (member->size != file.size) {
            lines.push_back(run::shown(file.name) + ": " + packed + ", " + size_text(member->size) +
                            " in the package");
        }
    }
    for (const ListedMember& member : listing.members) {
        const bool packed = std::any_of(files.begin(), files.end(), [&](const PackedFile& file) {
            return member.type == MemberType::regular &&
                   same_name(member.name, file.name, ignore_case);
        });
        if (!packed) lines.push_back(run::shown(member.name) + ": in the package, not packed");
    }
    return lines;
}

bool archive_verified(run::PackerKind kind, const std::string& archive,
                      const std::vector<PackedFile>& files, bool ignore_case) {
    const ArchiverKind& archiver = archiver_of(kind);
    if (!archive_tests_whole(archiver, archive)) return false;
    const ArchiveListing listing = list_archive(kind, archive);
    if (listing.outcome != ListingOutcome::listed) {
        run::log_and_print(run::format("%s: its members cannot be read\n", archive.c_str()));
        return false;
    }
    const std::vector<std::string> differences = listing_differences(listing, files, ignore_case);
    for (const std::string& line : differences) run::log_and_print(line + "\n");
    return differences.empty();
}

}  // namespace packages
