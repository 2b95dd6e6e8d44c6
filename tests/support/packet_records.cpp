// INF header (1230): ver 0, readerfiles 1/5x13, loginname 76/43, aliasname 119/43, zone..point 184,
// sysop 192/41, systemname 235/65, record lengths 976..983, uses_upl_file 984, from_to_len 985,
// subject_len 986, packet_id 987/9. INF area (80): number 0/6, echotag 6/21, title 27/50,
// flags 77, network_type 79. MIX (14): number 0/6, count 6, personal 8, FTI offset 10.
// FTI (186): from 0/36, to 36/36, subject 72/72, date 144/20, msgnum 164, replyto 166,
// replyat 168, text offset 170, text length 174, flags 178, origin 180/182/184.
#include "support/packet_records.h"

#include <algorithm>

namespace testsupport {
namespace {

// Byte positions and widths inside the records, used by encoders and decoders alike. A wrong
// position would therefore still survive a round trip; only checks against literal positions, such
// as the test's read at 976, can reveal it.
constexpr std::size_t k_ver = 0;
// Slot i starts at 1 + i * 13, so the five slots fill bytes 1 to 65.
constexpr std::size_t k_reader_files = 1, k_reader_file_size = 13, k_reader_file_count = 5;
constexpr std::size_t k_login = 76, k_login_size = 43;
constexpr std::size_t k_alias = 119, k_alias_size = 43;
constexpr std::size_t k_zone = 184, k_net = 186, k_node = 188;
constexpr std::size_t k_sysop = 192, k_sysop_size = 41;
constexpr std::size_t k_system = 235, k_system_size = 65;
constexpr std::size_t k_uflags = 307;
constexpr std::size_t k_netmail_flags = 969;
constexpr std::size_t k_header_len = 976, k_area_len = 978, k_mix_len = 980, k_fti_len = 982;
constexpr std::size_t k_uses_upl = 984, k_from_to_len = 985, k_subject_len = 986;
constexpr std::size_t k_packet_id = 987, k_packet_id_size = 9;
// Used only by the check below: 1002 + 228 = 1230. The encoder leaves these bytes zero.
constexpr std::size_t k_reserved = 1002, k_reserved_size = 228;
static_assert(k_reserved + k_reserved_size == k_inf_header_size);

constexpr std::size_t k_area_number = 0, k_area_number_size = 6;
constexpr std::size_t k_echotag = 6, k_echotag_size = 21;
constexpr std::size_t k_title = 27, k_title_size = 50;
constexpr std::size_t k_area_flags = 77, k_network_type = 79;
// The network type is a single byte and the last of the record: 79 + 1 = 80.
static_assert(k_network_type + 1 == k_inf_area_size);

constexpr std::size_t k_mix_number = 0, k_mix_count = 6, k_mix_personal = 8, k_mix_offset = 10;
static_assert(k_mix_offset + 4 == k_mix_record_size);

// The from and to fields share one width; a name of 36 characters fills its field with no room for
// a NUL.
constexpr std::size_t k_from = 0, k_to = 36, k_name_size = 36;
constexpr std::size_t k_subject = 72, k_subject_size = 72;
constexpr std::size_t k_date = 144, k_date_size = 20;
constexpr std::size_t k_msgnum = 164, k_replyto = 166, k_replyat = 168;
constexpr std::size_t k_text_offset = 170, k_text_length = 174, k_flags = 178;
constexpr std::size_t k_orig_zone = 180, k_orig_net = 182, k_orig_node = 184;
// The last field has two bytes: 184 + 2 = 186.
static_assert(k_orig_node + 2 == k_fti_record_size);

// A reader takes any stored length below the record's own size as that size.
std::size_t effective_length(std::uint16_t stored, std::size_t minimum) {
    // With a minimum of 1230 a stored 0 gives 1230, while a stored 1300 stays 1300.
    return std::max<std::size_t>(stored, minimum);
}

}  // namespace

FileSet RawPacket::files(const std::string& id) const {
    // These four files are present even when their bytes are empty; the XTI and NewFiles.BW appear
    // only when they are set.
    FileSet set = {{id + ".INF", inf}, {id + ".MIX", mix}, {id + ".FTI", fti}, {id + ".DAT", dat}};
    if (xti) set[id + ".XTI"] = *xti;
    if (new_files) set["NewFiles.BW"] = *new_files;
    return set;
}

Bytes inf_header(const InfHeaderRecord& header) {
    // Starting from zeros leaves each field that is not written below at zero.
    Bytes bytes(k_inf_header_size, 0);
    bytes[k_ver] = header.version;
    // Names past the fifth are dropped. A sixth slot would start at byte 66 and run into the login
    // name at 76.
    for (std::size_t i = 0; i < header.reader_files.size() && i < k_reader_file_count; ++i) {
        put_text(bytes, k_reader_files + i * k_reader_file_size, k_reader_file_size,
                 header.reader_files[i]);
    }
    put_text(bytes, k_login, k_login_size, header.login);
    put_text(bytes, k_alias, k_alias_size, header.alias);
    // A fixed address, the same in each header; decode_inf_header does not read it back.
    put_le16(bytes, k_zone, 1);
    put_le16(bytes, k_net, 234);
    put_le16(bytes, k_node, 5);
    put_text(bytes, k_sysop, k_sysop_size, header.sysop);
    put_text(bytes, k_system, k_system_size, header.system_name);
    put_le16(bytes, k_uflags, header.user_flags);
    put_le16(bytes, k_netmail_flags, header.netmail_flags);
    // The stored lengths come from the caller, but the result keeps 1230 bytes whatever they say.
    // A test that stores a larger header length must add the extra bytes itself, because
    // decode_inf_areas starts at the stored length.
    put_le16(bytes, k_header_len, header.header_len);
    put_le16(bytes, k_area_len, header.area_len);
    put_le16(bytes, k_mix_len, header.mix_len);
    put_le16(bytes, k_fti_len, header.fti_len);
    bytes[k_uses_upl] = 1;
    bytes[k_from_to_len] = header.from_to_len;
    bytes[k_subject_len] = header.subject_len;
    put_text(bytes, k_packet_id, k_packet_id_size, header.packet_id);
    return bytes;
}

Bytes inf_area(const InfAreaRecord& area) {
    Bytes bytes(k_inf_area_size, 0);
    put_text(bytes, k_area_number, k_area_number_size, area.number);
    put_text(bytes, k_echotag, k_echotag_size, area.echotag);
    put_text(bytes, k_title, k_title_size, area.title);
    put_le16(bytes, k_area_flags, area.flags);
    bytes[k_network_type] = area.network_type;
    return bytes;
}

Bytes mix_record(const MixRecord& record) {
    Bytes bytes(k_mix_record_size, 0);
    // The area number has the same six-byte width here as in the INF area record, so one constant
    // serves both.
    put_text(bytes, k_mix_number, k_area_number_size, record.area_number);
    put_le16(bytes, k_mix_count, record.message_count);
    put_le16(bytes, k_mix_personal, record.personal_count);
    put_le32(bytes, k_mix_offset, record.header_offset);
    return bytes;
}

Bytes fti_record(const FtiRecord& record) {
    Bytes bytes(k_fti_record_size, 0);
    put_text(bytes, k_from, k_name_size, record.from);
    put_text(bytes, k_to, k_name_size, record.to);
    put_text(bytes, k_subject, k_subject_size, record.subject);
    put_text(bytes, k_date, k_date_size, record.date);
    put_le16(bytes, k_msgnum, record.msgnum);
    put_le16(bytes, k_replyto, record.replyto);
    put_le16(bytes, k_replyat, record.replyat);
    put_le32(bytes, k_text_offset, record.text_offset);
    put_le32(bytes, k_text_length, record.text_length);
    put_le16(bytes, k_flags, record.flags);
    put_le16(bytes, k_orig_zone, record.orig_zone);
    put_le16(bytes, k_orig_net, record.orig_net);
    put_le16(bytes, k_orig_node, record.orig_node);
    return bytes;
}

InfHeaderRecord decode_inf_header(std::span<const std::uint8_t> inf) {
    InfHeaderRecord header;
    // A file too short for a header gives a record with default values instead of an error, so a
    // caller that must tell the two apart has to check the size first.
    if (inf.size() < k_inf_header_size) {
        return header;
    }
    header.version = inf[k_ver];
    header.login = get_text(inf, k_login, k_login_size);
    header.alias = get_text(inf, k_alias, k_alias_size);
    header.sysop = get_text(inf, k_sysop, k_sysop_size);
    header.system_name = get_text(inf, k_system, k_system_size);
    header.packet_id = get_text(inf, k_packet_id, k_packet_id_size);
    header.header_len = get_le16(inf, k_header_len);
    header.area_len = get_le16(inf, k_area_len);
    header.mix_len = get_le16(inf, k_mix_len);
    header.fti_len = get_le16(inf, k_fti_len);
    header.user_flags = get_le16(inf, k_uflags);
    header.netmail_flags = get_le16(inf, k_netmail_flags);
    header.from_to_len = inf[k_from_to_len];
    header.subject_len = inf[k_subject_len];
    // Empty slots are skipped and the names close up: a name in slots 0 and 2 comes back as
    // entries 0 and 1, so the slot number is lost.
    for (std::size_t i = 0; i < k_reader_file_count; ++i) {
        std::string name =
            get_text(inf, k_reader_files + i * k_reader_file_size, k_reader_file_size);
        if (!name.empty()) header.reader_files.push_back(std::move(name));
    }
    return header;
}

std::vector<InfAreaRecord> decode_inf_areas(std::span<const std::uint8_t> inf) {
    std::vector<InfAreaRecord> areas;
    // Without a whole header the length fields cannot be read, so there are no areas.
    if (inf.size() < k_inf_header_size) {
        return areas;
    }
    // The lengths stored in the file decide where areas start and how far apart they lie, so
    // headers and area records longer than the known layout are stepped over correctly. Lengths
    // below 1230 and 80 are raised to those values, which also keeps the step from being zero and
    // the loop from running forever.
    const std::size_t start = effective_length(get_le16(inf, k_header_len), k_inf_header_size);
    const std::size_t step = effective_length(get_le16(inf, k_area_len), k_inf_area_size);
    // A record counts only when its full step fits. In a file of 1470 bytes with normal lengths
    // the areas are at 1230, 1310 and 1390; at a step of 100, a last record of just 80 bytes is
    // left out.
    for (std::size_t at = start; at + step <= inf.size(); at += step) {
        // Only the first 80 bytes are decoded; anything a longer record adds is ignored.
        areas.push_back(decode_inf_area(inf.subspan(at, k_inf_area_size)));
    }
    return areas;
}

InfAreaRecord decode_inf_area(std::span<const std::uint8_t> record) {
    // The record must hold at least 80 bytes, since the network type at byte 79 is read without a
    // check.
    return {get_text(record, k_area_number, k_area_number_size),
            get_text(record, k_echotag, k_echotag_size), get_text(record, k_title, k_title_size),
            get_le16(record, k_area_flags), record[k_network_type]};
}

std::vector<MixRecord> decode_mix(std::span<const std::uint8_t> mix) {
    std::vector<MixRecord> records;
    // Steps by the fixed 14 bytes, whatever record length the INF header states, and leaves out a
    // partial record at the end.
    for (std::size_t at = 0; at + k_mix_record_size <= mix.size(); at += k_mix_record_size) {
        records.push_back({get_text(mix, at + k_mix_number, k_area_number_size),
                           get_le16(mix, at + k_mix_count), get_le16(mix, at + k_mix_personal),
                           get_le32(mix, at + k_mix_offset)});
    }
    return records;
}

std::vector<FtiRecord> decode_fti(std::span<const std::uint8_t> fti) {
    std::vector<FtiRecord> records;
    // As in decode_mix, the step is the fixed record size and a partial record at the end is left
    // out.
    for (std::size_t at = 0; at + k_fti_record_size <= fti.size(); at += k_fti_record_size) {
        // Cutting out the record first lets the field positions be used as they are, counted from
        // the record's start.
        const auto record = fti.subspan(at, k_fti_record_size);
        records.push_back(
            {get_text(record, k_from, k_name_size), get_text(record, k_to, k_name_size),
             get_text(record, k_subject, k_subject_size), get_text(record, k_date, k_date_size),
             get_le16(record, k_msgnum), get_le16(record, k_replyto), get_le16(record, k_replyat),
             get_le32(record, k_text_offset), get_le32(record, k_text_length),
             get_le16(record, k_flags), get_le16(record, k_orig_zone), get_le16(record, k_orig_net),
             get_le16(record, k_orig_node)});
    }
    return records;
}

std::string message_text(std::span<const std::uint8_t> dat, const FtiRecord& record) {
    const std::size_t begin = record.text_offset;
    const std::size_t end = begin + record.text_length;
    // A text that does not lie wholly inside the DAT gives an empty string, just as a zero length
    // does, so the result alone does not tell them apart. The check must come before dat[begin] is
    // read.
    if (record.text_length == 0 || end > dat.size()) {
        return {};
    }
    // One space at most is removed: "  x" gives " x", and a text without a leading space comes
    // back whole.
    const std::size_t skip = dat[begin] == ' ' ? 1 : 0;
    return to_string(dat.subspan(begin + skip, end - begin - skip));
}

Bytes area_record(const std::string& number, const std::string& title) {
    // The same flags as the default of Area, and an echo tag made like that of one_area_packet:
    // number 5 gives AREA5.
    return inf_area(
        {.number = number, .echotag = "AREA" + number, .title = title, .flags = 0x0028});
}

Bytes inf_with_areas(const InfHeaderRecord& header, const std::vector<std::string>& numbers) {
    Bytes inf = inf_header(header);
    // Areas follow in the order given, and a repeated number gives a repeated record. Two numbers
    // make an INF of 1230 + 2 * 80 = 1390 bytes.
    for (const std::string& number : numbers) {
        const Bytes area = area_record(number, "area " + number);
        inf.insert(inf.end(), area.begin(), area.end());
    }
    return inf;
}

Bytes header_record(const std::string& to, std::uint32_t text_offset, std::uint32_t text_length,
                    unsigned tag) {
    // The tag marks several fields at once, so a record can be recognised after it has been moved.
    // Tag 4 gives "From 4", "Subject 4", msgnum 4, replyto 5, flags 12 and orig_node 11. The
    // numbers are cut to 16 bits, so large tags wrap around.
    const std::string name = std::to_string(tag);
    return fti_record({.from = "From " + name,
                       .to = to,
                       .subject = "Subject " + name,
                       .date = "01 Jan 97  10:00:00",
                       .msgnum = static_cast<std::uint16_t>(tag),
                       .replyto = static_cast<std::uint16_t>(tag + 1),
                       .text_offset = text_offset,
                       .text_length = text_length,
                       .flags = static_cast<std::uint16_t>(tag * 3),
                       .orig_node = static_cast<std::uint16_t>(tag + 7)});
}

Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes slice(const Bytes& bytes, std::size_t offset, std::size_t length) {
    // Nothing is checked here: offset + length must not exceed the size of bytes.
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                 bytes.begin() + static_cast<std::ptrdiff_t>(offset + length));
}

Bytes fti_at(const Bytes& fti, std::size_t k, std::uint32_t shift) {
    // k counts from 0, so k = 2 copies bytes 372 to 557. The copy alone is changed; fti stays as
    // it was.
    Bytes record = slice(fti, k * k_fti_record_size, k_fti_record_size);
    // Gives the header as it must look once its text lies shift bytes further on: offset 19 with a
    // shift of 100 becomes 119. The other fields keep their bytes.
    put_le32(record, k_text_offset, get_le32(record, k_text_offset) + shift);
    return record;
}

Bytes inf_header_of(const FileSet& packet, const std::string& id) {
    // The packet must contain <id>.INF with at least 1230 bytes, as slice does not check.
    return slice(packet.at(id + ".INF"), 0, k_inf_header_size);
}

Bytes inf_area_at(const FileSet& packet, std::size_t k, const std::string& id) {
    // Counts k from 0 and assumes the normal record lengths, so area 1 starts at 1230 + 80 = 1310.
    // Unlike decode_inf_areas it ignores the lengths stored in the header, so it suits only an INF
    // laid out with the normal ones.
    return slice(packet.at(id + ".INF"), k_inf_header_size + k_inf_area_size * k, k_inf_area_size);
}

}  // namespace testsupport
