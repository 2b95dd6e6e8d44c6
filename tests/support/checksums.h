// The checksums the archive formats put in their headers.
#pragma once

#include <cstdint>
#include <span>

namespace testsupport {

// CRC-32 as ZIP, ARJ and RAR use it (reflected polynomial 0xEDB88320).
std::uint32_t crc32(std::span<const std::uint8_t> bytes);

// CRC-16 as LHA uses it (reflected polynomial 0xA001, start 0).
std::uint16_t crc16(std::span<const std::uint8_t> bytes);

}  // namespace testsupport
