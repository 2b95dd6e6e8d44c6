#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "merge/assemble.h"
#include "packet_builder.h"
#include "run/run_state.h"

namespace mgx_test {
namespace {

// Single-area mode for area 12, as the command line sets it up.
class SingleAreaTest : public MergeTest {
  protected:
    void SetUp() override {
        MergeTest::SetUp();
        choose_area(12);
    }
    static void choose_area(unsigned number) {
        run::g_run.switches.A = static_cast<std::uint16_t>(number);
        run::g_run.single_area_mix = {};
        const std::string text = std::to_string(number);
        for (std::size_t i = 0; i < text.size(); ++i) {
            run::g_run.single_area_mix.area_number[i] = static_cast<std::uint8_t>(text[i]);
        }
    }
};

Bytes inf_with(const std::vector<std::string>& numbers, std::uint8_t fill) {
    Bytes inf = inf_header("John Smith", "Jsmith", fill);
    for (const std::string& number : numbers) {
        const Bytes record = inf_area(number, "area " + number);
        inf.insert(inf.end(), record.begin(), record.end());
    }
    return inf;
}

Bytes letters(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST_F(SingleAreaTest, CopiesTheChosenAreaOfEveryPackage) {
    Package first;
    first.inf = inf_with({"12", "20"}, 1);
    first.dat = letters(
        "twenty-one"
        "TWELVE-A"
        "twelve-b");
    first.fti = cat(
        {fti_record("All", 0, 10, 1), fti_record("Jsmith", 10, 8, 2), fti_record("All", 18, 8, 3)});
    first.mix = cat({mix_record("20", 1, 0, 0), mix_record("12", 2, 1, 186)});
    Package second;
    second.inf = inf_with({"12"}, 2);
    second.dat = letters(
        "zero-twelve"
        "12c");
    second.fti = cat({fti_record("All", 0, 11, 4), fti_record("All", 11, 3, 5)});
    second.xti = Bytes{0x04, 0x00, 0x00, 0x08};
    // 012 has the key of 12 but not its text.
    second.mix = cat({mix_record("012", 1, 1, 0), mix_record("12", 1, 0, 186)});

    merge_package(first);
    merge_package(second);
    finish();

    EXPECT_EQ(read_bytes(dest("FTI")),
              cat({fti_record("Jsmith", 0, 8, 2), fti_record("All", 8, 8, 3),
                   fti_record("All", 16, 3, 5)}));
    EXPECT_EQ(read_bytes(dest("DAT")), letters("TWELVE-A"
                                               "twelve-b"
                                               "12c"));
    EXPECT_EQ(read_bytes(dest("XTI")), (Bytes{0x04, 0, 0, 0, 0, 0x08}));
    EXPECT_EQ(read_bytes(dest("MIX")), mix_record("12", 3, 1, 0));
    EXPECT_EQ(read_bytes(dest("INF")), cat({inf_header("John Smith", "Jsmith", 2),
                                            inf_area("12", "area 12"), inf_area("20", "area 20")}));
    EXPECT_EQ(run::g_run.dat_base, 19u);
    EXPECT_FALSE(fs::exists(intermediate("FTI")));
    EXPECT_FALSE(fs::exists(intermediate("MIX")));
    EXPECT_EQ(log_text(),
              ".Inf is Copied\n.Xti is not Found, Creat New One...\nFiles are Copied.\n"
              ".Inf is Copied\nFiles are Copied.\n");
}

TEST_F(SingleAreaTest, WithoutXtiNoneIsReadOrWritten) {
    run::g_run.switches.X = 0;
    Package package;
    package.inf = inf_with({"12"}, 1);
    package.dat = letters("abc");
    package.fti = fti_record("All", 0, 3, 1);
    package.mix = mix_record("12", 1, 0, 0);
    merge_package(package);
    finish();
    EXPECT_FALSE(fs::exists(source("XTI")));
    EXPECT_FALSE(fs::exists(dest("XTI")));
    EXPECT_EQ(read_bytes(dest("FTI")), fti_record("All", 0, 3, 1));
    EXPECT_EQ(log_text(), ".Inf is Copied\nFiles are Copied.\n");
}

TEST_F(SingleAreaTest, AreaNoPackageHoldsGivesEmptyFiles) {
    Package package;
    package.inf = inf_with({"3", "20"}, 1);
    package.dat = letters("abc");
    package.fti = fti_record("All", 0, 3, 1);
    package.mix = mix_record("20", 1, 0, 0);
    merge_package(package);
    finish();
    EXPECT_EQ(read_bytes(dest("MIX")), Bytes{});
    EXPECT_EQ(read_bytes(dest("FTI")), Bytes{});
    EXPECT_EQ(read_bytes(dest("DAT")), Bytes{});
    EXPECT_EQ(read_bytes(dest("XTI")), Bytes{});
    EXPECT_EQ(read_bytes(dest("INF")), cat({inf_header("John Smith", "Jsmith", 1),
                                            inf_area("3", "area 3"), inf_area("20", "area 20")}));
}

TEST_F(SingleAreaTest, ProgressPerCopiedMessage) {
    Package package;
    package.inf = inf_with({"12"}, 1);
    package.dat = letters("1234567");
    for (std::uint32_t i = 0; i < 7; ++i) {
        const Bytes record = fti_record("All", i, 1, static_cast<std::uint8_t>(i));
        package.fti.insert(package.fti.end(), record.begin(), record.end());
    }
    package.mix = mix_record("12", 7, 0, 0);
    unpack(package);
    merge::merge_package_areas(unpacked_files());
    run::g_run.console_last_output.clear();
    ::testing::internal::CaptureStdout();
    run::g_run.dat_base = merge::copy_single_area(unpacked_files(), run::g_run.dat_base);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              ".Xti is not Found, Creat New One...\n0%\r14%\r28%\r42%\r57%\r71%\r85%\r"
              "Files are Copied.\n");
    EXPECT_EQ(read_bytes(dest("DAT")), letters("1234567"));
}

TEST_F(SingleAreaTest, MalformedInputStaysConsistent) {
    Package package;
    package.inf = inf_with({"12"}, 1);
    package.dat = letters("0123456789");
    package.fti = cat({fti_record("All", 5, 20, 1),   // runs 15 bytes past the DAT
                       fti_record("All", 100, 4, 2),  // starts past the DAT
                       fti_record("All", 2, 3, 3)});
    package.xti = Bytes{0x04, 0x08, 0x00, 0x00, 0x04, 0x00};
    package.mix = cat({mix_record("12", 5, 4, 0),    // only 3 headers exist: 3 and 3
                       mix_record("12", 1, 0, 558),  // none left: dropped
                       mix_record("12", 1, 1, 372),
                       Bytes{'1', '2', 0, 0, 0, 0, 1}});  // partial record: ignored
    merge_package(package);
    finish();
    EXPECT_EQ(read_bytes(dest("DAT")),
              cat({letters("56789"), Bytes(15, 0), Bytes(4, 0), letters("234"), letters("234")}));
    EXPECT_EQ(read_bytes(dest("FTI")),
              cat({fti_record("All", 0, 20, 1), fti_record("All", 20, 4, 2),
                   fti_record("All", 24, 3, 3), fti_record("All", 27, 3, 3)}));
    EXPECT_EQ(read_bytes(dest("XTI")), (Bytes{0x04, 0x08, 0, 0, 0x04, 0, 0x04, 0}));
    EXPECT_EQ(read_bytes(dest("MIX")), mix_record("12", 4, 4, 0));
    EXPECT_EQ(run::g_run.dat_base, 30u);
}

}  // namespace
}  // namespace mgx_test
