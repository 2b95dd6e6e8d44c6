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

// An ARJ archive cut at every length: the header walk must call every cut
// damaged (the end marker is missing) and list the whole archive, never read
// outside the file nor end the run.
class ArjHeaderWalk : public testsupport::InTestDir {
  protected:
    static packages::ArchiveListing listed(const std::string& path) {
        return packages::list_arj(run::checked_open(path, run::OpenMode::read_only));
    }

    // Cut i leaves size - 1 - i bytes: one file, cut shorter and shorter.
    void cut_at_every_length(const Bytes& archive, const std::string& what) {
        dir_.write("cut.arj", archive);
        ASSERT_EQ(listed("cut.arj").outcome, packages::ListingOutcome::listed);
        const auto cut = [&](std::size_t i) -> std::string {
            std::filesystem::resize_file("cut.arj", archive.size() - 1 - i);
            const packages::ArchiveListing listing = listed("cut.arj");
            if (listing.outcome != packages::ListingOutcome::damaged) return "!listed, though cut";
            if (!listing.members.empty()) return "!members of a damaged archive";
            return "damaged";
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

TEST_F(ArjHeaderWalk, EveryCutOfAHandMadeArchiveIsDamaged) {
    // A packet, a member in a subdirectory and a link, whose target lies in an
    // extended header.
    std::vector<testsupport::Member> members =
        testsupport::members_of(testsupport::build_packet(testsupport::small_packet()));
    members.push_back({"sub/NOTE.TXT", testsupport::to_bytes("note"), false, {}});
    members.push_back({"LINKED.INF", {}, true, "MYBBS.INF"});
    cut_at_every_length(testsupport::hand_arj(members), "hand-made ARJ");
}

TEST_F(ArjHeaderWalk, EveryCutOfAnArchiveOfArjIsDamaged) {
    testsupport::require_archivers({ArchiveKind::arj});
    if (IsSkipped()) return;
    const auto archive =
        testsupport::pack_files(ArchiveKind::arj, dir_.root() / "packed.arj",
                                testsupport::build_packet(testsupport::small_packet()));
    cut_at_every_length(testsupport::read_file(archive), "ARJ from arj");
}

}  // namespace
