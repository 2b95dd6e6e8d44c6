// The members of a package as MGX reads them before any archiver runs: the
// names byte for byte, the declared sizes and the types, for every kind; the
// verdicts on unsafe names and on two members for one packet file; and
// archives that contradict themselves or are cut short.
#include "packages/archive_listing.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "packages/archiver_kind.h"
#include "packages/libarchive_listing.h"
#include "support/archive_kind.h"
#include "support/archive_tools.h"
#include "support/cut_loop.h"
#include "support/hand_archives.h"
#include "support/packet_builder.h"
#include "support/run_end.h"
#include "support/test_dir.h"

namespace {

using packages::ArchiveListing;
using packages::ListedMember;
using packages::ListingOutcome;
using packages::MemberType;
using packages::MemberVerdict;
using testsupport::ArchiveKind;
using testsupport::Bytes;
using testsupport::Member;

run::PackerKind packer_kind(ArchiveKind kind) {
    switch (kind) {
        case ArchiveKind::zip:
            return run::PackerKind::zip;
        case ArchiveKind::arj:
            return run::PackerKind::arj;
        case ArchiveKind::lha:
            return run::PackerKind::lzh;
        case ArchiveKind::rar:
            return run::PackerKind::rar;
    }
    return run::PackerKind::unknown;
}

std::string describe(const ArchiveListing& listing) {
    std::string text = listing.outcome == ListingOutcome::listed    ? "listed:"
                       : listing.outcome == ListingOutcome::damaged ? "damaged:"
                                                                    : "cannot tell:";
    for (const ListedMember& member : listing.members) {
        text += " [" + member.name + "] " + std::to_string(member.size) +
                (member.type == MemberType::regular     ? "f"
                 : member.type == MemberType::directory ? "d"
                                                        : "o");
    }
    return text;
}

TEST(MemberNameSafe, RefusesAbsoluteNamesParentPartsAndDosPaths) {
    struct Case {
        std::string name;
        bool safe;
    };
    const Case cases[] = {
        {"MYBBS.INF", true},
        {"sub/dir/file", true},
        {"a..b", true},
        {"..hidden", true},
        {" NEWS.TXT", true},
        {"sub/", true},
        {"../evil", false},
        {"sub/../../x", false},
        {"/etc/passwd", false},
        {"sub/..", false},
        {"..", false},
        {"", false},
        {"..\\evil", false},
        {"\\x", false},
        {"..\\..\\X.TXT", false},
        {"sub\\X.TXT", false},
        {"C:X.TXT", false},
        {"C:\\X.TXT", false},
        {"NAME:STREAM", false},
        {std::string("MYBBS.DAT\0../x", 14), false},
    };
    for (const Case& c : cases) EXPECT_EQ(packages::member_name_safe(c.name), c.safe) << c.name;
}

TEST(JudgeMembers, UnsafeMembersFirstThenTwoMembersForOnePacketFile) {
    const ListedMember dat{"MYBBS.DAT", 10, MemberType::regular};
    struct Case {
        const char* what;
        std::vector<ListedMember> members;
        MemberVerdict verdict;
    };
    const Case cases[] = {
        {"a packet with a directory",
         {dat, {"sub/", 0, MemberType::directory}},
         MemberVerdict::fine},
        {"a link", {dat, {"LINK.TXT", 0, MemberType::other}}, MemberVerdict::unsafe},
        {"a climbing name", {dat, {"../X.TXT", 3, MemberType::regular}}, MemberVerdict::unsafe},
        {"two DATs in two directories",
         {{"a/MYBBS.DAT", 10, MemberType::regular}, {"b/MYBBS.DAT", 12, MemberType::regular}},
         MemberVerdict::damaged},
        {"two DATs in two cases",
         {dat, {"mybbs.dat", 12, MemberType::regular}},
         MemberVerdict::damaged},
        {"two lists of new files",
         {{"NewFiles.BW", 1, MemberType::regular}, {"x/NEWFILES.BW", 2, MemberType::regular}},
         MemberVerdict::damaged},
        {"a DAT and a directory of that name",
         {dat, {"MYBBS.DAT/", 0, MemberType::directory}},
         MemberVerdict::fine},
        {"two carried files of one name",
         {dat, {"a/BLT1.TXT", 1, MemberType::regular}, {"b/BLT1.TXT", 2, MemberType::regular}},
         MemberVerdict::fine},
        {"another packet's DAT twice",
         {dat, {"OTHER.DAT", 1, MemberType::regular}, {"x/OTHER.DAT", 2, MemberType::regular}},
         MemberVerdict::fine},
        {"unsafe before damaged",
         {dat, {"x/MYBBS.DAT", 1, MemberType::regular}, {"C:X.TXT", 2, MemberType::regular}},
         MemberVerdict::unsafe},
    };
    for (const Case& c : cases) {
        const ArchiveListing listing{ListingOutcome::listed, c.members};
        EXPECT_EQ(packages::judge_members(listing, "MYBBS"), c.verdict) << c.what;
    }
    const ArchiveListing listing{ListingOutcome::listed, cases[4].members};
    EXPECT_EQ(packages::declared_total(listing), 22u);
}

class EveryKindListing : public testsupport::InTestDir,
                         public ::testing::WithParamInterface<ArchiveKind> {
  protected:
    ArchiveListing list(const Bytes& archive) {
        dir_.write("package", archive);
        return packages::list_archive(packer_kind(GetParam()), "package");
    }
};

// Names as stored: a leading blank, a part of a path, a byte from 0x80 in
// each kind that can store it; links and directories by their types.
TEST_P(EveryKindListing, HandMadeArchivesGiveNamesSizesAndTypes) {
    const ArchiveKind kind = GetParam();
    std::vector<Member> members = {{"MYBBS.DAT", Bytes(300, 'd')},
                                   {" NEWS.TXT", testsupport::to_bytes("news")},
                                   {"sub/NOTE.TXT", testsupport::to_bytes("note")},
                                   {"EMPTY.TXT", {}},
                                   {"LINKED.INF", {}, true, "MYBBS.DAT"}};
    std::string expected =
        "listed: [MYBBS.DAT] 300f [ NEWS.TXT] 4f [sub/NOTE.TXT] 4f [EMPTY.TXT] 0f";
    // libarchive's LHA and RAR readers give a link no size; a ZIP or ARJ link's target is its data.
    expected += kind == ArchiveKind::zip   ? " [LINKED.INF] 9o"
                : kind == ArchiveKind::arj ? " [LINKED.INF] 0o"
                                           : " [LINKED.INF] 0o";
    if (kind == ArchiveKind::zip || kind == ArchiveKind::arj) {
        members.push_back(
            {"gr\xC3\xBC\xC3\x9F"
             "e.txt",
             testsupport::to_bytes("x")});
        expected +=
            " [gr\xC3\xBC\xC3\x9F"
            "e.txt] 1f";
    }
    EXPECT_EQ(describe(list(testsupport::hand_archive(kind, members))), expected);
}

// What the real packers write, read back in process, names and sizes exact.
TEST_P(EveryKindListing, ArchivesOfTheRealPackersAreListedExactly) {
    MGX_REQUIRE_ARCHIVERS(GetParam());
    testsupport::FileSet files = testsupport::build_packet(testsupport::small_packet());
    files["MixedCase.Txt"] = testsupport::to_bytes("mixed");
    const auto archive =
        testsupport::pack_files(GetParam(), dir_.root() / "made", files, std::nullopt);
    const ArchiveListing listing = list(testsupport::read_file(archive));
    ASSERT_EQ(listing.outcome, ListingOutcome::listed) << describe(listing);
    std::map<std::string, std::uint64_t> listed;
    for (const ListedMember& member : listing.members) listed[member.name] = member.size;
    std::map<std::string, std::uint64_t> packed;
    for (const auto& [name, bytes] : files) packed[name] = bytes.size();
    EXPECT_EQ(listed, packed);
}

INSTANTIATE_TEST_SUITE_P(Kinds, EveryKindListing,
                         ::testing::ValuesIn(testsupport::k_all_archive_kinds),
                         [](const auto& kind) { return std::string(kind_name(kind.param)); });

class ZipDirectory : public testsupport::InTestDir {
  protected:
    ArchiveListing list(const Bytes& archive) {
        dir_.write("package.zip", archive);
        return packages::list_archive(run::PackerKind::zip, "package.zip");
    }
    static std::vector<Member> packet() {
        return testsupport::members_of(testsupport::build_packet(testsupport::small_packet()));
    }
};

// unzip takes the central directory's names and sizes; a local header that
// says otherwise makes the archive damaged, whatever else it holds.
TEST_F(ZipDirectory, LocalHeadersThatContradictTheCentralDirectoryAreDamage) {
    std::vector<Member> renamed = packet();
    renamed[1].central_name = "EVIL.DAT";
    EXPECT_EQ(list(testsupport::hand_zip(renamed)).outcome, ListingOutcome::damaged);
    // libarchive's seekable reader names each member by its local header.
    const run::File file = run::checked_open("package.zip", run::OpenMode::read_only);
    const ArchiveListing by_libarchive =
        packages::list_with_libarchive(file, packages::LibarchiveFormat::zip_seekable);
    EXPECT_EQ(by_libarchive.members.at(1).name, renamed[1].name);

    Bytes resized = testsupport::hand_zip(packet());
    // The first local header's original size.
    resized[22] = static_cast<std::uint8_t>(resized[22] + 1);
    EXPECT_EQ(list(resized).outcome, ListingOutcome::damaged);

    Bytes whole = testsupport::hand_zip(packet());
    EXPECT_EQ(list(whole).outcome, ListingOutcome::listed);
    // Bytes in front, as a self-extracting program has them, shift every offset.
    Bytes prefixed(1000, 'x');
    prefixed.insert(prefixed.end(), whole.begin(), whole.end());
    EXPECT_EQ(describe(list(prefixed)), describe(list(whole)));
}

// Every cut loses the end record: each one is damaged, none read past the file.
TEST_F(ZipDirectory, EveryCutIsDamaged) {
    const Bytes archive = testsupport::hand_zip(packet());
    dir_.write("cut.zip", archive);
    const auto cut = [&](std::size_t i) -> std::string {
        std::filesystem::resize_file("cut.zip", archive.size() - 1 - i);
        const ArchiveListing listing = packages::list_archive(run::PackerKind::zip, "cut.zip");
        if (listing.outcome != ListingOutcome::damaged) return "!" + describe(listing);
        return "damaged";
    };
    const auto describe_cut = [&](std::size_t i) {
        return "ZIP cut to " + std::to_string(archive.size() - 1 - i) + " bytes";
    };
    const testsupport::CutOutcomes outcomes =
        testsupport::run_cut_loop(archive.size(), cut, describe_cut);
    std::cout << "[cuts] " << outcomes.summary("hand-made ZIP") << '\n';
}

// LHA and RAR cut at every length: libarchive's reader ends, and whatever
// it gives holds only members of the whole archive.
TEST_F(ZipDirectory, EveryCutOfLhaAndRarEnds) {
    for (const ArchiveKind kind : {ArchiveKind::lha, ArchiveKind::rar}) {
        const Bytes archive = testsupport::hand_archive(kind, packet());
        dir_.write("cut", archive);
        const std::string whole = describe(packages::list_archive(packer_kind(kind), "cut"));
        const auto cut = [&](std::size_t i) -> std::string {
            std::filesystem::resize_file("cut", archive.size() - 1 - i);
            const ArchiveListing listing = packages::list_archive(packer_kind(kind), "cut");
            if (listing.outcome != ListingOutcome::listed) return "not listed";
            const std::string text = describe(listing);
            // The members listed come first in the whole archive's listing.
            return whole.compare(0, text.size(), text) == 0 ? "listed in part" : "!" + text;
        };
        const auto describe_cut = [&](std::size_t i) {
            return std::string(kind_name(kind)) + " cut to " +
                   std::to_string(archive.size() - 1 - i) + " bytes";
        };
        const testsupport::CutOutcomes outcomes =
            testsupport::run_cut_loop(archive.size(), cut, describe_cut);
        std::cout << "[cuts] " << outcomes.summary(std::string(kind_name(kind))) << '\n';
    }
}

// A read that fails is no damage: it ends the run with 242, naming the
// file, in every reader, libarchive's callbacks too.
TEST(ListingReads, AFailedReadEndsTheRunWith242) {
    for (const run::PackerKind kind :
         {run::PackerKind::zip, run::PackerKind::arj, run::PackerKind::lzh, run::PackerKind::rar}) {
        // A directory opened for reading: every read of it fails.
        const run::File unreadable{platform::Fd(::open(".", O_RDONLY | O_CLOEXEC)), "PACKAGE"};
        ASSERT_TRUE(unreadable);
        const std::optional<run::RunEnd> end =
            testsupport::run_end_of([&] { packages::archiver_of(kind).list_members(unreadable); });
        ASSERT_TRUE(end.has_value()) << packages::kind_name(kind);
        EXPECT_EQ(end->status, run::Status::read_failed) << packages::kind_name(kind);
        EXPECT_EQ(end->detail, "PACKAGE: Is a directory\n") << packages::kind_name(kind);
    }
}

}  // namespace
