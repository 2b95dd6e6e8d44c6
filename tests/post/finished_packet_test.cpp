#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "post/dup_check.h"
#include "post/sort_by_date.h"
#include "run/run_state.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* k_mix = "$$_D_$$.TMP/MYBBS.MIX";
constexpr const char* k_fti = "$$_D_$$.TMP/MYBBS.FTI";
constexpr const char* k_dat = "$$_D_$$.TMP/MYBBS.DAT";
constexpr const char* k_xti = "$$_D_$$.TMP/MYBBS.XTI";

struct Message {
    std::string area;
    std::string text;
    std::string date = "01 Jan 97  00:00:00";
    std::uint8_t flags = 0;
    std::uint8_t marks = 0;
    // The header's text length when it is not that of the text.
    std::int64_t length_field = -1;
};

void put16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void write_bytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}
Bytes read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A finished packet as the final assembly leaves it, built by hand: each
// header carries bytes peculiar to its message in every field, so a header
// that moves or changes shows.
struct Packet {
    Bytes mix, fti, dat, xti;
    std::vector<Bytes> headers;
};

Packet build_packet(const std::vector<Message>& messages) {
    Packet p;
    p.dat.push_back('#');  // no text starts at 0
    for (std::size_t k = 0; k < messages.size(); ++k) {
        const Message& m = messages[k];
        Bytes h(186);
        for (std::size_t j = 0; j < h.size(); ++j)
            h[j] = static_cast<std::uint8_t>(k * 37 + j * 3 + 1);
        for (std::size_t j = 0; j < 20; ++j)
            h[144 + j] = j < m.date.size() ? static_cast<std::uint8_t>(m.date[j]) : 0;
        put32(h, 170, static_cast<std::uint32_t>(p.dat.size()));
        put32(h, 174,
              static_cast<std::uint32_t>(
                  m.length_field >= 0 ? static_cast<std::size_t>(m.length_field) : m.text.size()));
        p.dat.insert(p.dat.end(), m.text.begin(), m.text.end());
        if (k == 0 || messages[k - 1].area != m.area) {
            Bytes r(14);
            for (std::size_t j = 0; j < m.area.size(); ++j)
                r[j] = static_cast<std::uint8_t>(m.area[j]);
            put32(r, 10,
                  static_cast<std::uint32_t>(p.fti.size() + 186));  // behind a leading header
            p.mix.insert(p.mix.end(), r.begin(), r.end());
        }
        const std::size_t count_at = p.mix.size() - 14 + 6;
        put16(p.mix, count_at,
              static_cast<std::uint32_t>(p.mix[count_at] | (p.mix[count_at + 1] << 8)) + 1);
        p.headers.push_back(h);
        p.fti.insert(p.fti.end(), h.begin(), h.end());
        p.xti.push_back(m.flags);
        p.xti.push_back(m.marks);
    }
    // One header and reader record ahead of every area, belonging to none,
    // so that no area begins at offset 0.
    Bytes lead(186, 0xEE);
    p.fti.insert(p.fti.begin(), lead.begin(), lead.end());
    p.xti.insert(p.xti.begin(), {0xEE, 0xEE});
    return p;
}

void write_packet(const Packet& p, bool with_xti = true) {
    write_bytes(k_mix, p.mix);
    write_bytes(k_fti, p.fti);
    write_bytes(k_dat, p.dat);
    if (with_xti) write_bytes(k_xti, p.xti);
}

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

class FinishedPacket : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ = fs::current_path();
        dir_ = fs::temp_directory_path() /
               ("mgx-post-" + std::to_string(std::random_device{}()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_ / "$$_S_$$.TMP");
        fs::create_directories(dir_ / "$$_D_$$.TMP");
        fs::current_path(dir_);
        run::reset_run_state();
        run::g_run.packet_id = "MYBBS";
        run::g_run.switches.X = 1;
    }
    void TearDown() override {
        fs::current_path(previous_);
        fs::remove_all(dir_);
    }

    static std::string log_text() {
        const Bytes b = read_bytes("MGX.LOG");
        return std::string(b.begin(), b.end());
    }

  private:
    fs::path previous_;
    fs::path dir_;
};

// Bitwise CRC-32, reflected, from 0xFFFFFFFF and not inverted.
std::uint32_t reference_crc(const std::string& bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (char ch : bytes) {
        c ^= static_cast<std::uint8_t>(ch);
        for (int bit = 0; bit < 8; ++bit) c = (c & 1u) != 0 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    }
    return c;
}

// Printable bytes whose checksum is 0: a CRC register followed by its own four
// bytes, lowest first, becomes 0.
std::string text_with_checksum_zero() {
    for (unsigned n = 0;; ++n) {
        std::string s = "zero" + std::to_string(n);
        const std::uint32_t c = reference_crc(s);
        bool printable = true;
        for (int i = 0; i < 4; ++i) {
            const auto b = static_cast<std::uint8_t>(c >> (8 * i));
            printable = printable && b > 0x20 && b < 0x7F && b != '-' && b != '~' && b != '.';
            s.push_back(static_cast<char>(b));
        }
        if (printable) return s;
    }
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
    post::mark_duplicates();
    EXPECT_EQ(read_bytes(k_xti), xti_with_marks(p, {0, 0, 0x08, 0, 0}));
    EXPECT_EQ(read_bytes(k_mix), p.mix);
    EXPECT_EQ(read_bytes(k_fti), p.fti);
    EXPECT_EQ(read_bytes(k_dat), p.dat);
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
    post::mark_duplicates();
    EXPECT_EQ(read_bytes(k_xti), xti_with_marks(p, {0x00, 0x09, 0x08, 0xFF, 0x88}));
}

TEST_F(FinishedPacket, CopiesThatNormaliseAlike) {
    struct Case {
        std::string original;
        std::string copy;
        bool duplicate;
    };
    const std::string body = " Text of the message.\r";
    const Case cases[] = {
        {body, "XText of the message.\r", true},  // first byte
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
    post::mark_duplicates();
    const Bytes xti = read_bytes(k_xti);
    ASSERT_EQ(xti.size(), p.xti.size());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(xti[2 + 4 * i + 1], 0) << "case " << i;
        EXPECT_EQ(xti[2 + 4 * i + 3], cases[i].duplicate ? 0x08 : 0) << "case " << i;
    }
    EXPECT_EQ(xti, xti_with_marks(p, marks));
}

TEST_F(FinishedPacket, TooLongTextIsNeverAnEarlierCopy) {
    const std::string zero = text_with_checksum_zero();
    ASSERT_EQ(reference_crc(zero), 0u);
    const std::string near_limit = " " + std::string(49150, 'n');  // 49,151 bytes: checksummed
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
    post::mark_duplicates();
    EXPECT_EQ(read_bytes(k_xti), xti_with_marks(p, {0, 0, 0, 0, 0x08, 0, 0x08}));
}

TEST_F(FinishedPacket, TextCutShortByTheDatCountsWhatWasRead) {
    // The second header claims 500 bytes, but the DAT ends after its six.
    const Packet p = build_packet({{"1", " hello"}, {"1", " hello", "", 0, 0, 500}});
    write_packet(p);
    post::mark_duplicates();
    EXPECT_EQ(read_bytes(k_xti), xti_with_marks(p, {0, 0x08}));
    EXPECT_EQ(read_bytes(k_dat), p.dat);
}

TEST_F(FinishedPacket, DuplicateMarkingLogsAndShowsProgress) {
    const Packet p =
        build_packet({{"1", " a"}, {"1", " b"}, {"1", " c"}, {"2", " a"}, {"2", " a"}});
    write_packet(p);
    ::testing::internal::CaptureStdout();
    post::mark_duplicates();
    const std::string console = ::testing::internal::GetCapturedStdout();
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
    post::sort_by_date();
    const std::vector<std::size_t> order = {1, 3, 2, 0, 5, 4, 6};
    EXPECT_EQ(read_bytes(k_fti), fti_in_order(p, order));
    EXPECT_EQ(read_bytes(k_xti), xti_in_order(p, order));
    EXPECT_EQ(read_bytes(k_mix), p.mix);
    EXPECT_EQ(read_bytes(k_dat), p.dat);
    // The headers are sorted in memory: nothing is written to the source work directory.
    EXPECT_TRUE(fs::is_empty("$$_S_$$.TMP"));
}

TEST_F(FinishedPacket, SortedAreasStayAsTheyAre) {
    const Packet p = build_packet({
        {"1", " a", "01 Jan 95  00:00:00"},
        {"1", " b", "01 Jan 95  00:00:00"},
        {"1", " c", "02 Jan 95  00:00:00"},
        {"2", " d", "09 Sep 99  09:09:09"},
    });
    write_packet(p);
    post::sort_by_date();
    EXPECT_EQ(read_bytes(k_fti), p.fti);
    EXPECT_EQ(read_bytes(k_xti), p.xti);
}

TEST_F(FinishedPacket, SortFoldsYearsAndPutsDayZeroOfJanuary94Last) {
    const Packet p = build_packet({
        {"1", " 0", "00 Jan 94  00:00:00"},
        {"1", " 1", "01 Jan 02  00:00:00"},   // folds to 8
        {"1", " 2", "15 Mar 85  00:00:00"},   // folds to 8, after January
        {"1", " 3", "01 Jan 94  00:00:00"},   // folds to 0
        {"1", " 4", "01 Jan 00  00:00:00"},   // folds to 6
        {"1", " 5", "10 Feb 1997 00:00:00"},  // folds to 8, between them
        {"1", " 6", "00 Feb 00  12:00:00"},   // the last day of January 2000
        {"1", " 7", "31 Jan 00  11:00:00"},
    });
    write_packet(p);
    post::sort_by_date();
    EXPECT_EQ(read_bytes(k_fti), fti_in_order(p, {3, 4, 7, 6, 1, 5, 2, 0}));
}

TEST_F(FinishedPacket, SortWithoutReaderIndexMovesOnlyHeaders) {
    run::g_run.switches.X = 0;
    const Packet p = build_packet({
        {"1", " a", "02 Jan 95  00:00:00"},
        {"1", " b", "01 Jan 95  00:00:00"},
    });
    write_packet(p, false);
    post::sort_by_date();
    EXPECT_EQ(read_bytes(k_fti), fti_in_order(p, {1, 0}));
    EXPECT_FALSE(fs::exists(k_xti));
    EXPECT_EQ(read_bytes(k_mix), p.mix);
    EXPECT_EQ(read_bytes(k_dat), p.dat);
}

TEST_F(FinishedPacket, SortLogsAndShowsProgress) {
    const Packet p =
        build_packet({{"1", " a"}, {"1", " b"}, {"2", " c"}, {"3", " d"}, {"4", " e"}});
    write_packet(p);
    ::testing::internal::CaptureStdout();
    post::sort_by_date();
    const std::string console = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(console,
              "  0%,   0%\r  0%,  50%\r 25%,   0%\r 50%,   0%\r 75%,   0%\rMessage Sorted.\n");
    EXPECT_EQ(log_text(), "Message Sorted.\n");
}

TEST_F(FinishedPacket, MarksTravelWhenSortedAfterMarking) {
    const Packet p = build_packet({
        {"1", " first copy\r", "03 Mar 97  00:00:00"},
        {"1", " unique\r", "02 Mar 97  00:00:00"},
        {"1", "Xfirst copy\r--- x\r", "01 Mar 97  00:00:00"},
    });
    write_packet(p);
    post::mark_duplicates();
    post::sort_by_date();
    EXPECT_EQ(read_bytes(k_fti), fti_in_order(p, {2, 1, 0}));
    EXPECT_EQ(read_bytes(k_xti), Bytes({0xEE, 0xEE, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(log_text(), "DupChecked.\nMessage Sorted.\n");
}

}  // namespace
