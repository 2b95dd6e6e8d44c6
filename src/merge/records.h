// Blue Wave packet records as MGX reads and writes them. Only the named fields
// are interpreted; every other byte is carried unchanged.
//
//   InfHeader  1230 bytes: login_name at 76 (43), alias_name at 119 (43)
//   InfArea      80 bytes: area_number at 0 (6), description at 6 (74)
//   MixRecord    14 bytes: area_number 0 (6), message_count 6 (u16),
//                          personal_count 8 (u16), header_offset 10 (u32)
//   FtiRecord   186 bytes: to_name at 36 (36), message_date at 144 (20),
//                          text_offset 170 (u32), text_length 174 (u32)
//   XtiRecord     2 bytes: flags (0x04 personal), marks (0x08 duplicate)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace merge {

constexpr std::size_t k_inf_header_size = 1230;
constexpr std::size_t k_inf_login_name_offset = 76;
constexpr std::size_t k_inf_alias_name_offset = 119;
constexpr std::size_t k_inf_name_size = 43;
static_assert(k_inf_alias_name_offset + k_inf_name_size == 162);

constexpr std::size_t k_inf_area_size = 80;
constexpr std::size_t k_area_number_size = 6;
static_assert(k_area_number_size + 74 == k_inf_area_size);

constexpr std::size_t k_mix_record_size = 14;
constexpr std::size_t k_mix_message_count_offset = 6;
constexpr std::size_t k_mix_personal_count_offset = 8;
constexpr std::size_t k_mix_header_offset_offset = 10;
static_assert(k_mix_header_offset_offset + 4 == k_mix_record_size);

constexpr std::size_t k_fti_record_size = 186;
constexpr std::size_t k_fti_to_name_offset = 36;
constexpr std::size_t k_fti_name_size = 36;
constexpr std::size_t k_fti_date_offset = 144;
constexpr std::size_t k_fti_date_size = 20;
constexpr std::size_t k_fti_text_offset_offset = 170;
constexpr std::size_t k_fti_text_length_offset = 174;
static_assert(36 + k_fti_name_size + 72 == k_fti_date_offset);
static_assert(k_fti_date_offset + k_fti_date_size + 6 == k_fti_text_offset_offset);
static_assert(k_fti_text_length_offset + 4 + 8 == k_fti_record_size);

constexpr std::size_t k_xti_record_size = 2;
constexpr std::uint8_t k_xti_personal_flag = 0x04;
constexpr std::uint8_t k_xti_duplicate_mark = 0x08;

using InfHeader = std::array<std::uint8_t, k_inf_header_size>;
using InfArea = std::array<std::uint8_t, k_inf_area_size>;
using FtiRecord = std::array<std::uint8_t, k_fti_record_size>;
using AreaNumber = std::array<std::uint8_t, k_area_number_size>;

struct MixRecord {
    AreaNumber area_number{};
    std::uint16_t message_count = 0;
    std::uint16_t personal_count = 0;
    std::uint32_t header_offset = 0;
};

MixRecord decode_mix(std::span<const std::uint8_t, k_mix_record_size> bytes);
std::array<std::uint8_t, k_mix_record_size> encode_mix(const MixRecord& record);

std::uint32_t fti_text_offset(const FtiRecord& record);
std::uint32_t fti_text_length(const FtiRecord& record);
void set_fti_text_offset(FtiRecord& record, std::uint32_t offset);

// Time word then date word, DOS packed form. Earlier means a smaller date
// word, or an equal date word and a smaller time word.
struct FileStamp {
    std::uint16_t time = 0;
    std::uint16_t date = 0;
};
bool stamp_earlier(FileStamp a, FileStamp b);

// The leading decimal number of a text (after white space and an optional
// sign; no digits give 0), computed in 32 bits and taken modulo 65536.
std::uint16_t leading_number_low16(std::span<const std::uint8_t> text);

// The area key: the leading number of the area-number text, modulo 65536.
std::uint16_t area_key(std::span<const std::uint8_t> area_number);

// The area-number text up to its NUL (at most 6 bytes), for exact matching.
std::string area_number_text(std::span<const std::uint8_t> area_number);

}  // namespace merge
