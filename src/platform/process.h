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

// What becomes of a child's standard output and error.
enum class ChildOutput { inherit, discard, capture };

// Runs `program` (a path, or a name located with search_path) with the given
// arguments and no shell, standard input /dev/null, in `work_dir` when it is
// not empty. Gives the exit status, 256 + the signal number when the child was
// killed, or -1 when it could not be located or started. A child still running
// after `time_limit_seconds` is killed with SIGKILL (giving 265). With
// ChildOutput::capture its standard output is stored in `*captured`.
int run_program(const std::string& program, const std::vector<std::string>& args,
                const std::string& work_dir, unsigned time_limit_seconds,
                ChildOutput output = ChildOutput::inherit, std::string* captured = nullptr);

// SIGINT, SIGTERM and SIGHUP are caught: the handler stops a running child and
// records the signal, which pending_signal() then reports (0 for none).
void install_signal_handlers();
int pending_signal();

// Routines run at process exit; ends the process with `code`.
void at_exit(void (*routine)());
[[noreturn]] void exit_process(int code);

}  // namespace platform
