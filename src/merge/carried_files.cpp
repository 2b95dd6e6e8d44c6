/*
 * Copies a package's non-packet files from the source work directory into the destination one. The
 * destination is first listed into a map from capitalised name to the spelling on disk, and each
 * source file to be carried is then looked up in it. On a match the earlier file is deleted before
 * the new one is copied. The map is updated after each copy, so it also catches two names within
 * one package that differ only in case.
 */
#include "merge/carried_files.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/files.h"
#include "run/checked_alloc.h"
#include "run/checked_io.h"
#include "run/log.h"
#include "run/paths.h"
#include "run/shown_text.h"
#include "run/status.h"

namespace merge {

namespace {

// Matches names such as $$_T_$$.MIX, where the character at index 3 may be anything. The size test
// comes first because compare throws when its start position lies past the end of the string.
bool is_own_work_name(const std::string& name) {
    // $$_?_$$.*
    return name.size() >= 8 && name.compare(0, 3, "$$_") == 0 && name.compare(4, 4, "_$$.") == 0;
}

bool has_packet_extension(const std::string& name) {
    // The last dot decides, so A.INF.TXT has the extension TXT and is carried; a name without a
    // dot has no extension.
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

// The names of the files carried so far, in capitals, each with its spelling
// in the destination work directory.
using CarriedNames = std::unordered_map<std::string, std::string>;

// Listed once a package: listing again for every file made a package of
// thousands of files take minutes. Of two spellings the first in byte order
// stands for both, as a lookup ignoring case would find it.
CarriedNames carried_in_destination() {
    CarriedNames names;
    for (const platform::DirEntry& entry : run::checked_list(run::k_dest_dir)) {
        if (entry.kind == platform::EntryKind::regular && is_carried_file(entry.name)) {
            names.emplace(run::in_capitals(entry.name), entry.name);
        }
    }
    return names;
}

}  // namespace

bool is_carried_file(const std::string& name) {
    return !has_packet_extension(name) && !run::equal_ignoring_case(name, run::k_new_files_name) &&
           !is_own_work_name(name);
}

void carry_package_files() {
    CarriedNames carried = carried_in_destination();
    for (const platform::DirEntry& entry : run::checked_list(run::k_source_dir)) {
        if (entry.kind != platform::EntryKind::regular || !is_carried_file(entry.name)) continue;
        const std::string key = run::in_capitals(entry.name);
        const auto earlier = carried.find(key);
        if (earlier != carried.end()) {
            // The stored spelling is used, not the new one: where the file system tells case
            // apart, deleting news.txt would leave News.txt standing beside the new copy.
            const std::string path = run::merge_path(run::k_dest_dir, earlier->second, "");
            platform::make_writable(path);
            if (platform::delete_file(path) != 0) {
                run::fail_on(run::shown(path), platform::last_error(), run::Status::write_failed);
            }
        }
        copy_whole_file(run::merge_path(run::k_source_dir, entry.name, ""),
                        run::merge_path(run::k_dest_dir, entry.name, ""));
        run::log_and_print(run::format(earlier != carried.end()
                                           ? "%s is Carried, replaces an earlier copy\n"
                                           : "%s is Carried\n",
                                       run::shown(entry.name).c_str()));
        // This must follow the last use of `earlier`, since an insertion can rehash the map and
        // invalidate its iterators.
        carried[key] = entry.name;
    }
}

}  // namespace merge
