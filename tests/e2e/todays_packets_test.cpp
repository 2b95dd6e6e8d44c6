// Packets as the writers in use today lay them out, end to end: texts with and without
// the leading space, dates such as "27-Feb-2026 10:15" and two-digit years after 2000,
// no reader index and no alias. Packed with the real archivers, merged by mgx with /S
// and /D, and compared byte for byte with the toolkit's model of the merge, the marks
// and orders stated here.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/merge_model.h"
#include "support/mgx_runner.h"
#include "support/packet_builder.h"
#include "support/packet_records.h"
#include "support/run_text.h"

namespace {

using testsupport::ArchiveKind;
using testsupport::Area;
using testsupport::Message;
using testsupport::Packet;
using testsupport::RunPackage;

class TodaysPackets : public testsupport::MgxTest {
  protected:
    void SetUp() override {
        testsupport::require_archivers({ArchiveKind::zip, ArchiveKind::arj, ArchiveKind::lha});
    }
};

// A message as the writer that keeps the Blue Wave leading space lays it out.
Message spaced(const std::string& subject, const std::string& text, const std::string& date,
               const std::string& to = "All") {
    Message m;
    m.subject = subject;
    m.to = to;
    m.date = date;
    m.text = text;
    return m;
}

// A message as the writer that leaves the leading space out lays it out: the text
// begins with its first character.
Message unspaced(const std::string& subject, const std::string& text, const std::string& date,
                 const std::string& to = "All") {
    Message m = spaced(subject, "", date, to);
    testsupport::Bytes bytes = testsupport::dat_text(text);
    bytes.erase(bytes.begin());
    m.dat_bytes = bytes;
    return m;
}

// A packet as both writers leave it: no reader index, and a user without an alias.
Packet todays_packet(std::vector<Area> areas) {
    Packet packet;
    packet.with_xti = false;
    packet.areas = std::move(areas);
    return packet;
}

Area area(const std::string& number, std::vector<Message> messages) {
    return Area{.number = number, .echotag = "AREA" + number, .messages = std::move(messages)};
}

testsupport::MergedPacket model_of(const std::vector<RunPackage>& packages) {
    return testsupport::merge_model(testsupport::model_packages(packages));
}

TEST_F(TodaysPackets, SortedByTheWholeDateAcrossTheTurnOfTheYear) {
    const std::string text = "Text.\n";
    const Packet two_digit_years =
        todays_packet({area("1", {spaced("5 Dec 2025", text, "05 Dec 25  08:00:00"),
                                  spaced("20 Mar 2026", text, "20 Mar 26  09:00:00"),
                                  spaced("31 Dec 2025", text, "31 Dec 25  23:59:59"),
                                  spaced("1 Jan 2026 one blank", text, "01 Jan 26 00:00:00")})});
    const Packet dashed = todays_packet(
        {area("1", {unspaced("27 Feb 2026", text, "27-Feb-2026 10:15"),
                    unspaced("1 Mar 2026", text, "01-Mar-2026 00:00"),
                    unspaced("15 Dec 2025", text, "15-Dec-2025 12:00"),
                    unspaced("empty date", text, ""), unspaced("no time", text, "27-Feb-2026"),
                    unspaced("29 Feb 2024", text, "29-Feb-2024 08:00")})});
    const Packet mixed =
        todays_packet({area("1", {spaced("27 Feb 2026 again", text, "27-Feb-26 10:15:00"),
                                  spaced("3 Mar 2026 capitals", text, "03 MAR 26  07:00:00"),
                                  spaced("15 Jun 1997", text, "15 Jun 97  12:00:00"),
                                  spaced("30 Feb 2026", text, "30-Feb-2026 10:00")}),
                       area("2", {unspaced("31 Apr 2026", text, "31-Apr-2026 10:00"),
                                  unspaced("hour 24", text, "01-May-2026 24:00")})});
    const std::vector<RunPackage> packages = {
        {ArchiveKind::zip, testsupport::build_packet(two_digit_years)},
        {ArchiveKind::arj, testsupport::build_packet(dashed)},
        {ArchiveKind::lha, testsupport::build_packet(mixed)}};
    const testsupport::MergeRun outcome = testsupport::run_on_packages(dir_, packages, {"/S"});

    testsupport::MergedPacket model = model_of(packages);
    // Equal dates keep their merge order; what is no date follows, in merge order.
    model.sort_area("1",
                    {"15 Jun 1997", "29 Feb 2024", "5 Dec 2025", "15 Dec 2025", "31 Dec 2025",
                     "1 Jan 2026 one blank", "27 Feb 2026", "27 Feb 2026 again", "1 Mar 2026",
                     "3 Mar 2026 capitals", "20 Mar 2026", "empty date", "no time", "30 Feb 2026"});
    model.sort_area("2", {"31 Apr 2026", "hour 24"});
    EXPECT_EQ(outcome.merged, model.files());
    EXPECT_EQ(testsupport::between(outcome.run.log_text(), "Message merged.\n", "\nPak with "),
              "Message Sorted.\n");
}

TEST_F(TodaysPackets, TextsWithoutTheLeadingSpaceAreDuplicatesOnlyOfTheSameText) {
    const std::string date = "27-Feb-2026 10:15";
    const std::string meeting = "The meeting is on Friday.\n";
    const std::vector<RunPackage> packages = {
        {ArchiveKind::arj,
         testsupport::build_packet(todays_packet(
             {area("1", {unspaced("five", "5 new users joined today.\n", date),
                         unspaced("six", "6 new users joined today.\n", date),
                         unspaced("meeting", "\x01MSGID: 1:2/3 0001\n" + meeting, date)})}))},
        {ArchiveKind::zip,
         testsupport::build_packet(todays_packet({area(
             "1",
             {spaced("meeting relayed", "\x01MSGID: 2:3/4 0002\n\x01PATH: 3/4\n" + meeting, date),
              spaced("six with the space", "6 new users joined today.\n", date),
              spaced("seven", "7 new users joined today.\n", date)})}))},
        {ArchiveKind::lha,
         testsupport::build_packet(todays_packet({area(
             "1", {unspaced("meeting again", "\x01MSGID: 1:2/3 0003\n" + meeting, date)})}))}};
    const testsupport::MergeRun outcome =
        testsupport::run_on_packages(dir_, packages, {"/D", "/S"});

    // The count in the first byte tells "five" and "six" apart; control lines at the head
    // are left out whether or not a space stands before them.
    testsupport::MergedPacket model = model_of(packages);
    model.mark_duplicates({"meeting relayed", "six with the space", "meeting again"});
    EXPECT_EQ(outcome.merged, model.files());
    EXPECT_EQ(testsupport::between(outcome.run.log_text(), "Message merged.\n", "\nPak with "),
              "DupChecked.\nMessage Sorted.\n");
}

TEST_F(TodaysPackets, WithoutAnAliasOnlyMailToTheLoginIsPersonal) {
    const std::string date = "27-Feb-2026 10:15";
    Packet no_alias = todays_packet({area(
        "1", {unspaced("to nobody", "a\n", date, ""), unspaced("to me", "b\n", date, "John Doe"),
              unspaced("to all", "c\n", date), unspaced("to me loudly", "d\n", date, "JOHN DOE"),
              unspaced("to nobody again", "e\n", date, "")})});
    Packet blank_alias = no_alias;
    blank_alias.alias = "   ";
    blank_alias.areas[0].messages[0].to = "   ";
    const std::vector<RunPackage> packages = {
        {ArchiveKind::zip, testsupport::build_packet(no_alias)},
        {ArchiveKind::lha, testsupport::build_packet(blank_alias)}};
    const testsupport::MergeRun outcome = testsupport::run_on_packages(dir_, packages, {});

    EXPECT_EQ(outcome.merged, model_of(packages).files());
    const testsupport::Bytes personal = {0, 0, 4, 0, 0, 0, 4, 0, 0, 0};
    testsupport::Bytes both = personal;
    both.insert(both.end(), personal.begin(), personal.end());
    EXPECT_EQ(outcome.merged.at("MYBBS.XTI"), both);
    // The reader index now agrees with the personal count the writer put in the MIX.
    const auto mix = testsupport::decode_mix(outcome.merged.at("MYBBS.MIX"));
    ASSERT_EQ(mix.size(), 1u);
    EXPECT_EQ(mix[0].personal_count, 4u);
}

}  // namespace
