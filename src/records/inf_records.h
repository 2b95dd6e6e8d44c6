// The INF file: a header, then one area record per message area.
//
//   InfHeader (1230 bytes)
//     0    header start      76  carried
//     76   login_name        43  text, compared with the to_name of messages
//     119  alias_name        43  text, compared likewise
//     162  header rest     1068  carried
//   InfArea (80 bytes)
//     0    area_number        6  decimal text, the key areas are merged by
//     6    description       74  carried whole (echo tag, title, flags)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "records/area_number.h"

namespace records {

constexpr std::size_t k_inf_login_name_offset = 76;
constexpr std::size_t k_inf_login_name_size = 43;
constexpr std::size_t k_inf_alias_name_offset = 119;
constexpr std::size_t k_inf_alias_name_size = 43;
constexpr std::size_t k_inf_header_rest_offset = 162;
constexpr std::size_t k_inf_header_size = 1230;
static_assert(k_inf_login_name_offset + k_inf_login_name_size == k_inf_alias_name_offset);
static_assert(k_inf_alias_name_offset + k_inf_alias_name_size == k_inf_header_rest_offset);
static_assert(k_inf_header_rest_offset < k_inf_header_size);

constexpr std::size_t k_area_number_offset = 0;
constexpr std::size_t k_area_description_offset = 6;
constexpr std::size_t k_area_description_size = 74;
constexpr std::size_t k_inf_area_size = 80;
static_assert(k_area_number_offset + k_area_number_size == k_area_description_offset);
static_assert(k_area_description_offset + k_area_description_size == k_inf_area_size);

using InfHeader = std::array<std::uint8_t, k_inf_header_size>;
using InfArea = std::array<std::uint8_t, k_inf_area_size>;

inline std::span<const std::uint8_t, k_inf_login_name_size> inf_login_name(
    const InfHeader& header) {
    return std::span(header).subspan<k_inf_login_name_offset, k_inf_login_name_size>();
}

inline std::span<const std::uint8_t, k_inf_alias_name_size> inf_alias_name(
    const InfHeader& header) {
    return std::span(header).subspan<k_inf_alias_name_offset, k_inf_alias_name_size>();
}

inline std::span<const std::uint8_t, k_area_number_size> inf_area_number(
    std::span<const std::uint8_t, k_inf_area_size> area) {
    return area.subspan<k_area_number_offset, k_area_number_size>();
}

}  // namespace records
