// Every message of a run passes through LogLine: appended to MGX.LOG and, for
// most messages, also shown on the console. fatal_exit is the only way out.
#pragma once

#include <string>
#include <string_view>

namespace run {

// printf-style formatting into a string of any length.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Places a text in LogLine.
void set_log_line(std::string text);
// Appends the text of LogLine to MGX.LOG; failures are silent.
void log_line();
// Places the text in LogLine and appends it to the log.
void log_only(std::string text);
// Places, logs, and shows LogLine on the console.
void log_and_print(std::string text);
// Shows the current LogLine on the console.
void print_log_line();

// Logs "MGX: <message>, Return Code = <code>", shows it (on standard error
// for every code but 0) and ends the process with the low byte of the code;
// the exit routines run on the way out.
[[noreturn]] void fatal_exit(std::string_view message, unsigned code);

// Ends the run when a termination signal has arrived since the last check.
void check_interrupt();

}  // namespace run
