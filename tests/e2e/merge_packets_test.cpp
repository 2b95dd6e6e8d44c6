// Merging whole packets end to end: real packages in, the merged package read
// back with the real reader and compared byte for byte with packets laid out by
// hand from the inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "run_text.h"
#include "support/mgx_runner.h"
#include "support/packet_builder.h"
#include "support/packet_records.h"

namespace {

using e2e::fti_at;
using e2e::inf_area_at;
using e2e::inf_header_of;
using e2e::joined;
using e2e::message_to;
using e2e::normalised;
using e2e::put_packages;
using e2e::slice;
using testsupport::ArchiveKind;
using testsupport::Bytes;
using testsupport::FileSet;
using testsupport::lines_with;
using testsupport::mix_record;
using testsupport::Packet;
using testsupport::RunResult;

// Lays out small packets by hand, merges them and works out the expected files from the same input
// bytes. Input headers are picked by record index and joined by area, then by package, then by
// their place in the package; the XTI pairs follow the same order. Text offsets of later packages
// grow by the DAT bytes before them, and MIX offsets count 186 bytes a header. Tests with several
// cases open a new directory for each one, so that no run sees the files of another, while the
// single runs use the fixture's own.
class MergePackets : public testsupport::MgxTest {
  protected:
    void SetUp() override {
        testsupport::require_archivers(
            {ArchiveKind::zip, ArchiveKind::arj, ArchiveKind::lha, ArchiveKind::rar});
    }
};

// Package 1: three messages in area 5 and two in area 9, no XTI.
// Package 2: four in area 9 and one in area 7, with an XTI holding marks.
std::vector<FileSet> example_packages() {
    // The tests pick headers by their place in the package: in package 1, records 0 to 2 are area
    // 5 and 3 to 4 area 9; in package 2, 0 to 3 are area 9 and 4 is area 7. Area 7 is listed last
    // here but has to come between 5 and 9 after the merge.
    Packet one;
    one.system_name = "BBS One";
    one.with_xti = false;
    one.areas = {
        {.number = "5",
         .echotag = "FIVE",
         .title = "Area five",
         .messages = {message_to("John Doe", "First in five\n"),
                      message_to("All", "Second in five\nTwo lines\n"),
                      message_to("JOHN DOE", "Third in five\n")}},
        {.number = "9",
         .echotag = "NINE",
         .title = "Area nine",
         .messages = {message_to("All", "Nine from one\n"), message_to("Bob", "Another nine\n")}},
    };
    Packet two;
    two.system_name = "BBS Two";
    two.alias = "Johnny";
    two.areas = {
        {.number = "9",
         .echotag = "NINE",
         .title = "Nine, renamed",
         .messages = {message_to("johnny", "Nine from two\n", 0x04, 0x08),
                      message_to("All", "b\n", 0x01), message_to("All", "c\n", 0x00, 0x08),
                      message_to("John Doe", "d\n", 0x04)}},
        {.number = "7",
         .echotag = "SEVEN",
         .title = "Area seven",
         .messages = {message_to("All", "Seven\n", 0x02, 0x01)}},
    };
    return {testsupport::build_packet(one), testsupport::build_packet(two)};
}

TEST_F(MergePackets, TwoPackagesByteForByteWithTheirWholeLogAndConsole) {
    const testsupport::MgxTestDir& dir = dir_;
    const std::vector<FileSet> in = example_packages();
    put_packages(dir, in, {0, 0});
    const RunResult run = dir.run_mgx({"MYBBS.*"}, e2e::on_terminal());
    ASSERT_EQ(run.exit_status, 0) << run.output_text();

    const FileSet out = e2e::read_merged_package(dir, ArchiveKind::zip);
    // The length of package 1's DAT is how far package 2's texts move, so a text at offset 0 there
    // is expected at d1. In the MIX below, area 7 starts at 3 * 186 = 558, behind the three
    // headers of area 5, and area 9 at 4 * 186 = 744 with two messages from package 1 and four
    // from package 2.
    const auto d1 = static_cast<std::uint32_t>(in[0].at("MYBBS.DAT").size());
    const Bytes& f1 = in[0].at("MYBBS.FTI");
    const Bytes& f2 = in[1].at("MYBBS.FTI");
    // Equal stamps keep area 9's first description; the last header heads the INF.
    const FileSet expected = {
        {"MYBBS.INF", joined({inf_header_of(in[1]), inf_area_at(in[0], 0), inf_area_at(in[1], 1),
                              inf_area_at(in[0], 1)})},
        {"MYBBS.MIX", joined({mix_record({"5", 3, 2, 0}), mix_record({"7", 1, 0, 558}),
                              mix_record({"9", 6, 2, 744})})},
        {"MYBBS.FTI", joined({fti_at(f1, 0), fti_at(f1, 1), fti_at(f1, 2), fti_at(f2, 4, d1),
                              fti_at(f1, 3), fti_at(f1, 4), fti_at(f2, 0, d1), fti_at(f2, 1, d1),
                              fti_at(f2, 2, d1), fti_at(f2, 3, d1)})},
        {"MYBBS.DAT", joined({in[0].at("MYBBS.DAT"), in[1].at("MYBBS.DAT")})},
        // Package 1's built from to_name against the login; package 2's carried as it was.
        {"MYBBS.XTI", Bytes{4, 0, 0, 0, 4, 0, 2, 1, 0, 0, 0, 0, 4, 8, 1, 0, 0, 8, 4, 0}},
    };
    // Comparing the sets as a whole also fails on a file too many or too few, which lookups by
    // name would miss.
    EXPECT_EQ(out, expected);
    // Without /F the input packages stay in place beside the merged MYBBS.000.
    EXPECT_EQ(run.files,
              (std::vector<std::string>{"MGX.LOG", "MYBBS.000", "MYBBS.SU1", "MYBBS.SU2"}));

    // The space asked for each package: nothing was appended before the first,
    // and the bases the first package sets are both 0.
    auto request = [&](int n) {
        // The free space differs from machine to machine, so it is compared as <n>. The request is
        // 16 times the archive's size, so a package of 1000 bytes asks for 16000.
        return "FreeDisk = <n>, Request = " +
               std::to_string(
                   16 * std::filesystem::file_size(dir.work() / ("MYBBS.SU" + std::to_string(n))));
    };
    EXPECT_EQ(testsupport::lines_with(normalised(run.log_text()), "Request = "),
              (std::vector<std::string>{request(1), request(2)}));
    // Console and log are held against stored transcripts in full, so a changed word or a changed
    // order of lines fails here even where the merged files are still right.
    testsupport::expect_golden(testsupport::as_transcript(e2e::terminal_text(run), dir),
                               "merge_two_packages.console.txt");
    testsupport::expect_golden(testsupport::as_transcript(run.log_text(), dir),
                               "merge_two_packages.log.txt");
}

// Three packages of three archive kinds: each package's text offsets grow by the
// whole DATs before it (trailing bytes included), its header offsets by the whole
// FTI records before it (a trailing partial record left out).
TEST_F(MergePackets, ThirdPackageIsRebasedOverBothBeforeIt) {
    const testsupport::MgxTestDir& dir = dir_;
    Packet one;
    one.areas = {{.number = "1",
                  .title = "One from one",
                  .messages = {message_to("All", "one a\n"), message_to("All", "one b\n")}}};
    Packet two;
    two.areas = {{.number = "2",
                  .echotag = "TWO",
                  .title = "Two from two",
                  .messages = {message_to("x", "two a\n"), message_to("y", "b\n")}},
                 {.number = "1",
                  .title = "One from two",
                  .messages = {message_to("John Doe", "two in one\n", 4)}}};
    Packet three;
    three.areas = {{.number = "1",
                    .title = "One from three",
                    .messages = {message_to("All", "three in one\n", 0, 8)}},
                   {.number = "2",
                    .echotag = "TWO",
                    .title = "Two from three",
                    .messages = {message_to("All", "three in two\n")}}};
    std::vector<FileSet> in = {testsupport::build_packet(one), testsupport::build_packet(two),
                               testsupport::build_packet(three)};
    // Ten bytes are too few for a header of 186. Were they kept in the merged FTI, package 2's
    // headers would start at 382 instead of 372 and its MIX records would point into the middle of
    // a header.
    in[0]["MYBBS.FTI"].resize(in[0]["MYBBS.FTI"].size() + 10, 0xEE);
    // Five bytes that no header points at. They still count towards d1 below, which is taken after
    // this line.
    in[0]["MYBBS.DAT"].insert(in[0]["MYBBS.DAT"].end(), {'j', 'u', 'n', 'k', '!'});
    const ArchiveKind kinds[] = {ArchiveKind::rar, ArchiveKind::lha, ArchiveKind::arj};
    // The INF stamps rise by 60 with each package and the archives' own file times by 100, so both
    // name the third package as the newest.
    for (std::size_t i = 0; i < 3; ++i) {
        const auto path = e2e::put_stamped_package(
            dir, kinds[i], "MYBBS.SU" + std::to_string(i + 1), in[i], static_cast<int>(i) * 60);
        std::filesystem::last_write_time(path, e2e::stamp_time(100000 + 100 * static_cast<int>(i)));
    }
    const RunResult run = dir.run_mgx({"MYBBS.*"});
    ASSERT_EQ(run.exit_status, 0) << run.output_text();

    // d1 and d2 are running totals: package 2's texts move by the first DAT, package 3's by the
    // first two together.
    const auto d1 = static_cast<std::uint32_t>(in[0].at("MYBBS.DAT").size());
    const auto d2 = d1 + static_cast<std::uint32_t>(in[1].at("MYBBS.DAT").size());
    const Bytes& f1 = in[0].at("MYBBS.FTI");
    const Bytes& f2 = in[1].at("MYBBS.FTI");
    const Bytes& f3 = in[2].at("MYBBS.FTI");
    const FileSet out = e2e::read_merged_package(dir, ArchiveKind::arj);
    // Area 1 gets 2 + 1 + 1 messages, so area 2 starts at 4 * 186 = 744 and holds 2 + 1.
    EXPECT_EQ(out.at("MYBBS.MIX"),
              joined({mix_record({"1", 4, 1, 0}), mix_record({"2", 3, 0, 744})}));
    // Package 2 lists area 2 first, so its message for area 1 is record 2, while records 0 and 1
    // belong to area 2.
    EXPECT_EQ(out.at("MYBBS.FTI"),
              joined({fti_at(f1, 0), fti_at(f1, 1), fti_at(f2, 2, d1), fti_at(f3, 0, d2),
                      fti_at(f2, 0, d1), fti_at(f2, 1, d1), fti_at(f3, 1, d2)}));
    EXPECT_EQ(out.at("MYBBS.DAT"),
              joined({in[0].at("MYBBS.DAT"), in[1].at("MYBBS.DAT"), in[2].at("MYBBS.DAT")}));
    // Seven pairs in header order. The third, 4 and 0, comes from package 2 and the fourth, 0 and
    // 8, from package 3, so a pair put beside the wrong header would show.
    EXPECT_EQ(out.at("MYBBS.XTI"), (Bytes{0, 0, 0, 0, 4, 0, 0, 8, 0, 0, 0, 0, 0, 0}));
    // Areas 1 and 2 take the newest description; the header is the third package's.
    EXPECT_EQ(out.at("MYBBS.INF"),
              joined({inf_header_of(in[2]), inf_area_at(in[2], 0), inf_area_at(in[2], 1)}));

    // The space asked for the third package counts the bases the second one set.
    const std::string request3 = std::to_string(
        2 * (d1 + 2 * 186) + 16 * std::filesystem::file_size(dir.work() / "MYBBS.SU3"));
    // The figure lags one package behind: it holds twice the sum of d1 and 2 * 186, the DAT and
    // FTI bytes that lay before package 2, and nothing for package 2's own files.
    EXPECT_TRUE(e2e::contains(run.log_text(), "Request = " + request3 + "\nPakType = ARJ\n"))
        << run.log_text();
    // LHA archives are logged as LZH. The merged package is packed as ARJ, the kind of the last
    // package.
    EXPECT_TRUE(e2e::contains(run.log_text(), "PakType = RAR\n") &&
                e2e::contains(run.log_text(), "PakType = LZH\n") &&
                e2e::contains(run.log_text(), "\nPak with ARJ, return = 0\n"));
}

// Which description an area keeps when two packages list it (one echo tag, in
// either case), by the stamps of their INF files; the last package's header
// heads the INF whatever its stamp.
TEST_F(MergePackets, NewerInfStampWinsAnAreasDescription) {
    struct Case {
        const char* name;
        ArchiveKind kind;
        int second_stamp;  // seconds after the first INF's
        bool second_wins;
    };
    // Equal stamps keep the first description, so the second must be strictly newer to win. Two
    // seconds is the smallest step that a DOS time stamp can hold.
    const Case cases[] = {
        {"newer", ArchiveKind::zip, 120, true},        {"older", ArchiveKind::zip, -120, false},
        {"equal", ArchiveKind::zip, 0, false},         {"newer by 2s", ArchiveKind::arj, 2, true},
        {"older lha", ArchiveKind::lha, -3600, false}, {"newer lha", ArchiveKind::lha, 3600, true},
    };
    Packet first;
    first.system_name = "First BBS";
    first.areas = {{.number = "3", .echotag = "THREE", .messages = {message_to("All", "three\n")}},
                   {.number = "12",
                    .echotag = "TWELVE",
                    .title = "First title",
                    .messages = {message_to("All", "twelve one\n")}}};
    Packet second;
    // System name and sysop differ from the first packet's, so the two INF headers cannot be
    // mistaken for each other.
    second.system_name = "Second BBS";
    second.sysop = "Other Sysop";
    second.areas = {
        {.number = "20", .echotag = "TWENTY", .messages = {message_to("All", "twenty\n")}},
        {.number = "12",
         .echotag = "Twelve",
         .title = "Second title",
         .messages = {message_to("All", "twelve two\n")}}};
    const std::vector<FileSet> in = {testsupport::build_packet(first),
                                     testsupport::build_packet(second)};
    for (const Case& c : cases) {
        testsupport::MgxTestDir dir;
        // Starting from 7200 leaves room for the case that is 3600 seconds older without going
        // below zero.
        put_packages(dir, in, {7200, 7200 + c.second_stamp}, c.kind);
        const RunResult run = dir.run_mgx({"MYBBS.*"});
        ASSERT_EQ(run.exit_status, 0) << c.name << run.output_text();
        const FileSet out = e2e::read_merged_package(dir, c.kind);
        // The INF may come back under a lower-case name, so both spellings are tried; at() throws
        // if neither is there.
        const Bytes inf = out.count("MYBBS.INF") ? out.at("MYBBS.INF") : out.at("mybbs.inf");
        // The areas are expected in the order 3, 12, 20, by number and not as text, which would
        // put 3 last. Area 12 keeps its place whichever description wins.
        EXPECT_EQ(inf, joined({inf_header_of(in[1]), inf_area_at(in[0], 0),
                               c.second_wins ? inf_area_at(in[1], 1) : inf_area_at(in[0], 1),
                               inf_area_at(in[1], 0)}))
            << c.name;
    }
}

// MIX records that take no part in the merge: no messages, an area-number text
// that no area holds (matched as text: 07 is not 7), and what a newer 07 changes.
TEST_F(MergePackets, DroppedMixRecordsLeaveTheirHeadersOut) {
    Packet one;
    one.areas = {{.number = "7",
                  .echotag = "SEVEN",
                  .messages = {message_to("John Doe", "7a\n"), message_to("All", "7b\n")}},
                 {.number = "8", .echotag = "EIGHT", .messages = {message_to("All", "8a\n")}}};
    const FileSet in1 = testsupport::build_packet(one);
    // Builds package 2 with the given text as the number of its second area. Area 8 comes first,
    // so MIX record 0 is area 8 with header 0, and record 1 is the other area with headers 1 and
    // 2.
    auto second = [](const std::string& seven) {
        Packet two;
        two.areas = {
            {.number = "8", .echotag = "EIGHT", .messages = {message_to("John Doe", "8 two\n")}},
            {.number = seven,
             .echotag = "SEVEN",
             .messages = {message_to("All", "7 two a\n"), message_to("JOHN DOE", "7 two b\n")}}};
        return testsupport::build_packet(two);
    };
    // The area-number text of MIX record k.
    auto renumber = [](FileSet& files, std::size_t k, const std::string& text) {
        // A MIX record is 14 bytes long and begins with 6 bytes of area-number text. The INF is
        // not changed, so the packet then names an area in its MIX that its own INF does not list.
        testsupport::put_text(files["MYBBS.MIX"], 14 * k, 6, text);
    };
    struct Case {
        const char* name;
        std::function<FileSet()> make_second;
        int second_stamp;
        bool second_seven_described;
        std::vector<testsupport::MixRecord> mix;
        std::vector<std::pair<std::size_t, std::size_t>> headers;  // package, record
    };
    // Packages count from 1 and records from 0. The first four pairs are area 7, the last two area
    // 8.
    const std::vector<std::pair<std::size_t, std::size_t>> all = {{1, 0}, {1, 1}, {2, 1},
                                                                  {2, 2}, {1, 2}, {2, 0}};
    // A dropped record also moves the area after it: without package 2's two messages for area 7,
    // area 8 starts at 2 * 186 = 372 instead of 744. With the older 07 the first description
    // stays, so the area is still called 7 and the MIX text 07 finds nothing.
    const std::vector<Case> cases = {
        {"as built",
         [&] { return second("7"); },
         0,
         false,
         {{"7", 4, 2, 0}, {"8", 2, 1, 744}},
         all},
        // Its personal count would show if it were taken.
        {"count 0",
         [&] {
             FileSet files = second("7");
             // Taken by mistake, this record would raise area 7's personal count from 2 to 11.
             const Bytes extra = mix_record({"7", 0, 9, 0});
             files["MYBBS.MIX"].insert(files["MYBBS.MIX"].end(), extra.begin(), extra.end());
             return files;
         },
         0,
         false,
         {{"7", 4, 2, 0}, {"8", 2, 1, 744}},
         all},
        {"unknown area",
         [&] {
             FileSet files = second("7");
             // Record 0 is package 2's only message for area 8 and is a personal one, so area 8
             // falls from 2 messages and 1 personal to 1 and 0. Area 7 is unchanged, so the offset
             // stays 744.
             renumber(files, 0, "33");
             return files;
         },
         0,
         false,
         {{"7", 4, 2, 0}, {"8", 1, 0, 744}},
         {{1, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 2}}},
        {"07 in the MIX only",
         [&] {
             FileSet files = second("7");
             // Only the MIX text changes here; the INF still says 7, so no area is called 07 and
             // the record is dropped.
             renumber(files, 1, "07");
             return files;
         },
         0,
         false,
         {{"7", 2, 1, 0}, {"8", 2, 1, 372}},
         {{1, 0}, {1, 1}, {1, 2}, {2, 0}}},
        {"older 07",
         [&] { return second("07"); },
         -60,
         false,
         {{"7", 2, 1, 0}, {"8", 2, 1, 372}},
         {{1, 0}, {1, 1}, {1, 2}, {2, 0}}},
        // The newer description renames the area; both packages' records are in it.
        {"newer 07",
         [&] { return second("07"); },
         60,
         true,
         {{"07", 4, 2, 0}, {"8", 2, 1, 744}},
         all},
    };
    for (const Case& c : cases) {
        testsupport::MgxTestDir dir;
        const std::vector<FileSet> in = {in1, c.make_second()};
        put_packages(dir, in, {600, 600 + c.second_stamp});
        const RunResult run = dir.run_mgx({"MYBBS.*"});
        ASSERT_EQ(run.exit_status, 0) << c.name << run.output_text();
        const FileSet out = e2e::read_merged_package(dir, ArchiveKind::zip);
        EXPECT_EQ(out.at("MYBBS.INF"),
                  joined({inf_header_of(in[1]),
                          c.second_seven_described ? inf_area_at(in[1], 1) : inf_area_at(in[0], 0),
                          inf_area_at(in[0], 1)}))
            << c.name;
        Bytes mix;
        for (const auto& record : c.mix) mix = joined({mix, mix_record(record)});
        EXPECT_EQ(out.at("MYBBS.MIX"), mix) << c.name;
        const auto d1 = static_cast<std::uint32_t>(in[0].at("MYBBS.DAT").size());
        Bytes fti;
        Bytes xti;
        for (const auto& [package, k] : c.headers) {
            // Package numbers start at 1 and the vector at 0. Package 1's texts keep their
            // offsets, while package 2's move by d1.
            fti = joined({fti, fti_at(in[package - 1].at("MYBBS.FTI"), k, package == 1 ? 0 : d1)});
            // The XTI pair of record k lies at 2 * k and is dropped or kept together with its
            // header.
            xti = joined({xti, slice(in[package - 1].at("MYBBS.XTI"), 2 * k, 2)});
        }
        EXPECT_EQ(out.at("MYBBS.FTI"), fti) << c.name;
        EXPECT_EQ(out.at("MYBBS.XTI"), xti) << c.name;
        // The texts stay in the DAT even where their headers were dropped.
        EXPECT_EQ(out.at("MYBBS.DAT"), joined({in[0].at("MYBBS.DAT"), in[1].at("MYBBS.DAT")}))
            << c.name;
    }
}

// A missing XTI is built from to_name against the login and alias (any case, 36
// characters; an empty alias names nobody), one of the wrong length is rebuilt, a
// matching one is carried as it is, and one of odd length gives only its whole records.
TEST_F(MergePackets, ReaderIndexBuiltRebuiltOrCarried) {
    const testsupport::MgxTestDir& dir = dir_;
    // The first and last message name the login in another case and must get 4 and 0. "John" is
    // only part of the login and does not count. The 0x01 and 0x08 given to the last message do
    // not appear in the result, since this package has no XTI to carry them.
    Packet built;
    built.login = "John Smith";
    built.with_xti = false;
    built.areas = {{.number = "1",
                    .messages = {message_to("JOHN SMITH", "a\n"), message_to("John", "b\n"),
                                 message_to("", "empty name, empty alias\n"),
                                 message_to("john smith", "d\n", 0x01, 0x08)}}};
    // The message to John Doe keeps 1 and 8 and is not turned into 4 and 0: an XTI of the right
    // length is not checked against the names.
    Packet carried;
    carried.areas = {{.number = "1",
                      .messages = {message_to("John Doe", "e\n", 0x01, 0x08),
                                   message_to("All", "f\n", 0x00, 0xFF)}}};
    Packet rebuilt;
    rebuilt.login = "Sue";
    rebuilt.alias = "Sparky";
    // Three messages need 6 bytes, so these 2 are thrown away and the index is built anew. SPARKY
    // matches the alias and sue the login, but "Sue Ellen" merely begins like the login and gets
    // 0.
    rebuilt.xti = Bytes{0xFF, 0xFF};
    rebuilt.areas = {{.number = "1",
                      .messages = {message_to("SPARKY", "g\n"), message_to("sue", "h\n"),
                                   message_to("Sue Ellen", "i\n")}}};
    Packet odd;
    // 7 / 2 gives 3 whole records, which matches the three messages, so the index is accepted and
    // its last byte left out.
    odd.xti = Bytes{1, 2, 3, 4, 5, 6, 7};
    odd.areas = {{.number = "1",
                  .messages = {message_to("All", "j\n"), message_to("All", "k\n"),
                               message_to("All", "l\n")}}};
    // Follows the odd package so that a byte left over from it would show: 0x10 and 0x20 would no
    // longer be the last pair in their place.
    Packet after;
    after.areas = {{.number = "1", .messages = {message_to("All", "m\n", 0x10, 0x20)}}};
    const std::vector<FileSet> in = {
        testsupport::build_packet(built), testsupport::build_packet(carried),
        testsupport::build_packet(rebuilt), testsupport::build_packet(odd),
        testsupport::build_packet(after)};
    put_packages(dir, in, {0, 0, 0, 0, 0});
    const RunResult run = dir.run_mgx({"MYBBS.*"});
    ASSERT_EQ(run.exit_status, 0) << run.output_text();

    const FileSet out = e2e::read_merged_package(dir, ArchiveKind::zip);
    // One row for each package, 4 + 2 + 3 + 3 + 1 = 13 messages and so 26 bytes, in package order
    // because they share area 1.
    EXPECT_EQ(out.at("MYBBS.XTI"), (Bytes{4,    0,   0, 0,    0, 0, 4, 0,  //
                                          1,    8,   0, 0xFF,              //
                                          4,    0,   4, 0,    0, 0,        //
                                          1,    2,   3, 4,    5, 6,        //
                                          0x10, 0x20}));
    EXPECT_EQ(out.at("MYBBS.FTI").size(), 13u * 186);
    // A missing or invalid index logs its own line and then the copy line as well, which makes
    // seven lines for five packages. The odd-length one logs nothing but the copy.
    EXPECT_EQ(lines_with(run.log_text(), "Xti"),
              (std::vector<std::string>{".Xti is not Found, Creat New One...", ".Xti is Copied",
                                        ".Xti is Copied", ".Xti is Invalid, Creat New One...",
                                        ".Xti is Copied", ".Xti is Copied", ".Xti is Copied"}));
}

// With /N every package's NewFiles.BW is appended in package order; a package
// without one is skipped with a line, and no package with one leaves none.
TEST_F(MergePackets, NewFilesConcatenatedWithN) {
    // new_files has one entry for each package, with nullopt for a package without the file.
    // merged is nullopt where the merged package must not hold one. Every case needs three
    // entries, as three stamps are passed below.
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::optional<std::string>> new_files;
        std::optional<std::string> merged;
        std::vector<std::string> lines;
    };
    const std::string skip = "NewFiles.BW does not exist, skip";
    const std::string copied = "NewFiles is Copied";
    const Case cases[] = {
        {"first and third",
         {"/N", "MYBBS.*"},
         {"one\r\n", std::nullopt, "three\r\nthree\r\n"},
         "one\r\nthree\r\nthree\r\n",
         {copied, skip, copied}},
        {"none",
         {"/N", "MYBBS.*"},
         {std::nullopt, std::nullopt, std::nullopt},
         std::nullopt,
         {skip, skip, skip}},
        {"without /N", {"MYBBS.*"}, {"one\r\n", "two\r\n", std::nullopt}, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        testsupport::MgxTestDir dir;
        std::vector<FileSet> in;
        for (std::size_t i = 0; i < c.new_files.size(); ++i) {
            Packet packet = e2e::small_packet("MYBBS", static_cast<int>(i));
            if (c.new_files[i]) packet.new_files = testsupport::to_bytes(*c.new_files[i]);
            in.push_back(testsupport::build_packet(packet));
        }
        put_packages(dir, in, {0, 0, 0});
        const RunResult run = dir.run_mgx(c.arguments);
        ASSERT_EQ(run.exit_status, 0) << c.name << run.output_text();
        const FileSet out = e2e::read_merged_package(dir, ArchiveKind::zip);
        if (c.merged) {
            EXPECT_EQ(testsupport::to_string(out.at("NewFiles.BW")), *c.merged) << c.name;
        } else {
            EXPECT_FALSE(out.contains("NewFiles.BW")) << c.name;
        }
        // Both the skip and the copy line contain "NewFiles", so this fixes their number and
        // order. The run without /N expects no such line, although two of its packages hold the
        // file.
        EXPECT_EQ(lines_with(run.log_text(), "NewFiles"), c.lines) << c.name;
        // The skip line must reach the console as often as the log; the copy line is checked in
        // the log alone.
        EXPECT_EQ(lines_with(run.output_text(), skip).size(),
                  static_cast<std::size_t>(std::count(c.lines.begin(), c.lines.end(), skip)))
            << c.name;
    }
}

// /X: no XTI is read, built or written in either mode; the packages' own are ignored.
TEST_F(MergePackets, NoReaderIndexAnywhereWithX) {
    // The second case is single-area mode, with the switch in lower case behind a dash, which must
    // work like /X.
    const std::vector<std::string> cases[] = {{"/X", "MYBBS.*"}, {"/A2", "-x", "MYBBS.*"}};
    for (const std::vector<std::string>& arguments : cases) {
        testsupport::MgxTestDir dir;
        // Without /X an index would be built for this package, while the other one brings its own,
        // so both ways of getting an XTI are tried.
        Packet without = e2e::small_packet("MYBBS", 1);
        without.with_xti = false;
        const std::vector<FileSet> in = {testsupport::build_packet(e2e::small_packet("MYBBS", 0)),
                                         testsupport::build_packet(without)};
        put_packages(dir, in, {0, 0});
        const RunResult run = dir.run_mgx(arguments);
        ASSERT_EQ(run.exit_status, 0) << arguments[0] << run.output_text();
        const FileSet out = e2e::read_merged_package(dir, ArchiveKind::zip);
        // Comparing the full list of names shows both that no XTI was written and that the other
        // four files are still there.
        std::vector<std::string> names;
        for (const auto& [name, bytes] : out) names.push_back(name);
        EXPECT_EQ(names,
                  (std::vector<std::string>{"MYBBS.DAT", "MYBBS.FTI", "MYBBS.INF", "MYBBS.MIX"}))
            << arguments[0];
        // Neither the copy line nor the lines about a missing or invalid index may appear, since
        // with /X the step is left out altogether.
        EXPECT_FALSE(e2e::contains(run.log_text(), "Xti")) << arguments[0];
        EXPECT_FALSE(e2e::contains(run.output_text(), "Xti")) << arguments[0];
    }
}

}  // namespace
