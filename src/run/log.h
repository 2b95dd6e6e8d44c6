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

// Writes a text to the console unchanged (never taken as a format).
void print(std::string_view text);
// Writes a progress line (ending in "\r"), unless the console's last output
// was that same line.
void print_progress(const std::string& line);

// "%d%%\r" with 100 - floor(remaining * 100 / total): progress through one file.
void print_read_progress(unsigned long long remaining, unsigned long long total);
// "%d%%\r" with a figure already computed.
void print_percent(unsigned percent);
// "%3d%%, %3d%%\r": progress of an outer and an inner loop.
void print_pair_progress(unsigned outer, unsigned inner);

// Logs and shows "MGX: <message>, Return Code = <code>" and ends the process
// with the low byte of the code; the exit routines run on the way out.
[[noreturn]] void fatal_exit(std::string_view message, unsigned code);

// Ends the run when a termination signal has arrived since the last check.
void check_interrupt();

// Asks a yes/no question on the console; true only for Y or y.
bool ask_yes_no(std::string_view prompt);

}  // namespace run
