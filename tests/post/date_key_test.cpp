#include "post/date_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "records/fti_record.h"

namespace {

using post::k_invalid_date_key;

// The seconds from 1 January of the year 0 to the Unix epoch (719,528 days), so that the
// expected keys below can be written as the Unix times that `date -u +%s` gives.
constexpr std::int64_t k_epoch = 62167219200;
constexpr std::uint64_t at(std::int64_t unix_seconds) {
    return static_cast<std::uint64_t>(k_epoch + unix_seconds);
}

// The 20-byte field of a header: the text, then NULs.
std::array<std::uint8_t, 20> field_of(const std::string& text) {
    std::array<std::uint8_t, 20> field{};
    std::memcpy(field.data(), text.data(), std::min(text.size(), field.size()));
    return field;
}

std::uint64_t key_of(const std::string& text) { return post::date_key(field_of(text)); }

struct Case {
    std::string text;
    std::uint64_t expected;
};

template <std::size_t N>
void check(const Case (&cases)[N]) {
    for (const Case& c : cases) EXPECT_EQ(key_of(c.text), c.expected) << '"' << c.text << '"';
}

constexpr std::uint64_t k_new_year_97 = at(852122096);  // 1997-01-01 12:34:56

TEST(DateKey, FormsOfTheDate) {
    const Case cases[] = {
        {"01 Jan 97  12:34:56", k_new_year_97},
        {"01 Jan 97 12:34:56", k_new_year_97},
        {"1 Jan 1997  12:34:56", k_new_year_97},
        {"  01 Jan 97 12:34:56", k_new_year_97},  // blanks in front
        {"01-Jan-97 12:34:56", k_new_year_97},
        {"01-Jan 97  12:34:56", k_new_year_97},
        {"27-Feb-2026 10:15", at(1772187300)},
        {"27-Feb-26 10:15:00", at(1772187300)},
        {"27 Feb 26  10:15:00", at(1772187300)},
        {"01 Jan 97  12:34", at(852122040)},  // no seconds
        {"01 Jan 97  1:05", at(852080700)},   // a one-digit hour
        // Behind a blank after the time nothing is read.
        {"01 Jan 97 12:34:56 Z", k_new_year_97},
        {"1 Jan 97 12:34 GMT", at(852122040)},
        {"27-Feb-26 10:15 +01", at(1772187300)},
    };
    check(cases);
}

TEST(DateKey, MonthNamesInAnyCaseShortOrFull) {
    const Case cases[] = {
        {"01 JAN 97  12:34:56", k_new_year_97},       {"01 jan 97  12:34:56", k_new_year_97},
        {"01 January 97 12:34", at(852122040)},       {"1 jAnUaRy 97 12:34", at(852122040)},
        {"01 May 97  00:00:00", at(862444800)},       {"01 may 97  00:00:00", at(862444800)},
        {"1 SEPTEMBER 97 0:00", at(873072000)},       {"01 Sep 97  00:00:00", at(873072000)},
        {"01 Sept 97  00:00:00", k_invalid_date_key}, {"01 Janu 97  00:00:00", k_invalid_date_key},
        {"01 Ja 97  00:00:00", k_invalid_date_key},   {"01 J4n 97  00:00:00", k_invalid_date_key},
        {"01 97  00:00:00", k_invalid_date_key},
    };
    check(cases);
}

TEST(DateKey, YearsOfTwoThreeAndMoreDigits) {
    const Case cases[] = {
        {"01 Jan 80  00:00:00", at(315532800)},
        {"01 Jan 1980 00:00", at(315532800)},
        {"31 Dec 79  23:59:59", at(3471292799)},  // 2079
        {"10 Mar 1997 00:00:00", at(857952000)},  // 20 bytes, no NUL
        {"01 Jan 999 00:00:00", at(-30641760000)},
        {"01 Jan 026 00:00:00", at(-61346678400)},  // the year 26, not 2026
        {"01 Jan 0001 00:00", at(-62135596800)},
        {"01 Jan 000 00:00:00", 0},
        {"01 Jan 7  00:00:00", k_invalid_date_key},  // one digit
    };
    check(cases);
    // The longest year that fits in the field with a time behind it; a four-hundred-year
    // cycle of the Gregorian calendar holds 146,097 days.
    EXPECT_EQ(key_of("1-Jan-123456789 0:00") - key_of("1-Jan-123456389 0:00"),
              std::uint64_t{146097} * 86400);
    EXPECT_EQ(key_of("1-Jan-1234567890 0:00"), k_invalid_date_key);
}

TEST(DateKey, DaysOfTheMonthAndLeapYears) {
    const Case cases[] = {
        {"29 Feb 2000 00:00", at(951782400)},        {"29 Feb 96  00:00:00", at(825552000)},
        {"29 Feb 2024 12:00", at(1709208000)},       {"29 Feb 1900 00:00", k_invalid_date_key},
        {"29 Feb 2100 00:00", k_invalid_date_key},   {"29 Feb 97  00:00:00", k_invalid_date_key},
        {"30 Apr 97  00:00:00", at(862358400)},      {"31 Apr 97  00:00:00", k_invalid_date_key},
        {"00 Jan 97  00:00:00", k_invalid_date_key}, {"00 Jan 94  00:00:00", k_invalid_date_key},
        {"32 Jan 97  00:00:00", k_invalid_date_key}, {"001 Jan 97 00:00:00", k_invalid_date_key},
    };
    check(cases);
}

TEST(DateKey, TimeOfDay) {
    const Case cases[] = {
        {"01 Jan 97  23:59:59", at(852163199)},       {"01 Jan 97  24:00:00", k_invalid_date_key},
        {"01 Jan 97  23:60:00", k_invalid_date_key},  {"01 Jan 97  23:59:60", k_invalid_date_key},
        {"01 Jan 97  012:00", k_invalid_date_key},    {"01 Jan 97  12:3", k_invalid_date_key},
        {"01 Jan 97  12:345", k_invalid_date_key},    {"01 Jan 97  12:34:5", k_invalid_date_key},
        {"01 Jan 97  12:34:", k_invalid_date_key},    {"01 Jan 97  12:", k_invalid_date_key},
        {"01 Jan 97  12", k_invalid_date_key},        {"01 Jan 97  -1:00", k_invalid_date_key},
        {"01 Jan 97  12:34:56x", k_invalid_date_key},  // not behind a blank
        {"01 Jan 97  12:34x", k_invalid_date_key},
    };
    check(cases);
}

TEST(DateKey, TooLittleOrMisplacedIsNoDate) {
    const Case cases[] = {
        {"", k_invalid_date_key},
        {"   ", k_invalid_date_key},
        {"07", k_invalid_date_key},
        {"01 Jan", k_invalid_date_key},
        {"01 Jan 97", k_invalid_date_key},
        {"01 Jan 97  ", k_invalid_date_key},
        {"Jan 97  12:00:00", k_invalid_date_key},
        {"01 Jan 97_12:00:00", k_invalid_date_key},
        {"01Jan 97  12:00:00", k_invalid_date_key},
        {"01--Jan-97 12:00", k_invalid_date_key},
        {"01 - Jan - 97 12:00", k_invalid_date_key},
        {"01-Jan-97-12:00", k_invalid_date_key},
        {"01\tJan 97  12:00:00", k_invalid_date_key},
        {"+1 Jan 97  12:00:00", k_invalid_date_key},
        {"2x Apr 97  1h:2m:3s", k_invalid_date_key},
    };
    check(cases);
}

TEST(DateKey, ReadsOnlyTheTwentyBytesOfTheField) {
    // A field without a NUL: the header bytes behind it are digits that must not
    // join the seconds.
    std::array<std::uint8_t, 22> header{};
    std::memcpy(header.data(), "01 Jan 1997 12:34:5678", 22);
    EXPECT_EQ(post::date_key(std::span<const std::uint8_t>(header.data(), 20)), k_new_year_97);
    // A NUL inside the field ends the text.
    std::array<std::uint8_t, 20> field{};
    std::memcpy(field.data(), "01 Jan 97  12:34", 16);
    std::memcpy(field.data() + 17, "56", 2);
    EXPECT_EQ(post::date_key(field), at(852122040));
    field = {};
    std::memcpy(field.data(), "01 Jan 97", 9);
    std::memcpy(field.data() + 10, " 12:34:56", 9);
    EXPECT_EQ(post::date_key(field), k_invalid_date_key);
}

// The key as it was when every year from 2003 on counted as 2002, unchanged: kept to
// show that the dates it was made for keep their order.
namespace folded {
constexpr std::array<std::string_view, 12> k_month_names = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct Token {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool present = false;
};

constexpr int k_no_delimiter = -1;

// Splits like a delimiter-set tokenizer whose set holds `delimiter` (or
// nothing): skips delimiters, ends the token at the next delimiter and
// consumes it; at the end of the text there is no token.
Token next_token(std::span<const std::uint8_t> text, std::size_t& next, int delimiter) {
    std::size_t begin = next;
    while (begin < text.size() && text[begin] == delimiter) ++begin;
    if (begin >= text.size()) {
        next = text.size();
        return Token{};
    }
    std::size_t end = begin;
    while (end < text.size() && text[end] != delimiter) ++end;
    next = end < text.size() ? end + 1 : end;
    return Token{begin, end, true};
}

// Decimal after optional white space and sign, up to the first non-digit; no
// digits give 0. A missing token reads as an empty one. Overlong digit runs
// wrap modulo 2^32 rather than clamp.
std::uint32_t token_number(std::span<const std::uint8_t> text, const Token& token) {
    std::size_t p = token.begin;
    const std::size_t end = token.present ? token.end : token.begin;
    while (p < end && (text[p] == ' ' || (text[p] >= '\t' && text[p] <= '\r'))) ++p;
    bool negative = false;
    if (p < end && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
    std::uint32_t value = 0;
    for (; p < end && text[p] >= '0' && text[p] <= '9'; ++p) value = value * 10u + (text[p] - '0');
    return negative ? 0u - value : value;
}

// The whole token must equal a name, letter case counting. A token that names
// no month, or a missing one, counts as January: the date is still ordered by
// its other fields, and the key stays inside the range of proper months.
std::uint32_t token_month(std::span<const std::uint8_t> text, const Token& token) {
    if (!token.present || token.end - token.begin != 3) return 0;
    const std::uint8_t* word = text.data() + token.begin;
    for (std::uint32_t m = 0; m < k_month_names.size(); ++m) {
        const std::string_view name = k_month_names[m];
        if (word[0] == static_cast<std::uint8_t>(name[0]) &&
            word[1] == static_cast<std::uint8_t>(name[1]) &&
            word[2] == static_cast<std::uint8_t>(name[2])) {
            return m;
        }
    }
    return 0;
}

std::uint32_t date_key(std::span<const std::uint8_t> message_date) {
    // The field need not hold a NUL: the text ends at its first NUL or after 20 bytes.
    std::span<const std::uint8_t> text =
        message_date.first(std::min(message_date.size(), records::k_fti_date_size));
    text =
        text.first(static_cast<std::size_t>(std::find(text.begin(), text.end(), 0) - text.begin()));

    std::size_t next = 0;
    const Token day_token = next_token(text, next, ' ');
    const Token month_token = next_token(text, next, ' ');
    const Token year_token = next_token(text, next, ' ');
    // The hour token begins with the second blank behind the year, which the
    // number reading skips; so one blank or two give the same key.
    const Token hour_token = next_token(text, next, ':');
    const Token minute_token = next_token(text, next, ':');
    const Token second_token = next_token(text, next, k_no_delimiter);

    // Day token 00 gives day -1, which wraps: the key then lies a day below
    // the month's first, or far above every proper date in January 1994.
    const std::uint32_t day = token_number(text, day_token) - 1u;
    const std::uint32_t month = token_month(text, month_token);
    std::uint32_t year = token_number(text, year_token);
    // Two-digit years from 1994 to 2002 count 0 to 8; everything else is 8.
    if (year < 80) year += 100;
    if (year > 93) year -= 94;
    if (year > 8) year = 8;
    const std::uint32_t hour = token_number(text, hour_token);
    const std::uint32_t minute = token_number(text, minute_token);
    const std::uint32_t second = token_number(text, second_token);

    return ((((year * 12u + month) * 31u + day) * 24u + hour) * 60u + minute) * 60u + second;
}

}  // namespace folded

std::uint32_t folded_key(const std::string& text) { return folded::date_key(field_of(text)); }

// Every pair of the dates is ordered alike by both keys.
void expect_same_order(const std::vector<std::string>& dates) {
    for (const std::string& a : dates) {
        for (const std::string& b : dates) {
            ASSERT_NE(key_of(a), k_invalid_date_key) << a;
            EXPECT_EQ(folded_key(a) < folded_key(b), key_of(a) < key_of(b)) << a << " / " << b;
            EXPECT_EQ(folded_key(a) == folded_key(b), key_of(a) == key_of(b)) << a << " / " << b;
        }
    }
}

TEST(DateKey, DatesOf1994To2001KeepTheOrderOfTheFoldedKey) {
    // The valid dates of 1994 to 2001 that the tests of the folded key used.
    expect_same_order({"01 Jan 97  12:34:56", "01 Jan 97 12:34:56", "31 Dec 95  23:59:59",
                       "15 Jun 98  07:08:09", "01 Mar 97  00:00:00", "10 Oct 94 01:02:03",
                       "10 Oct 95 01:02:03", "10 Oct 99 01:02:03", "10 Oct 00 01:02:03",
                       "10 Oct 01 01:02:03"});
    // And a few hundred more, in the Blue Wave form, across those years.
    std::mt19937 random(1994u);
    auto below = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    std::vector<std::string> dates;
    for (int i = 0; i < 400; ++i) {
        const unsigned year = 94 + below(8);
        const unsigned month = below(12);
        const unsigned leap = month == 1 && year % 4 == 0 ? 1 : 0;
        char text[32];
        std::snprintf(text, sizeof text, "%02u %s %02u  %02u:%02u:%02u",
                      1 + below(days[month] + leap), months[month], year % 100, below(24),
                      below(60), below(60));
        dates.push_back(text);
    }
    dates.push_back("29 Feb 96  00:00:00");
    dates.push_back("29 Feb 00  23:59:59");
    dates.push_back("01 Mar 00  00:00:00");
    expect_same_order(dates);
}

}  // namespace
