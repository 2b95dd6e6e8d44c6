// The checksum of a normalised message text.
#pragma once

#include <cstddef>
#include <cstdint>

namespace post {

// CRC-32 (reflected, 0xEDB88320) from 0xFFFFFFFF, without the final
// inversion: the checksums are only compared with each other.
std::uint32_t text_crc(const std::uint8_t* bytes, std::size_t count);

}  // namespace post
