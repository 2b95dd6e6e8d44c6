/*
 * Converts a MIX record between its packed bytes and the struct one field at a time, so that
 * neither struct padding nor the host's byte order reaches the file.
 */
#include "records/mix_record.h"

#include <algorithm>

#include "records/byte_order.h"

namespace records {

MixRecord decode_mix(std::span<const std::uint8_t, k_mix_record_size> bytes) {
    MixRecord record;
    std::copy_n(bytes.begin() + k_mix_area_number_offset, k_area_number_size,
                record.area_number.begin());
    // Low byte first: bytes 2C 01 at offset 6 give a message_count of 300.
    record.message_count = get_le16(bytes, k_mix_message_count_offset);
    record.personal_count = get_le16(bytes, k_mix_personal_count_offset);
    record.header_offset = get_le32(bytes, k_mix_header_offset_offset);
    return record;
}

std::array<std::uint8_t, k_mix_record_size> encode_mix(const MixRecord& record) {
    // The four fields below cover all 14 bytes, so no zero from this initialiser is left as
    // filler.
    std::array<std::uint8_t, k_mix_record_size> bytes{};
    std::copy_n(record.area_number.begin(), k_area_number_size,
                bytes.begin() + k_mix_area_number_offset);
    put_le16(bytes, k_mix_message_count_offset, record.message_count);
    put_le16(bytes, k_mix_personal_count_offset, record.personal_count);
    put_le32(bytes, k_mix_header_offset_offset, record.header_offset);
    return bytes;
}

}  // namespace records
