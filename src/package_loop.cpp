#include "package_loop.h"

#include <optional>
#include <string>
#include <vector>

#include "merge/append.h"
#include "merge/area_list.h"
#include "merge/assemble.h"
#include "merge/carried_files.h"
#include "merge/single_area.h"
#include "merge/size_limit.h"
#include "packages/identify.h"
#include "packages/removal.h"
#include "packages/unpack.h"
#include "platform/dir_search.h"
#include "platform/terminal.h"
#include "run/checked_io.h"
#include "run/console.h"
#include "run/log.h"
#include "run/paths.h"
#include "run/run_state.h"
#include "run/work_dirs.h"

namespace mgx {

using run::g_run;

// Each base is set before the step that rebases by it.
void merge_package(const packages::UnpackedPackage& package) {
    const run::PacketFiles& files = package.files;
    merge::merge_package_areas(files);
    if (g_run.switches.A != 0) {
        g_run.dat_base = merge::copy_single_area(files, g_run.dat_base);
        return;
    }
    g_run.dat_base = merge::append_package_dat(files);
    g_run.fti_base = merge::append_package_fti(files, g_run.dat_base);
    merge::append_package_mix(files, g_run.fti_base);
    if (g_run.switches.X != 0) merge::append_package_xti(files);
    if (g_run.switches.N != 0) merge::append_new_files(files);
    merge::carry_package_files();
    if (g_run.switches.F != 0) packages::remove_package(package.path);
}

void assemble_packet() {
    if (g_run.switches.A != 0) {
        merge::finish_single_area();
    } else {
        merge::assemble_merged_packet();
    }
    merge::release_area_list();
}

namespace {

// Identifies, unpacks and merges one file the search found; gives whether it
// was merged. A package skipped for a failure is counted as mail left behind.
bool take_found_file(const platform::FoundFile& found) {
    const packages::Identification identified = packages::identify_package(found);
    g_run.package_type = identified.kind;
    if (identified.kind == run::PackerKind::unknown) {
        if (identified.left_behind) ++g_run.packages_left_behind;
        return false;
    }
    run::clear_dir(run::k_source_dir);
    const packages::UnpackOutcome outcome = packages::unpack_package(found, identified.kind);
    if (!outcome.package) {
        if (outcome.left_behind) ++g_run.packages_left_behind;
        return false;
    }
    if (!merge::package_fits(outcome.package->files)) {
        run::log_and_print(run::format("%s would make the merged packet too large, Skip\n",
                                       outcome.package->path.c_str()));
        ++g_run.packages_left_behind;
        return false;
    }
    merge_package(*outcome.package);
    return true;
}

}  // namespace

std::uint16_t process_packages() {
    std::uint16_t merged = 0;
    std::vector<std::string> specs;
    for (const run::FileSpec& spec : g_run.file_specs) specs.push_back(spec.text);
    platform::DirSearch search;
    bool more = platform::find_first(search, specs);
    // A package the search could not see would be left out without a word.
    if (search.error != 0) {
        run::fail_on(search.error_path, search.error, "Error Reading File", 242);
    }
    while (more) {
        run::check_interrupt();
        const platform::FoundFile found = platform::found(search);
        g_run.packages_found.push_back(found);
        if (take_found_file(found)) {
            ++merged;
            if (g_run.switches.A == 0) g_run.packages_merged_whole.push_back(found);
        }
        more = platform::find_next(search);
        if (platform::key_waiting() &&
            run::ask_yes_no("Keystroke detected, Are you sure to Stop the Me? ( Y/N )")) {
            run::log_and_print("User request to Stop.\n");
            break;
        }
    }
    run::log_and_print(run::format("\n%d File(s) Process.\n", static_cast<int>(merged)));
    if (merged == 0) return 0;
    assemble_packet();
    run::log_and_print("Message merged.\n");
    return merged;
}

}  // namespace mgx
