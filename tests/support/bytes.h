// Byte vectors and little-endian field access for the records tests build and inspect.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;

inline Bytes to_bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline std::string to_string(std::span<const std::uint8_t> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

inline std::uint16_t get_le16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

inline std::uint32_t get_le32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(get_le16(bytes, offset)) |
           (static_cast<std::uint32_t>(get_le16(bytes, offset + 2)) << 16);
}

inline void put_le16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value) {
    bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void put_le32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value) {
    put_le16(bytes, offset, static_cast<std::uint16_t>(value & 0xFFFF));
    put_le16(bytes, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

// Copies text into a fixed field; a text that fills the field gets no NUL, as in a damaged record.
inline void put_text(std::span<std::uint8_t> bytes, std::size_t offset, std::size_t size,
                     std::string_view text) {
    for (std::size_t i = 0; i < size; ++i) {
        bytes[offset + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0;
    }
}

// Reads a fixed field up to its first NUL.
inline std::string get_text(std::span<const std::uint8_t> bytes, std::size_t offset,
                            std::size_t size) {
    std::string text;
    for (std::size_t i = 0; i < size && bytes[offset + i] != 0; ++i) {
        text.push_back(static_cast<char>(bytes[offset + i]));
    }
    return text;
}

// Appends little-endian fields one after another, for archive headers. The
// members are compiled out of line (bytes.cpp): inlined into a caller that
// builds a header from many small fields, gcc 12 at -O2 and above loses track
// of the vector's growth and reports writes past its end (-Wstringop-overflow).
class ByteWriter {
  public:
    void u8(std::uint8_t value);
    void u16(std::uint16_t value);
    void u32(std::uint32_t value);
    void text(std::string_view value);
    void bytes(std::span<const std::uint8_t> value);
    std::size_t size() const { return data_.size(); }
    Bytes& data() { return data_; }

  private:
    Bytes data_;
};

}  // namespace testsupport
