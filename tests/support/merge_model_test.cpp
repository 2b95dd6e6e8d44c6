// The model of the merge on cases laid out by hand, for the rules the unit and
// end-to-end tests lean on it for (they compare it with the program's output;
// these compare it with what a reader of the rules writes down).
#include "support/merge_model.h"

#include <gtest/gtest.h>

#include <cctype>

#include "support/packet_builder.h"
#include "support/packet_records.h"

namespace testsupport {
namespace {

// Only the INF is built here; the MIX, FTI and DAT bytes go in as given, so a test can lay out
// records that disagree with one another, such as a MIX record for an area text the INF does not
// list.
FileSet packet_of(const std::string& system, const std::vector<std::string>& numbers,
                  const Bytes& mix, const Bytes& fti, const Bytes& dat) {
    return RawPacket{
        .inf = inf_with_areas({.system_name = system}, numbers), .mix = mix, .fti = fti, .dat = dat}
        .files();
}

// Area texts are matched byte for byte against the list as it stands after each package, so the
// same text "7" counts in the first package and is dropped in the second.
TEST(MergeModel, RespelledAreaTakesTheRecordsThatNameItAsTheListThenDoes) {
    // The older package's "7" is taken before the newer one respells the area
    // "07"; after that, "7" names nothing and "07" the area.
    FileSet older = packet_of("old", {"7"}, mix_record({"7", 1, 0, 0}),
                              header_record("All", 0, 2, 1), Bytes(2, 'a'));
    // The last number of a MIX record is the byte offset of its first FTI record: 186 is one
    // record on, so "7" covers the message to "All" and "07" the one to "x".
    FileSet newer = packet_of(
        "new", {"07"}, joined({mix_record({"7", 1, 0, 0}), mix_record({"07", 1, 1, 186})}),
        joined({header_record("All", 0, 3, 2), header_record("x", 3, 3, 3)}), Bytes(6, 'b'));
    // Both name the area by one echo tag.
    for (FileSet* package : {&older, &newer})
        put_text(package->at("MYBBS.INF"), 1230 + 6, 21, "SEVEN");
    const MergedPacket model = merge_model({{older, -60}, {newer, 0}});
    ASSERT_EQ(model.exit_code, 0);
    // The message to "x" began at 3 in its own DAT and now begins at 3 + 2 = 5, behind the two
    // bytes of the older DAT. The newer DAT is still appended whole, though the record that used
    // its first three bytes is dropped. The reader index has two bytes a message, hence four for
    // two messages.
    const FileSet expected = {
        {"MYBBS.INF", newer.at("MYBBS.INF")},
        {"MYBBS.MIX", mix_record({"07", 2, 1, 0})},
        {"MYBBS.FTI", joined({header_record("All", 0, 2, 1), header_record("x", 5, 3, 3)})},
        {"MYBBS.DAT", joined({Bytes(2, 'a'), Bytes(6, 'b')})},
        {"MYBBS.XTI", Bytes{0, 0, 0, 0}},
    };
    EXPECT_EQ(model.files(), expected);
}

// A board that numbers its areas by their place: COMP moves up when NEW is
// added before it, and its mail of both days is in one area, under the new number.
TEST(MergeModel, AnAreaIsTheOneOfItsEchoTagAndTakesTheLastPackagesNumber) {
    Packet monday;
    monday.areas = {{.number = "1", .echotag = "LOCAL", .messages = {message_to("All", "l1\n")}},
                    {.number = "2", .echotag = "COMP", .messages = {message_to("All", "c1\n")}}};
    Packet tuesday;
    tuesday.areas = {{.number = "1", .echotag = "LOCAL"},
                     {.number = "2", .echotag = "NEW", .messages = {message_to("All", "n2\n")}},
                     {.number = "3", .echotag = "comp", .messages = {message_to("All", "c2\n")}}};
    const FileSet one = build_packet(monday);
    const FileSet two = build_packet(tuesday);
    const MergedPacket model = merge_model({{one, 0}, {two, 60}});
    // Monday's DAT comes first, so each of Tuesday's text offsets must grow by its full size.
    const auto shift = static_cast<std::uint32_t>(one.at("MYBBS.DAT").size());
    const Bytes& fti1 = one.at("MYBBS.FTI");
    const Bytes& fti2 = two.at("MYBBS.FTI");
    // The FTI follows the order of the merged areas, not that of the packages: Monday's record 0,
    // Tuesday's 0 for the new area 2, then Monday's 1 and Tuesday's 1 together in area 3. The MIX
    // offsets 0, 186 and 372 count one header for each of the first two areas.
    const FileSet expected = {
        {"MYBBS.INF", two.at("MYBBS.INF")},
        {"MYBBS.MIX", joined({mix_record({"1", 1, 0, 0}), mix_record({"2", 1, 0, 186}),
                              mix_record({"3", 2, 0, 372})})},
        {"MYBBS.FTI", joined({fti_at(fti1, 0), fti_at(fti2, 0, shift), fti_at(fti1, 1),
                              fti_at(fti2, 1, shift)})},
        {"MYBBS.DAT", joined({one.at("MYBBS.DAT"), two.at("MYBBS.DAT")})},
        {"MYBBS.XTI", Bytes(8, 0)},
    };
    EXPECT_EQ(model.files(), expected);
    // Only the area that changed its number is reported, and its tag is spelled as in Tuesday's
    // newer INF, "comp" and not "COMP".
    EXPECT_EQ(model.area_moves, std::vector<std::string>{"Area 2 (comp) is now area 3\n"});
}

// An older package gives area 2 to a new tag: B keeps its own description and
// takes the lowest number no area holds; its mail goes with it.
TEST(MergeModel, AnAreaThatLosesItsNumberTakesTheLowestFreeOne) {
    Packet newer;
    newer.areas = {{.number = "1", .echotag = "A", .messages = {message_to("All", "a\n")}},
                   {.number = "2", .echotag = "B", .messages = {message_to("All", "b\n")}}};
    Packet older;
    older.areas = {{.number = "2", .echotag = "C", .messages = {message_to("All", "c\n")}}};
    const FileSet one = build_packet(newer);
    const FileSet two = build_packet(older);
    // The package with the older INF is merged last, so the two rules pull apart: numbers and
    // header come from the last package, descriptions from the newer INF.
    const MergedPacket model = merge_model({{one, 60}, {two, 0}});
    // A holds 1 and C has taken 2, so the lowest free number is 3. Only the six bytes of the
    // number field change in B's record.
    Bytes moved_b = inf_area_at(one, 1);
    put_text(moved_b, 0, 6, "3");
    const auto shift = static_cast<std::uint32_t>(one.at("MYBBS.DAT").size());
    EXPECT_EQ(model.files().at("MYBBS.INF"),
              joined({inf_header_of(two), inf_area_at(one, 0), inf_area_at(two, 0), moved_b}));
    EXPECT_EQ(model.files().at("MYBBS.MIX"),
              joined({mix_record({"1", 1, 0, 0}), mix_record({"2", 1, 0, 186}),
                      mix_record({"3", 1, 0, 372})}));
    // B's message moves behind C's because B is now area 3, yet its text offset stays as it was:
    // its DAT is still the first one.
    EXPECT_EQ(model.files().at("MYBBS.FTI"),
              joined({fti_at(one.at("MYBBS.FTI"), 0), fti_at(two.at("MYBBS.FTI"), 0, shift),
                      fti_at(one.at("MYBBS.FTI"), 1)}));
    EXPECT_EQ(model.area_moves, std::vector<std::string>{"Area 2 (B) is now area 3\n"});
}

// Both packages describe area 3 and differ in its title, so the title that survives tells which
// INF was taken as newer. At 1 the stamps are equal after rounding and the first package keeps its
// title; at 2 the second lies in the next step and wins; -1 and -3 are older.
TEST(MergeModel, StampsCompareInTwoSecondSteps) {
    struct Case {
        long long second_stamp;
        const char* title;
    };
    // 0 and 1 lie in one two-second step, as do -2 and -1.
    const Case cases[] = {{1, "first"}, {2, "second"}, {-1, "first"}, {-3, "first"}};
    for (const Case& c : cases) {
        const FileSet first =
            RawPacket{.inf = joined({inf_header({}), area_record("3", "first")})}.files();
        const FileSet second =
            RawPacket{.inf = joined({inf_header({}), area_record("3", "second")})}.files();
        const MergedPacket model = merge_model({{first, 0}, {second, c.second_stamp}});
        // The first area record starts right behind the 1230-byte header and is 80 bytes long.
        EXPECT_EQ(slice(model.inf, 1230, 80), area_record("3", c.title)) << c.second_stamp;
    }
}

TEST(MergeModel, PackagesTheUnpackingRefusesAreSkipped) {
    const FileSet good = build_packet(small_packet("MYBBS", 1));
    FileSet short_inf = build_packet(small_packet("MYBBS", 2));
    // One byte less than the 1230 that an INF must have.
    short_inf.at("MYBBS.INF").resize(1229);
    FileSet no_dat = build_packet(small_packet("MYBBS", 3));
    no_dat.erase("MYBBS.DAT");
    FileSet lower_case;
    for (const auto& [name, bytes] : build_packet(small_packet("MYBBS", 4))) {
        std::string lower = name;
        // The cast to unsigned char is needed because std::tolower is undefined for a negative
        // char value.
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        lower_case[lower] = bytes;
    }
    const MergedPacket alone = merge_model({{good, 0}});
    // The refused packages stand both before and after the good one. The one at the end matters
    // most, since a last package would otherwise set the header and the area numbers.
    const MergedPacket with_skips = merge_model({{short_inf, 0}, {good, 0}, {no_dat, 0}});
    EXPECT_EQ(with_skips.packages_merged, 1u);
    EXPECT_EQ(with_skips.files(), alone.files());
    EXPECT_EQ(merge_model({{lower_case, 0}}).packages_merged, 1u);
    EXPECT_TRUE(merge_model({{no_dat, 0}}).files().empty());
}

// Each packet is built to pass one limit without reaching another, so that the exit code tells
// which check ended the merge.
TEST(MergeModel, LimitsGiveTheirExitCodes) {
    // 65531 areas: one record copied and renumbered.
    Bytes many = inf_header({});
    Bytes area = area_record("", "");
    // The numbers stay below 65536, so no two are equal modulo 65536 and none is skipped as a
    // repeat.
    for (int n = 1; n <= 65531; ++n) {
        put_text(area, 0, 6, std::to_string(n));
        many.insert(many.end(), area.begin(), area.end());
    }
    EXPECT_EQ(merge_model({{RawPacket{.inf = many}.files(), 0}}).exit_code, 245);

    const Bytes one_area = joined({inf_header({}), area_record("1", "")});
    const Bytes record = mix_record({"1", 1, 0, 0});
    Bytes records;
    // All the records share one header and each keeps its one message, so area 1 would get 65517
    // messages. That is below 65536, which leaves the number of MIX records as the limit that is
    // hit.
    for (int r = 0; r < 65517; ++r) records.insert(records.end(), record.begin(), record.end());
    const Bytes header = header_record("All", 0, 1, 1);
    EXPECT_EQ(
        merge_model(
            {{RawPacket{.inf = one_area, .mix = records, .fti = header, .dat = {'t'}}.files(), 0}})
            .exit_code,
        247);

    // Two records of one message each on one header, whose personal counts
    // add up past 65535, in either mode; and 65536 messages in all.
    Bytes fti;
    for (int m = 0; m < 32768; ++m) fti.insert(fti.end(), header.begin(), header.end());
    // The personal counts add up to 70000 while the area has only two messages. Neither record is
    // cut, as the one header it needs is there, so its personal count is not cut either.
    const Bytes personal = joined({mix_record({"1", 1, 40000, 0}), mix_record({"1", 1, 30000, 0})});
    // Both records start at offset 0 and use the same 32768 headers, giving 2 * 32768 = 65536
    // messages, one more than 16 bits can count.
    const Bytes messages = joined({mix_record({"1", 32768, 0, 0}), mix_record({"1", 32768, 0, 0})});
    for (const std::uint16_t chosen : {std::uint16_t{0}, std::uint16_t{1}}) {
        const MergedPacket model = merge_model(
            {{RawPacket{.inf = one_area, .mix = personal, .fti = header, .dat = {'t'}}.files(), 0}},
            {.area = chosen});
        EXPECT_EQ(model.exit_code, 248) << chosen;
        EXPECT_TRUE(model.files().empty()) << chosen;
    }
    EXPECT_EQ(
        merge_model(
            {{RawPacket{.inf = one_area, .mix = messages, .fti = fti, .dat = {'t'}}.files(), 0}})
            .exit_code,
        248);
}

// "012" has the same value as "12" but not the same text, so its record is left out when area 12
// is chosen.
TEST(MergeModel, SingleAreaLaysTextsOutAgainWithZerosPastTheirDat) {
    const FileSet package = packet_of(
        "one", {"12"}, joined({mix_record({"12", 2, 1, 0}), mix_record({"012", 1, 1, 0})}),
        joined({header_record("Me", 4, 4, 1), header_record("All", 6, 5, 2)}),
        to_bytes("abcdefgh"));
    const MergedPacket model = merge_model({{package, 0}}, {.area = 12});
    // The first text is bytes 4 to 7, "efgh", and moves to offset 0. The second asks for five
    // bytes from 6 in a DAT of eight, so it gets "gh" and three zeros at offset 4. The personal
    // count of 1 is carried from the MIX record, not recounted from the reader records, which are
    // all zero here.
    const FileSet expected = {
        {"MYBBS.INF", inf_with_areas({.system_name = "one"}, {"12"})},
        {"MYBBS.MIX", mix_record({"12", 2, 1, 0})},
        {"MYBBS.FTI", joined({header_record("Me", 0, 4, 1), header_record("All", 4, 5, 2)})},
        {"MYBBS.DAT", joined({to_bytes("efgh"), to_bytes("gh"), Bytes(3, 0)})},
        {"MYBBS.XTI", Bytes{0, 0, 0, 0}},
    };
    EXPECT_EQ(model.files(), expected);
}

// The texts are joined in merge order, and the package in the middle, which sets none, adds
// nothing. With the switch on but no such file in any package, the merged packet has no
// NewFiles.BW rather than an empty one.
TEST(MergeModel, NewFilesJoinOnlyWithTheSwitch) {
    Packet with = small_packet("MYBBS", 1);
    with.new_files = to_bytes("one\r\n");
    Packet also = small_packet("MYBBS", 2);
    also.new_files = to_bytes("two\r\n");
    const std::vector<ModelPackage> packages = {{build_packet(with), 0},
                                                {build_packet(small_packet("MYBBS", 3)), 0},
                                                {build_packet(also), 0}};
    EXPECT_EQ(merge_model(packages, {.new_files = true}).files().at("NewFiles.BW"),
              to_bytes("one\r\ntwo\r\n"));
    EXPECT_FALSE(merge_model(packages).files().contains("NewFiles.BW"));
    EXPECT_FALSE(merge_model({{build_packet(small_packet()), 0}}, {.new_files = true})
                     .files()
                     .contains("NewFiles.BW"));
}

// Header and reader record of a message must move together when an area is sorted; the distinct
// marks on "a" and "c" show whether they did.
TEST(MergeModel, StatedSortAndMarksChangeOnlyFtiAndXti) {
    Packet packet;
    packet.areas = {{.number = "4",
                     .messages = {{.subject = "a", .xti_marks = 0x01},
                                  {.subject = "b"},
                                  {.subject = "c", .xti_flags = 0x04}}}};
    MergedPacket model = merge_model({{build_packet(packet), 0}});
    const FileSet before = model.files();
    model.sort_area("4", {"c", "a", "b"});
    model.mark_duplicates({"a"});
    const FileSet after = model.files();
    const Bytes& fti = before.at("MYBBS.FTI");
    EXPECT_EQ(after.at("MYBBS.FTI"), joined({fti_at(fti, 2), fti_at(fti, 0), fti_at(fti, 1)}));
    // In the order c, a, b each message has two bytes: the flags, then the marks. The duplicate
    // mark adds 0x08 to the 0x01 that "a" already had, giving 0x09. The parentheses keep the macro
    // from splitting its argument at the commas inside the braces.
    EXPECT_EQ(after.at("MYBBS.XTI"), (Bytes{0x04, 0, 0, 0x09, 0, 0}));
    // Sorting leaves these alone because each header keeps its own text offset, and the area keeps
    // its count and its first record.
    for (const char* name : {"MYBBS.INF", "MYBBS.MIX", "MYBBS.DAT"}) {
        EXPECT_EQ(after.at(name), before.at(name)) << name;
    }
}

}  // namespace
}  // namespace testsupport
