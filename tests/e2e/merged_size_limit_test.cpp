// A package that would make the merged DAT or FTI pass the limit of 2 GiB - 1
// is skipped whole: every later message would point at the wrong text. The
// limit is reached with mgx_small_limit, the same program with a limit of a
// few KiB, and with the real one through a corrupt text length.
#include <gtest/gtest.h>

#include "run_text.h"
#include "support/archive_kind.h"
#include "support/archive_tools.h"
#include "support/mgx_runner.h"
#include "support/packet_builder.h"
#include "support/packet_records.h"
#include "support/small_limit.h"

namespace {

using e2e::contains;
using e2e::set_age;
using testsupport::ArchiveKind;
using testsupport::RunResult;

// One area of `count` messages, each text `text_size` bytes long in the DAT.
testsupport::FileSet packet_of(int variant, int count, std::size_t text_size) {
    testsupport::Packet packet;
    testsupport::Area area;
    for (int i = 0; i < count; ++i) {
        testsupport::Message message;
        // dat_text adds a leading space.
        message.text = std::string(text_size - 1, static_cast<char>('a' + variant));
        area.messages.push_back(message);
    }
    packet.areas = {area};
    return testsupport::build_packet(packet);
}

RunResult run_small_limit(const testsupport::MgxTestDir& dir, std::vector<std::string> args) {
    testsupport::RunOptions options;
    options.input = testsupport::to_bytes("y");
    return testsupport::run_program_in(dir.work(), testsupport::mgx_small_limit_binary(), args,
                                       options);
}

TEST(MergedSizeLimit, APackageThatWouldPassTheLimitIsSkippedWholeAndKept) {
    MGX_REQUIRE_ARCHIVERS(ArchiveKind::zip);
    constexpr std::uint64_t limit = testsupport::k_small_merged_file_limit;
    struct Case {
        const char* what;
        std::vector<testsupport::FileSet> packets;
    };
    // The DAT: 2 x 1500, then 2 x 1600 would pass 6000; 1 x 900 still fits.
    // The FTI: 16 records (2976 bytes) each time; a third 16 would pass it.
    const Case cases[] = {
        {"DAT", {packet_of(0, 2, 1500), packet_of(1, 2, 1600), packet_of(2, 1, 900)}},
        {"FTI", {packet_of(0, 16, 2), packet_of(1, 17, 2), packet_of(2, 15, 2)}},
    };
    for (const Case& c : cases) {
        testsupport::MgxTestDir dir;
        for (std::size_t i = 0; i < c.packets.size(); ++i) {
            const std::string name = "MYBBS.SU" + std::to_string(i + 1);
            dir.put_package(ArchiveKind::zip, name, c.packets[i]);
            set_age(dir.work() / name, static_cast<int>(i) * 10);
        }
        const RunResult run = run_small_limit(dir, {"/F", "MYBBS.*"});
        EXPECT_EQ(run.exit_status, 250) << c.what << run.log_text();
        EXPECT_TRUE(contains(run.log_text(),
                             "UnPak MYBBS.SU2 with ZIP, return = 0\n"
                             "MYBBS.SU2 would make the merged packet too large, Skip\n"
                             "\n=== Coping MYBBS.SU3 ===\n"))
            << c.what << run.log_text();
        EXPECT_TRUE(contains(run.log_text(), "\n2 File(s) Process.\n")) << c.what;
        // Never deleted: its mail is not in the merged package.
        EXPECT_EQ(run.files, (std::vector<std::string>{"MGX.LOG", "MYBBS.000", "MYBBS.SU2"}))
            << c.what;
        const testsupport::FileSet merged = e2e::read_merged_package(dir, ArchiveKind::zip);
        EXPECT_EQ(merged.at("MYBBS.DAT"),
                  e2e::joined({c.packets[0].at("MYBBS.DAT"), c.packets[2].at("MYBBS.DAT")}))
            << c.what;
        EXPECT_LE(merged.at("MYBBS.DAT").size(), limit);
        EXPECT_LE(merged.at("MYBBS.FTI").size(), limit);
    }
}

TEST(MergedSizeLimit, ExactlyTheLimitIsMergedOneByteMoreIsNot) {
    MGX_REQUIRE_ARCHIVERS(ArchiveKind::zip);
    constexpr std::size_t limit = testsupport::k_small_merged_file_limit;
    testsupport::MgxTestDir dir;
    dir.put_package(ArchiveKind::zip, "MYBBS.SU1", packet_of(0, 2, 2500));
    set_age(dir.work() / "MYBBS.SU1", 0);
    dir.put_package(ArchiveKind::zip, "MYBBS.SU2", packet_of(1, 1, limit - 5000));
    set_age(dir.work() / "MYBBS.SU2", 10);
    dir.put_package(ArchiveKind::zip, "MYBBS.SU3", packet_of(2, 1, 1));
    set_age(dir.work() / "MYBBS.SU3", 20);
    const RunResult run = run_small_limit(dir, {"MYBBS.*"});
    EXPECT_EQ(run.exit_status, 250) << run.log_text();
    EXPECT_TRUE(contains(run.log_text(), "\n2 File(s) Process.\n")) << run.log_text();
    EXPECT_TRUE(
        contains(run.log_text(), "MYBBS.SU3 would make the merged packet too large, Skip\n"));
    EXPECT_EQ(e2e::read_merged_package(dir, ArchiveKind::zip).at("MYBBS.DAT").size(), limit);
}

// In single-area mode texts past the DAT's end are filled with zero bytes: a
// corrupt length of 0xFFFFFF00 would write 4 GiB.
TEST(MergedSizeLimit, ACorruptTextLengthInSingleAreaModeIsNoFourGiBCopy) {
    MGX_REQUIRE_ARCHIVERS(ArchiveKind::zip);
    testsupport::MgxTestDir dir;
    testsupport::FileSet packet = testsupport::build_packet(e2e::small_packet("MYBBS"));
    std::vector<testsupport::FtiRecord> headers = testsupport::decode_fti(packet.at("MYBBS.FTI"));
    headers[1].text_length = 0xFFFFFF00u;  // area 2's first message
    testsupport::Bytes fti;
    for (const testsupport::FtiRecord& header : headers) {
        const testsupport::Bytes record = testsupport::fti_record(header);
        fti.insert(fti.end(), record.begin(), record.end());
    }
    packet["MYBBS.FTI"] = fti;
    dir.put_package(ArchiveKind::zip, "MYBBS.SU1", packet);
    const RunResult run = dir.run_mgx({"/A2", "MYBBS.*"});
    EXPECT_EQ(run.exit_status, 250) << run.log_text();
    EXPECT_TRUE(contains(run.log_text(),
                         "MYBBS.SU1 would make the merged packet too large, Skip\n"
                         "\n0 File(s) Process.\n"))
        << run.log_text();
    EXPECT_EQ(run.files, (std::vector<std::string>{"MGX.LOG", "MYBBS.SU1"}));
}

}  // namespace
