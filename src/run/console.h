// Console output and the one question MGX asks on the keyboard. Like the log,
// the console is the process's own: it remembers only its last progress line.
#pragma once

#include <string>
#include <string_view>

namespace run {

// Whether progress lines are shown: only on a terminal, where each overwrites
// the last; in a file or pipe they would pile up. Set once at the start.
void show_progress_lines(bool shown);
// Forgets the last progress line, so that the next one is shown even when it
// is the same.
void forget_progress_line();

// Writes a text to the console unchanged (never taken as a format).
void print(std::string_view text);
// Writes a text to standard error unchanged.
void print_error(std::string_view text);
// Writes a progress line (ending in "\r"), unless progress is not shown or the
// console's last output was that same line.
void print_progress(const std::string& line);

// "%d%%\r" with 100 - floor(remaining * 100 / total): progress through one file.
void print_read_progress(unsigned long long remaining, unsigned long long total);
// "%d%%\r" with a figure already computed.
void print_percent(unsigned percent);
// "%3d%%, %3d%%\r": progress of an outer and an inner loop.
void print_pair_progress(unsigned outer, unsigned inner);

// Asks a yes/no question on the console; true only for Y or y. Keys typed
// before the question are discarded. Ends the run when a termination signal
// arrives meanwhile.
bool ask_yes_no(std::string_view prompt);

}  // namespace run
