/*
 * Merges packages and then assembles them: the headers that the intermediate files hold in package
 * order are regrouped by area, in the order of the area list. Each area with messages ends up with
 * one MIX record, whose counts are sums and whose offset points to the first of its headers in the
 * new FTI; the XTI is rearranged along with it. All merge calls must come before assemble(), which
 * empties the area list. The progress tests compare the console with a plain loop over areas and
 * MIX records.
 */
#include "merge/assemble.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run/log.h"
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

class AssembleTest : public testsupport::PacketSteps {};

// The tag goes into each title, so the assembled INF shows which package a description came from.
Bytes inf_of(const std::string& system, const std::vector<std::string>& numbers,
             const std::string& tag) {
    Bytes inf = testsupport::inf_header({.login = "John Smith", .system_name = system});
    for (const std::string& number : numbers) {
        const Bytes record = testsupport::area_record(number, tag + " " + number);
        inf.insert(inf.end(), record.begin(), record.end());
    }
    return inf;
}

// Package 1: 3 messages in area 5, then 2 in area 9. Package 2: 4 in area 9,
// then 1 in area 7 (its MIX lists 9 first). Both INFs have the same stamp.
struct Example {
    // The second MIX record starts after three headers, at 3 * 186 = 558.
    RawPacket first{
        .inf = inf_of("one", {"5", "9"}, "one"),
        .mix = joined({mix_record({"5", 3, 1, 0}), mix_record({"9", 2, 1, 558})}),
        .fti = joined({header_record("All", 0, 10, 10), header_record("John Smith", 10, 10, 11),
                       header_record("All", 20, 10, 12), header_record("All", 30, 10, 13),
                       header_record("JOHN SMITH", 40, 10, 14)}),
        .dat = Bytes(50, 'a')};
    // Area 7 starts after four headers, at 4 * 186 = 744. The flags in this index differ from what
    // a rebuild would give, so a carried index can be told from a built one.
    RawPacket second{
        .inf = inf_of("two", {"7", "9"}, "two"),
        .mix = joined({mix_record({"9", 4, 1, 0}), mix_record({"7", 1, 1, 744})}),
        .fti = joined({header_record("All", 0, 5, 20), header_record("All", 5, 5, 21),
                       header_record("All", 10, 5, 22), header_record("All", 15, 5, 23),
                       header_record("john smith", 20, 5, 24)}),
        .dat = Bytes(25, 'b'),
        .xti = Bytes{0, 0x08, 0, 0, 0x04, 0, 0, 0, 0x04, 0x08}};
};

// Within an area the messages keep the order of the packages, and within a package the order of
// its FTI.
TEST_F(AssembleTest, GroupsMessagesByAreaInAreaOrder) {
    const Example example;
    merge(example.first.files());
    merge(example.second.files());
    assemble();

    // The second package's header (the last one), then 5, 7, 9; with equal
    // stamps area 9 keeps the first package's description.
    EXPECT_EQ(
        read_file(dest("INF")),
        joined({testsupport::inf_header({.login = "John Smith", .system_name = "two"}),
                testsupport::area_record("5", "one 5"), testsupport::area_record("7", "two 7"),
                testsupport::area_record("9", "one 9")}));
    // Area 9 has 2 + 4 = 6 messages and second counts 1 + 1 = 2. It starts after the three headers
    // of area 5 and the one of area 7, at 4 * 186 = 744.
    EXPECT_EQ(read_file(dest("MIX")),
              joined({mix_record({"5", 3, 1, 0}), mix_record({"7", 1, 1, 558}),
                      mix_record({"9", 6, 2, 744})}));
    // Package 2's texts lie 50 bytes on in the merged DAT.
    EXPECT_EQ(read_file(dest("FTI")),
              joined({header_record("All", 0, 10, 10), header_record("John Smith", 10, 10, 11),
                      header_record("All", 20, 10, 12), header_record("john smith", 70, 5, 24),
                      header_record("All", 30, 10, 13), header_record("JOHN SMITH", 40, 10, 14),
                      header_record("All", 50, 5, 20), header_record("All", 55, 5, 21),
                      header_record("All", 60, 5, 22), header_record("All", 65, 5, 23)}));
    // Package 1's index is built (records 1 and 4 personal), package 2's carried.
    EXPECT_EQ(read_file(dest("XTI")), (Bytes{0,    0, 0x04, 0,    0, 0, 0x04, 0x08, 0, 0,
                                             0x04, 0, 0,    0x08, 0, 0, 0x04, 0,    0, 0}));
    EXPECT_EQ(read_file(dest("DAT")), joined({Bytes(50, 'a'), Bytes(25, 'b')}));
    EXPECT_TRUE(merging_.area_list.nodes.empty());
    const std::string package_lines =
        ".Inf is Copied\n.Dat is Copied\n.Fti is Copied\n.Mix is Copied\n";
    // The log ends with the last package, so assembling adds no line of its own.
    EXPECT_EQ(log_text(), package_lines + ".Xti is not Found, Creat New One...\n.Xti is Copied\n" +
                              package_lines + ".Xti is Copied\n");
    expect_model_agrees();
}

// With X off an index is neither built for the first package nor carried from the second, which
// brings one.
TEST_F(AssembleTest, WithoutXtiNoReaderIndexAnywhere) {
    options_.switches.X = 0;
    const Example example;
    merge(example.first.files());
    // Checked before the second merge, whose package has an XTI of its own that would lie in the
    // source directory.
    EXPECT_FALSE(fs::exists(source("XTI")));
    merge(example.second.files());
    assemble();
    EXPECT_FALSE(fs::exists(intermediate("XTI")));
    EXPECT_FALSE(fs::exists(dest("XTI")));
    EXPECT_EQ(read_file(dest("MIX")),
              joined({mix_record({"5", 3, 1, 0}), mix_record({"7", 1, 1, 558}),
                      mix_record({"9", 6, 2, 744})}));
    EXPECT_EQ(log_text().find("Xti"), std::string::npos);
    expect_model_agrees();
}

// The INF keeps all three areas, although area 3 has no MIX record and those of 9 and 07 are
// dropped.
TEST_F(AssembleTest, AreaWithoutMessagesIsListedButHasNoMixRecord) {
    const RawPacket package{
        .inf = inf_of("x", {"3", "7", "9"}, "a"),
        .mix = joined({mix_record({"9", 0, 0, 0}), mix_record({"07", 1, 0, 0}),
                       mix_record({"7", 1, 0, 186})}),
        .fti = joined({header_record("All", 0, 2, 1), header_record("All", 2, 2, 2)}),
        .dat = Bytes(4, 'z')};
    merge(package.files());
    assemble();
    EXPECT_EQ(read_file(dest("INF")), package.inf);
    // The offset falls from 186 to 0, because the first header belongs to the dropped record 07
    // and is not copied.
    EXPECT_EQ(read_file(dest("MIX")), mix_record({"7", 1, 0, 0}));
    EXPECT_EQ(read_file(dest("FTI")), header_record("All", 2, 2, 2));
    EXPECT_EQ(read_file(dest("XTI")), (Bytes{0, 0}));
    expect_model_agrees();
}

// The first figure is the area's place among the areas, the second the MIX record's place in the
// table: 0, 33 and 66 for three records, once for each of the two areas.
TEST_F(AssembleTest, ProgressPairsOfTheAreaAndTableLoops) {
    const RawPacket package{
        .inf = inf_of("x", {"1", "2"}, "a"),
        .mix = joined({mix_record({"1", 1, 0, 0}), mix_record({"2", 1, 0, 186}),
                       mix_record({"1", 1, 0, 372})}),
        .fti = joined({header_record("All", 0, 1, 1), header_record("All", 1, 1, 2),
                       header_record("All", 2, 1, 3)}),
        .dat = Bytes(3, 'z')};
    merge(package.files());
    EXPECT_EQ(testsupport::console_of([&] { assemble(); }),
              "  0%,   0%\r  0%,  33%\r  0%,  66%\r 50%,   0%\r 50%,  33%\r 50%,  66%\r");
    // The two records of area 1 become one with count 2, so area 2 starts at 2 * 186 = 372.
    EXPECT_EQ(read_file(dest("MIX")),
              joined({mix_record({"1", 2, 0, 0}), mix_record({"2", 1, 0, 372})}));
    expect_model_agrees();
}

// The lines the area-by-table double loop prints, less each line equal to the
// one before it.
std::string double_loop_lines(unsigned areas, unsigned entries) {
    std::string out;
    // Can't equal a formatted line, as those end in a carriage return, so the first line is kept.
    std::string last = "\n";
    for (unsigned d = 0; d < areas; ++d) {
        for (unsigned e = 0; e < entries; ++e) {
            const std::string line =
                run::format("%3u%%, %3u%%\r", 100 * d / areas, 100 * e / entries);
            // Compares with the line just before, not with all earlier ones. With 130 areas and 3
            // records the lines for 0% come twice, since areas 0 and 1 both round down to 0, and
            // both sets stay.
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
    // 250 and 101 records give runs of equal percentages; 3 areas with 1 record and 130 with 3
    // leave areas without messages, which still count in the first figure.
    const Case cases[] = {{1, 1}, {3, 1}, {7, 250}, {130, 3}, {3, 101}};
    for (const Case& c : cases) {
        restart();
        RawPacket package{.inf = testsupport::inf_header({}), .fti = header_record("All", 0, 0, 1)};
        for (unsigned a = 0; a < c.areas; ++a) {
            const Bytes record = testsupport::area_record(std::to_string(a + 1), "a");
            package.inf.insert(package.inf.end(), record.begin(), record.end());
        }
        for (unsigned e = 0; e < c.entries; ++e) {
            // Every record has one message and points at the same single header, so none is
            // dropped and the table has exactly c.entries entries.
            const Bytes record = mix_record({std::to_string(e % c.areas + 1), 1, 0, 0});
            package.mix.insert(package.mix.end(), record.begin(), record.end());
        }
        merge(package.files());
        EXPECT_EQ(testsupport::console_of([&] { assemble(); }),
                  double_loop_lines(c.areas, c.entries))
            << c.areas << " x " << c.entries;
    }
}

}  // namespace
