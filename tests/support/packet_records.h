// Single Blue Wave records encoded and decoded field by field, so that tests can make
// malformed packets and check what a merged packet holds. The layouts are written
// here from the format, independently of the program's records/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "support/bytes.h"
#include "support/files.h"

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
    // Door options (0x0008 GRAPHICS) and the netmail attributes allowed (0x0002 CRASH).
    std::uint16_t user_flags = 0x0008;
    std::uint16_t netmail_flags = 0x0002;
    // The longest From/To and Subject the host takes.
    std::uint8_t from_to_len = 35;
    std::uint8_t subject_len = 71;
    // readerfiles[5][13]: files the reader shows (a name starting "hello" or
    // "welcome" when the packet opens, "goodbye" when it closes).
    std::vector<std::string> reader_files{};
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

// A packet given file by file, for tests that lay out or damage every byte
// themselves; a file left empty is still there, an optional one unset is not.
struct RawPacket {
    Bytes inf{};
    Bytes mix{};
    Bytes fti{};
    Bytes dat{};
    std::optional<Bytes> xti{};
    std::optional<Bytes> new_files{};
    // <id>.INF, .MIX, .FTI, .DAT, .XTI and NewFiles.BW.
    FileSet files(const std::string& id = "MYBBS") const;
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
// One 80-byte area record.
InfAreaRecord decode_inf_area(std::span<const std::uint8_t> record);
std::vector<MixRecord> decode_mix(std::span<const std::uint8_t> mix);
std::vector<FtiRecord> decode_fti(std::span<const std::uint8_t> fti);

// The text an FTI record points at, without its leading space; empty when it lies outside dat.
std::string message_text(std::span<const std::uint8_t> dat, const FtiRecord& record);

// Shorthands for tests that lay out packets record by record.
// An area record titled `title`, echo tag "AREA<number>".
Bytes area_record(const std::string& number, const std::string& title);
// An INF: the header, then area_record(n, "area <n>") for each number.
Bytes inf_with_areas(const InfHeaderRecord& header, const std::vector<std::string>& numbers);
// An FTI record to `to` whose text lies at `text_offset`, `text_length` bytes
// long; `tag` tells records apart (sender "From <tag>", subject "Subject <tag>",
// message number and flags).
Bytes header_record(const std::string& to, std::uint32_t text_offset, std::uint32_t text_length,
                    unsigned tag);

// Bytes one after another.
Bytes joined(std::initializer_list<Bytes> parts);
// `length` bytes of `bytes` from `offset` on.
Bytes slice(const Bytes& bytes, std::size_t offset, std::size_t length);
// FTI record k of an FTI file, with `shift` added to its text offset.
Bytes fti_at(const Bytes& fti, std::size_t k, std::uint32_t shift = 0);
// The 1230-byte header of a packet's INF, and its area record k.
Bytes inf_header_of(const FileSet& packet, const std::string& id = "MYBBS");
Bytes inf_area_at(const FileSet& packet, std::size_t k, const std::string& id = "MYBBS");

}  // namespace testsupport
