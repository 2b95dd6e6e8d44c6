// The directory a run works in: MGX.LOG is written only when it is a regular
// file of the directory, and a work directory that cannot be made, or a name
// of one that is no real directory, ends the run before any question.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include "run_text.h"
#include "support/archive_kind.h"
#include "support/archive_tools.h"
#include "support/mgx_runner.h"
#include "support/packet_builder.h"

namespace {

namespace fs = std::filesystem;
using e2e::contains;
using e2e::holds;
using e2e::small_packet;
using testsupport::ArchiveKind;
using testsupport::MgxTestDir;
using testsupport::RunResult;
using testsupport::to_bytes;

// Kept with its line end because one test compares it with the whole of standard error, so a
// second copy or any other text there fails too.
constexpr const char* k_not_logged = "MGX.LOG is not a regular file, nothing is logged\n";

// Tests that loop over cases make an MgxTestDir for each case instead of sharing dir_, so links,
// FIFOs and modes left by one case cannot reach the next.
class RunDirectory : public testsupport::MgxTest {
  protected:
    void SetUp() override { testsupport::require_archivers({ArchiveKind::zip}); }
};

// Takes the directory as an argument so that it serves both dir_ and the directories made per
// case. It puts in a single package, which is why a run that succeeds reports "1 File(s) Process."
// and leaves MYBBS.000.
void put_package(const MgxTestDir& dir) {
    dir.put_package(ArchiveKind::zip, "MYBBS.SU1", testsupport::build_packet(small_packet()));
}

// The search resumes one character after each match, so overlapping matches count: "aa" is found
// twice in "aaa". Text without the part gives 0.
std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// A link would append to whatever it names (and create a file where it leads
// nowhere), a FIFO would hold the run in its open for good.
TEST_F(RunDirectory, LogThatIsNoRegularFileIsNeverWrittenAndTheRunSaysSoOnce) {
    struct Case {
        const char* what;
        std::function<void(const MgxTestDir&)> make;
    };
    const Case cases[] = {
        {"a link to a file",
         [](const MgxTestDir& dir) {
             // The target lies in the root, outside the work directory, so its unchanged text
             // shows that the run wrote nothing through the link.
             testsupport::write_file(dir.root() / "mine.txt", to_bytes("my own text\n"));
             fs::create_symlink(dir.root() / "mine.txt", dir.work() / "MGX.LOG");
         }},
        {"a link to nothing",
         [](const MgxTestDir& dir) {
             // The target is never created here. If it exists after the run, the log was opened
             // through the link.
             fs::create_symlink(dir.root() / "nothing.txt", dir.work() / "MGX.LOG");
         }},
        {"a FIFO",
         [](const MgxTestDir& dir) {
             ASSERT_EQ(::mkfifo((dir.work() / "MGX.LOG").c_str(), 0666), 0);
         }},
        {"a directory",
         [](const MgxTestDir& dir) { fs::create_directory(dir.work() / "MGX.LOG"); }},
    };
    for (const Case& c : cases) {
        MgxTestDir dir;
        put_package(dir);
        c.make(dir);
        testsupport::RunOptions options;
        // Turns a run stuck on the FIFO into a failed timed_out check instead of a test that never
        // ends.
        options.timeout = std::chrono::milliseconds(20000);
        const RunResult run = dir.run_mgx({"MYBBS.*"}, options);
        EXPECT_FALSE(run.timed_out) << c.what;
        EXPECT_EQ(run.exit_status, 0) << c.what;
        EXPECT_EQ(run.errors_text(), k_not_logged) << c.what;
        EXPECT_TRUE(contains(run.output_text(), "\n1 File(s) Process.\n")) << c.what;
        EXPECT_TRUE(holds(run.files, "MYBBS.000")) << c.what;
        // is_symlink looks at the entry itself, so it also holds for the link that leads nowhere.
        // The check fails if the run replaced the obstacle with a regular file.
        EXPECT_TRUE(fs::is_symlink(dir.work() / "MGX.LOG") || fs::is_fifo(dir.work() / "MGX.LOG") ||
                    fs::is_directory(dir.work() / "MGX.LOG"))
            << c.what;
        EXPECT_FALSE(fs::exists(dir.root() / "nothing.txt")) << c.what;
        if (fs::exists(dir.root() / "mine.txt")) {
            EXPECT_EQ(testsupport::read_file(dir.root() / "mine.txt"), to_bytes("my own text\n"));
        }
    }
}

TEST_F(RunDirectory, RunWithAFifoForALogStillEndsOnSigterm) {
    put_package(dir_);
    ASSERT_EQ(::mkfifo((dir_.work() / "MGX.LOG").c_str(), 0666), 0);
    // The fake unpacker would sleep far past the 20 second timeout, so the run can end in time
    // only through the signal. With exec, sleep takes the shell's place and no extra process is
    // left between it and the run.
    dir_.make_fake_program("PKUNZIP.EXE", "echo unpacking; exec sleep 600");
    testsupport::RunOptions options = testsupport::interrupt_when("unpacking", SIGTERM);
    options.path = dir_.path_with_fakes();
    options.timeout = std::chrono::milliseconds(20000);
    const RunResult run = dir_.run_mgx({"MYBBS.*"}, options);
    EXPECT_TRUE(run.signal_sent);
    // The run must die of the signal itself, while its message gives the shell's form of the same
    // end: 128 + 15 = 143.
    EXPECT_EQ(run.term_signal, SIGTERM);
    EXPECT_EQ(count_of(run.errors_text(), k_not_logged), 1u);
    EXPECT_TRUE(contains(run.errors_text(), "MGX: Interrupted, Return Code = 143\n"));
    // The exact list shows that the work directories are gone, that the package is still there and
    // that no merged packet was left.
    EXPECT_EQ(run.files, (std::vector<std::string>{"MGX.LOG", "MYBBS.SU1"}));
}

TEST_F(RunDirectory, ReadOnlyLogStaysSilent) {
    // Root may write to a file whatever its mode, so 0444 would stop nothing unless the run has
    // another user.
    if (!testsupport::can_run_as_nobody()) GTEST_SKIP() << "needs root to switch users";
    put_package(dir_);
    dir_.put_file("MGX.LOG", to_bytes("an earlier run\n"));
    ::chmod((dir_.work() / "MGX.LOG").c_str(), 0444);
    dir_.open_to_everyone();
    testsupport::RunOptions options;
    options.as_nobody = true;
    const RunResult run = dir_.run_mgx({"MYBBS.*"}, options);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.errors_text(), "");
    EXPECT_EQ(run.log_text(), "an earlier run\n");
    EXPECT_TRUE(holds(run.files, "MYBBS.000"));
}

// The line comes right after the Free memory line: no /F question, no archiver.
TEST_F(RunDirectory, WorkDirectoryThatCannotBeMadeEndsTheRunBeforeAnyQuestion) {
    struct Case {
        const char* what;
        std::function<void(const MgxTestDir&)> make;
        // The last line expected on the console, also looked for in the log where one can be
        // written.
        const char* line;
        bool as_nobody = false;
    };
    const auto write_elsewhere = [](const MgxTestDir& dir) {
        testsupport::write_file(dir.root() / "elsewhere/MYBBS.DAT", to_bytes("mine"));
    };
    const Case cases[] = {
        {"a directory the user cannot write",
         [](const MgxTestDir& dir) {
             // Mode 0555 is set last, so it is the one the run meets.
             dir.open_to_everyone();
             ::chmod(dir.work().c_str(), 0555);
         },
         "$$_S_$$.TMP: Permission denied\n", true},
        {"a file named $$_S_$$.TMP",
         [](const MgxTestDir& dir) { dir.put_file("$$_S_$$.TMP", to_bytes("a file")); },
         "$$_S_$$.TMP: exists and is not a directory\n"},
        {"a link named $$_S_$$.TMP",
         [&](const MgxTestDir& dir) {
             // The file gives the link's target something to lose: a run that followed the link to
             // unpack or clean up could change it.
             write_elsewhere(dir);
             fs::create_directory_symlink(dir.root() / "elsewhere", dir.work() / "$$_S_$$.TMP");
         },
         "$$_S_$$.TMP: exists and is not a directory\n"},
        {"a link named $$_D_$$.TMP",
         [&](const MgxTestDir& dir) {
             write_elsewhere(dir);
             fs::create_directory_symlink(dir.root() / "elsewhere", dir.work() / "$$_D_$$.TMP");
         },
         "$$_D_$$.TMP: exists and is not a directory\n"},
        {"a link named $$_D_$$.TMP that leads nowhere",
         [](const MgxTestDir& dir) {
             // A test that follows links would find nothing at this name, yet the run is expected
             // to say that it exists, so the link itself has to count.
             fs::create_directory_symlink(dir.root() / "nowhere", dir.work() / "$$_D_$$.TMP");
         },
         "$$_D_$$.TMP: exists and is not a directory\n"},
    };
    for (const Case& c : cases) {
        if (c.as_nobody && !testsupport::can_run_as_nobody()) {
            std::cout << "skipped " << c.what << ": needs root to switch users\n";
            // Leaves out this case alone; GTEST_SKIP would end the whole test and lose the others.
            continue;
        }
        MgxTestDir dir;
        put_package(dir);
        c.make(dir);
        testsupport::RunOptions options;
        // An answer is ready for the /F question, so a run that did ask would go on and print more
        // than the output compared below.
        options.input = to_bytes("y");
        options.as_nobody = c.as_nobody;
        const RunResult run = dir.run_mgx({"/F", "MYBBS.*"}, options);
        EXPECT_EQ(run.exit_status, 241) << c.what;
        EXPECT_EQ(e2e::normalised(run.output_text()), std::string(e2e::k_console_start) + c.line)
            << c.what;
        EXPECT_EQ(run.errors_text(), "MGX: Error Opening File, Return Code = 241\n") << c.what;
        // In the directory with mode 0555 the other user cannot create MGX.LOG, so there is no log
        // to look into.
        if (!c.as_nobody) {
            EXPECT_TRUE(contains(run.log_text(), std::string("\nFree memory = ")) &&
                        contains(run.log_text(), c.line))
                << c.what;
        }
        EXPECT_TRUE(holds(run.files, "MYBBS.SU1")) << c.what;
        EXPECT_FALSE(holds(run.files, "MYBBS.000")) << c.what;
        if (fs::exists(dir.root() / "elsewhere/MYBBS.DAT")) {
            EXPECT_EQ(testsupport::read_file(dir.root() / "elsewhere/MYBBS.DAT"), to_bytes("mine"));
        }
        ::chmod(dir.work().c_str(), 0755);
    }
}

}  // namespace
