// The INF file: a header, then one area record per message area.
//
//   InfHeader (1230 bytes)
//     0    header start      76  carried
//     76   login_name        43  text, compared with the to_name of messages
//     119  alias_name        43  text, compared likewise
//     162  header rest     1068  carried
//   InfArea (80 bytes)
//     0    area_number        6  decimal text: the area's place in the list
//     6    description       74  carried whole
//       6  echo_tag          21  text: the area's name, the same in every package
//       27 title and flags   53
#pragma once

#include <algorithm>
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
constexpr std::size_t k_area_echo_tag_offset = 6;
constexpr std::size_t k_area_echo_tag_size = 21;
static_assert(k_area_echo_tag_offset == k_area_description_offset);
static_assert(k_area_echo_tag_offset + k_area_echo_tag_size < k_inf_area_size);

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

inline void set_inf_area_number(std::span<std::uint8_t, k_inf_area_size> area,
                                std::span<const std::uint8_t, k_area_number_size> number) {
    std::copy(number.begin(), number.end(), area.subspan<k_area_number_offset>().begin());
}

inline std::span<const std::uint8_t, k_area_echo_tag_size> inf_area_echo_tag(
    std::span<const std::uint8_t, k_inf_area_size> area) {
    return area.subspan<k_area_echo_tag_offset, k_area_echo_tag_size>();
}

}  // namespace records
