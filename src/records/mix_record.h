// The MIX file: one record per area that has messages in the packet.
//
//   MixRecord (14 bytes)
//     0   area_number      6  text, as in the INF area record
//     6   message_count    2  u16, the area's FTI records
//     8   personal_count   2  u16, the area's messages to the user
//     10  header_offset    4  u32, where the area's first FTI record lies;
//                             its message_count records follow without a gap
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "records/area_number.h"

namespace records {

constexpr std::size_t k_mix_area_number_offset = 0;
constexpr std::size_t k_mix_message_count_offset = 6;
constexpr std::size_t k_mix_personal_count_offset = 8;
constexpr std::size_t k_mix_header_offset_offset = 10;
constexpr std::size_t k_mix_record_size = 14;
static_assert(k_mix_area_number_offset + k_area_number_size == k_mix_message_count_offset);
static_assert(k_mix_message_count_offset + 2 == k_mix_personal_count_offset);
static_assert(k_mix_personal_count_offset + 2 == k_mix_header_offset_offset);
static_assert(k_mix_header_offset_offset + 4 == k_mix_record_size);

struct MixRecord {
    AreaNumber area_number{};
    std::uint16_t message_count = 0;
    std::uint16_t personal_count = 0;
    std::uint32_t header_offset = 0;
};

MixRecord decode_mix(std::span<const std::uint8_t, k_mix_record_size> bytes);
std::array<std::uint8_t, k_mix_record_size> encode_mix(const MixRecord& record);

}  // namespace records
