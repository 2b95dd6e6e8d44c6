#include "packages/archiver_run.h"

#include "run/checked_io.h"
#include "run/log.h"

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
    // Minimal end of the run until failures are thrown values: without its
    // pipes no archiver can be run as it must be.
    if (result.pipe_error != 0) {
        run::fail_on(result.pipe_what, result.pipe_error, "Error Writing File", 243);
    }
    return result;
}

std::vector<std::string> text_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

void show_archiver_errors(const std::string& errors) {
    constexpr std::size_t k_shown_lines = 20;
    std::vector<std::string> lines;
    for (std::string& line : text_lines(errors)) {
        if (!line.empty()) lines.push_back(std::move(line));
    }
    const std::size_t first = lines.size() > k_shown_lines ? lines.size() - k_shown_lines : 0;
    for (std::size_t i = first; i < lines.size(); ++i) run::log_and_print("  " + lines[i] + "\n");
}

}  // namespace packages
