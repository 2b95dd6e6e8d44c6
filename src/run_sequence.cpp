#include "run_sequence.h"

#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "cmdline/command_line.h"
#include "cmdline/usage.h"
#include "merge/merge_state.h"
#include "package_loop.h"
#include "packages/archiver_kind.h"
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
#include "run/checked_alloc.h"
#include "run/console.h"
#include "run/log.h"
#include "run/run_state.h"
#include "run/shown_text.h"
#include "run/status.h"
#include "run/version.h"
#include "run/work_dirs.h"

namespace mgx {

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
    return run::shown(value_may_be_logged(name) ? std::string(entry) : name + "=(hidden)");
}

void log_header(int argc, char** argv, char** envp) {
    const std::string date = platform::date_text();
    const std::string time = platform::time_text();
    run::print(banner());
    run::log_only(
        run::format("\nMGX %s Start at %s, %s\nThe Command-line argmunts passed to MGX are:\n",
                    run::k_version, date.c_str(), time.c_str()));
    for (int i = 0; i < argc; ++i) {
        run::log_only(run::format("Argv[%d]: %s\n", i, run::shown(argv[i]).c_str()));
    }
    run::log_only("\nThe environment string(s) passed to MGX are:\n");
    for (int i = 0; envp != nullptr && envp[i] != nullptr; ++i) {
        run::log_only(run::format("Env[%d]: %s\n", i, environment_line_text(envp[i]).c_str()));
    }
    run::log_and_print(run::format("\nFree memory = %llu\n",
                                   static_cast<unsigned long long>(platform::available_memory())));
}

// --help and --version, when that is the only argument, are answered at once:
// no log, no work directory.
std::optional<std::string> information_answer(int argc, char** argv) {
    if (argc != 2) return std::nullopt;
    const std::string argument = argv[1];
    if (argument == "--help") return cmdline::usage_text();
    if (argument == "--version") return banner();
    return std::nullopt;
}

// Two runs in one directory would share the work directories and the log,
// each emptying and appending the other's files. The second one writes
// nothing at all, so the first one's log stays whole. Where the file system
// keeps no locks the run cannot tell, and says so.
void take_directory() {
    const platform::LockOutcome outcome = platform::lock_directory(".");
    switch (outcome.lock) {
        case platform::DirectoryLock::taken:
            return;
        case platform::DirectoryLock::busy:
            run::end_run(run::Status::busy);
        case platform::DirectoryLock::no_locks:
            run::print_error(
                "MGX: this file system has no locks; make sure no other run works here\n");
            return;
        case platform::DirectoryLock::failed:
            run::fail_on(run::shown(platform::current_directory()), outcome.error,
                         run::Status::open_failed);
    }
}

cmdline::PackerChoice packer_of_letter(char letter) {
    const run::PackerKind kind = packages::kind_of_letter(letter);
    return {
        kind, packages::kind_name(kind),
        kind != run::PackerKind::unknown && packages::packer_available(kind, packages::Side::pack)};
}

// After the merge: duplicates marked and areas sorted in the finished packet,
// which is then packed; with /F the merged packages go once it is in place.
void finish_merged_packet(const run::RunState& state, const merge::MergeState& merging) {
    const run::Switches& sw = state.options.switches;
    if (sw.X != 0 && sw.D != 0) post::mark_duplicates(merging.merged);
    if (sw.S != 0) post::sort_by_date(merging.merged, sw.X != 0);
    packages::pack_merged_packet(state.options, state.packages);
    packages::remove_merged_packages(state.options, state.packages.merged_whole);
}

// The run from the lock to the last step; gives its end. The area index table
// is taken before any work directory exists. `work_dirs_made` tells the exit
// routine whether there is anything of this run's to remove.
run::RunEnd run_to_end(int argc, char** argv, char** envp, bool& work_dirs_made) {
    take_directory();
    const int self_pipe_error = platform::install_signal_handlers();
    run::install_out_of_memory_handler();
    run::show_progress_lines(platform::console_is_terminal());
    log_header(argc, argv, envp);
    // Without it no wait ends for a signal, and every archiver is waited for
    // until its time limit.
    if (self_pipe_error != 0)
        run::fail_on("the self-pipe", self_pipe_error, run::Status::write_failed);
    merge::MergeState merging = merge::start_merging();
    // Set first: the exit routine removes what was made before a failure.
    work_dirs_made = true;
    run::create_work_dirs();
    run::take_work_dirs();

    run::RunState state;
    state.options = cmdline::parse_command_line(argc, argv, packer_of_letter);
    merging.merged = run::merged_packet_files(state.options.packet_id);
    state.packages = merge_packages(state.options, found_packages(state.options), merging);
    run::log_and_print(run::format("\n%u File(s) Process.\n", state.packages.merged));
    const std::uint16_t chosen = state.options.switches.A;
    if (state.packages.merged != 0 && chosen != 0 && merging.single_area_mix.message_count == 0) {
        // A packet without a message is one that readers refuse to open.
        run::log_and_print(
            run::format("Area %u holds no messages, nothing is packed\n", unsigned{chosen}));
    } else if (state.packages.merged != 0) {
        assemble_packet(state.options, merging);
        run::log_and_print("Message merged.\n");
        finish_merged_packet(state, merging);
    }
    // What was merged is packed all the same; the status tells a calling
    // script that mail stayed behind.
    if (state.packages.left_behind != 0) return {run::Status::left_behind, {}, 0};
    return {run::Status::normal, {}, 0};
}

// The run's end, however it came.
run::RunEnd guarded_run(int argc, char** argv, char** envp, bool& work_dirs_made) {
    try {
        return run_to_end(argc, argv, envp, work_dirs_made);
    } catch (const run::RunEnd& end) {
        return end;
    } catch (const std::bad_alloc& failure) {
        return run::allocation_end(failure);
    }
}

}  // namespace

void program_entry(int argc, char** argv, char** envp) {
    if (const std::optional<std::string> answer = information_answer(argc, argv)) {
        run::print(*answer);
        platform::exit_process(run::status_code({}));
    }
    bool work_dirs_made = false;
    const run::RunEnd end = guarded_run(argc, argv, envp, work_dirs_made);
    run::announce_end(end);
    if (work_dirs_made) run::exit_cleanup(end.packing_file_kept);
    const int code = run::status_code(end) & 0xFF;
    if (end.status == run::Status::interrupted) platform::end_by_signal(end.signal, code);
    platform::exit_process(code);
}

}  // namespace mgx
