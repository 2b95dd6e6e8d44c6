// Sorting by date (/S) end to end: packages built and packed with the real
// archivers, mgx run on them, and the merged package compared byte for byte
// with the toolkit's model of the merge, each area in the order stated here.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/merge_model.h"
#include "support/mgx_runner.h"
#include "support/packet_builder.h"
#include "support/run_text.h"

namespace {

using testsupport::ArchiveKind;
using testsupport::Area;
using testsupport::Message;
using testsupport::one_area_packet;
using testsupport::Packet;
using testsupport::RunPackage;

class PostSort : public testsupport::MgxTest {
  protected:
    void SetUp() override {
        testsupport::require_archivers({ArchiveKind::zip, ArchiveKind::arj, ArchiveKind::lha});
    }
};

Message message(const std::string& subject, const std::string& text, const std::string& date) {
    Message m;
    m.subject = subject;
    m.text = text;
    m.date = date;
    return m;
}

std::string post_log(const testsupport::RunResult& run) {
    return testsupport::between(run.log_text(), "Message merged.\n", "\nPak with ");
}

// Messages of area 1 over three packages, their reader records all different, and the
// order their dates give.
std::vector<RunPackage> dated_packages() {
    auto dated = [](const std::string& subject, const std::string& date, std::uint8_t reader) {
        Message m = message(subject, "Text of " + subject + ".\n", date);
        m.xti_flags = reader;
        m.xti_marks = static_cast<std::uint8_t>(reader >> 4);
        return m;
    };
    Packet first = one_area_packet(
        "1", {dated("never", "00 Jan 94  00:00:00", 0x11), dated("99", "05 May 99  10:00:00", 0x12),
              dated("00 a", "01 Jan 00  00:00:00", 0x13),
              // A four-digit year fills the field without a NUL.
              dated("1997", "10 Mar 1997 00:00:00", 0x14)});
    first.areas.push_back(Area{.number = "2",
                               .echotag = "LATER",
                               .messages = {dated("2 late", "02 Feb 98  00:00:00", 0x31),
                                            dated("2 early", "01 Feb 98  00:00:00", 0x32)}});
    Packet second = one_area_packet(
        "1", {dated("01", "01 Jan 01  00:00:00", 0x21), dated("00 b", "01 Jan 00  00:00:00", 0x22),
              dated("00 one blank", "01 Jan 00 00:00:00", 0x23),
              dated("03", "15 Mar 03  00:00:00", 0x24), dated("85", "20 Feb 85  00:00:00", 0x25)});
    second.areas.push_back(Area{.number = "3",
                                .echotag = "SINGLE",
                                .messages = {dated("3 only", "31 Dec 99  23:59:59", 0x41)}});
    Packet third = one_area_packet(
        "1", {dated("02", "01 Dec 02  00:00:00", 0x51), dated("94", "01 Jan 94  00:00:00", 0x52),
              dated("00 Mar 98", "00 Mar 98  12:00:00", 0x53),
              dated("28 Feb 98", "28 Feb 98  23:59:59", 0x54),
              dated("01 Mar 98", "01 Mar 98  00:00:00", 0x55),
              dated("00 late", "31 Dec 00  23:59:59", 0x56)});
    third.areas.push_back(Area{.number = "2",
                               .echotag = "LATER",
                               .messages = {dated("2 earliest", "31 Jan 98  23:59:59", 0x61)}});
    return {{ArchiveKind::zip, testsupport::build_packet(first)},
            {ArchiveKind::lha, testsupport::build_packet(second)},
            {ArchiveKind::arj, testsupport::build_packet(third)}};
}

const std::vector<std::pair<std::string, std::vector<std::string>>> k_date_order = {
    // By the whole date: two-digit years 80 to 99 are 1980 to 1999, 00 to 79 are 2000 to
    // 2079, four digits are the year. A day 00 is no date: those go behind every date, in
    // their merge order. Equal dates keep their merge order.
    {"1",
     {"85", "94", "1997", "28 Feb 98", "01 Mar 98", "99", "00 a", "00 b", "00 one blank", "00 late",
      "01", "02", "03", "never", "00 Mar 98"}},
    {"2", {"2 earliest", "2 early", "2 late"}},
};

// The merged package as the merge lays it out, each area in k_date_order.
void expect_sorted(const testsupport::MergeRun& outcome, const std::vector<RunPackage>& packages,
                   testsupport::ModelSwitches switches) {
    testsupport::MergedPacket model =
        testsupport::merge_model(testsupport::model_packages(packages), switches);
    for (const auto& [area, subjects] : k_date_order) model.sort_area(area, subjects);
    EXPECT_EQ(outcome.merged, model.files());
}

TEST_F(PostSort, OrdersEachAreaByDateStablyAndMovesReaderRecordsAlong) {
    const std::vector<RunPackage> packages = dated_packages();
    const testsupport::MergeRun outcome = testsupport::run_on_packages(dir_, packages, {"/S"});
    expect_sorted(outcome, packages, {});
    EXPECT_EQ(post_log(outcome.run), "Message Sorted.\n");
}

TEST_F(PostSort, WithoutReaderIndexOnlyHeadersMove) {
    const std::vector<RunPackage> packages = dated_packages();
    const testsupport::MergeRun outcome =
        testsupport::run_on_packages(dir_, packages, {"/S", "/X"});
    expect_sorted(outcome, packages, {.reader_index = false});
    EXPECT_EQ(post_log(outcome.run), "Message Sorted.\n");
}

}  // namespace
