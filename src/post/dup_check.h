// Duplicate marking in the finished merged packet.
#pragma once

#include <cstddef>
#include <cstdint>

namespace post {

// Sets the duplicate mark in the reader record of every message whose
// normalised text repeats an earlier message of its area.
void mark_duplicates();
// Normalises a text of `length` bytes in place and gives the checksum of what
// is left; no byte behind the text is read or written.
std::uint32_t normalise_text(std::uint8_t* buffer, std::size_t length);
// CRC-32 (reflected, 0xEDB88320) from 0xFFFFFFFF, without the final inversion.
std::uint32_t text_crc(const std::uint8_t* bytes, std::size_t count);

}  // namespace post
