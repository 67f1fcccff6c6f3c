// CString and CStringA: construction, clamped extraction, search, editing, comparison.
#include <gtest/gtest.h>

#include <climits>
#include <unordered_set>

#include "platform/core/String.h"
#include "platform/core/tests/TextPrinting.h"

// Feeds the string classes ordinary, extreme and null arguments and compares the results with
// literal texts. Counts and positions out of range are clamped or ignored, and null text is taken
// as empty when a string is built or assigned. Some tests pass a string a pointer into its own
// buffer, so a change must not lose its source while it works. Larger sets of inputs sit in tables
// whose rows are evaluated before the loop compares them.
TEST(String, ConstructionAndAssignment) {
    EXPECT_TRUE(CString(static_cast<const char16_t*>(nullptr)).IsEmpty());
    EXPECT_TRUE(CString(static_cast<const char*>(nullptr)).IsEmpty());
    EXPECT_EQ(CString(u"abcdef", 3), CString(u"abc"));
    EXPECT_TRUE(CString(u"abc", -1).IsEmpty());
    EXPECT_EQ(CString(u'x', 3), CString(u"xxx"));
    EXPECT_TRUE(CString(u'x', -2).IsEmpty());
    // With an explicit length the text runs past an inner null; without one it would end after
    // "a".
    EXPECT_EQ(CString(u"a\0b", 3).GetLength(), 3);
    // Narrow text is Windows-1252.
    EXPECT_EQ(CString("caf\xE9 \x80"), CString(u"caf\u00E9 \u20AC"));
    // Byte 0x81 has no character in Windows-1252 and becomes the unit of the same number. The
    // length 2 counts bytes and leaves out "xyz".
    EXPECT_EQ(CString("\x80\x81xyz", 2), CString(u"\u20AC\u0081"));
    EXPECT_EQ(CString(CStringA("\x9F")), CString(u"\u0178"));

    CString s;
    s = "\xE9";
    EXPECT_EQ(s, CString(u"\u00E9"));
    s = u'q';
    EXPECT_EQ(s, CString(u"q"));
    s = CStringA("ab");
    EXPECT_EQ(s, CString(u"ab"));
    s = static_cast<const char16_t*>(nullptr);
    EXPECT_TRUE(s.IsEmpty());
    s = u"self";
    s = s.GetString() + 1;  // a source inside the string itself
    EXPECT_EQ(s, CString(u"elf"));

    // In the other direction the euro sign becomes the single byte 0x80, and a character that the
    // code page lacks becomes a question mark.
    EXPECT_EQ(CStringA(CString(u"\u20AC\u4E2D")).Bytes(), std::string("\x80?"));
    EXPECT_EQ(CStringA("abc", 2).Bytes(), std::string("ab"));
}

TEST(String, LeftRightMidClampCounts) {
    const CString s(u"Hello");
    struct Case {
        CString got;
        const char16_t* want;
    };
    // Negative counts act as 0 and large ones as all that is left. A negative start for Mid moves
    // to 0 without shortening the count, so Mid(-1, 2) is "He" and not "H". The INT_MAX rows would
    // overflow an int if start and count were simply added.
    const Case cases[] = {
        {s.Left(-1), u""}, {s.Left(0), u""}, {s.Left(2), u"He"}, {s.Left(5), u"Hello"}, {s.Left(99), u"Hello"},
        {s.Right(-3), u""}, {s.Right(2), u"lo"}, {s.Right(99), u"Hello"},
        {s.Mid(-2), u"Hello"}, {s.Mid(1), u"ello"}, {s.Mid(5), u""}, {s.Mid(7), u""},
        {s.Mid(1, 2), u"el"}, {s.Mid(-1, 2), u"He"}, {s.Mid(3, 99), u"lo"}, {s.Mid(7, 2), u""},
        {s.Mid(2, -1), u""}, {s.Mid(1, INT_MAX), u"ello"}, {s.Mid(INT_MAX, INT_MAX), u""},
        {s.Left(INT_MIN), u""}, {s.Right(INT_MAX), u"Hello"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, CString(c.want)) << Utf8Of(c.want);
}

TEST(String, Find) {
    const CString s(u"Hello");
    struct Case {
        int got;
        int want;
    };
    // A start below 0 or past the end finds nothing. Empty text is found at the start itself as
    // long as that is at most the length: 5 gives 5 in "Hello", 6 gives -1. FindOneOf returns the
    // first position holding a unit of the set, not the first unit of the set: "ol" gives 2, the
    // first l.
    const Case cases[] = {
        {s.Find(u'l'), 2}, {s.Find(u'l', 3), 3}, {s.Find(u'l', 4), -1}, {s.Find(u'l', -1), -1},
        {s.Find(u'l', 99), -1}, {s.Find(u'z'), -1},
        {s.Find(u"lo"), 3}, {s.Find(u"l", 3), 3}, {s.Find(u"He", 1), -1}, {s.Find(u""), 0},
        {s.Find(u"", 5), 5}, {s.Find(u"", 6), -1}, {s.Find(static_cast<const char16_t*>(nullptr)), -1},
        {s.ReverseFind(u'l'), 3}, {s.ReverseFind(u'z'), -1},
        {s.FindOneOf(u"ol"), 2}, {s.FindOneOf(u"xyz"), -1}, {s.FindOneOf(u""), -1},
        {CString().Find(u'a'), -1}, {CString().Find(u""), 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].want) << "row " << i;
}

TEST(String, ComparisonsAreOrdinalOnUnsignedUnits) {
    EXPECT_EQ(CString(u"abc").Compare(u"abc"), 0);
    // The result is exactly -1, 0 or 1, not the difference between the units.
    EXPECT_EQ(CString(u"abc").Compare(u"abd"), -1);
    EXPECT_EQ(CString(u"abd").Compare(u"abc"), 1);
    EXPECT_EQ(CString(u"ab").Compare(u"abc"), -1);
    EXPECT_EQ(CString(u"a").Compare(nullptr), 1);
    // No language rules apply: 0xE9 is above 0x7A, so the accented letter comes after z.
    EXPECT_EQ(CString(u"\u00E9").Compare(u"z"), 1);
    EXPECT_LT(CString(u"\u0100"), CString(u"\uFFFF"));
    const char16_t highSurrogate[] = {0xD800, 0};
    // By code point a surrogate pair stands for 0x10000 or more and would come after U+E000; by
    // unit 0xD800 comes before it.
    EXPECT_LT(CString(highSurrogate), CString(u"\uE000"));  // units, not code points
    EXPECT_TRUE(CString(u"x") == u"x");
    EXPECT_TRUE(u"x" == CString(u"x"));
    EXPECT_TRUE(CString(u"x") != u"y");
    EXPECT_TRUE(CString(u"x") == "x");

    // CompareNoCase folds both sides to lower case, as _wcsicmp does: '_' sorts before letters.
    EXPECT_EQ(CString(u"HeLLo").CompareNoCase(u"hello"), 0);
    // The underscore is 0x5F, between B at 0x42 and b at 0x62. Folding to upper case would turn
    // this result round.
    EXPECT_LT(CString(u"A_").CompareNoCase(u"AB"), 0);
    EXPECT_EQ(CString(u"\u00C9COLE").CompareNoCase(u"\u00E9cole"), 0);
    EXPECT_EQ(CString(u"\u041C\u0418\u0420").CompareNoCase(u"\u043C\u0438\u0440"), 0);
    EXPECT_GT(CString(u"b").CompareNoCase(u"A"), 0);
    EXPECT_GT(CString(u"a").CompareNoCase(nullptr), 0);
    // Collate gives ordinal order here as well: Z is 0x5A and a is 0x61.
    EXPECT_LT(CString(u"Z").Collate(u"a"), 0);
    EXPECT_EQ(CString(u"Z").CollateNoCase(u"z"), 0);
}

TEST(String, BufferAccess) {
    CString s(u"abc");
    char16_t* buffer = s.GetBuffer(10);
    buffer[0] = u'x';
    buffer[1] = u'y';
    buffer[2] = u'\0';
    // Without a count the length is measured up to the first null, so the text ends after "xy".
    // Until this call the stored length does not follow what was written to the buffer.
    s.ReleaseBuffer();
    EXPECT_EQ(s, CString(u"xy"));

    buffer = s.GetBuffer(4);
    std::char_traits<char16_t>::copy(buffer, u"wxyz", 4);
    buffer[4] = u'\0';  // GetBuffer(n) gives room for n units and the null
    s.ReleaseBuffer();
    EXPECT_EQ(s, CString(u"wxyz"));
    // A count takes the place of the search for the null and cuts the text there.
    s.ReleaseBuffer(2);
    EXPECT_EQ(s, CString(u"wx"));
    s.ReleaseBuffer(50);  // more than there is: kept as it is
    EXPECT_EQ(s, CString(u"wx"));

    // Sets the length at once, unlike GetBuffer, so the five units can be written without a null
    // and kept by passing the count to ReleaseBuffer.
    buffer = s.GetBufferSetLength(5);
    EXPECT_EQ(s.GetLength(), 5);
    std::char_traits<char16_t>::copy(buffer, u"12345", 5);
    s.ReleaseBuffer(5);
    EXPECT_EQ(s, CString(u"12345"));
    s.Truncate(3);
    EXPECT_EQ(s, CString(u"123"));
    s.Truncate(10);
    EXPECT_EQ(s, CString(u"123"));
    // A negative length acts as 0, and the pointer returned is still the string's own buffer.
    EXPECT_EQ(s.GetBufferSetLength(-4), s.GetString());
    EXPECT_TRUE(s.IsEmpty());

    CString t(u"ab");
    EXPECT_EQ(t.GetAt(1), u'b');
    EXPECT_EQ(t.GetAt(2), u'\0');
    // Reading outside the text gives a null unit on either side, and SetAt outside it changes
    // nothing.
    EXPECT_EQ(t.GetAt(-1), u'\0');
    t.SetAt(5, u'z');
    t.SetAt(0, u'A');
    EXPECT_EQ(t, CString(u"Ab"));
}

TEST(String, AppendingAndConcatenation) {
    CString s(u"ab");
    // The source is the string being extended, so it has to survive a move of the buffer to a
    // larger one.
    s += s;
    EXPECT_EQ(s, CString(u"abab"));
    s += s.GetString() + 2;  // appending a part of itself
    EXPECT_EQ(s, CString(u"ababab"));
    s += u'!';
    s += "\x80";
    // Takes only the first two units, "xy"; the negative count on the next line adds nothing.
    s.Append(u"xyz", 2);
    s.Append(u"xyz", -1);
    s.AppendChar(u'.');
    EXPECT_EQ(s, CString(u"ababab!\u20ACxy."));
    // Concatenation goes from left to right, so each literal or unit joins a CString that already
    // exists.
    EXPECT_EQ(CString(u"a") + CString(u"b") + u"c" + u'd', CString(u"abcd"));
    EXPECT_EQ(u"x" + CString(u"y"), CString(u"xy"));
    EXPECT_EQ(u'x' + CString(u"y"), CString(u"xy"));
}

TEST(String, Editing) {
    struct Case {
        CString got;
        const char16_t* want;
    };
    // Every call works on a fresh string and returns it, so no row depends on the one before.
    const auto edit = [](const char16_t* text, auto change) {
        CString s(text);
        change(s);
        return s;
    };
    // Insert clamps its position to the ends, while Delete does nothing past the end or for a
    // negative count. Replace goes on after the text it has put in: "abab" with b made bb ends as
    // "abbabb" instead of growing without end, and "aaa" with aa made b leaves the last a. Case
    // changes go unit by unit, so the sharp s, whose capital form would be two letters, stays, and
    // both small sigmas become the same capital.
    const Case cases[] = {
        {edit(u"abc", [](CString& s) { s.Insert(1, u'X'); }), u"aXbc"},
        {edit(u"abc", [](CString& s) { s.Insert(-5, u'X'); }), u"Xabc"},
        {edit(u"abc", [](CString& s) { s.Insert(99, u"YZ"); }), u"abcYZ"},
        {edit(u"abcdef", [](CString& s) { s.Delete(1, 2); }), u"adef"},
        {edit(u"abcdef", [](CString& s) { s.Delete(4, 99); }), u"abcd"},
        {edit(u"abcdef", [](CString& s) { s.Delete(-1, 1); }), u"bcdef"},
        {edit(u"abcdef", [](CString& s) { s.Delete(9, 1); }), u"abcdef"},
        {edit(u"abcdef", [](CString& s) { s.Delete(2, -3); }), u"abcdef"},
        {edit(u"a.b.c", [](CString& s) { s.Replace(u'.', u'/'); }), u"a/b/c"},
        {edit(u"aaa", [](CString& s) { s.Replace(u"aa", u"b"); }), u"ba"},
        {edit(u"x--y--z", [](CString& s) { s.Replace(u"--", u""); }), u"xyz"},
        {edit(u"abab", [](CString& s) { s.Replace(u"b", u"bb"); }), u"abbabb"},
        {edit(u"abc", [](CString& s) { s.Replace(u"", u"X"); }), u"abc"},
        {edit(u"banana", [](CString& s) { s.Remove(u'a'); }), u"bnn"},
        {edit(u"  \t a b \r\n", [](CString& s) { s.Trim(); }), u"a b"},
        {edit(u"\u00A0\u3000x\u2003", [](CString& s) { s.Trim(); }), u"x"},
        {edit(u"  x  ", [](CString& s) { s.TrimLeft(); }), u"x  "},
        {edit(u"  x  ", [](CString& s) { s.TrimRight(); }), u"  x"},
        {edit(u"xxaxx", [](CString& s) { s.Trim(u'x'); }), u"a"},
        {edit(u"xyaxy", [](CString& s) { s.TrimLeft(u"yx"); }), u"axy"},
        {edit(u"xyaxy", [](CString& s) { s.TrimRight(u"yx"); }), u"xya"},
        {edit(u"xyaxy", [](CString& s) { s.Trim(u"xy"); }), u"a"},
        {edit(u"   ", [](CString& s) { s.Trim(); }), u""},
        {edit(u"abc", [](CString& s) { s.MakeReverse(); }), u"cba"},
        {edit(u"Stra\u00DFe \u00FF\u00E9 \u03C3\u03C2 \u0436", [](CString& s) { s.MakeUpper(); }), u"STRA\u00DFE \u0178\u00C9 \u03A3\u03A3 \u0416"},
        {edit(u"\u00C0\u0178\u0410Z", [](CString& s) { s.MakeLower(); }), u"\u00E0\u00FF\u0430z"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, CString(cases[i].want)) << "row " << i;

    CString s(u"aXbXc");
    // Replace and Remove return how many places changed, Insert and Delete the new length. The
    // text runs a-b-c, a+-b+-c, a-b-c, 12a-b-c with 7 units, then a-b-c with 5.
    EXPECT_EQ(s.Replace(u'X', u'-'), 2);
    EXPECT_EQ(s.Replace(u"-", u"+-"), 2);
    EXPECT_EQ(s.Remove(u'+'), 2);
    EXPECT_EQ(s.Insert(0, u"12"), 7);
    EXPECT_EQ(s.Delete(0, 2), 5);
    EXPECT_EQ(s.Replace(u"zz", u"y"), 0);
}

TEST(String, SpansAndTokens) {
    EXPECT_EQ(CString(u"abcxyz").SpanIncluding(u"cba"), CString(u"abc"));
    EXPECT_EQ(CString(u"abcxyz").SpanIncluding(u""), CString(u""));
    EXPECT_EQ(CString(u"abc;xyz").SpanExcluding(u";,"), CString(u"abc"));
    EXPECT_EQ(CString(u"abc").SpanExcluding(u";"), CString(u"abc"));

    const CString text(u",,one,;two;;three,");
    std::vector<CString> tokens;
    int start = 0;
    // Three calls give tokens and the fourth sets start to -1. The limit of ten ends the test if
    // that never happens.
    for (int guard = 0; guard < 10; ++guard) {
        // Skips leading delimiters and moves start past the token, so runs such as ",;" give no
        // empty tokens.
        CString token = text.Tokenize(u",;", start);
        if (start == -1) {
            EXPECT_TRUE(token.IsEmpty());
            break;
        }
        tokens.push_back(token);
    }
    EXPECT_EQ(start, -1);
    EXPECT_EQ(tokens, (std::vector<CString>{CString(u"one"), CString(u"two"), CString(u"three")}));

    // Without delimiters the rest is one token, and the next call ends the loop.
    start = 2;
    EXPECT_EQ(text.Tokenize(u"", start), text.Mid(2));
    // The text has 18 units. Reaching the end sets start to 18 and still returns the token; only
    // the following call, with nothing left, sets it to -1.
    EXPECT_EQ(start, text.GetLength());
    EXPECT_TRUE(text.Tokenize(u"", start).IsEmpty());
    EXPECT_EQ(start, -1);

    start = -3;
    // A negative start counts as finished, so calling again after the end is harmless.
    EXPECT_TRUE(text.Tokenize(u",", start).IsEmpty());
    EXPECT_EQ(start, -1);
    start = 0;
    // Text made only of delimiters ends on the first call, just like text that has run out.
    EXPECT_TRUE(CString(u",,,").Tokenize(u",", start).IsEmpty());
    EXPECT_EQ(start, -1);
}

TEST(String, HashesAndNarrowStrings) {
    std::unordered_set<CString> set{CString(u"a"), CString(u"b"), CString(u"a")};
    // The second "a" is another object with equal text, so equal strings must also give equal
    // hashes.
    EXPECT_EQ(set.size(), 2u);

    CStringA a("ab");
    a += CStringA("c");
    a += 'd';
    EXPECT_EQ(a, CStringA("abcd"));
    EXPECT_EQ(a.GetLength(), 4);
    EXPECT_TRUE(CStringA(static_cast<const char*>(nullptr)).IsEmpty());
    EXPECT_TRUE(CStringA("x", -1).IsEmpty());
    EXPECT_LT(CStringA("a"), CStringA("b"));
}
