// Malformed packets in a normal merge: an INF too short to hold its header, and MIX
// records whose messages reach past the end of their own package's FTI.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_text.h"
#include "support/mgx_runner.h"
#include "support/packet_builder.h"
#include "support/packet_records.h"

namespace {

using e2e::contains;
using e2e::fti_at;
using e2e::inf_header_of;
using e2e::joined;
using e2e::message_to;
using e2e::put_packages;
using testsupport::ArchiveKind;
using testsupport::Bytes;
using testsupport::FileSet;
using testsupport::mix_record;
using testsupport::Packet;
using testsupport::RunResult;

class MergeMalformed : public testsupport::MgxTest {
  protected:
    void SetUp() override { testsupport::require_archivers({ArchiveKind::zip}); }
};

std::vector<FileSet> three_packages() {
    std::vector<FileSet> in;
    for (int i = 0; i < 3; ++i) {
        Packet packet = e2e::small_packet("MYBBS", i);
        packet.system_name = "BBS " + std::to_string(i);
        in.push_back(testsupport::build_packet(packet));
    }
    return in;
}

// An INF shorter than its 1230-byte header fails the unpacking test: the package
// is not counted, not appended and not removed under /F; one of exactly 1230 bytes
// is a packet without areas.
TEST_F(MergeMalformed, InfShorterThanItsHeaderSkipsThePackage) {
    struct Case {
        std::size_t inf_length;
        bool skipped;
    };
    for (const Case c : {Case{1229, true}, Case{0, true}, Case{1230, false}}) {
        testsupport::MgxTestDir dir;
        std::vector<FileSet> in = three_packages();
        in[1]["MYBBS.INF"].resize(c.inf_length);
        put_packages(dir, in, {0, 0, 0});
        testsupport::RunOptions options;
        options.input = testsupport::to_bytes("y");
        const RunResult run = dir.run_mgx({"/F", "MYBBS.*"}, options);
        const std::string where = "INF of " + std::to_string(c.inf_length);
        ASSERT_EQ(run.exit_status, 0) << where << run.output_text();
        const std::string skip = "MYBBS.SU2 is not a valid packet, Skip\n";
        const std::string unpacked = "UnPak MYBBS.SU2 with ZIP, return = 0\n";
        if (c.skipped) {
            EXPECT_TRUE(contains(run.log_text(), unpacked + skip + "\n=== Coping MYBBS.SU3 ===\n"))
                << where << run.log_text();
            EXPECT_TRUE(contains(run.output_text(), unpacked + skip)) << where;
            EXPECT_TRUE(contains(run.log_text(), "\n2 File(s) Process.\n")) << where;
            EXPECT_EQ(run.files, (std::vector<std::string>{"MGX.LOG", "MYBBS.000", "MYBBS.SU2"}))
                << where;
        } else {
            EXPECT_TRUE(contains(run.log_text(), unpacked + ".Inf is Copied\n.Dat is Copied\n"))
                << where << run.log_text();
            EXPECT_TRUE(contains(run.log_text(), "\n3 File(s) Process.\n")) << where;
            EXPECT_EQ(run.files, (std::vector<std::string>{"MGX.LOG", "MYBBS.000"})) << where;
        }
        const FileSet out = e2e::read_merged_package(dir, ArchiveKind::zip);
        // Area 1 has one message in each package merged, area 2 two.
        const Bytes& f1 = in[0].at("MYBBS.FTI");
        const Bytes& f2 = in[1].at("MYBBS.FTI");
        const Bytes& f3 = in[2].at("MYBBS.FTI");
        const auto d1 = static_cast<std::uint32_t>(in[0].at("MYBBS.DAT").size());
        const auto d2 = static_cast<std::uint32_t>(in[1].at("MYBBS.DAT").size());
        if (c.skipped) {
            EXPECT_EQ(out.at("MYBBS.MIX"),
                      joined({mix_record({"1", 2, 2, 0}), mix_record({"2", 4, 0, 372})}))
                << where;
            EXPECT_EQ(out.at("MYBBS.FTI"),
                      joined({fti_at(f1, 0), fti_at(f3, 0, d1), fti_at(f1, 1), fti_at(f1, 2),
                              fti_at(f3, 1, d1), fti_at(f3, 2, d1)}))
                << where;
            EXPECT_EQ(out.at("MYBBS.DAT"), joined({in[0].at("MYBBS.DAT"), in[2].at("MYBBS.DAT")}))
                << where;
        } else {
            // Its MIX records find the areas the first package listed.
            EXPECT_EQ(out.at("MYBBS.FTI"),
                      joined({fti_at(f1, 0), fti_at(f2, 0, d1), fti_at(f3, 0, d1 + d2),
                              fti_at(f1, 1), fti_at(f1, 2), fti_at(f2, 1, d1), fti_at(f2, 2, d1),
                              fti_at(f3, 1, d1 + d2), fti_at(f3, 2, d1 + d2)}))
                << where;
        }
        EXPECT_EQ(inf_header_of(out), inf_header_of(in[2])) << where;
    }
}

// A MIX record claiming more messages than its FTI holds keeps those wholly inside
// (its personal count cut to match) and never takes the next package's headers; one
// that starts past the end is dropped with its counts. Texts past the end of the
// DAT are not touched in a normal merge: the headers keep their offsets and lengths.
TEST_F(MergeMalformed, MixRecordsPastTheFtiEndAreClipped) {
    Packet one;
    one.areas = {
        {.number = "7", .messages = {message_to("John Doe", "7a\n"), message_to("All", "7b\n")}},
        {.number = "8", .messages = {message_to("All", "8a\n")}}};
    Packet two;
    two.areas = {
        {.number = "8", .messages = {message_to("John Doe", "8 two\n")}},
        {.number = "7",
         .messages = {message_to("All", "7 two a\n"), message_to("JOHN DOE", "7 two b\n")}}};
    Packet three;
    three.areas = {{.number = "8", .messages = {message_to("All", "8 three\n")}},
                   {.number = "7", .messages = {message_to("All", "7 three\n")}}};
    std::vector<FileSet> in = {testsupport::build_packet(one), testsupport::build_packet(two),
                               testsupport::build_packet(three)};
    in[1]["MYBBS.MIX"] = joined(
        {mix_record({"8", 1, 1, 0}), mix_record({"7", 5, 4, 186}), mix_record({"8", 1, 1, 10000})});
    // The first package's last text claims 50 bytes more than its DAT holds.
    Bytes& fti1 = in[0]["MYBBS.FTI"];
    testsupport::put_le32(fti1, 2 * 186 + 174, testsupport::get_le32(fti1, 2 * 186 + 174) + 50);

    const testsupport::MgxTestDir& dir = dir_;
    put_packages(dir, in, {0, 0, 0});
    const RunResult run = dir.run_mgx({"MYBBS.*"});
    ASSERT_EQ(run.exit_status, 0) << run.output_text();
    const FileSet out = e2e::read_merged_package(dir, ArchiveKind::zip);
    const auto d1 = static_cast<std::uint32_t>(in[0].at("MYBBS.DAT").size());
    const auto d2 = d1 + static_cast<std::uint32_t>(in[1].at("MYBBS.DAT").size());
    const Bytes& f1 = in[0].at("MYBBS.FTI");
    const Bytes& f2 = in[1].at("MYBBS.FTI");
    const Bytes& f3 = in[2].at("MYBBS.FTI");
    EXPECT_EQ(out.at("MYBBS.MIX"),
              joined({mix_record({"7", 5, 3, 0}), mix_record({"8", 3, 1, 5 * 186})}));
    EXPECT_EQ(out.at("MYBBS.FTI"),
              joined({fti_at(f1, 0), fti_at(f1, 1), fti_at(f2, 1, d1), fti_at(f2, 2, d1),
                      fti_at(f3, 1, d2), fti_at(f1, 2), fti_at(f2, 0, d1), fti_at(f3, 0, d2)}));
    EXPECT_EQ(out.at("MYBBS.XTI"), Bytes(16, 0));
    EXPECT_EQ(out.at("MYBBS.DAT"),
              joined({in[0].at("MYBBS.DAT"), in[1].at("MYBBS.DAT"), in[2].at("MYBBS.DAT")}));
}

}  // namespace
