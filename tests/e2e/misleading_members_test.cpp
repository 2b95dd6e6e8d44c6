// Members that would make MGX merge the wrong bytes, stop every later run or
// hand a DOS reader a path: two members for one packet file, a ZIP whose
// local and central names differ, names with '\' or ':', and modes that deny
// reading or would set bits in the merged package.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "run_text.h"
#include "support/archive_tools.h"
#include "support/hand_archives.h"
#include "support/mgx_runner.h"
#include "support/packet_builder.h"

namespace {

using e2e::contains;
using e2e::small_packet;
using testsupport::ArchiveKind;
using testsupport::Bytes;
using testsupport::Member;
using testsupport::RunResult;

constexpr const char* k_left_behind = "MGX: Not every package was merged, Return Code = 250\n";

std::vector<Member> packet_members() {
    return testsupport::members_of(testsupport::build_packet(small_packet("MYBBS")));
}

// A packet whose DAT is two members of `names`, the second with other bytes.
std::vector<Member> with_two_dats(const std::string& first, const std::string& second) {
    std::vector<Member> members;
    for (Member& member : packet_members()) {
        if (member.name != "MYBBS.DAT") {
            members.push_back(std::move(member));
            continue;
        }
        members.push_back({first, member.bytes});
        members.push_back({second, testsupport::to_bytes("other bytes of the same length?")});
    }
    return members;
}

std::vector<Member> with_member(const std::string& name) {
    std::vector<Member> members = packet_members();
    members.push_back({name, testsupport::to_bytes("a file for " + name)});
    return members;
}

class MisleadingMembers : public ::testing::TestWithParam<ArchiveKind> {
  protected:
    // Merged RAR packages are packed as ZIP.
    void SetUp() override { testsupport::require_archivers({GetParam(), ArchiveKind::zip}); }
};

// Each package is skipped before its unpacker runs, counts as left behind,
// and stays as it was.
TEST_P(MisleadingMembers, ArePackagesSkippedBeforeUnpacking) {
    const ArchiveKind kind = GetParam();
    struct Case {
        const char* what;
        std::vector<Member> members;
        const char* line;
    };
    std::vector<Case> cases = {
        {"a/MYBBS.DAT and b/MYBBS.DAT", with_two_dats("a/MYBBS.DAT", "b/MYBBS.DAT"), "is damaged"},
        {"MYBBS.DAT and mybbs.dat", with_two_dats("MYBBS.DAT", "sub/mybbs.dat"), "is damaged"},
        {"..\\..\\X.TXT", with_member("..\\..\\X.TXT"), "has unsafe member names"},
        {"C:X.TXT", with_member("C:X.TXT"), "has unsafe member names"},
        {"C:\\X.TXT", with_member("C:\\X.TXT"), "has unsafe member names"},
        // Unsafe names are judged before two members for one packet file.
        {"both", with_two_dats("a/MYBBS.DAT", "..\\b\\MYBBS.DAT"), "has unsafe member names"},
    };
    if (kind == ArchiveKind::zip) {
        std::vector<Member> renamed = packet_members();
        renamed[1].central_name = "MYBBS.EVL";
        cases.push_back({"central and local names that differ", renamed, "is damaged"});
    }
    for (const Case& c : cases) {
        testsupport::MgxTestDir dir;
        const Bytes package = testsupport::hand_archive(kind, c.members);
        dir.put_file("MYBBS.PKG", package);
        testsupport::RunOptions options;
        options.input = testsupport::to_bytes("y");
        const RunResult run = dir.run_mgx({"/F", "MYBBS.*"}, options);
        const std::string where = std::string(kind_name(kind)) + ", " + c.what;
        EXPECT_EQ(run.exit_status, 250) << where;
        EXPECT_TRUE(contains(run.log_text(),
                             std::string("MYBBS.PKG ") + c.line + ", Skip\n\n0 File(s) Process.\n"))
            << where << run.log_text();
        EXPECT_FALSE(contains(run.log_text(), "UnPak")) << where;
        EXPECT_TRUE(contains(run.errors_text(), k_left_behind)) << where;
        EXPECT_EQ(run.files, (std::vector<std::string>{"MGX.LOG", "MYBBS.PKG"})) << where;
        EXPECT_EQ(testsupport::read_file(dir.work() / "MYBBS.PKG"), package) << where;
    }
}

// A member stored with mode 000 would make every later open fail: MGX gives
// itself read and write first (as root nothing is denied, so the run is another user's).
TEST_P(MisleadingMembers, AMemberThatDeniesReadingIsMergedAllTheSame) {
    if (!testsupport::can_run_as_nobody()) GTEST_SKIP() << "needs root to switch users";
    const ArchiveKind kind = GetParam();
    std::vector<Member> members = packet_members();
    for (Member& member : members) member.unix_mode = 0;
    testsupport::MgxTestDir dir;
    dir.put_file("MYBBS.PKG", testsupport::hand_archive(kind, members));
    dir.open_to_everyone();
    testsupport::RunOptions options;
    options.as_nobody = true;
    const RunResult run = dir.run_mgx({"MYBBS.*"}, options);
    EXPECT_EQ(run.exit_status, 0) << kind_name(kind) << run.log_text() << run.errors_text();
    EXPECT_TRUE(contains(run.log_text(), "\n1 File(s) Process.\n")) << kind_name(kind);
    const ArchiveKind packed = kind == ArchiveKind::rar ? ArchiveKind::zip : kind;
    const testsupport::FileSet merged = e2e::read_merged_package(dir, packed, "MYBBS.000", true);
    EXPECT_EQ(merged.at("MYBBS.DAT"),
              testsupport::build_packet(small_packet("MYBBS")).at("MYBBS.DAT"))
        << kind_name(kind);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, MisleadingMembers,
                         ::testing::ValuesIn(testsupport::k_all_archive_kinds),
                         [](const auto& kind) { return std::string(kind_name(kind.param)); });

// The files MGX puts in the merged package are its own, made with 0666 and
// the umask: a carried file's set-user-ID and execute bits stay in the package
// that brought them.
TEST(CarriedModes, NoModeBitOfAPackageReachesTheMergedPackage) {
    MGX_REQUIRE_ARCHIVERS(ArchiveKind::zip);
    testsupport::MgxTestDir dir;
    std::vector<Member> members = packet_members();
    members.push_back({"TOOL.EXE", testsupport::to_bytes("#!/bin/sh\n"), false, {}, 04755});
    dir.put_file("MYBBS.PKG", testsupport::hand_zip(members));
    const RunResult run = dir.run_mgx({"MYBBS.*"});
    ASSERT_EQ(run.exit_status, 0) << run.log_text();
    const auto out = dir.root() / "out";
    ASSERT_EQ(
        testsupport::extract_archive(ArchiveKind::zip, dir.work() / "MYBBS.000", out).exit_status,
        0);
    struct stat info {};
    ASSERT_EQ(::stat((out / "TOOL.EXE").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07111, 0u) << std::oct << info.st_mode;
}

}  // namespace
