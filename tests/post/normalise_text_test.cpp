#include "post/normalise_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/checksums.h"

namespace {

// The rules as plainly as they are written: the searches with std::search,
// the control-line skip, the compaction and the checksum one step after the
// other. Gives the bytes that are checksummed.
std::string reference_kept(std::string text) {
    auto find = [&](std::size_t from, std::size_t limit, std::string_view marker) {
        const auto found = std::search(text.begin() + static_cast<std::ptrdiff_t>(from),
                                       text.begin() + static_cast<std::ptrdiff_t>(limit),
                                       marker.begin(), marker.end());
        return found == text.begin() + static_cast<std::ptrdiff_t>(limit)
                   ? std::string::npos
                   : static_cast<std::size_t>(found - text.begin());
    };
    std::size_t start = !text.empty() && text[0] == ' ' ? 1 : 0;
    std::size_t end = text.size();
    while (start < end && text[start] == '\x01') {
        const std::size_t cr = text.find('\r', start);
        start = cr == std::string::npos || cr >= end ? end : cr + 1;
        if (start < end && text[start] == '\n') ++start;
    }
    // Each search looks from the start up to the first NUL before the end.
    auto accept = [&](std::string_view marker, std::size_t window) {
        const std::size_t nul = text.find('\0', start);
        const std::size_t limit = nul == std::string::npos || nul > end ? end : nul;
        std::size_t at = find(start, limit, marker);
        while (at != std::string::npos && end - at >= window) {
            text[at] = '\n';
            at = find(start, limit, marker);
        }
        return at;
    };
    std::size_t cut = accept(" * Origin: ", 160);
    if (cut != std::string::npos) end = cut;
    cut = accept("---", 60);
    if (cut == std::string::npos) cut = accept("~~~", 60);
    if (cut != std::string::npos) end = cut;
    cut = accept("... ", 90);
    if (cut != std::string::npos) end = cut;
    std::string kept;
    for (std::size_t i = start; i < end; ++i) {
        if (static_cast<std::uint8_t>(text[i]) > 0x20) kept.push_back(text[i]);
    }
    return kept;
}

std::string rep(char c, std::size_t n) { return std::string(n, c); }

struct Case {
    const char* name;
    std::string text;
    std::string kept;  // the bytes that must be checksummed, in order
};

// The text in a buffer exactly as long as it, so that the sanitizer catches
// any byte read or written behind it.
std::unique_ptr<std::uint8_t[]> buffer_of(const std::string& text) {
    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[text.size()]);
    if (!text.empty()) std::memcpy(buffer.get(), text.data(), text.size());
    return buffer;
}

std::uint32_t checksum_of(const std::string& text) {
    return post::normalised_checksum(buffer_of(text).get(), text.size());
}

// Every set of passes this processor can run, the plain searches first.
std::vector<post::VectorLevel> levels_here() {
    std::vector<post::VectorLevel> levels = {post::VectorLevel::none};
    if (post::best_vector_level() != post::VectorLevel::none)
        levels.push_back(post::VectorLevel::avx2);
    if (post::best_vector_level() == post::VectorLevel::avx512)
        levels.push_back(post::VectorLevel::avx512);
    return levels;
}

std::string as_string(const std::uint8_t* bytes, std::size_t count) {
    return std::string(reinterpret_cast<const char*>(bytes), count);
}

// The kept bytes of each level, normalised in place and into a buffer of the
// text's own length, and the text left as it was in the second case.
void check_levels(const std::string& text, const std::string& kept) {
    for (const post::VectorLevel level : levels_here()) {
        SCOPED_TRACE("level " + std::to_string(static_cast<int>(level)));
        const std::unique_ptr<std::uint8_t[]> in_place = buffer_of(text);
        const std::size_t length =
            post::normal_form_into(in_place.get(), text.size(), in_place.get(), level);
        ASSERT_LE(length, text.size());
        EXPECT_EQ(as_string(in_place.get(), length), kept);

        const std::unique_ptr<std::uint8_t[]> source = buffer_of(text);
        const std::unique_ptr<std::uint8_t[]> form = buffer_of(std::string(text.size(), '?'));
        const std::size_t copied =
            post::normal_form_into(source.get(), text.size(), form.get(), level);
        ASSERT_LE(copied, text.size());
        EXPECT_EQ(as_string(form.get(), copied), kept);
        EXPECT_EQ(as_string(source.get(), text.size()), text);
    }
}

void check(const Case& c) {
    SCOPED_TRACE(c.name);
    const std::size_t length = c.text.size();
    const std::unique_ptr<std::uint8_t[]> buffer = buffer_of(c.text);
    EXPECT_EQ(reference_kept(c.text), c.kept);
    EXPECT_EQ(post::normalised_checksum(buffer.get(), length), testsupport::crc32_register(c.kept));
    ASSERT_LE(c.kept.size(), length);
    EXPECT_EQ(as_string(buffer.get(), c.kept.size()), c.kept);
    check_levels(c.text, c.kept);
}

TEST(NormaliseText, HeadAndWhiteSpace) {
    const Case cases[] = {
        {"bytes 0x00 to 0x20 dropped",
         std::string(" a b\tc\r\nd\x01"
                     "e\x00"
                     "f\x7F\xFF",
                     15),
         "abcde"
         "f\x7F\xFF"},
        {"control lines with CR LF and CR", " \x01MSGID: 1\r\n\x01PID: 2\rbody text\r", "bodytext"},
        {"control line later stays, only 0x01 goes", " a\r\x01KLUDGE\r", "aKLUDGE"},
        {"empty normalised text", "  \r\n\t  ", ""},
    };
    for (const Case& c : cases) check(c);
}

TEST(NormaliseText, OnlyALeadingSpaceIsPassedOver) {
    const Case cases[] = {
        {"leading space", " hello", "hello"},
        {"no leading space: the first byte counts", "5 new users joined today.",
         "5newusersjoinedtoday."},
        {"a first byte that is no space", "Xhello", "Xhello"},
        {"control line at byte 0", "\x01MSGID: 1\rab\r", "ab"},
        {"control line behind the leading space", " \x01MSGID: 1\rab\r", "ab"},
        {"a second space is text, so the control line stays", "  \x01MSGID: 1\rab\r", "MSGID:1ab"},
        {"a tab is no leading space", "\t\x01MSGID: 1\rab\r", "MSGID:1ab"},
        {"a NUL at byte 0 hides every marker, as any NUL does", std::string("\0ab\r--- x\r", 10),
         "ab---x"},
        {"a tear line at byte 0 cuts it all", "--- x\r", ""},
        {"length 1, no space", "X", "X"},
    };
    for (const Case& c : cases) check(c);
    EXPECT_NE(checksum_of("5 new users joined today."), checksum_of("6 new users joined today."));
}

TEST(NormaliseText, ShortTextsAndControlLinesToTheEnd) {
    const Case cases[] = {
        {"length 0", "", ""},
        {"length 1", " ", ""},
        {"control line ending in CR at the end", " \x01MSGID: 1\r", ""},
        {"control line ending in CR LF at the end", " \x01MSGID: 1\r\n", ""},
        {"control line without CR reaching the end", " \x01MSGID: 1", ""},
        {"second control line without CR",
         " \x01"
         "A\r\n\x01"
         "B",
         ""},
        {"lone 0x01 at the end", " \x01", ""},
        // Lines longer than the 64 bytes looked at in one step.
        {"control lines over several blocks",
         " \x01" + rep('K', 63) + "\r\x01" + rep('L', 130) + "\r\nab\r", "ab"},
        {"long control line without CR reaching the end", " \x01" + rep('K', 200), ""},
    };
    for (const Case& c : cases) check(c);
}

TEST(NormaliseText, OriginWindowOf160) {
    const std::string origin = " * Origin: ";
    const Case cases[] = {
        // The marker begins 160 bytes before the end: its space turns into LF
        // and the rest of it counts.
        {"origin 160 before end", " body" + origin + rep('A', 149), "body*Origin:" + rep('A', 149)},
        {"origin 159 before end", " body" + origin + rep('A', 148), "body"},
        {"two origins in window cut at the first", " body" + origin + "one" + origin + "two",
         "body"},
        {"far origin spoiled, near one cuts", " a" + origin + rep('O', 150) + origin + "b",
         "a*Origin:" + rep('O', 150)},
        {"what follows the origin is ignored", " body\r" + origin + "Some BBS (1:2/3)\r", "body"},
        {"a NUL hides the markers behind it", std::string(" body\0", 6) + origin + "x",
         "body*Origin:x"},
    };
    for (const Case& c : cases) check(c);
}

TEST(NormaliseText, TearLineWindowOf60) {
    const std::string origin = " * Origin: ";
    const Case cases[] = {
        {"tear 60 before end spoiled", " body---" + rep('B', 57), "body--" + rep('B', 57)},
        {"tear 59 before end cuts", " body---" + rep('B', 56), "body"},
        // Measured from the origin cut, not from the end of the text.
        {"tear 60 before origin cut", " body---" + rep('G', 57) + origin + "z",
         "body--" + rep('G', 57)},
        {"tear 59 before origin cut", " body---" + rep('G', 56) + origin + "z", "body"},
        // Each search finds the next "---" of the run; all eight spoiled.
        {"ten dashes wholly outside", " body" + rep('-', 10) + rep('T', 57),
         "body--" + rep('T', 57)},
        {"ten dashes reaching into window", " body" + rep('-', 10) + rep('T', 56), "body"},
        {"tilde tear line", " body\r~~~ tear\r", "body"},
        {"accepted --- wins over an earlier ~~~", " body\r~~~x\r---y\r", "body~~~x"},
        {"accepted --- wins over a later ~~~", " body\r---y\r~~~x\r", "body"},
        {"far --- spoiled, then ~~~ accepted", " a---" + rep('C', 70) + "~~~z",
         "a--" + rep('C', 70)},
        {"~~~ 60 before end spoiled", " a~~~" + rep('C', 57), "a~~" + rep('C', 57)},
    };
    for (const Case& c : cases) check(c);
}

TEST(NormaliseText, TaglineWindowOf90) {
    const std::string origin = " * Origin: ";
    // "... tag" plus the filler spans 89 or 90 bytes up to the tear line, which
    // itself lies 20 bytes before the end: the tagline is measured from its cut.
    const std::string tear = "--- tearline12345678";
    const Case cases[] = {
        {"tagline 89 before tear cut", " body\r... tag" + rep('F', 82) + tear, "body"},
        {"tagline 90 before tear cut", " body\r... tag" + rep('F', 83) + tear,
         "body..tag" + rep('F', 83)},
        {"tagline measured from the origin cut without tear",
         " body\r... tag" + rep('F', 82) + origin + rep('Z', 100), "body"},
        {"tagline 90 before end without other markers", " body... " + rep('H', 86),
         "body.." + rep('H', 86)},
        {"tagline 89 before end", " body... " + rep('H', 85), "body"},
        {"three dots without space are no tagline", " body...x", "body...x"},
        // The far origin is spoiled at its space, which was the tagline's fourth byte.
        {"a spoiled origin breaks the tagline before it", " body..." + origin + rep('X', 160),
         "body...*Origin:" + rep('X', 160)},
    };
    for (const Case& c : cases) check(c);
}

// Random texts made of the pieces the rules look at, in every order and at
// every distance from the end, checked against the plain form of the rules,
// with and without a leading space.
TEST(NormaliseText, MatchesThePlainRulesOnRandomTexts) {
    const std::string pieces[] = {" * Origin: ",
                                  "---",
                                  "~~~",
                                  "... ",
                                  "...",
                                  "..",
                                  "-",
                                  "~",
                                  ".",
                                  "*",
                                  " ",
                                  "Origin:",
                                  "\x01",
                                  "\x01MSGID: 1:2/3 abc\r",
                                  "\x01PID: X\r\n",
                                  "\r",
                                  "\n",
                                  "\r\n",
                                  std::string(1, '\0'),
                                  "\t",
                                  "word",
                                  "Some prose, and more of it. ",
                                  "\xFF\x7F",
                                  " * Origin",
                                  "-- ",
                                  "~~ "};
    std::mt19937 random(4711u);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const std::size_t target = random() % 420;
        if (random() % 3 == 0) text = std::string(random() % 2, ' ') + "\x01KLUDGE: 1\r";
        while (text.size() < target) {
            const std::string& piece = pieces[random() % std::size(pieces)];
            if (random() % 4 == 0) {
                text.append(random() % 120, static_cast<char>('a' + random() % 26));
            } else {
                text += piece;
            }
        }
        SCOPED_TRACE("round " + std::to_string(round));
        check({"random", text, reference_kept(text)});
        // The same text with the leading space a Blue Wave writer puts in front.
        if (text.empty() || text[0] != ' ') {
            EXPECT_EQ(checksum_of(" " + text), checksum_of(text));
        }
    }
}

// Longer texts, whose markers fall on every place of the scan's blocks of 64,
// and texts around the length up to which the text is scanned once.
TEST(NormaliseText, LongTextsMatchThePlainRules) {
    const std::string pieces[] = {" * Origin: ", "---", "~~~", "... ", "..", "-",
                                  "~",           ".",   " ",   "\r",   "\n", std::string(1, '\0'),
                                  "\x01"};
    std::mt19937 random(815u);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const std::size_t target = 64 + random() % 4000;
        while (text.size() < target) {
            if (random() % 3 == 0) {
                text += pieces[random() % std::size(pieces)];
            } else {
                text.append(random() % 70, static_cast<char>('A' + random() % 26));
            }
        }
        SCOPED_TRACE("round " + std::to_string(round));
        check({"long random", text, reference_kept(text)});
    }
    for (const std::size_t length : {0xBFFFu, 0xC000u, 0xC001u, 0xC041u}) {
        std::string text = " ---";
        text.append(100, 'w').append("... x");
        text.append(length - text.size() - 40, 'y').append("--- t * Origin: o");
        text.append(length - text.size(), 'z');
        SCOPED_TRACE(length);
        check({"long", text, reference_kept(text)});
    }
}

}  // namespace
