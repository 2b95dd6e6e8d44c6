// The console: standard output, and keys typed on the terminal.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// Whether a keystroke waits (terminal only; never for other input).
bool key_waiting();

// Where a question was shown, so that its answer is shown there too.
enum class QuestionPlace { terminal, standard_error };

struct KeyAnswer {
    // The key (terminal) or the byte read (other input); -1 at the end of the
    // input, and at once when a termination signal has arrived.
    int key = -1;
    QuestionPlace place = QuestionPlace::standard_error;
};

// Discards the keys that wait, shows the prompt and waits for one key. The prompt goes to the
// controlling terminal when standard input is that terminal and MGX runs in its foreground, else to
// standard error, so that a redirected standard output never hides it; on a terminal, which stays
// raw from before the prompt to after the key, so a key typed at once is not echoed.
KeyAnswer ask_key(std::string_view prompt);
// Writes the echo of an answer where its question was shown.
void answer_write(QuestionPlace place, std::string_view text);

// Writes bytes to standard output unbuffered.
void console_write(const void* data, std::size_t count);
// Writes bytes to standard error unbuffered.
void error_write(const void* data, std::size_t count);
// Whether standard output is a terminal.
bool console_is_terminal();

}  // namespace platform
