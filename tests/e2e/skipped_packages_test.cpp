// Packages that are skipped: a failure leaves mail behind and the run says so
// with status 250, after packing what it merged; a file that is no package
// changes nothing.
#include <gtest/gtest.h>

#include "run_text.h"
#include "support/archive_kind.h"
#include "support/archive_tools.h"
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
        const char* what;
        testsupport::FileSet files;  // packed as a ZIP unless `raw`
        bool raw;
    };
    testsupport::FileSet reply;  // a reply packet: no INF, FTI, MIX or DAT
    reply["MYBBS.UPL"] = testsupport::to_bytes("upload list");
    reply["MYBBS.NET"] = testsupport::to_bytes("netmail");
    testsupport::FileSet short_inf = testsupport::build_packet(small_packet("MYBBS", 2));
    short_inf["MYBBS.INF"].resize(1229);
    const Case cases[] = {
        {"no known archive kind",
         {{"x", testsupport::to_bytes("plain text, not an archive")}},
         true},
        {"a reply packet", reply, false},
        {"an INF shorter than its header", short_inf, false},
    };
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
        EXPECT_TRUE(contains(run.log_text(), "\n1 File(s) Process.\n")) << c.what;
        EXPECT_TRUE(holds(run.files, "MYBBS.000")) << c.what;
    }
}

TEST(SkippedPackages, ArjPackageWithoutAnExtensionIsMerged) {
    MGX_REQUIRE_ARCHIVERS(ArchiveKind::zip, ArchiveKind::arj);
    testsupport::MgxTestDir dir;
    // arj would look for in/MYBBS.arj; MGX names the archive in/MYBBS. for it.
    dir.put_package(ArchiveKind::arj, "in/MYBBS", testsupport::build_packet(small_packet("MYBBS")));
    const RunResult run = dir.run_mgx({"in/MYBBS"});
    EXPECT_EQ(run.exit_status, 0) << run.log_text();
    EXPECT_TRUE(contains(run.log_text(), "UnPak in/MYBBS with ARJ, return = 0\n.Inf is Copied\n"))
        << run.log_text();
    EXPECT_TRUE(contains(run.log_text(), "\n1 File(s) Process.\n"));
    EXPECT_TRUE(holds(run.files, "MYBBS.000"));
}

}  // namespace
