#include "run/log.h"

#include "platform/files.h"
#include "run/console.h"

namespace run {

void log_only(std::string_view text) {
    // Opened and closed per message, so the log is whole up to the last line
    // however the process ends.
    const int handle = platform::open_file(k_log_file, platform::OpenMode::append_create, true);
    if (handle < 0) return;
    platform::write_file(handle, text.data(), text.size());
    platform::close_file(handle);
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
