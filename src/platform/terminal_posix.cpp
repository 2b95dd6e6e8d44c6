#include "platform/terminal.h"

#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/process.h"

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

bool enter_raw_terminal() {
    if (!isatty(STDIN_FILENO)) return false;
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

bool input_ready(int timeout_ms) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(STDIN_FILENO, &readable);
    timeval wait{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
    return select(STDIN_FILENO + 1, &readable, nullptr, nullptr, &wait) > 0;
}

}  // namespace

bool key_waiting() {
    if (!enter_raw_terminal()) return false;
    const bool ready = input_ready(0);
    restore_terminal();
    return ready;
}

int read_key() {
    const bool terminal = enter_raw_terminal();
    int key = -1;
    while (pending_signal() == 0) {
        if (terminal && !input_ready(50)) continue;
        unsigned char byte = 0;
        const ssize_t got = read(STDIN_FILENO, &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got == 1) key = byte;
        break;
    }
    restore_terminal();
    return key;
}

namespace {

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

void console_write(const void* data, std::size_t count) { write_all(STDOUT_FILENO, data, count); }

void error_write(const void* data, std::size_t count) { write_all(STDERR_FILENO, data, count); }

bool console_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

}  // namespace platform
