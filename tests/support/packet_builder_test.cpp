// The packet builder and the record codecs: packets laid out as a door lays them out.
#include "support/packet_builder.h"

#include <gtest/gtest.h>

#include "support/packet_records.h"

namespace testsupport {
namespace {

Packet sample_packet() {
    Packet packet;
    packet.alias = "Johnny";
    Area general;
    // "JOHN DOE" differs from the login only in case and must count as personal. The second
    // message has an empty text, to show what the leading space alone does to lengths and offsets.
    general.messages = {
        {.from = "Jane Roe", .to = "JOHN DOE", .subject = "Hi", .text = "Line one\nLine two\n"},
        {.from = "Al", .to = "All", .subject = "News", .text = "", .msgnum = 2, .xti_flags = 1},
    };
    Area empty{.number = "2", .echotag = "EMPTY", .title = "Nothing new"};
    Area net{.number = "N1", .echotag = "NETMAIL", .title = "Netmail", .flags = 0x0038};
    // The trailing blank and the small letters must not keep this name from matching the alias
    // "Johnny".
    net.messages = {
        {.to = "johnny ", .subject = "Private", .text = "x", .msgnum = 7, .flags = 0x0001}};
    packet.areas = {general, empty, net};
    return packet;
}

TEST(PacketBuilder, LaysOutRecordsAsADoorDoes) {
    const FileSet files = build_packet(sample_packet());
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) {
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"MYBBS.DAT", "MYBBS.FTI", "MYBBS.INF", "MYBBS.MIX",
                                               "MYBBS.XTI"}));
    const Bytes& inf = files.at("MYBBS.INF");
    // The empty area counts too: 1230 + 3 * 80 = 1470 bytes. A wrong size ends the test here,
    // before the fixed positions below are read.
    ASSERT_EQ(inf.size(), k_inf_header_size + 3 * k_inf_area_size);
    EXPECT_EQ(inf[0], 3);
    EXPECT_EQ(get_le16(inf, 976), 1230);
    EXPECT_EQ(decode_inf_header(inf).login, "John Doe");
    EXPECT_EQ(decode_inf_header(inf).alias, "Johnny");
    EXPECT_EQ(decode_inf_header(inf).packet_id, "MYBBS");
    const auto areas = decode_inf_areas(inf);
    ASSERT_EQ(areas.size(), 3u);
    EXPECT_EQ(areas[2], (InfAreaRecord{"N1", "NETMAIL", "Netmail", 0x0038, 0}));

    // The empty area has no MIX record; offsets count FTI bytes from the file start.
    EXPECT_EQ(decode_mix(files.at("MYBBS.MIX")),
              (std::vector<MixRecord>{{"1", 2, 1, 0}, {"N1", 1, 1, 2 * k_fti_record_size}}));
    const auto headers = decode_fti(files.at("MYBBS.FTI"));
    ASSERT_EQ(headers.size(), 3u);
    const Bytes& dat = files.at("MYBBS.DAT");
    // The texts take 19, 1 and 2 bytes. The empty message leaves a single space, which is why two
    // spaces stand before the x.
    EXPECT_EQ(to_string(dat), " Line one\rLine two\r  x");
    EXPECT_EQ(headers[0].text_offset, 0u);
    EXPECT_EQ(headers[0].text_length, 19u);
    EXPECT_EQ(headers[1].text_offset, 19u);
    EXPECT_EQ(headers[1].text_length, 1u);
    // The stored text is " x"; message_text drops the leading space.
    EXPECT_EQ(message_text(dat, headers[2]), "x");
    EXPECT_EQ(headers[2].flags, 0x0001);
    EXPECT_EQ(headers[2].msgnum, 7);
    EXPECT_EQ(headers[0].date, "01 Jan 97  12:34:56");
    // Two bytes for each message in FTI order, so the second message's xti_flags of 1 is the third
    // byte.
    EXPECT_EQ(files.at("MYBBS.XTI"), (Bytes{0, 0, 1, 0, 0, 0}));
}

TEST(PacketBuilder, OverridesAndExtraFiles) {
    Packet packet = sample_packet();
    packet.xti = Bytes{9};
    packet.new_files = to_bytes("new\r\n");
    FileSet files = build_packet(packet);
    EXPECT_EQ(files.at("MYBBS.XTI"), Bytes{9});
    EXPECT_EQ(files.at("NewFiles.BW"), to_bytes("new\r\n"));
    // An xti override wins over with_xti, so it has to go before with_xti = false can leave the
    // file out.
    packet.xti.reset();
    packet.with_xti = false;
    EXPECT_FALSE(build_packet(packet).contains("MYBBS.XTI"));
    // A writer that leaves the leading space out: each text starts where its offset points.
    packet.leading_space = false;
    files = build_packet(packet);
    EXPECT_EQ(to_string(files.at("MYBBS.DAT")), "Line one\rLine two\rx");
    const auto headers = decode_fti(files.at("MYBBS.FTI"));
    // Without leading spaces the first text has 18 bytes and the empty one none, so the third
    // starts at 18.
    EXPECT_EQ(headers[2].text_offset, 18u);
    EXPECT_EQ(headers[2].text_length, 1u);
}

TEST(PacketBuilder, RecordsRoundTrip) {
    // Neighbouring numbers differ, so exchanging two of them in just one direction of the codec
    // would show. 400, 500 and 0x8001 need more than their low byte.
    const FtiRecord record{
        "From", "To", "Subject", "02 Feb 98  01:02:03", 1, 2, 3, 400, 500, 0x8001, 2, 250, 9};
    EXPECT_EQ(decode_fti(fti_record(record)), std::vector<FtiRecord>{record});
    // A name that fills its field has no NUL and reads back whole.
    const std::string full(36, 'A');
    EXPECT_EQ(decode_fti(fti_record({.from = full}))[0].from, full);
    // Trailing partial records are ignored.
    Bytes mix = mix_record({"7", 1, 0, 186});
    mix.push_back(0);
    EXPECT_EQ(decode_mix(mix).size(), 1u);
}

}  // namespace
}  // namespace testsupport
