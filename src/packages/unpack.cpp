#include "packages/unpack.h"

#include "packages/archive_listing.h"
#include "packages/archiver_kind.h"
#include "packages/archiver_run.h"
#include "packages/identify.h"
#include "packages/package_link.h"
#include "packages/packers.h"
#include "platform/files.h"
#include "platform/process.h"
#include "records/inf_records.h"
#include "run/checked_io.h"
#include "run/interrupt.h"
#include "run/log.h"
#include "run/shown_text.h"
#include "run/work_dirs.h"

namespace packages {

using run::PackerKind;

namespace {

void skip_line(const char* reason, const std::string& path) {
    run::log_and_print(run::format("%s %s, Skip\n", run::shown(path).c_str(), reason));
}

// Whether what the listing shows lets the package be unpacked; says why not.
bool listing_allows(const ArchiveListing& listing, const std::string& path,
                    const std::string& packet_id) {
    if (listing.outcome == ListingOutcome::damaged) {
        skip_line("is damaged", path);
        return false;
    }
    // The unpacker alone decides on an archive the listing cannot read.
    if (listing.outcome == ListingOutcome::cannot_tell) return true;
    switch (judge_members(listing, packet_id)) {
        case MemberVerdict::fine:
            return true;
        case MemberVerdict::unsafe:
            skip_line("has unsafe member names", path);
            return false;
        case MemberVerdict::damaged:
            skip_line("is damaged", path);
            return false;
    }
    return false;
}

// Whatever the unpacker wrote becomes readable and writable for MGX before
// anything is opened: a member stored with mode 000 would end every later
// run. What is not a regular file (a link, a directory an archiver re-created
// despite the listing) goes, so that nothing is read or written through it.
void settle_unpacked_files() {
    for (const platform::DirEntry& entry : run::checked_list(run::k_source_dir)) {
        const std::string path = run::merge_path(run::k_source_dir, entry.name, "");
        if (entry.kind == platform::EntryKind::regular) {
            platform::give_owner_access(path);
        } else {
            platform::remove_tree(path);
        }
    }
}

// Unpacks the linked package into the emptied source work directory and
// takes its packet, once the listing allows it.
UnpackOutcome unpack_linked(const std::string& path, const PackageLink& link,
                            const Identification& identified, const std::string& packet_id) {
    const PackerKind kind = identified.kind;
    if (!listing_allows(identified.listing, path, packet_id)) return {std::nullopt, true, kind};
    run::clear_dir(run::k_source_dir);
    const PackerJob job = unpack_job(kind, link.path);
    const platform::ChildResult unpacked =
        run_archiver(job, platform::file_size(link.path),
                     job.native ? platform::ChildOutput::discard : platform::ChildOutput::inherit);
    const int status = unpacked.status;
    run::check_interrupt();
    settle_unpacked_files();
    run::log_and_print(run::format("UnPak %s with %s, return = %d\n", run::shown(path).c_str(),
                                   kind_name(kind), status));
    // A damaged member, a full disk, a kill past the time limit: whatever the
    // unpacker left may be half-written, and it would fill the disk for the
    // packages after this one.
    if (status != 0) {
        show_archiver_errors(unpacked.errors);
        run::clear_dir(run::k_source_dir);
        skip_line("could not be unpacked", path);
        return {std::nullopt, true, kind};
    }
    return take_unpacked_packet(path, kind, packet_id);
}

}  // namespace

UnpackOutcome open_package(const platform::FoundFile& found, std::uint64_t merged_bases,
                           const std::string& packet_id) {
    const std::string path = package_path(found);
    run::log_and_print(run::format("\n=== Coping %s ===\n", run::shown(path).c_str()));
    std::optional<PackageLink> link = link_package(found);
    // Another run's /F, or the user, took it between the search and its turn.
    if (!link) {
        skip_line("is gone", path);
        return {};
    }
    const Identification identified = identify_package(*link, merged_bases);
    UnpackOutcome outcome{std::nullopt, identified.left_behind, identified.kind};
    if (identified.kind != PackerKind::unknown) {
        outcome = unpack_linked(path, *link, identified, packet_id);
    }
    // The link goes once the unpacker has read it (the exit routine takes it otherwise).
    run::clear_dir(run::k_link_dir);
    return outcome;
}

UnpackOutcome take_unpacked_packet(const std::string& path, PackerKind kind,
                                   const std::string& packet_id) {
    UnpackedPackage package{path, kind, run::find_packet_files(run::k_source_dir, packet_id)};
    for (const std::string* file :
         {&package.files.inf, &package.files.fti, &package.files.mix, &package.files.dat}) {
        if (run::checked_entry_kind(*file) != platform::EntryKind::regular) {
            skip_line("holds no complete packet", path);
            return {std::nullopt, false, kind};
        }
        platform::make_writable(*file);
    }
    if (run::file_length(run::checked_open(package.files.inf, run::OpenMode::read_only)) <
        records::k_inf_header_size) {
        skip_line("is not a valid packet", path);
        return {std::nullopt, false, kind};
    }
    return {std::move(package), false, kind};
}

}  // namespace packages
