// The local date and time: for the log header and the stamps of files.
#pragma once

#include <optional>
#include <string>

namespace platform {

// A moment in local time, as a calendar shows it.
struct LocalTime {
    int year = 1980;  // full year
    int month = 1;    // 1 to 12
    int day = 1;      // 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Current local date as MM/DD/YY and time as HH:MM:SS.
std::string date_text();
std::string time_text();

// The local time at which an open file was last changed.
std::optional<LocalTime> file_modified_local(int handle);

}  // namespace platform
