// What a merged packet must hold, given the packets that go in and the
// switches: the tests' own account of the merge, worked out from the rules of
// the format and of the merge, never by calling the program's code.
//
//   - A package counts only when its INF (1230 bytes at least), MIX, FTI and
//     DAT are there; the others are skipped.
//   - A package's area record is the same area as a merged one when both
//     carry its echo tag (compared with a to z folded), provided the tag is
//     not empty, the package lists it once and one merged area carries it;
//     otherwise it is the area of its number (the number its area-number
//     text starts with, modulo 65536), unless a tag named that area. A record
//     that is no merged area makes a new one; a number the INF lists twice
//     counts the first time only.
//   - The last package's numbers win: each area it lists takes its number.
//     An area it leaves out, on a number it gives to another area, takes the
//     lowest number from 1 that no area holds (the old ones first). The
//     description of the package whose INF is newer wins (equal stamps keep
//     the earlier one); a kept description takes the new number. The merged
//     INF lists every area in ascending order behind the last package's header.
//   - Each package's DAT is appended whole; its whole FTI records follow the
//     FTIs before them with their text offsets moved by the DATs before them.
//   - A MIX record counts when it keeps messages after being cut to the whole
//     FTI records of its package (its personal count cut to match) and its
//     text is, byte for byte, that of an area as the list then names it. The
//     merged MIX has one record per area with messages: the counts summed, the
//     messages of the area's records one block after another, package by
//     package and in each package's MIX order.
//   - A package's reader records are carried when it has as many whole ones
//     as whole FTI records, and made from the names otherwise (a message to
//     the INF's login or alias, compared over 36 characters with a to z
//     folded, is personal, a name that is empty or blank naming nobody;
//     every other bit is 0).
//   - /A copies only the records of the area named as the number is written
//     ("%u"), each message's text laid out again behind the one before (made
//     up with zero bytes past the end of its DAT).
//
// Duplicate marking and sorting are left to the test to state (mark_duplicates,
// sort_area): which messages they touch is the point of those tests.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/bytes.h"
#include "support/files.h"

namespace testsupport {

// One package as the merge takes it, in merge order.
struct ModelPackage {
    FileSet files;
    // The time of the INF's last change, in seconds; the merge compares it at
    // the two-second resolution of a DOS stamp.
    long long inf_stamp = 0;
};

struct ModelSwitches {
    bool reader_index = true;  // false for /X
    bool new_files = false;    // /N
    std::uint16_t area = 0;    // /A<n>; 0 merges every area
};

// A message of the merged packet: its FTI record and its reader record.
struct ModelMessage {
    Bytes header;
    Bytes reader;  // empty without a reader index
    std::string subject() const;
};

// One record of the merged MIX and the messages it counts.
struct ModelArea {
    Bytes number;  // the 6 bytes of the area-number field
    std::uint32_t personal = 0;
    std::vector<ModelMessage> messages;
    std::string number_text() const;
};

struct MergedPacket {
    // 0, or the code with which the merge ends at a limit (245 areas, 247 MIX
    // records, 248 messages in an area); no merged packet is written then.
    int exit_code = 0;
    std::size_t packages_merged = 0;
    Bytes inf;                     // header and area records
    std::vector<ModelArea> areas;  // in MIX order
    Bytes dat;
    bool reader_index = true;
    std::optional<Bytes> new_files;
    // "Area <old> (<echo tag>) is now area <new>\n" for each area that left its
    // number, package by package, in the order of the old numbers.
    std::vector<std::string> area_moves;

    // The merged packet's files by name (<id>.INF ... and NewFiles.BW); empty
    // when no package was merged or the merge ended at a limit.
    FileSet files(const std::string& id = "MYBBS") const;

    // The messages of area `number` in the order of their subjects (each one
    // named once), as sorting by date must leave them.
    void sort_area(const std::string& number, const std::vector<std::string>& subjects);
    // The duplicate mark on the messages with these subjects.
    void mark_duplicates(const std::set<std::string>& subjects);
};

MergedPacket merge_model(const std::vector<ModelPackage>& packages,
                         const ModelSwitches& switches = {}, const std::string& id = "MYBBS");

}  // namespace testsupport
