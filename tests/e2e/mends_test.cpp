// Behaviour that keeps mail safe where a careless merger would lose it:
// removal only after packing, interrupted runs, secrets in the
// log, leftovers, full disks and work-directory names that are not ours.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "run_text.h"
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

// Tests that loop over several cases create an MgxTestDir of their own each time, so files left by
// one case cannot affect the next; the others use the inherited dir_.
class KeepsMailSafe : public testsupport::MgxTest {
  protected:
    // Inputs are packed as ZIP and ARJ, and merged packages are read back as ARJ, so both tools
    // are needed.
    void SetUp() override { testsupport::require_archivers({ArchiveKind::zip, ArchiveKind::arj}); }
};

// The lower set_age value is merged first: MYBBS.SU1 (0) comes before MYBBS.MO2 (10), and the
// tests rely on that order in logs and merged data. Without a packer switch they also expect the
// result to be ARJ, the type of the later package.
void put_two_packages(const testsupport::MgxTestDir& dir) {
    dir.put_package(ArchiveKind::zip, "MYBBS.SU1",
                    testsupport::build_packet(small_packet("MYBBS", 1)));
    dir.put_package(ArchiveKind::arj, "MYBBS.MO2",
                    testsupport::build_packet(small_packet("MYBBS", 2)));
    set_age(dir.work() / "MYBBS.SU1", 0);
    set_age(dir.work() / "MYBBS.MO2", 10);
}

TEST_F(KeepsMailSafe, RemovalFollowsTheFinishedPackingInMergeOrder) {
    put_two_packages(dir_);
    ::chmod((dir_.work() / "MYBBS.MO2").c_str(), 0444);
    // An earlier merged package taken as input is replaced, not deleted.
    dir_.put_package(ArchiveKind::zip, "MYBBS.000",
                     testsupport::build_packet(small_packet("MYBBS", 0)));
    // -10 sorts the earlier merged package ahead of the other two, so MYBBS.MO2 stays last and the
    // result is still ARJ.
    set_age(dir_.work() / "MYBBS.000", -10);
    testsupport::RunOptions options;
    options.input = testsupport::to_bytes("y");
    const RunResult run = dir_.run_mgx({"/F", "MYBBS.*"}, options);
    EXPECT_EQ(run.exit_status, 0);
    // The delete lines may come only after the packer has returned 0, and in merge order.
    // MYBBS.000 counts among the three inputs but has no delete line, and MYBBS.MO2 is deleted
    // although its mode is read-only.
    EXPECT_TRUE(contains(run.log_text(),
                         "\n3 File(s) Process.\nMessage merged.\n\nPak with ARJ, return = 0\n"
                         "/F request, MYBBS.SU1 is delete\n/F request, MYBBS.MO2 is delete\n"
                         "MGX: MGX 1.20 End Normal, Return Code = 0\n"))
        << run.log_text();
    EXPECT_EQ(run.files, (std::vector<std::string>{"MGX.LOG", "MYBBS.000"}));
    // Five members: DAT, FTI, INF, MIX and XTI. Reading them as ARJ also proves that the old ZIP
    // under this name was replaced.
    EXPECT_EQ(testsupport::list_archive(ArchiveKind::arj, dir_.work() / "MYBBS.000").size(), 5u);
}

TEST_F(KeepsMailSafe, SignalDuringUnpackingEndsTheRunCleanly) {
    struct Case {
        int signal;
        int status;
    };
    // The expected status is 128 plus the signal number: 2 gives 130, 15 gives 143 and 1 gives
    // 129.
    const Case cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
    for (const Case& c : cases) {
        testsupport::MgxTestDir dir;
        put_two_packages(dir);
        // MYBBS.SU1 is merged first and is a ZIP, so this fake is the first unpacker to run. It
        // announces itself and then blocks, which gives the signal a fixed point to arrive at.
        dir.make_fake_program("PKUNZIP.EXE", "echo unpacking; exec sleep 600");
        dir.make_fake_program("PKZIP.EXE", "exit 0");
        testsupport::RunOptions options = testsupport::interrupt_when("unpacking", c.signal);
        // interrupt_when returns a whole RunOptions, so the path is set afterwards.
        options.path = dir.path_with_fakes();
        const RunResult run = dir.run_mgx({"MYBBS.*"}, options);
        EXPECT_EQ(run.exit_status, c.status);
        const std::string line =
            "MGX: Interrupted, Return Code = " + std::to_string(c.status) + "\n";
        EXPECT_TRUE(contains(run.log_text(), "PakType = ZIP\n" + line)) << run.log_text();
        EXPECT_EQ(run.errors_text(), line);
        // Both inputs remain, there is no MYBBS.000, and no $$ work directory is left behind.
        EXPECT_EQ(run.files, (std::vector<std::string>{"MGX.LOG", "MYBBS.MO2", "MYBBS.SU1"}));
    }
}

TEST_F(KeepsMailSafe, SignalDuringPackingLosesNothing) {
    for (const char* name : {"MYBBS.SU1", "MYBBS.MO2"}) {
        dir_.put_package(ArchiveKind::zip, name, testsupport::build_packet(small_packet("MYBBS")));
    }
    // These bytes are no archive at all, so only an untouched file can pass the comparison at the
    // end.
    const testsupport::Bytes older = testsupport::to_bytes("older merged package");
    dir_.put_file("MYBBS.000", older);
    // The single quotes keep the shell from replacing $$ with its process id. The fake leaves a
    // half-written package under the temporary name before it blocks, so the clean-up has
    // something to remove.
    dir_.make_fake_program("ARJ.EXE", "echo half > '$$_P_$$.TMP'; echo packing; exec sleep 600");
    testsupport::RunOptions options = testsupport::interrupt_when("packing", SIGTERM);
    options.path = dir_.path_with_fakes();
    options.input = testsupport::to_bytes("y");
    // The older merged package is left out of the search, so it is no input.
    const RunResult run = dir_.run_mgx({"/F", "/PA", "MYBBS.S*", "MYBBS.M*"}, options);
    EXPECT_EQ(run.exit_status, 143);
    EXPECT_TRUE(contains(run.log_text(), "Message merged.\nMGX: Interrupted, Return Code = 143\n"))
        << run.log_text();
    EXPECT_EQ(testsupport::read_file(dir_.work() / "MYBBS.000"), older);
    // $$_P_$$.TMP is gone and both inputs are still there, despite /F.
    EXPECT_EQ(run.files,
              (std::vector<std::string>{"MGX.LOG", "MYBBS.000", "MYBBS.MO2", "MYBBS.SU1"}));
}

TEST_F(KeepsMailSafe, EnvironmentValuesThatMayHoldSecretsAreHidden) {
    testsupport::RunOptions options;
    options.env = {{"GITHUB_TOKEN", "ghp_secret"},
                   {"LANG", "C.UTF-8"},
                   {"LC_ALL", "C"},
                   {"PASSWORD", "hunter2"},
                   {"TZ", "UTC"}};
    const RunResult run = dir_.run_mgx({"MYBBS.*"}, options);
    // The names of all variables are logged, and harmless values such as LANG and TZ stay
    // readable; just the token and the password are masked.
    EXPECT_TRUE(contains(run.log_text(),
                         "Env[0]: PATH=/usr/bin:/bin\nEnv[1]: HOME=" + dir_.home().string() +
                             "\nEnv[2]: GITHUB_TOKEN=(hidden)\nEnv[3]: LANG=C.UTF-8\n"
                             "Env[4]: LC_ALL=C\nEnv[5]: PASSWORD=(hidden)\nEnv[6]: TZ=UTC\n"))
        << run.log_text();
    // The block above covers the Env lines only; these two searches make sure the values do not
    // turn up elsewhere in the log.
    EXPECT_FALSE(contains(run.log_text(), "ghp_secret"));
    EXPECT_FALSE(contains(run.log_text(), "hunter2"));
}

TEST_F(KeepsMailSafe, LongArgumentsAreLoggedWhole) {
    // The arguments are 302 and 208 characters long. The directory part is 200 characters, below
    // the usual limit of 255 for one name, and does not exist, yet the run still ends with 0.
    const std::string long_switch = "/Q" + std::string(300, 'x');
    const std::string long_spec = std::string(200, 'd') + "/MYBBS.*";
    const RunResult run = dir_.run_mgx({long_switch, long_spec});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_TRUE(
        contains(run.log_text(), "Argv[1]: " + long_switch + "\nArgv[2]: " + long_spec + "\n"));
}

TEST_F(KeepsMailSafe, LogThatCannotBeWrittenChangesNothingElse) {
    // A directory under the log's name makes opening it for writing fail even for root, whom file
    // permissions would not stop.
    std::filesystem::create_directory(dir_.work() / "MGX.LOG");
    put_two_packages(dir_);
    const RunResult run = dir_.run_mgx({"MYBBS.*"});
    EXPECT_EQ(run.exit_status, 0);
    // With no log to read, the same messages are looked for on standard output.
    EXPECT_TRUE(contains(run.output_text(), "\n2 File(s) Process.\n"));
    EXPECT_TRUE(contains(run.output_text(), "Message merged.\n\nPak with ARJ, return = 0\n"));
    EXPECT_TRUE(contains(run.output_text(), "MGX: MGX 1.20 End Normal, Return Code = 0\n"));
    EXPECT_TRUE(holds(run.files, "MYBBS.000"));
}

TEST_F(KeepsMailSafe, LeftoversOfAKilledRunAreEmptiedFirst) {
    put_two_packages(dir_);
    // Stale files are planted under names the merge itself uses.
    testsupport::write_file(dir_.work() / "$$_D_$$.TMP/MYBBS.DAT", testsupport::to_bytes("stale"));
    testsupport::write_file(dir_.work() / "$$_D_$$.TMP/$$_T_$$.MIX",
                            testsupport::to_bytes("stale mix...."));
    testsupport::write_file(dir_.work() / "$$_S_$$.TMP/MYBBS.INF", testsupport::to_bytes("stale"));
    const RunResult run = dir_.run_mgx({"MYBBS.*"});
    EXPECT_EQ(run.exit_status, 0);
    const auto out = dir_.root() / "out";
    testsupport::extract_archive(ArchiveKind::arj, dir_.work() / "MYBBS.000", out);
    const testsupport::Bytes dat1 =
        testsupport::build_packet(small_packet("MYBBS", 1)).at("MYBBS.DAT");
    const testsupport::Bytes dat2 =
        testsupport::build_packet(small_packet("MYBBS", 2)).at("MYBBS.DAT");
    // The merged DAT must be exactly the two inputs joined in merge order. Had the stale file been
    // appended to, the result would begin with "stale".
    testsupport::Bytes both = dat1;
    both.insert(both.end(), dat2.begin(), dat2.end());
    EXPECT_EQ(testsupport::read_file(out / "MYBBS.DAT"), both);
    // Directories are listed with a trailing slash, so the name needs one here; without it the
    // check would pass even if the directory were still there.
    EXPECT_FALSE(holds(run.files, "$$_D_$$.TMP/"));
}

TEST_F(KeepsMailSafe, WorkDirectoryNameThatIsNotARealDirectoryEndsWith241) {
    struct Case {
        const char* name;
        bool link;
    };
    const Case cases[] = {{"$$_S_$$.TMP", true}, {"$$_D_$$.TMP", true}, {"$$_S_$$.TMP", false}};
    for (const Case& c : cases) {
        testsupport::MgxTestDir dir;
        put_two_packages(dir);
        // The link target holds a file named like a packet file. Emptying the directory through
        // the link or unpacking into it would remove or change "mine".
        testsupport::write_file(dir.root() / "elsewhere/MYBBS.DAT", testsupport::to_bytes("mine"));
        if (c.link) {
            std::filesystem::create_directory_symlink(dir.root() / "elsewhere",
                                                      dir.work() / c.name);
        } else {
            dir.put_file(c.name, testsupport::to_bytes("a file"));
        }
        const RunResult run = dir.run_mgx({"MYBBS.*"});
        EXPECT_EQ(run.exit_status, 241) << c.name;
        EXPECT_TRUE(contains(run.log_text(), "MGX: Error Opening File, Return Code = 241\n"));
        // The run has to stop before it gets as far as logging its flags.
        EXPECT_FALSE(contains(run.log_text(), "Flags:"));
        EXPECT_EQ(testsupport::read_file(dir.root() / "elsewhere/MYBBS.DAT"),
                  testsupport::to_bytes("mine"));
        // The entry is not MGX's own, so it must survive. Neither a link nor a plain file is
        // listed with a slash, hence the bare name.
        EXPECT_TRUE(holds(run.files, c.name)) << c.name;
        EXPECT_FALSE(holds(run.files, "MYBBS.000"));
    }
}

TEST_F(KeepsMailSafe, WriteThatStoresFewerBytesThanAskedEndsWith243) {
    // Three packages of 30,000 bytes of text: the second append passes a
    // 50 KiB file-size limit (ulimit counts 512-byte blocks here) while each
    // package still unpacks within it.
    for (int i = 0; i < 3; ++i) {
        testsupport::Packet packet = small_packet("MYBBS", i);
        // A run of one letter compresses to very little, so the packages themselves stay far below
        // the limit.
        packet.areas[0].messages[0].text = std::string(30000, static_cast<char>('a' + i));
        const std::string name = "MYBBS.SU" + std::to_string(i);
        dir_.put_package(ArchiveKind::zip, name, testsupport::build_packet(packet));
        set_age(dir_.work() / name, i);
    }
    // An ignored SIGXFSZ stays ignored across exec, so crossing the limit of 100 * 512 = 51,200
    // bytes shortens or fails the write instead of killing MGX. The binary's path arrives as $0,
    // the inner quotes leave the wildcard to MGX, and exec makes the exit status MGX's own.
    const RunResult run = dir_.run(
        "/bin/sh",
        {"-c", "trap '' XFSZ; ulimit -f 100; exec \"$0\" 'MYBBS.*'", testsupport::mgx_binary()});
    EXPECT_EQ(run.exit_status, 243);
    EXPECT_TRUE(contains(run.log_text(), "MGX: Error Writing File, Return Code = 243\n"));
    EXPECT_FALSE(holds(run.files, "MYBBS.000"));
    EXPECT_FALSE(holds(run.files, "$$_D_$$.TMP/"));
}

TEST_F(KeepsMailSafe, UnreadablePackageEndsWith241) {
    // Root can read a file whatever its mode, so the test means something only under another user.
    if (!testsupport::can_run_as_nobody()) GTEST_SKIP() << "needs root to switch users";
    put_two_packages(dir_);
    ::chmod((dir_.work() / "MYBBS.MO2").c_str(), 0);
    // This runs after the package's mode was set to 0, so it must leave that mode alone, or the
    // package would become readable again.
    dir_.open_to_everyone();
    testsupport::RunOptions options;
    options.as_nobody = true;
    const RunResult run = dir_.run_mgx({"MYBBS.*"}, options);
    EXPECT_EQ(run.exit_status, 241);
    EXPECT_TRUE(contains(run.errors_text(), "MGX: Error Opening File, Return Code = 241\n"));
    EXPECT_FALSE(holds(run.files, "$$_S_$$.TMP/"));
}

TEST_F(KeepsMailSafe, RepeatedProgressLinesAreShownOnce) {
    testsupport::Packet packet = small_packet("MYBBS");
    // resize keeps the messages already in the area and fills up with default ones, which gives
    // enough headers for the percentage to repeat.
    packet.areas[1].messages.resize(400);
    dir_.put_package(ArchiveKind::zip, "MYBBS.ZIP", testsupport::build_packet(packet));
    // Progress is shown on a terminal only.
    testsupport::RunOptions options;
    options.terminal = true;
    const RunResult run = dir_.run_mgx({"MYBBS.*"}, options);
    EXPECT_EQ(run.exit_status, 0);
    const std::string output = run.output_text();
    std::string previous;
    std::size_t start = 0;
    int lines = 0;
    while (true) {
        // Splits at either character and keeps it in the piece, so a piece ending in \r can be
        // told from a finished line. Text after the last separator is ignored.
        const std::size_t end = output.find_first_of("\r\n", start);
        if (end == std::string::npos) break;
        const std::string line = output.substr(start, end - start + 1);
        if (line.back() == '\r') {
            EXPECT_NE(line, previous) << "at byte " << start;
            ++lines;
        }
        // Updated for all pieces, so only progress lines that follow each other directly count as
        // a repeat.
        previous = line;
        start = end + 1;
    }
    // 401 header records, but at most 101 distinct figures of their progress.
    EXPECT_GT(lines, 100);
    EXPECT_LT(lines, 700);
}

}  // namespace

namespace {

// A pipe or a file collects progress lines instead of overwriting them, so they
// are shown on a terminal only; every other line stays.
TEST_F(KeepsMailSafe, ProgressLinesOnlyOnATerminal) {
    dir_.put_package(ArchiveKind::zip, "MYBBS.ZIP",
                     testsupport::build_packet(small_packet("MYBBS")));
    const RunResult piped = dir_.run_mgx({"/D", "/S", "MYBBS.*"});
    EXPECT_EQ(piped.exit_status, 0);
    // Not one \r may appear anywhere in piped output, which covers the progress of the /D and /S
    // steps too.
    EXPECT_FALSE(contains(piped.output_text(), "\r")) << piped.output_text();
    EXPECT_TRUE(contains(piped.output_text(), "return = 0\n.Inf is Copied\n.Dat is Copied\n"));
    EXPECT_TRUE(contains(piped.output_text(), "Message merged.\nDupChecked.\nMessage Sorted.\n"));

    // MYBBS.000 matches MYBBS.* and would otherwise become a second input of the next run.
    std::filesystem::remove(dir_.work() / "MYBBS.000");
    const RunResult shown = dir_.run_mgx({"/D", "/S", "MYBBS.*"}, e2e::on_terminal());
    EXPECT_EQ(shown.exit_status, 0);
    // The same place in the output as in the piped run, where .Inf follows "return = 0" directly;
    // here the percentages stand between them, each ended by \r.
    EXPECT_TRUE(contains(e2e::terminal_text(shown), "return = 0\n89%\r95%\r.Inf is Copied\n"))
        << e2e::terminal_text(shown);
}

}  // namespace
