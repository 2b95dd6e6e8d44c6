// One run per directory: two would share the work directories and the log.
#include <gtest/gtest.h>

#include "run_text.h"
#include "support/archive_kind.h"
#include "support/archive_tools.h"
#include "support/mgx_runner.h"
#include "support/packet_builder.h"

namespace {

using e2e::contains;
using testsupport::ArchiveKind;
using testsupport::RunResult;

TEST(RunLock, ASecondRunInTheSameDirectoryWritesNothingAndEndsWith249) {
    MGX_REQUIRE_ARCHIVERS(ArchiveKind::zip);
    testsupport::MgxTestDir dir;
    dir.put_package(ArchiveKind::zip, "MYBBS.SU1",
                    testsupport::build_packet(e2e::small_packet("MYBBS")));
    // The first run waits in its unpacker until the second one has ended.
    dir.make_fake_program("PKUNZIP.EXE",
                          "touch ../started; while [ ! -e ../second.done ]; do "
                          "sleep 0.05; done; exec unzip -qq -o \"$2\" -d \"$3\"");
    // Built piece by piece: gcc 12 at -O3 takes "'" + std::string for an overlapping copy.
    std::string mgx = "'";
    mgx.append(testsupport::mgx_binary()).append("'");
    const std::string script =
        mgx +
        " 'MYBBS.*' > ../first.out 2>&1 & first=$!; "
        "while [ ! -e ../started ]; do sleep 0.05; done; "
        "cp MGX.LOG ../log.before; "
        "ls -A > ../files.before; " +
        mgx +
        " 'MYBBS.*' > ../second.out 2> ../second.err; echo $? > ../second.status; "
        "cp MGX.LOG ../log.after; ls -A > ../files.after; "
        "touch ../second.done; wait $first";
    testsupport::RunOptions options;
    options.path = dir.path_with_fakes();
    const RunResult run = dir.run("/bin/bash", {"-c", script}, options);
    EXPECT_EQ(run.exit_status, 0) << testsupport::to_string(
        testsupport::read_file(dir.root() / "first.out"));
    auto text = [&](const char* name) {
        return testsupport::to_string(testsupport::read_file(dir.root() / name));
    };
    EXPECT_EQ(text("second.status"), "249\n");
    EXPECT_EQ(text("second.err"),
              "MGX: Another MGX run works in this directory, Return Code = 249\n");
    EXPECT_EQ(text("second.out"), "");
    // Not a line in the log, not a file more or less: the first run's are untouched.
    EXPECT_EQ(text("log.after"), text("log.before"));
    EXPECT_EQ(text("files.after"), text("files.before"));
    EXPECT_TRUE(contains(run.log_text(), "\n1 File(s) Process.\n"));
    EXPECT_TRUE(e2e::holds(run.files, "MYBBS.000"));
}

TEST(RunLock, RunsOneAfterTheOtherAndInOtherDirectoriesGoOn) {
    MGX_REQUIRE_ARCHIVERS(ArchiveKind::zip);
    testsupport::MgxTestDir dir;
    dir.put_package(ArchiveKind::zip, "MYBBS.SU1",
                    testsupport::build_packet(e2e::small_packet("MYBBS")));
    // flock(1) holds another directory; the lock is on the run's own one.
    const RunResult elsewhere =
        dir.run("/usr/bin/flock", {"-n", "..", testsupport::mgx_binary(), "MYBBS.*"});
    EXPECT_EQ(elsewhere.exit_status, 0) << elsewhere.errors_text();
    const RunResult held =
        dir.run("/usr/bin/flock", {"-n", ".", testsupport::mgx_binary(), "MYBBS.*"});
    EXPECT_EQ(held.exit_status, 249);
    const RunResult after = dir.run_mgx({"MYBBS.*"});
    EXPECT_EQ(after.exit_status, 0);
}

}  // namespace
