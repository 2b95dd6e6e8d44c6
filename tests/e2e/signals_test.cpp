// Termination signals and the terminal: a run that is interrupted cleans up,
// then dies of the signal, so the calling shell or script learns of it; a run
// in the background never touches the terminal.
#include <gtest/gtest.h>

#include <csignal>

#include "run_text.h"
#include "support/archive_kind.h"
#include "support/archive_tools.h"
#include "support/mgx_runner.h"
#include "support/packet_builder.h"

namespace {

using e2e::contains;
using e2e::small_packet;
using testsupport::ArchiveKind;
using testsupport::RunResult;

TEST(Signals, AnInterruptedRunCleansUpThenDiesOfTheSignal) {
    MGX_REQUIRE_ARCHIVERS(ArchiveKind::zip);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        testsupport::MgxTestDir dir;
        dir.put_package(ArchiveKind::zip, "MYBBS.SU1",
                        testsupport::build_packet(small_packet("MYBBS")));
        dir.make_fake_program("PKUNZIP.EXE", "echo unpacking; exec sleep 600");
        dir.make_fake_program("PKZIP.EXE", "exit 0");
        testsupport::RunOptions options = testsupport::interrupt_when("unpacking", signal);
        options.path = dir.path_with_fakes();
        const RunResult run = dir.run_mgx({"MYBBS.*"}, options);
        EXPECT_EQ(run.term_signal, signal);
        const std::string line =
            "MGX: Interrupted, Return Code = " + std::to_string(128 + signal) + "\n";
        EXPECT_TRUE(contains(run.log_text(), line)) << run.log_text();
        EXPECT_EQ(run.files, (std::vector<std::string>{"MGX.LOG", "MYBBS.SU1"}));
    }
}

// The archiver gets SIGTERM first, so that it can remove its temporary file.
TEST(Signals, AnArchiverIsAskedToStopBeforeItIsKilled) {
    MGX_REQUIRE_ARCHIVERS(ArchiveKind::zip);
    testsupport::MgxTestDir dir;
    dir.put_package(ArchiveKind::zip, "MYBBS.SU1",
                    testsupport::build_packet(small_packet("MYBBS")));
    dir.make_fake_program("PKUNZIP.EXE",
                          "trap 'echo stopped > ../unpacker.stopped; exit 1' TERM; "
                          "echo unpacking; sleep 600 & wait");
    dir.make_fake_program("PKZIP.EXE", "exit 0");
    testsupport::RunOptions options = testsupport::interrupt_when("unpacking", SIGINT);
    options.path = dir.path_with_fakes();
    const RunResult run = dir.run_mgx({"MYBBS.*"}, options);
    EXPECT_EQ(run.term_signal, SIGINT);
    EXPECT_EQ(testsupport::read_file(dir.root() / "unpacker.stopped"),
              testsupport::to_bytes("stopped\n"));
}

// With job control a background job has its own process group; touching the
// terminal from there would stop it ("Stopped (tty output)").
TEST(Signals, ARunInTheBackgroundNeverTouchesTheTerminal) {
    MGX_REQUIRE_ARCHIVERS(ArchiveKind::zip);
    testsupport::MgxTestDir dir;
    dir.put_package(ArchiveKind::zip, "MYBBS.SU1",
                    testsupport::build_packet(small_packet("MYBBS")));
    testsupport::RunOptions options = e2e::on_terminal();
    options.timeout = std::chrono::milliseconds(20000);
    const RunResult run = dir.run(
        "/bin/bash", {"-c", "set -m; '" + testsupport::mgx_binary() + "' /F 'MYBBS.*' & wait $!"},
        options);
    EXPECT_FALSE(run.timed_out) << e2e::terminal_text(run);
    EXPECT_EQ(run.exit_status, 0) << e2e::terminal_text(run);
    // No key is waiting and the /F question gets no answer: no.
    EXPECT_TRUE(contains(run.log_text(), "/F is cancal by user.\n")) << run.log_text();
    EXPECT_TRUE(e2e::holds(run.files, "MYBBS.000"));
}

}  // namespace
