#include "packages/pack.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "packages/archiver_kind.h"
#include "packages/archiver_run.h"
#include "packages/packers.h"
#include "packages/verify.h"
#include "platform/files.h"
#include "platform/process.h"
#include "run/checked_io.h"
#include "run/interrupt.h"
#include "run/log.h"
#include "run/paths.h"
#include "run/shown_text.h"
#include "run/status.h"

namespace packages {

using run::PackerKind;

std::string merged_package_name(const run::Options& options) {
    return run::merge_path("", options.packet_id, options.switches.E != 0 ? "BWS" : "000");
}

namespace {

[[noreturn]] void packing_failed(std::string detail = {}) {
    platform::delete_file(run::k_packing_file);
    run::end_run(run::Status::packing_failed, std::move(detail));
}

bool same_found_file(const platform::FoundFile& found, const platform::FileInfo& info) {
    return found.device == info.device && found.inode == info.inode;
}

// An older merged package that the search found but that this run did not
// merge whole (skipped, or only one area of it taken) would lose its mail if
// the new one replaced it. One the search did not find is replaced.
void refuse_to_replace_unmerged(const std::string& name, const run::PackagesSeen& seen) {
    const std::optional<platform::FileInfo> info = platform::file_info(name);
    if (!info && !platform::is_no_file_error(platform::last_error())) {
        run::fail_on(name, platform::last_error(), run::Status::read_failed);
    }
    if (!info) return;
    const auto matches = [&](const platform::FoundFile& f) { return same_found_file(f, *info); };
    if (std::none_of(seen.found.begin(), seen.found.end(), matches)) return;
    if (std::any_of(seen.merged_whole.begin(), seen.merged_whole.end(), matches)) return;
    run::end_run(
        run::Status::packing_failed,
        run::format("%s was not merged whole, so it is not replaced\n", run::shown(name).c_str()));
}

// A file left in the work directory would be packed into the merged package,
// and a packer adds to an archive it finds under its output name.
void remove_before_packing(const std::string& file) {
    platform::make_writable(file);
    if (platform::delete_file(file) == 0) return;
    const int error = platform::last_error();
    if (platform::entry_kind(file)) run::fail_on(file, error, run::Status::write_failed);
}

// The /P choice, else the kind of the last package found; the last package
// may be of a kind this machine reads but cannot write.
PackerKind packing_kind(const run::Options& options, const run::PackagesSeen& seen) {
    const PackerKind chosen = options.switches.P;
    PackerKind kind = chosen != PackerKind::unknown ? chosen : seen.last_kind;
    if (kind != PackerKind::zip && kind != PackerKind::unknown &&
        !packer_available(kind, Side::pack)) {
        run::log_and_print(run::format("%s Packer not Found, So ZIP is used.\n", kind_name(kind)));
        kind = PackerKind::zip;
    }
    return kind;
}

// The files of the destination work directory, which are packed.
struct PackInput {
    std::vector<std::string> names;
    std::vector<PackedFile> expected;  // as the new package's listing must name them
    std::uint64_t bytes = 0;
};

bool is_plain_name(const std::string& name) {
    return std::all_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte < 0x7F;
    });
}

// A name the packer would mangle (arj and jlha drop or change control and
// non-ASCII bytes) is left out, and its file goes, so that a packer given the
// whole directory does not take it either.
bool can_be_stored(const std::string& name, PackerKind kind) {
    if (!archiver_of(kind).plain_names_only || is_plain_name(name)) return true;
    run::log_and_print(run::format("%s cannot be stored in a %s package, not carried\n",
                                   run::shown(name).c_str(), kind_name(kind)));
    remove_before_packing(run::merge_path(run::k_dest_dir, name, ""));
    return false;
}

PackInput merged_files(PackerKind kind) {
    PackInput input;
    for (const platform::DirEntry& entry : run::checked_list(run::k_dest_dir)) {
        if (entry.kind != platform::EntryKind::regular || !can_be_stored(entry.name, kind))
            continue;
        input.names.push_back(entry.name);
        input.expected.push_back(
            {entry.name, platform::file_size(run::merge_path(run::k_dest_dir, entry.name, ""))});
        input.bytes += input.expected.back().size;
    }
    return input;
}

// Runs the packer; gives its status, with the log line `what` ("Pak with ZIP").
int run_packer(const PackerJob& job, const PackInput& input, const std::string& what) {
    const platform::ChildResult packed =
        run_archiver(job, input.bytes,
                     job.native ? platform::ChildOutput::discard : platform::ChildOutput::inherit);
    run::check_interrupt();
    run::log_and_print(run::format("%s, return = %d\n", what.c_str(), packed.status));
    if (packed.status != 0) show_archiver_errors(packed.errors);
    return packed.status;
}

// Whether the packer's output is there and tests whole. The test runs
// archivers too: one stopped by a signal failed for no fault of the package.
bool made_whole(int status, PackerKind format, const PackInput& input, bool ignore_case) {
    const bool made = status == 0 &&
                      platform::entry_kind(run::k_packing_file) == platform::EntryKind::regular &&
                      archive_verified(format, run::k_packing_file, input.expected, ignore_case);
    run::check_interrupt();
    return made;
}

// Packs the files into the packer's output file and tests it, once more with
// every member stored where the kind's packer needs that; 246 when it is not whole.
void pack_and_test(PackerKind kind, const PackInput& input) {
    const char* name = kind_name(kind);
    // No kind packs as ZIP.
    const PackerKind format = kind == PackerKind::unknown ? PackerKind::zip : kind;
    const PackerJob job = pack_job(kind, input.names, run::k_packing_file);
    // A DOS packer writes names in capitals.
    const bool ignore_case = !job.native || !archiver_of(format).keeps_case;
    int status = run_packer(job, input, run::format("\nPak with %s", name));
    bool whole = made_whole(status, format, input, ignore_case);
    if (!whole && status == 0 && job.native && archiver_of(kind).retry_stored) {
        platform::delete_file(run::k_packing_file);
        const PackerJob stored =
            pack_job(kind, input.names, run::k_packing_file, PackMethod::stored);
        status = run_packer(stored, input, run::format("Pak with %s again, members stored", name));
        whole = made_whole(status, format, input, ignore_case);
    }
    if (!whole) packing_failed();
}

// What a new file would get from the user's mask: zip leaves its temporary
// file 0600, arj and jlha follow the mask. An older merged package passes its
// own on.
unsigned merged_permissions(const std::string& name) {
    if (platform::entry_kind(name) == platform::EntryKind::regular) {
        if (const std::optional<platform::FileInfo> older = platform::file_info(name)) {
            return older->permissions;
        }
    }
    return 0666u & ~platform::creation_mask();
}

// The new package reaches the disk, with its permissions, before it takes a
// name: a power cut leaves the old merged package or the new one, whole.
void make_durable(const std::string& name) {
    const run::File packed = run::checked_open(run::k_packing_file, run::OpenMode::read_only);
    // A file system without permissions (FAT) refuses them; the package is whole all the same.
    platform::set_permissions(packed.fd.get(), merged_permissions(name));
    if (platform::sync_file(packed.fd.get()) != 0) {
        run::report_failure(run::k_packing_file, platform::last_error());
        packing_failed();
    }
}

// Where the older merged package is kept when its replacement cannot be made
// durable nor undone: <packet ID>.OLD, else .OL1 to .OL9. A later search
// finds it like any package.
std::optional<std::string> free_keeping_name(const std::string& packet_id) {
    for (const char* extension :
         {"OLD", "OL1", "OL2", "OL3", "OL4", "OL5", "OL6", "OL7", "OL8", "OL9"}) {
        const std::string name = run::merge_path("", packet_id, extension);
        if (!platform::entry_kind(name) && platform::is_absent_error(platform::last_error())) {
            return name;
        }
    }
    return std::nullopt;
}

run::RunEnd older_kept(const std::string& name, const std::string& kept, int error) {
    return {run::Status::packing_failed,
            run::format("%s is the new merged package; the older one is %s: %s\n",
                        run::shown(name).c_str(), run::shown(kept).c_str(),
                        platform::error_text(error).c_str()),
            0};
}

// The older merged package traded names with the new one and lies under the
// packer's name; the change of names did not reach the disk and could not be
// traded back. Nothing is deleted, not even by the exit routine.
[[noreturn]] void keep_traded_older(const std::string& name, const std::string& packet_id,
                                    int error) {
    const std::optional<std::string> kept = free_keeping_name(packet_id);
    const bool moved = kept && platform::rename_file(run::k_packing_file, *kept);
    run::RunEnd end = older_kept(name, moved ? *kept : std::string(run::k_packing_file), error);
    end.packing_file_kept = !moved;
    throw end;
}

// An older merged package (often one of the inputs) trades names with the new
// one in one step, so that it can take its name back once when the change of
// names cannot be made durable: a run that fails leaves it as it was.
bool replace_by_exchange(const std::string& name, const std::string& packet_id) {
    if (!platform::exchange_files(run::k_packing_file, name)) return false;
    if (platform::sync_directory(".") != 0) {
        const int error = platform::last_error();
        if (!platform::exchange_files(run::k_packing_file, name)) {
            keep_traded_older(name, packet_id, error);
        }
        run::report_failure(".", error);
        packing_failed();
    }
    // The older merged package, under the packer's name since the trade.
    platform::delete_file(run::k_packing_file);
    return true;
}

// Where names cannot be traded the older package steps aside first, so that
// it is kept when the new name does not reach the disk.
void replace_aside(const std::string& name, const std::string& kept) {
    if (!platform::rename_file(name, kept)) {
        run::report_failure(name, platform::last_error());
        packing_failed();
    }
    if (!platform::rename_file(run::k_packing_file, name)) {
        const int error = platform::last_error();
        if (!platform::rename_file(kept, name)) {
            run::end_run(
                run::Status::packing_failed,
                run::format("%s: %s; the older merged package is %s\n", run::shown(name).c_str(),
                            platform::error_text(error).c_str(), run::shown(kept).c_str()));
        }
        run::report_failure(name, error);
        packing_failed();
    }
    if (platform::sync_directory(".") != 0) throw older_kept(name, kept, platform::last_error());
    if (platform::delete_file(kept) != 0) {
        run::report_failure(kept, platform::last_error());
    }
}

// The new package takes the name outright: nothing of that name to keep, or
// no free name to keep it under. A package it replaced is gone, and its mail
// is only in the new one, which then stays.
void replace_outright(const std::string& name, bool replaces_older) {
    if (!platform::rename_file(run::k_packing_file, name)) {
        run::report_failure(name, platform::last_error());
        packing_failed();
    }
    if (platform::sync_directory(".") != 0) {
        run::report_failure(".", platform::last_error());
        // The new package goes back to the packer's name, to be deleted.
        if (!replaces_older && platform::rename_file(name, run::k_packing_file)) packing_failed();
        run::end_run(run::Status::packing_failed);
    }
}

void make_durable_and_replace(const std::string& name, const std::string& packet_id) {
    make_durable(name);
    if (platform::entry_kind(name) != platform::EntryKind::regular) {
        return replace_outright(name, false);
    }
    if (replace_by_exchange(name, packet_id)) return;
    const std::optional<std::string> kept = free_keeping_name(packet_id);
    if (kept) return replace_aside(name, *kept);
    replace_outright(name, true);
}

}  // namespace

void pack_merged_packet(const run::Options& options, const run::PackagesSeen& seen) {
    const std::string name = merged_package_name(options);
    refuse_to_replace_unmerged(name, seen);
    for (const char* extension : {"MIX", "FTI", "XTI"}) {
        remove_before_packing(run::intermediate_file(extension));
    }
    remove_before_packing(run::k_packing_file);
    const PackerKind kind = packing_kind(options, seen);
    const PackInput input = merged_files(kind == PackerKind::unknown ? PackerKind::zip : kind);
    // A packer given no names archives its whole current directory (arj does).
    if (input.names.empty()) {
        run::log_and_print(run::format("\nPak with %s, return = -1\n", kind_name(kind)));
        packing_failed();
    }
    pack_and_test(kind, input);
    make_durable_and_replace(name, options.packet_id);
}

}  // namespace packages
