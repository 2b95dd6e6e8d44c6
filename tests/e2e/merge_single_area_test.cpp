// Single-area mode (/A) end to end: only the chosen area's messages are copied,
// each text laid out again from the start of the merged DAT.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "run_text.h"
#include "support/hand_archives.h"
#include "support/mgx_runner.h"
#include "support/packet_builder.h"
#include "support/packet_records.h"

namespace {

using e2e::contains;
using e2e::inf_area_at;
using e2e::inf_header_of;
using e2e::joined;
using e2e::message_to;
using e2e::put_packages;
using e2e::slice;
using testsupport::ArchiveKind;
using testsupport::Bytes;
using testsupport::FileSet;
using testsupport::get_le32;
using testsupport::mix_record;
using testsupport::Packet;
using testsupport::RunResult;

class MergeSingleArea : public testsupport::MgxTest {
  protected:
    void SetUp() override { testsupport::require_archivers({ArchiveKind::zip, ArchiveKind::lha}); }
};

// One copied message: FTI record k of a package.
struct Copied {
    const FileSet* packet;
    std::size_t k;
};

// The merged FTI and DAT of the copied messages: each text follows the one before.
std::pair<Bytes, Bytes> laid_out(const std::vector<Copied>& copied) {
    Bytes fti;
    Bytes dat;
    for (const Copied& c : copied) {
        Bytes record = e2e::fti_at(c.packet->at("MYBBS.FTI"), c.k);
        const std::uint32_t offset = get_le32(record, 170);
        const std::uint32_t length = get_le32(record, 174);
        const Bytes& source = c.packet->at("MYBBS.DAT");
        const std::size_t inside =
            offset >= source.size() ? 0 : std::min<std::size_t>(length, source.size() - offset);
        testsupport::put_le32(record, 170, static_cast<std::uint32_t>(dat.size()));
        fti = joined({fti, record});
        dat = joined({dat, slice(source, offset, inside), Bytes(length - inside, 0)});
    }
    return {fti, dat};
}

std::vector<FileSet> two_packages() {
    Packet one;
    one.system_name = "BBS One";
    one.with_xti = false;
    one.areas = {
        {.number = "5",
         .echotag = "FIVE",
         .messages = {message_to("John Doe", "First in five\n"),
                      message_to("All", "Second in five\n"),
                      message_to("JOHN DOE", "Third in five\n")}},
        {.number = "9",
         .echotag = "NINE",
         .messages = {message_to("John Doe", "Nine from one\n"),
                      message_to("Bob", "Another nine, longer\n")}},
    };
    Packet two;
    two.system_name = "BBS Two";
    two.alias = "Johnny";
    two.areas = {
        {.number = "9",
         .echotag = "NINE",
         .messages = {message_to("johnny", "Nine from two\n", 0x04, 0x08),
                      message_to("All", "b\n", 0x01), message_to("All", "c\n\n\n", 0x00, 0x08),
                      message_to("John Doe", "d\n", 0x04)}},
        {.number = "7", .echotag = "SEVEN", .messages = {message_to("All", "Seven\n", 0x02, 0x01)}},
    };
    return {testsupport::build_packet(one), testsupport::build_packet(two)};
}

TEST_F(MergeSingleArea, TwoPackagesGiveTheChosenAreaAlone) {
    const testsupport::MgxTestDir& dir = dir_;
    const std::vector<FileSet> in = two_packages();
    e2e::put_stamped_package(dir, ArchiveKind::lha, "MYBBS.SU1", in[0], 0);
    std::filesystem::last_write_time(dir.work() / "MYBBS.SU1", e2e::stamp_time(1000));
    e2e::put_stamped_package(dir, ArchiveKind::zip, "MYBBS.SU2", in[1], 0);
    std::filesystem::last_write_time(dir.work() / "MYBBS.SU2", e2e::stamp_time(2000));
    const RunResult run = dir.run_mgx({"/A9", "MYBBS.*"}, e2e::on_terminal());
    ASSERT_EQ(run.exit_status, 0) << run.output_text();

    const auto [fti, dat] =
        laid_out({{&in[0], 3}, {&in[0], 4}, {&in[1], 0}, {&in[1], 1}, {&in[1], 2}, {&in[1], 3}});
    const FileSet expected = {
        // Every area of every package is listed; area 9 keeps the first description.
        {"MYBBS.INF", joined({inf_header_of(in[1]), inf_area_at(in[0], 0), inf_area_at(in[1], 1),
                              inf_area_at(in[0], 1)})},
        {"MYBBS.MIX", mix_record({"9", 6, 3, 0})},
        {"MYBBS.FTI", fti},
        {"MYBBS.DAT", dat},
        // Package 1's built for its two messages of area 9; package 2's carried.
        {"MYBBS.XTI", Bytes{4, 0, 0, 0, 4, 8, 1, 0, 0, 8, 4, 0}},
    };
    EXPECT_EQ(e2e::read_merged_package(dir, ArchiveKind::zip), expected);
    EXPECT_EQ(run.files,
              (std::vector<std::string>{"MGX.LOG", "MYBBS.000", "MYBBS.SU1", "MYBBS.SU2"}));

    const std::string log = run.log_text();
    EXPECT_TRUE(contains(log, "AreaFlag is On, NewFlag and FreeFlag set to OFF\nFlags: A = 9, "))
        << log;
    EXPECT_TRUE(contains(log,
                         "UnPak MYBBS.SU1 with LZH, return = 0\n.Inf is Copied\n"
                         ".Xti is not Found, Creat New One...\nFiles are Copied.\n"
                         "\n=== Coping MYBBS.SU2 ===\n"))
        << log;
    EXPECT_TRUE(contains(log,
                         "UnPak MYBBS.SU2 with ZIP, return = 0\n.Inf is Copied\n"
                         "Files are Copied.\n\n2 File(s) Process.\nMessage merged.\n"
                         "\nPak with ZIP, return = 0\n"))
        << log;
    // One progress figure per copied message.
    EXPECT_TRUE(contains(e2e::terminal_text(run),
                         ".Xti is not Found, Creat New One...\n0%\r50%\rFiles are Copied.\n"));
    EXPECT_TRUE(contains(e2e::terminal_text(run),
                         ".Inf is Copied\n0%\r25%\r50%\r75%\rFiles are Copied.\n"));
}

// The chosen area is matched as text written without leading zeros: a package that
// writes 012 gives nothing to /A12 (nor to /A012), even when its 012 describes the area.
TEST_F(MergeSingleArea, LeadingZeroAreaTextIsAnotherArea) {
    Packet one;
    one.areas = {
        {.number = "12",
         .echotag = "TWELVE",
         .messages = {message_to("John Doe", "twelve a\n"), message_to("All", "twelve b\n")}}};
    Packet two;
    two.system_name = "Later BBS";
    two.areas = {{.number = "012",
                  .echotag = "TWELVE",
                  .messages = {message_to("All", "zero a\n"), message_to("All", "zero b\n"),
                               message_to("All", "c\n")}},
                 {.number = "5", .echotag = "FIVE", .messages = {message_to("All", "five\n")}}};
    const std::vector<FileSet> in = {testsupport::build_packet(one),
                                     testsupport::build_packet(two)};
    for (const char* chosen : {"/A12", "/A012"}) {
        testsupport::MgxTestDir dir;
        put_packages(dir, in, {0, 60});
        const RunResult run = dir.run_mgx({chosen, "MYBBS.*"});
        ASSERT_EQ(run.exit_status, 0) << chosen << run.output_text();
        const auto [fti, dat] = laid_out({{&in[0], 0}, {&in[0], 1}});
        const FileSet out = e2e::read_merged_package(dir, ArchiveKind::zip);
        EXPECT_EQ(out.at("MYBBS.MIX"), mix_record({"12", 2, 1, 0})) << chosen;
        EXPECT_EQ(out.at("MYBBS.FTI"), fti) << chosen;
        EXPECT_EQ(out.at("MYBBS.DAT"), dat) << chosen;
        EXPECT_EQ(out.at("MYBBS.XTI"), (Bytes{0, 0, 0, 0})) << chosen;
        EXPECT_EQ(out.at("MYBBS.INF"),
                  joined({inf_header_of(in[1]), inf_area_at(in[1], 1), inf_area_at(in[1], 0)}))
            << chosen;
    }
}

// /A turns /F and /N off before the removal question: nothing is asked, no package
// is deleted and no NewFiles.BW is copied.
TEST_F(MergeSingleArea, FAndNAreTurnedOff) {
    const testsupport::MgxTestDir& dir = dir_;
    std::vector<FileSet> in;
    for (int i = 0; i < 2; ++i) {
        Packet packet = e2e::small_packet("MYBBS", i);
        packet.new_files = testsupport::to_bytes("new files " + std::to_string(i) + "\r\n");
        in.push_back(testsupport::build_packet(packet));
    }
    put_packages(dir, in, {0, 0});
    testsupport::RunOptions options;
    options.input = testsupport::to_bytes("yy");
    const RunResult run = dir.run_mgx({"/F", "/N", "/A2", "MYBBS.*"}, options);
    ASSERT_EQ(run.exit_status, 0) << run.output_text();
    EXPECT_EQ(run.files,
              (std::vector<std::string>{"MGX.LOG", "MYBBS.000", "MYBBS.SU1", "MYBBS.SU2"}));
    const FileSet out = e2e::read_merged_package(dir, ArchiveKind::zip);
    EXPECT_FALSE(out.contains("NewFiles.BW"));
    EXPECT_EQ(out.at("MYBBS.MIX"), mix_record({"2", 4, 0, 0}));
    EXPECT_TRUE(contains(run.log_text(),
                         "AreaFlag is On, NewFlag and FreeFlag set to OFF\n"
                         "Flags: A = 2, D = 0, E = 0, F = 0, N = 0, P = 0, S = 0, X = 1\n"))
        << run.log_text();
    EXPECT_FALSE(contains(run.output_text() + run.errors_text(), "Are you sure"));
    EXPECT_FALSE(contains(run.log_text(), "NewFiles"));
    EXPECT_FALSE(contains(run.log_text(), "delete"));
}

// A chosen area without a message in any package, whether no package lists
// it or every package lists it without mail: nothing is packed (a packet
// without a message is one readers refuse to open) and nothing changes, an
// older merged package included; the run ends normally, or with 250 when a
// package was left behind.
TEST_F(MergeSingleArea, AnAreaWithoutMessagesPacksNothing) {
    testsupport::require_archivers({ArchiveKind::arj});
    struct Case {
        const char* name;
        const char* chosen;
        bool older_merged;  // an older merged package lies among the packages
        bool left_behind;   // a package cut short is skipped
        int status;
    };
    const Case cases[] = {
        {"no package lists it", "/A77", false, false, 0},
        {"listed without mail", "/A40", true, false, 0},
        {"a package left behind", "/A40", true, true, 250},
    };
    Packet with_forty = e2e::small_packet("MYBBS", 3);
    with_forty.areas.push_back({.number = "40", .echotag = "QUIET"});
    std::vector<FileSet> in = two_packages();
    in.push_back(testsupport::build_packet(with_forty));
    for (const Case& c : cases) {
        testsupport::MgxTestDir dir;
        put_packages(dir, in, {0, 0, 0});
        std::vector<std::string> files = {"MGX.LOG", "MYBBS.SU1", "MYBBS.SU2", "MYBBS.SU3"};
        testsupport::Bytes older;
        if (c.older_merged) {
            older = testsupport::read_file(dir.put_package(
                ArchiveKind::zip, "MYBBS.000", testsupport::build_packet(e2e::small_packet())));
            e2e::set_age(dir.work() / "MYBBS.000", 3600);
            files.push_back("MYBBS.000");
        }
        if (c.left_behind) {
            const Bytes arj = testsupport::hand_arj(testsupport::members_of(in[0]));
            dir.put_file("MYBBS.ARJ", slice(arj, 0, arj.size() - 4));
            files.push_back("MYBBS.ARJ");
        }
        const std::filesystem::file_time_type older_time =
            c.older_merged ? std::filesystem::last_write_time(dir.work() / "MYBBS.000")
                           : std::filesystem::file_time_type{};
        std::sort(files.begin(), files.end());
        const RunResult run = dir.run_mgx({c.chosen, "MYBBS.*"});
        EXPECT_EQ(run.exit_status, c.status) << c.name << run.output_text();
        const std::string line =
            std::string("Area ") + (c.chosen + 2) + " holds no messages, nothing is packed\n";
        const std::string processed =
            c.older_merged ? "\n4 File(s) Process.\n" : "\n3 File(s) Process.\n";
        EXPECT_TRUE(contains(run.log_text(), processed + line + "MGX: "))
            << c.name << run.log_text();
        EXPECT_TRUE(contains(run.output_text(), processed + line)) << c.name;
        EXPECT_FALSE(contains(run.log_text(), "Message merged.")) << c.name;
        EXPECT_FALSE(contains(run.log_text(), "\nPak with")) << c.name;
        EXPECT_EQ(run.files, files) << c.name;
        if (c.older_merged) {
            EXPECT_EQ(testsupport::read_file(dir.work() / "MYBBS.000"), older) << c.name;
            EXPECT_EQ(std::filesystem::last_write_time(dir.work() / "MYBBS.000"), older_time)
                << c.name;
        }
    }
}

// Single-area mode takes the chosen number in every package, whichever echo
// tag it carries there; when a later package gives it another tag than the
// first package that lists it, the run says so once and goes on.
TEST_F(MergeSingleArea, ChosenNumberUnderAnotherEchoTagIsToldOnce) {
    auto packet = [](const std::string& system, const std::vector<testsupport::Area>& areas) {
        Packet p;
        p.system_name = system;
        p.leading_space = false;
        p.areas = areas;
        return testsupport::build_packet(p);
    };
    const std::vector<FileSet> in = {
        packet("Monday", {{.number = "12",
                           .echotag = "BLUEWAVE",
                           .messages = {message_to("All", "blue wave\n")}}}),
        // No area 12 here: nothing to compare.
        packet(
            "Tuesday",
            {{.number = "11", .echotag = "BLUEWAVE", .messages = {message_to("All", "moved\n")}}}),
        // The same tag in other letters is the same tag.
        packet(
            "Wednesday",
            {{.number = "12", .echotag = "BlueWave", .messages = {message_to("All", "again\n")}}}),
        packet("Thursday",
               {{.number = "12", .echotag = "TELNET", .messages = {message_to("All", "telnet\n")}},
                {.number = "13", .echotag = "BLUEWAVE"}}),
        packet(
            "Friday",
            {{.number = "12", .echotag = "MODEMS", .messages = {message_to("All", "modems\n")}}}),
    };
    const testsupport::MgxTestDir& dir = dir_;
    put_packages(dir, in, {0, 1000, 2000, 3000, 4000});
    const RunResult run = dir.run_mgx({"/A12", "MYBBS.*"});
    ASSERT_EQ(run.exit_status, 0) << run.output_text();
    const std::string told = "Area 12 is BLUEWAVE in MYBBS.SU1 but TELNET in MYBBS.SU4\n";
    EXPECT_TRUE(contains(run.log_text(), ".Inf is Copied\n" + told + "Files are Copied.\n"))
        << run.log_text();
    EXPECT_TRUE(contains(run.output_text(), told)) << run.output_text();
    EXPECT_EQ(run.log_text().find("Area 12 is"), run.log_text().rfind("Area 12 is"));

    std::vector<testsupport::ModelPackage> packages;
    for (std::size_t p = 0; p < in.size(); ++p)
        packages.push_back({in[p], 1000 * static_cast<long long>(p)});
    const testsupport::MergedPacket model = testsupport::merge_model(packages, {.area = 12});
    EXPECT_EQ(e2e::read_merged_package(dir, ArchiveKind::zip), model.files());
    ASSERT_EQ(model.areas.size(), 1u);
    EXPECT_EQ(model.areas[0].messages.size(), 4u);
}

// Malformed packages in single-area mode: a MIX record reaching past its FTI keeps
// only the messages wholly inside (counts cut to match), and a text reaching past
// its DAT is made up with zero bytes so that later texts keep their offsets.
TEST_F(MergeSingleArea, RecordsAndTextsPastTheirFilesEnd) {
    Packet one;
    one.areas = {{.number = "7", .messages = {message_to("John Doe", "seven one\n")}},
                 {.number = "8", .messages = {message_to("All", "eight, last in its DAT\n")}}};
    FileSet first = testsupport::build_packet(one);
    Bytes& fti1 = first["MYBBS.FTI"];
    testsupport::put_le32(fti1, 186 + 174, get_le32(fti1, 186 + 174) + 10);
    Packet two;
    two.areas = {
        {.number = "8", .messages = {message_to("All", "8a\n"), message_to("John Doe", "8b\n")}}};
    FileSet second = testsupport::build_packet(two);
    // Claims 5 messages (4 personal) where the FTI holds 2.
    second["MYBBS.MIX"] = mix_record({"8", 5, 4, 0});
    Packet three;
    three.areas = {{.number = "8", .messages = {message_to("All", "8 three\n")}}};
    FileSet third = testsupport::build_packet(three);
    // A record wholly past the end of the FTI is dropped with its counts.
    const Bytes beyond = mix_record({"8", 1, 1, 5000});
    third["MYBBS.MIX"].insert(third["MYBBS.MIX"].end(), beyond.begin(), beyond.end());

    const testsupport::MgxTestDir& dir = dir_;
    const std::vector<FileSet> in = {first, second, third};
    put_packages(dir, in, {0, 0, 0});
    const RunResult run = dir.run_mgx({"/A8", "MYBBS.*"});
    ASSERT_EQ(run.exit_status, 0) << run.output_text();
    const auto [fti, dat] = laid_out({{&in[0], 1}, {&in[1], 0}, {&in[1], 1}, {&in[2], 0}});
    const FileSet out = e2e::read_merged_package(dir, ArchiveKind::zip);
    EXPECT_EQ(out.at("MYBBS.MIX"), mix_record({"8", 4, 2, 0}));
    EXPECT_EQ(out.at("MYBBS.FTI"), fti);
    EXPECT_EQ(out.at("MYBBS.DAT"), dat);
    EXPECT_EQ(out.at("MYBBS.XTI"), Bytes(8, 0));
    // The zero bytes sit right after the first package's text.
    const std::size_t short_text = testsupport::dat_text("eight, last in its DAT\n").size();
    EXPECT_EQ(slice(dat, short_text, 10), Bytes(10, 0));
}

}  // namespace
