// The FTI file: one header record per message.
//
//   FtiRecord (186 bytes)
//     0    sender          36  carried
//     36   to_name         36  text, compared with the INF's login and alias
//     72   subject         72  carried
//     144  message_date    20  text "DD Mon YY  HH:MM:SS", read by the sort
//     164  numbers          6  carried (message, reply-to, reply-at)
//     170  text_offset      4  u32, where the text lies in the DAT
//     174  text_length      4  u32, the text's length in bytes
//     178  trailer          8  carried (flags, origin zone, net, node)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "records/byte_order.h"

namespace records {

constexpr std::size_t k_fti_sender_offset = 0;
constexpr std::size_t k_fti_sender_size = 36;
constexpr std::size_t k_fti_to_name_offset = 36;
constexpr std::size_t k_fti_to_name_size = 36;
constexpr std::size_t k_fti_subject_offset = 72;
constexpr std::size_t k_fti_subject_size = 72;
constexpr std::size_t k_fti_date_offset = 144;
constexpr std::size_t k_fti_date_size = 20;
constexpr std::size_t k_fti_numbers_offset = 164;
constexpr std::size_t k_fti_numbers_size = 6;
constexpr std::size_t k_fti_text_offset_offset = 170;
constexpr std::size_t k_fti_text_length_offset = 174;
constexpr std::size_t k_fti_trailer_offset = 178;
constexpr std::size_t k_fti_trailer_size = 8;
constexpr std::size_t k_fti_record_size = 186;
static_assert(k_fti_sender_offset + k_fti_sender_size == k_fti_to_name_offset);
static_assert(k_fti_to_name_offset + k_fti_to_name_size == k_fti_subject_offset);
static_assert(k_fti_subject_offset + k_fti_subject_size == k_fti_date_offset);
static_assert(k_fti_date_offset + k_fti_date_size == k_fti_numbers_offset);
static_assert(k_fti_numbers_offset + k_fti_numbers_size == k_fti_text_offset_offset);
static_assert(k_fti_text_offset_offset + 4 == k_fti_text_length_offset);
static_assert(k_fti_text_length_offset + 4 == k_fti_trailer_offset);
static_assert(k_fti_trailer_offset + k_fti_trailer_size == k_fti_record_size);

using FtiRecord = std::array<std::uint8_t, k_fti_record_size>;
using FtiBytes = std::span<const std::uint8_t, k_fti_record_size>;

inline std::span<const std::uint8_t, k_fti_to_name_size> fti_to_name(FtiBytes record) {
    return record.subspan<k_fti_to_name_offset, k_fti_to_name_size>();
}

inline std::span<const std::uint8_t, k_fti_date_size> fti_message_date(FtiBytes record) {
    return record.subspan<k_fti_date_offset, k_fti_date_size>();
}

inline std::uint32_t fti_text_offset(FtiBytes record) {
    return get_le32(record, k_fti_text_offset_offset);
}

inline std::uint32_t fti_text_length(FtiBytes record) {
    return get_le32(record, k_fti_text_length_offset);
}

inline void set_fti_text_offset(std::span<std::uint8_t, k_fti_record_size> record,
                                std::uint32_t offset) {
    put_le32(record, k_fti_text_offset_offset, offset);
}

// The FTI record whose bytes start at `at` in a block of records.
inline FtiBytes fti_at(std::span<const std::uint8_t> block, std::size_t at) {
    return block.subspan(at).first<k_fti_record_size>();
}

}  // namespace records
