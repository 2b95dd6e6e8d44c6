// Duplicate marking and sorting by date on a finished merged packet, laid in
// the destination work directory as the final assembly leaves it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "post/dup_check.h"
#include "post/sort_by_date.h"
#include "run/options.h"
#include "run/paths.h"
#include "support/checksums.h"
#include "support/packet_builder.h"
#include "support/packet_records.h"
#include "support/packet_steps.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::read_file;

// A message of the finished packet: its area, its DAT bytes exactly, its date
// and reader record, and the header's text length when it is not that of the text.
struct Message {
    std::string area;
    std::string text;
    std::string date = "01 Jan 97  00:00:00";
    std::uint8_t flags = 0;
    std::uint8_t marks = 0;
    std::int64_t length_field = -1;
};

// The finished packet's files and each message's header in order. Every
// header differs from the others in its carried fields, so a header that moves
// or changes shows. One header and reader record lie ahead of every area,
// belonging to none, and one byte ahead of every text, so that no area and no
// text begins at offset 0.
struct Packet {
    Bytes mix, fti, dat, xti;
    std::vector<Bytes> headers;
};

Packet build_packet(const std::vector<Message>& messages) {
    testsupport::Packet description;
    for (std::size_t k = 0; k < messages.size(); ++k) {
        const Message& m = messages[k];
        if (description.areas.empty() || description.areas.back().number != m.area) {
            description.areas.push_back({.number = m.area});
        }
        testsupport::Message message{.from = "From " + std::to_string(k),
                                     .to = "To " + std::to_string(k),
                                     .subject = "Subject " + std::to_string(k),
                                     .date = m.date,
                                     .msgnum = static_cast<std::uint16_t>(k + 1),
                                     .flags = static_cast<std::uint16_t>(k * 37),
                                     .replyto = static_cast<std::uint16_t>(k + 100),
                                     .xti_flags = m.flags,
                                     .xti_marks = m.marks};
        message.dat_bytes = testsupport::to_bytes(m.text);
        if (m.length_field >= 0) message.text_length = static_cast<std::uint32_t>(m.length_field);
        description.areas.back().messages.push_back(message);
    }
    const testsupport::FileSet files = testsupport::build_packet(description);
    Packet p{files.at("MYBBS.MIX"),
             files.at("MYBBS.FTI"),
             files.at("MYBBS.DAT"),
             files.at("MYBBS.XTI"),
             {}};
    for (std::size_t at = 0; at + 186 <= p.fti.size(); at += 186) {
        Bytes header = testsupport::slice(p.fti, at, 186);
        testsupport::put_le32(header, 170, testsupport::get_le32(header, 170) + 1);
        p.headers.push_back(header);
    }
    for (std::size_t at = 0; at + 14 <= p.mix.size(); at += 14) {
        testsupport::put_le32(p.mix, at + 10, testsupport::get_le32(p.mix, at + 10) + 186);
    }
    p.fti = Bytes(186, 0xEE);
    for (const Bytes& header : p.headers) p.fti.insert(p.fti.end(), header.begin(), header.end());
    p.xti.insert(p.xti.begin(), {0xEE, 0xEE});
    p.dat.insert(p.dat.begin(), '#');
    return p;
}

class FinishedPacket : public testsupport::PacketSteps {
  protected:
    void write_packet(const Packet& p, bool with_xti = true) {
        testsupport::write_file(dest("MIX"), p.mix);
        testsupport::write_file(dest("FTI"), p.fti);
        testsupport::write_file(dest("DAT"), p.dat);
        if (with_xti) testsupport::write_file(dest("XTI"), p.xti);
    }
};

// The reader file with the given marks bytes in place of the built ones.
Bytes xti_with_marks(const Packet& p, const std::vector<std::uint8_t>& marks) {
    Bytes x = p.xti;
    for (std::size_t k = 0; k < marks.size(); ++k) x[2 + 2 * k + 1] = marks[k];
    return x;
}

// The header file with the headers in the given order.
Bytes fti_in_order(const Packet& p, const std::vector<std::size_t>& order) {
    Bytes f(186, 0xEE);
    for (std::size_t k : order) f.insert(f.end(), p.headers[k].begin(), p.headers[k].end());
    return f;
}
Bytes xti_in_order(const Packet& p, const std::vector<std::size_t>& order) {
    Bytes x = {0xEE, 0xEE};
    for (std::size_t k : order) {
        x.push_back(p.xti[2 + 2 * k]);
        x.push_back(p.xti[3 + 2 * k]);
    }
    return x;
}

const std::string k_origin = " * Origin: ";

TEST_F(FinishedPacket, MarksLaterCopiesWithinAnAreaOnly) {
    const std::string a = " Hello there,\r\nsee you.\r\n--- GoldED\r\n * Origin: Home (1:2/3)\r";
    const Packet p = build_packet({
        {"1", a},
        {"1", " Something else.\r"},
        {"1", " \x01MSGID: 1:2/3 1234\r\x01PID: X\r\nHello  there,\rsee you.\r--- Other\r"},
        {"2", a},  // the same text in another area is no duplicate
        {"3", a},
    });
    write_packet(p);
    post::mark_duplicates(merging_.merged);
    EXPECT_EQ(read_file(dest("XTI")), xti_with_marks(p, {0, 0, 0x08, 0, 0}));
    EXPECT_EQ(read_file(dest("MIX")), p.mix);
    EXPECT_EQ(read_file(dest("FTI")), p.fti);
    EXPECT_EQ(read_file(dest("DAT")), p.dat);
}

TEST_F(FinishedPacket, ThreeCopiesMarkSecondAndThirdKeepingOtherBits) {
    const Packet p = build_packet({
        {"10", " same text\r", "", 0x04, 0x00},
        {"10", " same text\r", "", 0x04, 0x01},
        {"10", " other\r", "", 0x00, 0x08},  // an existing mark stays
        {"10", " same text\r", "", 0xFF, 0xF7},
        {"10", " more\r", "", 0x01, 0x88},
    });
    write_packet(p);
    post::mark_duplicates(merging_.merged);
    EXPECT_EQ(read_file(dest("XTI")), xti_with_marks(p, {0x00, 0x09, 0x08, 0xFF, 0x88}));
}

TEST_F(FinishedPacket, CopiesThatNormaliseAlike) {
    struct Case {
        std::string original;
        std::string copy;
        bool duplicate;
    };
    const std::string body = " Text of the message.\r";
    const Case cases[] = {
        {body, "XText of the message.\r", false},  // a first byte other than a space counts
        {body, "Text of the message.\r", true},    // no leading space
        {body,
         " \x01"
         "AREA:X\r\x01MSGID: 1\r\nText of the message.\r",
         true},                                                                    // control lines
        {body, " Text  of\tthe\r\nmessage .\r\n\r\n", true},                       // white space
        {body + k_origin + "A (1:1/1)\r", body + k_origin + "B (2:2/2)\r", true},  // after origin
        {body + "--- Reader 1\r", body + "--- Reader 2\r", true},  // after tear line
        {body + "... tag one\r", body + "... tag two\r", true},    // after tagline
        {body, " Text of the massage.\r", false},
        // A marker 160 bytes before the end counts with what follows it.
        {" a" + k_origin + std::string(148, 'A') + "1",
         " a" + k_origin + std::string(148, 'A') + "2", false},
        {" a" + k_origin + std::string(147, 'A') + "1",
         " a" + k_origin + std::string(147, 'A') + "2", true},
    };
    std::vector<Message> messages;
    std::vector<std::uint8_t> marks;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string area = std::to_string(i + 1);
        messages.push_back({area, cases[i].original});
        messages.push_back({area, cases[i].copy});
        marks.push_back(0);
        marks.push_back(cases[i].duplicate ? 0x08 : 0);
    }
    const Packet p = build_packet(messages);
    write_packet(p);
    post::mark_duplicates(merging_.merged);
    const Bytes xti = read_file(dest("XTI"));
    ASSERT_EQ(xti.size(), p.xti.size());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(xti[2 + 4 * i + 1], 0) << "case " << i;
        EXPECT_EQ(xti[2 + 4 * i + 3], cases[i].duplicate ? 0x08 : 0) << "case " << i;
    }
    EXPECT_EQ(xti, xti_with_marks(p, marks));
}

TEST_F(FinishedPacket, TooLongTextIsNeverAnEarlierCopy) {
    const std::string zero = testsupport::text_with_zero_crc("zero");
    ASSERT_EQ(testsupport::crc32_register(zero), 0u);
    const std::string near_limit =
        std::string(" ").append(49150, 'n');  // 49,151 bytes: checksummed
    const std::string a = " short text\r";
    std::string long_a = a;
    long_a.resize(49152, ' ');  // normalises like `a`, but is too long to read
    const Packet p = build_packet({
        {"1", long_a},
        {"1", " " + zero},  // checksum 0, as the too-long text would have stored
        {"1", a},
        {"1", long_a},
        {"1", a},
        {"2", near_limit},
        {"2", near_limit},
    });
    write_packet(p);
    post::mark_duplicates(merging_.merged);
    EXPECT_EQ(read_file(dest("XTI")), xti_with_marks(p, {0, 0, 0, 0, 0x08, 0, 0x08}));
}

TEST_F(FinishedPacket, ChecksumsThatCollideMarkOnlyEqualNormalForms) {
    // A register followed by its own four bytes is 0, and equal registers stay
    // equal over equal bytes: so texts of three lengths checksum to 0, and two
    // with a common tail to one other checksum.
    const std::string zero_a = testsupport::text_with_zero_crc("Alpha");
    const std::string zero_b = testsupport::text_with_zero_crc("Beta");
    const std::string zero_c = testsupport::text_with_zero_crc("GammaLonger");
    const std::string tail_a = zero_a + "SameTail";
    const std::string tail_b = zero_b + "SameTail";
    for (const std::string& text : {zero_a, zero_b, zero_c}) {
        ASSERT_EQ(testsupport::crc32_register(text), 0u) << text;
    }
    ASSERT_EQ(testsupport::crc32_register(tail_a), testsupport::crc32_register(tail_b));
    ASSERT_NE(testsupport::crc32_register(tail_a), 0u);

    struct Case {
        std::string area;
        std::string text;
        bool duplicate;
    };
    const Case cases[] = {
        {"1", " " + zero_a, false},
        {"1", " " + zero_b, false},                      // checksum of the first, other text
        {"1", " " + zero_c, false},                      // and another length
        {"1", " \x01MSGID: 9\r" + zero_b + "\r", true},  // a copy of the middle one of three
        {"1", " " + zero_a + "\r--- Tear\r", true},      // of the first one
        {"1", " " + zero_c, true},
        {"2", " " + tail_b, false},
        {"2", " " + tail_a, false},
        {"2", "  " + tail_b + "\r\n", true},
        {"3", " " + zero_a, false},  // another area's texts are not compared
    };
    std::vector<Message> messages;
    std::vector<std::uint8_t> marks;
    for (const Case& c : cases) {
        messages.push_back({c.area, c.text});
        marks.push_back(c.duplicate ? 0x08 : 0);
    }
    const Packet p = build_packet(messages);
    // Every earlier form normalised again, some of them, or none.
    for (const std::size_t kept :
         {std::size_t{0}, zero_a.size() + zero_b.size(), post::k_kept_forms_size}) {
        write_packet(p);
        post::mark_duplicates(merging_.merged, kept);
        EXPECT_EQ(read_file(dest("XTI")), xti_with_marks(p, marks)) << kept << " bytes kept";
        EXPECT_EQ(read_file(dest("DAT")), p.dat);
    }
}

TEST_F(FinishedPacket, EmptyDatMarksEmptyTexts) {
    // Nothing to map: every text is empty, so all but the first of an area are copies.
    Packet p = build_packet({{"1", "", "", 0, 0, 40}, {"1", "", "", 0, 0, 7}, {"2", ""}});
    p.dat.clear();
    write_packet(p);
    post::mark_duplicates(merging_.merged);
    EXPECT_EQ(read_file(dest("XTI")), xti_with_marks(p, {0, 0x08, 0}));
}

TEST_F(FinishedPacket, TextCutShortByTheDatCountsWhatWasRead) {
    // The second header claims 500 bytes, but the DAT ends after its six.
    const Packet p = build_packet({{"1", " hello"}, {"1", " hello", "", 0, 0, 500}});
    write_packet(p);
    post::mark_duplicates(merging_.merged);
    EXPECT_EQ(read_file(dest("XTI")), xti_with_marks(p, {0, 0x08}));
    EXPECT_EQ(read_file(dest("DAT")), p.dat);
}

TEST_F(FinishedPacket, DuplicateMarkingLogsAndShowsProgress) {
    const Packet p =
        build_packet({{"1", " a"}, {"1", " b"}, {"1", " c"}, {"2", " a"}, {"2", " a"}});
    write_packet(p);
    const std::string console =
        testsupport::console_of([&] { post::mark_duplicates(merging_.merged); });
    EXPECT_EQ(console, "  0%,   0%\r  0%,  33%\r  0%,  66%\r 50%,   0%\r 50%,  50%\rDupChecked.\n");
    EXPECT_EQ(log_text(), "DupChecked.\n");
}

TEST_F(FinishedPacket, SortIsStableAndCarriesReaderRecords) {
    const Packet p = build_packet({
        {"1", " m0", "03 Feb 97  10:00:00", 0x04, 0x00},
        {"1", " m1", "01 Feb 97  10:00:00", 0x00, 0x08},
        {"1", " m2", "02 Feb 97  10:00:00", 0x01, 0x02},
        {"1", " m3", "01 Feb 97 10:00:00", 0x02, 0x08},  // equal to m1: stays behind it
        {"2", " m4", "05 Mar 96  00:00:01", 0x10, 0x00},
        {"2", " m5", "05 Mar 96  00:00:00", 0x20, 0x00},
        {"3", " m6", "01 Jan 95  00:00:00", 0x40, 0x00},
    });
    write_packet(p);
    post::sort_by_date(merging_.merged, options_.switches.X != 0);
    const std::vector<std::size_t> order = {1, 3, 2, 0, 5, 4, 6};
    EXPECT_EQ(read_file(dest("FTI")), fti_in_order(p, order));
    EXPECT_EQ(read_file(dest("XTI")), xti_in_order(p, order));
    EXPECT_EQ(read_file(dest("MIX")), p.mix);
    EXPECT_EQ(read_file(dest("DAT")), p.dat);
    // The headers are sorted in memory: nothing is written to the source work directory.
    EXPECT_TRUE(fs::is_empty(run::k_source_dir));
}

TEST_F(FinishedPacket, SortedAreasStayAsTheyAre) {
    const Packet p = build_packet({
        {"1", " a", "01 Jan 95  00:00:00"},
        {"1", " b", "01 Jan 95  00:00:00"},
        {"1", " c", "02 Jan 95  00:00:00"},
        {"2", " d", "09 Sep 99  09:09:09"},
    });
    write_packet(p);
    post::sort_by_date(merging_.merged, options_.switches.X != 0);
    EXPECT_EQ(read_file(dest("FTI")), p.fti);
    EXPECT_EQ(read_file(dest("XTI")), p.xti);
}

TEST_F(FinishedPacket, SortByTheWholeDateInvalidDatesLastInTheirOrder) {
    const Packet p = build_packet({
        {"1", " 0", "00 Jan 94  00:00:00"},  // no day 0: invalid
        {"1", " 1", "01 Jan 02  00:00:00"},
        {"1", " 2", "15 Mar 85  00:00:00"},
        {"1", " 3", "01 Jan 94  00:00:00"},
        {"1", " 4", "01 Jan 00  00:00:00"},
        {"1", " 5", "10 Feb 1997 00:00:00"},
        {"1", " 6", "00 Feb 00  12:00:00"},  // invalid
        {"1", " 7", "31 Jan 00  11:00:00"},
        {"1", " 8", "27-Feb-2026 10:15"},
        {"1", " 9", "05 Dec 25  08:00:00"},
    });
    write_packet(p);
    post::sort_by_date(merging_.merged, options_.switches.X != 0);
    EXPECT_EQ(read_file(dest("FTI")), fti_in_order(p, {2, 3, 5, 4, 7, 1, 9, 8, 0, 6}));
}

TEST_F(FinishedPacket, SortWithoutReaderIndexMovesOnlyHeaders) {
    options_.switches.X = 0;
    const Packet p = build_packet({
        {"1", " a", "02 Jan 95  00:00:00"},
        {"1", " b", "01 Jan 95  00:00:00"},
    });
    write_packet(p, false);
    post::sort_by_date(merging_.merged, options_.switches.X != 0);
    EXPECT_EQ(read_file(dest("FTI")), fti_in_order(p, {1, 0}));
    EXPECT_FALSE(fs::exists(dest("XTI")));
    EXPECT_EQ(read_file(dest("MIX")), p.mix);
    EXPECT_EQ(read_file(dest("DAT")), p.dat);
}

TEST_F(FinishedPacket, SortLogsAndShowsProgress) {
    const Packet p =
        build_packet({{"1", " a"}, {"1", " b"}, {"2", " c"}, {"3", " d"}, {"4", " e"}});
    write_packet(p);
    const std::string console = testsupport::console_of(
        [&] { post::sort_by_date(merging_.merged, options_.switches.X != 0); });
    EXPECT_EQ(console,
              "  0%,   0%\r  0%,  50%\r 25%,   0%\r 50%,   0%\r 75%,   0%\rMessage Sorted.\n");
    EXPECT_EQ(log_text(), "Message Sorted.\n");
}

TEST_F(FinishedPacket, MarksTravelWhenSortedAfterMarking) {
    const Packet p = build_packet({
        {"1", " first copy\r", "03 Mar 97  00:00:00"},
        {"1", " unique\r", "02 Mar 97  00:00:00"},
        {"1", "first copy\r--- x\r", "01 Mar 97  00:00:00"},  // without the leading space
    });
    write_packet(p);
    post::mark_duplicates(merging_.merged);
    post::sort_by_date(merging_.merged, options_.switches.X != 0);
    EXPECT_EQ(read_file(dest("FTI")), fti_in_order(p, {2, 1, 0}));
    EXPECT_EQ(read_file(dest("XTI")), Bytes({0xEE, 0xEE, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(log_text(), "DupChecked.\nMessage Sorted.\n");
}

}  // namespace
