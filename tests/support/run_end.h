// The end of a run met by a step called in process, as the program's entry
// meets it: a thrown run::RunEnd, or an allocation that failed.
#pragma once

#include <functional>
#include <optional>

#include "run/status.h"

namespace testsupport {

// Runs `step`; gives the end it met, or nothing when it returned.
std::optional<run::RunEnd> run_end_of(const std::function<void()>& step);

// Runs `step`; when it meets an end, writes the end's lines as the program
// does (to MGX.LOG and the console) and gives the exit status, else -1.
int end_status_of(const std::function<void()>& step);

}  // namespace testsupport
