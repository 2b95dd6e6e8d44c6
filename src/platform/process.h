// Child processes, the search path, termination signals and the end of the
// process.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// Full path of `program` in a PATH entry (the current directory only where
// PATH names it: an empty entry or "."), or nothing.
std::optional<std::string> search_path(const std::string& program);

// What becomes of a child's standard output: copied to ours as it arrives,
// thrown away, or kept in the result.
enum class ChildOutput { inherit, discard, capture };

// One run of a program: no shell, standard input /dev/null, a process group
// of its own, and never the terminal for its output.
struct ChildJob {
    std::string program;  // a path, or a name located with search_path
    std::vector<std::string> args;
    std::string work_dir;  // where it runs; empty for the current directory
    unsigned time_limit_seconds = 60;
    ChildOutput output = ChildOutput::inherit;
    bool keep_errors = false;  // collect standard error instead of passing it on
};

struct ChildResult {
    // The exit status, 256 + the signal number when the child was killed, or
    // -1 when it could not be located, set up or started.
    int status = -1;
    std::string output;  // with ChildOutput::capture
    std::string errors;  // with keep_errors: the last 64 KiB of standard error
    // The system's error number when a pipe could not be made (the child was
    // then not started), else 0; `pipe_what` names that pipe.
    int pipe_error = 0;
    std::string pipe_what;
};

// Starts the job and waits for it. A child still running after its time limit
// is killed with SIGKILL (status 265). When a termination signal arrives the
// child gets SIGTERM, and SIGKILL after a short grace, so an archiver can
// remove its temporary file first. Each signal reaches the child's whole
// process group, and whatever of the group outlives the child is killed.
ChildResult run_child(const ChildJob& job);

// SIGINT, SIGTERM and SIGHUP are caught: the handler only records the signal,
// which pending_signal() then reports (0 for none), and wakes whoever waits.
// Gives 0, or the system's error number when the self-pipe that wakes the
// waits could not be made.
int install_signal_handlers();
int pending_signal();
// A descriptor that becomes readable when a termination signal arrives, for
// waits that must end then; -1 when the self-pipe could not be made.
int interrupt_descriptor();

// Ends the process with `code`.
[[noreturn]] void exit_process(int code);
// Ends the process as `exit_process(code)` would, then dies of the signal with
// its default action, so that a calling shell sees the signal and a script
// stops on Ctrl-C.
[[noreturn]] void end_by_signal(int signal_number, int code);

}  // namespace platform
