// The limits of the 16-bit structures: areas, MIX records and message counts.
#include <gtest/gtest.h>

#include <string>

#include "packet_builder.h"
#include "run/run_state.h"

namespace mgx_test {
namespace {

class LimitsDeathTest : public MergeTest {};

// An INF listing areas 0 to count - 1.
Package many_areas(unsigned count) {
    Package package;
    package.inf = inf_header("x", "", 1);
    package.inf.reserve(1230 + std::size_t{count} * 80);
    for (unsigned a = 0; a < count; ++a) {
        const Bytes record = inf_area(std::to_string(a), "");
        package.inf.insert(package.inf.end(), record.begin(), record.end());
    }
    return package;
}

// One area with `records` MIX records of one message each, all on one header.
Package many_mix_records(unsigned records) {
    Package package;
    package.inf = cat({inf_header("x", "", 1), inf_area("1", "one")});
    package.dat = Bytes{'t'};
    package.fti = fti_record("All", 0, 1, 1);
    package.mix.reserve(std::size_t{records} * 14);
    const Bytes record = mix_record("1", 1, 0, 0);
    for (unsigned r = 0; r < records; ++r)
        package.mix.insert(package.mix.end(), record.begin(), record.end());
    return package;
}

std::string fatal_line(const char* message, unsigned code) {
    return std::string("MGX: ") + message + ", Return Code = " + std::to_string(code) + "\n";
}

bool log_ends_with(const std::string& line) {
    const std::string log = read_text("MGX.LOG");
    return log.size() >= line.size() &&
           log.compare(log.size() - line.size(), line.size(), line) == 0;
}

TEST_F(LimitsDeathTest, AreaCountUpTo65530) {
    merge_package(many_areas(65530));
    EXPECT_EQ(run::g_run.area_count, 65530);
    EXPECT_EXIT(merge_package(many_areas(65531)), ::testing::ExitedWithCode(245), "");
    EXPECT_TRUE(log_ends_with(fatal_line("Too Many Area to merge", 245)));
}

TEST_F(LimitsDeathTest, MixEntriesUpTo65516) {
    run::g_run.switches.X = 0;
    merge_package(many_mix_records(65516));
    EXPECT_EQ(run::g_run.area_index_table.size(), 65516);
    EXPECT_EXIT(merge_package(many_mix_records(1)), ::testing::ExitedWithCode(247), "");
    EXPECT_TRUE(log_ends_with(fatal_line("Too Many Mix Record to Merge", 247)));
}

TEST_F(LimitsDeathTest, OnePackageReachesTheMixEntryLimit) {
    run::g_run.switches.X = 0;
    EXPECT_EXIT(merge_package(many_mix_records(65517)), ::testing::ExitedWithCode(247), "");
    EXPECT_TRUE(log_ends_with(fatal_line("Too Many Mix Record to Merge", 247)));
}

TEST_F(LimitsDeathTest, AreaOfMoreThan65535MessagesEndsTheAssembly) {
    // Two records of 32768 messages over one FTI of 32768 headers: 65536 in all.
    Package package;
    package.inf = cat({inf_header("x", "", 1), inf_area("1", "one")});
    package.dat = Bytes{'t'};
    const Bytes header = fti_record("All", 0, 1, 1);
    for (int i = 0; i < 32768; ++i)
        package.fti.insert(package.fti.end(), header.begin(), header.end());
    package.mix = cat({mix_record("1", 32768, 0, 0), mix_record("1", 32767, 0, 0)});
    run::g_run.switches.X = 0;
    merge_package(package);
    // 65535 messages still fit in one record.
    finish();
    const Bytes merged = read_bytes(dest("MIX"));
    EXPECT_EQ(merged, mix_record("1", 65535, 0, 0));

    run::reset_run_state();
    run::g_run.packet_id = k_id;
    run::g_run.switches.X = 0;
    for (const auto& entry : fs::directory_iterator(k_dest)) fs::remove(entry.path());
    package.mix = cat({mix_record("1", 32768, 0, 0), mix_record("1", 32768, 0, 0)});
    merge_package(package);
    EXPECT_EXIT(finish(), ::testing::ExitedWithCode(248), "");
    EXPECT_TRUE(log_ends_with(fatal_line("Too Many Message in Area", 248)));
}

TEST_F(LimitsDeathTest, PersonalCountPast65535EndsTheRun) {
    for (const bool single_area : {false, true}) {
        run::reset_run_state();
        run::g_run.packet_id = k_id;
        if (single_area) {
            run::g_run.switches.A = 1;
            run::g_run.single_area_mix.area_number[0] = '1';
        }
        Package package;
        package.inf = cat({inf_header("x", "", 1), inf_area("1", "one")});
        package.dat = Bytes{'t'};
        package.fti = fti_record("x", 0, 1, 1);
        package.mix = cat({mix_record("1", 1, 40000, 0), mix_record("1", 1, 30000, 0)});
        if (single_area) {
            EXPECT_EXIT(merge_package(package), ::testing::ExitedWithCode(248), "");
        } else {
            merge_package(package);
            EXPECT_EXIT(finish(), ::testing::ExitedWithCode(248), "");
        }
        EXPECT_TRUE(log_ends_with(fatal_line("Too Many Message in Area", 248))) << single_area;
    }
}

}  // namespace
}  // namespace mgx_test
