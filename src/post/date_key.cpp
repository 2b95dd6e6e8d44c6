#include "post/date_key.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "records/fti_record.h"

// What counts as a date. The text ends at the field's first NUL or after its 20 bytes;
// blanks may stand in front of it. It holds the day (one or two digits), the month (its
// English name or that name's first three letters, in any case) and the year, each pair
// separated by one or more blanks or by a single '-'; then one or more blanks and the time:
// the hour (one or two digits), ':', the minute (two digits) and, if given, ':' and the
// second (two digits). Behind the time the text ends, or a blank follows and whatever
// stands behind it (a time zone, a weekday) is not read. A two-digit year from 80 to 99 is
// 1980 to 1999 and one from 00 to 79 is 2000 to 2079; a year of three digits or more is
// taken as written (the field has no room for more than nine with a time behind them).
// The day must exist in its month of that year, the hour lie from 0 to 23, the minute and
// the second from 0 to 59.

namespace post {

namespace {
constexpr std::array<std::string_view, 12> k_month_names = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<std::uint64_t, 12> k_days_before_month = {0,   31,  59,  90,  120, 151,
                                                               181, 212, 243, 273, 304, 334};
constexpr std::uint64_t k_seconds_a_day = 86400;
constexpr std::size_t k_most_year_digits = 9;

// The date text and how far it has been read.
struct Reader {
    std::span<const std::uint8_t> text;
    std::size_t at = 0;

    bool next_is(std::uint8_t c) const { return at < text.size() && text[at] == c; }
};

bool is_digit(std::uint8_t c) { return c >= '0' && c <= '9'; }
std::uint8_t lower(std::uint8_t c) {
    return c >= 'A' && c <= 'Z' ? static_cast<std::uint8_t>(c - 'A' + 'a') : c;
}
bool is_letter(std::uint8_t c) { return lower(c) >= 'a' && lower(c) <= 'z'; }

struct Number {
    std::uint64_t value = 0;
    std::size_t digits = 0;
};

// A run of digits; none when there is no digit or more than `most` of them.
std::optional<Number> read_number(Reader& r, std::size_t most) {
    Number number;
    for (; r.at < r.text.size() && is_digit(r.text[r.at]); ++r.at) {
        if (++number.digits > most) return std::nullopt;
        number.value = number.value * 10 + (r.text[r.at] - std::uint64_t{'0'});
    }
    if (number.digits == 0) return std::nullopt;
    return number;
}

// Exactly two digits, their value at most `most`.
std::optional<std::uint64_t> read_two_digits(Reader& r, std::uint64_t most) {
    const std::optional<Number> number = read_number(r, 2);
    if (!number || number->digits != 2 || number->value > most) return std::nullopt;
    return number->value;
}

bool skip_blanks(Reader& r) {
    const std::size_t from = r.at;
    while (r.next_is(' ')) ++r.at;
    return r.at != from;
}

// What stands between day, month and year: one or more blanks, or a single '-'.
bool skip_separator(Reader& r) {
    if (!r.next_is('-')) return skip_blanks(r);
    ++r.at;
    return true;
}

// The month (0 to 11) that a run of letters names.
std::optional<std::size_t> read_month(Reader& r) {
    const std::size_t from = r.at;
    while (r.at < r.text.size() && is_letter(r.text[r.at])) ++r.at;
    const std::span<const std::uint8_t> word = r.text.subspan(from, r.at - from);
    for (std::size_t m = 0; m < k_month_names.size(); ++m) {
        const std::string_view name = k_month_names[m];
        if (word.size() != 3 && word.size() != name.size()) continue;
        if (std::equal(word.begin(), word.end(), name.begin(), [](std::uint8_t a, char b) {
                return lower(a) == lower(static_cast<std::uint8_t>(b));
            })) {
            return m;
        }
    }
    return std::nullopt;
}

std::optional<std::uint64_t> read_year(Reader& r) {
    const std::optional<Number> year = read_number(r, k_most_year_digits);
    if (!year || year->digits < 2) return std::nullopt;
    if (year->digits > 2) return year->value;
    return year->value + (year->value < 80 ? 2000 : 1900);
}

// The seconds from midnight to the time.
std::optional<std::uint64_t> read_time(Reader& r) {
    const std::optional<Number> hour = read_number(r, 2);
    if (!hour || hour->value > 23 || !r.next_is(':')) return std::nullopt;
    ++r.at;
    const std::optional<std::uint64_t> minute = read_two_digits(r, 59);
    if (!minute) return std::nullopt;
    std::optional<std::uint64_t> second = 0;
    if (r.next_is(':')) {
        ++r.at;
        second = read_two_digits(r, 59);
        if (!second) return std::nullopt;
    }
    if (r.at != r.text.size() && !r.next_is(' ')) return std::nullopt;
    return (hour->value * 60 + *minute) * 60 + *second;
}

bool is_leap_year(std::uint64_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

std::uint64_t days_in_month(std::uint64_t year, std::size_t month) {
    const std::uint64_t next = month == 11 ? 365 : k_days_before_month[month + 1];
    return next - k_days_before_month[month] + (month == 1 && is_leap_year(year) ? 1 : 0);
}

// The days from 1 January of the year 0, itself a leap year, to 1 January of `year`.
std::uint64_t days_before_year(std::uint64_t year) {
    return 365 * year + (year + 3) / 4 - (year + 99) / 100 + (year + 399) / 400;
}
}  // namespace

std::uint64_t date_key(std::span<const std::uint8_t> message_date) {
    std::span<const std::uint8_t> text =
        message_date.first(std::min(message_date.size(), records::k_fti_date_size));
    text =
        text.first(static_cast<std::size_t>(std::find(text.begin(), text.end(), 0) - text.begin()));

    Reader r{text};
    skip_blanks(r);
    const std::optional<Number> day = read_number(r, 2);
    if (!day || !skip_separator(r)) return k_invalid_date_key;
    const std::optional<std::size_t> month = read_month(r);
    if (!month || !skip_separator(r)) return k_invalid_date_key;
    const std::optional<std::uint64_t> year = read_year(r);
    if (!year || !skip_blanks(r)) return k_invalid_date_key;
    const std::optional<std::uint64_t> time = read_time(r);
    if (!time || day->value == 0 || day->value > days_in_month(*year, *month)) {
        return k_invalid_date_key;
    }

    const std::uint64_t leap_day = *month > 1 && is_leap_year(*year) ? 1 : 0;
    const std::uint64_t days =
        days_before_year(*year) + k_days_before_month[*month] + leap_day + day->value - 1;
    return days * k_seconds_a_day + *time;
}

}  // namespace post
