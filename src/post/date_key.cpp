#include "post/date_key.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "records/fti_record.h"

namespace post {

namespace {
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
}  // namespace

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

}  // namespace post
