// Other ways to compute MGX's checksum (the CRC-32 of polynomial 0xEDB88320
// from 0xFFFFFFFF, not inverted at the end), timed against the one MGX uses
// (post::text_crc, slicing-by-16) and the landed one (baseline::text_crc).
#pragma once

#include <cstddef>
#include <cstdint>

namespace bench {

// Slicing-by-8: eight tables, eight bytes a step.
std::uint32_t crc_slicing_by_8(const std::uint8_t* bytes, std::size_t count);

// Whether this build has zlib (found by CMake); zlib_crc is then its crc32,
// complemented: zlib inverts at the start and at the end, MGX only at the start.
bool have_zlib();
std::uint32_t zlib_crc(const std::uint8_t* bytes, std::size_t count);

}  // namespace bench
