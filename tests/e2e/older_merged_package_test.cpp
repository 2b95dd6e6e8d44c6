// An older merged package in the current directory is often one of the inputs
// (MYBBS.* finds MYBBS.000): it may be replaced only when this run merged it
// whole, or its mail would be lost.
#include <gtest/gtest.h>

#include "run_text.h"
#include "support/archive_kind.h"
#include "support/archive_tools.h"
#include "support/mgx_runner.h"
#include "support/packet_builder.h"

namespace {

using e2e::contains;
using e2e::holds;
using e2e::set_age;
using e2e::small_packet;
using testsupport::ArchiveKind;
using testsupport::RunResult;

TEST(OlderMergedPackage, OneTheRunDidNotMergeWholeIsKeptAndTheRunEndsWith246) {
    MGX_REQUIRE_ARCHIVERS(ArchiveKind::zip, ArchiveKind::arj);
    struct Case {
        const char* what;
        std::vector<std::string> switches;
        bool hide_arj;  // the older package is an ARJ archive whose unpacker is missing
        const char* kept;
    };
    const Case cases[] = {
        {"its unpacker is missing", {"/F"}, true, "MYBBS.000"},
        {"single-area mode takes one area of it", {"/A2"}, false, "MYBBS.000"},
        {"single-area mode with /E", {"/A2", "/E"}, false, nullptr},
    };
    for (const Case& c : cases) {
        testsupport::MgxTestDir dir;
        const std::filesystem::path older = dir.put_package(
            ArchiveKind::arj, "MYBBS.000", testsupport::build_packet(small_packet("MYBBS", 1)));
        set_age(older, 0);
        const testsupport::Bytes older_bytes = testsupport::read_file(older);
        dir.put_package(ArchiveKind::zip, "MYBBS.SU2",
                        testsupport::build_packet(small_packet("MYBBS", 2)));
        set_age(dir.work() / "MYBBS.SU2", 10);
        testsupport::RunOptions options;
        options.input = testsupport::to_bytes("y");
        if (c.hide_arj) {
            // Only the ZIP programs, so the ARJ package cannot be unpacked.
            for (const char* program : {"zip", "unzip"}) {
                dir.make_fake_program(program, std::string("exec /usr/bin/") + program + " \"$@\"");
            }
            options.path = dir.bin().string();
        }
        std::vector<std::string> args = c.switches;
        args.push_back("MYBBS.*");
        const RunResult run = dir.run_mgx(args, options);
        if (c.kept == nullptr) {
            // /E writes MYBBS.BWS, so the older package is not in the way.
            EXPECT_EQ(run.exit_status, 0) << c.what << run.log_text();
            EXPECT_TRUE(holds(run.files, "MYBBS.BWS")) << c.what;
            EXPECT_EQ(testsupport::read_file(older), older_bytes) << c.what;
            continue;
        }
        EXPECT_EQ(run.exit_status, 246) << c.what << run.log_text();
        EXPECT_TRUE(contains(run.log_text(),
                             "MYBBS.000 was not merged whole, so it is not replaced\n"
                             "MGX: Error Packing File, Return Code = 246\n"))
            << c.what << run.log_text();
        EXPECT_FALSE(contains(run.log_text(), "Pak with")) << c.what;
        EXPECT_FALSE(contains(run.log_text(), "/F request")) << c.what;
        EXPECT_EQ(testsupport::read_file(older), older_bytes) << c.what;
        EXPECT_TRUE(holds(run.files, "MYBBS.SU2")) << c.what;
        EXPECT_FALSE(holds(run.files, "$$_P_$$.TMP")) << c.what;
    }
}

TEST(OlderMergedPackage, OneTheSearchDidNotFindIsReplaced) {
    MGX_REQUIRE_ARCHIVERS(ArchiveKind::zip);
    testsupport::MgxTestDir dir;
    dir.put_file("MYBBS.000", testsupport::to_bytes("an older merged package, not an input"));
    dir.put_package(ArchiveKind::zip, "in/MYBBS.SU1",
                    testsupport::build_packet(small_packet("MYBBS")));
    const RunResult run = dir.run_mgx({"in/MYBBS.*"});
    EXPECT_EQ(run.exit_status, 0) << run.log_text();
    const RunResult listed = testsupport::extract_archive(
        ArchiveKind::zip, dir.work() / "MYBBS.000", dir.root() / "out");
    EXPECT_EQ(listed.exit_status, 0);
}

}  // namespace
