// DOS file stamps: a local time packed into a time word and a date word.
#pragma once

#include <optional>

#include "platform/clock.h"
#include "records/file_stamp.h"

namespace platform {

// Packs a local time (2-second resolution). Years before 1980 give
// 1980-01-01 00:00:00; years past 2107 are held at 2107.
records::FileStamp dos_stamp_of(const LocalTime& time);

// The stamp of an open file's last change, or nothing when it cannot be read.
std::optional<records::FileStamp> file_dos_stamp(int handle);

}  // namespace platform
