/*
 * Computes CRC-32 and CRC-16 bit by bit and searches for a text whose CRC-32 register ends at
 * zero. crc32 and text_with_zero_crc both build on crc32_register, which returns the register
 * before the final inversion.
 */
#include "support/checksums.h"

#include <algorithm>

namespace testsupport {

std::uint32_t crc32_register(std::span<const std::uint8_t> bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            // Bits leave at the low end, and the polynomial is mixed in only when the bit shifted
            // out was 1.
            crc = (crc & 1u) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        }
    }
    return crc;
}

std::uint32_t crc32_register(std::string_view bytes) {
    return crc32_register(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::uint32_t crc32(std::span<const std::uint8_t> bytes) { return ~crc32_register(bytes); }

std::uint16_t crc16(std::span<const std::uint8_t> bytes) {
    std::uint16_t crc = 0;
    for (std::uint8_t byte : bytes) {
        crc = static_cast<std::uint16_t>(crc ^ byte);
        for (int bit = 0; bit < 8; ++bit) {
            crc = static_cast<std::uint16_t>((crc & 1u) != 0 ? (crc >> 1) ^ 0xA001u : crc >> 1);
        }
    }
    return crc;
}

std::string text_with_zero_crc(const std::string& prefix) {
    auto allowed = [](char c) {
        const auto byte = static_cast<std::uint8_t>(c);
        return byte > 0x20 && byte < 0x7F && c != '-' && c != '~' && c != '.';
    };
    // The prefix is checked along with the rest, so it must hold allowed bytes only: a single
    // space in it would keep this loop from ending.
    for (unsigned n = 0;; ++n) {
        std::string text = prefix + std::to_string(n);
        const std::uint32_t crc = crc32_register(text);
        for (int shift = 0; shift < 32; shift += 8) {
            // Register 0x12345678 appends 78 56 34 12. Each byte cancels the register's low byte,
            // so eight shifts bring in zeros only, and after four bytes nothing is left.
            text.push_back(static_cast<char>((crc >> shift) & 0xFF));
        }
        if (std::all_of(text.begin(), text.end(), allowed)) return text;
    }
}

}  // namespace testsupport
