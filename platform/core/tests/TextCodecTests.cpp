// UTF-8, UTF-16 and Windows-1252 conversions, against bytes written out by hand.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/String.h"
#include "platform/core/TextCodec.h"
#include "platform/core/tests/TextPrinting.h"

namespace {

std::u16string units(std::initializer_list<char16_t> list) { return std::u16string(list); }

}  // namespace

// Covers sequences of one to four bytes, up to the limits U+FFFF and U+10FFFF. Characters above
// U+FFFF become a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give
// 0xD83D and whose low ten bits 0x200 give 0xDE00.
TEST(TextCodec, DecodesUtf8) {
    struct Case {
        std::string bytes;
        std::u16string want;
    };
    const Case cases[] = {
        {"", u""},
        {"Az", u"Az"},
        {"\xC3\xA9", u"\u00E9"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xEF\xBF\xBF", u"\uFFFF"},
        {"\xF0\x9F\x98\x80", units({0xD83D, 0xDE00})},
        {"\xF4\x8F\xBF\xBF", units({0xDBFF, 0xDFFF})},
        {std::string("a\0b", 3), units({u'a', 0, u'b'})},
    };
    for (const Case& c : cases) EXPECT_EQ(Utf8ToUtf16(c.bytes), c.want) << c.bytes;
}

// Every invalid byte or truncated sequence becomes U+FFFD; decoding picks up again at the
// next byte that can start a character.
TEST(TextCodec, InvalidOrTruncatedUtf8BecomesReplacementCharacters) {
    struct Case {
        std::string bytes;
        std::u16string want;
    };
    // A sequence that was valid until it broke off gives one replacement, so E2 82 yields a single
    // U+FFFD. If the second byte is already outside the range its lead allows, the lead and each
    // byte after it are replaced separately: 80 may not follow E0, so E0 80 AF yields three.
    const Case cases[] = {
        {"\xFF", u"\uFFFD"},
        {"\x80", u"\uFFFD"},
        {"a\xC3", u"a\uFFFD"},                             // truncated at the end
        {"\xE2\x82", u"\uFFFD"},
        {"\xF0\x9F\x98", u"\uFFFD"},
        {"\xE2\x82" "A", u"\uFFFDA"},                      // cut short by a plain character
        {"\xC3\x28", u"\uFFFD("},
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                     // overlong
        {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},           // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},           // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // above U+10FFFF
        {"\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\xC3\xA9\xC3", u"\u00E9\uFFFD"},
    };
    // The input may not be printable text, so a failure reports its length instead.
    for (const Case& c : cases) EXPECT_EQ(Utf8ToUtf16(c.bytes), c.want) << c.bytes.size() << " bytes";
}

// A high surrogate counts only if a low one follows directly. A half on its own becomes EF BF BD,
// the UTF-8 form of U+FFFD, so the reversed pair DC00 D800 gives two of them, while an A after
// D800 is still encoded.
TEST(TextCodec, EncodesUtf8AndReplacesUnpairedSurrogates) {
    struct Case {
        std::u16string text;
        std::string want;
    };
    const Case cases[] = {
        {u"Az", "Az"},
        {u"\u00E9", "\xC3\xA9"},
        {u"\u07FF\u0800", "\xDF\xBF\xE0\xA0\x80"},
        {u"\u20AC", "\xE2\x82\xAC"},
        {units({0xD83D, 0xDE00}), "\xF0\x9F\x98\x80"},
        {units({0xD800}), "\xEF\xBF\xBD"},
        {units({0xDC00}), "\xEF\xBF\xBD"},
        {units({0xD800, u'A'}), "\xEF\xBF\xBD" "A"},
        {units({0xDC00, 0xD800}), "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {units({u'x', 0xD83D}), "x\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) EXPECT_EQ(Utf16ToUtf8(c.text), c.want) << c.want;
}

TEST(TextCodec, Windows1252) {
    struct Case {
        unsigned char byte;
        char16_t unit;
    };
    // Windows-1252 departs from Latin-1 only between 0x80 and 0x9F, where most of these cases lie.
    // The unassigned bytes 81, 8D, 8F, 90 and 9D map to the code unit of equal value, which keeps
    // the mapping reversible.
    const Case cases[] = {
        {0x41, u'A'}, {0x80, 0x20AC}, {0x81, 0x0081}, {0x8A, 0x0160}, {0x8D, 0x008D}, {0x8F, 0x008F},
        {0x90, 0x0090}, {0x93, 0x201C}, {0x99, 0x2122}, {0x9D, 0x009D}, {0x9F, 0x0178}, {0xA0, 0x00A0},
        {0xE9, 0x00E9}, {0xFF, 0x00FF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cp1252ToUnit(c.byte), c.unit) << int(c.byte);
        EXPECT_EQ(static_cast<unsigned char>(UnitToCp1252(c.unit)), c.byte) << int(c.byte);
    }
    // Every byte survives the round trip, the undefined ones included.
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    const std::u16string decoded = Cp1252ToUtf16(all);
    EXPECT_EQ(decoded.size(), 256u);
    EXPECT_EQ(Utf16ToCp1252(decoded), all);

    // Characters the code page lacks become '?', a surrogate pair one '?'.
    EXPECT_EQ(Utf16ToCp1252(u"\u0100\u4E2D\u0080\u0081"), std::string("???\x81"));
    EXPECT_EQ(Utf16ToCp1252(units({u'a', 0xD83D, 0xDE00, u'b'})), std::string("a?b"));
    EXPECT_EQ(Utf16ToCp1252(units({0xD800})), std::string("?"));
}

TEST(TextCodec, CStringHelpers) {
    const CString text(u"Gr\u00FC\u00DFe \u20AC \U0001F600");
    // The literal is split after \x9F because a hex escape would otherwise take in the following e
    // as another digit.
    EXPECT_EQ(ToUtf8(text), std::string("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80"));
    EXPECT_EQ(FromUtf8(ToUtf8(text)), text);
    EXPECT_EQ(FromAnsi("\x80 \xE9"), CString(u"\u20AC \u00E9"));
    EXPECT_EQ(ToAnsi(CString(u"\u20AC \u00E9 \u4E2D")).Bytes(), std::string("\x80 \xE9 ?"));
}
