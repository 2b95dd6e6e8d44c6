#include "run/work_dirs.h"

#include <optional>

#include "platform/files.h"
#include "run/checked_io.h"
#include "run/paths.h"
#include "run/status.h"

namespace run {

namespace {

void require_real_directory(const char* name) {
    const std::optional<platform::EntryKind> kind = platform::entry_kind(name);
    if (kind && *kind != platform::EntryKind::directory) end_run(Status::open_failed);
}

bool is_directory(const std::string& name) {
    return platform::entry_kind(name) == platform::EntryKind::directory;
}

bool is_clearable(const platform::DirEntry& entry) {
    return entry.kind == platform::EntryKind::regular || entry.kind == platform::EntryKind::symlink;
}

// On the way out nothing can be reported any more: what cannot be deleted stays.
void clear_quietly(const std::string& directory) {
    if (!is_directory(directory)) return;
    for (const platform::DirEntry& entry : platform::list_directory(directory).entries) {
        if (!is_clearable(entry)) continue;
        const std::string path = merge_path(directory, entry.name, "");
        platform::make_writable(path);
        platform::delete_file(path);
    }
}

}  // namespace

void create_work_dirs() {
    for (const char* dir : k_work_dirs) platform::make_dir(dir);
}

void take_work_dirs() {
    for (const char* dir : k_work_dirs) require_real_directory(dir);
    for (const char* dir : k_work_dirs) clear_dir(dir);
}

void clear_dir(const std::string& directory) {
    if (!is_directory(directory)) return;
    for (const platform::DirEntry& entry : checked_list(directory)) {
        if (!is_clearable(entry)) continue;
        // A file left behind would be taken for the next package's.
        const std::string path = merge_path(directory, entry.name, "");
        platform::make_writable(path);
        if (platform::delete_file(path) != 0) {
            fail_on(path, platform::last_error(), Status::write_failed);
        }
    }
}

void exit_cleanup() {
    // A listing cut short or a file that would not go gets a second pass.
    for (int pass = 0; pass < 2; ++pass) {
        for (auto dir = k_work_dirs.rbegin(); dir != k_work_dirs.rend(); ++dir) clear_quietly(*dir);
        for (auto dir = k_work_dirs.rbegin(); dir != k_work_dirs.rend(); ++dir) {
            if (is_directory(*dir)) platform::remove_dir(*dir);
        }
        if (platform::entry_kind(k_packing_file) == platform::EntryKind::regular) {
            platform::delete_file(k_packing_file);
        }
    }
}

}  // namespace run
