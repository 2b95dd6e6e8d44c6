#include "run/work_dirs.h"

#include <optional>

#include "platform/files.h"
#include "run/log.h"
#include "run/paths.h"

namespace run {

namespace {

void require_real_directory(const char* name) {
    const std::optional<platform::EntryKind> kind = platform::entry_kind(name);
    if (kind && *kind != platform::EntryKind::directory) fatal_exit("Error Opening File", 241);
}

bool is_directory(const char* name) {
    return platform::entry_kind(name) == platform::EntryKind::directory;
}

}  // namespace

void create_work_dirs() {
    platform::make_dir(k_source_dir);
    platform::make_dir(k_dest_dir);
}

void take_work_dirs() {
    require_real_directory(k_source_dir);
    require_real_directory(k_dest_dir);
    clear_dir(k_source_dir);
    clear_dir(k_dest_dir);
}

void clear_dir(const std::string& directory) {
    if (platform::entry_kind(directory) != platform::EntryKind::directory) return;
    for (const platform::DirEntry& entry : platform::list_directory(directory)) {
        if (entry.kind != platform::EntryKind::regular && entry.kind != platform::EntryKind::symlink) {
            continue;
        }
        const std::string path = merge_path(directory, entry.name, "");
        platform::make_writable(path);
        platform::delete_file(path);
    }
}

void exit_cleanup() {
    clear_dir(k_dest_dir);
    clear_dir(k_source_dir);
    if (is_directory(k_dest_dir)) platform::remove_dir(k_dest_dir);
    if (is_directory(k_source_dir)) platform::remove_dir(k_source_dir);
    if (platform::entry_kind(k_packing_file) == platform::EntryKind::regular) {
        platform::delete_file(k_packing_file);
    }
}

}  // namespace run
