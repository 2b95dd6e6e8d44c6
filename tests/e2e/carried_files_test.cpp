// The files a package carries beside its packet (bulletins, screens the INF
// names, files attached to messages) reach the merged package; the newest
// copy of a name wins.
#include <gtest/gtest.h>

#include "run_text.h"
#include "support/archive_kind.h"
#include "support/archive_tools.h"
#include "support/mgx_runner.h"
#include "support/packet_builder.h"

namespace {

using e2e::contains;
using e2e::set_age;
using e2e::small_packet;
using testsupport::ArchiveKind;
using testsupport::FileSet;
using testsupport::RunResult;
using testsupport::to_bytes;

// Two packages of the same packet with carried files and files that are not
// carried; the second is the newer one.
void put_packages_with_extras(const testsupport::MgxTestDir& dir, ArchiveKind kind) {
    testsupport::Packet first = small_packet("MYBBS", 1);
    first.extra_files = {{"BLT1.TXT", to_bytes("bulletin one")},
                         {"WELCOME.ANS", to_bytes("welcome")},
                         {"ATTACH.ZIP", to_bytes("an attached file")},
                         // Not carried: a second packet, MGX's own names.
                         {"OTHER.INF", to_bytes("other")},
                         {"other.dat", to_bytes("other")},
                         {"$$_X_$$.TMP", to_bytes("work file")}};
    testsupport::Packet second = small_packet("MYBBS", 2);
    second.extra_files = {{"blt1.txt", to_bytes("bulletin two")}, {"NOTE.TXT", to_bytes("note")}};
    second.new_files = to_bytes("new files\r\n");
    dir.put_package(kind, "MYBBS.SU1", testsupport::build_packet(first));
    set_age(dir.work() / "MYBBS.SU1", 0);
    dir.put_package(kind, "MYBBS.MO2", testsupport::build_packet(second));
    set_age(dir.work() / "MYBBS.MO2", 10);
}

TEST(CarriedFiles, ReachTheMergedPackageTheNewestCopyWinning) {
    MGX_REQUIRE_ARCHIVERS(ArchiveKind::zip, ArchiveKind::arj);
    for (const ArchiveKind kind : {ArchiveKind::zip, ArchiveKind::arj}) {
        testsupport::MgxTestDir dir;
        put_packages_with_extras(dir, kind);
        testsupport::RunOptions options;
        options.input = to_bytes("y");
        const RunResult run = dir.run_mgx({"/F", "MYBBS.*"}, options);
        ASSERT_EQ(run.exit_status, 0) << run.log_text();
        // After each package's other lines, in byte order of the names.
        EXPECT_TRUE(contains(run.log_text(),
                             ".Xti is Copied\nATTACH.ZIP is Carried\nBLT1.TXT is Carried\n"
                             "WELCOME.ANS is Carried\n\n=== Coping MYBBS.MO2 ===\n"))
            << run.log_text();
        EXPECT_TRUE(contains(run.log_text(),
                             ".Xti is Copied\nNOTE.TXT is Carried\n"
                             "blt1.txt is Carried, replaces an earlier copy\n"
                             "\n2 File(s) Process.\n"));
        EXPECT_TRUE(contains(run.output_text(), "ATTACH.ZIP is Carried\n"));
        const FileSet merged = e2e::read_merged_package(dir, kind);
        std::vector<std::string> names;
        for (const auto& [name, bytes] : merged) names.push_back(name);
        EXPECT_EQ(names, (std::vector<std::string>{"ATTACH.ZIP", "MYBBS.DAT", "MYBBS.FTI",
                                                   "MYBBS.INF", "MYBBS.MIX", "MYBBS.XTI",
                                                   "NOTE.TXT", "WELCOME.ANS", "blt1.txt"}));
        EXPECT_EQ(merged.at("blt1.txt"), to_bytes("bulletin two"));
        EXPECT_EQ(merged.at("ATTACH.ZIP"), to_bytes("an attached file"));
        // Both packages are merged, carried files and all, so both go.
        EXPECT_EQ(run.files, (std::vector<std::string>{"MGX.LOG", "MYBBS.000"}));
    }
}

// Within one package as between packages, the later of two names that differ
// only in letter case wins: names are carried in byte order.
TEST(CarriedFiles, OfTwoNamesThatDifferOnlyInCaseTheLaterInByteOrderWins) {
    MGX_REQUIRE_ARCHIVERS(ArchiveKind::zip);
    testsupport::MgxTestDir dir;
    testsupport::Packet first = small_packet("MYBBS", 1);
    first.extra_files = {{"news.txt", to_bytes("news, lower case")},
                         {"NEWS.TXT", to_bytes("news, capitals")},
                         {"Blt1.Txt", to_bytes("bulletin, first package")}};
    testsupport::Packet second = small_packet("MYBBS", 2);
    second.extra_files = {{"BLT1.TXT", to_bytes("bulletin, second package")}};
    dir.put_package(ArchiveKind::zip, "MYBBS.SU1", testsupport::build_packet(first));
    set_age(dir.work() / "MYBBS.SU1", 0);
    dir.put_package(ArchiveKind::zip, "MYBBS.SU2", testsupport::build_packet(second));
    set_age(dir.work() / "MYBBS.SU2", 10);
    const RunResult run = dir.run_mgx({"MYBBS.*"});
    ASSERT_EQ(run.exit_status, 0) << run.log_text();
    EXPECT_TRUE(contains(run.log_text(),
                         "Blt1.Txt is Carried\nNEWS.TXT is Carried\n"
                         "news.txt is Carried, replaces an earlier copy\n"))
        << run.log_text();
    EXPECT_TRUE(contains(run.log_text(), "BLT1.TXT is Carried, replaces an earlier copy\n"));
    const FileSet merged = e2e::read_merged_package(dir, ArchiveKind::zip);
    EXPECT_EQ(merged.count("NEWS.TXT") + merged.count("Blt1.Txt"), 0u);
    EXPECT_EQ(merged.at("news.txt"), to_bytes("news, lower case"));
    EXPECT_EQ(merged.at("BLT1.TXT"), to_bytes("bulletin, second package"));
}

TEST(CarriedFiles, SingleAreaModeCarriesNothing) {
    MGX_REQUIRE_ARCHIVERS(ArchiveKind::zip);
    testsupport::MgxTestDir dir;
    put_packages_with_extras(dir, ArchiveKind::zip);
    const RunResult run = dir.run_mgx({"/A2", "MYBBS.*"});
    ASSERT_EQ(run.exit_status, 0) << run.log_text();
    EXPECT_FALSE(contains(run.log_text(), "Carried"));
    const FileSet merged = e2e::read_merged_package(dir, ArchiveKind::zip);
    EXPECT_EQ(merged.size(), 5u);
    EXPECT_EQ(merged.count("BLT1.TXT"), 0u);
}

TEST(CarriedFiles, NewFilesListStaysWithTheNewFilesSwitch) {
    MGX_REQUIRE_ARCHIVERS(ArchiveKind::zip);
    testsupport::MgxTestDir dir;
    put_packages_with_extras(dir, ArchiveKind::zip);
    const RunResult run = dir.run_mgx({"MYBBS.*"});
    ASSERT_EQ(run.exit_status, 0) << run.log_text();
    const FileSet merged = e2e::read_merged_package(dir, ArchiveKind::zip);
    EXPECT_EQ(merged.count("NewFiles.BW"), 0u);
    EXPECT_FALSE(contains(run.log_text(), "NewFiles.BW is Carried"));
}

}  // namespace

namespace {

// Carried files whose names listings would mangle: the new package is checked
// by its bytes, so a leading blank or a name from 0x80 is carried where the
// packer stores it; where it cannot (ARJ and LZH store only printable ASCII),
// the file is left out with its line and the run goes on.
TEST(CarriedFiles, NamesAreCheckedByTheirBytesOrLeftOutWithTheirLine) {
    struct LeftOut {
        std::string name;
        std::string shown;  // as its line shows it
    };
    struct Case {
        ArchiveKind kind;
        std::vector<std::string> carried;
        std::vector<LeftOut> left_out;
    };
    const std::string umlauts =
        "gr\xC3\xBC\xC3\x9F"
        "e.txt";
    const Case cases[] = {
        {ArchiveKind::zip, {" NEWS.TXT", umlauts}, {}},
        {ArchiveKind::lha, {" NEWS.TXT"}, {{umlauts, umlauts}}},
        {ArchiveKind::arj,
         {" NEWS.TXT"},
         {{"E\x1BSC.TXT", "E^[SC.TXT"}, {"NEW\nLINE.TXT", "NEW^JLINE.TXT"}}},
    };
    for (const Case& c : cases) {
        MGX_REQUIRE_ARCHIVERS(c.kind);
        testsupport::MgxTestDir dir;
        testsupport::FileSet files = testsupport::build_packet(small_packet("MYBBS"));
        for (const std::string& name : c.carried) files[name] = to_bytes("file " + name);
        for (const LeftOut& file : c.left_out) files[file.name] = to_bytes("file");
        // Made on Unix: unzip reads a DOS archive's names as code page 437.
        std::vector<testsupport::Member> members = testsupport::members_of(files);
        for (testsupport::Member& member : members) member.unix_mode = 0644;
        dir.put_file("MYBBS.SU1", testsupport::hand_archive(c.kind, members));
        const RunResult run = dir.run_mgx({"MYBBS.*"});
        const std::string where(kind_name(c.kind));
        ASSERT_EQ(run.exit_status, 0) << where << run.log_text();
        std::string lines;
        for (const LeftOut& file : c.left_out) {
            lines += file.shown + " cannot be stored in a " +
                     (c.kind == ArchiveKind::lha ? "LZH" : "ARJ") + " package, not carried\n";
        }
        EXPECT_TRUE(contains(run.log_text(), "Message merged.\n" + lines + "\nPak with "))
            << where << run.log_text();
        // The merged package holds the packet and exactly the carried files,
        // byte for byte (lhasa shows capitals of a DOS archive in lower case).
        const auto out = dir.root() / "out";
        ASSERT_EQ(testsupport::extract_archive(c.kind, dir.work() / "MYBBS.000", out).exit_status,
                  0);
        for (const std::string& name : c.carried) {
            const std::string stored = c.kind == ArchiveKind::lha ? " news.txt" : name;
            EXPECT_EQ(testsupport::read_file(out / stored), to_bytes("file " + name)) << where;
        }
        EXPECT_EQ(testsupport::list_tree(out).size(), 5 + c.carried.size()) << where;
    }
}

}  // namespace
