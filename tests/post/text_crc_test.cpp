#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "post/text_crc.h"

namespace {

std::uint32_t crc_of(const std::string& text) {
    return post::text_crc(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

TEST(TextCrc, KnownValues) {
    EXPECT_EQ(crc_of(""), 0xFFFFFFFFu);
    EXPECT_EQ(crc_of("abc"), 0xCADBBE3Du);
    // The complement of the well-known CRC-32 check value 0xCBF43926.
    EXPECT_EQ(crc_of("123456789"), 0x340BC6D9u);
    EXPECT_EQ(crc_of("a"), ~0xE8B7BE43u);
}

TEST(TextCrc, MatchesBitwiseCrcOverEveryByteValue) {
    std::vector<std::uint8_t> bytes;
    for (unsigned i = 0; i < 512; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 7u + 3u));
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::uint8_t b : bytes) {
        c ^= b;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1u) != 0 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    }
    EXPECT_EQ(post::text_crc(bytes.data(), bytes.size()), c);
}

}  // namespace
