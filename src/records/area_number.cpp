/*
 * Converts between an area-number field and its number: parsing wraps to 16 bits, while the text
 * form keeps the exact characters, so "07" and "7" share a key but differ as text.
 */
#include "records/area_number.h"

#include <algorithm>

namespace records {

std::uint16_t leading_number_low16(std::span<const std::uint8_t> text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    // Past the end this gives 0, which is no space, sign or digit, so the loops below stop there
    // without their own bounds checks.
    auto at = [&](std::size_t k) -> std::uint8_t { return k < n ? text[k] : 0; };
    while (at(i) == ' ' || (at(i) >= '\t' && at(i) <= '\r')) ++i;
    bool negative = false;
    if (at(i) == '+' || at(i) == '-') {
        negative = at(i) == '-';
        ++i;
    }
    std::uint32_t value = 0;
    while (at(i) >= '0' && at(i) <= '9') {
        value = value * 10u + static_cast<std::uint32_t>(at(i) - '0');
        ++i;
    }
    // Unsigned wrap-around keeps the low 16 bits right: "-1" becomes 0xFFFFFFFF and gives 65535.
    if (negative) value = 0u - value;
    return static_cast<std::uint16_t>(value & 0xFFFFu);
}

std::uint16_t area_key(std::span<const std::uint8_t> area_number) {
    return leading_number_low16(
        area_number.first(std::min(area_number.size(), k_area_number_size)));
}

std::string area_number_text(std::span<const std::uint8_t> area_number) {
    std::string text;
    for (std::size_t i = 0; i < area_number.size() && i < k_area_number_size; ++i) {
        if (area_number[i] == 0) break;
        text.push_back(static_cast<char>(area_number[i]));
    }
    return text;
}

AreaNumber area_number_of(std::uint16_t number) {
    // At most five digits, so the text always keeps its NUL.
    AreaNumber text{};
    std::size_t length = 0;
    char digits[5];
    unsigned rest = number;
    // The body runs once even for 0, giving "0"; digits come lowest first, so 120 is collected as
    // "021" and reversed below.
    do {
        digits[length++] = static_cast<char>('0' + rest % 10u);
        rest /= 10u;
    } while (rest != 0);
    for (std::size_t i = 0; i < length; ++i) {
        text[i] = static_cast<std::uint8_t>(digits[length - 1 - i]);
    }
    return text;
}

}  // namespace records
