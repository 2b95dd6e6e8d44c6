// Duplicate marking (/D) end to end: packages built and packed with the real
// archivers, mgx run on them, and the merged package compared byte for byte
// with the toolkit's model of the merge, the duplicate marks stated here.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/checksums.h"
#include "support/merge_model.h"
#include "support/mgx_runner.h"
#include "support/packet_builder.h"
#include "support/packet_records.h"
#include "support/run_text.h"

namespace {

using testsupport::ArchiveKind;
using testsupport::Area;
using testsupport::Message;
using testsupport::one_area_packet;
using testsupport::Packet;
using testsupport::RunPackage;

constexpr std::uint8_t k_duplicate_mark = 0x08;

class PostDupCheck : public testsupport::MgxTest {
  protected:
    void SetUp() override {
        testsupport::require_archivers({ArchiveKind::zip, ArchiveKind::arj, ArchiveKind::lha});
    }
};

Message message(const std::string& subject, const std::string& text,
                const std::string& date = "01 Jan 97  12:34:56") {
    Message m;
    m.subject = subject;
    m.text = text;
    m.date = date;
    return m;
}

// The merged package as the merge alone lays it out, with the duplicate mark on
// the messages of `marked` and, where given, areas in the order of `sorted`.
void expect_merged(
    const testsupport::MergeRun& outcome, const std::vector<RunPackage>& packages,
    const std::set<std::string>& marked, testsupport::ModelSwitches switches = {},
    const std::vector<std::pair<std::string, std::vector<std::string>>>& sorted = {}) {
    testsupport::MergedPacket model =
        testsupport::merge_model(testsupport::model_packages(packages), switches);
    model.mark_duplicates(marked);
    for (const auto& [area, subjects] : sorted) model.sort_area(area, subjects);
    EXPECT_EQ(outcome.merged, model.files());
}

// What the log holds between the end of the merge and the packing.
std::string post_log(const testsupport::RunResult& run) {
    return testsupport::between(run.log_text(), "Message merged.\n", "\nPak with ");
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
    // Control lines ended by CR LF, which no door writes.
    Message crlf = message("news crlf", "");
    crlf.dat_bytes = testsupport::to_bytes(
        " \x01MSGID: 3:4/5 0003\r\n\x01PID: Door 3\r\nThis is the news.\r\nSecond line of it.\r\n");
    Packet second = one_area_packet("1", {relayed, crlf});
    second.areas.push_back(Area{.number = "2",
                                .echotag = "OTHER",
                                .messages = {message("other in 2", "Something else.\n")}});

    // A first byte that is not the space a door writes counts, and keeps the control
    // lines behind it: no copy.
    Message first_byte = message("news first byte", "");
    first_byte.dat_bytes = testsupport::dat_text(k_news);
    first_byte.dat_bytes->at(0) = '#';
    Packet third = one_area_packet("1", {message("news bare", k_news_bare), first_byte});
    third.areas.push_back(Area{
        .number = "2", .echotag = "OTHER", .messages = {message("news in 2 again", k_news_bare)}});

    const std::vector<RunPackage> packages = {{ArchiveKind::zip, testsupport::build_packet(first)},
                                              {ArchiveKind::arj, testsupport::build_packet(second)},
                                              {ArchiveKind::lha, testsupport::build_packet(third)}};
    const testsupport::MergeRun outcome = testsupport::run_on_packages(dir_, packages, {"/D"});
    // The first copy in each area stays unmarked, even where another area had the text
    // before; the mark already set stays; all other reader bits are kept.
    expect_merged(outcome, packages, {"news relayed", "news crlf", "news bare", "news in 2 again"});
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
    const std::vector<RunPackage> packages = {
        {ArchiveKind::lha, testsupport::build_packet(one_area_packet("1", firsts))},
        {ArchiveKind::zip, testsupport::build_packet(one_area_packet("1", seconds))}};
    const testsupport::MergeRun outcome = testsupport::run_on_packages(dir_, packages, {"/D"});
    expect_merged(outcome, packages, marked);
}

TEST_F(PostDupCheck, LongTextsAreNeverChecksummedNorCountAsEarlierCopies) {
    ASSERT_EQ(testsupport::crc32_register("abc"), 0xCADBBE3Du);
    // Without the leading space the DAT holds: 49,152 bytes is too long, 49,151 is not.
    auto long_text = [](std::size_t dat_length, char letter) {
        std::string text;
        while (text.size() + 1 < dat_length) text += std::string("Long line of ") + letter + "\n";
        text.resize(dat_length - 1);
        return text;
    };
    const std::string too_long = long_text(49152, 'L');
    const std::string longest_read = long_text(49151, 'S');
    const std::string zero_1 = testsupport::text_with_zero_crc("ZeroOne");
    const std::string zero_2 = testsupport::text_with_zero_crc("ZeroTwo");
    ASSERT_EQ(testsupport::crc32_register(zero_1), 0u);
    ASSERT_NE(zero_1, zero_2);

    const std::vector<RunPackage> packages = {
        {ArchiveKind::arj,
         testsupport::build_packet(
             one_area_packet("1", {message("long", too_long), message("longest read", longest_read),
                                   message("zero one", zero_1)}))},
        {ArchiveKind::zip,
         testsupport::build_packet(one_area_packet(
             "1", {message("long again", too_long), message("longest read again", longest_read),
                   message("zero two", zero_2), message("zero one again", zero_1)}))}};
    ASSERT_EQ(testsupport::decode_fti(packages[0].files.at("MYBBS.FTI"))[0].text_length, 49152u);
    const testsupport::MergeRun outcome = testsupport::run_on_packages(dir_, packages, {"/D"});
    // "zero one" has the checksum a too-long text would have left, and is no
    // copy of it; "zero two" checksums alike but is another text, and "zero
    // one again" is a copy.
    expect_merged(outcome, packages, {"longest read again", "zero one again"});
}

TEST_F(PostDupCheck, WithoutReaderIndexNothingIsMarked) {
    const std::vector<RunPackage> packages = {
        {ArchiveKind::zip, testsupport::build_packet(one_area_packet(
                               "1", {message("news", k_news, "02 Jan 97  00:00:00")}))},
        {ArchiveKind::arj,
         testsupport::build_packet(one_area_packet(
             "1", {message("news relayed", k_news_relayed, "01 Jan 97  00:00:00")}))}};
    const testsupport::MergeRun outcome =
        testsupport::run_on_packages(dir_, packages, {"/D", "/X"});
    expect_merged(outcome, packages, {}, {.reader_index = false});
    EXPECT_EQ(post_log(outcome.run), "");
    EXPECT_FALSE(testsupport::contains(outcome.run.output_text(), "DupChecked."));
}

TEST_F(PostDupCheck, DuplicateMarksTravelWithTheirMessagesWhenSorted) {
    Message kept = message("kept mark", "Nothing like it anywhere.\n", "03 Jan 97  00:00:00");
    kept.xti_marks = k_duplicate_mark;
    const std::vector<RunPackage> packages = {
        {ArchiveKind::arj, testsupport::build_packet(one_area_packet(
                               "1", {message("news", k_news, "05 Jan 97  00:00:00"), kept,
                                     message("plain", "Plain text.\n", "04 Jan 97  00:00:00")}))},
        {ArchiveKind::lha, testsupport::build_packet(one_area_packet(
                               "1", {message("news relayed", k_news_relayed, "01 Jan 97  00:00:00"),
                                     message("news bare", k_news_bare, "05 Jan 97  00:00:00")}))}};
    const testsupport::MergeRun outcome =
        testsupport::run_on_packages(dir_, packages, {"/D", "/S"});
    // The copies are found in merge order, before the sort puts one of them first.
    expect_merged(outcome, packages, {"news relayed", "news bare"}, {},
                  {{"1", {"news relayed", "kept mark", "plain", "news", "news bare"}}});
    EXPECT_EQ(post_log(outcome.run), "DupChecked.\nMessage Sorted.\n");
}

}  // namespace
