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
    run::end_run(run::Status::packing_failed,
                 run::format("%s was not merged whole, so it is not replaced\n", name.c_str()));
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

// The new package reaches the disk before it takes the old one's name, and
// the name after: a power cut leaves the old merged package or the new one,
// whole. An older merged package (often one of the inputs) trades names with
// the new one in one step, so that it can take its name back when the change
// of names cannot be made durable: a run that fails leaves it as it was.
void make_durable_and_replace(const std::string& name) {
    {
        const run::File packed = run::checked_open(run::k_packing_file, run::OpenMode::read_only);
        if (platform::sync_file(packed.fd.get()) != 0) {
            run::report_failure(run::k_packing_file, platform::last_error());
            packing_failed();
        }
    }
    const bool older = platform::entry_kind(name) == platform::EntryKind::regular;
    // Where the file system cannot trade names, the new one takes the name outright.
    const bool traded = older && platform::exchange_files(run::k_packing_file, name);
    if (!traded && !platform::rename_file(run::k_packing_file, name)) {
        run::report_failure(name, platform::last_error());
        packing_failed();
    }
    if (platform::sync_directory(".") != 0) {
        run::report_failure(".", platform::last_error());
        // The new package goes back to the packer's name, to be deleted; an
        // older one has its own name again.
        if (traded ? platform::exchange_files(run::k_packing_file, name)
                   : !older && platform::rename_file(name, run::k_packing_file)) {
            packing_failed();
        }
        run::end_run(run::Status::packing_failed);
    }
    // The older merged package, under the packer's name since the trade.
    if (traded) platform::delete_file(run::k_packing_file);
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
    make_durable_and_replace(name);
}

}  // namespace packages
