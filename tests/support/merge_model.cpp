/*
 * Works out in memory the packet that merging several packages should give. Model takes the
 * packages one by one: each merge first settles the list of areas, then gathers messages, and
 * finish puts the result together. With no area chosen, headers and texts are kept whole and
 * shared out among the areas at the end; with one chosen, its messages are copied at once. A
 * non-zero exit code stops all later merging. The resulting packet can be reordered, marked and
 * written out again as a set of files.
 */
#include "support/merge_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>

#include "support/packet_records.h"

namespace testsupport {
namespace {

// These two offsets lie in the INF header; the to, subject and text offsets lie in an FTI record,
// and the echo tag follows the six-byte number in an INF area record.
constexpr std::size_t k_login_offset = 76;
constexpr std::size_t k_alias_offset = 119;
constexpr std::size_t k_name_field = 43;
constexpr std::size_t k_to_offset = 36;
constexpr std::size_t k_to_size = 36;
constexpr std::size_t k_subject_offset = 72;
constexpr std::size_t k_subject_size = 72;
constexpr std::size_t k_text_offset = 170;
constexpr std::size_t k_text_length = 174;
constexpr std::uint8_t k_personal_flag = 0x04;
constexpr std::uint8_t k_duplicate_mark = 0x08;
constexpr std::size_t k_echo_tag_offset = 6;
constexpr std::size_t k_echo_tag_size = 21;
// Passing one of these three limits ends the run: a 65531st area with exit code 245, a 65517th
// usable MIX record with 247, and more than 65535 messages in one area with 248.
constexpr std::size_t k_max_areas = 65530;
constexpr std::size_t k_max_mix_records = 65516;
constexpr std::uint32_t k_max_count = 65535;

// Only ASCII a to z change, whatever the locale; bytes above 127 stay as they are.
char folded(std::uint8_t c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); }

// The file of the packet named `name` as an unpacker leaves it: the exact
// spelling when there, else the first whose name is the same with a to z folded.
const Bytes* find_file(const FileSet& files, const std::string& name) {
    if (const auto exact = files.find(name); exact != files.end()) return &exact->second;
    for (const auto& [stored, bytes] : files) {
        if (stored.size() == name.size() &&
            std::equal(stored.begin(), stored.end(), name.begin(), [](char a, char b) {
                return folded(static_cast<std::uint8_t>(a)) == folded(static_cast<std::uint8_t>(b));
            })) {
            return &bytes;
        }
    }
    return nullptr;
}

// The text of a NUL-padded field.
std::string field_text(std::span<const std::uint8_t> field) {
    std::string text;
    for (const std::uint8_t c : field) {
        // A field with no NUL is taken at its full width.
        if (c == 0) break;
        text.push_back(static_cast<char>(c));
    }
    return text;
}

// The leading number of an area-number text, as atoi would read it, in 32 bits
// and modulo 65536.
std::uint16_t area_key(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');
    }
    // Unsigned arithmetic wraps by definition: "-1" becomes 4294967295 and so key 65535, "65537"
    // gives key 1, and a text without digits gives 0.
    if (negative) value = 0u - value;
    return static_cast<std::uint16_t>(value & 0xFFFFu);
}

// `length` bytes of `from` starting at `offset`, zero bytes where it has none.
Bytes slice_padded(const Bytes& from, std::uint64_t offset, std::uint64_t length) {
    Bytes out(static_cast<std::size_t>(length), 0);
    // The sum is made in 64 bits, so an offset and length read from 32-bit fields cannot wrap
    // round to the start of the data.
    for (std::uint64_t i = 0; i < length && offset + i < from.size(); ++i) {
        out[static_cast<std::size_t>(i)] = from[static_cast<std::size_t>(offset + i)];
    }
    return out;
}

// A to_name names the user when it equals the INF name over the 36 characters
// of the field, up to a NUL that both have at the same place; an INF name that
// is empty or all blanks there is no name and names nobody.
bool names_user(std::span<const std::uint8_t> to_name, std::span<const std::uint8_t> name) {
    const auto compared = name.first(k_to_size);
    const auto text_end = std::find(compared.begin(), compared.end(), std::uint8_t{0});
    // An empty name leaves an empty range, for which all_of is true, so it is turned away here
    // together with the blank one.
    if (std::all_of(compared.begin(), text_end, [](std::uint8_t c) { return c == ' '; })) {
        return false;
    }
    for (std::size_t i = 0; i < k_to_size; ++i) {
        if (folded(to_name[i]) != folded(name[i])) return false;
        // The line above has shown both bytes equal, so both names end here and whatever follows
        // the NUL does not count.
        if (to_name[i] == 0) return true;
    }
    return true;
}

// The reader records a package brings: its own when they match its FTI record
// for record, else one made from the names for each whole FTI record.
Bytes reader_records(const Bytes* xti, const Bytes& fti, const Bytes& header) {
    const std::size_t records = fti.size() / k_fti_record_size;
    // Only the record counts are compared. The package's bytes come back uncut, with any partial
    // record at the end, which merge trims off.
    if (xti != nullptr && xti->size() / k_xti_record_size == records) return *xti;
    const auto login = std::span(header).subspan(k_login_offset, k_name_field);
    const auto alias = std::span(header).subspan(k_alias_offset, k_name_field);
    Bytes made;
    for (std::size_t r = 0; r < records; ++r) {
        const auto to_name = std::span(fti).subspan(r * k_fti_record_size + k_to_offset, k_to_size);
        const bool personal = names_user(to_name, login) || names_user(to_name, alias);
        // The first byte holds the flags and the second starts clear; mark_duplicates sets its
        // mark in that second byte.
        made.push_back(personal ? k_personal_flag : 0);
        made.push_back(0);
    }
    return made;
}

using AreaRecord = std::array<std::uint8_t, k_inf_area_size>;

std::string number_of(const AreaRecord& record) { return field_text(std::span(record).first(6)); }

// Areas are told apart by this value and not by the text, so "7" and "007" are the same area
// number.
std::uint16_t key_of(const AreaRecord& record) { return area_key(number_of(record)); }

// The echo tag as written, and in the form two packages are compared by.
std::string tag_of(const AreaRecord& record) {
    return field_text(std::span(record).subspan(k_echo_tag_offset, k_echo_tag_size));
}
std::string folded_tag_of(const AreaRecord& record) {
    std::string tag = tag_of(record);
    for (char& c : tag) c = folded(static_cast<std::uint8_t>(c));
    return tag;
}

// A merged area; its place in `areas_` is its creation order.
struct Node {
    // Belongs to the package that last supplied the whole record. INF stamps 0 and 1 both give 0,
    // while -1 and -2 both give -1, so stamps within one step count as equal.
    long long stamp = 0;  // in two-second steps
    AreaRecord record{};
};

// One MIX record: a run of `count` FTI records starting at header_offset. It refers to its area by
// index and not by number, because a later package may renumber the area while its place in
// `areas_` stays the same.
struct MixEntry {
    std::size_t node_index;
    Bytes number;
    std::uint32_t count;
    std::uint32_t personal;
    std::uint64_t header_offset;  // in the FTI of all packages so far
};

// A MIX record cut down to the FTI records wholly inside the first `fti_length` bytes.
bool clip(MixEntry& entry, std::uint64_t fti_length) {
    // The comparison comes first because the unsigned subtraction would wrap for an offset past
    // the end. With room for 3 records, a count of 5 is cut to 3 and a personal count of 4 to 3 as
    // well.
    const std::uint64_t room = entry.header_offset >= fti_length
                                   ? 0
                                   : (fti_length - entry.header_offset) / k_fti_record_size;
    if (room < entry.count) {
        entry.count = static_cast<std::uint32_t>(room);
        entry.personal = std::min(entry.personal, entry.count);
    }
    // False tells the caller that nothing is left and the record is to be skipped.
    return entry.count != 0;
}

// The node index is 0 only until merge has looked up the area. The offset is still relative to the
// package's own FTI.
MixEntry read_mix_record(std::span<const std::uint8_t> record) {
    return {0, Bytes(record.begin(), record.begin() + 6), get_le16(record, 6), get_le16(record, 8),
            get_le32(record, 10)};
}

// Call merge once for each package in merge order, then finish once, since finish moves the result
// out. Areas are added and changed but never removed, which keeps the indices held elsewhere
// valid.
class Model {
  public:
    Model(const ModelSwitches& switches, const std::string& id) : switches_(switches), id_(id) {
        out_.reader_index = switches.reader_index;
    }

    // A package that lacks one of the four main files, or whose INF is shorter than its header, is
    // passed over and not counted. After an error the call does nothing.
    void merge(const ModelPackage& package) {
        if (out_.exit_code != 0) return;
        const Bytes* inf = find_file(package.files, id_ + ".INF");
        const Bytes* mix = find_file(package.files, id_ + ".MIX");
        const Bytes* fti = find_file(package.files, id_ + ".FTI");
        const Bytes* dat = find_file(package.files, id_ + ".DAT");
        if (inf == nullptr || mix == nullptr || fti == nullptr || dat == nullptr ||
            inf->size() < k_inf_header_size) {
            return;
        }
        ++out_.packages_merged;
        // Each merged package overwrites the header, so the packet ends up with that of the last
        // one.
        header_.assign(inf->begin(), inf->begin() + static_cast<std::ptrdiff_t>(k_inf_header_size));
        // Floor division, so that stamps before the reference moment keep their order.
        const long long stamp =
            package.inf_stamp >= 0 ? package.inf_stamp / 2 : -((1 - package.inf_stamp) / 2);
        // Areas must be settled before the MIX records are read, because those are looked up by
        // the numbers the areas carry after this package.
        merge_areas(*inf, stamp);
        if (out_.exit_code != 0) return;
        const Bytes* xti = find_file(package.files, id_ + ".XTI");
        if (switches_.area != 0) {
            copy_chosen_area(*mix, *fti, *dat, xti);
            return;
        }
        // Taken before the texts are appended: with 1000 bytes already there, a text at offset 20
        // of this package is found at 1020 in the merged DAT.
        const auto dat_base = static_cast<std::uint32_t>(out_.dat.size());
        out_.dat.insert(out_.dat.end(), dat->begin(), dat->end());
        const std::uint64_t fti_base = fti_.size();
        // A partial record at the end is left out, so the next package's headers start on a record
        // boundary and record positions can be found by division.
        const std::size_t whole = fti->size() / k_fti_record_size * k_fti_record_size;
        for (std::size_t at = 0; at < whole; at += k_fti_record_size) {
            Bytes record(fti->begin() + static_cast<std::ptrdiff_t>(at),
                         fti->begin() + static_cast<std::ptrdiff_t>(at + k_fti_record_size));
            put_le32(record, k_text_offset, get_le32(record, k_text_offset) + dat_base);
            fti_.insert(fti_.end(), record.begin(), record.end());
        }
        // Keyed by the text of the number, unlike the matching of areas: a MIX record for "007"
        // does not find an area written as "7".
        std::map<std::string, std::size_t> numbered;
        for (std::size_t i = 0; i < areas_.size(); ++i) numbered[number_of(areas_[i].record)] = i;
        for (std::size_t at = 0; at + k_mix_record_size <= mix->size(); at += k_mix_record_size) {
            MixEntry entry = read_mix_record(std::span(*mix).subspan(at, k_mix_record_size));
            // Clipping has to come before fti_base is added below, as `whole` is the length of
            // this package's FTI alone.
            if (!clip(entry, whole)) continue;
            const auto named = numbered.find(field_text(entry.number));
            if (named == numbered.end()) continue;
            // Records that were clipped to nothing or name no known area have been skipped already
            // and do not count towards the limit.
            if (entries_.size() >= k_max_mix_records) {
                out_.exit_code = 247;
                return;
            }
            entry.node_index = named->second;
            entry.header_offset += fti_base;
            entries_.push_back(entry);
        }
        if (switches_.reader_index) {
            const Bytes records = reader_records(xti, *fti, header_);
            // Trimming to whole records keeps `xti_` in step with `fti_`, so that record n of one
            // belongs to record n of the other.
            const std::size_t whole_records =
                records.size() / k_xti_record_size * k_xti_record_size;
            xti_.insert(xti_.end(), records.begin(),
                        records.begin() + static_cast<std::ptrdiff_t>(whole_records));
        }
        if (switches_.new_files) {
            if (const Bytes* new_files = find_file(package.files, "NewFiles.BW")) {
                // Stays unset until some package brings the file, so that files() can tell no such
                // file from an empty one.
                if (!out_.new_files) out_.new_files = Bytes{};
                out_.new_files->insert(out_.new_files->end(), new_files->begin(), new_files->end());
            }
        }
    }

    MergedPacket finish() {
        if (out_.exit_code != 0 || out_.packages_merged == 0) return std::move(out_);
        out_.inf = header_;
        // Orders the areas by numeric key, which puts 9 before 10 where text order would not. The
        // INF records and the areas of the packet both follow it.
        std::map<std::uint16_t, std::size_t> in_order;
        for (std::size_t i = 0; i < areas_.size(); ++i) in_order[key_of(areas_[i].record)] = i;
        for (const auto& [key, i] : in_order) {
            out_.inf.insert(out_.inf.end(), areas_[i].record.begin(), areas_[i].record.end());
        }
        if (switches_.area != 0) {
            // Without any message the chosen area is left out, though the INF still lists every
            // area.
            if (!chosen_.messages.empty()) out_.areas.push_back(chosen_);
            return std::move(out_);
        }
        // An area whose records count more than a MIX record can hold ends the
        // run, whichever area it is; nothing is written then.
        std::map<std::size_t, std::pair<std::uint32_t, std::uint32_t>> totals;
        for (const MixEntry& entry : entries_) {
            auto& [count, personal] = totals[entry.node_index];
            count += entry.count;
            personal += entry.personal;
            // Checked after each addition, so the 32-bit sums cannot overflow: two records of
            // 40000 messages for one area reach 80000 and end the run.
            if (count > k_max_count || personal > k_max_count) {
                out_.exit_code = 248;
                return std::move(out_);
            }
        }
        for (const auto& [key, i] : in_order) {
            ModelArea area;
            area.number.assign(areas_[i].record.begin(), areas_[i].record.begin() + 6);
            // The entries stand in package order, so an area's messages from earlier packages come
            // first, and several MIX records for one area run together.
            for (const MixEntry& entry : entries_) {
                if (entry.node_index != i) continue;
                area.personal += entry.personal;
                for (std::uint32_t m = 0; m < entry.count; ++m) {
                    const std::uint64_t at =
                        entry.header_offset + std::uint64_t{m} * k_fti_record_size;
                    ModelMessage message{slice_padded(fti_, at, k_fti_record_size), {}};
                    if (switches_.reader_index) {
                        // Turns a byte position in the FTI into a record number and that into a
                        // position in the XTI: the header at 3 * k_fti_record_size has its reader
                        // record at 3 * k_xti_record_size.
                        message.reader = slice_padded(
                            xti_, at / k_fti_record_size * k_xti_record_size, k_xti_record_size);
                    }
                    area.messages.push_back(std::move(message));
                }
            }
            // An area without messages gets no MIX record later on but keeps its place in the INF.
            if (!area.messages.empty()) out_.areas.push_back(std::move(area));
        }
        return std::move(out_);
    }

  private:
    // The package's records, each number once: a number listed again changes nothing.
    static std::vector<AreaRecord> listed_records(const Bytes& inf) {
        std::vector<AreaRecord> listed;
        std::set<std::uint16_t> numbers;
        for (std::size_t at = k_inf_header_size; at + k_inf_area_size <= inf.size();
             at += k_inf_area_size) {
            AreaRecord record;
            std::copy_n(inf.begin() + static_cast<std::ptrdiff_t>(at), k_inf_area_size,
                        record.begin());
            // insert reports false for a key already seen, so the first record with a number wins.
            if (numbers.insert(key_of(record)).second) listed.push_back(record);
        }
        return listed;
    }

    // The area each record is the same area as: the one area that carries its
    // tag, when the tag is not empty and the package lists it once; otherwise
    // the area of its number, when no tag named that one. None: a new area.
    std::vector<std::optional<std::size_t>> same_areas(const std::vector<AreaRecord>& listed) {
        std::map<std::string, int> uses;
        for (const AreaRecord& record : listed) ++uses[folded_tag_of(record)];
        std::map<std::string, std::vector<std::size_t>> carrying;
        std::map<std::uint16_t, std::size_t> numbered;
        for (std::size_t i = 0; i < areas_.size(); ++i) {
            carrying[folded_tag_of(areas_[i].record)].push_back(i);
            numbered[key_of(areas_[i].record)] = i;
        }
        std::vector<std::optional<std::size_t>> same(listed.size());
        std::vector<bool> by_number(listed.size(), true);
        std::set<std::size_t> named;
        for (std::size_t r = 0; r < listed.size(); ++r) {
            const std::string tag = folded_tag_of(listed[r]);
            // The tag decides nothing when it is empty, is listed twice by the package or is
            // carried by several merged areas; by_number stays true and the second loop tries the
            // number.
            if (tag.empty() || uses[tag] > 1 || carrying[tag].size() > 1) continue;
            // A usable tag rules out matching by number even when no area carries it. If the
            // package lists NEWS as 5 while area 5 is CHAT, NEWS becomes a new area and is not
            // mixed into CHAT.
            by_number[r] = false;
            if (carrying[tag].empty()) continue;
            same[r] = carrying[tag].front();
            named.insert(carrying[tag].front());
        }
        // A second pass, because `named` must be complete first: an area claimed by its tag is
        // then never claimed by number too, whatever the order of the records.
        for (std::size_t r = 0; r < listed.size(); ++r) {
            const auto at = numbered.find(key_of(listed[r]));
            if (by_number[r] && at != numbered.end() && !named.contains(at->second)) {
                same[r] = at->second;
            }
        }
        return same;
    }

    // Goes through the package's records, adding new areas and updating known ones, then moves
    // aside areas the package does not list but whose numbers it uses. Each change of number
    // leaves one line for the report.
    void merge_areas(const Bytes& inf, long long stamp) {
        const std::vector<AreaRecord> listed = listed_records(inf);
        const std::vector<std::optional<std::size_t>> same = same_areas(listed);
        std::set<std::uint16_t> numbers;
        std::set<std::size_t> described;
        std::map<std::uint16_t, std::string> lines;  // by old key
        for (std::size_t r = 0; r < listed.size(); ++r) {
            numbers.insert(key_of(listed[r]));
            if (!same[r]) {
                // The size before push_back is the index the new area is about to get.
                described.insert(areas_.size());
                areas_.push_back({stamp, listed[r]});
                if (areas_.size() > k_max_areas) {
                    out_.exit_code = 245;
                    return;
                }
                continue;
            }
            described.insert(*same[r]);
            Node& node = areas_[*same[r]];
            // Copied out now, as the record it comes from may be overwritten just below.
            const std::string old_number = number_of(node.record);
            const bool moves = key_of(node.record) != key_of(listed[r]);
            // A package with a later stamp replaces the whole description. One with the same or an
            // earlier stamp changes only the number, so numbers follow the package merged last
            // while descriptions follow the newest.
            if (node.stamp < stamp) {
                node.record = listed[r];
                node.stamp = stamp;
            } else if (moves) {
                std::copy_n(listed[r].begin(), 6, node.record.begin());
            }
            if (moves) lines[area_key(old_number)] = move_line(old_number, node.record);
        }
        // An area the package leaves out, standing on a number it gives to
        // another area, takes the lowest number from 1 that no area holds.
        std::set<std::uint16_t> held;
        // Keyed by old number, so the areas are moved in that order and the lowest old number gets
        // the lowest free one.
        std::map<std::uint16_t, std::size_t> put_out;
        for (std::size_t i = 0; i < areas_.size(); ++i) {
            const std::uint16_t key = key_of(areas_[i].record);
            if (!described.contains(i) && numbers.contains(key)) {
                put_out[key] = i;
            } else {
                held.insert(key);
            }
        }
        for (const auto& [old_key, i] : put_out) {
            // With 1, 2 and 5 held, areas put out from 2 and 5 take 3 and 4. The limit on areas
            // guarantees a free number below 65536, so the search ends without wrapping.
            std::uint16_t number = 1;
            while (held.contains(number)) ++number;
            held.insert(number);
            const std::string old_number = number_of(areas_[i].record);
            // All six bytes are cleared so that no digit of a longer old number is left behind a
            // shorter new one.
            std::fill_n(areas_[i].record.begin(), 6, 0);
            const std::string text = std::to_string(number);
            std::copy(text.begin(), text.end(), areas_[i].record.begin());
            lines[old_key] = move_line(old_number, areas_[i].record);
        }
        // The map hands the lines out in order of old number, moved and put-out areas together.
        for (const auto& [old_key, line] : lines) out_.area_moves.push_back(line);
    }

    static std::string move_line(const std::string& old_number, const AreaRecord& record) {
        return "Area " + old_number + " (" + tag_of(record) + ") is now area " + number_of(record) +
               "\n";
    }

    // Takes over only the chosen area's messages, with their texts packed one after another, so
    // the DAT holds nothing of other areas. Offsets here stay relative to the package's own files.
    void copy_chosen_area(const Bytes& mix, const Bytes& fti, const Bytes& dat, const Bytes* xti) {
        const std::string chosen = std::to_string(switches_.area);
        if (chosen_.number.empty()) {
            chosen_.number = Bytes(6, 0);
            std::copy(chosen.begin(), chosen.end(), chosen_.number.begin());
        }
        const Bytes records = switches_.reader_index ? reader_records(xti, fti, header_) : Bytes{};
        for (std::size_t at = 0; at + k_mix_record_size <= mix.size(); at += k_mix_record_size) {
            MixEntry entry = read_mix_record(std::span(mix).subspan(at, k_mix_record_size));
            // The text must match digit for digit: with area 7 chosen, a record numbered "007" is
            // passed over.
            if (field_text(entry.number) != chosen) continue;
            // Here the whole FTI counts, a partial last record included.
            if (!clip(entry, fti.size())) continue;
            chosen_count_ += entry.count;
            chosen_.personal += entry.personal;
            // Checked before any message of this record is copied; the counts run on across
            // packages.
            if (chosen_count_ > k_max_count || chosen_.personal > k_max_count) {
                out_.exit_code = 248;
                return;
            }
            for (std::uint32_t m = 0; m < entry.count; ++m) {
                const std::uint64_t from =
                    entry.header_offset + std::uint64_t{m} * k_fti_record_size;
                ModelMessage message{slice_padded(fti, from, k_fti_record_size), {}};
                // Offset and length are read before the header is changed, as they locate the text
                // in the package's own DAT.
                const std::uint32_t offset = get_le32(message.header, k_text_offset);
                const std::uint32_t length = get_le32(message.header, k_text_length);
                // The new offset is the end of the DAT before the text is appended: texts of 100
                // and 50 bytes get offsets 0 and 100.
                put_le32(message.header, k_text_offset,
                         static_cast<std::uint32_t>(out_.dat.size()));
                // A text that runs past the end of the DAT keeps its stated length and is filled
                // up with zero bytes.
                const Bytes text = slice_padded(dat, offset, length);
                out_.dat.insert(out_.dat.end(), text.begin(), text.end());
                if (switches_.reader_index) {
                    message.reader = slice_padded(
                        records, from / k_fti_record_size * k_xti_record_size, k_xti_record_size);
                }
                chosen_.messages.push_back(std::move(message));
            }
        }
    }

    ModelSwitches switches_;
    std::string id_;
    MergedPacket out_;
    Bytes header_;
    std::vector<Node> areas_;
    // Headers of all packages end to end, with text offsets already shifted to the merged DAT.
    // Stays empty when one area is chosen.
    Bytes fti_;
    Bytes xti_;
    std::vector<MixEntry> entries_;
    // Filled only when one area is chosen; its number is set by the first package merged, even if
    // that holds no message for it.
    ModelArea chosen_;
    std::uint32_t chosen_count_ = 0;
};

}  // namespace

std::string ModelMessage::subject() const {
    return field_text(std::span(header).subspan(k_subject_offset, k_subject_size));
}

std::string ModelArea::number_text() const { return field_text(number); }

// Writes the packet back as files, one MIX record for each area that has messages. An error or a
// run that merged nothing gives an empty set. Counts and offsets come from the current message
// lists, so a reordered area is written in its new order.
FileSet MergedPacket::files(const std::string& id) const {
    if (exit_code != 0 || packages_merged == 0) return {};
    Bytes mix, fti, xti;
    for (const ModelArea& area : areas) {
        Bytes record(k_mix_record_size, 0);
        std::copy(area.number.begin(), area.number.end(), record.begin());
        put_le16(record, 6, static_cast<std::uint16_t>(area.messages.size()));
        put_le16(record, 8, static_cast<std::uint16_t>(area.personal));
        // Read before this area's headers are appended, so it points at the first of them.
        put_le32(record, 10, static_cast<std::uint32_t>(fti.size()));
        mix.insert(mix.end(), record.begin(), record.end());
        for (const ModelMessage& message : area.messages) {
            fti.insert(fti.end(), message.header.begin(), message.header.end());
            xti.insert(xti.end(), message.reader.begin(), message.reader.end());
        }
    }
    FileSet files = {
        {id + ".INF", inf}, {id + ".MIX", mix}, {id + ".FTI", fti}, {id + ".DAT", dat}};
    if (reader_index) files[id + ".XTI"] = xti;
    if (new_files) files["NewFiles.BW"] = *new_files;
    return files;
}

// Puts the messages of one area into the order of the given subjects, which should name each
// message once. A subject not found or a wrong count fails the test without stopping it, and
// messages not named are dropped.
void MergedPacket::sort_area(const std::string& number, const std::vector<std::string>& subjects) {
    for (ModelArea& area : areas) {
        if (area.number_text() != number) continue;
        EXPECT_EQ(subjects.size(), area.messages.size()) << "area " << number;
        std::vector<ModelMessage> sorted;
        for (const std::string& subject : subjects) {
            // Finds the first message with the subject, so subjects need to be unique within the
            // area.
            const auto found =
                std::find_if(area.messages.begin(), area.messages.end(),
                             [&](const ModelMessage& m) { return m.subject() == subject; });
            if (found == area.messages.end()) {
                ADD_FAILURE() << "no message " << subject << " in area " << number;
                continue;
            }
            sorted.push_back(*found);
        }
        area.messages = std::move(sorted);
        return;
    }
    ADD_FAILURE() << "no area " << number << " in the merged packet";
}

void MergedPacket::mark_duplicates(const std::set<std::string>& subjects) {
    std::size_t marked = 0;
    for (ModelArea& area : areas) {
        for (ModelMessage& message : area.messages) {
            if (!subjects.contains(message.subject())) continue;
            ++marked;
            // Without a reader index there is no byte to mark, but the message still counts as
            // found.
            if (!message.reader.empty()) message.reader[1] |= k_duplicate_mark;
        }
    }
    // Compares messages with subjects, so a subject that two messages share can fail this check
    // just as a missing one does.
    EXPECT_EQ(marked, subjects.size()) << "a subject to mark is not in the merged packet";
}

// Packages are merged in the order given and not sorted here; their stamps only decide whose area
// descriptions are kept.
MergedPacket merge_model(const std::vector<ModelPackage>& packages, const ModelSwitches& switches,
                         const std::string& id) {
    Model model(switches, id);
    for (const ModelPackage& package : packages) model.merge(package);
    return model.finish();
}

}  // namespace testsupport
