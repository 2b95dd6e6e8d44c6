/*
 * Merges small hand-built packages one after another and compares the merged DAT and the
 * intermediate FTI, MIX and XTI, byte by byte, with records written out in the tests. Packages
 * share the state in merging_: dat_base and fti_base tell how much was merged before the current
 * package, and the offsets of later headers and MIX records are moved by them, so the order of the
 * merge calls matters. Two tests unpack a package and call the merge steps directly, the area step
 * first. Tests about NewFiles.BW turn on options_.switches.N before they merge.
 */
#include "merge/append.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "merge/area_list.h"
#include "merge/dat_append.h"
#include "merge/reader_index.h"
#include "package_loop.h"
#include "run/options.h"
#include "support/packet_records.h"
#include "support/packet_steps.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::header_record;
using testsupport::joined;
using testsupport::mix_record;
using testsupport::RawPacket;
using testsupport::read_file;

class AppendTest : public testsupport::PacketSteps {};

// The alias is empty by default, so tests that don't pass one can get a personal flag through the
// login alone.
Bytes areas_inf(const std::vector<std::string>& numbers, const std::string& login = "John Smith",
                const std::string& alias = "") {
    return testsupport::inf_with_areas({.login = login, .alias = alias}, numbers);
}

// The bytes count up from first and wrap after 26, so neighbouring bytes differ and a text that
// lands at a wrong offset shows in a comparison.
Bytes text_of(std::size_t length, char first) {
    Bytes out;
    for (std::size_t i = 0; i < length; ++i)
        out.push_back(static_cast<std::uint8_t>(static_cast<std::size_t>(first) + i % 26));
    return out;
}

// Header records point into the DAT and MIX records point into the FTI, so each kind is moved by
// the length of its own merged file. The sizes differ from package to package, so that mixing up
// the two bases can't pass.
TEST_F(AppendTest, RebasesTextAndHeaderOffsetsForLaterPackages) {
    RawPacket first{
        .inf = areas_inf({"5", "9"}),
        .mix = mix_record({"5", 2, 0, 0}),
        .fti = joined({header_record("All", 0, 40, 1), header_record("All", 40, 60, 2)}),
        .dat = text_of(100, 'a')};
    // Three records and a 10-byte tail that is dropped.
    RawPacket second{.inf = areas_inf({"5"}),
                     .mix = mix_record({"5", 3, 1, 0}),
                     .fti = joined({header_record("All", 0, 10, 3), header_record("All", 10, 20, 4),
                                    header_record("All", 30, 20, 5), Bytes(10, 0xEE)}),
                     .dat = text_of(50, 'A')};
    RawPacket third{.inf = areas_inf({"9"}),
                    .mix = mix_record({"9", 1, 0, 0}),
                    .fti = header_record("All", 0, 30, 6),
                    .dat = text_of(30, '0')};

    merge(first.files());
    EXPECT_EQ(merging_.dat_base, 0u);
    EXPECT_EQ(merging_.fti_base, 0u);
    merge(second.files());
    EXPECT_EQ(merging_.dat_base, 100u);
    // A header record takes 186 bytes, so the first package's two end at 372.
    EXPECT_EQ(merging_.fti_base, 372u);
    merge(third.files());
    EXPECT_EQ(merging_.dat_base, 150u);
    // 930 is 372 plus 3 * 186: the 10 tail bytes of the second FTI don't count, or each later MIX
    // offset would be 10 too high.
    EXPECT_EQ(merging_.fti_base, 930u);

    EXPECT_EQ(read_file(dest("DAT")), joined({first.dat, second.dat, third.dat}));
    // The text offsets 0, 10 and 30 of the second package become 100, 110 and 130; the third
    // package's 0 becomes 150. Lengths stay as they were.
    EXPECT_EQ(read_file(intermediate("FTI")),
              joined({header_record("All", 0, 40, 1), header_record("All", 40, 60, 2),
                      header_record("All", 100, 10, 3), header_record("All", 110, 20, 4),
                      header_record("All", 130, 20, 5), header_record("All", 150, 30, 6)}));
    EXPECT_EQ(read_file(intermediate("MIX")),
              joined({mix_record({"5", 2, 0, 0}), mix_record({"5", 3, 1, 372}),
                      mix_record({"9", 1, 0, 930})}));
    // One entry for each MIX record kept, holding the index of its area: 5 was created first and
    // has index 0, 9 has index 1.
    EXPECT_EQ(merging_.area_index_table, (std::vector<std::uint16_t>{0, 0, 1}));
}

// The DAT is two full chunks of 32768 bytes and a rest of 100, which gives three figures; the FTI
// is three records and a partial one, which gives four.
TEST_F(AppendTest, ProgressPerDatChunkAndPerFtiRecord) {
    const RawPacket package{
        .inf = areas_inf({}),
        .fti = joined({header_record("All", 0, 1, 1), header_record("All", 1, 1, 2),
                       header_record("All", 2, 1, 3), Bytes(10, 0)}),
        .dat = text_of(2 * 32768 + 100, 'a')};
    const packages::UnpackedPackage unpacked = unpack(package.files());
    // The steps are called one by one so that the console capture below holds the DAT and FTI
    // lines without those of the INF.
    merge::merge_package_areas(unpacked.files, merging_);
    const std::string console = testsupport::console_of([&] {
        merging_.dat_base = merge::append_package_dat(unpacked.files, merging_.merged.dat);
        merging_.fti_base = merge::append_package_fti(unpacked.files, merging_.dat_base);
    });
    // The FTI figures match the start of each step over the whole length, rounded up: 186, 372 and
    // 558 of 568 bytes are 32.7, 65.5 and 98.2 percent. The partial record gets a figure although
    // it is not copied.
    EXPECT_EQ(console, "0%\r50%\r100%\r.Dat is Copied\n0%\r33%\r66%\r99%\r.Fti is Copied\n");
    EXPECT_EQ(read_file(dest("DAT")), package.dat);
    EXPECT_EQ(read_file(intermediate("FTI")).size(), 3u * 186u);
}

// A MIX record finds its area by the exact text of the number, not by the numeric key, so 07 does
// not reach an area listed as 7.
TEST_F(AppendTest, DropsMixRecordsWithoutMessagesOrWithoutAnArea) {
    const RawPacket package{
        .inf = areas_inf({"7", "9"}),
        .mix = joined({mix_record({"9", 0, 0, 0}),    // no messages
                       mix_record({"8", 1, 0, 0}),    // no such area
                       mix_record({"07", 1, 0, 0}),   // same key as 7, other text
                       mix_record({"7", 1, 1, 186}),  // kept
                       Bytes(5, '7')}),               // partial record
        .fti = joined({header_record("All", 0, 5, 1), header_record("All", 5, 5, 2)}),
        .dat = text_of(10, 'a')};
    merge(package.files());
    EXPECT_EQ(read_file(intermediate("MIX")), mix_record({"7", 1, 1, 186}));
    // Dropped records leave no entry here either; the table has to stay in step with the
    // intermediate MIX, record for record.
    EXPECT_EQ(merging_.area_index_table, (std::vector<std::uint16_t>{0}));
}

// A newer INF that spells the number 07 replaces the description of area 7, and with it the text
// that MIX records are looked up by. The record that still says 7 is then dropped, even though it
// has the same key.
TEST_F(AppendTest, MixRecordFollowsTheNewerSpellingOfItsArea) {
    // This package is a day older and has no FTI, so the offset of the record kept below remains
    // 0.
    merge(RawPacket{.inf = areas_inf({"7"})}.files(), testsupport::stamp_time(-86400));
    const RawPacket newer{.inf = areas_inf({"07"}),
                          .mix = joined({mix_record({"7", 1, 0, 0}), mix_record({"07", 1, 0, 0})}),
                          .fti = header_record("All", 0, 2, 1),
                          .dat = text_of(2, 'a')};
    merge(newer.files());
    EXPECT_EQ(read_file(intermediate("MIX")), mix_record({"07", 1, 0, 0}));
}

// The limit is the 558 bytes of whole records. From offset 186 there is room for (558 - 186) / 186
// = 2 messages, from offset 10 for 548 / 186 = 2, and from 400 for none. The second count is
// lowered only where it exceeds the number that fits.
TEST_F(AppendTest, MixRecordIsCutToTheMessagesInsideItsPackageFti) {
    // Three whole records and a partial one that never reaches $$_T_$$.FTI.
    const RawPacket package{
        .inf = areas_inf({"5", "7", "9"}),
        .mix = joined({
            mix_record({"5", 5, 4, 186}),  // 2 fit: counts 2 and 2
            mix_record({"7", 4, 1, 186}),  // 2 fit: counts 2 and 1
            mix_record({"9", 1, 1, 558}),  // starts at the end: dropped
            mix_record({"9", 2, 2, 10}),   // unaligned, both fit
            mix_record({"5", 1, 0, 400}),  // would reach into the partial record: dropped
        }),
        .fti = joined({header_record("All", 0, 1, 1), header_record("All", 1, 1, 2),
                       header_record("All", 2, 1, 3), Bytes(100, 0)}),
        .dat = text_of(3, 'a')};
    merge(package.files());
    EXPECT_EQ(read_file(intermediate("MIX")),
              joined({mix_record({"5", 2, 2, 186}), mix_record({"7", 2, 1, 186}),
                      mix_record({"9", 2, 2, 10})}));
    EXPECT_EQ(merging_.area_index_table.size(), 3u);
}

// A header is personal, flag 0x04, when its to-name equals the login or the alias as a whole,
// ignoring the case of a to z. Names are compared over at most 36 characters, so a longer login
// matches a to-name that holds its first 36.
TEST_F(AppendTest, BuildsMissingXtiWithPersonalFlagByName) {
    const std::string long_login = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnop";  // 42 characters
    struct Case {
        std::string login;
        std::string alias;
        std::string to_name;
        std::uint8_t flags;
    };
    const Case cases[] = {
        {"John Smith", "Jsmith", "JOHN SMITH", 0x04},
        {"John Smith", "Jsmith", "john smith", 0x04},
        {"John Smith", "Jsmith", "jSMITH", 0x04},
        {"John Smith", "Jsmith", "John", 0x00},
        {"John Smith", "Jsmith", "John Smith Jr", 0x00},
        {"John Smith", "Jsmith", "All", 0x00},
        {"John Smith", "Jsmith", "", 0x00},
        // An empty or blank name is no name: it matches no to_name, an empty one neither.
        {"John Smith", "", "", 0x00},
        {"John Smith", "", "john smith", 0x04},
        {"", "Jsmith", "", 0x00},
        {"", "Jsmith", "JSMITH", 0x04},
        {"", "", "", 0x00},
        {"John Smith", "   ", "   ", 0x00},
        {"John Smith", "   ", "", 0x00},
        {"John Smith", std::string("  \0Zed", 6), "  ", 0x00},  // blank up to its NUL
        {"John Smith", std::string(36, ' ') + "X", std::string(36, ' '), 0x00},  // blank over 36
        {"John Smith", " Jsmith", " jsmith", 0x04},
        {long_login, "", long_login.substr(0, 36), 0x04},
        {long_login, "", "abcdefghijklmnopqrstuvwxyzABCDEFGHIJ", 0x04},
        {long_login, "", long_login.substr(0, 35), 0x00},
        {"J\xe9r\xf4me", "", "J\xc9R\xd4ME", 0x00},  // only a to z fold
    };
    for (const Case& c : cases) {
        const RawPacket package{.inf = areas_inf({}, c.login, c.alias),
                                .fti = header_record(c.to_name, 0, 0, 1)};
        const packages::UnpackedPackage unpacked = unpack(package.files());
        // This step has to come first: it puts the header of the case's INF into
        // merging_.inf_header, from which the index step takes login and alias.
        merge::merge_package_areas(unpacked.files, merging_);
        merge::ensure_package_xti(unpacked.files, merging_.inf_header);
        // One header gives one record of two bytes, the flags first; the second byte of a built
        // record is 0.
        EXPECT_EQ(read_file(source("XTI")), (Bytes{c.flags, 0})) << c.login << "/" << c.to_name;
    }
}

// An XTI is taken over when it has one whole record of two bytes for each header; its contents are
// not compared with the headers. With another number of records, or with no XTI, it is built from
// the names.
TEST_F(AppendTest, ValidXtiIsCarriedInvalidOneRebuilt) {
    RawPacket carried{
        .inf = areas_inf({}, "John Smith"),
        .fti = joined({header_record("All", 0, 0, 1), header_record("John Smith", 0, 0, 2)}),
        .xti = Bytes{0x04, 0x08, 0x01, 0xFF}};  // not what a rebuild would give
    merge(carried.files());
    RawPacket rebuilt = carried;
    rebuilt.xti = Bytes{0x04, 0x08, 0x01, 0xFF, 0x00, 0x00};  // three records for two headers
    merge(rebuilt.files());
    RawPacket missing = carried;
    missing.xti.reset();
    merge(missing.files());

    // The first four bytes are the carried ones; the next two groups of four are built, where All
    // gives 00 00 and John Smith gives 04 00.
    EXPECT_EQ(read_file(intermediate("XTI")),
              (Bytes{0x04, 0x08, 0x01, 0xFF, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0x00}));
    const std::string log = log_text();
    EXPECT_NE(log.find(".Mix is Copied\n.Xti is Copied\n"), std::string::npos);
    EXPECT_NE(log.find(".Mix is Copied\n.Xti is Invalid, Creat New One...\n.Xti is Copied\n"),
              std::string::npos);
    EXPECT_NE(log.find(".Mix is Copied\n.Xti is not Found, Creat New One...\n.Xti is Copied\n"),
              std::string::npos);
}

// Three bytes still hold one whole record for one header, so the index passes as valid and is not
// rebuilt.
TEST_F(AppendTest, OddLengthXtiAppendsOnlyWholeRecords) {
    RawPacket first{.inf = areas_inf({}),
                    .fti = header_record("All", 0, 0, 1),
                    .xti = Bytes{0x04, 0x08, 0xEE}};  // one record and a stray byte
    merge(first.files());
    RawPacket second = first;
    second.xti = Bytes{0x00, 0x08};
    merge(second.files());
    // Had the stray 0xEE been appended, the second package's record would start at byte 3 and
    // every reader of two-byte records would be off by one.
    EXPECT_EQ(read_file(intermediate("XTI")), (Bytes{0x04, 0x08, 0x00, 0x08}));
    EXPECT_EQ(log_text().find("Creat New One"), std::string::npos);
}

TEST_F(AppendTest, LinksInTheSourceDirectoryAreNeitherReadNorFollowed) {
    options_.switches.N = 1;
    // These flags differ from the 04 00 that a rebuild gives, so the result tells whether the link
    // was read.
    dir_.write("outside.xti", Bytes{0x04, 0x08});
    dir_.write("outside.bw", Bytes{'X'});
    const RawPacket package{.inf = areas_inf({}, "Me"), .fti = header_record("Me", 0, 0, 1)};
    // Links are no packet files: the package's names stay those MGX would create.
    merge(package.files(), testsupport::stamp_time(0), [] {
        // The targets are absolute because a relative one would be resolved from the directory of
        // the link.
        fs::create_symlink(fs::absolute("outside.xti"), source("XTI"));
        fs::create_symlink(fs::absolute("outside.bw"), fs::path(run::k_source_dir) / "NewFiles.BW");
    });
    EXPECT_EQ(read_file(intermediate("XTI")), (Bytes{0x04, 0x00}));
    // Writing the new index through the link would have changed this file.
    EXPECT_EQ(read_file("outside.xti"), (Bytes{0x04, 0x08}));
    EXPECT_FALSE(fs::exists(fs::path(run::k_dest_dir) / "NewFiles.BW"));
    const std::string log = log_text();
    EXPECT_NE(log.find(".Xti is not Found, Creat New One...\n"), std::string::npos);
    EXPECT_NE(log.find("NewFiles.BW does not exist, skip\n"), std::string::npos);
}

// A package without the file is skipped with a log line and does not disturb what earlier packages
// left in the output.
TEST_F(AppendTest, NewFilesAreConcatenatedInPackageOrder) {
    options_.switches.N = 1;
    RawPacket with{.inf = areas_inf({}), .new_files = Bytes{'A', 'A', '\n'}};
    merge(with.files());
    RawPacket without = with;
    without.new_files.reset();
    merge(without.files());
    testsupport::FileSet lower = without.files();
    lower["newfiles.bw"] = Bytes{'B', '\n'};  // found ignoring case
    merge(lower);

    EXPECT_EQ(read_file(fs::path(run::k_dest_dir) / "NewFiles.BW"),
              (Bytes{'A', 'A', '\n', 'B', '\n'}));
    const std::string log = log_text();
    const auto copied = log.find("NewFiles is Copied\n");
    const auto skipped = log.find("NewFiles.BW does not exist, skip\n");
    ASSERT_NE(copied, std::string::npos);
    ASSERT_NE(skipped, std::string::npos);
    EXPECT_LT(copied, skipped);
    // The search starts at the skip line, so it finds the copy of the third package and not that
    // of the first.
    EXPECT_NE(log.find("NewFiles is Copied\n", skipped), std::string::npos);
}

TEST_F(AppendTest, NoNewFilesInAnyPackageCreatesNone) {
    options_.switches.N = 1;
    const RawPacket package{.inf = areas_inf({})};
    merge(package.files());
    merge(package.files());
    EXPECT_FALSE(fs::exists(fs::path(run::k_dest_dir) / "NewFiles.BW"));
    // The whole log is compared, which also fixes the order of the steps for a package: INF, DAT,
    // FTI, MIX, XTI, then NewFiles.
    EXPECT_EQ(log_text(),
              ".Inf is Copied\n.Dat is Copied\n.Fti is Copied\n.Mix is Copied\n"
              ".Xti is not Found, Creat New One...\n.Xti is Copied\n"
              "NewFiles.BW does not exist, skip\n"
              ".Inf is Copied\n.Dat is Copied\n.Fti is Copied\n.Mix is Copied\n"
              ".Xti is not Found, Creat New One...\n.Xti is Copied\n"
              "NewFiles.BW does not exist, skip\n");
}

}  // namespace
