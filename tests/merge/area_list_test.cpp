#include "merge/area_list.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "run/options.h"
#include "support/packet_records.h"
#include "support/packet_steps.h"

namespace {

using testsupport::Bytes;
using testsupport::stamp_time;

class AreaListTest : public testsupport::PacketSteps {};

testsupport::InfHeaderRecord header_named(const std::string& system) {
    return {.login = "John Smith", .system_name = system};
}

// An area record of an INF: its echo tag is AREA<number> unless one is given.
struct Listed {
    std::string number;
    std::string title;
    std::optional<std::string> tag{};
};

// A package that holds only its INF, with these areas.
testsupport::FileSet inf_only(const std::vector<Listed>& areas, const std::string& system) {
    testsupport::RawPacket package{.inf = testsupport::inf_header(header_named(system))};
    for (const Listed& area : areas) {
        const Bytes record = testsupport::inf_area({.number = area.number,
                                                    .echotag = area.tag.value_or("AREA" + area.number),
                                                    .title = area.title,
                                                    .flags = 0x0028});
        package.inf.insert(package.inf.end(), record.begin(), record.end());
    }
    return package.files();
}

// (key, index, number, title, echo tag) of every node in list order.
struct NodeView {
    unsigned key;
    unsigned index;
    std::string number;
    std::string title;
    std::string tag{};
    bool operator==(const NodeView&) const = default;
};
std::vector<NodeView> nodes_of(const merge::MergeState& merging, bool with_tags = false) {
    std::vector<NodeView> out;
    for (const auto& [key, node] : merging.area_list.nodes) {
        const testsupport::InfAreaRecord area = testsupport::decode_inf_area(node.area);
        out.push_back({key, node.index, area.number, area.title, with_tags ? area.echotag : ""});
    }
    return out;
}

TEST_F(AreaListTest, KeepsKeyOrderAndGivesIndexesInCreationOrder) {
    merge(inf_only({{"5", "five"}, {"9", "nine"}}, "one"));
    merge(inf_only({{"7", "seven"}}, "two"));
    const std::vector<NodeView> expected = {
        {5, 0, "5", "five"}, {7, 2, "7", "seven"}, {9, 1, "9", "nine"}};
    EXPECT_EQ(nodes_of(merging_), expected);
    EXPECT_EQ(merging_.area_count, 3);
}

TEST_F(AreaListTest, NewerStampWinsTheDescriptionEqualOrOlderKeepsIt) {
    struct Case {
        const char* name;
        int second_package_age;  // seconds before the first package's INF
        const char* kept;
    };
    const Case cases[] = {
        {"newer", -48 * 3600, "second"},
        {"equal", 0, "first"},
        {"older", 48 * 3600, "first"},
    };
    for (const Case& c : cases) {
        restart();
        merge(inf_only({{"12", "first"}}, "one"), stamp_time(0));
        merge(inf_only({{"12", "second"}}, "two"), stamp_time(-c.second_package_age));
        ASSERT_EQ(nodes_of(merging_).size(), 1u) << c.name;
        EXPECT_EQ(nodes_of(merging_)[0].title, c.kept) << c.name;
        EXPECT_EQ(nodes_of(merging_)[0].index, 0u) << c.name;
        // The header is the last package's whatever its stamp.
        EXPECT_EQ(Bytes(merging_.inf_header.begin(), merging_.inf_header.end()),
                  testsupport::inf_header(header_named("two")))
            << c.name;
    }
}

TEST_F(AreaListTest, TextsWithOneKeyShareANode) {
    merge(inf_only({{"7", "a", "SEVEN"}, {"A1", "b", "ZERO"}, {"1", "c", "ONE"}, {"12", "d"}},
                   "one"),
          stamp_time(-86400));
    // 07 = 7, B2 = A1 = 0, 65537 = 1 (mod 65536); 12 listed twice changes nothing.
    merge(inf_only({{"07", "e", "SEVEN"},
                    {"B2", "f", "ZERO"},
                    {"65537", "g", "ONE"},
                    {"12", "h"},
                    {"12", "i"}},
                   "two"));
    const std::vector<NodeView> expected = {
        {0, 1, "B2", "f"}, {1, 2, "65537", "g"}, {7, 0, "07", "e"}, {12, 3, "12", "h"}};
    EXPECT_EQ(nodes_of(merging_), expected);
    EXPECT_EQ(merging_.area_count, 4);
}

TEST_F(AreaListTest, TextLookupFollowsANewerDescription) {
    merge(inf_only({{"7", "old", "SEVEN"}}, "one"), stamp_time(-86400));
    merge(inf_only({{"07", "new", "SEVEN"}}, "two"));
    const auto& by_text = merging_.area_list.by_text;
    EXPECT_EQ(by_text.count("7"), 0u);
    ASSERT_EQ(by_text.count("07"), 1u);
    EXPECT_EQ(by_text.at("07"), 7);
    EXPECT_EQ(by_text.size(), 1u);
}

TEST_F(AreaListTest, HeaderOnlyInfSetsHeaderAndStampAndAddsNoArea) {
    merge(inf_only({}, "seven"));
    EXPECT_TRUE(nodes_of(merging_).empty());
    EXPECT_EQ(Bytes(merging_.inf_header.begin(), merging_.inf_header.end()),
              testsupport::inf_header(header_named("seven")));
    EXPECT_NE(merging_.inf_stamp.date, 0);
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
        restart();
        std::vector<Listed> areas;
        for (std::size_t i = 0; i < c.records; ++i) areas.push_back({std::to_string(i + 1), "area"});
        testsupport::FileSet package = inf_only(areas, "one");
        Bytes& inf = package.at("MYBBS.INF");
        inf.resize(inf.size() + c.extra_bytes, '9');
        const packages::UnpackedPackage unpacked = unpack(package);
        EXPECT_EQ(
            testsupport::console_of([&] { merge::merge_package_areas(unpacked.files, merging_); }),
            c.console);
        EXPECT_EQ(nodes_of(merging_).size(), c.records);
    }
    EXPECT_EQ(log_text(), ".Inf is Copied\n.Inf is Copied\n");
}

}  // namespace
