#include "post/date_key.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// The key of a date given as already folded fields (day counted from 0).
constexpr std::uint32_t key(std::uint32_t year, std::uint32_t month, std::uint32_t day,
                            std::uint32_t hour, std::uint32_t minute, std::uint32_t second) {
    return ((((year * 12u + month) * 31u + day) * 24u + hour) * 60u + minute) * 60u + second;
}

// The 20-byte field of a header: the text, then NULs.
std::uint32_t key_of(const std::string& text) {
    std::array<std::uint8_t, 20> field{};
    std::memcpy(field.data(), text.data(), std::min(text.size(), field.size()));
    return post::date_key(field);
}

TEST(DateKey, ExampleKey) {
    EXPECT_EQ(key_of("01 Jan 97  12:34:56"), 96467696u);
    EXPECT_EQ(key_of("01 Jan 97  12:34:56"), key(3, 0, 0, 12, 34, 56));
}

TEST(DateKey, FieldsAndSpacing) {
    struct Case {
        const char* text;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"01 Jan 97 12:34:56", key(3, 0, 0, 12, 34, 56)},  // one blank before the hour
        {"31 Dec 95  23:59:59", key(1, 11, 30, 23, 59, 59)},
        {"15 Jun 98  07:08:09", key(4, 5, 14, 7, 8, 9)},
        // Day 00 is the day before the first: here the 31st of February.
        {"00 Mar 97  10:00:00", key(3, 1, 30, 10, 0, 0)},
        {"00 Jan 94  00:00:00", 4294967296u - 86400u},
        // Names match whole and with case; an unknown name counts as January.
        {"01 mar 97  00:00:00", key(3, 0, 0, 0, 0, 0)},
        {"01 MAR 97  00:00:00", key(3, 0, 0, 0, 0, 0)},
        {"01 March 97  00:00:00", key(3, 0, 0, 0, 0, 0)},
        {"01 Mar 97  00:00:00", key(3, 2, 0, 0, 0, 0)},
        // Missing tokens read as empty ones: numbers 0, month January.
        {"05 Feb 96", key(2, 1, 4, 0, 0, 0)},
        {"05 Feb 96  11", key(2, 1, 4, 11, 0, 0)},
        {"", key(6, 0, 0xFFFFFFFFu, 0, 0, 0)},
        {"   ", key(6, 0, 0xFFFFFFFFu, 0, 0, 0)},
        {"07", key(6, 0, 6, 0, 0, 0)},
        // Numbers stop at the first non-digit.
        {"2x Apr 97  1h:2m:3s", key(3, 3, 1, 1, 2, 3)},
    };
    for (const Case& c : cases) EXPECT_EQ(key_of(c.text), c.expected) << c.text;
}

TEST(DateKey, YearFolding) {
    struct Case {
        const char* year;
        std::uint32_t folded;
    };
    const Case cases[] = {
        {"94", 0}, {"95", 1}, {"99", 5}, {"00", 6}, {"01", 7},   {"02", 8},   {"03", 8},
        {"50", 8}, {"79", 8}, {"80", 8}, {"93", 8}, {"1997", 8}, {"2001", 8},
    };
    for (const Case& c : cases) {
        // One blank before the hour, so that a four-digit year still fits the field.
        EXPECT_EQ(key_of(std::string("10 Oct ") + c.year + " 01:02:03"),
                  key(c.folded, 9, 9, 1, 2, 3))
            << c.year;
    }
}

TEST(DateKey, ReadsOnlyTheTwentyBytesOfTheField) {
    // A field without a NUL: the header byte behind it is a digit that must not
    // join the seconds.
    std::array<std::uint8_t, 22> header{};
    std::memcpy(header.data(), "01 Jan 97  12:34:5678", 21);
    EXPECT_EQ(post::date_key(std::span<const std::uint8_t>(header.data(), 20)),
              key(3, 0, 0, 12, 34, 567));
    // A NUL inside the field ends the text.
    std::array<std::uint8_t, 20> field{};
    std::memcpy(field.data(), "01 Jan 97  12:34", 16);
    std::memcpy(field.data() + 17, "99", 2);
    EXPECT_EQ(post::date_key(field), key(3, 0, 0, 12, 34, 0));
}

}  // namespace
