// The messages of a run: appended to MGX.LOG and, for most of them, also
// shown on the console.
#pragma once

#include <string_view>

#include "run/format.h"
#include "run/status.h"

namespace run {

constexpr const char* k_log_file = "MGX.LOG";

// Appends a text to MGX.LOG of the current directory, opened at the first
// message and written only when it is a regular file (standard error says
// once when it is not); other failures are silent.
void log_only(std::string_view text);
// Closes the log, so that the next message opens it afresh.
void close_log();
// Appends a text to the log and shows it on the console.
void log_and_print(std::string_view text);

// Writes the lines of a run's end: its detail (logged and shown), then
// "MGX: <text>, Return Code = <code>", logged and shown on standard output
// for the normal end and on standard error for every other.
void announce_end(const RunEnd& end);

}  // namespace run
