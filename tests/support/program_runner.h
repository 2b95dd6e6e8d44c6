// Runs a program in a directory with a controlled environment and standard input (bytes
// through a pipe, /dev/null, or a pseudo-terminal driven by a keystroke script), and
// collects what it leaves behind.
#pragma once

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/bytes.h"

namespace testsupport {

// Sends keys once `after` has appeared in the terminal output (searched from the end of the
// previous step's match); an empty `after` sends at once.
struct KeyStep {
    std::string after;
    std::string keys;
};

// Sends signal to the program (or its whole process group, as a terminal's Ctrl-C does)
// once `after` has appeared on its standard output or standard error.
struct SignalStep {
    std::string after;
    int signal = SIGINT;
    bool whole_group = false;
};

struct RunOptions {
    std::string path = "/usr/bin:/bin";
    // HOME for the program; the run directory when unset.
    std::optional<std::filesystem::path> home;
    std::vector<std::pair<std::string, std::string>> env;
    // Standard input through a pipe, closed after the last byte; /dev/null when unset.
    std::optional<Bytes> input;
    // Standard input, output and error on a pseudo-terminal (80x25) instead.
    bool terminal = false;
    std::vector<KeyStep> keys;
    std::optional<SignalStep> signal;
    // Runs through setpriv as uid/gid 65534 with no supplementary groups.
    bool as_nobody = false;
    std::chrono::milliseconds timeout{60000};
};

struct RunResult {
    // The exit code, or 128 + signal number when the program was killed.
    int exit_status = -1;
    // The signal the program died of, 0 when it exited.
    int term_signal = 0;
    // Standard output; with a terminal, everything read from it.
    Bytes output;
    // Standard error; empty with a terminal.
    Bytes errors;
    // MGX.LOG in the run directory (any case), empty if absent.
    Bytes log;
    // Every entry left in the run directory, as list_tree gives it.
    std::vector<std::string> files;
    bool timed_out = false;
    // Key steps sent, so a test can tell a prompt that never came from one that was answered.
    std::size_t keys_sent = 0;
    bool signal_sent = false;

    std::string output_text() const { return to_string(output); }
    std::string errors_text() const { return to_string(errors); }
    std::string log_text() const { return to_string(log); }
};

// Runs program (a path; PATH is not searched) with args in dir. On timeout the process group
// is killed and timed_out set.
RunResult run_program_in(const std::filesystem::path& dir, const std::string& program,
                         const std::vector<std::string>& args, const RunOptions& options = {});

// Whether this process may switch to another user (as_nobody needs root).
bool can_run_as_nobody();

}  // namespace testsupport
