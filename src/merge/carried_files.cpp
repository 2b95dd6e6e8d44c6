#include "merge/carried_files.h"

#include <optional>
#include <vector>

#include "platform/files.h"
#include "run/checked_alloc.h"
#include "run/checked_io.h"
#include "run/log.h"
#include "run/paths.h"
#include "run/status.h"

namespace merge {

namespace {

bool is_own_work_name(const std::string& name) {
    // $$_?_$$.*
    return name.size() >= 8 && name.compare(0, 3, "$$_") == 0 && name.compare(4, 4, "_$$.") == 0;
}

bool has_packet_extension(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string extension = name.substr(dot + 1);
    for (const char* packet : {"INF", "MIX", "FTI", "DAT", "XTI"}) {
        if (run::equal_ignoring_case(extension, packet)) return true;
    }
    return false;
}

void copy_whole_file(const std::string& from, const std::string& to) {
    const run::File in = run::checked_open(from, run::OpenMode::read_only);
    run::File out = run::checked_open(to, run::OpenMode::create_truncate);
    std::vector<std::uint8_t> buffer = run::checked_alloc(run::k_copy_buffer_size);
    while (true) {
        const std::size_t got = run::checked_read(in, buffer.data(), buffer.size());
        if (got == 0) break;
        run::checked_write(out, buffer.data(), got);
    }
    run::checked_close(out);
}

}  // namespace

bool is_carried_file(const std::string& name) {
    return !has_packet_extension(name) && !run::equal_ignoring_case(name, run::k_new_files_name) &&
           !is_own_work_name(name);
}

void carry_package_files() {
    for (const platform::DirEntry& entry : run::checked_list(run::k_source_dir)) {
        if (entry.kind != platform::EntryKind::regular || !is_carried_file(entry.name)) continue;
        const std::optional<std::string> earlier =
            run::find_ignoring_case(run::k_dest_dir, entry.name);
        if (earlier) {
            platform::make_writable(*earlier);
            if (platform::delete_file(*earlier) != 0) {
                run::fail_on(*earlier, platform::last_error(), run::Status::write_failed);
            }
        }
        copy_whole_file(run::merge_path(run::k_source_dir, entry.name, ""),
                        run::merge_path(run::k_dest_dir, entry.name, ""));
        run::log_and_print(
            run::format(earlier ? "%s is Carried, replaces an earlier copy\n" : "%s is Carried\n",
                        entry.name.c_str()));
    }
}

}  // namespace merge
