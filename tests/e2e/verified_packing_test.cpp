// The new merged package is tested with the native unpacker of its kind, and
// its members, read back in process, compared with the files packed, before
// it replaces anything: a packer that ends with 0 is not proof of a whole
// archive.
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

// Each case swaps in a zip that ends with 0 but leaves a flawed archive, so only the checks after
// packing can make the run fail.
TEST(VerifiedPacking, AnArchiveThatDoesNotTestWholeIsAFailedPacking) {
    MGX_REQUIRE_ARCHIVERS(ArchiveKind::zip);
    // The expected lines take their sizes from this packet, which holds because one package is
    // merged alone and its XTI and DAT are packed at the size they came in.
    const testsupport::FileSet packet = testsupport::build_packet(small_packet("MYBBS"));
    struct Case {
        const char* what;
        const char* zip;   // the fake zip's body; "$@" holds the real zip's arguments
        // Empty when the run fails before that check; the log is then searched for the status line
        // alone.
        std::string line;  // what the check of the members says
    };
    // The scripts count on the order of mgx's arguments to zip: the tenth is the archive, the
    // eleventh MYBBS.DAT, so a change to that command line must be followed here. The second
    // script empties the input only while zip runs and then copies it back, so the file has its
    // full size again when compared with the 0 bytes packed. In the third, notrunc makes dd
    // overwrite four bytes in place and keep the rest of the archive.
    const Case cases[] = {
        {"a member left out", "/usr/bin/zip \"$@\" && /usr/bin/zip -qd \"${10}\" MYBBS.XTI",
         "MYBBS.XTI: " + std::to_string(packet.at("MYBBS.XTI").size()) +
             " bytes packed, not in the package\n"},
        {"a member stored empty, as zip does when reading an input fails",
         "cp \"${11}\" ../saved; : > \"${11}\"; /usr/bin/zip \"$@\"; cp ../saved \"${11}\"",
         "MYBBS.DAT: " + std::to_string(packet.at("MYBBS.DAT").size()) +
             " bytes packed, 0 bytes in the package\n"},
        // unzip's test fails first.
        {"a damaged member",
         "/usr/bin/zip \"$@\" && printf 'XXXX' | dd of=\"${10}\" bs=1 seek=40 conv=notrunc "
         "2>/dev/null",
         ""},
    };
    for (const Case& c : cases) {
        testsupport::MgxTestDir dir;
        dir.put_package(ArchiveKind::zip, "MYBBS.SU1",
                        testsupport::build_packet(small_packet("MYBBS")));
        const testsupport::Bytes older = testsupport::to_bytes("older merged package");
        dir.put_file("in/MYBBS.000", older);
        // The fake calls the real zip by its full path; by its bare name it would find itself
        // again through the changed PATH.
        dir.make_fake_program("zip", c.zip);
        testsupport::RunOptions options;
        options.path = dir.path_with_fakes();
        options.input = testsupport::to_bytes("y");
        const RunResult run = dir.run_mgx({"/F", "MYBBS.SU1"}, options);
        EXPECT_EQ(run.exit_status, 246) << c.what << run.log_text();
        EXPECT_TRUE(contains(run.log_text(), "\nPak with ZIP, return = 0\n" + c.line))
            << c.what << run.log_text();
        EXPECT_TRUE(contains(run.log_text(), "MGX: Error Packing File, Return Code = 246\n"))
            << c.what;
        // Nothing deleted, nothing replaced, nothing left.
        EXPECT_EQ(run.files,
                  (std::vector<std::string>{"MGX.LOG", "MYBBS.SU1", "in/", "in/MYBBS.000"}))
            << c.what;
    }
}

// The test shows the unpacker's reasons, as any failed archiver's are shown.
TEST(VerifiedPacking, TheTestersReasonsAreShown) {
    MGX_REQUIRE_ARCHIVERS(ArchiveKind::zip);
    testsupport::MgxTestDir dir;
    dir.put_package(ArchiveKind::zip, "MYBBS.SU1",
                    testsupport::build_packet(small_packet("MYBBS")));
    dir.make_fake_program("zip",
                          "/usr/bin/zip \"$@\" && printf 'XXXX' | dd of=\"${10}\" bs=1 "
                          "seek=40 conv=notrunc 2>/dev/null");
    // Only the -tqq call, the test of the new archive, fails. Other calls are handed to the real
    // unzip, so MYBBS.SU1 still unpacks and the run gets as far as packing.
    dir.make_fake_program("unzip",
                          "case \"$1\" in -tqq) echo 'bad CRC in MYBBS.DAT' >&2; exit 2;; "
                          "esac; exec /usr/bin/unzip \"$@\"");
    testsupport::RunOptions options;
    options.path = dir.path_with_fakes();
    const RunResult run = dir.run_mgx({"MYBBS.SU1"}, options);
    EXPECT_EQ(run.exit_status, 246);
    EXPECT_TRUE(contains(run.log_text(),
                         "\nPak with ZIP, return = 0\n  bad CRC in MYBBS.DAT\n"
                         "MGX: Error Packing File, Return Code = 246\n"))
        << run.log_text();
}

// The fake spoils only the call whose first argument is c1o5q, writing junk as the archive and
// still ending with 0. The second try comes with other arguments and so reaches the real jlha.
TEST(VerifiedPacking, JlhaGetsASecondTryWithStoredMembers) {
    MGX_REQUIRE_ARCHIVERS(ArchiveKind::lha);
    testsupport::MgxTestDir dir;
    dir.put_package(ArchiveKind::lha, "MYBBS.SU1",
                    testsupport::build_packet(small_packet("MYBBS")));
    // lh5 comes out broken; stored members come out whole.
    dir.make_fake_program("jlha",
                          "case \"$1\" in c1o5q) echo junk > \"$2\"; exit 0;; esac; "
                          "exec /usr/bin/jlha \"$@\"");
    testsupport::RunOptions options;
    options.path = dir.path_with_fakes();
    const RunResult run = dir.run_mgx({"MYBBS.SU1"}, options);
    EXPECT_EQ(run.exit_status, 0) << run.log_text();
    EXPECT_TRUE(contains(run.log_text(),
                         "\nPak with LZH, return = 0\n$$_P_$$.TMP: its members cannot be read\n"
                         "Pak with LZH again, members stored, return = 0\n"
                         "MGX: MGX 1.20 End Normal, Return Code = 0\n"))
        << run.log_text();
    const testsupport::FileSet merged = e2e::read_merged_package(dir, ArchiveKind::lha);
    EXPECT_EQ(merged.size(), 5u);
    // Every member of the second try is stored.
    const testsupport::Bytes archive = testsupport::read_file(dir.work() / "MYBBS.000");
    std::size_t stored = 0;
    // An LHA member's header names its method in five characters, -lh0- for stored and -lh5- for
    // compressed, so the byte three past a match is the digit. The bound keeps that read inside
    // the archive and allows no pass for fewer than five bytes.
    for (std::size_t at = 0; at + 5 <= archive.size(); ++at) {
        if (std::equal(archive.begin() + static_cast<std::ptrdiff_t>(at),
                       archive.begin() + static_cast<std::ptrdiff_t>(at + 3), "-lh")) {
            EXPECT_EQ(archive[at + 3], '0') << "at byte " << at;
            ++stored;
        }
    }
    // Agrees with the five members read back above; without this count, an archive with no header
    // found would pass the loop unnoticed.
    EXPECT_EQ(stored, 5u);
}

// What a failed archiver wrote to standard error, its last 20 lines, follows
// its status line; a successful one stays silent.
TEST(ArchiverErrors, AFailedUnpackersLastTwentyLinesAreShownIndented) {
    MGX_REQUIRE_ARCHIVERS(ArchiveKind::zip);
    testsupport::MgxTestDir dir;
    dir.put_package(ArchiveKind::zip, "MYBBS.SU1",
                    testsupport::build_packet(small_packet("MYBBS")));
    dir.make_fake_program("unzip", "for i in $(seq 1 25); do echo \"reason $i\" >&2; done; exit 3");
    testsupport::RunOptions options;
    options.path = dir.path_with_fakes();
    const RunResult run = dir.run_mgx({"MYBBS.SU1"}, options);
    EXPECT_EQ(run.exit_status, 250);
    std::string shown;
    // Of 25 lines the last 20 stay, so the first one shown is 25 - 20 + 1 = 6.
    for (int i = 6; i <= 25; ++i) shown += "  reason " + std::to_string(i) + "\n";
    const std::string expected = "UnPak MYBBS.SU1 with ZIP, return = 3\n" + shown +
                                 "MYBBS.SU1 could not be unpacked, Skip\n";
    EXPECT_TRUE(contains(run.log_text(), expected)) << run.log_text();
    EXPECT_TRUE(contains(run.output_text(), expected));
    // The newest line cut off. Reasons 15 and 25 do not match this text, since another digit
    // stands before their 5.
    EXPECT_FALSE(contains(run.log_text(), "reason 5\n"));
}

TEST(ArchiverErrors, ASuccessfulArchiverStaysSilent) {
    MGX_REQUIRE_ARCHIVERS(ArchiveKind::zip);
    testsupport::MgxTestDir dir;
    dir.put_package(ArchiveKind::zip, "MYBBS.SU1",
                    testsupport::build_packet(small_packet("MYBBS")));
    // Through exec the real unzip's status becomes the fake's, so the chatter comes from calls
    // that succeed, both the unpacking of MYBBS.SU1 and the test of the new package.
    dir.make_fake_program("unzip", "echo 'just chatter' >&2; exec /usr/bin/unzip \"$@\"");
    testsupport::RunOptions options;
    options.path = dir.path_with_fakes();
    const RunResult run = dir.run_mgx({"MYBBS.SU1"}, options);
    EXPECT_EQ(run.exit_status, 0) << run.log_text();
    EXPECT_FALSE(contains(run.log_text(), "chatter"));
    EXPECT_FALSE(contains(run.output_text() + run.errors_text(), "chatter"));
}

}  // namespace
