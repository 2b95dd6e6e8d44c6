#include "packages/verify.h"

#include "packages/archiver_run.h"
#include "platform/files.h"
#include "platform/process.h"
#include "run/paths.h"

namespace packages {

bool listing_holds(const std::vector<PackedFile>& listed, const std::vector<PackedFile>& files) {
    for (const PackedFile& file : files) {
        bool found = false;
        for (const PackedFile& member : listed) {
            found = found ||
                    (member.size == file.size && run::equal_ignoring_case(member.name, file.name));
        }
        if (!found) return false;
    }
    return true;
}

std::optional<bool> archive_verified(run::PackerKind kind, const std::string& archive,
                                     const std::vector<PackedFile>& files) {
    if (kind == run::PackerKind::unknown) return std::nullopt;
    const ArchiverKind& archiver = archiver_of(kind);
    const std::optional<std::string> program = platform::search_path(archiver.checker);
    if (!program) return std::nullopt;
    const std::string path = platform::absolute_path(archive);
    const std::uint64_t size = platform::file_size(archive);
    const platform::ChildResult tested = run_archiver(
        {*program, archiver.test_args(path), "", true}, size, platform::ChildOutput::discard);
    if (tested.status != 0) {
        show_archiver_errors(tested.errors);
        return false;
    }
    const platform::ChildResult listed = run_archiver(
        {*program, archiver.list_args(path), "", true}, size, platform::ChildOutput::capture);
    return listed.status == 0 && listing_holds(archiver.read_listing(listed.output), files);
}

}  // namespace packages
