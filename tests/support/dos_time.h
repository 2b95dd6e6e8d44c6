// The fixed timestamp every hand-written archive member carries: 01 Jan 1997 12:34:56.
#pragma once

#include <cstdint>

namespace testsupport {

// DOS date in the high word, DOS time in the low word, as ZIP, ARJ, LHA 0 and RAR store it.
inline constexpr std::uint16_t k_dos_date = ((1997 - 1980) << 9) | (1 << 5) | 1;
inline constexpr std::uint16_t k_dos_time = (12 << 11) | (34 << 5) | (56 / 2);
inline constexpr std::uint32_t k_dos_stamp = (std::uint32_t{k_dos_date} << 16) | k_dos_time;
// The same moment as Unix time (UTC), for LHA level 2.
inline constexpr std::uint32_t k_unix_stamp = 852122096;

}  // namespace testsupport
