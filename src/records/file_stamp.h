// The stamp an INF file is judged by when two packages describe one area:
// its time of last change as a DOS time word and date word.
#pragma once

#include <cstdint>

namespace records {

// Time word (bits 0-4 seconds / 2, 5-10 minute, 11-15 hour) then date word
// (bits 0-4 day, 5-8 month, 9-15 years since 1980).
struct FileStamp {
    std::uint16_t time = 0;
    std::uint16_t date = 0;
};

// Earlier means a smaller date word, or an equal date word and a smaller time
// word: the same as comparing year, month, day, hour, minute and seconds.
constexpr bool stamp_earlier(FileStamp a, FileStamp b) {
    if (a.date != b.date) return a.date < b.date;
    return a.time < b.time;
}

}  // namespace records
