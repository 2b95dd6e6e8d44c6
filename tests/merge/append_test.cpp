#include "merge/append.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "packet_builder.h"
#include "run/run_state.h"

namespace mgx_test {
namespace {

class AppendTest : public MergeTest {};

Bytes areas_inf(const std::vector<std::string>& numbers, const std::string& login = "John Smith",
                const std::string& alias = "") {
    Bytes inf = inf_header(login, alias, 0x11);
    for (const std::string& number : numbers) {
        const Bytes record = inf_area(number, "area " + number);
        inf.insert(inf.end(), record.begin(), record.end());
    }
    return inf;
}

Bytes text_of(std::size_t length, char first) {
    Bytes out;
    for (std::size_t i = 0; i < length; ++i)
        out.push_back(static_cast<std::uint8_t>(static_cast<std::size_t>(first) + i % 26));
    return out;
}

TEST_F(AppendTest, RebasesTextAndHeaderOffsetsForLaterPackages) {
    Package first;
    first.inf = areas_inf({"5", "9"});
    first.dat = text_of(100, 'a');
    first.fti = cat({fti_record("All", 0, 40, 1), fti_record("All", 40, 60, 2)});
    first.mix = mix_record("5", 2, 0, 0);
    Package second;
    second.inf = areas_inf({"5"});
    second.dat = text_of(50, 'A');
    // Three records and a 10-byte tail that is dropped.
    second.fti = cat({fti_record("All", 0, 10, 3), fti_record("All", 10, 20, 4),
                      fti_record("All", 30, 20, 5), Bytes(10, 0xEE)});
    second.mix = mix_record("5", 3, 1, 0);
    Package third;
    third.inf = areas_inf({"9"});
    third.dat = text_of(30, '0');
    third.fti = fti_record("All", 0, 30, 6);
    third.mix = mix_record("9", 1, 0, 0);

    merge_package(first);
    EXPECT_EQ(run::g_run.dat_base, 0u);
    EXPECT_EQ(run::g_run.fti_base, 0u);
    merge_package(second);
    EXPECT_EQ(run::g_run.dat_base, 100u);
    EXPECT_EQ(run::g_run.fti_base, 372u);
    merge_package(third);
    EXPECT_EQ(run::g_run.dat_base, 150u);
    EXPECT_EQ(run::g_run.fti_base, 930u);

    EXPECT_EQ(read_bytes(dest("DAT")), cat({first.dat, second.dat, third.dat}));
    EXPECT_EQ(read_bytes(intermediate("FTI")),
              cat({fti_record("All", 0, 40, 1), fti_record("All", 40, 60, 2),
                   fti_record("All", 100, 10, 3), fti_record("All", 110, 20, 4),
                   fti_record("All", 130, 20, 5), fti_record("All", 150, 30, 6)}));
    EXPECT_EQ(
        read_bytes(intermediate("MIX")),
        cat({mix_record("5", 2, 0, 0), mix_record("5", 3, 1, 372), mix_record("9", 1, 0, 930)}));
    EXPECT_EQ(run::g_run.area_index_table.size(), 3);
    EXPECT_EQ(std::vector<std::uint16_t>(run::g_run.area_index_table.begin(),
                                         run::g_run.area_index_table.begin() + 3),
              (std::vector<std::uint16_t>{0, 0, 1}));
}

TEST_F(AppendTest, ProgressPerDatChunkAndPerFtiRecord) {
    Package package;
    package.inf = areas_inf({});
    package.dat = text_of(2 * 32768 + 100, 'a');
    package.fti = cat({fti_record("All", 0, 1, 1), fti_record("All", 1, 1, 2),
                       fti_record("All", 2, 1, 3), Bytes(10, 0)});
    unpack(package);
    merge::merge_package_areas(unpacked_files());
    run::g_run.console_last_output.clear();
    ::testing::internal::CaptureStdout();
    run::g_run.dat_base = merge::append_package_dat(unpacked_files());
    run::g_run.fti_base = merge::append_package_fti(unpacked_files(), run::g_run.dat_base);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "0%\r50%\r100%\r.Dat is Copied\n0%\r33%\r66%\r99%\r.Fti is Copied\n");
    EXPECT_EQ(read_bytes(dest("DAT")), package.dat);
    EXPECT_EQ(read_bytes(intermediate("FTI")).size(), 3u * 186u);
}

TEST_F(AppendTest, DropsMixRecordsWithoutMessagesOrWithoutAnArea) {
    Package package;
    package.inf = areas_inf({"7", "9"});
    package.dat = text_of(10, 'a');
    package.fti = cat({fti_record("All", 0, 5, 1), fti_record("All", 5, 5, 2)});
    package.mix = cat({mix_record("9", 0, 0, 0),    // no messages
                       mix_record("8", 1, 0, 0),    // no such area
                       mix_record("07", 1, 0, 0),   // same key as 7, other text
                       mix_record("7", 1, 1, 186),  // kept
                       Bytes(5, '7')});             // partial record
    merge_package(package);
    EXPECT_EQ(read_bytes(intermediate("MIX")), mix_record("7", 1, 1, 186));
    EXPECT_EQ(run::g_run.area_index_table.size(), 1);
    EXPECT_EQ(run::g_run.area_index_table[0], 0);
}

TEST_F(AppendTest, MixRecordFollowsTheNewerSpellingOfItsArea) {
    Package older;
    older.inf = areas_inf({"7"});
    older.inf_time -= std::chrono::hours(24);
    merge_package(older);
    Package newer;
    newer.inf = areas_inf({"07"});
    newer.dat = text_of(2, 'a');
    newer.fti = fti_record("All", 0, 2, 1);
    newer.mix = cat({mix_record("7", 1, 0, 0), mix_record("07", 1, 0, 0)});
    merge_package(newer);
    EXPECT_EQ(read_bytes(intermediate("MIX")), mix_record("07", 1, 0, 0));
}

TEST_F(AppendTest, MixRecordIsCutToTheMessagesInsideItsPackageFti) {
    Package package;
    package.inf = areas_inf({"5", "7", "9"});
    package.dat = text_of(3, 'a');
    // Three whole records and a partial one that never reaches $$_T_$$.FTI.
    package.fti = cat({fti_record("All", 0, 1, 1), fti_record("All", 1, 1, 2),
                       fti_record("All", 2, 1, 3), Bytes(100, 0)});
    package.mix = cat({
        mix_record("5", 5, 4, 186),  // 2 fit: counts 2 and 2
        mix_record("7", 4, 1, 186),  // 2 fit: counts 2 and 1
        mix_record("9", 1, 1, 558),  // starts at the end: dropped
        mix_record("9", 2, 2, 10),   // unaligned, both fit
        mix_record("5", 1, 0, 400),  // would reach into the partial record: dropped
    });
    merge_package(package);
    EXPECT_EQ(
        read_bytes(intermediate("MIX")),
        cat({mix_record("5", 2, 2, 186), mix_record("7", 2, 1, 186), mix_record("9", 2, 2, 10)}));
    EXPECT_EQ(run::g_run.area_index_table.size(), 3);
}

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
        {"John Smith", "", "", 0x04},
        {"John Smith", "Jsmith", "", 0x00},
        {long_login, "", long_login.substr(0, 36), 0x04},
        {long_login, "", "abcdefghijklmnopqrstuvwxyzABCDEFGHIJ", 0x04},
        {long_login, "", long_login.substr(0, 35), 0x00},
        {"J\xe9r\xf4me", "", "J\xc9R\xd4ME", 0x00},  // only a to z fold
    };
    for (const Case& c : cases) {
        Package package;
        package.inf = areas_inf({}, c.login, c.alias);
        package.fti = fti_record(c.to_name, 0, 0, 1);
        unpack(package);
        merge::merge_package_areas(unpacked_files());
        merge::ensure_package_xti(unpacked_files());
        EXPECT_EQ(read_bytes(source("XTI")), (Bytes{c.flags, 0})) << c.login << "/" << c.to_name;
    }
}

TEST_F(AppendTest, ValidXtiIsCarriedInvalidOneRebuilt) {
    Package carried;
    carried.inf = areas_inf({}, "John Smith");
    carried.fti = cat({fti_record("All", 0, 0, 1), fti_record("John Smith", 0, 0, 2)});
    carried.xti = Bytes{0x04, 0x08, 0x01, 0xFF};  // not what a rebuild would give
    merge_package(carried);
    Package rebuilt = carried;
    rebuilt.xti = Bytes{0x04, 0x08, 0x01, 0xFF, 0x00, 0x00};  // three records for two headers
    merge_package(rebuilt);
    Package missing = carried;
    missing.xti.reset();
    merge_package(missing);

    EXPECT_EQ(read_bytes(intermediate("XTI")),
              (Bytes{0x04, 0x08, 0x01, 0xFF, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0x00}));
    const std::string log = log_text();
    EXPECT_NE(log.find(".Mix is Copied\n.Xti is Copied\n"), std::string::npos);
    EXPECT_NE(log.find(".Mix is Copied\n.Xti is Invalid, Creat New One...\n.Xti is Copied\n"),
              std::string::npos);
    EXPECT_NE(log.find(".Mix is Copied\n.Xti is not Found, Creat New One...\n.Xti is Copied\n"),
              std::string::npos);
}

TEST_F(AppendTest, OddLengthXtiAppendsOnlyWholeRecords) {
    Package first;
    first.inf = areas_inf({});
    first.fti = fti_record("All", 0, 0, 1);
    first.xti = Bytes{0x04, 0x08, 0xEE};  // one record and a stray byte
    merge_package(first);
    Package second = first;
    second.xti = Bytes{0x00, 0x08};
    merge_package(second);
    EXPECT_EQ(read_bytes(intermediate("XTI")), (Bytes{0x04, 0x08, 0x00, 0x08}));
    EXPECT_EQ(log_text().find("Creat New One"), std::string::npos);
}

TEST_F(AppendTest, LinksInTheSourceDirectoryAreNeitherReadNorFollowed) {
    run::g_run.switches.N = 1;
    write_bytes("outside.xti", Bytes{0x04, 0x08});
    write_bytes("outside.bw", Bytes{'X'});
    Package package;
    package.inf = areas_inf({}, "Me");
    package.fti = fti_record("Me", 0, 0, 1);
    unpack(package);
    fs::create_symlink(fs::absolute("outside.xti"), source("XTI"));
    fs::create_symlink(fs::absolute("outside.bw"), k_source / "NewFiles.BW");
    merge_unpacked();
    EXPECT_EQ(read_bytes(intermediate("XTI")), (Bytes{0x04, 0x00}));
    EXPECT_EQ(read_bytes("outside.xti"), (Bytes{0x04, 0x08}));
    EXPECT_FALSE(fs::exists(k_dest / "NewFiles.BW"));
    const std::string log = log_text();
    EXPECT_NE(log.find(".Xti is not Found, Creat New One...\n"), std::string::npos);
    EXPECT_NE(log.find("NewFiles.BW does not exist, skip\n"), std::string::npos);
}

TEST_F(AppendTest, NewFilesAreConcatenatedInPackageOrder) {
    run::g_run.switches.N = 1;
    Package with;
    with.inf = areas_inf({});
    with.new_files = Bytes{'A', 'A', '\n'};
    merge_package(with);
    Package without = with;
    without.new_files.reset();
    merge_package(without);
    Package lower = without;
    unpack(lower);
    write_bytes(k_source / "newfiles.bw", Bytes{'B', '\n'});  // found ignoring case
    merge_unpacked();

    EXPECT_EQ(read_bytes(k_dest / "NewFiles.BW"), (Bytes{'A', 'A', '\n', 'B', '\n'}));
    const std::string log = log_text();
    const auto copied = log.find("NewFiles is Copied\n");
    const auto skipped = log.find("NewFiles.BW does not exist, skip\n");
    ASSERT_NE(copied, std::string::npos);
    ASSERT_NE(skipped, std::string::npos);
    EXPECT_LT(copied, skipped);
    EXPECT_NE(log.find("NewFiles is Copied\n", skipped), std::string::npos);
}

TEST_F(AppendTest, NoNewFilesInAnyPackageCreatesNone) {
    run::g_run.switches.N = 1;
    Package package;
    package.inf = areas_inf({});
    merge_package(package);
    merge_package(package);
    EXPECT_FALSE(fs::exists(k_dest / "NewFiles.BW"));
    EXPECT_EQ(log_text(),
              ".Inf is Copied\n.Dat is Copied\n.Fti is Copied\n.Mix is Copied\n"
              ".Xti is not Found, Creat New One...\n.Xti is Copied\n"
              "NewFiles.BW does not exist, skip\n"
              ".Inf is Copied\n.Dat is Copied\n.Fti is Copied\n.Mix is Copied\n"
              ".Xti is not Found, Creat New One...\n.Xti is Copied\n"
              "NewFiles.BW does not exist, skip\n");
}

}  // namespace
}  // namespace mgx_test
