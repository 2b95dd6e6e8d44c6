// Boards that number their areas by their place in the board's list, end to
// end: packets laid out as today's writers lay them out (no leading space, no
// reader index, dates such as "27-Feb-2026 10:15" and two-digit years after
// 2000), packed with the real archivers, merged by mgx and compared byte for
// byte with the toolkit's model of the merge. Each area that leaves its
// number is told once, before its package's ".Inf is Copied".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/merge_model.h"
#include "support/mgx_runner.h"
#include "support/packet_builder.h"
#include "support/packet_records.h"
#include "support/run_text.h"

namespace {

using testsupport::ArchiveKind;
using testsupport::Area;
using testsupport::Bytes;
using testsupport::FileSet;
using testsupport::Message;
using testsupport::Packet;
using testsupport::RunPackage;

class RenumberedAreas : public testsupport::MgxTest {
  protected:
    void SetUp() override {
        testsupport::require_archivers({ArchiveKind::zip, ArchiveKind::arj, ArchiveKind::lha});
    }
};

// The dates today's writers put on messages, taken in turn.
const char* const k_dates[] = {"27-Feb-2026 10:15", "05 Dec 25  08:00:00", "01-Jan-2026 00:05",
                               "14-Mar-26 18:30:00"};

// A message whose subject and text name it.
Message posted(const std::string& subject) {
    static std::size_t next = 0;
    Message message;
    message.subject = subject;
    message.date = k_dates[next++ % std::size(k_dates)];
    message.text = "Text of " + subject + ".\n";
    return message;
}

Area area(const std::string& number, const std::string& tag,
          const std::vector<std::string>& subjects = {}) {
    Area described{.number = number, .echotag = tag, .title = "Title of " + tag + " " + number};
    for (const std::string& subject : subjects) described.messages.push_back(posted(subject));
    return described;
}

// A packet as today's writers leave it: texts without the leading space, no reader index.
FileSet todays(std::vector<Area> areas) {
    Packet packet;
    packet.leading_space = false;
    packet.with_xti = false;
    packet.areas = std::move(areas);
    return testsupport::build_packet(packet);
}

// The lines of a run that tell of moves and of each INF merged, in order.
std::vector<std::string> area_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? end : end - at + 1);
        if (line.rfind("Area ", 0) == 0 || line == ".Inf is Copied\n") lines.push_back(line);
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

TEST_F(RenumberedAreas, EveryAreaKeepsItsMailWhereverTheBoardNumbersIt) {
    struct Case {
        const char* name;
        std::vector<RunPackage> packages;
        // Before each package's ".Inf is Copied": the lines of its moves.
        std::vector<std::vector<std::string>> moves;
    };
    const std::vector<Case> cases = {
        {"an area inserted",
         {{ArchiveKind::zip,
           todays({area("1", "LOCAL", {"l1"}), area("2", "COMP.LANG.C", {"c1", "c1b"}),
                   area("3", "QUIET", {"q1"})}),
           0},
          {ArchiveKind::arj,
           todays({area("1", "LOCAL", {"l2"}), area("2", "NEWAREA", {"n2"}),
                   area("3", "comp.lang.c", {"c2"}), area("4", "QUIET", {"q2"})}),
           86400}},
         {{}, {"Area 2 (comp.lang.c) is now area 3\n", "Area 3 (QUIET) is now area 4\n"}}},
        {"an area removed, its number reused",
         {{ArchiveKind::lha,
           todays({area("1", "LOCAL", {"l1"}), area("2", "OLDAREA", {"o1"}),
                   area("3", "COMP", {"c1"})}),
           0},
          {ArchiveKind::zip, todays({area("1", "LOCAL"), area("2", "COMP", {"c2"})}), 86400}},
         {{}, {"Area 2 (OLDAREA) is now area 3\n", "Area 3 (COMP) is now area 2\n"}}},
        {"two areas trade numbers and trade back",
         {{ArchiveKind::zip, todays({area("1", "A", {"a1"}), area("2", "B", {"b1"})}), 0},
          {ArchiveKind::arj, todays({area("1", "B", {"b2"}), area("2", "A", {"a2"})}), 86400},
          {ArchiveKind::lha, todays({area("1", "A", {"a3"}), area("2", "B", {"b3"})}), 172800}},
         {{},
          {"Area 1 (A) is now area 2\n", "Area 2 (B) is now area 1\n"},
          {"Area 1 (B) is now area 2\n", "Area 2 (A) is now area 1\n"}}},
        {"an empty echo tag",
         {{ArchiveKind::zip, todays({area("1", "", {"e1"}), area("2", "B", {"b1"})}), 0},
          {ArchiveKind::zip,
           todays({area("1", "", {"e2"}), area("2", "NEWAREA", {"n2"}), area("3", "B", {"b2"})}),
           86400}},
         {{}, {"Area 2 (B) is now area 3\n"}}},
        {"a duplicated echo tag",
         {{ArchiveKind::arj,
           todays({area("1", "DUP", {"d1"}), area("2", "DUP", {"d2"}), area("3", "C", {"c1"})}), 0},
          {ArchiveKind::zip,
           todays({area("1", "DUP", {"d3"}), area("2", "DUP", {"d4"}), area("3", "NEWAREA"),
                   area("4", "C", {"c2"})}),
           86400}},
         {{}, {"Area 3 (C) is now area 4\n"}}},
    };
    for (const Case& c : cases) {
        testsupport::MgxTestDir dir;
        const testsupport::MergeRun outcome = testsupport::run_on_packages(dir, c.packages, {});
        const testsupport::MergedPacket model =
            testsupport::merge_model(testsupport::model_packages(c.packages));
        EXPECT_EQ(outcome.merged, model.files()) << c.name;

        std::vector<std::string> expected;
        std::vector<std::string> moves;
        for (const std::vector<std::string>& lines : c.moves) {
            expected.insert(expected.end(), lines.begin(), lines.end());
            expected.push_back(".Inf is Copied\n");
            moves.insert(moves.end(), lines.begin(), lines.end());
        }
        EXPECT_EQ(area_lines(outcome.run.log_text()), expected) << c.name;
        EXPECT_EQ(area_lines(outcome.run.output_text()), expected) << c.name;
        EXPECT_EQ(model.area_moves, moves) << c.name;
    }
}

// Where every package gives each echo tag the same number, matching by tag
// merges exactly what matching by number alone does: the same packets with
// every echo tag emptied, which are matched by number, give the same packet.
TEST_F(RenumberedAreas, AgreeingNumbersAndTagsMergeAsByNumberAlone) {
    const std::vector<FileSet> tagged = {
        todays({area("1", "LOCAL", {"l1"}), area("2", "COMP", {"c1"}), area("5", "FIVE")}),
        todays({area("1", "local", {"l2"}), area("5", "FIVE", {"f2"}), area("7", "SEVEN", {"s2"})}),
        todays(
            {area("2", "COMP", {"c3"}), area("07", "SEVEN", {"s3"}), area("9", "NINE", {"x3"})})};
    auto untagged = [](FileSet packet) {
        Bytes& inf = packet.at("MYBBS.INF");
        for (std::size_t at = 1230; at + 80 <= inf.size(); at += 80) {
            testsupport::put_text(inf, at + 6, 21, "");
        }
        return packet;
    };
    std::vector<RunPackage> by_tag, by_number;
    const ArchiveKind kinds[] = {ArchiveKind::lha, ArchiveKind::arj, ArchiveKind::zip};
    for (std::size_t p = 0; p < tagged.size(); ++p) {
        by_tag.push_back({kinds[p], tagged[p], 3600 * static_cast<long long>(p)});
        by_number.push_back({kinds[p], untagged(tagged[p]), 3600 * static_cast<long long>(p)});
    }
    testsupport::MgxTestDir other;
    const testsupport::MergeRun tags = testsupport::run_on_packages(dir_, by_tag, {});
    const testsupport::MergeRun numbers = testsupport::run_on_packages(other, by_number, {});
    EXPECT_EQ(untagged(tags.merged), numbers.merged);
    EXPECT_EQ(tags.merged, testsupport::merge_model(testsupport::model_packages(by_tag)).files());
    EXPECT_FALSE(testsupport::contains(tags.run.log_text(), "is now area"));
    EXPECT_FALSE(testsupport::contains(numbers.run.log_text(), "is now area"));
}

}  // namespace
