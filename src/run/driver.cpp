/*
 * Drives one merge run from start to end. program_entry logs the header, prepares g_run and the
 * two work directories, reads the command line and lets process_packages unpack each recognised
 * package into the source directory and merge it. The steps share their settings and positions
 * through g_run. init_run resets the switches there, so it must come before the command line is
 * parsed.
 */
#include "run/driver.h"

#include <cstring>

#include "cmdline/command_line.h"
#include "merge/append.h"
#include "merge/area_list.h"
#include "merge/assemble.h"
#include "packages/identify.h"
#include "packages/unpack.h"
#include "post/dup_check.h"
#include "post/sort_by_date.h"
#include "run/checked_io.h"
#include "run/log.h"
#include "run/paths.h"
#include "run/platform.h"
#include "run/run_state.h"

namespace run {

namespace {

constexpr const char* k_banner = "MGX 1.20 - merges Blue Wave mail packets\n";

// Environment values are written to the log only for variables that never hold
// a secret; today's environments carry tokens and passwords.
bool value_may_be_logged(const std::string& name) {
    static const char* const k_shown[] = {"PATH", "PWD",  "HOME", "SHELL",   "TERM",   "LANG",
                                          "TZ",   "TMPDIR", "USER", "LOGNAME"};
    for (const char* shown : k_shown) {
        if (name == shown) return true;
    }
    // Searching backwards from position 0 can only match at the start, so this is a prefix test:
    // LC_ALL passes. The names above must match whole, so PATHS stays hidden.
    return name.rfind("LC_", 0) == 0;
}

// "API_KEY=abc" becomes "API_KEY=(hidden)". An entry without an equals sign has no name to check,
// so all of it is hidden.
std::string environment_line_text(const char* entry) {
    const char* equals = std::strchr(entry, '=');
    if (equals == nullptr) return "(hidden)";
    const std::string name(entry, static_cast<std::size_t>(equals - entry));
    return value_may_be_logged(name) ? std::string(entry) : name + "=(hidden)";
}

void log_header(int argc, char** argv, char** envp) {
    const std::string date = platform::date_text();
    const std::string time = platform::time_text();
    print(k_banner);
    log_only(format("\nMGX 1.20 Start at %s, %s\nThe Command-line argmunts passed to MGX are:\n",
                    date.c_str(), time.c_str()));
    for (int i = 0; i < argc; ++i) log_only(format("Argv[%d]: %s\n", i, argv[i]));
    log_only("\nThe environment string(s) passed to MGX are:\n");
    // The array ends with a null pointer, and a null envp logs no variables.
    for (int i = 0; envp != nullptr && envp[i] != nullptr; ++i) {
        log_only(format("Env[%d]: %s\n", i, environment_line_text(envp[i]).c_str()));
    }
    log_and_print(format("\nFree memory = %llu\n",
                         static_cast<unsigned long long>(platform::available_memory())));
}

// A name that exists and is not a real directory must never be unpacked
// into or deleted through.
void require_real_directory(const char* name) {
    const std::optional<platform::EntryKind> kind = platform::entry_kind(name);
    // An absent name passes. A link is refused even when it leads to a directory, since its own
    // kind is symlink.
    if (kind && *kind != platform::EntryKind::directory) fatal_exit("Error Opening File", 241);
}

}  // namespace

void clear_dir(const std::string& directory) {
    // An absent name gives an empty optional, which is unequal to directory, so it returns here as
    // well.
    if (platform::entry_kind(directory) != platform::EntryKind::directory) return;
    for (const platform::DirEntry& entry : platform::list_directory(directory)) {
        // Subdirectories and special files are skipped, so the deletion never descends below this
        // level.
        if (entry.kind != platform::EntryKind::regular && entry.kind != platform::EntryKind::symlink) {
            continue;
        }
        const std::string path = merge_path(directory, entry.name, "");
        platform::make_writable(path);
        platform::delete_file(path);
    }
}

// Each name is checked before it is removed, so this can run when only part of the work files
// exist. The directories are emptied first because a directory with entries cannot be removed.
void exit_cleanup() {
    clear_dir(k_dest_dir);
    clear_dir(k_source_dir);
    if (platform::entry_kind(k_dest_dir) == platform::EntryKind::directory) {
        platform::remove_dir(k_dest_dir);
    }
    if (platform::entry_kind(k_source_dir) == platform::EntryKind::directory) {
        platform::remove_dir(k_source_dir);
    }
    if (platform::entry_kind(k_packing_file) == platform::EntryKind::regular) {
        platform::delete_file(k_packing_file);
    }
    g_run.area_index_table.clear();
    g_run.area_index_table.shrink_to_fit();
    g_run.index_table_held = false;
}

void init_run() {
    std::vector<std::uint8_t> probe = checked_alloc(sizeof(std::uint16_t) * k_max_mix_entries);
    probe.clear();
    g_run.area_index_table.reserve(k_max_mix_entries);
    g_run.mix_entry_count = 0;
    g_run.area_list = merge::AreaList{};
    g_run.area_count = 0;
    g_run.dat_base = 0;
    g_run.fti_base = 0;
    g_run.switches = Switches{};
    g_run.index_table_held = true;
    g_run.packet_id.clear();
    platform::make_dir(k_source_dir);
    platform::make_dir(k_dest_dir);
    g_run.work_dirs_made = true;
    // Registered before the two checks below, so that a refusal there still cleans up the other
    // directory; exit_cleanup leaves a name that is not a directory alone.
    platform::at_exit(exit_cleanup);
    require_real_directory(k_source_dir);
    require_real_directory(k_dest_dir);
    // Leftovers of a run that was killed would otherwise be appended to the new packet.
    clear_dir(k_source_dir);
    clear_dir(k_dest_dir);
}

std::uint16_t process_packages() {
    std::uint16_t merged = 0;
    std::vector<std::string> specs;
    for (const FileSpec& spec : g_run.file_specs) specs.push_back(spec.text);
    platform::DirSearch search;
    bool more = platform::find_first(search, specs);
    while (more) {
        check_interrupt();
        const platform::FoundFile found = platform::found(search);
        g_run.package_type = packages::identify_package(found);
        if (g_run.package_type != k_kind_unknown) {
            // Files left from the previous package would otherwise mix with those of this one.
            clear_dir(k_source_dir);
            if (packages::unpack_package(found)) {
                ++merged;
                merge::merge_package_areas();
                if (g_run.switches.A != 0) {
                    merge::copy_single_area();
                } else {
                    // Both bases are stored in g_run before append_package_mix runs; keep this
                    // order.
                    g_run.dat_base = merge::append_package_dat();
                    g_run.fti_base = merge::append_package_fti();
                    merge::append_package_mix();
                    if (g_run.switches.X != 0) merge::append_package_xti();
                    if (g_run.switches.N != 0) merge::append_new_files();
                    // Reached only once this package's appends have returned, and not at all when
                    // A is set.
                    if (g_run.switches.F != 0) packages::remove_package(found);
                }
            }
        }
        // The search moves on before the keyboard is looked at. A yes leaves only the loop: with
        // three packages merged, those three are still assembled below.
        more = platform::find_next(search);
        if (platform::key_waiting() &&
            ask_yes_no("Keystroke detected, Are you sure to Stop the Me? ( Y/N )")) {
            log_and_print("User request to Stop.\n");
            break;
        }
    }
    log_and_print(format("\n%d File(s) Process.\n", static_cast<int>(merged)));
    // With nothing merged there is nothing to assemble, and the 0 makes program_entry skip the
    // later steps too.
    if (merged == 0) return 0;
    if (g_run.switches.A != 0) {
        merge::finish_single_area();
    } else {
        merge::assemble_merged_packet();
    }
    log_and_print("Message merged.\n");
    return merged;
}

void program_entry(int argc, char** argv, char** envp) {
    platform::install_signal_handlers();
    log_header(argc, argv, envp);
    init_run();
    cmdline::parse_command_line(argc, argv);
    if (process_packages() != 0) {
        // The table is not needed after merging. clear alone would keep its capacity, so
        // shrink_to_fit asks for the memory back before the steps below.
        g_run.area_index_table.clear();
        g_run.area_index_table.shrink_to_fit();
        g_run.index_table_held = false;
        // Duplicates are marked only when X is set too, since the XTI data is appended only then.
        if (g_run.switches.X != 0 && g_run.switches.D != 0) post::mark_duplicates();
        if (g_run.switches.S != 0) post::sort_by_date();
        // Packing follows marking and sorting so that the packet holds their results, and
        // remove_merged_packages waits until packing has returned.
        packages::pack_merged_packet();
        packages::remove_merged_packages();
    }
    // A run that merged no package also ends here, with code 0.
    fatal_exit("MGX 1.20 End Normal", 0);
}

}  // namespace run
