#include "packages/unpack.h"

#include "packages/archiver_kind.h"
#include "packages/archiver_run.h"
#include "packages/arj_names.h"
#include "packages/identify.h"
#include "packages/packers.h"
#include "platform/files.h"
#include "platform/process.h"
#include "records/inf_records.h"
#include "run/checked_io.h"
#include "run/interrupt.h"
#include "run/log.h"
#include "run/work_dirs.h"

namespace packages {

using run::PackerKind;

namespace {

// Archivers re-create symbolic links and directories stored in an archive,
// pointing anywhere; only regular files may stay.
void remove_non_regular_entries() {
    for (const platform::DirEntry& entry : run::checked_list(run::k_source_dir)) {
        if (entry.kind == platform::EntryKind::regular) continue;
        platform::remove_tree(run::merge_path(run::k_source_dir, entry.name, ""));
    }
}

}  // namespace

UnpackOutcome open_package(const platform::FoundFile& found, std::uint64_t merged_bases,
                           const std::string& packet_id) {
    const Identification identified = identify_package(found, merged_bases);
    if (identified.kind == PackerKind::unknown) {
        return {std::nullopt, identified.left_behind, identified.kind};
    }
    run::clear_dir(run::k_source_dir);
    return unpack_package(found, identified.kind, packet_id);
}

UnpackOutcome unpack_package(const platform::FoundFile& found, PackerKind kind,
                             const std::string& packet_id) {
    const std::string path = package_path(found);
    if (kind == PackerKind::arj && !arj_member_names_safe(path)) {
        run::log_and_print(run::format("%s has unsafe member names, Skip\n", path.c_str()));
        return {std::nullopt, true, kind};
    }
    const PackerJob job = unpack_job(kind, path);
    const platform::ChildResult unpacked =
        run_archiver(job, platform::file_size(path),
                     job.native ? platform::ChildOutput::discard : platform::ChildOutput::inherit);
    const int status = unpacked.status;
    run::check_interrupt();
    remove_non_regular_entries();
    run::log_and_print(
        run::format("UnPak %s with %s, return = %d\n", path.c_str(), kind_name(kind), status));
    if (status != 0) show_archiver_errors(unpacked.errors);
    // A damaged member, a full disk, a kill past the time limit: whatever the
    // unpacker left may be half-written.
    if (status != 0) {
        run::log_and_print(run::format("%s could not be unpacked, Skip\n", path.c_str()));
        return {std::nullopt, true, kind};
    }
    return take_unpacked_packet(path, kind, packet_id);
}

UnpackOutcome take_unpacked_packet(const std::string& path, PackerKind kind,
                                   const std::string& packet_id) {
    UnpackedPackage package{path, kind, run::find_packet_files(run::k_source_dir, packet_id)};
    for (const std::string* file :
         {&package.files.inf, &package.files.fti, &package.files.mix, &package.files.dat}) {
        if (run::checked_entry_kind(*file) != platform::EntryKind::regular) {
            return {std::nullopt, false, kind};
        }
        platform::make_writable(*file);
    }
    if (run::file_length(run::checked_open(package.files.inf, run::OpenMode::read_only)) <
        records::k_inf_header_size) {
        run::log_and_print(run::format("%s is not a valid packet, Skip\n", path.c_str()));
        return {std::nullopt, false, kind};
    }
    return {std::move(package), false, kind};
}

}  // namespace packages
