// The package loop end to end: which files are taken, in which order, what
// each one logs, and what is left behind.
#include <gtest/gtest.h>

#include "run_text.h"
#include "support/archive_tools.h"
#include "support/hand_archives.h"
#include "support/mgx_runner.h"
#include "support/packet_builder.h"

namespace {

using e2e::contains;
using e2e::holds;
using e2e::normalised;
using e2e::set_age;
using e2e::small_packet;
using testsupport::ArchiveKind;
using testsupport::RunResult;

// Fills a work directory with packages and other files, sets their ages, runs mgx on a
// specification and checks the log, the status and the files that remain. The ages matter because
// the loop takes files from the oldest to the newest, and a smaller number given to set_age means
// an older file. The last two tests run on a terminal with fake archivers, where a key typed
// during the first unpacking brings up the stop question between two packages.
class PackageLoop : public testsupport::MgxTest {
  protected:
    void SetUp() override { testsupport::require_archivers({ArchiveKind::zip}); }
};

// Temporary directories that must be gone after a run. The fake PKZIP.EXE below packs the contents
// of the first one.
const std::vector<std::string> k_work_dirs = {"$$_D_$$.TMP/", "$$_S_$$.TMP/"};

TEST_F(PackageLoop, MixedDirectoryTakesEveryGoodPackageOfEveryKindAndSkipsTheRest) {
    // The fixture asks only for ZIP, so a test that needs other archivers has to ask for them
    // itself.
    MGX_REQUIRE_ARCHIVERS(ArchiveKind::arj, ArchiveKind::lha, ArchiveKind::rar);
    using testsupport::build_packet;
    dir_.put_package(ArchiveKind::zip, "MYBBS.SU1", build_packet(small_packet("MYBBS", 1)));
    dir_.put_package(ArchiveKind::arj, "MYBBS.MO2", build_packet(small_packet("MYBBS", 2)));
    dir_.put_file("MYBBS.TXT", testsupport::to_bytes("just a text file\n"));
    dir_.put_package(ArchiveKind::lha, "MYBBS.TU3", build_packet(small_packet("MYBBS", 3)));
    // Still a sound ZIP archive, so it is turned down for what it holds and not for its kind.
    testsupport::FileSet no_dat = build_packet(small_packet("MYBBS", 4));
    no_dat.erase("MYBBS.DAT");
    dir_.put_package(ArchiveKind::zip, "MYBBS.WE4", no_dat);
    dir_.put_file(
        "MYBBS.TH5",
        testsupport::hand_rar(testsupport::members_of(build_packet(small_packet("MYBBS", 5)))));
    dir_.put_file("OTHER.ZIP", testsupport::to_bytes("PK not ours"));
    const char* order[] = {"MYBBS.SU1", "MYBBS.MO2", "MYBBS.TXT",
                           "MYBBS.TU3", "MYBBS.WE4", "MYBBS.TH5"};
    // Ages 0 to 50 make the array the expected order. It differs from the alphabetical one, where
    // MYBBS.MO2 would come first, so sorting by name would not match the golden log.
    for (int i = 0; i < 6; ++i) set_age(dir_.work() / order[i], 10 * i);

    const RunResult run = dir_.run_mgx({"MYBBS.*"});
    EXPECT_EQ(run.exit_status, 0);
    // Each file in age order: the ZIP, ARJ, LHA and RAR packages merged; the text
    // file unknown; the ZIP without a DAT no packet; RAR packed as ZIP.
    testsupport::expect_golden(testsupport::as_transcript(run.log_text(), dir_),
                               "package_loop_mixed.log.txt");
    // The first request counts only the package: nothing was appended before it.
    const std::uintmax_t first_length = std::filesystem::file_size(dir_.work() / "MYBBS.SU1");
    // The request is 16 times the package's length. The package can still be measured after the
    // run because /F was not given.
    EXPECT_TRUE(contains(run.log_text(), "Request = " + std::to_string(16 * first_length) + "\n"));
    for (const std::string& work_dir : k_work_dirs) EXPECT_FALSE(holds(run.files, work_dir));
    EXPECT_TRUE(holds(run.files, "MYBBS.000"));
    EXPECT_FALSE(holds(run.files, "$$_P_$$.TMP"));

    const auto listed = testsupport::list_archive(ArchiveKind::zip, dir_.work() / "MYBBS.000");
    // The exact list also shows that no temporary or foreign file was packed along with the
    // packet.
    EXPECT_EQ(listed, (std::vector<std::string>{"MYBBS.DAT", "MYBBS.FTI", "MYBBS.INF", "MYBBS.MIX",
                                                "MYBBS.XTI"}));
}

TEST_F(PackageLoop, NoMatchingFileMergesNothingAndEndsNormally) {
    dir_.put_file("OTHER.ZIP", testsupport::to_bytes("x"));
    const RunResult run = dir_.run_mgx({"MYBBS.*"});
    EXPECT_EQ(run.exit_status, 0);
    // The count follows the memory line directly, so OTHER.ZIP did not even get a heading.
    EXPECT_TRUE(contains(normalised(run.output_text()),
                         "\nFree memory = <n>\n\n0 File(s) Process.\n"
                         "MGX: MGX 1.20 End Normal, Return Code = 0\n"));
    EXPECT_EQ(run.files, (std::vector<std::string>{"MGX.LOG", "OTHER.ZIP"}));
}

TEST_F(PackageLoop, OnlyRejectedFilesAreEachOfferedAndNothingIsPacked) {
    dir_.put_file("MYBBS.TXT", testsupport::to_bytes("text"));
    dir_.put_file("MYBBS.BIN", testsupport::to_bytes("xy"));
    set_age(dir_.work() / "MYBBS.TXT", 0);
    set_age(dir_.work() / "MYBBS.BIN", 5);
    const RunResult run = dir_.run_mgx({"MYBBS.*"});
    EXPECT_EQ(run.exit_status, 0);
    // The requests are 16 times the lengths: 4 bytes of "text" give 64 and 2 bytes of "xy" give
    // 32. MYBBS.TXT comes first because it is older, although MYBBS.BIN sorts before it.
    EXPECT_TRUE(contains(normalised(run.output_text()),
                         "\n=== Coping MYBBS.TXT ===\nFreeDisk = <n>, Request = 64\nPakType = ???\n"
                         "\n=== Coping MYBBS.BIN ===\nFreeDisk = <n>, Request = 32\nPakType = ???\n"
                         "\n0 File(s) Process.\n"));
    EXPECT_FALSE(holds(run.files, "MYBBS.000"));
}

TEST_F(PackageLoop, PackagesAreFoundIgnoringCaseAndPacketFilesInsideToo) {
    testsupport::FileSet lower;
    for (const auto& [name, bytes] : testsupport::build_packet(small_packet("MYBBS"))) {
        std::string low = name;
        // The cast to unsigned char is needed because tolower is undefined for negative values
        // other than EOF.
        for (char& c : low) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        lower[low] = bytes;
    }
    dir_.put_package(ArchiveKind::zip, "mybbs.zip", lower);
    // Three spellings meet here: the package and its members are lower case, the specification is
    // mixed, and the names in the result follow the specification.
    const RunResult run = dir_.run_mgx({"MyBbs.*"});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_TRUE(contains(run.log_text(), "\n1 File(s) Process.\n"));
    // Files MGX makes carry the packet ID as typed and upper-case extensions.
    EXPECT_TRUE(holds(run.files, "MyBbs.000"));
    EXPECT_EQ(testsupport::list_archive(ArchiveKind::zip, dir_.work() / "MyBbs.000"),
              (std::vector<std::string>{"MyBbs.DAT", "MyBbs.FTI", "MyBbs.INF", "MyBbs.MIX",
                                        "MyBbs.XTI"}));
}

TEST_F(PackageLoop, ShellExpandedSpecificationsAreSearchedAsOneInAgeOrder) {
    MGX_REQUIRE_ARCHIVERS(ArchiveKind::arj);
    std::filesystem::create_directory(dir_.work() / "in");
    dir_.put_package(ArchiveKind::zip, "in/MYBBS.SU1",
                     testsupport::build_packet(small_packet("MYBBS", 1)));
    dir_.put_package(ArchiveKind::arj, "in/MYBBS.MO2",
                     testsupport::build_packet(small_packet("MYBBS", 2)));
    // The ages are the reverse of the order on the command line, so taking the files as named
    // would fail the comparison below.
    set_age(dir_.work() / "in/MYBBS.SU1", 20);
    set_age(dir_.work() / "in/MYBBS.MO2", 10);
    // As a shell gives MYBBS.*, name by name; MO2 is older, so it comes first.
    const RunResult run = dir_.run_mgx({"in/MYBBS.SU1", "in/mybbs.MO2", "in/MYBBS.SU1"});
    EXPECT_EQ(run.exit_status, 0);
    const std::string log = run.log_text();
    EXPECT_LT(log.find("=== Coping in/MYBBS.MO2 ==="), log.find("=== Coping in/MYBBS.SU1 ==="));
    // MYBBS.SU1 is named twice but counted once. The count also backs up the comparison above,
    // which would hold if the heading of MYBBS.SU1 were missing, since find then gives the largest
    // value.
    EXPECT_TRUE(contains(log, "\n2 File(s) Process.\n"));
    // The last package was ZIP; the packet ID is spelled as the last specification spells it.
    EXPECT_TRUE(holds(run.files, "MYBBS.000"));
}

// The file is found by its full name, but the packet ID is cut to its first eight characters,
// VERYLONG, which is what the packet inside is called.
TEST_F(PackageLoop, VeryLongNameGivesAnEightCharacterPacketId) {
    dir_.put_package(ArchiveKind::zip, "VERYLONGNAME.ZIP",
                     testsupport::build_packet(small_packet("VERYLONG")));
    const RunResult run = dir_.run_mgx({"VERYLONGNAME.*"});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_TRUE(contains(run.log_text(), "\n1 File(s) Process.\n"));
    EXPECT_TRUE(holds(run.files, "VERYLONG.000"));
}

// Unpacking of the first package that takes a second, so that a key typed
// meanwhile is surely waiting when the package is done; the others unpack at once.
testsupport::RunOptions slow_unpacking(const testsupport::MgxTestDir& dir) {
    // The marker ../slow.done is missing only at the first call, which creates it and sleeps. It
    // lies outside the work directory, so it does not show up among the run's files.
    dir.make_fake_program("PKUNZIP.EXE",
                          "[ -e ../slow.done ] || { touch ../slow.done; sleep 1; }\n"
                          "exec unzip -qq -o \"$2\" -d \"$3\"");
    // The single quotes keep the shell from replacing $$ with its process ID, while the * stays
    // outside them so that it expands. With -j the members are stored without the directory name.
    dir.make_fake_program("PKZIP.EXE", "exec zip -q -j \"$3\" '$$_D_$$.TMP'/*");
    testsupport::RunOptions options;
    options.path = dir.path_with_fakes();
    return options;
}

TEST_F(PackageLoop, StopQuestionOnATerminalEndsTheLoopButPacksWhatWasMerged) {
    // The rising ages make MYBBS.SU0 the first package, which is the heading the first key waits
    // for.
    for (int i = 0; i < 3; ++i) {
        const std::string name = "MYBBS.SU" + std::to_string(i);
        dir_.put_package(ArchiveKind::zip, name,
                         testsupport::build_packet(small_packet("MYBBS", i)));
        set_age(dir_.work() / name, i);
    }
    testsupport::RunOptions options = slow_unpacking(dir_);
    options.terminal = true;
    // A key typed while the first package unpacks is waiting when it is done.
    options.keys = {{"=== Coping MYBBS.SU0", "x"}, {"( Y/N )", "y"}};
    const RunResult run = dir_.run_mgx({"MYBBS.*"}, options);
    EXPECT_EQ(run.exit_status, 0);
    // Both keys were sent, so the question did appear; the second key waits for its text.
    EXPECT_EQ(run.keys_sent, 2u);
    const std::string output = run.output_text();
    // The answer is echoed in upper case. Lines end in \r\n because the output passes through a
    // terminal, while the log keeps plain \n.
    EXPECT_TRUE(contains(output,
                         "Keystroke detected, Are you sure to Stop the Me? ( Y/N )Y\r\n"
                         "User request to Stop.\r\n\r\n1 File(s) Process.\r\n"))
        << output;
    EXPECT_TRUE(
        contains(run.log_text(), "User request to Stop.\n\n1 File(s) Process.\nMessage merged.\n"));
    // The question goes to the terminal only; the log records just the user's decision.
    EXPECT_FALSE(contains(run.log_text(), "Keystroke detected"));
    EXPECT_TRUE(holds(run.files, "MYBBS.000"));
}

TEST_F(PackageLoop, StopQuestionAnsweredNoGoesOn) {
    for (int i = 0; i < 2; ++i) {
        const std::string name = "MYBBS.SU" + std::to_string(i);
        dir_.put_package(ArchiveKind::zip, name,
                         testsupport::build_packet(small_packet("MYBBS", i)));
        set_age(dir_.work() / name, i);
    }
    testsupport::RunOptions options = slow_unpacking(dir_);
    options.terminal = true;
    // The same key brings up the question, but the answer is no.
    options.keys = {{"=== Coping MYBBS.SU0", "x"}, {"( Y/N )", "n"}};
    const RunResult run = dir_.run_mgx({"MYBBS.*"}, options);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_TRUE(contains(run.output_text(), "( Y/N )N\r\n")) << run.output_text();
    // A count of 2 shows that the loop went on to the package after the question.
    EXPECT_TRUE(contains(run.log_text(), "\n2 File(s) Process.\n"));
}

}  // namespace
