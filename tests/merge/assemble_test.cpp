#include "merge/assemble.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "packet_builder.h"
#include "run/run_state.h"

namespace mgx_test {
namespace {

class AssembleTest : public MergeTest {};

Bytes area_records(const std::vector<std::string>& numbers, const std::string& tag) {
    Bytes out;
    for (const std::string& number : numbers) {
        const Bytes record = inf_area(number, tag + " " + number);
        out.insert(out.end(), record.begin(), record.end());
    }
    return out;
}

// Package 1: 3 messages in area 5, then 2 in area 9. Package 2: 4 in area 9,
// then 1 in area 7 (its MIX lists 9 first).
struct Example {
    Package first;
    Package second;
    Example() {
        first.inf = cat({inf_header("John Smith", "", 0x31), area_records({"5", "9"}, "one")});
        first.dat = Bytes(50, 'a');
        first.fti = cat({fti_record("All", 0, 10, 10), fti_record("John Smith", 10, 10, 11),
                         fti_record("All", 20, 10, 12), fti_record("All", 30, 10, 13),
                         fti_record("JOHN SMITH", 40, 10, 14)});
        first.mix = cat({mix_record("5", 3, 1, 0), mix_record("9", 2, 1, 558)});
        second.inf = cat({inf_header("John Smith", "", 0x32), area_records({"7", "9"}, "two")});
        second.dat = Bytes(25, 'b');
        second.fti = cat({fti_record("All", 0, 5, 20), fti_record("All", 5, 5, 21),
                          fti_record("All", 10, 5, 22), fti_record("All", 15, 5, 23),
                          fti_record("john smith", 20, 5, 24)});
        second.xti = Bytes{0, 0x08, 0, 0, 0x04, 0, 0, 0, 0x04, 0x08};
        second.mix = cat({mix_record("9", 4, 1, 0), mix_record("7", 1, 1, 744)});
        second.inf_time = first.inf_time;
    }
};

TEST_F(AssembleTest, GroupsMessagesByAreaInAreaOrder) {
    const Example example;
    merge_package(example.first);
    merge_package(example.second);
    finish();

    // The second package's header (the last one), then 5, 7, 9; with equal
    // stamps area 9 keeps the first package's description.
    EXPECT_EQ(read_bytes(dest("INF")),
              cat({inf_header("John Smith", "", 0x32), inf_area("5", "one 5"),
                   inf_area("7", "two 7"), inf_area("9", "one 9")}));
    EXPECT_EQ(read_bytes(dest("MIX")), cat({mix_record("5", 3, 1, 0), mix_record("7", 1, 1, 558),
                                            mix_record("9", 6, 2, 744)}));
    // Package 2's texts lie 50 bytes on in the merged DAT.
    EXPECT_EQ(read_bytes(dest("FTI")),
              cat({fti_record("All", 0, 10, 10), fti_record("John Smith", 10, 10, 11),
                   fti_record("All", 20, 10, 12), fti_record("john smith", 70, 5, 24),
                   fti_record("All", 30, 10, 13), fti_record("JOHN SMITH", 40, 10, 14),
                   fti_record("All", 50, 5, 20), fti_record("All", 55, 5, 21),
                   fti_record("All", 60, 5, 22), fti_record("All", 65, 5, 23)}));
    // Package 1's index is built (records 1 and 4 personal), package 2's carried.
    EXPECT_EQ(read_bytes(dest("XTI")), (Bytes{0,    0, 0x04, 0,    0, 0, 0x04, 0x08, 0, 0,
                                              0x04, 0, 0,    0x08, 0, 0, 0x04, 0,    0, 0}));
    EXPECT_EQ(read_bytes(dest("DAT")), cat({Bytes(50, 'a'), Bytes(25, 'b')}));
    EXPECT_TRUE(run::g_run.area_list.nodes.empty());
    const std::string package_lines =
        ".Inf is Copied\n.Dat is Copied\n.Fti is Copied\n.Mix is Copied\n";
    EXPECT_EQ(log_text(), package_lines + ".Xti is not Found, Creat New One...\n.Xti is Copied\n" +
                              package_lines + ".Xti is Copied\n");
}

TEST_F(AssembleTest, WithoutXtiNoReaderIndexAnywhere) {
    run::g_run.switches.X = 0;
    const Example example;
    merge_package(example.first);
    EXPECT_FALSE(fs::exists(source("XTI")));
    merge_package(example.second);
    finish();
    EXPECT_FALSE(fs::exists(intermediate("XTI")));
    EXPECT_FALSE(fs::exists(dest("XTI")));
    EXPECT_EQ(read_bytes(dest("MIX")), cat({mix_record("5", 3, 1, 0), mix_record("7", 1, 1, 558),
                                            mix_record("9", 6, 2, 744)}));
    EXPECT_EQ(log_text().find("Xti"), std::string::npos);
}

TEST_F(AssembleTest, AreaWithoutMessagesIsListedButHasNoMixRecord) {
    Package package;
    package.inf = cat({inf_header("x", "", 1), area_records({"3", "7", "9"}, "a")});
    package.dat = Bytes(4, 'z');
    package.fti = cat({fti_record("All", 0, 2, 1), fti_record("All", 2, 2, 2)});
    package.mix =
        cat({mix_record("9", 0, 0, 0), mix_record("07", 1, 0, 0), mix_record("7", 1, 0, 186)});
    merge_package(package);
    finish();
    EXPECT_EQ(read_bytes(dest("INF")), package.inf);
    EXPECT_EQ(read_bytes(dest("MIX")), mix_record("7", 1, 0, 0));
    EXPECT_EQ(read_bytes(dest("FTI")), fti_record("All", 2, 2, 2));
    EXPECT_EQ(read_bytes(dest("XTI")), (Bytes{0, 0}));
}

TEST_F(AssembleTest, ProgressPairsOfTheAreaAndTableLoops) {
    Package package;
    package.inf = cat({inf_header("x", "", 1), area_records({"1", "2"}, "a")});
    package.dat = Bytes(3, 'z');
    package.fti =
        cat({fti_record("All", 0, 1, 1), fti_record("All", 1, 1, 2), fti_record("All", 2, 1, 3)});
    package.mix =
        cat({mix_record("1", 1, 0, 0), mix_record("2", 1, 0, 186), mix_record("1", 1, 0, 372)});
    merge_package(package);
    run::g_run.console_last_output.clear();
    ::testing::internal::CaptureStdout();
    finish();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "  0%,   0%\r  0%,  33%\r  0%,  66%\r 50%,   0%\r 50%,  33%\r 50%,  66%\r");
    EXPECT_EQ(read_bytes(dest("MIX")), cat({mix_record("1", 2, 0, 0), mix_record("2", 1, 0, 372)}));
}

// The lines the area-by-table double loop prints, less each line equal to the
// one before it.
std::string double_loop_lines(unsigned areas, unsigned entries) {
    std::string out;
    std::string last = "\n";
    for (unsigned d = 0; d < areas; ++d) {
        for (unsigned e = 0; e < entries; ++e) {
            const std::string line =
                run::format("%3u%%, %3u%%\r", 100 * d / areas, 100 * e / entries);
            if (line != last) out += line;
            last = line;
        }
    }
    return out;
}

TEST_F(AssembleTest, ProgressLinesMatchTheDoubleLoopForManyEntries) {
    struct Case {
        unsigned areas;
        unsigned entries;
    };
    const Case cases[] = {{1, 1}, {3, 1}, {7, 250}, {130, 3}, {3, 101}};
    for (const Case& c : cases) {
        run::reset_run_state();
        run::g_run.packet_id = k_id;
        for (const auto& entry : fs::directory_iterator(k_dest)) fs::remove(entry.path());
        Package package;
        package.inf = inf_header("x", "", 1);
        for (unsigned a = 0; a < c.areas; ++a) {
            const Bytes record = inf_area(std::to_string(a + 1), "a");
            package.inf.insert(package.inf.end(), record.begin(), record.end());
        }
        package.fti = fti_record("All", 0, 0, 1);
        for (unsigned e = 0; e < c.entries; ++e) {
            const Bytes record = mix_record(std::to_string(e % c.areas + 1), 1, 0, 0);
            package.mix.insert(package.mix.end(), record.begin(), record.end());
        }
        merge_package(package);
        run::g_run.console_last_output.clear();
        ::testing::internal::CaptureStdout();
        finish();
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), double_loop_lines(c.areas, c.entries))
            << c.areas << " x " << c.entries;
    }
}

}  // namespace
}  // namespace mgx_test
