// A large merge end to end: five packages of all four archive kinds, 300 areas and
// more than 20,000 messages, compared byte for byte with a packet laid out by a
// plain model of the merge: areas by number, then package by package, then in
// each package's MIX order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "run_text.h"
#include "support/mgx_runner.h"
#include "support/packet_builder.h"
#include "support/packet_records.h"

namespace {

using e2e::joined;
using testsupport::ArchiveKind;
using testsupport::Bytes;
using testsupport::FileSet;
using testsupport::Packet;

constexpr std::size_t k_areas = 300;

struct Input {
    ArchiveKind kind;
    int inf_stamp;  // seconds; a RAR package is hand-made and stamped in 1997
    Packet packet;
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
    const std::string names[] = {"All", upper(packet.login), "alias" + std::to_string(p),
                                 "Someone Else", ""};
    std::vector<int> numbers;
    for (int n = 1; n <= static_cast<int>(k_areas); ++n) {
        if ((n * 7 + p * 13) % 5 != 0) numbers.push_back(n);
    }
    // Each package lists its areas in an order of its own.
    std::uint32_t seed = 12345u + static_cast<std::uint32_t>(p);
    for (std::size_t i = numbers.size() - 1; i > 0; --i) {
        seed = seed * 1103515245u + 12345u;
        std::swap(numbers[i], numbers[(seed >> 8) % (i + 1)]);
    }
    for (const int n : numbers) {
        testsupport::Area area;
        area.number = std::to_string(n);
        area.echotag = "AREA" + area.number;
        area.title = "Area " + area.number + " as package " + std::to_string(p) + " has it";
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

// What the merged packet must hold, from the packet descriptions alone.
FileSet expected_merge(const std::vector<Input>& inputs) {
    struct Placed {
        testsupport::Bytes header;  // FTI record with the text offset in the merged DAT
        std::uint8_t xti[2];
        bool personal;
    };
    struct AreaState {
        const testsupport::Area* described = nullptr;
        int stamp = 0;
        std::vector<Placed> messages;
        std::uint32_t personal = 0;
    };
    std::map<int, AreaState> areas;
    Bytes dat;
    for (const Input& input : inputs) {
        const Packet& packet = input.packet;
        for (const testsupport::Area& area : packet.areas) {
            AreaState& state = areas[std::stoi(area.number)];
            if (state.described == nullptr || state.stamp < input.inf_stamp) {
                state.described = &area;
                state.stamp = input.inf_stamp;
            }
            for (const testsupport::Message& m : area.messages) {
                const Bytes text = testsupport::dat_text(m.text);
                Placed placed;
                placed.header =
                    testsupport::fti_record({m.from, m.to, m.subject, m.date, m.msgnum, m.replyto,
                                             m.replyat, static_cast<std::uint32_t>(dat.size()),
                                             static_cast<std::uint32_t>(text.size()), m.flags});
                dat.insert(dat.end(), text.begin(), text.end());
                // The reader status file as packed, or as built from the names.
                const bool named =
                    upper(m.to) == upper(packet.login) || upper(m.to) == upper(packet.alias);
                placed.xti[0] = packet.with_xti ? m.xti_flags : (named ? 0x04 : 0);
                placed.xti[1] = packet.with_xti ? m.xti_marks : 0;
                placed.personal = !m.to.empty() && named;
                state.personal += placed.personal ? 1 : 0;
                state.messages.push_back(placed);
            }
        }
    }
    const Packet& last = inputs.back().packet;
    Bytes inf = testsupport::inf_header({.login = last.login,
                                         .alias = last.alias,
                                         .sysop = last.sysop,
                                         .system_name = last.system_name,
                                         .packet_id = last.id});
    Bytes mix, fti, xti;
    for (const auto& [number, state] : areas) {
        const testsupport::Area& a = *state.described;
        inf = joined(
            {inf, testsupport::inf_area({a.number, a.echotag, a.title, a.flags, a.network_type})});
        if (state.messages.empty()) continue;
        mix = joined({mix, testsupport::mix_record(
                               {a.number, static_cast<std::uint16_t>(state.messages.size()),
                                static_cast<std::uint16_t>(state.personal),
                                static_cast<std::uint32_t>(fti.size())})});
        for (const Placed& placed : state.messages) {
            fti.insert(fti.end(), placed.header.begin(), placed.header.end());
            xti.insert(xti.end(), placed.xti, placed.xti + 2);
        }
    }
    return {{"MYBBS.INF", inf},
            {"MYBBS.MIX", mix},
            {"MYBBS.FTI", fti},
            {"MYBBS.DAT", dat},
            {"MYBBS.XTI", xti}};
}

TEST(MergeLarge, FivePackagesOf300AreasAndOver20000Messages) {
    constexpr int k_rar_stamp = -1000000000;  // 1997: older than every other package
    std::vector<Input> inputs = {
        {ArchiveKind::zip, 1000, make_packet(0, true)},
        {ArchiveKind::arj, 500, make_packet(1, false)},
        {ArchiveKind::lha, 2000, make_packet(2, true)},
        {ArchiveKind::rar, k_rar_stamp, make_packet(3, false)},
        {ArchiveKind::arj, 1500, make_packet(4, true)},
    };
    std::size_t messages = 0;
    std::vector<int> held(k_areas + 1, 0);
    for (const Input& input : inputs) {
        for (const testsupport::Area& area : input.packet.areas) {
            messages += area.messages.size();
            held[static_cast<std::size_t>(std::stoi(area.number))] = 1;
        }
    }
    ASSERT_GE(messages, 20000u);
    ASSERT_EQ(static_cast<std::size_t>(std::count(held.begin(), held.end(), 1)), k_areas);

    testsupport::MgxTestDir dir;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const auto path = e2e::put_stamped_package(
            dir, inputs[i].kind, "MYBBS.SU" + std::to_string(i + 1),
            testsupport::build_packet(inputs[i].packet), inputs[i].inf_stamp);
        std::filesystem::last_write_time(path, e2e::stamp_time(100000 + 100 * static_cast<int>(i)));
    }
    const testsupport::RunResult run = dir.run_mgx({"MYBBS.*"}, e2e::on_terminal());
    ASSERT_EQ(run.exit_status, 0) << run.output_text().substr(0, 2000);
    EXPECT_TRUE(e2e::contains(run.log_text(),
                              "\n5 File(s) Process.\nMessage merged.\n"
                              "\nPak with ARJ, return = 0\n"));

    // The assembly's progress: every pair of area and intermediate MIX record in turn,
    // each line that repeats the one shown just before it left out.
    std::size_t records = 0;
    for (const Input& input : inputs) {
        for (const testsupport::Area& area : input.packet.areas) {
            if (!area.messages.empty()) ++records;
        }
    }
    std::string progress;
    std::string shown = "\n5 File(s) Process.\n";
    for (std::size_t d = 0; d < k_areas; ++d) {
        for (std::size_t e = 0; e < records; ++e) {
            char line[32];
            std::snprintf(line, sizeof line, "%3zu%%, %3zu%%\r", 100 * d / k_areas,
                          100 * e / records);
            if (line != shown) progress += line;
            shown = line;
        }
    }
    const std::string console = e2e::terminal_text(run);
    const std::size_t from = console.find("\n5 File(s) Process.\n");
    const std::size_t to = console.find("Message merged.\n");
    ASSERT_TRUE(from != std::string::npos && to != std::string::npos);
    const std::size_t start = from + std::string("\n5 File(s) Process.\n").size();
    EXPECT_TRUE(console.substr(start, to - start) == progress) << "progress lines differ";

    const FileSet out = e2e::read_merged_package(dir, ArchiveKind::arj);
    const FileSet expected = expected_merge(inputs);
    for (const auto& [name, bytes] : expected) {
        ASSERT_TRUE(out.contains(name)) << name;
        EXPECT_EQ(out.at(name).size(), bytes.size()) << name;
        EXPECT_TRUE(out.at(name) == bytes) << name << " differs";
    }
    EXPECT_EQ(out.size(), expected.size());
}

}  // namespace
