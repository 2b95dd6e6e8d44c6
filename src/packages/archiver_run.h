// Running an archiver: its time limit, and what it said when it failed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "packages/archiver_kind.h"
#include "platform/process.h"

namespace packages {

// Runs the job with the time limit for `input_bytes` of input, keeping what
// the archiver writes to standard error. A job without a program gives -1.
platform::ChildResult run_archiver(const PackerJob& job, std::uint64_t input_bytes,
                                   platform::ChildOutput output);

// After the line with a failed archiver's status: the last 20 lines of what
// it wrote to standard error, indented and shown as text, in the log and on
// the console, so the user sees why.
void show_archiver_errors(const std::string& errors);

}  // namespace packages
