// The date key of a message header's 20-byte date field, whatever it holds.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>

#include "post/date_key.h"
#include "records/fti_record.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "date_key target: %s\n", what);
    std::abort();
}

struct Civil {
    std::uint64_t year;
    unsigned month;  // 1 to 12
    unsigned day;
};

// The date `days` days after 1 January of the year 0, by the era arithmetic of
// H. Hinnant's civil_from_days (eras of 400 years that begin on 1 March).
Civil civil_from_days(std::uint64_t days) {
    // The first 60 days (January and February of the leap year 0) lie before the
    // first era's March; the next era's count takes them in 400 years later.
    const std::uint64_t z = days + 146097 - 60;
    const std::uint64_t era = z / 146097;
    const std::uint64_t doe = z % 146097;
    const std::uint64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::uint64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::uint64_t mp = (5 * doy + 2) / 153;
    const auto day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
    const auto month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 - 400 + (month <= 2 ? 1 : 0), month, day};
}

std::uint64_t key_of_text(const char* text) {
    const std::size_t length = std::strlen(text);
    if (length > records::k_fti_date_size) fail("a written-out date does not fit the field");
    std::uint8_t field[records::k_fti_date_size] = {};
    std::memcpy(field, text, length);
    return post::date_key(field);
}

// A valid key names a date and time: written out again, in the shortest form that
// names them (never longer than the text it came from) and, where the year has
// two digits, in the Blue Wave form, it gives the same key.
void check_round_trip(std::uint64_t key) {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const Civil date = civil_from_days(key / 86400);
    const auto second_of_day = static_cast<unsigned>(key % 86400);
    const unsigned hour = second_of_day / 3600;
    const unsigned minute = second_of_day / 60 % 60;
    const unsigned second = second_of_day % 60;
    const bool two_digits = date.year >= 1980 && date.year <= 2079;
    const auto year = static_cast<unsigned long long>(two_digits ? date.year % 100 : date.year);
    char text[64];
    std::snprintf(text, sizeof text, two_digits ? "%u-%s-%02llu %u:%02u" : "%u-%s-%03llu %u:%02u",
                  date.day, months[date.month - 1], year, hour, minute);
    if (second != 0) std::snprintf(text + std::strlen(text), 8, ":%02u", second);
    if (key_of_text(text) != key) fail("a date written out again gives another key");
    if (two_digits) {
        std::snprintf(text, sizeof text, "%02u %s %02llu  %02u:%02u:%02u", date.day,
                      months[date.month - 1], year, hour, minute, second);
        if (key_of_text(text) != key) fail("the Blue Wave form of a date gives another key");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The field as a header holds it: the input cut or NUL-padded to 20 bytes,
    // in a block of exactly that size, so a read past it is caught.
    const auto field = std::make_unique<std::uint8_t[]>(records::k_fti_date_size);
    std::copy_n(data, std::min(size, records::k_fti_date_size), field.get());
    const std::span<const std::uint8_t> bytes(field.get(), records::k_fti_date_size);
    const std::uint64_t key = post::date_key(bytes);

    // The text ends at its first NUL or after 20 bytes, so the input as it
    // came, shorter or longer, has the same key.
    const auto exact = std::make_unique<std::uint8_t[]>(size);
    std::copy_n(data, size, exact.get());
    if (post::date_key(std::span<const std::uint8_t>(exact.get(), size)) != key) {
        fail("the key depends on bytes behind the field");
    }

    // A text without a ':' before its end has no time, so no date.
    const auto text_end = std::find(bytes.begin(), bytes.end(), 0);
    if (std::find(bytes.begin(), text_end, ':') == text_end) {
        if (key != post::k_invalid_date_key) fail("a text without a time gives a valid key");
        return 0;
    }
    if (key != post::k_invalid_date_key) check_round_trip(key);
    return 0;
}
