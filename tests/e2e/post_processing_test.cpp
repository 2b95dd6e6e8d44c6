// Duplicate marking (/D) and sorting by date (/S) end to end: packages built and packed with
// the real archivers, mgx run on them, and the merged package unpacked and compared byte for
// byte with the packet the merge alone would give, its marks and its order written out here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "run_text.h"
#include "support/archive_tools.h"
#include "support/mgx_runner.h"
#include "support/packet_builder.h"
#include "support/packet_records.h"

namespace {

namespace fs = std::filesystem;
using e2e::contains;
using testsupport::ArchiveKind;
using testsupport::Area;
using testsupport::Bytes;
using testsupport::FileSet;
using testsupport::Message;
using testsupport::MgxTest;
using testsupport::Packet;
using testsupport::RunResult;

constexpr std::size_t k_fti = testsupport::k_fti_record_size;
constexpr std::size_t k_subject_offset = 72;
constexpr std::size_t k_text_offset_offset = 170;
constexpr std::uint8_t k_duplicate_mark = 0x08;

// One package of a run, in merge order (the first is given the oldest modification time).
struct Package {
    ArchiveKind kind;
    FileSet files;
};

// A message of the merged packet as the merge alone lays it out: its header with the text
// offset moved by the DAT bytes of the packages before it, and its reader record.
struct MergedMessage {
    std::string subject;
    Bytes header;
    Bytes reader;
};

// Area number to its messages, package by package; the areas here have one-digit numbers,
// so the map's order is the merged packet's area order.
using MergedAreas = std::map<std::string, std::vector<MergedMessage>>;

struct Outcome {
    RunResult run;
    // The merged package's files by upper-case name.
    FileSet files;
};

Packet one_area_packet(const std::string& number, std::vector<Message> messages) {
    Packet packet;
    packet.areas = {
        Area{.number = number, .echotag = "AREA" + number, .messages = std::move(messages)}};
    return packet;
}

Message message(const std::string& subject, const std::string& text,
                const std::string& date = "01 Jan 97  12:34:56") {
    Message m;
    m.subject = subject;
    m.text = text;
    m.date = date;
    return m;
}

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Overwrites bytes of a message's text from `at` on (0 is the space every door writes first),
// for bytes the builder does not write, such as a line feed.
void overwrite_text(FileSet& files, std::size_t message_index, std::size_t at,
                    std::string_view bytes) {
    const auto headers = testsupport::decode_fti(files.at("MYBBS.FTI"));
    ASSERT_LE(at + bytes.size(), headers.at(message_index).text_length);
    std::copy(bytes.begin(), bytes.end(),
              files.at("MYBBS.DAT").begin() +
                  static_cast<std::ptrdiff_t>(headers.at(message_index).text_offset + at));
}

// Packs each package, gives them modification times an hour apart in the order listed, runs
// mgx with switches and unpacks the merged package with the archiver of the last package.
Outcome run_merge(const testsupport::MgxTestDir& dir, const std::vector<Package>& packages,
                  std::vector<std::string> switches, testsupport::RunOptions options = {}) {
    const auto now = fs::file_time_type::clock::now();
    for (std::size_t i = 0; i < packages.size(); ++i) {
        // Names in reverse so that neither name order nor creation order gives the merge order.
        const std::string name = "MYBBS.P" + std::to_string(packages.size() - i);
        const fs::path archive = dir.put_package(packages[i].kind, name, packages[i].files);
        fs::last_write_time(archive,
                            now - std::chrono::hours(static_cast<long>(packages.size() - i)));
    }
    switches.push_back("MYBBS.*");
    Outcome outcome{dir.run_mgx(switches, options), {}};
    EXPECT_EQ(outcome.run.exit_status, 0) << outcome.run.output_text();
    const fs::path out = dir.root() / "out";
    const RunResult extracted =
        testsupport::extract_archive(packages.back().kind, dir.work() / "MYBBS.000", out);
    EXPECT_EQ(extracted.exit_status, 0) << extracted.output_text() << extracted.errors_text();
    for (const auto& entry : fs::directory_iterator(out)) {
        outcome.files[upper(entry.path().filename().string())] =
            testsupport::read_file(entry.path());
    }
    return outcome;
}

MergedAreas merged_areas(const std::vector<Package>& packages) {
    MergedAreas areas;
    std::uint32_t dat_base = 0;
    for (const Package& package : packages) {
        const Bytes& fti = package.files.at("MYBBS.FTI");
        const Bytes& xti = package.files.at("MYBBS.XTI");
        for (const auto& record : testsupport::decode_mix(package.files.at("MYBBS.MIX"))) {
            for (std::size_t k = 0; k < record.message_count; ++k) {
                const std::size_t at = record.header_offset + k * k_fti;
                Bytes header(fti.begin() + static_cast<std::ptrdiff_t>(at),
                             fti.begin() + static_cast<std::ptrdiff_t>(at + k_fti));
                testsupport::put_le32(
                    header, k_text_offset_offset,
                    testsupport::get_le32(header, k_text_offset_offset) + dat_base);
                const std::size_t reader = (record.header_offset / k_fti + k) * 2;
                areas[record.area_number].push_back(
                    {testsupport::get_text(header, k_subject_offset, 72), header,
                     Bytes(xti.begin() + static_cast<std::ptrdiff_t>(reader),
                           xti.begin() + static_cast<std::ptrdiff_t>(reader + 2))});
            }
        }
        dat_base += static_cast<std::uint32_t>(package.files.at("MYBBS.DAT").size());
    }
    return areas;
}

Bytes concatenated(const std::vector<Package>& packages, const std::string& name) {
    Bytes all;
    for (const Package& package : packages) {
        const Bytes& part = package.files.at(name);
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// One record per area with the areas' counts summed and their headers one block after another.
Bytes expected_mix(const std::vector<Package>& packages) {
    std::map<std::string, testsupport::MixRecord> sums;
    for (const Package& package : packages) {
        for (const auto& record : testsupport::decode_mix(package.files.at("MYBBS.MIX"))) {
            testsupport::MixRecord& sum = sums[record.area_number];
            sum.area_number = record.area_number;
            sum.message_count =
                static_cast<std::uint16_t>(sum.message_count + record.message_count);
            sum.personal_count =
                static_cast<std::uint16_t>(sum.personal_count + record.personal_count);
        }
    }
    Bytes mix;
    std::uint32_t offset = 0;
    for (auto& [number, record] : sums) {
        record.header_offset = offset;
        offset += static_cast<std::uint32_t>(record.message_count * k_fti);
        const Bytes bytes = testsupport::mix_record(record);
        mix.insert(mix.end(), bytes.begin(), bytes.end());
    }
    return mix;
}

// The messages of each area in the order given by subject (all of them, each once; an area
// left out keeps the merge order), with the duplicate mark added to the subjects in marked.
std::pair<Bytes, Bytes> expected_fti_and_xti(
    const MergedAreas& areas, const std::map<std::string, std::vector<std::string>>& order,
    const std::set<std::string>& marked) {
    Bytes fti, xti;
    for (const auto& [number, messages] : areas) {
        std::vector<std::string> subjects;
        if (order.contains(number)) {
            subjects = order.at(number);
        } else {
            for (const MergedMessage& m : messages) subjects.push_back(m.subject);
        }
        EXPECT_EQ(subjects.size(), messages.size()) << "area " << number;
        for (const std::string& subject : subjects) {
            const auto found =
                std::find_if(messages.begin(), messages.end(),
                             [&](const MergedMessage& m) { return m.subject == subject; });
            if (found == messages.end()) {
                ADD_FAILURE() << "no message " << subject << " in area " << number;
                continue;
            }
            fti.insert(fti.end(), found->header.begin(), found->header.end());
            Bytes reader = found->reader;
            if (marked.contains(subject))
                reader[1] = static_cast<std::uint8_t>(reader[1] | k_duplicate_mark);
            xti.insert(xti.end(), reader.begin(), reader.end());
        }
    }
    return {fti, xti};
}

// Checks the merged packet: texts and area records as the merge wrote them, headers and
// reader records in the order and with the marks given.
void expect_merged(const Outcome& outcome, const std::vector<Package>& packages,
                   const std::map<std::string, std::vector<std::string>>& order,
                   const std::set<std::string>& marked, bool with_xti) {
    const auto [fti, xti] = expected_fti_and_xti(merged_areas(packages), order, marked);
    ASSERT_TRUE(outcome.files.contains("MYBBS.FTI"));
    EXPECT_EQ(outcome.files.at("MYBBS.FTI"), fti);
    EXPECT_EQ(outcome.files.at("MYBBS.DAT"), concatenated(packages, "MYBBS.DAT"));
    EXPECT_EQ(outcome.files.at("MYBBS.MIX"), expected_mix(packages));
    if (with_xti) {
        ASSERT_TRUE(outcome.files.contains("MYBBS.XTI"));
        EXPECT_EQ(outcome.files.at("MYBBS.XTI"), xti);
    } else {
        EXPECT_FALSE(outcome.files.contains("MYBBS.XTI"));
    }
}

// What the log holds between the end of the merge and the packing.
std::string post_log(const RunResult& run) {
    const std::string log = run.log_text();
    const std::size_t merged = log.find("Message merged.\n");
    const std::size_t packed = log.find("\nPak with ", merged);
    if (merged == std::string::npos || packed == std::string::npos) return "<missing>";
    const std::size_t from = merged + std::string_view("Message merged.\n").size();
    return log.substr(from, packed - from);
}

// The news text, and copies of it as other systems pass it on.
const std::string k_news =
    "\x01MSGID: 1:2/3 0001\n\x01PID: Door 1\nThis is the news.\nSecond line of it.\n\n"
    "--- Reader 1.0\n * Origin: First BBS (1:2/3)\n";
const std::string k_news_relayed =
    "\x01MSGID: 2:3/4 0002\n\x01REPLY: 1:2/3 0001\n\x01PATH: 2/3 3/4\nThis  is the\tnews.\n"
    "  Second line of it.\n... Tagline of the copy\n--- Other Reader 2\n"
    " * Origin: Second BBS, far away (2:3/4)\nSEEN-BY: 2/3 3/4\n";
const std::string k_news_bare = "This is the news.\nSecond line of it.";

class PostDupCheck : public MgxTest {};
class PostSort : public MgxTest {};
class PostRun : public MgxTest {};

TEST_F(PostDupCheck, MarksLaterCopiesWithinTheirAreaOnly) {
    Message kept = message("kept mark", "Nothing like it anywhere.\n");
    kept.xti_marks = k_duplicate_mark;
    Message changed = message("one letter changed", "This is the news!\nSecond line of it.\n");
    changed.xti_flags = 0x01;
    Packet first = one_area_packet("1", {message("news", k_news), kept, changed});
    first.areas.push_back(
        Area{.number = "2", .echotag = "OTHER", .messages = {message("news in 2", k_news)}});

    Message relayed = message("news relayed", k_news_relayed);
    relayed.xti_flags = 0x05;
    relayed.xti_marks = 0x02;
    // Control lines ended by CR LF; the builder writes CR alone, so the LFs are put in after.
    const std::string crlf_news =
        "\x01MSGID: 3:4/5 0003\r\n\x01PID: Door 3\r\nThis is the news.\r\nSecond line of it.\r\n";
    Packet second =
        one_area_packet("1", {relayed, message("news crlf", std::string(crlf_news.size(), 'x'))});
    second.areas.push_back(Area{.number = "2",
                                .echotag = "OTHER",
                                .messages = {message("other in 2", "Something else.\n")}});

    Packet third = one_area_packet(
        "1", {message("news bare", k_news_bare), message("news first byte", k_news)});
    third.areas.push_back(Area{
        .number = "2", .echotag = "OTHER", .messages = {message("news in 2 again", k_news_bare)}});
    FileSet third_files = testsupport::build_packet(third);
    overwrite_text(third_files, 1, 0, "#");

    FileSet second_files = testsupport::build_packet(second);
    overwrite_text(second_files, 1, 1, crlf_news);

    const std::vector<Package> packages = {{ArchiveKind::zip, testsupport::build_packet(first)},
                                           {ArchiveKind::arj, second_files},
                                           {ArchiveKind::lha, third_files}};
    const Outcome outcome = run_merge(dir_, packages, {"/D"});
    // The first copy in each area stays unmarked, even where another area had the text
    // before; the mark already set stays; all other reader bits are kept.
    expect_merged(outcome, packages, {},
                  {"news relayed", "news crlf", "news bare", "news first byte", "news in 2 again"},
                  true);
    EXPECT_EQ(post_log(outcome.run), "DupChecked.\n");
}

TEST_F(PostDupCheck, MarkersCutOnlyInsideTheirWindows) {
    struct Marker {
        std::string text;
        std::size_t window;
    };
    const Marker markers[] = {{" * Origin: ", 160}, {"---", 60}, {"~~~", 60}, {"... ", 90}};
    // A tail that starts with the marker and is `length` bytes long up to the text's end.
    auto tail = [](const Marker& marker, std::size_t length, char fill) {
        return marker.text + std::string(length - marker.text.size() - 1, fill) + "\n";
    };
    std::vector<Message> firsts, seconds;
    std::set<std::string> marked;
    int n = 0;
    for (const Marker& marker : markers) {
        const std::string id = std::to_string(++n);
        const std::string inside = "inside " + id, edge = "edge " + id;
        // Beginning window - 1 bytes before the end, the marker cuts: what follows is not compared.
        firsts.push_back(
            message(inside + " a", "Body " + inside + "\n" + tail(marker, marker.window - 1, 'A')));
        seconds.push_back(
            message(inside + " b", "Body " + inside + "\n" + tail(marker, marker.window - 1, 'B')));
        marked.insert(inside + " b");
        // Beginning window bytes before the end, it is spoiled and the rest of its line counts.
        firsts.push_back(
            message(edge + " a", "Body " + edge + "\n" + tail(marker, marker.window, 'A')));
        seconds.push_back(
            message(edge + " b", "Body " + edge + "\n" + tail(marker, marker.window, 'B')));
    }
    const std::vector<Package> packages = {
        {ArchiveKind::lha, testsupport::build_packet(one_area_packet("1", firsts))},
        {ArchiveKind::zip, testsupport::build_packet(one_area_packet("1", seconds))}};
    const Outcome outcome = run_merge(dir_, packages, {"/D"});
    expect_merged(outcome, packages, {}, marked, true);
}

// The CRC-32 register (reflected, polynomial 0xEDB88320, from 0xFFFFFFFF, not inverted)
// after the bytes of text.
std::uint32_t crc_register(std::string_view text) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (char ch : text) {
        c ^= static_cast<std::uint8_t>(ch);
        for (int bit = 0; bit < 8; ++bit) c = (c & 1u) != 0 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    }
    return c;
}

// A text of non-blank characters, free of every marker, whose checksum is 0: appending the
// register's four bytes, lowest first, clears it. Tries numbered prefixes until those four
// bytes are characters of that kind too.
std::string zero_checksum_text(const std::string& prefix) {
    auto allowed = [](std::uint8_t c) {
        return c > 0x20 && c < 0x7F && c != '-' && c != '~' && c != '.';
    };
    for (int n = 0;; ++n) {
        const std::string head = prefix + std::to_string(n);
        const std::uint32_t r = crc_register(head);
        std::string text = head;
        for (int shift = 0; shift < 32; shift += 8)
            text.push_back(static_cast<char>((r >> shift) & 0xFF));
        if (std::all_of(text.begin(), text.end(),
                        [&](char c) { return allowed(static_cast<std::uint8_t>(c)); })) {
            return text;
        }
    }
}

TEST_F(PostDupCheck, LongTextsAreNeverChecksummedNorCountAsEarlierCopies) {
    ASSERT_EQ(crc_register("abc"), 0xCADBBE3Du);
    // Without the leading space the DAT holds: 49,152 bytes is too long, 49,151 is not.
    auto long_text = [](std::size_t dat_length, char letter) {
        std::string text;
        while (text.size() + 1 < dat_length) text += std::string("Long line of ") + letter + "\n";
        text.resize(dat_length - 1);
        return text;
    };
    const std::string too_long = long_text(49152, 'L');
    const std::string longest_read = long_text(49151, 'S');
    const std::string zero_1 = zero_checksum_text("ZeroOne");
    const std::string zero_2 = zero_checksum_text("ZeroTwo");
    ASSERT_EQ(crc_register(zero_1), 0u);
    ASSERT_NE(zero_1, zero_2);

    const std::vector<Package> packages = {
        {ArchiveKind::arj,
         testsupport::build_packet(
             one_area_packet("1", {message("long", too_long), message("longest read", longest_read),
                                   message("zero one", zero_1)}))},
        {ArchiveKind::zip,
         testsupport::build_packet(one_area_packet(
             "1", {message("long again", too_long), message("longest read again", longest_read),
                   message("zero two", zero_2)}))}};
    ASSERT_EQ(testsupport::decode_fti(packages[0].files.at("MYBBS.FTI"))[0].text_length, 49152u);
    const Outcome outcome = run_merge(dir_, packages, {"/D"});
    // "zero one" has the checksum a too-long text would have left, and is no copy of it;
    // "zero two" shows that both texts really checksum alike.
    expect_merged(outcome, packages, {}, {"longest read again", "zero two"}, true);
}

TEST_F(PostDupCheck, WithoutReaderIndexNothingIsMarked) {
    const std::vector<Package> packages = {
        {ArchiveKind::zip, testsupport::build_packet(one_area_packet(
                               "1", {message("news", k_news, "02 Jan 97  00:00:00")}))},
        {ArchiveKind::arj,
         testsupport::build_packet(one_area_packet(
             "1", {message("news relayed", k_news_relayed, "01 Jan 97  00:00:00")}))}};
    const Outcome outcome = run_merge(dir_, packages, {"/D", "/X"});
    expect_merged(outcome, packages, {}, {}, false);
    EXPECT_EQ(post_log(outcome.run), "");
    EXPECT_FALSE(contains(outcome.run.output_text(), "DupChecked."));
}

// Messages of area 1 over three packages, their reader records all different, and the
// order their dates give.
std::vector<Package> dated_packages() {
    auto dated = [](const std::string& subject, const std::string& date, std::uint8_t reader) {
        Message m = message(subject, "Text of " + subject + ".\n", date);
        m.xti_flags = reader;
        m.xti_marks = static_cast<std::uint8_t>(reader >> 4);
        return m;
    };
    Packet first = one_area_packet(
        "1", {dated("never", "00 Jan 94  00:00:00", 0x11), dated("99", "05 May 99  10:00:00", 0x12),
              dated("00 a", "01 Jan 00  00:00:00", 0x13),
              // A four-digit year fills the field without a NUL.
              dated("1997", "10 Mar 1997 00:00:00", 0x14)});
    first.areas.push_back(Area{.number = "2",
                               .echotag = "LATER",
                               .messages = {dated("2 late", "02 Feb 98  00:00:00", 0x31),
                                            dated("2 early", "01 Feb 98  00:00:00", 0x32)}});
    Packet second = one_area_packet(
        "1", {dated("01", "01 Jan 01  00:00:00", 0x21), dated("00 b", "01 Jan 00  00:00:00", 0x22),
              dated("00 one blank", "01 Jan 00 00:00:00", 0x23),
              dated("03", "15 Mar 03  00:00:00", 0x24), dated("85", "20 Feb 85  00:00:00", 0x25)});
    second.areas.push_back(Area{.number = "3",
                                .echotag = "SINGLE",
                                .messages = {dated("3 only", "31 Dec 99  23:59:59", 0x41)}});
    Packet third = one_area_packet(
        "1", {dated("02", "01 Dec 02  00:00:00", 0x51), dated("94", "01 Jan 94  00:00:00", 0x52),
              dated("00 Mar 98", "00 Mar 98  12:00:00", 0x53),
              dated("28 Feb 98", "28 Feb 98  23:59:59", 0x54),
              dated("01 Mar 98", "01 Mar 98  00:00:00", 0x55),
              dated("00 late", "31 Dec 00  23:59:59", 0x56)});
    third.areas.push_back(Area{.number = "2",
                               .echotag = "LATER",
                               .messages = {dated("2 earliest", "31 Jan 98  23:59:59", 0x61)}});
    return {{ArchiveKind::zip, testsupport::build_packet(first)},
            {ArchiveKind::lha, testsupport::build_packet(second)},
            {ArchiveKind::arj, testsupport::build_packet(third)}};
}

const std::map<std::string, std::vector<std::string>> k_date_order = {
    // 94 to 99 come first, then 00, 01 and 02; every other year counts as 02, so those are
    // ordered by month, day and time alone. A day 00 is the last day of the month before,
    // and 00 Jan 94 goes behind everything. Equal dates keep their merge order.
    {"1",
     {"94", "28 Feb 98", "00 Mar 98", "01 Mar 98", "99", "00 a", "00 b", "00 one blank", "00 late",
      "01", "85", "1997", "03", "02", "never"}},
    {"2", {"2 earliest", "2 early", "2 late"}},
};

TEST_F(PostSort, OrdersEachAreaByDateStablyAndMovesReaderRecordsAlong) {
    const std::vector<Package> packages = dated_packages();
    const Outcome outcome = run_merge(dir_, packages, {"/S"});
    expect_merged(outcome, packages, k_date_order, {}, true);
    EXPECT_EQ(post_log(outcome.run), "Message Sorted.\n");
}

TEST_F(PostSort, WithoutReaderIndexOnlyHeadersMove) {
    const std::vector<Package> packages = dated_packages();
    const Outcome outcome = run_merge(dir_, packages, {"/S", "/X"});
    expect_merged(outcome, packages, k_date_order, {}, false);
    EXPECT_EQ(post_log(outcome.run), "Message Sorted.\n");
}

TEST_F(PostSort, DuplicateMarksTravelWithTheirMessages) {
    Message kept = message("kept mark", "Nothing like it anywhere.\n", "03 Jan 97  00:00:00");
    kept.xti_marks = k_duplicate_mark;
    const std::vector<Package> packages = {
        {ArchiveKind::arj, testsupport::build_packet(one_area_packet(
                               "1", {message("news", k_news, "05 Jan 97  00:00:00"), kept,
                                     message("plain", "Plain text.\n", "04 Jan 97  00:00:00")}))},
        {ArchiveKind::lha, testsupport::build_packet(one_area_packet(
                               "1", {message("news relayed", k_news_relayed, "01 Jan 97  00:00:00"),
                                     message("news bare", k_news_bare, "05 Jan 97  00:00:00")}))}};
    const Outcome outcome = run_merge(dir_, packages, {"/D", "/S"});
    // The copies are found in merge order, before the sort puts one of them first.
    expect_merged(outcome, packages,
                  {{"1", {"news relayed", "kept mark", "plain", "news", "news bare"}}},
                  {"news relayed", "news bare"}, true);
    EXPECT_EQ(post_log(outcome.run), "DupChecked.\nMessage Sorted.\n");
}

TEST_F(PostRun, ClosingMessagesFollowTheMergeInOrder) {
    struct Case {
        std::vector<std::string> switches;
        std::string logged;
        // The console line in front of the packing.
        std::string last_shown;
    };
    const Case cases[] = {
        {{"/D"}, "DupChecked.\n", "DupChecked.\n"},
        {{"/S"}, "Message Sorted.\n", "Message Sorted.\n"},
        {{"/D", "/S"}, "DupChecked.\nMessage Sorted.\n", "Message Sorted.\n"},
        {{"/S", "/D"}, "DupChecked.\nMessage Sorted.\n", "Message Sorted.\n"},
        {{"/D", "/X"}, "", "Message merged.\n"},
        {{"/S", "/X"}, "Message Sorted.\n", "Message Sorted.\n"},
        {{}, "", "Message merged.\n"},
    };
    for (const Case& c : cases) {
        testsupport::MgxTestDir dir;
        const std::vector<Package> packages = {
            {ArchiveKind::zip, testsupport::build_packet(e2e::small_packet("MYBBS", 1))}};
        const Outcome outcome = run_merge(dir, packages, c.switches);
        std::string where;
        for (const std::string& s : c.switches) where += s;
        EXPECT_EQ(post_log(outcome.run), c.logged) << where;
        const std::string console = outcome.run.output_text();
        EXPECT_TRUE(contains(console, c.last_shown + "\nPak with ZIP, return = 0\n"))
            << where << console;
        EXPECT_EQ(contains(console, "DupChecked.\n"), contains(c.logged, "DupChecked.\n")) << where;
    }
}

// The console between two closing messages.
std::string console_between(const std::string& console, const std::string& from,
                            const std::string& to) {
    const std::size_t start = console.find(from);
    const std::size_t end = console.find(to, start);
    if (start == std::string::npos || end == std::string::npos) return "<missing>";
    return console.substr(start + from.size(), end - start - from.size());
}

TEST_F(PostRun, BothOperationsShowAreaAndMessageFigures) {
    auto messages = [](const std::string& area, int count) {
        std::vector<Message> list;
        for (int i = 0; i < count; ++i) {
            list.push_back(message(area + " " + std::to_string(i),
                                   "Text " + area + " " + std::to_string(i) + ".\n"));
        }
        return list;
    };
    auto line = [](int outer, int inner) {
        char text[16];
        std::snprintf(text, sizeof text, "%3d%%, %3d%%\r", outer, inner);
        return std::string(text);
    };
    struct Case {
        std::vector<int> counts;
        std::string lines;
    };
    // 200 messages move the second figure every other message; each line is shown once.
    std::string hundred;
    for (int p = 0; p < 100; ++p) hundred += line(0, p);
    const Case cases[] = {
        // The MIX holds 42 bytes: the areas start at 0, 100 - 2800/42 and 100 - 1400/42.
        {{3, 2, 1}, "  0%,   0%\r  0%,  33%\r  0%,  66%\r 34%,   0%\r 34%,  50%\r 67%,   0%\r"},
        {{200}, hundred},
    };
    for (const Case& c : cases) {
        testsupport::MgxTestDir dir;
        Packet packet;
        for (std::size_t a = 0; a < c.counts.size(); ++a) {
            const std::string number = std::to_string(a + 1);
            packet.areas.push_back(Area{.number = number,
                                        .echotag = "AREA" + number,
                                        .messages = messages(number, c.counts[a])});
        }
        const Outcome outcome =
            run_merge(dir, {{ArchiveKind::zip, testsupport::build_packet(packet)}}, {"/D", "/S"},
                      e2e::on_terminal());
        const std::string console = e2e::terminal_text(outcome.run);
        EXPECT_EQ(console_between(console, "Message merged.\n", "DupChecked.\n"), c.lines);
        EXPECT_EQ(console_between(console, "DupChecked.\n", "Message Sorted.\n"), c.lines);
        EXPECT_FALSE(contains(outcome.run.log_text(), "%,"));
    }
}

}  // namespace
