/*
 * Takes the files of a source one by one through unpacking, the size check and the merge, and
 * records what became of each. The MergeState passes from package to package and holds the DAT and
 * FTI bases. Assembling comes after the loop and ends by releasing the merge lists, so no package
 * can be merged after it.
 */
#include "package_loop.h"

#include <string>

#include "merge/append.h"
#include "merge/area_list.h"
#include "merge/assemble.h"
#include "merge/carried_files.h"
#include "merge/dat_append.h"
#include "merge/single_area.h"
#include "merge/size_limit.h"
#include "platform/terminal.h"
#include "run/console.h"
#include "run/interrupt.h"
#include "run/log.h"
#include "run/shown_text.h"
#include "run/status.h"

namespace mgx {

namespace {

// One unpacked package merged. Each base is set before the step that rebases by it.
void merge_package(const run::Switches& sw, const packages::UnpackedPackage& package,
                   merge::MergeState& merging) {
    const run::PacketFiles& files = package.files;
    merge::merge_package_areas(files, merging);
    if (sw.A != 0) {
        merge::note_chosen_area_tag(package.path, sw.A, merging);
        // In /A mode the base becomes the merged DAT's length after this package, where the next
        // one starts. The FTI base is not touched.
        merging.dat_base =
            merge::copy_single_area(files, sw.A, sw.X != 0, merging.dat_base, merging);
        return;
    }
    // The order is fixed by the results: the FTI step needs the DAT base, and the MIX step needs
    // the FTI base.
    merging.dat_base = merge::append_package_dat(files, merging.merged.dat);
    merging.fti_base = merge::append_package_fti(files, merging.dat_base);
    merge::append_package_mix(files, merging.fti_base, merging);
    if (sw.X != 0) merge::append_package_xti(files, merging.inf_header);
    if (sw.N != 0) merge::append_new_files(files, merging.merged.new_files);
    merge::carry_package_files();
}

// Unpacks and merges one file of the source; gives whether it was merged. A
// package skipped for a failure is counted as mail left behind.
bool take_file(const run::Options& options, const PackageSource& source,
               const platform::FoundFile& found, merge::MergeState& merging,
               run::PackagesSeen& seen) {
    // One base is widened first so that the sum is formed in 64 bits and cannot wrap at 32.
    const packages::UnpackOutcome outcome =
        source.unpack(found, std::uint64_t{merging.dat_base} + merging.fti_base);
    // Noted before the outcome is tested, so it holds the kind of the last file tried, merged or
    // not.
    seen.last_kind = outcome.kind;
    if (!outcome.package) {
        if (outcome.left_behind) ++seen.left_behind;
        return false;
    }
    // Must come before merge_package, which appends to the merged files. The loop goes on after a
    // refusal, so a smaller package later may still fit.
    if (!merge::package_fits(outcome.package->files, merging.merged, options.switches.A)) {
        run::log_and_print(run::format("%s would make the merged packet too large, Skip\n",
                                       run::shown(outcome.package->path).c_str()));
        ++seen.left_behind;
        return false;
    }
    merge_package(options.switches, *outcome.package, merging);
    return true;
}

// The question is put only when a key is waiting; otherwise the loop runs on without a pause.
bool user_stops() {
    return platform::key_waiting() &&
           run::ask_yes_no("Keystroke detected, Are you sure to Stop the Me? ( Y/N )");
}

}  // namespace

PackageSource found_packages(const run::Options& options) {
    platform::DirSearch search = platform::search_files(options.file_specs);
    // A package the search could not see would be left out without a word.
    if (search.error != 0) run::fail_on(search.error_path, search.error, run::Status::read_failed);
    // The packet id is captured by value, so the source does not depend on `options` staying
    // alive.
    return {std::move(search.files),
            [packet_id = options.packet_id](const platform::FoundFile& found,
                                            std::uint64_t merged_bases) {
                return packages::open_package(found, merged_bases, packet_id);
            }};
}

run::PackagesSeen merge_packages(const run::Options& options, const PackageSource& source,
                                 merge::MergeState& merging) {
    run::PackagesSeen seen;
    for (const platform::FoundFile& found : source.files) {
        run::check_interrupt();
        // Noted before the file is tried, so failed packages are listed too, while those after a
        // user's stop are not.
        seen.found.push_back(found);
        if (take_file(options, source, found, merging, seen)) {
            ++seen.merged;
            // Under /A only one area was taken from the package, so it does not count as merged
            // whole.
            if (options.switches.A == 0) seen.merged_whole.push_back(found);
        }
        if (user_stops()) {
            run::log_and_print("User request to Stop.\n");
            break;
        }
    }
    return seen;
}

void assemble_packet(const run::Options& options, merge::MergeState& merging) {
    if (options.switches.A != 0) {
        merge::finish_single_area(merging);
    } else {
        merge::assemble_merged_packet(merging, options.switches.X != 0);
    }
    merge::release_merge_lists(merging);
}

}  // namespace mgx
