#include "packages/pack.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "packages/archiver_run.h"
#include "packages/packers.h"
#include "packages/verify.h"
#include "platform/files.h"
#include "platform/process.h"
#include "run/checked_io.h"
#include "run/log.h"
#include "run/paths.h"
#include "run/run_state.h"

namespace packages {

using run::g_run;
using run::PackerKind;

std::string merged_package_name() {
    return run::merge_path("", g_run.packet_id, g_run.switches.E != 0 ? "BWS" : "000");
}

namespace {

[[noreturn]] void packing_failed() {
    platform::delete_file(run::k_packing_file);
    run::fatal_exit("Error Packing File", 246);
}

bool same_found_file(const platform::FoundFile& found, const platform::FileInfo& info) {
    return found.device == info.device && found.inode == info.inode;
}

// An older merged package that the search found but that this run did not
// merge whole (skipped, or only one area of it taken) would lose its mail if
// the new one replaced it. One the search did not find is replaced.
void refuse_to_replace_unmerged(const std::string& name) {
    const std::optional<platform::FileInfo> info = platform::file_info(name);
    if (!info && !platform::is_no_file_error(platform::last_error())) {
        run::fail_on(name, platform::last_error(), "Error Reading File", 242);
    }
    if (!info) return;
    const auto matches = [&](const platform::FoundFile& f) { return same_found_file(f, *info); };
    if (std::none_of(g_run.packages_found.begin(), g_run.packages_found.end(), matches)) return;
    if (std::any_of(g_run.packages_merged_whole.begin(), g_run.packages_merged_whole.end(),
                    matches)) {
        return;
    }
    run::log_and_print(
        run::format("%s was not merged whole, so it is not replaced\n", name.c_str()));
    run::fatal_exit("Error Packing File", 246);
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
        run::fatal_exit("Error Packing File", 246);
    }
    // The older merged package, under the packer's name since the trade.
    if (traded) platform::delete_file(run::k_packing_file);
}

// A file left in the work directory would be packed into the merged package,
// and a packer adds to an archive it finds under its output name.
void remove_before_packing(const std::string& file) {
    platform::make_writable(file);
    if (platform::delete_file(file) == 0) return;
    const int error = platform::last_error();
    if (platform::entry_kind(file)) run::fail_on(file, error, "Error Writing File", 243);
}

}  // namespace

void pack_merged_packet() {
    refuse_to_replace_unmerged(merged_package_name());
    for (const char* extension : {"MIX", "FTI", "XTI"}) {
        remove_before_packing(run::intermediate_file(extension));
    }
    remove_before_packing(run::k_packing_file);

    PackerKind kind =
        g_run.switches.P != PackerKind::unknown ? g_run.switches.P : g_run.package_type;
    // The last package may be of a kind this machine reads but cannot write.
    if (kind != PackerKind::zip && kind != PackerKind::unknown &&
        !packer_available(kind, Side::pack)) {
        run::log_and_print(
            run::format("%s Packer not Found, So ZIP is used.\n", run::packer_kind_name(kind)));
        kind = PackerKind::zip;
    }
    g_run.packer_used = kind;

    std::vector<std::string> files;
    std::vector<PackedFile> expected;
    std::uint64_t input_bytes = 0;
    for (const platform::DirEntry& entry : run::checked_list(run::k_dest_dir)) {
        if (entry.kind != platform::EntryKind::regular) continue;
        files.push_back(entry.name);
        expected.push_back(
            {entry.name, platform::file_size(run::merge_path(run::k_dest_dir, entry.name, ""))});
        input_bytes += expected.back().size;
    }
    // A packer given no names archives its whole current directory (arj does).
    if (files.empty()) {
        run::log_and_print(
            run::format("\nPak with %s, return = -1\n", run::packer_kind_name(kind)));
        packing_failed();
    }

    PackerJob job = pack_job(kind, files, run::k_packing_file);
    const bool by_jlha = job.native && kind == PackerKind::lzh;
    // No kind packs as ZIP.
    const PackerKind format = kind == PackerKind::unknown ? PackerKind::zip : kind;
    platform::ChildResult packed =
        run_archiver(job, input_bytes,
                     job.native ? platform::ChildOutput::discard : platform::ChildOutput::inherit);
    run::check_interrupt();
    run::log_and_print(
        run::format("\nPak with %s, return = %d\n", run::packer_kind_name(kind), packed.status));
    if (packed.status != 0) show_archiver_errors(packed.errors);
    auto made_whole = [&]() {
        const bool made =
            packed.status == 0 &&
            platform::entry_kind(run::k_packing_file) == platform::EntryKind::regular &&
            archive_verified(format, run::k_packing_file, expected).value_or(true);
        // The test runs archivers too: one stopped by a signal failed for no
        // fault of the package.
        run::check_interrupt();
        return made;
    };
    bool whole = made_whole();
    if (!whole && packed.status == 0 && by_jlha) {
        // jlha cuts a member short now and then, in lh5 too, and ends with 0
        // all the same; stored members it writes whole.
        platform::delete_file(run::k_packing_file);
        job = pack_job(kind, files, run::k_packing_file, LhaMethod::stored);
        packed = run_archiver(job, input_bytes, platform::ChildOutput::discard);
        run::check_interrupt();
        run::log_and_print(run::format("Pak with %s again, members stored, return = %d\n",
                                       run::packer_kind_name(kind), packed.status));
        if (packed.status != 0) show_archiver_errors(packed.errors);
        whole = made_whole();
    }
    if (!whole) packing_failed();
    make_durable_and_replace(merged_package_name());
}

}  // namespace packages
