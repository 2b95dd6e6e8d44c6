/*
 * Turns the current time and a file's modification time into local calendar time, as text or as a
 * LocalTime.
 */
#include <sys/stat.h>
#include <time.h>

#include "platform/clock.h"

namespace platform {

namespace {

std::string local_time_text(const char* pattern) {
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    // Both patterns give eight characters and a terminator, well within the buffer; strftime
    // leaves it undefined when the text does not fit.
    char text[32];
    strftime(text, sizeof text, pattern, &local);
    return text;
}

}  // namespace

std::string date_text() { return local_time_text("%m/%d/%y"); }
std::string time_text() { return local_time_text("%H:%M:%S"); }

std::optional<LocalTime> file_modified_local(int handle) {
    struct stat info {};
    if (fstat(handle, &info) != 0) return std::nullopt;
    tm local{};
    const time_t seconds = info.st_mtim.tv_sec;
    if (localtime_r(&seconds, &local) == nullptr) return std::nullopt;
    // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    return LocalTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                     local.tm_hour,        local.tm_min,     local.tm_sec};
}

}  // namespace platform
