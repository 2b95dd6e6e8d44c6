#include "run/console.h"

#include "platform/terminal.h"
#include "run/format.h"
#include "run/interrupt.h"

namespace run {

namespace {

struct ConsoleMemory {
    bool show_progress = true;
    std::string last_progress;  // the last output when it was a progress line, else empty
};

ConsoleMemory g_console;

}  // namespace

void show_progress_lines(bool shown) { g_console.show_progress = shown; }

void forget_progress_line() { g_console.last_progress.clear(); }

void print(std::string_view text) {
    if (text.empty()) return;
    platform::console_write(text.data(), text.size());
    // Only a progress line can repeat the last output; every other text ends that.
    g_console.last_progress.clear();
}

void print_error(std::string_view text) {
    if (!text.empty()) platform::error_write(text.data(), text.size());
}

void print_progress(const std::string& line) {
    if (!g_console.show_progress || line == g_console.last_progress) return;
    platform::console_write(line.data(), line.size());
    g_console.last_progress = line;
}

void print_read_progress(unsigned long long remaining, unsigned long long total) {
    const unsigned long long done = total == 0 ? 0 : remaining * 100u / total;
    print_percent(static_cast<unsigned>(100u - done));
}

void print_percent(unsigned percent) { print_progress(format("%u%%\r", percent)); }

void print_pair_progress(unsigned outer, unsigned inner) {
    print_progress(format("%3u%%, %3u%%\r", outer, inner));
}

bool ask_yes_no(std::string_view prompt) {
    const platform::KeyAnswer answer = platform::ask_key(prompt);
    g_console.last_progress.clear();
    check_interrupt();
    // No answer at the end of the input: no, and no character to echo.
    if (answer.key < 0) {
        platform::answer_write(answer.place, "\n");
        return false;
    }
    const char letter = static_cast<char>(static_cast<unsigned>(answer.key) & 0xDFu);
    platform::answer_write(answer.place, std::string(1, letter) + "\n");
    return letter == 'Y';
}

}  // namespace run
