/*
 * Packs local calendar time into the two 16-bit words of a DOS stamp, holding the year to what
 * seven bits can carry.
 */
#include "platform/dos_stamp.h"

#include <cstdint>

namespace platform {

records::FileStamp dos_stamp_of(const LocalTime& time) {
    constexpr int k_first_year = 1980;
    constexpr int k_last_year = k_first_year + 127;  // seven bits of years
    if (time.year < k_first_year) {
        // Month and day count from 1, so the earliest date word is 33, not 0.
        return records::FileStamp{0, static_cast<std::uint16_t>((1u << 5) | 1u)};
    }
    const int year = time.year > k_last_year ? k_last_year : time.year;
    records::FileStamp stamp;
    // Halving the seconds fits them in five bits: 13:45:31 packs as 26624 + 1440 + 15 = 28079, and
    // reads back as 13:45:30.
    stamp.time =
        static_cast<std::uint16_t>((time.hour << 11) | (time.minute << 5) | (time.second / 2));
    stamp.date =
        static_cast<std::uint16_t>(((year - k_first_year) << 9) | (time.month << 5) | time.day);
    return stamp;
}

std::optional<records::FileStamp> file_dos_stamp(int handle) {
    const std::optional<LocalTime> modified = file_modified_local(handle);
    if (!modified) return std::nullopt;
    return dos_stamp_of(*modified);
}

}  // namespace platform
