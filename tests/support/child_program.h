// The program's own way of running a child (platform::run_child) in one call,
// for the tests, the benchmarks and the example generator; and whether a
// process has ended.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/process.h"

namespace testsupport {

// Runs program (a path, or a name looked up on PATH) with args in work_dir
// (empty: here) and gives its status as ChildResult has it; with
// ChildOutput::capture its standard output is stored in `*captured`.
int run_child_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& work_dir, unsigned time_limit_seconds,
                      platform::ChildOutput output = platform::ChildOutput::inherit,
                      std::string* captured = nullptr);

// Whether the process ends within a few seconds; one that died and waits only
// for whoever adopted it to reap it counts as ended.
bool process_ends(pid_t pid);

}  // namespace testsupport
