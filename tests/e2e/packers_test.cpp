// Unpacking and packing with the real archivers and with programs under the
// DOS names, and what happens to an older merged package.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "run_text.h"
#include "support/archive_tools.h"
#include "support/mgx_runner.h"
#include "support/packet_builder.h"
#include "support/packet_records.h"

namespace {

using e2e::contains;
using e2e::holds;
using e2e::set_age;
using e2e::small_packet;
using testsupport::ArchiveKind;
using testsupport::RunResult;

// Runs mgx on small packets packed by real archivers and checks its log, exit status and the
// package it leaves. Tests that need one run work in the fixture's dir_; the table tests make a
// fresh MgxTestDir for each case, so no package or fake program from one row can reach the next.
class Packers : public testsupport::MgxTest {
  protected:
    void SetUp() override {
        // These three are needed even by tests that install fakes, because put_package builds
        // their inputs. RAR is asked for only in the one test that uses it.
        testsupport::require_archivers({ArchiveKind::zip, ArchiveKind::arj, ArchiveKind::lha});
    }
};

// Brings an archive listing into the form of k_merged_files, so neither letter case nor member
// order matters: {"mybbs.xti", "MYBBS.DAT"} becomes {"MYBBS.DAT", "MYBBS.XTI"}.
std::vector<std::string> upper(std::vector<std::string> names) {
    for (std::string& name : names) {
        // std::toupper is undefined for negative values, which a plain char may hold, hence the
        // cast to unsigned char first.
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Keep this list sorted and in upper case: it is compared whole with the result of upper(), so a
// missing, extra or repeated member fails the test.
const std::vector<std::string> k_merged_files = {"MYBBS.DAT", "MYBBS.FTI", "MYBBS.INF", "MYBBS.MIX",
                                                 "MYBBS.XTI"};

// The older package is a ZIP in every row and only the newer one varies, so a result of another
// kind must come from the last package or from a switch. For example, a last package of kind ZIP
// with /PA must give an ARJ archive.
TEST_F(Packers, MergedPackageIsPackedWithTheLastPackagesKindOrTheChosenOne) {
    MGX_REQUIRE_ARCHIVERS(ArchiveKind::rar);
    struct Case {
        ArchiveKind last;
        std::vector<std::string> switches;
        ArchiveKind packed;
        const char* name;
        const char* pak_line;
    };
    // The row with /E is the one that expects MYBBS.BWS; the others expect MYBBS.000. The RAR row
    // expects a fallback notice ahead of its pack line, so its text starts without the newline the
    // other rows have.
    const Case cases[] = {
        {ArchiveKind::zip, {}, ArchiveKind::zip, "MYBBS.000", "\nPak with ZIP, return = 0\n"},
        {ArchiveKind::arj, {}, ArchiveKind::arj, "MYBBS.000", "\nPak with ARJ, return = 0\n"},
        {ArchiveKind::lha, {}, ArchiveKind::lha, "MYBBS.000", "\nPak with LZH, return = 0\n"},
        {ArchiveKind::zip, {"/PA"}, ArchiveKind::arj, "MYBBS.000", "\nPak with ARJ, return = 0\n"},
        {ArchiveKind::arj, {"/PL"}, ArchiveKind::lha, "MYBBS.000", "\nPak with LZH, return = 0\n"},
        {ArchiveKind::lha,
         {"/PZ", "/E"},
         ArchiveKind::zip,
         "MYBBS.BWS",
         "\nPak with ZIP, return = 0\n"},
        {ArchiveKind::rar,
         {},
         ArchiveKind::zip,
         "MYBBS.000",
         "RAR Packer not Found, So ZIP is used.\n\nPak with ZIP, return = 0\n"},
    };
    for (const Case& c : cases) {
        testsupport::MgxTestDir dir;
        dir.put_package(ArchiveKind::zip, "MYBBS.SU1",
                        testsupport::build_packet(small_packet("MYBBS", 1)));
        set_age(dir.work() / "MYBBS.SU1", 0);
        dir.put_package(c.last, "MYBBS.MO2", testsupport::build_packet(small_packet("MYBBS", 2)));
        // A larger number means a later file: MO2 at 10 is the last package and SU1 at 0 the
        // first. Swapping them would make ZIP the last kind in every row.
        set_age(dir.work() / "MYBBS.MO2", 10);
        std::vector<std::string> args = c.switches;
        args.push_back("MYBBS.*");
        const RunResult run = dir.run_mgx(args);
        const std::string where = std::string(kind_name(c.last)) + " " + c.name;
        EXPECT_EQ(run.exit_status, 0) << where;
        // The pieces are joined into one string, so the log may hold nothing between the end of
        // the merge, the packing and the normal end.
        EXPECT_TRUE(contains(run.log_text(), std::string("Message merged.\n") + c.pak_line +
                                                 "MGX: MGX 1.20 End Normal"))
            << where << run.log_text();
        // A fatal check, since listing and extracting need the file; it ends the whole test, later
        // rows included.
        ASSERT_TRUE(holds(run.files, c.name)) << where;
        // Readable by the archiver of its kind, holding exactly the merged packet.
        EXPECT_EQ(upper(testsupport::list_archive(c.packed, dir.work() / c.name)), k_merged_files)
            << where;
        const RunResult extracted =
            testsupport::extract_archive(c.packed, dir.work() / c.name, dir.root() / "out");
        EXPECT_EQ(extracted.exit_status, 0) << where;
    }
}

// MYBBS.000 matches the pattern MYBBS.*, so the same file is both an input and the name of the
// result. Mode 0444 checks that a write-protected file is still replaced.
TEST_F(Packers, OlderMergedPackageIsReplacedEvenWhenReadOnlyAndCanBeAnInput) {
    dir_.put_package(ArchiveKind::zip, "MYBBS.000",
                     testsupport::build_packet(small_packet("MYBBS", 1)));
    set_age(dir_.work() / "MYBBS.000", 0);
    ::chmod((dir_.work() / "MYBBS.000").c_str(), 0444);
    dir_.put_package(ArchiveKind::zip, "MYBBS.SU2",
                     testsupport::build_packet(small_packet("MYBBS", 2)));
    set_age(dir_.work() / "MYBBS.SU2", 10);
    const RunResult run = dir_.run_mgx({"MYBBS.*"});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_TRUE(contains(run.log_text(), "\n2 File(s) Process.\n"));
    const auto extracted = testsupport::extract_archive(ArchiveKind::zip, dir_.work() / "MYBBS.000",
                                                        dir_.root() / "out");
    // Both packages' messages: the old merged package was read before it was replaced.
    const testsupport::Bytes mix = testsupport::read_file(dir_.root() / "out/MYBBS.MIX");
    // Both packets have the same two areas, so merging must give two records and not four. The
    // check is fatal because the reads below need both records.
    ASSERT_EQ(mix.size(), 2 * testsupport::k_mix_record_size);
    EXPECT_EQ(testsupport::get_le16(mix, 6), 2);   // area 1: one message from each
    // Records are 14 bytes long and the count is at offset 6, so the second record's count is at
    // 14 + 6 = 20.
    EXPECT_EQ(testsupport::get_le16(mix, 20), 4);  // area 2: two from each
    EXPECT_FALSE(holds(run.files, "$$_P_$$.TMP"));
}

TEST_F(Packers, FailedPackingEndsWith246AndKeepsTheOlderPackageAndEveryInput) {
    struct Case {
        const char* name;
        const char* body;
        const char* pak_line;
    };
    // The ZIP rows cover a packer that fails after writing part of its output, one that reports
    // success but writes nothing, and one killed by a signal. The last is logged as 256 plus the
    // signal number: SIGKILL is 9, giving 265.
    const Case cases[] = {
        {"PKZIP.EXE", "echo partial > '$$_P_$$.TMP'; exit 1", "\nPak with ZIP, return = 1\n"},
        {"PKZIP.EXE", "exit 0", "\nPak with ZIP, return = 0\n"},
        {"PKZIP.EXE", "kill -KILL $$", "\nPak with ZIP, return = 265\n"},
        // jlha cannot report failure, and lhasa takes the junk for an empty
        // archive; the listing is the check, and jlha gets a second try with
        // stored members.
        {"jlha", "echo junk > \"$2\"; exit 0",
         "\nPak with LZH, return = 0\n$$_P_$$.TMP: its members cannot be read\n"
         "Pak with LZH again, members stored, return = 0\n"
         "$$_P_$$.TMP: its members cannot be read\n"},
    };
    for (const Case& c : cases) {
        testsupport::MgxTestDir dir;
        // Without a /P switch the packing follows the package's kind, so the jlha row needs an LHA
        // input to reach its fake.
        const bool lha = std::string(c.name) == "jlha";
        dir.put_package(lha ? ArchiveKind::lha : ArchiveKind::zip, "MYBBS.SU1",
                        testsupport::build_packet(small_packet("MYBBS", 1)));
        // Plain text is enough here, as the run names only MYBBS.SU1 and this file is just
        // compared byte for byte afterwards.
        const testsupport::Bytes older = testsupport::to_bytes("older merged package");
        dir.put_file("MYBBS.000", older);
        set_age(dir.work() / "MYBBS.000", -100);
        set_age(dir.work() / "MYBBS.SU1", 0);
        dir.make_fake_program(c.name, c.body);
        if (!lha) dir.make_fake_program("PKUNZIP.EXE", "exec unzip -qq -o \"$2\" -d \"$3\"");
        testsupport::RunOptions options;
        options.path = dir.path_with_fakes();
        options.input = testsupport::to_bytes("y");
        // The older merged package is not an input here.
        const RunResult run = dir.run_mgx({"/F", "MYBBS.SU1"}, options);
        EXPECT_EQ(run.exit_status, 246) << c.body;
        EXPECT_TRUE(contains(run.log_text(), std::string("Message merged.\n") + c.pak_line +
                                                 "MGX: Error Packing File, Return Code = 246\n"))
            << c.body << run.log_text();
        EXPECT_EQ(testsupport::read_file(dir.work() / "MYBBS.000"), older) << c.body;
        EXPECT_TRUE(holds(run.files, "MYBBS.SU1")) << c.body;
        // /F was given and a "y" is waiting on the input, yet a failed packing must end the run
        // before any such request is logged.
        EXPECT_FALSE(contains(run.log_text(), "/F request")) << c.body;
        EXPECT_FALSE(holds(run.files, "$$_P_$$.TMP")) << c.body;
        EXPECT_FALSE(holds(run.files, "$$_D_$$.TMP/")) << c.body;
    }
}

TEST_F(Packers, ProgramsUnderTheDosNamesGetTheirOwnArguments) {
    dir_.put_package(ArchiveKind::zip, "MYBBS.ZIP",
                     testsupport::build_packet(small_packet("MYBBS")));
    // Each fake records its arguments, then does the job with the real archiver.
    dir_.make_fake_program("PKUNZIP.EXE",
                           "echo \"$@\" >> ../unpacker.args; unzip -qq -o \"$2\" -d \"$3\"");
    // The single quotes stop the shell from turning $$ into its process number, while the * stays
    // outside them so that it expands. The -j option stores bare names, without which the listing
    // would not match k_merged_files.
    dir_.make_fake_program("PKZIP.EXE",
                           "echo \"$@\" >> ../packer.args; zip -q -j \"$3\" '$$_D_$$.TMP'/*");
    testsupport::RunOptions options;
    options.path = dir_.path_with_fakes();
    const RunResult run = dir_.run_mgx({"MYBBS.*"}, options);
    EXPECT_EQ(run.exit_status, 0);
    // Each fake ends with the real archiver, so the return value logged here is the exit status of
    // unzip.
    EXPECT_TRUE(contains(run.log_text(), "UnPak MYBBS.ZIP with ZIP, return = 0\n.Inf is Copied\n"));
    // The package under MGX's own fixed name, which nothing expands.
    EXPECT_EQ(testsupport::to_string(testsupport::read_file(dir_.root() / "unpacker.args")),
              "-o $$_L_$$.TMP/PACKAGE.ZIP $$_S_$$.TMP\n");
    // The fakes write to the parent of the directory mgx runs in, which is root(). The *.* must
    // arrive literally; had a shell expanded it, file names would stand here.
    EXPECT_EQ(testsupport::to_string(testsupport::read_file(dir_.root() / "packer.args")),
              "-a -ex $$_P_$$.TMP $$_D_$$.TMP/*.*\n");
    EXPECT_EQ(upper(testsupport::list_archive(ArchiveKind::zip, dir_.work() / "MYBBS.000")),
              k_merged_files);
}

TEST_F(Packers, MissingUnpackerSkipsThePackageWithItsLine) {
    dir_.put_package(ArchiveKind::arj, "MYBBS.ARJ",
                     testsupport::build_packet(small_packet("MYBBS")));
    dir_.make_fake_program("unzip", "exit 0");
    dir_.make_fake_program("zip", "exit 0");
    testsupport::RunOptions options;
    // The path is the fakes' directory alone, so an ARJ program installed on the machine cannot be
    // found. The zip and unzip fakes leave ARJ as the only kind lacking.
    options.path = dir_.bin().string();
    const RunResult run = dir_.run_mgx({"MYBBS.*"}, options);
    // The mail stays behind, and the status says so.
    EXPECT_EQ(run.exit_status, 250);
    EXPECT_TRUE(contains(run.log_text(),
                         "PakType = ARJ\nARJ Packer/Unpacker not Found, I Can't Unpack/Pack this "
                         "file.\n\n0 File(s) Process.\nMGX: Not every package was merged, "
                         "Return Code = 250\n"));
}

TEST_F(Packers, ZipNeedsBothItsPackerAndItsUnpacker) {
    dir_.put_package(ArchiveKind::zip, "MYBBS.ZIP",
                     testsupport::build_packet(small_packet("MYBBS")));
    // An absolute path is needed because the search path holds only this directory. The unpacker
    // therefore works, and the missing packer alone must cause the refusal.
    dir_.make_fake_program("unzip", "exec /usr/bin/unzip \"$@\"");
    testsupport::RunOptions options;
    options.path = dir_.bin().string();
    const RunResult run = dir_.run_mgx({"MYBBS.*"}, options);
    EXPECT_TRUE(contains(run.log_text(),
                         "ZIP Packer/Unpacker not Found, I Can't Unpack/Pack this file.\n"));
}

TEST_F(Packers, UnpackerPastItsTimeLimitIsKilledAndThePackageSkipped) {
    dir_.put_package(ArchiveKind::arj, "MYBBS.ARJ",
                     testsupport::build_packet(small_packet("MYBBS")));
    // Leaves a complete packet behind, then hangs: the packet must not be taken.
    dir_.make_fake_program("ARJ.EXE",
                           "unzip -qq -o ../never.zip -d \"$3\" 2>/dev/null; "
                           "cp ../packet/* \"$3\"/; exec sleep 600");
    // Placed beside the work directory, where the fake's ../packet finds it; it must exist before
    // mgx runs.
    testsupport::write_files(dir_.root() / "packet",
                             testsupport::build_packet(small_packet("MYBBS")));
    testsupport::RunOptions options;
    options.path = dir_.path_with_fakes();
    // A one-second base, and 2 seconds for the MiB the package starts.
    options.env = {{"MGX_TIME_LIMIT", "1"}};
    const auto start = std::chrono::steady_clock::now();
    const RunResult run = dir_.run_mgx({"MYBBS.*"}, options);
    // The limit comes to 1 + 2 = 3 seconds and the fake sleeps for 600, so 30 leaves room for a
    // slow machine and still shows that the unpacker was cut short.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(run.exit_status, 250);
    // 265 is again 256 + 9, the unpacker having been killed. The count of 0 shows that the
    // complete packet it left was not merged.
    EXPECT_TRUE(contains(run.log_text(),
                         "UnPak MYBBS.ARJ with ARJ, return = 265\nMYBBS.ARJ could not be "
                         "unpacked, Skip\n\n0 File(s) Process.\n"))
        << run.log_text();
}

}  // namespace
