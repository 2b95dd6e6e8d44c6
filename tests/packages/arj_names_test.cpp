#include "packages/arj_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "support/archive_tools.h"
#include "support/cut_loop.h"
#include "support/hand_archives.h"
#include "support/packet_builder.h"
#include "support/test_dir.h"

namespace {

using testsupport::ArchiveKind;
using testsupport::Bytes;

TEST(MemberNameSafe, RefusesAbsoluteNamesAndParentParts) {
    struct Case {
        const char* name;
        bool safe;
    };
    const Case cases[] = {
        {"MYBBS.INF", true}, {"sub/dir/file", true}, {"a..b", true},         {"..hidden", true},
        {"../evil", false},  {"..\\evil", false},    {"sub/../../x", false}, {"/etc/passwd", false},
        {"\\x", false},      {"sub/..", false},      {"..", false},          {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(packages::member_name_safe(c.name), c.safe) << c.name;
}

// An ARJ archive cut at every length: the header walk must give up on every
// cut (the end marker is missing) and take the whole archive, never read
// outside the file nor end the run.
class ArjHeaderWalk : public testsupport::InTestDir {
  protected:
    // Cut i leaves size - 1 - i bytes: one file, cut shorter and shorter.
    void cut_at_every_length(const Bytes& archive, const std::string& what) {
        dir_.write("cut.arj", archive);
        ASSERT_TRUE(packages::arj_member_names_safe("cut.arj"));
        const auto cut = [&](std::size_t i) -> std::string {
            std::filesystem::resize_file("cut.arj", archive.size() - 1 - i);
            if (packages::arj_member_names_safe("cut.arj")) return "!taken, though cut";
            return "refused";
        };
        const auto describe = [&](std::size_t i) {
            return what + " cut to " + std::to_string(archive.size() - 1 - i) + " bytes";
        };
        const testsupport::CutOutcomes outcomes =
            testsupport::run_cut_loop(archive.size(), cut, describe);
        EXPECT_EQ(outcomes.cuts, archive.size());
        std::cout << "[cuts] " << outcomes.summary(what) << '\n';
    }
};

TEST_F(ArjHeaderWalk, EveryCutOfAHandMadeArchiveIsRefused) {
    // A packet, a member in a subdirectory and a link, whose target lies in an
    // extended header.
    std::vector<testsupport::Member> members =
        testsupport::members_of(testsupport::build_packet(testsupport::small_packet()));
    members.push_back({"sub/NOTE.TXT", testsupport::to_bytes("note"), false, {}});
    members.push_back({"LINKED.INF", {}, true, "MYBBS.INF"});
    cut_at_every_length(testsupport::hand_arj(members), "hand-made ARJ");
}

TEST_F(ArjHeaderWalk, EveryCutOfAnArchiveOfArjIsRefused) {
    testsupport::require_archivers({ArchiveKind::arj});
    if (IsSkipped()) return;
    const auto archive =
        testsupport::pack_files(ArchiveKind::arj, dir_.root() / "packed.arj",
                                testsupport::build_packet(testsupport::small_packet()));
    cut_at_every_length(testsupport::read_file(archive), "ARJ from arj");
}

}  // namespace
