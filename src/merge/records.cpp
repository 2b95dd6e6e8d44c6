/*
 * Converts MIX records between their packed bytes and a struct, reads and patches text fields of
 * FTI records in place, and orders file stamps. An area number serves in two forms: area_key
 * reduces it to 16 bits, while area_number_text keeps its characters, so different texts that
 * share a key can still be told apart.
 */
#include "merge/records.h"

#include "run/byte_order.h"

namespace merge {

MixRecord decode_mix(std::span<const std::uint8_t, k_mix_record_size> bytes) {
    MixRecord record;
    for (std::size_t i = 0; i < k_area_number_size; ++i) record.area_number[i] = bytes[i];
    record.message_count = run::get_le16(bytes, k_mix_message_count_offset);
    record.personal_count = run::get_le16(bytes, k_mix_personal_count_offset);
    record.header_offset = run::get_le32(bytes, k_mix_header_offset_offset);
    return record;
}

std::array<std::uint8_t, k_mix_record_size> encode_mix(const MixRecord& record) {
    std::array<std::uint8_t, k_mix_record_size> bytes{};
    for (std::size_t i = 0; i < k_area_number_size; ++i) bytes[i] = record.area_number[i];
    run::put_le16(bytes, k_mix_message_count_offset, record.message_count);
    run::put_le16(bytes, k_mix_personal_count_offset, record.personal_count);
    run::put_le32(bytes, k_mix_header_offset_offset, record.header_offset);
    return bytes;
}

std::uint32_t fti_text_offset(const FtiRecord& record) {
    return run::get_le32(record, k_fti_text_offset_offset);
}

std::uint32_t fti_text_length(const FtiRecord& record) {
    return run::get_le32(record, k_fti_text_length_offset);
}

void set_fti_text_offset(FtiRecord& record, std::uint32_t offset) {
    run::put_le32(record, k_fti_text_offset_offset, offset);
}

// Date decides first and time breaks ties; equal stamps give false in both directions.
bool stamp_earlier(FileStamp a, FileStamp b) {
    if (a.date != b.date) return a.date < b.date;
    return a.time < b.time;
}

std::uint16_t area_key(std::span<const std::uint8_t> area_number) {
    return leading_number_low16(area_number);
}

std::uint16_t leading_number_low16(std::span<const std::uint8_t> text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    // Positions past the end read as 0, which ends each loop below, so the text needs no
    // terminator.
    auto at = [&](std::size_t k) -> std::uint8_t { return k < n ? text[k] : 0; };
    while (at(i) == ' ' || (at(i) >= '\t' && at(i) <= '\r')) ++i;
    bool negative = false;
    if (at(i) == '+' || at(i) == '-') {
        negative = at(i) == '-';
        ++i;
    }
    std::uint32_t value = 0;
    while (at(i) >= '0' && at(i) <= '9') {
        // Wrapping at 32 bits leaves the low 16 bits right. 70000 gives 4464, -1 gives 65535, and
        // text without digits gives 0.
        value = value * 10u + static_cast<std::uint32_t>(at(i) - '0');
        ++i;
    }
    if (negative) value = 0u - value;
    return static_cast<std::uint16_t>(value & 0xFFFFu);
}

std::string area_number_text(std::span<const std::uint8_t> area_number) {
    std::string text;
    for (std::size_t i = 0; i < area_number.size() && i < k_area_number_size; ++i) {
        // Stops at the first zero byte but keeps blanks and leading zeros, so 7 and 007 differ
        // here though both have key 7.
        if (area_number[i] == 0) break;
        text.push_back(static_cast<char>(area_number[i]));
    }
    return text;
}

}  // namespace merge
