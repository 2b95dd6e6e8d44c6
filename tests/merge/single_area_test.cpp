/*
 * Checks the mode that copies the mail of one chosen area out of each package into a single merged
 * packet. The fixture chooses area 12; the tests build packages by hand, merge them in turn,
 * assemble, and compare the destination files byte for byte. Text offsets, counts and reader index
 * entries have to follow the copied messages, since the messages of other areas are left behind.
 * Most tests also compare the result with the toolkit's model, and one calls the copying step
 * directly to capture its console output.
 */
#include "merge/single_area.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "merge/area_list.h"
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

// Single-area mode for area 12, as the command line sets it up.
class SingleAreaTest : public testsupport::PacketSteps {
  protected:
    // The base class must set up first, as its options and merge state are changed here. The area
    // is given twice, as the number 12 and as the text "12" in a cleared record, and the text is
    // what MIX records are matched against.
    void SetUp() override {
        PacketSteps::SetUp();
        options_.switches.A = 12;
        merging_.single_area_mix = {};
        merging_.single_area_mix.area_number[0] = '1';
        merging_.single_area_mix.area_number[1] = '2';
    }
};

// Only the system name varies, so it tells from which package a merged INF header came.
testsupport::InfHeaderRecord header_named(const std::string& system) {
    return {.login = "John Smith", .alias = "Jsmith", .system_name = system};
}

Bytes inf_with(const std::vector<std::string>& numbers, const std::string& system) {
    return testsupport::inf_with_areas(header_named(system), numbers);
}

Bytes letters(const std::string& text) { return Bytes(text.begin(), text.end()); }

// In the first package, header offset 186 skips the message of area 20 and selects the second and
// third headers. In the second package it skips the message of 012.
TEST_F(SingleAreaTest, CopiesTheChosenAreaOfEveryPackage) {
    const RawPacket first{
        .inf = inf_with({"12", "20"}, "one"),
        .mix = joined({mix_record({"20", 1, 0, 0}), mix_record({"12", 2, 1, 186})}),
        .fti = joined({header_record("All", 0, 10, 1), header_record("Jsmith", 10, 8, 2),
                       header_record("All", 18, 8, 3)}),
        .dat = letters("twenty-one"
                       "TWELVE-A"
                       "twelve-b")};
    // 012 has the key of 12 but not its text.
    const RawPacket second{
        .inf = inf_with({"12"}, "two"),
        .mix = joined({mix_record({"012", 1, 1, 0}), mix_record({"12", 1, 0, 186})}),
        .fti = joined({header_record("All", 0, 11, 4), header_record("All", 11, 3, 5)}),
        .dat = letters("zero-twelve"
                       "12c"),
        .xti = Bytes{0x04, 0x00, 0x00, 0x08}};

    merge(first.files());
    merge(second.files());
    assemble();

    // Text offsets are rewritten for the merged DAT: 10 becomes 0, 18 becomes 8, and 11 from the
    // second package becomes 8 + 8 = 16.
    EXPECT_EQ(read_file(dest("FTI")),
              joined({header_record("Jsmith", 0, 8, 2), header_record("All", 8, 8, 3),
                      header_record("All", 16, 3, 5)}));
    EXPECT_EQ(read_file(dest("DAT")), letters("TWELVE-A"
                                              "twelve-b"
                                              "12c"));
    // The first package has no XTI, so its entries are made: 0x04 for the message to the alias,
    // zeros for the other. The last pair is the second entry of the second package's own XTI.
    EXPECT_EQ(read_file(dest("XTI")), (Bytes{0x04, 0, 0, 0, 0, 0x08}));
    EXPECT_EQ(read_file(dest("MIX")), mix_record({"12", 3, 1, 0}));
    // The header is the second package's, but the area list joins both packages, so area 20 stays
    // listed although its mail is not copied.
    EXPECT_EQ(read_file(dest("INF")), inf_with({"12", "20"}, "two"));
    EXPECT_EQ(merging_.dat_base, 19u);
    EXPECT_FALSE(fs::exists(intermediate("FTI")));
    EXPECT_FALSE(fs::exists(intermediate("MIX")));
    // Only the first package logs a missing XTI, because the second brings one.
    EXPECT_EQ(log_text(),
              ".Inf is Copied\n.Xti is not Found, Creat New One...\nFiles are Copied.\n"
              ".Inf is Copied\nFiles are Copied.\n");
    expect_model_agrees();
}

TEST_F(SingleAreaTest, WithoutXtiNoneIsReadOrWritten) {
    options_.switches.X = 0;
    const RawPacket package{.inf = inf_with({"12"}, "one"),
                            .mix = mix_record({"12", 1, 0, 0}),
                            .fti = header_record("All", 0, 3, 1),
                            .dat = letters("abc")};
    merge(package.files());
    assemble();
    // With the switch off, the missing XTI is not created in the source directory either, and the
    // log has no line about it.
    EXPECT_FALSE(fs::exists(source("XTI")));
    EXPECT_FALSE(fs::exists(dest("XTI")));
    EXPECT_EQ(read_file(dest("FTI")), header_record("All", 0, 3, 1));
    EXPECT_EQ(log_text(), ".Inf is Copied\nFiles are Copied.\n");
    expect_model_agrees();
}

TEST_F(SingleAreaTest, AreaNoPackageHoldsGivesEmptyFiles) {
    const RawPacket package{.inf = inf_with({"3", "20"}, "one"),
                            .mix = mix_record({"20", 1, 0, 0}),
                            .fti = header_record("All", 0, 3, 1),
                            .dat = letters("abc")};
    merge(package.files());
    assemble();
    EXPECT_EQ(read_file(dest("MIX")), Bytes{});
    EXPECT_EQ(read_file(dest("FTI")), Bytes{});
    EXPECT_EQ(read_file(dest("DAT")), Bytes{});
    EXPECT_EQ(read_file(dest("XTI")), Bytes{});
    // The INF is still written with its areas when no message was copied.
    EXPECT_EQ(read_file(dest("INF")), inf_with({"3", "20"}, "one"));
    expect_model_agrees();
}

TEST_F(SingleAreaTest, ProgressPerCopiedMessage) {
    RawPacket package{.inf = inf_with({"12"}, "one"),
                      .mix = mix_record({"12", 7, 0, 0}),
                      .dat = letters("1234567")};
    for (std::uint32_t i = 0; i < 7; ++i) {
        const Bytes record = header_record("All", i, 1, i);
        package.fti.insert(package.fti.end(), record.begin(), record.end());
    }
    // The steps are called one by one so that only the output of the copying is captured. The area
    // merge still comes before it, as in the normal order.
    const packages::UnpackedPackage unpacked = unpack(package.files());
    merge::merge_package_areas(unpacked.files, merging_);
    const std::string console = testsupport::console_of([&] {
        merging_.dat_base =
            merge::copy_single_area(unpacked.files, options_.switches.A, options_.switches.X != 0,
                                    merging_.dat_base, merging_);
    });
    // The percentage is the number of messages already copied, times 100, over 7, rounded down:
    // the fourth message shows 300 / 7 = 42. It is shown before each message, so 100% never
    // appears.
    EXPECT_EQ(console,
              ".Xti is not Found, Creat New One...\n0%\r14%\r28%\r42%\r57%\r71%\r85%\r"
              "Files are Copied.\n");
    EXPECT_EQ(read_file(dest("DAT")), letters("1234567"));
}

TEST_F(SingleAreaTest, MalformedInputStaysConsistent) {
    // The header offsets are multiples of 186: 558 is just past the third and last header, while
    // 372 is the third header, which the first record has already covered and which is therefore
    // copied twice.
    const RawPacket package{
        .inf = inf_with({"12"}, "one"),
        .mix = joined({mix_record({"12", 5, 4, 0}),    // only 3 headers exist: 3 and 3
                       mix_record({"12", 1, 0, 558}),  // none left: dropped
                       mix_record({"12", 1, 1, 372}),
                       Bytes{'1', '2', 0, 0, 0, 0, 1}}),  // partial record: ignored
        .fti = joined({header_record("All", 5, 20, 1),    // runs 15 bytes past the DAT
                       header_record("All", 100, 4, 2),   // starts past the DAT
                       header_record("All", 2, 3, 3)}),
        .dat = letters("0123456789"),
        .xti = Bytes{0x04, 0x08, 0x00, 0x00, 0x04, 0x00}};
    merge(package.files());
    assemble();
    // Each text keeps its stated length, with zeros for what the DAT lacks: five real bytes and 15
    // zeros, then four zeros, then "234" twice.
    EXPECT_EQ(read_file(dest("DAT")), joined({letters("56789"), Bytes(15, 0), Bytes(4, 0),
                                              letters("234"), letters("234")}));
    // Each offset is the sum of the lengths before it: 0, 20, 24 and 27, with 30 as the final DAT
    // size.
    EXPECT_EQ(read_file(dest("FTI")),
              joined({header_record("All", 0, 20, 1), header_record("All", 20, 4, 2),
                      header_record("All", 24, 3, 3), header_record("All", 27, 3, 3)}));
    EXPECT_EQ(read_file(dest("XTI")), (Bytes{0x04, 0x08, 0, 0, 0x04, 0, 0x04, 0}));
    // The first record counts for 3 messages and 3 personal ones, the third for 1 and 1, which
    // gives 4 and 4.
    EXPECT_EQ(read_file(dest("MIX")), mix_record({"12", 4, 4, 0}));
    EXPECT_EQ(merging_.dat_base, 30u);
    expect_model_agrees();
}

}  // namespace
