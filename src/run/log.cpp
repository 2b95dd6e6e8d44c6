#include "run/log.h"

#include <optional>

#include "platform/files.h"
#include "run/console.h"

namespace run {

namespace {

// The log, opened at the first message and kept for the run. Every message is
// one write at its end, never held in this process, so the log is whole up
// to the last line however the process ends.
struct OpenLog {
    int handle = -1;
    bool tried = false;
};
OpenLog g_log;

// A link would append to whatever it names, and a FIFO or device is no log.
// A log that cannot be written (read-only, a full disk) stays silent.
void open_log() {
    g_log.tried = true;
    g_log.handle = platform::open_file(k_log_file, platform::OpenMode::append_create, false);
    if (g_log.handle >= 0) return;
    const std::optional<platform::EntryKind> kind = platform::entry_kind(k_log_file);
    if (kind && *kind != platform::EntryKind::regular) {
        print_error("MGX.LOG is not a regular file, nothing is logged\n");
    }
}

}  // namespace

void log_only(std::string_view text) {
    if (!g_log.tried) open_log();
    if (g_log.handle < 0) return;
    platform::write_file(g_log.handle, text.data(), text.size());
}

void close_log() {
    if (g_log.handle >= 0) platform::close_file(g_log.handle);
    g_log = {};
}

void log_and_print(std::string_view text) {
    log_only(text);
    print(text);
}

void announce_end(const RunEnd& end) {
    const bool logged = end_is_logged(end.status);
    if (!end.detail.empty()) {
        if (logged) log_only(end.detail);
        print(end.detail);
    }
    const std::string line = end_line(end);
    if (logged) log_only(line);
    // A failure must reach the terminal even when the output goes to a file.
    if (status_code(end) == 0) {
        print(line);
    } else {
        print_error(line);
    }
}

}  // namespace run
