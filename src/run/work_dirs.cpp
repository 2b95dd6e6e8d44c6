#include "run/work_dirs.h"

#include <optional>

#include "platform/files.h"
#include "run/checked_io.h"
#include "run/format.h"
#include "run/paths.h"
#include "run/shown_text.h"
#include "run/status.h"

namespace run {

namespace {

bool is_directory(const std::string& name) {
    return platform::entry_kind(name) == platform::EntryKind::directory;
}

bool is_clearable(const platform::DirEntry& entry) {
    return entry.kind == platform::EntryKind::regular || entry.kind == platform::EntryKind::symlink;
}

[[noreturn]] void not_a_directory(const std::string& name) {
    end_run(Status::open_failed,
            format("%s: exists and is not a directory\n", shown(name).c_str()));
}

// A work directory must be a real one: unpacking into a link or deleting
// through it would reach files anywhere. One that cannot be examined is never
// taken for empty.
void require_real_directory(const std::string& name) {
    const std::optional<platform::EntryKind> kind = checked_entry_kind(name);
    if (!kind) fail_on(shown(name), platform::last_error(), Status::read_failed);
    if (*kind != platform::EntryKind::directory) not_a_directory(name);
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
    for (const char* dir : k_work_dirs) {
        if (platform::make_dir(dir) == 0) continue;
        const int error = platform::last_error();
        const std::optional<platform::EntryKind> kind = checked_entry_kind(dir);
        if (!kind) fail_on(shown(dir), error, Status::open_failed);
        if (*kind != platform::EntryKind::directory) not_a_directory(dir);
    }
}

void take_work_dirs() {
    for (const char* dir : k_work_dirs) clear_dir(dir);
}

void clear_dir(const std::string& directory) {
    require_real_directory(directory);
    for (const platform::DirEntry& entry : checked_list(directory)) {
        if (!is_clearable(entry)) continue;
        // A file left behind would be taken for the next package's.
        const std::string path = merge_path(directory, entry.name, "");
        platform::make_writable(path);
        if (platform::delete_file(path) != 0) {
            fail_on(shown(path), platform::last_error(), Status::write_failed);
        }
    }
}

void exit_cleanup(bool packing_file_kept) {
    // A listing cut short or a file that would not go gets a second pass.
    for (int pass = 0; pass < 2; ++pass) {
        for (auto dir = k_work_dirs.rbegin(); dir != k_work_dirs.rend(); ++dir) clear_quietly(*dir);
        for (auto dir = k_work_dirs.rbegin(); dir != k_work_dirs.rend(); ++dir) {
            if (is_directory(*dir)) platform::remove_dir(*dir);
        }
        if (!packing_file_kept &&
            platform::entry_kind(k_packing_file) == platform::EntryKind::regular) {
            platform::delete_file(k_packing_file);
        }
    }
}

}  // namespace run
