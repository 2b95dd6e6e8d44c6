// The XTI file, the reader's status of each message: record k belongs to FTI
// record k of the same packet.
//
//   XtiRecord (2 bytes)
//     0  flags  1  bit 0x04: addressed to the user (set only in records MGX builds)
//     1  marks  1  bit 0x08: the duplicate mark; every other bit is kept
#pragma once

#include <cstddef>
#include <cstdint>

#include "records/fti_record.h"

namespace records {

constexpr std::size_t k_xti_flags_offset = 0;
constexpr std::size_t k_xti_marks_offset = 1;
constexpr std::size_t k_xti_record_size = 2;
static_assert(k_xti_marks_offset + 1 == k_xti_record_size);

constexpr std::uint8_t k_xti_personal_flag = 0x04;
constexpr std::uint8_t k_xti_duplicate_mark = 0x08;

// Where the reader record of the FTI record at `fti_offset` lies in the XTI.
constexpr std::uint64_t xti_offset_of(std::uint64_t fti_offset) {
    return fti_offset / k_fti_record_size * k_xti_record_size;
}

// A reader index is valid for an FTI file when both hold as many whole records.
constexpr bool xti_matches_fti(std::uint64_t fti_length, std::uint64_t xti_length) {
    return fti_length / k_fti_record_size == xti_length / k_xti_record_size;
}

}  // namespace records
