// Packages that are skipped: a failure leaves mail behind and the run says so
// with status 250, after packing what it merged; a file that is no package
// changes nothing.
#include <gtest/gtest.h>

#include "run_text.h"
#include "support/archive_kind.h"
#include "support/archive_tools.h"
#include "support/bytes.h"
#include "support/hand_archives.h"
#include "support/mgx_runner.h"
#include "support/packet_builder.h"

namespace {

using e2e::contains;
using e2e::holds;
using e2e::set_age;
using e2e::small_packet;
using testsupport::ArchiveKind;
using testsupport::RunResult;

constexpr const char* k_left_behind = "MGX: Not every package was merged, Return Code = 250\n";

// A good package merged first, then the one under test.
void put_good_then(const testsupport::MgxTestDir& dir, const std::string& name) {
    dir.put_package(ArchiveKind::zip, "MYBBS.SU1",
                    testsupport::build_packet(small_packet("MYBBS", 1)));
    set_age(dir.work() / "MYBBS.SU1", 0);
    set_age(dir.work() / name, 10);
}

TEST(SkippedPackages, AnUnpackerThatFailsLeavesThePackageBehindAndTheRunEndsWith250) {
    MGX_REQUIRE_ARCHIVERS(ArchiveKind::zip);
    struct Case {
        const char* what;
        const char* unpacker;  // PKUNZIP.EXE's body: it always leaves a whole packet
    };
    const Case cases[] = {
        {"status 2, as unzip gives for a damaged member", "exit 2"},
        {"status 1", "exit 1"},
        {"killed", "kill -KILL $$"},
    };
    for (const Case& c : cases) {
        testsupport::MgxTestDir dir;
        dir.put_package(ArchiveKind::zip, "MYBBS.MO2",
                        testsupport::build_packet(small_packet("MYBBS", 2)));
        put_good_then(dir, "MYBBS.MO2");
        testsupport::write_files(dir.root() / "packet",
                                 testsupport::build_packet(small_packet("MYBBS", 2)));
        // The good package, the first, is unpacked for real; the second one
        // leaves its packet, then fails. Both come by the same fixed name.
        dir.make_fake_program("PKUNZIP.EXE", std::string("if [ ! -e ../first ]; then : > ../first; "
                                                         "exec unzip -qq -o \"$2\" -d \"$3\"; fi; "
                                                         "cp ../packet/* \"$3\"/; ") +
                                                 c.unpacker);
        testsupport::RunOptions options;
        options.path = dir.path_with_fakes();
        options.input = testsupport::to_bytes("y");
        const RunResult run = dir.run_mgx({"/F", "MYBBS.*"}, options);
        EXPECT_EQ(run.exit_status, 250) << c.what;
        EXPECT_TRUE(contains(run.log_text(),
                             "MYBBS.MO2 could not be unpacked, Skip\n\n1 File(s) Process.\n"))
            << c.what << run.log_text();
        // What was merged is packed and its package deleted; the failed one stays.
        EXPECT_TRUE(contains(run.log_text(), "/F request, MYBBS.SU1 is delete\n"));
        EXPECT_TRUE(e2e::contains(run.errors_text(), k_left_behind)) << c.what;
        EXPECT_EQ(run.files, (std::vector<std::string>{"MGX.LOG", "MYBBS.000", "MYBBS.MO2"}))
            << c.what;
    }
}

TEST(SkippedPackages, FilesThatAreNoPackagesLeaveTheStatusAlone) {
    MGX_REQUIRE_ARCHIVERS(ArchiveKind::zip);
    struct Case {
        std::string what;
        testsupport::FileSet files;  // packed as a ZIP unless `raw`
        bool raw;
        std::string line;  // the line that says why, after the unpacker's
    };
    testsupport::FileSet reply;  // a reply packet: no INF, FTI, MIX or DAT
    reply["MYBBS.UPL"] = testsupport::to_bytes("upload list");
    reply["MYBBS.NET"] = testsupport::to_bytes("netmail");
    testsupport::FileSet short_inf = testsupport::build_packet(small_packet("MYBBS", 2));
    short_inf["MYBBS.INF"].resize(1229);
    std::vector<Case> cases = {
        {"no known archive kind",
         {{"x", testsupport::to_bytes("plain text, not an archive")}},
         true,
         ""},
        {"a reply packet", reply, false, "MYBBS.MO2 holds no complete packet, Skip\n"},
        {"an INF shorter than its header", short_inf, false,
         "MYBBS.MO2 is not a valid packet, Skip\n"},
    };
    for (const char* missing : {"INF", "FTI", "MIX", "DAT"}) {
        testsupport::FileSet files = testsupport::build_packet(small_packet("MYBBS", 2));
        files.erase(std::string("MYBBS.") + missing);
        cases.push_back({std::string("no ") + missing, files, false,
                         "MYBBS.MO2 holds no complete packet, Skip\n"});
    }
    for (const Case& c : cases) {
        testsupport::MgxTestDir dir;
        if (c.raw) {
            dir.put_file("MYBBS.MO2", c.files.begin()->second);
        } else {
            dir.put_package(ArchiveKind::zip, "MYBBS.MO2", c.files);
        }
        put_good_then(dir, "MYBBS.MO2");
        const RunResult run = dir.run_mgx({"MYBBS.*"});
        EXPECT_EQ(run.exit_status, 0) << c.what << run.log_text();
        const std::string unpacked = c.raw ? "" : "UnPak MYBBS.MO2 with ZIP, return = 0\n";
        EXPECT_TRUE(contains(run.log_text(), unpacked + c.line + "\n1 File(s) Process.\n"))
            << c.what << run.log_text();
        EXPECT_TRUE(contains(run.output_text(), c.line)) << c.what;
        EXPECT_TRUE(holds(run.files, "MYBBS.000")) << c.what;
    }
}

// The free-space request counts what the members declare: a small archive
// that would unpack to more than the disk holds is skipped before anything
// is unpacked, and the next package is merged.
TEST(SkippedPackages, AnArchiveDeclaringMoreThanTheDiskHoldsIsSkippedBeforeUnpacking) {
    MGX_REQUIRE_ARCHIVERS(ArchiveKind::zip);
    testsupport::MgxTestDir dir;
    std::vector<testsupport::Member> members;
    constexpr std::uint32_t k_declared = 0xFFFFFF00;
    for (int i = 0; i < 2000; ++i) {
        members.push_back({std::to_string(i) + ".BIN", testsupport::to_bytes("z")});
    }
    testsupport::Bytes bomb = testsupport::hand_zip(members);
    // Each local and central header declares almost 4 GiB.
    for (std::size_t at = 0; at + 4 <= bomb.size(); ++at) {
        const std::uint32_t signature = testsupport::get_le32(bomb, at);
        if (signature == 0x04034b50) testsupport::put_le32(bomb, at + 22, k_declared);
        if (signature == 0x02014b50) testsupport::put_le32(bomb, at + 24, k_declared);
    }
    dir.put_file("MYBBS.MO2", bomb);
    put_good_then(dir, "MYBBS.MO2");
    const RunResult run = dir.run_mgx({"MYBBS.*"});
    const std::string log = run.log_text();
    const std::string coping = "=== Coping MYBBS.MO2 ===\nFreeDisk = ";
    const std::size_t at = log.find(coping);
    ASSERT_NE(at, std::string::npos) << log;
    const std::uint64_t free_bytes = std::stoull(log.substr(at + coping.size()));
    const std::uint64_t declared = std::uint64_t{k_declared} * members.size();
    EXPECT_TRUE(contains(log, ", Request = " + std::to_string(declared) + "\n")) << log;
    if (free_bytes > declared) GTEST_SKIP() << "the disk holds more than the archive declares";
    EXPECT_EQ(run.exit_status, 250);
    EXPECT_TRUE(contains(log, "File is too large, Skip\n\n1 File(s) Process.\n")) << log;
    EXPECT_FALSE(contains(log, "UnPak MYBBS.MO2"));
    EXPECT_TRUE(holds(run.files, "MYBBS.MO2"));
}

// What a failed unpacker left is deleted at once, not only before the next
// package: it would fill the disk for every package after it.
TEST(SkippedPackages, AFailedUnpackingLeavesNothingInTheSourceWorkDirectory) {
    MGX_REQUIRE_ARCHIVERS(ArchiveKind::zip);
    testsupport::MgxTestDir dir;
    dir.put_package(ArchiveKind::zip, "MYBBS.MO2",
                    testsupport::build_packet(small_packet("MYBBS", 2)));
    put_good_then(dir, "MYBBS.MO2");
    dir.make_fake_program("PKUNZIP.EXE",
                          "if [ ! -e ../first ]; then : > ../first; "
                          "exec unzip -qq -o \"$2\" -d \"$3\"; fi; "
                          "head -c 100000 /dev/zero > \"$3\"/LEFTOVER.BIN; exit 50");
    // The packer sees what the source work directory holds when packing starts.
    dir.make_fake_program("PKZIP.EXE",
                          "ls -A '$$_S_$$.TMP' > ../source-at-packing; "
                          "exec zip -q -j \"$3\" '$$_D_$$.TMP'/*");
    testsupport::RunOptions options;
    options.path = dir.path_with_fakes();
    const RunResult run = dir.run_mgx({"MYBBS.*"}, options);
    EXPECT_EQ(run.exit_status, 250) << run.log_text();
    EXPECT_TRUE(contains(run.log_text(),
                         "UnPak MYBBS.MO2 with ZIP, return = 50\n"
                         "MYBBS.MO2 could not be unpacked, Skip\n"))
        << run.log_text();
    EXPECT_EQ(testsupport::read_file(dir.root() / "source-at-packing"), testsupport::Bytes{});
}

TEST(SkippedPackages, ArjPackageWithoutAnExtensionIsMerged) {
    MGX_REQUIRE_ARCHIVERS(ArchiveKind::zip, ArchiveKind::arj);
    testsupport::MgxTestDir dir;
    // arj would look for in/MYBBS.arj; it gets the package by MGX's own name.
    dir.put_package(ArchiveKind::arj, "in/MYBBS", testsupport::build_packet(small_packet("MYBBS")));
    const RunResult run = dir.run_mgx({"in/MYBBS"});
    EXPECT_EQ(run.exit_status, 0) << run.log_text();
    EXPECT_TRUE(contains(run.log_text(), "UnPak in/MYBBS with ARJ, return = 0\n.Inf is Copied\n"))
        << run.log_text();
    EXPECT_TRUE(contains(run.log_text(), "\n1 File(s) Process.\n"));
    EXPECT_TRUE(holds(run.files, "MYBBS.000"));
}

}  // namespace
