// Archives whose members no archiver would store: escaping names, absolute
// paths, subdirectories and symbolic links named like packet files. MGX reads
// the members before any archiver runs and skips such a package; nothing may
// be written outside the source work directory, and where the listing cannot
// tell (a name libarchive cannot read), a link the unpacker makes never
// counts as a packet file.
#include <gtest/gtest.h>

#include "run_text.h"
#include "support/archive_tools.h"
#include "support/hand_archives.h"
#include "support/mgx_runner.h"
#include "support/packet_builder.h"

namespace {

using e2e::contains;
using testsupport::ArchiveKind;
using testsupport::Member;
using testsupport::RunResult;

class HostileArchive : public ::testing::TestWithParam<ArchiveKind> {
  protected:
    // Merged RAR packages are packed as ZIP.
    void SetUp() override { testsupport::require_archivers({GetParam(), ArchiveKind::zip}); }

    testsupport::MgxTestDir dir_;

    std::vector<Member> packet_members(bool with_dat) {
        testsupport::FileSet files = testsupport::build_packet(e2e::small_packet("MYBBS"));
        files.erase("MYBBS.XTI");
        if (!with_dat) files.erase("MYBBS.DAT");
        return testsupport::members_of(files);
    }
    static Member file(const std::string& name) {
        return {name, testsupport::to_bytes("hostile " + name), false, ""};
    }
    static Member link(const std::string& name, const std::string& target) {
        return {name, {}, true, target};
    }
    // Everything below the test's root except what MGX itself may leave.
    std::vector<std::string> tree() { return testsupport::list_tree(dir_.root()); }
};

TEST_P(HostileArchive, EscapingNamesAndLinkedDatNeverLeaveTheWorkDirectory) {
    const std::string outside = (dir_.root() / "outside.dat").string();
    testsupport::write_file(outside, testsupport::to_bytes("not mail"));
    std::vector<Member> members = packet_members(false);
    members.push_back(file("../evil"));
    members.push_back(file("../../evil2"));
    members.push_back(file((dir_.root() / "absolute-evil").string()));
    members.push_back(file("sub/dir/file"));
    members.push_back(link("MYBBS.DAT", outside));
    members.push_back(link("mybbs.dat", "../../outside.dat"));
    dir_.put_file("MYBBS.PKG", testsupport::hand_archive(GetParam(), members));
    const std::vector<std::string> before = tree();

    const RunResult run = dir_.run_mgx({"MYBBS.*"});
    EXPECT_EQ(run.exit_status, 250);
    EXPECT_TRUE(
        contains(run.log_text(), "MYBBS.PKG has unsafe member names, Skip\n\n0 File(s) Process.\n"))
        << run.log_text();
    std::vector<std::string> expected = before;
    expected.push_back("work/MGX.LOG");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(tree(), expected);
    EXPECT_EQ(testsupport::read_file(outside), testsupport::to_bytes("not mail"));
}

TEST_P(HostileArchive, LinkedReaderIndexIsRefusedBeforeUnpacking) {
    const std::string outside = (dir_.root() / "outside.xti").string();
    testsupport::write_file(outside, testsupport::to_bytes("keep me"));
    std::vector<Member> members = packet_members(true);
    members.push_back(link("MYBBS.XTI", outside));
    members.push_back(link("NewFiles.BW", "../../outside.xti"));
    dir_.put_file("MYBBS.PKG", testsupport::hand_archive(GetParam(), members));

    const RunResult run = dir_.run_mgx({"/N", "MYBBS.*"});
    EXPECT_EQ(run.exit_status, 250);
    EXPECT_TRUE(contains(run.log_text(), "MYBBS.PKG has unsafe member names, Skip\n"))
        << run.log_text();
    EXPECT_FALSE(contains(run.log_text(), "UnPak"));
    EXPECT_EQ(testsupport::read_file(outside), testsupport::to_bytes("keep me"));
    EXPECT_EQ(run.files, (std::vector<std::string>{"MGX.LOG", "MYBBS.PKG"}));
}

INSTANTIATE_TEST_SUITE_P(EveryKind, HostileArchive,
                         ::testing::ValuesIn(testsupport::k_all_archive_kinds),
                         [](const auto& kind) { return std::string(kind_name(kind.param)); });

// libarchive gives up on an LHA member name with a byte from 0x80, so the
// listing cannot tell and lhasa decides, as before the listing: the links it
// makes are removed before anything is opened, and the reader index is
// rebuilt without writing through them.
TEST(HostileLhaArchive, LinksAreRemovedWhereTheListingCannotTell) {
    MGX_REQUIRE_ARCHIVERS(ArchiveKind::lha);
    testsupport::MgxTestDir dir;
    const std::string outside = (dir.root() / "outside.xti").string();
    testsupport::write_file(outside, testsupport::to_bytes("keep me"));
    testsupport::FileSet files = testsupport::build_packet(e2e::small_packet("MYBBS"));
    files.erase("MYBBS.XTI");
    std::vector<Member> members = testsupport::members_of(files);
    members.push_back({"MYBBS.XTI", {}, true, outside});
    members.push_back({"NewFiles.BW", {}, true, "../../outside.xti"});
    members.push_back(
        {"GR\xDC\xDF"
         "E.TXT",
         testsupport::to_bytes("a DOS name")});
    dir.put_file("MYBBS.PKG", testsupport::hand_lha(members));

    const RunResult run = dir.run_mgx({"/N", "MYBBS.*"});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_TRUE(contains(run.log_text(),
                         ".Mix is Copied\n.Xti is not Found, Creat New One...\n.Xti is Copied\n"
                         "NewFiles.BW does not exist, skip\n"))
        << run.log_text();
    EXPECT_EQ(testsupport::read_file(outside), testsupport::to_bytes("keep me"));
    const auto out = dir.root() / "out";
    testsupport::extract_archive(ArchiveKind::lha, dir.work() / "MYBBS.000", out);
    // Three messages; only the first, to the user, is personal. lhasa shows
    // an all-capitals DOS name in lower case.
    EXPECT_EQ(testsupport::read_file(out / "mybbs.xti"), (testsupport::Bytes{0x04, 0, 0, 0, 0, 0}));
}

}  // namespace
