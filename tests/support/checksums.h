// The checksums the archive formats put in their headers and the one duplicate
// marking compares, each written here once, bit by bit, as a reference that
// owes nothing to the program's table-driven code.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace testsupport {

// The CRC-32 register (reflected polynomial 0xEDB88320, started at 0xFFFFFFFF)
// after the bytes, not inverted: the checksum of a normalised message text.
std::uint32_t crc32_register(std::span<const std::uint8_t> bytes);
std::uint32_t crc32_register(std::string_view bytes);

// CRC-32 as ZIP, ARJ and RAR use it: the register inverted.
std::uint32_t crc32(std::span<const std::uint8_t> bytes);

// CRC-16 as LHA uses it (reflected polynomial 0xA001, start 0).
std::uint16_t crc16(std::span<const std::uint8_t> bytes);

// A text of `prefix`, a number and four more bytes whose register is 0 (a
// register followed by its own four bytes, lowest first, becomes 0). Every byte
// is above 0x20 and below 0x7F and none is '-', '~' or '.', so normalising
// keeps the text whole and finds no tear line or tagline in it.
std::string text_with_zero_crc(const std::string& prefix);

}  // namespace testsupport
