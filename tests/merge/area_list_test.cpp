#include "merge/area_list.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "packet_builder.h"
#include "run/run_state.h"

namespace mgx_test {
namespace {

using namespace std::chrono_literals;

class AreaListTest : public MergeTest {};

Package inf_only(const std::vector<std::pair<std::string, std::string>>& areas, std::uint8_t fill) {
    Package package;
    package.inf = inf_header("John Smith", "", fill);
    for (const auto& [number, description] : areas) {
        const Bytes record = inf_area(number, description);
        package.inf.insert(package.inf.end(), record.begin(), record.end());
    }
    return package;
}

// (key, index, description) of every node in list order.
struct NodeView {
    unsigned key;
    unsigned index;
    std::string number;
    std::string description;
    bool operator==(const NodeView&) const = default;
};
std::vector<NodeView> nodes() {
    std::vector<NodeView> out;
    for (const auto& [key, node] : run::g_run.area_list.nodes) {
        std::string number(node.area.begin(), node.area.begin() + 6);
        number.resize(number.find('\0') == std::string::npos ? 6 : number.find('\0'));
        std::string description(node.area.begin() + 6, node.area.end());
        description.resize(description.find('\0'));
        out.push_back({key, node.index, number, description});
    }
    return out;
}

TEST_F(AreaListTest, KeepsKeyOrderAndGivesIndexesInCreationOrder) {
    merge_package(inf_only({{"5", "five"}, {"9", "nine"}}, 1));
    merge_package(inf_only({{"7", "seven"}}, 2));
    const std::vector<NodeView> expected = {
        {5, 0, "5", "five"}, {7, 2, "7", "seven"}, {9, 1, "9", "nine"}};
    EXPECT_EQ(nodes(), expected);
    EXPECT_EQ(run::g_run.area_count, 3);
}

TEST_F(AreaListTest, NewerStampWinsTheDescriptionEqualOrOlderKeepsIt) {
    struct Case {
        const char* name;
        std::chrono::hours second_package_age;  // relative to the first package's INF
        const char* kept;
    };
    const Case cases[] = {
        {"newer", -48h, "second"},
        {"equal", 0h, "first"},
        {"older", 48h, "first"},
    };
    for (const Case& c : cases) {
        run::reset_run_state();
        run::g_run.packet_id = k_id;
        const auto first_time = fs::file_time_type::clock::now() - 24h * 10;
        Package first = inf_only({{"12", "first"}}, 1);
        first.inf_time = first_time;
        Package second = inf_only({{"12", "second"}}, 2);
        second.inf_time = first_time - c.second_package_age;
        merge_package(first);
        merge_package(second);
        ASSERT_EQ(nodes().size(), 1u) << c.name;
        EXPECT_EQ(nodes()[0].description, c.kept) << c.name;
        EXPECT_EQ(nodes()[0].index, 0u) << c.name;
        // The header is the last package's whatever its stamp.
        EXPECT_EQ(run::g_run.inf_header[0], 2) << c.name;
        EXPECT_EQ(run::g_run.inf_header[1229], 2) << c.name;
    }
}

TEST_F(AreaListTest, TextsWithOneKeyShareANode) {
    Package older = inf_only({{"7", "a"}, {"A1", "b"}, {"1", "c"}, {"12", "d"}}, 1);
    older.inf_time -= 24h;
    merge_package(older);
    // 07 = 7, B2 = A1 = 0, 65537 = 1 (mod 65536); 12 listed twice changes nothing.
    merge_package(
        inf_only({{"07", "e"}, {"B2", "f"}, {"65537", "g"}, {"12", "h"}, {"12", "i"}}, 2));
    const std::vector<NodeView> expected = {
        {0, 1, "B2", "f"}, {1, 2, "65537", "g"}, {7, 0, "07", "e"}, {12, 3, "12", "h"}};
    EXPECT_EQ(nodes(), expected);
    EXPECT_EQ(run::g_run.area_count, 4);
}

TEST_F(AreaListTest, TextLookupFollowsANewerDescription) {
    Package older = inf_only({{"7", "old"}}, 1);
    older.inf_time -= 24h;
    merge_package(older);
    merge_package(inf_only({{"07", "new"}}, 2));
    const auto& by_text = run::g_run.area_list.by_text;
    EXPECT_EQ(by_text.count("7"), 0u);
    ASSERT_EQ(by_text.count("07"), 1u);
    EXPECT_EQ(by_text.at("07"), 7);
    EXPECT_EQ(by_text.size(), 1u);
}

TEST_F(AreaListTest, HeaderOnlyInfSetsHeaderAndStampAndAddsNoArea) {
    Package package = inf_only({}, 7);
    merge_package(package);
    EXPECT_TRUE(nodes().empty());
    EXPECT_EQ(run::g_run.inf_header[0], 7);
    EXPECT_NE(run::g_run.inf_stamp.date, 0);
}

TEST_F(AreaListTest, ProgressFiguresAndTrailingPartialRecord) {
    struct Case {
        std::size_t records;
        std::size_t extra_bytes;
        const char* console;
    };
    const Case cases[] = {
        {10, 0, "61%\r65%\r69%\r73%\r77%\r81%\r85%\r89%\r93%\r97%\r.Inf is Copied\n"},
        {2, 40, "87%\r92%\r98%\r.Inf is Copied\n"},
    };
    for (const Case& c : cases) {
        run::reset_run_state();
        run::g_run.packet_id = k_id;
        Package package = inf_only({}, 0);
        for (std::size_t i = 0; i < c.records; ++i) {
            const Bytes record = inf_area(std::to_string(i + 1), "area");
            package.inf.insert(package.inf.end(), record.begin(), record.end());
        }
        package.inf.resize(package.inf.size() + c.extra_bytes, '9');
        unpack(package);
        run::g_run.console_last_output.clear();
        ::testing::internal::CaptureStdout();
        merge::merge_package_areas(unpacked_files());
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.console);
        EXPECT_EQ(nodes().size(), c.records);
    }
    EXPECT_EQ(log_text(), ".Inf is Copied\n.Inf is Copied\n");
}

}  // namespace
}  // namespace mgx_test
