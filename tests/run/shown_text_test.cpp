/*
 * Tests how run::shown turns text holding arbitrary bytes into one printable line. A table pins
 * exact results for control characters, valid UTF-8 and broken UTF-8, and a sweep then puts each
 * of the 256 byte values in front of a letter.
 */
#include "run/shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ShownText, ControlBytesBecomeCaretsAndBadBytesHex) {
    struct Case {
        // A std::string and not a char pointer, so that a case can hold a NUL: the five-character
        // text with \0 would otherwise be cut to three.
        std::string text;
        std::string shown;
    };
    // The caret letter is the control byte with bit 0x40 flipped: 0x0A gives J and 0x7F gives a
    // question mark. A literal is split after a hex escape when the next character is a hex digit
    // too, or the escape would swallow it.
    const Case cases[] = {
        {"MYBBS.ZIP", "MYBBS.ZIP"},
        {"", ""},
        {"a\nb", "a^Jb"},
        {"\x1b]0;owned\x07", "^[]0;owned^G"},
        {"tab\there\r", "tab^Ihere^M"},
        {std::string("nul\0x", 5), "nul^@x"},
        {"del\x7f", "del^?"},
        {" NEWS.TXT", " NEWS.TXT"},
        // Valid UTF-8 stays as it is ...
        {"gr\xc3\xbc\xc3\x9f"
         "e.txt",
         "gr\xc3\xbc\xc3\x9f"
         "e.txt"},
        {"\xe2\x82\xac \xf0\x9f\x93\xa8", "\xe2\x82\xac \xf0\x9f\x93\xa8"},
        // ... but a C1 control (U+009B, CSI) makes the whole name hex ...
        {"\xc3\xbc\xc2\x9b"
         "2J",
         "\\xC3\\xBC\\xC2\\x9B2J"},
        // ... as do Latin-1, a cut sequence, an overlong form and a surrogate.
        {"gr\xfc\xdf"
         "e",
         "gr\\xFC\\xDFe"},
        {"cut\xe2\x82", "cut\\xE2\\x82"},
        {"\xc0\xaf", "\\xC0\\xAF"},
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},
        {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"mixed\n\xff", "mixed^J\\xFF"},
    };
    for (const Case& c : cases) EXPECT_EQ(run::shown(c.text), c.shown) << c.shown;
}

TEST(ShownText, IsNeverASecondLineNorAnEscape) {
    for (int b = 0; b < 256; ++b) {
        // No byte from 0x80 up is valid UTF-8 when x follows it, so it has to come out as hex.
        // That is why pure ASCII can be demanded here although valid UTF-8 is kept elsewhere.
        const std::string shown = run::shown(std::string(1, static_cast<char>(b)) + "x");
        for (const char c : shown) {
            const auto u = static_cast<unsigned char>(c);
            EXPECT_TRUE(u >= 0x20 && u != 0x7F && u < 0x80) << b;
        }
    }
}

}  // namespace
