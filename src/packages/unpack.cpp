#include "packages/unpack.h"

#include "merge/records.h"
#include "packages/arj_names.h"
#include "packages/identify.h"
#include "packages/packers.h"
#include "run/log.h"
#include "run/paths.h"
#include "run/run_state.h"

namespace packages {

using run::g_run;

namespace {

constexpr int k_killed_by_time_limit = 256 + 9;

// Archivers re-create symbolic links and directories stored in an archive,
// pointing anywhere; only regular files may stay.
void remove_non_regular_entries() {
    for (const platform::DirEntry& entry : platform::list_directory(run::k_source_dir)) {
        if (entry.kind == platform::EntryKind::regular) continue;
        platform::remove_tree(run::merge_path(run::k_source_dir, entry.name, ""));
    }
}

}  // namespace

bool unpack_package(const platform::FoundFile& found) {
    const std::string path = package_path(found);
    if (g_run.package_type == run::k_kind_arj && !arj_member_names_safe(path)) {
        run::log_and_print(run::format("%s has unsafe member names, Skip\n", path.c_str()));
        return false;
    }
    const PackerJob job = unpack_job(g_run.package_type, path);
    int status = -1;
    if (!job.program.empty()) {
        status = platform::run_program(
            job.program, job.args, job.work_dir, packer_time_limit(platform::file_size(path)),
            job.native ? platform::ChildOutput::discard : platform::ChildOutput::inherit);
    }
    run::check_interrupt();
    remove_non_regular_entries();
    run::log_and_print(run::format("UnPak %s with %s, return = %d\n", path.c_str(),
                                   packer_type_name(g_run.package_type), status));
    // An archiver that had to be killed may have left anything half-written.
    if (status == k_killed_by_time_limit) return false;

    for (const char* extension : {"INF", "FTI", "MIX", "DAT"}) {
        const std::string file = run::source_packet_file(extension);
        if (platform::entry_kind(file) != platform::EntryKind::regular) return false;
        platform::make_writable(file);
    }
    if (platform::file_size(run::source_packet_file("INF")) < merge::k_inf_header_size) {
        run::log_and_print(run::format("%s is not a valid packet, Skip\n", path.c_str()));
        return false;
    }
    return true;
}

}  // namespace packages
