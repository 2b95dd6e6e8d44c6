// The check of a new merged package against the files packed, and the packers
// at work: which keep the case of names, and jlha's second try, which stores.
#include "packages/verify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include "packages/archive_listing.h"
#include "packages/archiver_kind.h"
#include "packages/archiver_run.h"
#include "packages/packers.h"
#include "platform/files.h"
#include "run/paths.h"
#include "support/archive_kind.h"
#include "support/archive_tools.h"
#include "support/packet_builder.h"
#include "support/test_dir.h"

namespace {

using packages::ArchiveListing;
using packages::ListedMember;
using packages::ListingOutcome;
using packages::MemberType;
using packages::PackedFile;
using run::PackerKind;
using testsupport::ArchiveKind;

// Files are matched by name, not by position, so another order gives no lines. Where a case yields
// two lines, the packed file that is missing comes before the member that was not expected.
TEST(ListingDifferences, EachMissingDifferentOrExtraMemberHasItsLine) {
    const std::vector<PackedFile> files = {{"MYBBS.DAT", 12}, {"MYBBS.XTI", 6}};
    const ListedMember dat{"MYBBS.DAT", 12, MemberType::regular};
    const ListedMember xti{"MYBBS.XTI", 6, MemberType::regular};
    struct Case {
        const char* what;
        std::vector<ListedMember> members;
        bool ignore_case;
        std::vector<std::string> lines;
    };
    // An escape byte in a member's name must come out as the visible "^[", so that a name from an
    // archive cannot send control codes to a terminal. The directory row has the right name and
    // size but still gives two lines: only a regular member can stand for a packed file.
    const Case cases[] = {
        {"exactly the files", {dat, xti}, false, {}},
        {"in another order", {xti, dat}, false, {}},
        {"a member left out", {dat}, false, {"MYBBS.XTI: 6 bytes packed, not in the package"}},
        {"a member stored empty",
         {{"MYBBS.DAT", 0, MemberType::regular}, xti},
         false,
         {"MYBBS.DAT: 12 bytes packed, 0 bytes in the package"}},
        {"a member not packed",
         {dat, xti, {"E\x1BSC.TXT", 1, MemberType::regular}},
         false,
         {"E^[SC.TXT: in the package, not packed"}},
        {"a name in other capitals",
         {{"mybbs.dat", 12, MemberType::regular}, xti},
         false,
         {"MYBBS.DAT: 12 bytes packed, not in the package",
          "mybbs.dat: in the package, not packed"}},
        {"other capitals, case ignored", {{"mybbs.dat", 12, MemberType::regular}, xti}, true, {}},
        {"a directory of the name",
         {{"MYBBS.DAT", 12, MemberType::directory}, xti},
         false,
         {"MYBBS.DAT: 12 bytes packed, not in the package",
          "MYBBS.DAT: in the package, not packed"}},
    };
    for (const Case& c : cases) {
        const ArchiveListing listing{ListingOutcome::listed, c.members};
        EXPECT_EQ(packages::listing_differences(listing, files, c.ignore_case), c.lines) << c.what;
    }
}

TEST(PackJob, NativeProgramsGetTheirSafeArguments) {
    const std::string saved = getenv("PATH");
    // A fixed search path, so that the jobs do not depend on the one the tests were started with.
    setenv("PATH", "/usr/bin:/bin", 1);
    const packages::PackerJob zip = packages::pack_job(PackerKind::zip, {"MYBBS.DAT"}, "out");
    // zip's temporary file in the work directory, which every end empties.
    const auto b = std::find(zip.args.begin(), zip.args.end(), "-b");
    // Must stop the test when "-b" is absent, since the next line reads the element behind it.
    ASSERT_NE(b, zip.args.end());
    // Only the end is compared, because the part in front depends on where the test directory
    // lies.
    EXPECT_TRUE(b[1].ends_with("/$$_D_$$.TMP")) << b[1];
    // The first argument carries jlha's command letters. The default method asks for "o5"; the
    // stored method puts "z" in its place.
    EXPECT_EQ(packages::pack_job(PackerKind::lzh, {"MYBBS.DAT"}, "out").args.front(), "c1o5q");
    EXPECT_EQ(
        packages::pack_job(PackerKind::lzh, {"MYBBS.DAT"}, "out", packages::PackMethod::stored)
            .args.front(),
        "c1zq");
    // Each unpacker gets the link's fixed name, which nothing expands, as an absolute path.
    for (const PackerKind kind :
         {PackerKind::zip, PackerKind::arj, PackerKind::lzh, PackerKind::rar}) {
        const std::string link =
            std::string("$$_L_$$.TMP/PACKAGE.") + packages::archiver_of(kind).extension;
        const packages::PackerJob job = packages::unpack_job(kind, link);
        // The programs may take the package at different positions, so one matching argument
        // anywhere is enough. It must be absolute and still end with the whole relative link,
        // directory included.
        EXPECT_TRUE(std::any_of(job.args.begin(), job.args.end(), [&](const std::string& arg) {
            return arg.starts_with("/") && arg.ends_with("/" + link);
        })) << packages::kind_name(kind);
    }
    // The environment belongs to the whole process, so later tests would otherwise search the
    // shortened path.
    setenv("PATH", saved.c_str(), 1);
}

// Files laid into the destination work directory and packed there by MGX's
// own job for the kind, as the merged packet is.
class PackedByMgx : public testsupport::InTestDir {
  protected:
    // Returns the names in the order of the file set, which callers sort before comparing them
    // with a listing. The package is left at k_packing_file for the caller to read or delete.
    std::vector<std::string> pack(PackerKind kind, const testsupport::FileSet& files,
                                  packages::PackMethod method = packages::PackMethod::compressed) {
        testsupport::write_files(run::k_dest_dir, files);
        std::vector<std::string> names;
        for (const auto& [name, bytes] : files) names.push_back(name);
        const packages::PackerJob job =
            packages::pack_job(kind, names, run::k_packing_file, method);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning a vector cannot do. After a failed packer the caller therefore still goes on
        // to its own checks.
        EXPECT_EQ(packages::run_archiver(job, 0, platform::ChildOutput::discard).status, 0);
        return names;
    }
    static std::vector<std::string> listed_names(PackerKind kind) {
        std::vector<std::string> names;
        for (const ListedMember& member :
             packages::list_archive(kind, run::k_packing_file).members) {
            names.push_back(member.name);
        }
        // Packers may store members in an order of their own; sorting leaves only the names to
        // compare.
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Debian's packers store names in the case given, as each kind's record says,
// so the check compares them byte for byte.
TEST_F(PackedByMgx, EachPackerKeepsTheCaseItsRecordSays) {
    // One mixed, one upper and one lower name: a packer that turned names into either case would
    // change at least two of them.
    const testsupport::FileSet files = {{"MixedCase.Txt", testsupport::to_bytes("m")},
                                        {"UPPER.TXT", testsupport::to_bytes("u")},
                                        {"lower.txt", testsupport::to_bytes("l")}};
    const std::pair<PackerKind, ArchiveKind> kinds[] = {{PackerKind::zip, ArchiveKind::zip},
                                                        {PackerKind::arj, ArchiveKind::arj},
                                                        {PackerKind::lzh, ArchiveKind::lha},
                                                        {PackerKind::rar, ArchiveKind::rar}};
    for (const auto& [kind, archive_kind] : kinds) {
        if (testsupport::missing_archiver({archive_kind})) continue;
        // Leaves out only this kind and goes on with the next; a skip of the whole test would lose
        // the remaining packers.
        if (!packages::packer_available(kind, packages::Side::pack)) {
            std::cout << "[ skipped  ] " << packages::kind_name(kind)
                      << " needs its packer (Debian " << packages::archiver_of(kind).debian_packages
                      << ")\n";
            continue;
        }
        std::vector<std::string> names = pack(kind, files);
        std::sort(names.begin(), names.end());
        // Compares two truth values, so it checks both ways: a record that says case is not kept
        // fails too if the names come back unchanged.
        EXPECT_EQ(listed_names(kind) == names, packages::archiver_of(kind).keeps_case)
            << packages::kind_name(kind);
        // Every kind writes to the same file name, so the next packer must not find the previous
        // archive there.
        platform::delete_file(run::k_packing_file);
    }
}

// Methods of the members of an LHA archive of level 0 or 1 headers, as jlha writes.
std::vector<std::string> lha_methods(const testsupport::Bytes& archive) {
    std::vector<std::string> methods;
    std::size_t at = 0;
    // A zero byte where a header's size should be marks the end of the archive. The bound of 22
    // bytes covers the fields read below, the last of which ends at offset 10.
    while (at + 22 <= archive.size() && archive[at] != 0) {
        // The method is the five characters at offsets 2 to 6, such as "-lh0-".
        methods.emplace_back(archive.begin() + static_cast<std::ptrdiff_t>(at + 2),
                             archive.begin() + static_cast<std::ptrdiff_t>(at + 7));
        // The size byte does not count itself or the checksum behind it, hence the 2. The packed
        // size at offset 7 then leads over the data: a size byte of 31 with 14 bytes of data moves
        // on by 47.
        at += 2u + archive[at] + testsupport::get_le32(archive, at + 7);
    }
    return methods;
}

// The second try after a broken lh5 archive stores every member, also the
// short ones jlha cuts: a 14-byte MIX and a 6-byte XTI.
TEST_F(PackedByMgx, JlhasSecondTryStoresEveryMember) {
    MGX_REQUIRE_ARCHIVERS(ArchiveKind::lha);
    testsupport::Packet packet = testsupport::small_packet();
    // One area with three messages makes the MIX and XTI files as short as this test needs.
    packet.areas.resize(1);
    packet.areas[0].messages.resize(3);
    testsupport::FileSet files = testsupport::build_packet(packet);
    // Guards the premise: if the packet builder changed these sizes, the test would still pass
    // without covering the short files.
    ASSERT_EQ(files.at("MYBBS.MIX").size(), 14u);
    ASSERT_EQ(files.at("MYBBS.XTI").size(), 6u);
    pack(PackerKind::lzh, files, packages::PackMethod::stored);
    const testsupport::Bytes archive = testsupport::read_file(run::k_packing_file);
    // Compares the count as well as the methods, so a member left out fails here too.
    EXPECT_EQ(lha_methods(archive), std::vector<std::string>(files.size(), "-lh0-"));
    // The sizes come from the files handed to the packer, not from the archive, so a member cut
    // short while packing would show up as a difference.
    std::vector<PackedFile> expected;
    for (const auto& [name, bytes] : files) expected.push_back({name, bytes.size()});
    EXPECT_TRUE(packages::archive_verified(PackerKind::lzh, run::k_packing_file, expected, false));
}

}  // namespace
