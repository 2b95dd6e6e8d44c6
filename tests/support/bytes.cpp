/*
 * Appends values to a growing byte vector, lowest byte first whatever the host's byte order. Wider
 * fields are built from narrower ones: u32 of 0x12345678 passes 0x5678 and then 0x1234 to u16,
 * giving 78 56 34 12.
 */
#include "support/bytes.h"

namespace testsupport {

void ByteWriter::u8(std::uint8_t value) { data_.push_back(value); }

void ByteWriter::u16(std::uint16_t value) {
    u8(static_cast<std::uint8_t>(value & 0xFF));
    u8(static_cast<std::uint8_t>(value >> 8));
}

void ByteWriter::u32(std::uint32_t value) {
    u16(static_cast<std::uint16_t>(value & 0xFFFF));
    u16(static_cast<std::uint16_t>(value >> 16));
}

// Adds neither a length nor a closing NUL; a format that needs one must write it itself.
void ByteWriter::text(std::string_view value) {
    data_.insert(data_.end(), value.begin(), value.end());
}

void ByteWriter::bytes(std::span<const std::uint8_t> value) {
    data_.insert(data_.end(), value.begin(), value.end());
}

}  // namespace testsupport
