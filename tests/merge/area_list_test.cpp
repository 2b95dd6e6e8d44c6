/*
 * Merges packages that hold nothing but an INF and checks the area list that builds up in
 * merging_. An area goes through three questions: which known area it is, by echo tag or by
 * number; which number it has from now on; and whose description stays. The package merged last
 * decides the numbers and the header, while the newest stamp decides the description. An area's
 * index is given once, at its creation, and survives a change of number. Tests that loop over
 * cases call restart() for an empty list, but the log keeps growing.
 */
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

// The system name is what differs between packages here, so a comparison of headers shows which
// package the merged one came from.
testsupport::InfHeaderRecord header_named(const std::string& system) {
    return {.login = "John Smith", .system_name = system};
}

// An area record of an INF: its echo tag is AREA<number> unless one is given.
struct Listed {
    std::string number;
    std::string title;
    // Unset and empty are different: unset gives AREA and the number, while an empty string gives
    // an area without a tag, which is matched by its number.
    std::optional<std::string> tag{};
};

// A package that holds only its INF, with these areas.
testsupport::FileSet inf_only(const std::vector<Listed>& areas, const std::string& system) {
    testsupport::RawPacket package{.inf = testsupport::inf_header(header_named(system))};
    for (const Listed& area : areas) {
        const Bytes record =
            testsupport::inf_area({.number = area.number,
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
    // Stays empty unless nodes_of is asked for tags, so expected nodes may leave it out.
    std::string tag{};
    bool operator==(const NodeView&) const = default;
};
std::vector<NodeView> nodes_of(const merge::MergeState& merging, bool with_tags = false) {
    std::vector<NodeView> out;
    for (const auto& [key, node] : merging.area_list.nodes) {
        // The number is decoded from the stored record, not derived from the key, so a node whose
        // record disagrees with its key would be noticed.
        const testsupport::InfAreaRecord area = testsupport::decode_inf_area(node.area);
        out.push_back({key, node.index, area.number, area.title, with_tags ? area.echotag : ""});
    }
    return out;
}

// Area 7 comes last and gets index 2, yet stands between 5 and 9. Indexes must not follow the sort
// order, since entries for MIX records already merged refer to them.
TEST_F(AreaListTest, KeepsKeyOrderAndGivesIndexesInCreationOrder) {
    merge(inf_only({{"5", "five"}, {"9", "nine"}}, "one"));
    merge(inf_only({{"7", "seven"}}, "two"));
    const std::vector<NodeView> expected = {
        {5, 0, "5", "five"}, {7, 2, "7", "seven"}, {9, 1, "9", "nine"}};
    EXPECT_EQ(nodes_of(merging_), expected);
    EXPECT_EQ(merging_.area_count, 3);
}

// On a tie the first description stays, so a replacement needs a stamp that is really newer.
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
        // The age is negated: -48 * 3600 becomes a stamp 48 hours after the first one.
        merge(inf_only({{"12", "second"}}, "two"), stamp_time(-c.second_package_age));
        ASSERT_EQ(nodes_of(merging_).size(), 1u) << c.name;
        EXPECT_EQ(nodes_of(merging_)[0].title, c.kept) << c.name;
        // A new description does not make a new area; the index is still the one given by the
        // first package.
        EXPECT_EQ(nodes_of(merging_)[0].index, 0u) << c.name;
        // The header is the last package's whatever its stamp.
        EXPECT_EQ(Bytes(merging_.inf_header.begin(), merging_.inf_header.end()),
                  testsupport::inf_header(header_named("two")))
            << c.name;
    }
}

// The key is the number's value in 16 bits, and a text that is no number gives 0. Both packages
// use the same tags, because the default ones, such as AREA7 and AREA07, would name different
// areas.
TEST_F(AreaListTest, TextsWithOneKeyShareANode) {
    merge(
        inf_only({{"7", "a", "SEVEN"}, {"A1", "b", "ZERO"}, {"1", "c", "ONE"}, {"12", "d"}}, "one"),
        stamp_time(-86400));
    // 07 = 7, B2 = A1 = 0, 65537 = 1 (mod 65536); 12 listed twice changes nothing.
    merge(inf_only({{"07", "e", "SEVEN"},
                    {"B2", "f", "ZERO"},
                    {"65537", "g", "ONE"},
                    {"12", "h"},
                    {"12", "i"}},
                   "two"));
    // The newer texts and titles have replaced the old ones, but the indexes still show the order
    // of the first package: 7, A1, 1, 12. For the doubled 12 the first entry, h, stays, as its
    // twin has the same stamp.
    const std::vector<NodeView> expected = {
        {0, 1, "B2", "f"}, {1, 2, "65537", "g"}, {7, 0, "07", "e"}, {12, 3, "12", "h"}};
    EXPECT_EQ(nodes_of(merging_), expected);
    EXPECT_EQ(merging_.area_count, 4);
}

TEST_F(AreaListTest, TextLookupFollowsANewerDescription) {
    merge(inf_only({{"7", "old", "SEVEN"}}, "one"), stamp_time(-86400));
    merge(inf_only({{"07", "new", "SEVEN"}}, "two"));
    const auto& by_text = merging_.area_list.by_text;
    // The old spelling has to leave the map, or MIX records that use it would still find the area.
    EXPECT_EQ(by_text.count("7"), 0u);
    ASSERT_EQ(by_text.count("07"), 1u);
    EXPECT_EQ(by_text.at("07"), 7);
    EXPECT_EQ(by_text.size(), 1u);
}

// The lines of the log from `from` on that tell of an area leaving its number.
std::vector<std::string> move_lines(const std::string& log, std::size_t from) {
    std::vector<std::string> lines;
    std::size_t at = from;
    while (at < log.size()) {
        const std::size_t end = log.find('\n', at);
        const std::string line = log.substr(at, end - at);
        // A search backwards from position 0 can match only there, so this tests how the line
        // begins.
        if (line.rfind("Area ", 0) == 0) lines.push_back(line);
        // A last line without a line break ends the loop here; end + 1 would wrap to 0 and start
        // over.
        at = end == std::string::npos ? log.size() : end + 1;
    }
    return lines;
}

// Boards that number their areas by their place in the board's list: an area
// is the one of its echo tag, wherever the package puts it, and the package
// merged last gives the numbers. Every package is a day newer than the one
// before unless its age says otherwise.
TEST_F(AreaListTest, AreasFollowTheirEchoTagsToTheNumbersOfTheLastPackage) {
    struct Package {
        std::vector<Listed> areas;
        long long age_days = 0;  // days before the first package
    };
    struct Case {
        const char* name;
        std::vector<Package> packages;
        // Compared with tags, because a newer description may bring another spelling of the tag or
        // an empty one.
        std::vector<NodeView> nodes;
        // In the order they are logged, which in these cases follows the old numbers; empty when
        // no area moves.
        std::vector<std::string> moves;
    };
    // In the insertion case COMP.LANG.C goes from 2 to 3 and keeps index 1, while NEW takes number
    // 2 with the next free index, 3. When an area changes its number but keeps its older
    // description, the number in the stored record is rewritten too, as titles a and b show in the
    // case of the older package.
    const std::vector<Case> cases = {
        {"agreeing numbers and tags",
         {{{{"1", "a", "A"}, {"2", "b", "B"}}},
          {{{"1", "a2", "A"}, {"2", "b2", "B"}, {"3", "c", "C"}}}},
         {{1, 0, "1", "a2", "A"}, {2, 1, "2", "b2", "B"}, {3, 2, "3", "c", "C"}},
         {}},
        {"an area inserted, a tag in another case",
         {{{{"1", "a", "LOCAL"}, {"2", "b", "COMP.LANG.C"}, {"3", "c", "QUIET"}}},
          {{{"1", "a2", "LOCAL"},
            {"2", "n", "NEW"},
            {"3", "b2", "comp.lang.c"},
            {"4", "c2", "QUIET"}}}},
         {{1, 0, "1", "a2", "LOCAL"},
          {2, 3, "2", "n", "NEW"},
          {3, 1, "3", "b2", "comp.lang.c"},
          {4, 2, "4", "c2", "QUIET"}},
         {"Area 2 (comp.lang.c) is now area 3", "Area 3 (QUIET) is now area 4"}},
        // B keeps its own record; 1 is free once A has left it.
        {"an area removed, its number given to another",
         {{{{"1", "a", "A"}, {"2", "b", "B"}, {"3", "c", "C"}}},
          {{{"2", "c2", "C"}, {"3", "a2", "A"}}}},
         {{1, 1, "1", "b", "B"}, {2, 2, "2", "c2", "C"}, {3, 0, "3", "a2", "A"}},
         {"Area 1 (A) is now area 3", "Area 2 (B) is now area 1", "Area 3 (C) is now area 2"}},
        {"two areas trade numbers",
         {{{{"1", "a", "A"}, {"2", "b", "B"}}}, {{{"1", "b2", "B"}, {"2", "a2", "A"}}}},
         {{1, 1, "1", "b2", "B"}, {2, 0, "2", "a2", "A"}},
         {"Area 1 (A) is now area 2", "Area 2 (B) is now area 1"}},
        // The older package gives the numbers; the newer one keeps the descriptions.
        {"an older package renumbers",
         {{{{"1", "a", "A"}, {"2", "b", "B"}}},
          {{{"1", "n", "N"}, {"2", "a2", "A"}, {"3", "b2", "B"}}, 2}},
         {{1, 2, "1", "n", "N"}, {2, 0, "2", "a", "A"}, {3, 1, "3", "b", "B"}},
         {"Area 1 (A) is now area 2", "Area 2 (B) is now area 3"}},
        {"an empty tag is matched by number",
         {{{{"1", "x", ""}, {"2", "b", "B"}, {"5", "f", "FIVE"}}},
          {{{"1", "y", ""}, {"2", "n", "NEW"}, {"3", "b2", "B"}, {"5", "f2", ""}}}},
         {{1, 0, "1", "y", ""},
          {2, 3, "2", "n", "NEW"},
          {3, 1, "3", "b2", "B"},
          {5, 2, "5", "f2", ""}},
         {"Area 2 (B) is now area 3"}},
        // DUP twice in one INF, then once in a package while two areas carry it.
        {"a duplicated tag is matched by number",
         {{{{"1", "p", "DUP"}, {"2", "q", "DUP"}, {"3", "c", "C"}}},
          {{{"1", "p2", "DUP"}, {"2", "q2", "dup"}, {"3", "n", "NEW"}, {"4", "c2", "C"}}},
          {{{"7", "r", "DUP"}}}},
         {{1, 0, "1", "p2", "DUP"},
          {2, 1, "2", "q2", "dup"},
          {3, 3, "3", "n", "NEW"},
          {4, 2, "4", "c2", "C"},
          {7, 4, "7", "r", "DUP"}},
         {"Area 3 (C) is now area 4"}},
    };
    for (const Case& c : cases) {
        restart();
        // The log still holds the lines of earlier cases after a restart, so this case reads on
        // from here.
        const std::size_t log_from = log_text().size();
        for (std::size_t p = 0; p < c.packages.size(); ++p) {
            // Package 1 with age 0 gives -86400, a day newer than package 0; with age 2 it gives
            // +86400, a day older, although it is merged later.
            const long long age = 86400 * (c.packages[p].age_days - static_cast<long long>(p));
            merge(inf_only(c.packages[p].areas, "day " + std::to_string(p)), stamp_time(-age));
        }
        EXPECT_EQ(nodes_of(merging_, true), c.nodes) << c.name;
        EXPECT_EQ(move_lines(log_text(), log_from), c.moves) << c.name;
        EXPECT_EQ(merging_.area_count, c.nodes.size()) << c.name;
    }
}

// The header and the stamp are set even when no area follows them.
TEST_F(AreaListTest, HeaderOnlyInfSetsHeaderAndStampAndAddsNoArea) {
    merge(inf_only({}, "seven"));
    EXPECT_TRUE(nodes_of(merging_).empty());
    EXPECT_EQ(Bytes(merging_.inf_header.begin(), merging_.inf_header.end()),
              testsupport::inf_header(header_named("seven")));
    EXPECT_NE(merging_.inf_stamp.date, 0);
}

// Ten records give ten figures; two records and 40 more bytes give three, so the partial record is
// shown but adds no area.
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
        for (std::size_t i = 0; i < c.records; ++i)
            areas.push_back({std::to_string(i + 1), "area"});
        testsupport::FileSet package = inf_only(areas, "one");
        Bytes& inf = package.at("MYBBS.INF");
        // Filled with digits, so that the partial record would show up as an area if it were read
        // as one.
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
