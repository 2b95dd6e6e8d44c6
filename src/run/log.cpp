#include "run/log.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "run/platform.h"
#include "run/run_state.h"

namespace run {

namespace {
// The console's last output, for leaving out repeated progress lines.
std::string g_last_console_output;
}  // namespace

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

void print(std::string_view text) {
    if (text.empty()) return;
    platform::console_write(text.data(), text.size());
    g_last_console_output.assign(text);
}

void print_progress(const std::string& line) {
    if (line == g_last_console_output) return;
    print(line);
}

void print_read_progress(unsigned long long remaining, unsigned long long total) {
    const unsigned long long done = total == 0 ? 0 : remaining * 100u / total;
    print_percent(static_cast<unsigned>(100u - done));
}

void print_percent(unsigned percent) { print_progress(format("%u%%\r", percent)); }

void print_pair_progress(unsigned outer, unsigned inner) {
    print_progress(format("%3u%%, %3u%%\r", outer, inner));
}

void fatal_exit(std::string_view message, unsigned code) {
    const unsigned low = code & 0xFFu;
    set_log_line(format("MGX: %.*s, Return Code = %u\n", static_cast<int>(message.size()),
                        message.data(), low));
    log_line();
    print_log_line();
    platform::exit_process(static_cast<int>(low));
}

void check_interrupt() {
    const int signal_number = platform::pending_signal();
    if (signal_number != 0) fatal_exit("Interrupted", 128u + static_cast<unsigned>(signal_number));
}

bool ask_yes_no(std::string_view prompt) {
    while (platform::key_waiting()) platform::read_key();
    print(prompt);
    const int key = platform::read_key();
    check_interrupt();
    const char answer = static_cast<char>(static_cast<unsigned>(key) & 0xDFu);
    print(std::string(1, answer) + "\n");
    return answer == 'Y';
}

}  // namespace run
