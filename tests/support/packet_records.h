// Single Blue Wave records encoded and decoded field by field, so that tests can make
// malformed packets and check what a merged packet holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "support/bytes.h"

namespace testsupport {

inline constexpr std::size_t k_inf_header_size = 1230;
inline constexpr std::size_t k_inf_area_size = 80;
inline constexpr std::size_t k_mix_record_size = 14;
inline constexpr std::size_t k_fti_record_size = 186;
inline constexpr std::size_t k_xti_record_size = 2;

// The INF header fields tests care about; everything else is filled like a real door would.
struct InfHeaderRecord {
    std::string login = "John Doe";
    std::string alias{};
    std::string sysop = "Sam Sysop";
    std::string system_name = "My BBS";
    std::string packet_id = "MYBBS";
    std::uint8_t version = 3;
    std::uint16_t header_len = 1230;
    std::uint16_t area_len = 80;
    std::uint16_t mix_len = 14;
    std::uint16_t fti_len = 186;
    bool operator==(const InfHeaderRecord&) const = default;
};

struct InfAreaRecord {
    std::string number{};
    std::string echotag{};
    std::string title{};
    std::uint16_t flags = 0;
    std::uint8_t network_type = 0;
    bool operator==(const InfAreaRecord&) const = default;
};

struct MixRecord {
    std::string area_number{};
    std::uint16_t message_count = 0;
    std::uint16_t personal_count = 0;
    std::uint32_t header_offset = 0;
    bool operator==(const MixRecord&) const = default;
};

struct FtiRecord {
    std::string from{};
    std::string to{};
    std::string subject{};
    std::string date{};
    std::uint16_t msgnum = 0;
    std::uint16_t replyto = 0;
    std::uint16_t replyat = 0;
    std::uint32_t text_offset = 0;
    std::uint32_t text_length = 0;
    std::uint16_t flags = 0;
    std::uint16_t orig_zone = 0;
    std::uint16_t orig_net = 0;
    std::uint16_t orig_node = 0;
    bool operator==(const FtiRecord&) const = default;
};

// Text fields are cut to their field size; a text that fills its field has no NUL.
Bytes inf_header(const InfHeaderRecord& header);
Bytes inf_area(const InfAreaRecord& area);
Bytes mix_record(const MixRecord& record);
Bytes fti_record(const FtiRecord& record);

// Decoders read whole records only and ignore a trailing partial one, as readers do.
InfHeaderRecord decode_inf_header(std::span<const std::uint8_t> inf);
// Area records start at the header length stored in the INF (1230 when it says less).
std::vector<InfAreaRecord> decode_inf_areas(std::span<const std::uint8_t> inf);
std::vector<MixRecord> decode_mix(std::span<const std::uint8_t> mix);
std::vector<FtiRecord> decode_fti(std::span<const std::uint8_t> fti);

// The text an FTI record points at, without its leading space; empty when it lies outside dat.
std::string message_text(std::span<const std::uint8_t> dat, const FtiRecord& record);

}  // namespace testsupport
