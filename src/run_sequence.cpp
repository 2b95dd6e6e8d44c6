#include "run_sequence.h"

#include <cstring>
#include <string>

#include "cmdline/command_line.h"
#include "cmdline/usage.h"
#include "merge/append.h"
#include "package_loop.h"
#include "packages/pack.h"
#include "packages/packers.h"
#include "packages/removal.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "platform/terminal.h"
#include "post/dup_check.h"
#include "post/sort_by_date.h"
#include "run/console.h"
#include "run/log.h"
#include "run/memory.h"
#include "run/run_state.h"
#include "run/version.h"
#include "run/work_dirs.h"

namespace mgx {

using run::g_run;

namespace {

std::string banner() {
    return run::format("MGX %s - merges Blue Wave mail packets\n", run::k_version);
}

// Environment values are written to the log only for variables that never hold
// a secret; today's environments carry tokens and passwords.
bool value_may_be_logged(const std::string& name) {
    static const char* const k_shown[] = {"PATH", "PWD", "HOME",   "SHELL", "TERM",
                                          "LANG", "TZ",  "TMPDIR", "USER",  "LOGNAME"};
    for (const char* shown : k_shown) {
        if (name == shown) return true;
    }
    return name.rfind("LC_", 0) == 0;
}

std::string environment_line_text(const char* entry) {
    const char* equals = std::strchr(entry, '=');
    if (equals == nullptr) return "(hidden)";
    const std::string name(entry, static_cast<std::size_t>(equals - entry));
    return value_may_be_logged(name) ? std::string(entry) : name + "=(hidden)";
}

void log_header(int argc, char** argv, char** envp) {
    const std::string date = platform::date_text();
    const std::string time = platform::time_text();
    run::print(banner());
    run::log_only(
        run::format("\nMGX %s Start at %s, %s\nThe Command-line argmunts passed to MGX are:\n",
                    run::k_version, date.c_str(), time.c_str()));
    for (int i = 0; i < argc; ++i) run::log_only(run::format("Argv[%d]: %s\n", i, argv[i]));
    run::log_only("\nThe environment string(s) passed to MGX are:\n");
    for (int i = 0; envp != nullptr && envp[i] != nullptr; ++i) {
        run::log_only(run::format("Env[%d]: %s\n", i, environment_line_text(envp[i]).c_str()));
    }
    run::log_and_print(run::format("\nFree memory = %llu\n",
                                   static_cast<unsigned long long>(platform::available_memory())));
}

// The area index table first: a run that cannot have it ends before any work
// directory exists. The exit routine is registered before the work
// directories are checked, so one that MGX did make is still removed.
void init_run() {
    merge::reserve_area_index_table();
    run::create_work_dirs();
    platform::at_exit(run::exit_cleanup);
    run::take_work_dirs();
}

// --help and --version, when that is the only argument, answer and end at
// once: no log, no work directory.
void answer_information_request(int argc, char** argv) {
    if (argc != 2) return;
    const std::string argument = argv[1];
    if (argument == "--help") {
        run::print(cmdline::usage_text());
    } else if (argument == "--version") {
        run::print(banner());
    } else {
        return;
    }
    platform::exit_process(0);
}

// Two runs in one directory would share the work directories and the log,
// each emptying and appending the other's files. The second one writes
// nothing at all, so the first one's log stays whole.
void take_directory() {
    if (platform::lock_directory(".") != platform::DirectoryLock::busy) return;
    run::print_error("MGX: Another MGX run works in this directory, Return Code = 249\n");
    platform::exit_process(249);
}

}  // namespace

void program_entry(int argc, char** argv, char** envp) {
    answer_information_request(argc, argv);
    take_directory();
    platform::install_signal_handlers();
    run::install_out_of_memory_handler();
    g_run.show_progress = platform::console_is_terminal();
    log_header(argc, argv, envp);
    init_run();
    cmdline::parse_command_line(argc, argv, [](run::PackerKind kind) {
        return packages::packer_available(kind, packages::Side::pack);
    });
    if (process_packages() != 0) {
        merge::release_area_index_table();
        if (g_run.switches.X != 0 && g_run.switches.D != 0) post::mark_duplicates();
        if (g_run.switches.S != 0) post::sort_by_date();
        packages::pack_merged_packet();
        packages::remove_merged_packages();
    }
    // What was merged is packed all the same; the status tells a calling
    // script that mail stayed behind.
    if (g_run.packages_left_behind != 0) run::fatal_exit("Not every package was merged", 250);
    run::fatal_exit(run::format("MGX %s End Normal", run::k_version), 0);
}

}  // namespace mgx
