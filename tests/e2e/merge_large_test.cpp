// A large merge end to end: five packages of all four archive kinds, 300 areas and
// more than 20,000 messages, compared byte for byte with the toolkit's model of
// the merge, and the assembly's progress figures line by line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "support/merge_model.h"
#include "support/mgx_runner.h"
#include "support/packet_builder.h"
#include "support/run_text.h"

namespace {

using testsupport::ArchiveKind;
using testsupport::Packet;

// Builds five packages by plain arithmetic on package, area and message numbers, merges them and
// checks log, console and merged files. make_packet() depends on nothing but its arguments, so a
// rerun gets the same input and a failing message can be worked out by hand. The test counts
// messages, MIX records and areas while it packs: the first and last prove the input is large
// enough, and the record count feeds the expected progress lines.
constexpr std::size_t k_areas = 300;

class MergeLarge : public testsupport::MgxTest {
  protected:
    void SetUp() override {
        testsupport::require_archivers(
            {ArchiveKind::zip, ArchiveKind::arj, ArchiveKind::lha, ArchiveKind::rar});
    }
};

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

Packet make_packet(int p, bool with_xti) {
    Packet packet;
    packet.login = "Reader " + std::to_string(p);
    packet.alias = p % 2 == 0 ? "Alias" + std::to_string(p) : "";
    packet.system_name = "BBS " + std::to_string(p);
    packet.with_xti = with_xti;
    // An odd p has no alias, so there neither "alias1" nor the empty name may be taken for the
    // reader.
    const std::string names[] = {"All", upper(packet.login), "alias" + std::to_string(p),
                                 "Someone Else", ""};
    std::vector<int> numbers;
    for (int n = 1; n <= static_cast<int>(k_areas); ++n) {
        // Package p leaves out the areas whose number gives the remainder p modulo 5: package 1
        // lacks 1, 6, 11 and so on. Each package thus lists 240 areas, and an area is found in
        // four of the five.
        if ((n * 7 + p * 13) % 5 != 0) numbers.push_back(n);
    }
    // Each package lists its areas in an order of its own.
    std::uint32_t seed = 12345u + static_cast<std::uint32_t>(p);
    // A Fisher-Yates shuffle from a fixed seed, so the order is the same on every run. The draw
    // skips the low 8 bits, which repeat quickly in a generator of this kind. An empty list would
    // make size() - 1 wrap.
    for (std::size_t i = numbers.size() - 1; i > 0; --i) {
        seed = seed * 1103515245u + 12345u;
        std::swap(numbers[i], numbers[(seed >> 8) % (i + 1)]);
    }
    for (const int n : numbers) {
        testsupport::Area area;
        area.number = std::to_string(n);
        area.echotag = "AREA" + area.number;
        area.title = "Area " + area.number + " as package " + std::to_string(p) + " has it";
        // No messages where n + p divides by 11, otherwise 1 to 37: in package 0, area 1 gets 1 +
        // 31 % 37 = 32 and area 11 gets none.
        const int count = (n + p) % 11 == 0 ? 0 : 1 + (n * 31 + p * 17) % 37;
        for (int i = 0; i < count; ++i) {
            testsupport::Message message;
            message.from = "Sender " + std::to_string(i % 7);
            message.to = names[static_cast<std::size_t>(n + i) % 5];
            message.subject =
                "Subject " + area.number + "/" + std::to_string(p) + "/" + std::to_string(i);
            message.date = "0" + std::to_string(1 + i % 9) + " Mar 97  10:00:00";
            message.text = "Message " + std::to_string(i) + " of area " + area.number +
                           " from package " + std::to_string(p) + "\n" +
                           std::string(static_cast<std::size_t>((n * i) % 40), 'x') + "\n";
            message.msgnum = static_cast<std::uint16_t>(i + 1);
            message.flags = static_cast<std::uint16_t>(i % 3);
            message.xti_flags = static_cast<std::uint8_t>((n + i) % 8);
            message.xti_marks = static_cast<std::uint8_t>((n * i) % 16);
            area.messages.push_back(message);
        }
        packet.areas.push_back(area);
    }
    return packet;
}

TEST_F(MergeLarge, FivePackagesOf300AreasAndOver20000Messages) {
    // The RAR package is made by hand and keeps its 1997 stamp: older than every other.
    const std::vector<std::pair<ArchiveKind, Packet>> inputs = {
        {ArchiveKind::zip, make_packet(0, true)}, {ArchiveKind::arj, make_packet(1, false)},
        {ArchiveKind::lha, make_packet(2, true)}, {ArchiveKind::rar, make_packet(3, false)},
        {ArchiveKind::arj, make_packet(4, true)},
    };
    // In input order. The largest stamp is the third package's, not the last one's, so newest and
    // last are different packages.
    const long long stamps[] = {1000, 500, 2000, 0, 1500};
    std::vector<testsupport::RunPackage> packages;
    std::size_t messages = 0;
    std::size_t records = 0;
    // Indexed by area number, which starts at 1; slot 0 stays 0 and does not disturb the count of
    // areas.
    std::vector<int> held(k_areas + 1, 0);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        for (const testsupport::Area& area : inputs[i].second.areas) {
            messages += area.messages.size();
            // Areas without messages are left out, since this count is the divisor of the second
            // progress figure.
            if (!area.messages.empty()) ++records;
            held[static_cast<std::size_t>(std::stoi(area.number))] = 1;
        }
        packages.push_back(
            {inputs[i].first, testsupport::build_packet(inputs[i].second), stamps[i]});
    }
    ASSERT_GE(messages, 20000u);
    ASSERT_EQ(static_cast<std::size_t>(std::count(held.begin(), held.end(), 1)), k_areas);

    const testsupport::MergeRun outcome =
        testsupport::run_on_packages(dir_, packages, {}, testsupport::on_terminal());
    EXPECT_TRUE(testsupport::contains(outcome.run.log_text(),
                                      "\n5 File(s) Process.\nMessage merged.\n"
                                      "\nPak with ARJ, return = 0\n"));

    // The assembly's progress: every pair of area and intermediate MIX record in turn,
    // each line that repeats the one shown just before it left out.
    std::string progress;
    // Starting from the heading, which no progress line equals, keeps the first figure in.
    std::string shown = "\n5 File(s) Process.\n";
    for (std::size_t d = 0; d < k_areas; ++d) {
        for (std::size_t e = 0; e < records; ++e) {
            char line[32];
            // Whole-number division: areas 0 to 2 show 0%, area 3 shows 1% and the last one 99%.
            // The second figure drops back to 0% at every new area, so lines come again while the
            // first figure stands still.
            std::snprintf(line, sizeof line, "%3zu%%, %3zu%%\r", 100 * d / k_areas,
                          100 * e / records);
            if (line != shown) progress += line;
            shown = line;
        }
    }
    const std::string console = testsupport::terminal_text(outcome.run);
    EXPECT_TRUE(testsupport::between(console, "\n5 File(s) Process.\n", "Message merged.\n") ==
                progress)
        << "progress lines differ";

    const testsupport::FileSet expected =
        testsupport::merge_model(testsupport::model_packages(packages)).files();
    for (const auto& [name, bytes] : expected) {
        ASSERT_TRUE(outcome.merged.contains(name)) << name;
        EXPECT_EQ(outcome.merged.at(name).size(), bytes.size()) << name;
        EXPECT_TRUE(outcome.merged.at(name) == bytes) << name << " differs";
    }
    // Every expected name was found above, so equal counts mean that the merge wrote no other
    // file.
    EXPECT_EQ(outcome.merged.size(), expected.size());
}

}  // namespace
