// The console: standard output, and keys typed on the terminal.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// Whether a keystroke waits (terminal only; never for other input).
bool key_waiting();
// Waits for one keystroke (terminal) or reads one byte (other input). Gives
// -1 at the end of the input, and at once when a termination signal has arrived.
int read_key();
// Discards the keys that wait, shows the prompt on standard output and waits
// for one key as read_key does; on a terminal, which stays raw from before the
// prompt to after the key, so a key typed at once is not echoed.
int ask_key(std::string_view prompt);

// Writes bytes to standard output unbuffered.
void console_write(const void* data, std::size_t count);
// Writes bytes to standard error unbuffered.
void error_write(const void* data, std::size_t count);
// Whether standard output is a terminal.
bool console_is_terminal();

}  // namespace platform
