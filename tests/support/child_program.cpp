/*
 * Fills a platform::ChildJob from plain arguments and runs it, and separately watches a process
 * through /proc until it has ended.
 */
#include "support/child_program.h"

#include <unistd.h>

#include <fstream>
#include <string>
#include <utility>

namespace testsupport {

int run_child_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& work_dir, unsigned time_limit_seconds,
                      platform::ChildOutput output, std::string* captured) {
    platform::ChildJob job;
    job.program = program;
    job.args = args;
    job.work_dir = work_dir;
    job.time_limit_seconds = time_limit_seconds;
    job.output = output;
    platform::ChildResult result = platform::run_child(job);
    // Callers that pass no string lose the output but still get the status.
    if (captured != nullptr) *captured = std::move(result.output);
    return result.status;
}

bool process_ends(pid_t pid) {
    const std::string stat_path = "/proc/" + std::to_string(pid) + "/stat";
    // 200 tries with 25 ms between them give the process about five seconds.
    for (int tries = 0; tries < 200; ++tries) {
        std::ifstream stat(stat_path);
        std::string line;
        // The stat file goes away with the process, so failing to read it means the process has
        // ended.
        if (!std::getline(stat, line)) return true;
        // "pid (name) state ...": the name may hold anything but the last ')'.
        const std::size_t name_end = line.rfind(')');
        // In "12 (a) b) S 1" the last bracket closes the name, and the state S stands two places
        // after it.
        if (name_end == std::string::npos || name_end + 2 >= line.size()) return true;
        const char state = line[name_end + 2];
        // Z is a zombie that nobody has reaped yet, X a dead process.
        if (state == 'Z' || state == 'X') return true;
        ::usleep(25000);
    }
    return false;
}

}  // namespace testsupport
