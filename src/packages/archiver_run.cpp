/*
 * Starts an archiver as a child process under a time limit taken from the input size, and echoes
 * what a failed one wrote to standard error. The error text travels inside the ChildResult:
 * run_archiver has it kept, and a caller that sees a nonzero status hands it to
 * show_archiver_errors. A pipe failure is reported here through run::fail_on, not left to the
 * caller.
 */
#include "packages/archiver_run.h"

#include "packages/packers.h"
#include "run/log.h"
#include "run/shown_text.h"
#include "run/status.h"

namespace packages {

platform::ChildResult run_archiver(const PackerJob& job, std::uint64_t input_bytes,
                                   platform::ChildOutput output) {
    if (job.program.empty()) return {};
    platform::ChildJob child;
    child.program = job.program;
    child.args = job.args;
    child.work_dir = job.work_dir;
    child.time_limit_seconds = packer_time_limit(input_bytes);
    child.output = output;
    child.keep_errors = true;
    platform::ChildResult result = platform::run_child(child);
    // Without its pipes no archiver can be run as it must be: waited for
    // until its time limit, its listing on the console.
    if (result.pipe_error != 0)
        run::fail_on(result.pipe_what, result.pipe_error, run::Status::write_failed);
    return result;
}

void show_archiver_errors(const std::string& errors) {
    constexpr std::size_t k_shown_lines = 20;
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < errors.size();) {
        std::size_t end = errors.find('\n', start);
        if (end == std::string::npos) end = errors.size();
        std::string line = errors.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(std::move(line));
        // When the last line has no newline, end is the text's size, so this steps past it and
        // ends the loop.
        start = end + 1;
    }
    // Blank lines are already dropped, so they use up none of the 20: of 27 lines left, first is 7
    // and lines[7] to lines[26] are shown.
    const std::size_t first = lines.size() > k_shown_lines ? lines.size() - k_shown_lines : 0;
    for (std::size_t i = first; i < lines.size(); ++i)
        run::log_and_print("  " + run::shown(lines[i]) + "\n");
}

}  // namespace packages
