#include "packages/verify.h"

#include <gtest/gtest.h>

#include "packages/archiver_kind.h"
#include "packages/packers.h"

namespace {

using packages::PackedFile;
using run::PackerKind;

// Listings as the Debian archivers print them, with a name that holds blanks,
// an empty member and one that is neither all capitals nor a DOS name.
TEST(ArchiveListing, EachNativeListingGivesNamesAndSizes) {
    const std::vector<PackedFile> expected = {
        {"MYBBS.DAT", 12}, {"EMPTY.TXT", 0}, {"long name file.txt", 5000}, {"lower.txt", 3}};
    struct Case {
        PackerKind kind;
        const char* listing;
        std::vector<PackedFile> members;
    };
    const Case cases[] = {
        {PackerKind::zip,
         "Archive:  t.zip\n"
         "  Length      Date    Time    Name\n"
         "---------  ---------- -----   ----\n"
         "       12  2026-12-24 05:26   MYBBS.DAT\n"
         "        0  2026-12-24 05:26   EMPTY.TXT\n"
         "     5000  2026-12-24 05:26   long name file.txt\n"
         "        3  2026-12-24 05:26   lower.txt\n"
         "---------                     -------\n"
         "     5015                     4 files\n",
         expected},
        {PackerKind::arj,
         "ARJ32 v 3.10, Copyright (c) 1998-2004, ARJ Software Russia.\n\n"
         "Processing archive: t.arj\n"
         "Archive created: 2026-12-24 05:26:18, modified: 2026-12-24 05:26:18\n"
         "Rev/Host OS    Original Compressed Ratio DateTime modified Attributes/GUA BPMGS\n"
         "------------ ---------- ---------- ----- ----------------- -------------- -----\n"
         "001) MYBBS.DAT\n"
         " 11 MS-DOS           12         12 1.000 26-12-24 05:26:18                  0  \n"
         "                                   DTA   26-12-24 05:26:18\n"
         "002) EMPTY.TXT\n"
         " 11 MS-DOS            0          0 0.000 26-12-24 05:26:18                  0  \n"
         "003) long name file.txt\n"
         " 11 MS-DOS         5000         15 0.003 26-12-24 05:26:18                  1  \n"
         "004) lower.txt\n"
         " 11 UNIX              3          3 1.000 26-12-24 05:26:18                  0  \n"
         "------------ ---------- ---------- -----\n"
         "     4 files       5015         30 0.006 \n",
         expected},
        {PackerKind::lzh,
         " PERMSSN    UID  GID      SIZE  RATIO     STAMP           NAME\n"
         "---------- ----------- ------- ------ ------------ --------------------\n"
         "[generic]                   12 100.0% Dec 24 05:26 mybbs.dat\n"
         "-rw-r--r--     0/0           0 100.0% Dec 24 05:26 empty.txt\n"
         "[generic]                 5000   0.3% Dec 24  2025 long name file.txt\n"
         "[generic]                    3 100.0% Dec 24 05:26 lower.txt\n"
         "---------- ----------- ------- ------ ------------ --------------------\n"
         " Total         4 files    5015   0.6% Dec 24 05:26\n",
         {{"mybbs.dat", 12}, {"empty.txt", 0}, {"long name file.txt", 5000}, {"lower.txt", 3}}},
        {PackerKind::rar,
         "-rw-r--r--  0 0      0          12 Dec 24 05:26 MYBBS.DAT\n"
         "-rw-r--r--  0 root   root        0 Dec 24 05:26 EMPTY.TXT\n"
         "-rw-r--r--  0 0      0        5000 Dec 24  2025 long name file.txt\n"
         "-rw-r--r--  0 0      0           3 Dec 24 05:26 lower.txt\n",
         expected},
    };
    for (const Case& c : cases) {
        const auto read_listing = packages::archiver_of(c.kind).read_listing;
        EXPECT_EQ(read_listing(c.listing), c.members) << packages::kind_name(c.kind);
        EXPECT_TRUE(packages::listing_holds(read_listing(c.listing), expected));
    }
}

TEST(ArchiveListing, EveryFileMustBeThereWithItsSize) {
    const std::vector<PackedFile> listed = {{"mybbs.dat", 12}, {"MYBBS.XTI", 4}};
    EXPECT_TRUE(packages::listing_holds(listed, {{"MYBBS.DAT", 12}, {"MYBBS.XTI", 4}}));
    EXPECT_TRUE(packages::listing_holds(listed, {{"MYBBS.DAT", 12}}));
    // zip stores an empty member when reading an input fails.
    EXPECT_FALSE(packages::listing_holds(listed, {{"MYBBS.DAT", 13}, {"MYBBS.XTI", 4}}));
    EXPECT_FALSE(packages::listing_holds(listed, {{"MYBBS.DAT", 12}, {"MYBBS.FTI", 186}}));
    EXPECT_FALSE(packages::listing_holds({}, {{"MYBBS.DAT", 12}}));
}

TEST(PackJob, NativePackersGetTheirSafeArguments) {
    const std::string saved = getenv("PATH");
    setenv("PATH", "/usr/bin:/bin", 1);
    const packages::PackerJob zip = packages::pack_job(PackerKind::zip, {"MYBBS.DAT"}, "out");
    // zip's temporary file in the work directory, which every end empties.
    const auto b = std::find(zip.args.begin(), zip.args.end(), "-b");
    ASSERT_NE(b, zip.args.end());
    EXPECT_TRUE(b[1].ends_with("/$$_D_$$.TMP")) << b[1];
    EXPECT_EQ(packages::pack_job(PackerKind::lzh, {"MYBBS.DAT"}, "out").args.front(), "c1o5q");
    EXPECT_EQ(
        packages::pack_job(PackerKind::lzh, {"MYBBS.DAT"}, "out", packages::PackMethod::stored)
            .args.front(),
        "c1o0q");
    // arj reads a name without an extension as NAME.arj unless it ends in a dot.
    EXPECT_TRUE(
        packages::unpack_job(PackerKind::arj, "in/MYBBS").args.back().ends_with("/in/MYBBS."));
    EXPECT_TRUE(
        packages::unpack_job(PackerKind::arj, "in/MYBBS.ARJ").args.back().ends_with("/MYBBS.ARJ"));
    setenv("PATH", saved.c_str(), 1);
}

}  // namespace
