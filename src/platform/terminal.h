// The console: standard output, and keys typed on the terminal.
#pragma once

#include <cstddef>

namespace platform {

// Whether a keystroke waits (terminal only; never for other input).
bool key_waiting();
// Waits for one keystroke (terminal) or reads one byte (other input). Gives
// -1 at the end of the input, and at once when a termination signal has arrived.
int read_key();

// Writes bytes to standard output unbuffered.
void console_write(const void* data, std::size_t count);
// Writes bytes to standard error unbuffered.
void error_write(const void* data, std::size_t count);
// Whether standard output is a terminal.
bool console_is_terminal();

}  // namespace platform
