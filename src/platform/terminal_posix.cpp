#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/fd.h"
#include "platform/process.h"
#include "platform/terminal.h"

namespace platform {

namespace {

// The terminal's settings while a key is awaited; restored on every way out.
termios g_saved_terminal{};
bool g_terminal_raw = false;

void restore_terminal() {
    if (g_terminal_raw) {
        tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_terminal);
        g_terminal_raw = false;
    }
}

// The terminal is MGX's only while it runs in the terminal's foreground: a
// run started with '&' that touched it would be stopped ("tty output").
bool own_terminal() { return isatty(STDIN_FILENO) == 1 && tcgetpgrp(STDIN_FILENO) == getpgrp(); }

bool enter_raw_terminal() {
    if (!own_terminal()) return false;
    if (g_terminal_raw) return true;
    if (tcgetattr(STDIN_FILENO, &g_saved_terminal) != 0) return false;
    static bool registered = false;
    if (!registered) {
        std::atexit(restore_terminal);
        registered = true;
    }
    termios raw = g_saved_terminal;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    g_terminal_raw = true;
    return true;
}

bool input_ready() {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    return poll(&input, 1, 0) > 0 && (input.revents & POLLIN) != 0;
}

// Waits until a key or a termination signal is there.
void wait_for_key_or_signal() {
    pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {interrupt_descriptor(), POLLIN, 0}};
    while (pending_signal() == 0) {
        if (poll(watched, 2, -1) > 0 && (watched[0].revents & (POLLIN | POLLHUP)) != 0) return;
    }
}

}  // namespace

bool key_waiting() {
    if (!enter_raw_terminal()) return false;
    const bool ready = input_ready();
    restore_terminal();
    return ready;
}

namespace {

// One key from standard input, the terminal already raw when `terminal`.
int take_key(bool terminal) {
    int key = -1;
    while (pending_signal() == 0) {
        if (terminal) {
            wait_for_key_or_signal();
            if (pending_signal() != 0) break;
        }
        unsigned char byte = 0;
        const ssize_t got = read(STDIN_FILENO, &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got == 1) key = byte;
        break;
    }
    return key;
}

void write_all(int handle, const void* data, std::size_t count) {
    const auto* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t put = write(handle, bytes + done, count - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return;
        done += static_cast<std::size_t>(put);
    }
}

}  // namespace

namespace {

// The controlling terminal, opened for a question's text, or -1 when MGX does
// not hold it: a run in the background writing there would be stopped.
int open_question_terminal() {
    if (!own_terminal()) return -1;
    return open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
}

}  // namespace

KeyAnswer ask_key(std::string_view prompt) {
    const Fd terminal_out(open_question_terminal());
    const QuestionPlace place =
        terminal_out ? QuestionPlace::terminal : QuestionPlace::standard_error;
    const int shown_on = terminal_out ? terminal_out.get() : STDERR_FILENO;
    // Standard input on a terminal MGX does not own is no input: reading it
    // would stop the run.
    if (isatty(STDIN_FILENO) == 1 && !own_terminal()) {
        write_all(shown_on, prompt.data(), prompt.size());
        return {-1, place};
    }
    // Raw before the prompt appears: a key typed the moment it shows is then
    // the answer, not echoed by the terminal first.
    const bool terminal = enter_raw_terminal();
    while (terminal && input_ready()) {
        unsigned char discarded = 0;
        if (read(STDIN_FILENO, &discarded, 1) != 1) break;
    }
    write_all(shown_on, prompt.data(), prompt.size());
    const int key = take_key(terminal);
    restore_terminal();
    return {key, place};
}

void answer_write(QuestionPlace place, std::string_view text) {
    if (place == QuestionPlace::terminal) {
        const Fd terminal_out(open_question_terminal());
        if (terminal_out) {
            write_all(terminal_out.get(), text.data(), text.size());
            return;
        }
    }
    write_all(STDERR_FILENO, text.data(), text.size());
}

void console_write(const void* data, std::size_t count) { write_all(STDOUT_FILENO, data, count); }

void error_write(const void* data, std::size_t count) { write_all(STDERR_FILENO, data, count); }

bool console_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

}  // namespace platform
