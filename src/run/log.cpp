#include "run/log.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"
#include "run/console.h"
#include "run/paths.h"
#include "run/run_state.h"

namespace run {

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string text;
    if (needed > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(needed) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), fmt, args);
        text.assign(buffer.data(), static_cast<std::size_t>(needed));
    }
    va_end(args);
    return text;
}

void set_log_line(std::string text) { g_run.log_line = std::move(text); }

void log_line() {
    // Opened and closed per message, so the log is whole up to the last line
    // however the process ends.
    const int handle = platform::open_file(k_log_file, platform::OpenMode::append_create, true);
    if (handle < 0) return;
    platform::write_file(handle, g_run.log_line.data(), g_run.log_line.size());
    platform::close_file(handle);
}

void log_only(std::string text) {
    set_log_line(std::move(text));
    log_line();
}

void log_and_print(std::string text) {
    log_only(std::move(text));
    print_log_line();
}

void print_log_line() { print(g_run.log_line); }

namespace {

void announce_end(std::string_view message, unsigned low) {
    set_log_line(format("MGX: %.*s, Return Code = %u\n", static_cast<int>(message.size()),
                        message.data(), low));
    log_line();
    // A failure must reach the terminal even when the output goes to a file.
    if (low == 0) {
        print_log_line();
    } else {
        print_error(g_run.log_line);
    }
}

}  // namespace

void fatal_exit(std::string_view message, unsigned code) {
    const unsigned low = code & 0xFFu;
    announce_end(message, low);
    platform::exit_process(static_cast<int>(low));
}

void check_interrupt() {
    const int signal_number = platform::pending_signal();
    if (signal_number == 0) return;
    announce_end("Interrupted", 128u + static_cast<unsigned>(signal_number));
    platform::end_by_signal(signal_number);
}

}  // namespace run
