#include "post/text_crc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "support/checksums.h"

namespace {

std::uint32_t crc_of(const std::string& text) {
    return post::text_crc(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::vector<std::uint8_t> random_bytes(std::mt19937& random, std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random() & 0xFFu);
    return bytes;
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
    EXPECT_EQ(post::text_crc(bytes.data(), bytes.size()), testsupport::crc32_register(bytes));
}

// The table-driven checksum folds many bytes per step and the rest one by
// one; every length up to a few hundred bytes, at every alignment of the
// first byte, meets each way the two parts can split.
TEST(TextCrc, MatchesBitwiseCrcAtEveryLengthAndAlignment) {
    std::mt19937 random(20240611u);
    const std::vector<std::uint8_t> bytes = random_bytes(random, 400 + 16);
    for (std::size_t align = 0; align < 16; ++align) {
        for (std::size_t length = 0; length <= 400; ++length) {
            ASSERT_EQ(post::text_crc(bytes.data() + align, length),
                      testsupport::crc32_register(std::span(bytes).subspan(align, length)))
                << "length " << length << ", alignment " << align;
        }
    }
}

TEST(TextCrc, MatchesBitwiseCrcOnLargeRandomTexts) {
    std::mt19937 random(77u);
    for (const std::size_t length : {1000u, 4093u, 49151u, 65536u, 100003u}) {
        const std::vector<std::uint8_t> bytes = random_bytes(random, length);
        EXPECT_EQ(post::text_crc(bytes.data(), bytes.size()), testsupport::crc32_register(bytes))
            << "length " << length;
    }
    // Long runs of one byte value, as in a text of blanks or of zeros.
    for (const std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0xFF}, std::uint8_t{' '}}) {
        const std::vector<std::uint8_t> bytes(5000, value);
        EXPECT_EQ(post::text_crc(bytes.data(), bytes.size()), testsupport::crc32_register(bytes));
    }
}

}  // namespace
