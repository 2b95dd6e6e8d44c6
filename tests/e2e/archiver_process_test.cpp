// Archivers as child processes: each runs in a process group of its own that
// is stopped whole, its output reaches the console through pipes, never the
// terminal, and a pipe that cannot be made ends the run at once.
#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <string>

#include "run_text.h"
#include "support/archive_kind.h"
#include "support/archive_tools.h"
#include "support/child_program.h"
#include "support/mgx_runner.h"
#include "support/packet_builder.h"

namespace {

using e2e::contains;
using e2e::small_packet;
using testsupport::ArchiveKind;
using testsupport::RunResult;

// An unpacker (PKUNZIP.EXE), a wrapper script that starts a child of its own
// in the background and waits. The child runs `prepare`, writes its process
// number to grandchild.pid beside work/, says "unpacking" and sleeps.
void put_wrapper_unpacker(const testsupport::MgxTestDir& dir, const std::string& prepare) {
    dir.put_package(ArchiveKind::zip, "MYBBS.SU1",
                    testsupport::build_packet(small_packet("MYBBS")));
    const std::string pid_file = (dir.root() / "grandchild.pid").string();
    dir.make_fake_program("PKUNZIP.EXE", "sh -c '" + prepare + " echo $$ > \"" + pid_file +
                                             "\"; echo unpacking; exec sleep 600' & wait");
    dir.make_fake_program("PKZIP.EXE", "exit 0");
}

pid_t grandchild_of(const testsupport::MgxTestDir& dir) {
    return std::stoi(testsupport::to_string(dir.read("grandchild.pid")));
}

// The grandchild that ignores SIGTERM outlives its parent, the wrapper.
const char* const k_grandchild_preparations[] = {"", "trap \"\" TERM;"};

TEST(ArchiverProcess, TheTimeLimitStopsAWrapperScriptWithItsChildren) {
    MGX_REQUIRE_ARCHIVERS(ArchiveKind::zip);
    for (const char* prepare : k_grandchild_preparations) {
        testsupport::MgxTestDir dir;
        put_wrapper_unpacker(dir, prepare);
        testsupport::RunOptions options;
        options.path = dir.path_with_fakes();
        options.env = {{"MGX_TIME_LIMIT", "1"}};
        const RunResult run = dir.run_mgx({"MYBBS.*"}, options);
        EXPECT_EQ(run.exit_status, 250) << prepare;
        EXPECT_TRUE(contains(run.log_text(), "UnPak MYBBS.SU1 with ZIP, return = 265\n"))
            << run.log_text();
        EXPECT_TRUE(testsupport::process_ends(grandchild_of(dir))) << prepare;
    }
}

TEST(ArchiverProcess, AnInterruptStopsAWrapperScriptWithItsChildren) {
    MGX_REQUIRE_ARCHIVERS(ArchiveKind::zip);
    for (const char* prepare : k_grandchild_preparations) {
        testsupport::MgxTestDir dir;
        put_wrapper_unpacker(dir, prepare);
        testsupport::RunOptions options = testsupport::interrupt_when("unpacking", SIGTERM);
        options.path = dir.path_with_fakes();
        const RunResult run = dir.run_mgx({"MYBBS.*"}, options);
        EXPECT_EQ(run.term_signal, SIGTERM) << prepare;
        EXPECT_EQ(run.files, (std::vector<std::string>{"MGX.LOG", "MYBBS.SU1"})) << prepare;
        EXPECT_TRUE(testsupport::process_ends(grandchild_of(dir))) << prepare;
    }
}

// On a terminal too, what an archiver under its DOS name writes comes
// through MGX, in its place among MGX's own lines.
TEST(ArchiverProcess, ArchiverOutputReachesTheConsoleThroughPipes) {
    MGX_REQUIRE_ARCHIVERS(ArchiveKind::zip);
    testsupport::MgxTestDir dir;
    dir.put_package(ArchiveKind::zip, "MYBBS.SU1",
                    testsupport::build_packet(small_packet("MYBBS")));
    dir.make_fake_program(
        "PKUNZIP.EXE",
        "[ -t 1 ] && echo 'output on a terminal'\n"
        "[ -t 2 ] && echo 'errors on a terminal' >&2\n"
        "[ \"$(cut -d' ' -f5 /proc/$$/stat)\" = $$ ] && echo 'a group of its own'\n"
        "exec unzip -qq -o \"$2\" -d \"$3\"");
    dir.make_fake_program("PKZIP.EXE",
                          "echo 'packer says hello'; exec zip -q -j \"$3\" '$$_D_$$.TMP'/*");
    testsupport::RunOptions options = e2e::on_terminal();
    options.path = dir.path_with_fakes();
    const RunResult run = dir.run_mgx({"MYBBS.*"}, options);
    EXPECT_EQ(run.exit_status, 0) << run.log_text();
    const std::string shown = e2e::terminal_text(run);
    EXPECT_FALSE(contains(shown, "on a terminal")) << shown;
    const std::size_t unpacker = shown.find("a group of its own\n");
    const std::size_t packer = shown.find("packer says hello\n");
    EXPECT_LT(shown.find("=== Coping MYBBS.SU1"), unpacker) << shown;
    EXPECT_LT(unpacker, shown.find("UnPak MYBBS.SU1 with ZIP, return = 0")) << shown;
    EXPECT_LT(packer, shown.find("Pak with ZIP, return = 0")) << shown;
    EXPECT_NE(packer, std::string::npos) << shown;
}

// Short of descriptors at one point or another of a run, MGX must never wait
// for an archiver it cannot hear end, nor let a listing meant for it reach
// the console: each limit ends the run promptly, and one that a pipe fails
// under ends it with the pipe's name, the reason and 243.
TEST(ArchiverProcess, APipeThatCannotBeMadeEndsTheRunAtOnce) {
    if (MGX_SANITIZED) {
        // Short of descriptors, the sanitizers fail their own checks (UBSan
        // probes memory through a pipe) and report errors that are not there.
        GTEST_SKIP() << "the sanitizers need descriptors of their own";
    }
    MGX_REQUIRE_ARCHIVERS(ArchiveKind::zip);
    std::set<std::string> pipes_failed;
    bool merged = false;
    for (int limit = 4; limit <= 40 && !merged; ++limit) {
        testsupport::MgxTestDir dir;
        dir.put_package(ArchiveKind::zip, "MYBBS.SU1",
                        testsupport::build_packet(small_packet("MYBBS")));
        testsupport::RunOptions options;
        options.env = {{"MGX_TIME_LIMIT", "600"}};
        options.timeout = std::chrono::milliseconds(30000);
        const RunResult run = dir.run("/bin/sh",
                                      {"-c", "ulimit -n " + std::to_string(limit) + " && exec '" +
                                                 testsupport::mgx_binary() + "' 'MYBBS.*'"},
                                      options);
        const std::string where = "with " + std::to_string(limit) + " descriptors";
        ASSERT_FALSE(run.timed_out) << where;
        // unzip -l, the listing of the test, begins so.
        EXPECT_FALSE(contains(run.output_text(), "Archive:")) << where << run.output_text();
        merged = run.exit_status == 0;
        if (run.exit_status != 243) continue;
        // The console has the reason; the log too, unless no descriptor was
        // left to open it.
        const std::string shown = run.output_text();
        const std::string reason = ": Too many open files\n";
        ASSERT_TRUE(shown.ends_with(reason)) << where << shown;
        const std::string before = shown.substr(0, shown.size() - reason.size());
        const std::string what = before.substr(before.rfind('\n') + 1);
        pipes_failed.insert(what);
        const std::string log = run.log_text();
        if (!log.empty()) {
            EXPECT_TRUE(
                log.ends_with(what + reason + "MGX: Error Writing File, Return Code = 243\n"))
                << where << log;
        }
        EXPECT_EQ(run.errors_text(), "MGX: Error Writing File, Return Code = 243\n") << where;
    }
    EXPECT_TRUE(merged);
    EXPECT_EQ(pipes_failed, (std::set<std::string>{"the self-pipe", "the error pipe"}));
}

}  // namespace
