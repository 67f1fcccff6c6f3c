// String helpers: comparison, case-insensitive search, cleaning, sorting, copying, unique
// names, the bounded scanner, and the CText/DText scrambling.
#include <gtest/gtest.h>

#include <vector>

#include "tools/foundation/Strings.h"
#include "tools/foundation/Text.h"
#include "platform/core/tests/TextPrinting.h"

namespace {

// Builds a CStringArray from literals, keeping their order and any duplicates.
CStringArray makeArray(std::initializer_list<const char16_t*> texts) {
    CStringArray array;
    for (const char16_t* text : texts)
        array.Add(CString(text));
    return array;
}

// Copies the array into a vector, which gtest can compare as a whole and print when the comparison
// fails.
std::vector<CString> contents(const CStringArray& array) {
    std::vector<CString> result;
    for (INT_PTR i = 0; i < array.GetSize(); ++i)
        result.push_back(array[i]);
    return result;
}

// With case, units are compared by value, so "abc" comes after "ABC" ('a' is 0x61, 'A' 0x41).
// Without case both sides are folded to lower case, and the direction matters for characters
// between the two alphabets: '_' is 0x5F, below 'a' but above 'A'. Folding also covers accented
// letters.
TEST(StringCompare, IgnoresCaseOnlyWhenAsked) {
    struct Case { const char16_t* a; const char16_t* b; int caseSensitive; int sign; };
    const Case cases[] = {
        {u"abc", u"ABC", 0, 0},  {u"abc", u"ABC", 1, 1},  {u"ABC", u"abc", 1, -1},
        {u"a", u"b", 0, -1},     {u"b", u"A", 0, 1},      {u"", u"", 1, 0},
        {u"ab", u"abc", 1, -1},  {u"_", u"a", 0, -1},     // '_' below 'a' once folded to lower case
        {u"\u00C9t\u00E9", u"\u00E9T\u00C9", 0, 0},
    };
    for (const Case& c : cases) {
        const int result = StringCompare(c.a, c.b, c.caseSensitive);
        // Reduces the result to -1, 0 or 1, since the test relies on its sign and not on its size.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << Utf8Of(c.a) << " / " << Utf8Of(c.b);
    }
}

// With atStart set, a match counts only at position 0, so "LL" in "Hello" gives -1 and not 2.
// Removal follows the search: it takes out the one occurrence found and returns 1, or returns 0
// and leaves the text as it was.
TEST(StringFindNoCase, FindsAndRemovesIgnoringCase) {
    struct Case { const char16_t* text; const char16_t* what; int atStart; int position; const char16_t* removed; };
    const Case cases[] = {
        {u"Hello", u"LL", 0, 2, u"Heo"},
        {u"Hello", u"LL", 1, -1, u"Hello"},
        {u"Hello", u"hE", 1, 0, u"llo"},
        {u"Hello", u"xyz", 0, -1, u"Hello"},
        {u"abcABC", u"B", 0, 1, u"acABC"},        // one occurrence only
        {u"ab", u"abc", 0, -1, u"ab"},
        {u"ab", u"abc", 1, -1, u"ab"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StringFindNoCase(c.text, c.what, c.atStart), c.position) << Utf8Of(c.text);
        // Removal works on the string in place, so each row gets its own copy.
        CString text(c.text);
        EXPECT_EQ(StringRemoveNoCase(text, c.what, c.atStart), c.position >= 0 ? 1 : 0);
        EXPECT_EQ(text, CString(c.removed));
    }
}

// The two functions are separate: one drops <...> tags, the other drops "&" marks and leaves tags
// alone. A null column means that the row is not tried with that function. "&&" is not kept as a
// literal ampersand; both go, so "&&Save &As" becomes "Save As".
TEST(TextCleaning, RemovesMarksAndTags) {
    struct Case { const char16_t* text; const char16_t* enhanced; const char16_t* menu; };
    const Case cases[] = {
        {u"a<b>c", u"ac", u"a<b>c"},
        {u"a<b", u"a<b", u"a<b"},
        {u"plain", u"plain", u"plain"},
        {u"Files are created in <b>%s</b> directory.", u"Files are created in %s directory.", nullptr},
        {u"<i>x</i><b>", u"x", nullptr},
        {u"x>y<z", u"x>y<z", nullptr},            // a lone ">" is text
        {u"a<b>c<d", u"ac<d", nullptr},           // the rest after an unclosed "<" is kept
        {u"&File", nullptr, u"File"},
        {u"&&Save &As", nullptr, u"Save As"},
        {u"", u"", u""},
    };
    for (const Case& c : cases) {
        if (c.enhanced) {
            EXPECT_EQ(CleanEnhancedText(c.text), CString(c.enhanced)) << Utf8Of(c.text);
        }
        if (c.menu) {
            EXPECT_EQ(CleanText(c.text), CString(c.menu)) << Utf8Of(c.text);
        }
    }
}

// Capitalizing raises the first character and lowers all the others, so only the first word of
// "PAGE UP" keeps a capital. A first character without case, as in "1ABC", does not pass the
// capital on to the next one. CapitalizeText changes its argument, while LowerCaseString returns
// the result.
TEST(TextCase, CapitalizesAndLowers) {
    struct Case { const char16_t* text; const char16_t* capitalized; const char16_t* lower; };
    const Case cases[] = {
        {u"PAGE UP", u"Page up", u"page up"},
        {u"hELLO", u"Hello", u"hello"},
        {u"\u00E9t\u00C9", u"\u00C9t\u00E9", u"\u00E9t\u00E9"},
        {u"1ABC", u"1abc", u"1abc"},
        {u"", u"", u""},
    };
    for (const Case& c : cases) {
        CString text(c.text);
        CapitalizeText(text);
        EXPECT_EQ(text, CString(c.capitalized));
        EXPECT_EQ(LowerCaseString(c.text), CString(c.lower));
    }
}

// With case, capitals come before small letters, so "Zebra" precedes "apple". Digits compare as
// characters, not as numbers, in all four modes: "img10.png" comes before "img2.png" because '1'
// is below '2'. Modes 0 and 9 are none of the four and leave the order unchanged.
TEST(SortStringArray, SortsByMode) {
    struct Case { int mode; std::vector<CString> expected; };
    const Case cases[] = {
        {COMPARE_NOCASE, {u"apple", u"Banana", u"banana2", u"img10.png", u"img2.png", u"Zebra"}},
        {COMPARE_CASE, {u"Banana", u"Zebra", u"apple", u"banana2", u"img10.png", u"img2.png"}},
        {COLLATE_NOCASE, {u"apple", u"Banana", u"banana2", u"img10.png", u"img2.png", u"Zebra"}},
        {COLLATE_CASE, {u"Banana", u"Zebra", u"apple", u"banana2", u"img10.png", u"img2.png"}},
        {0, {u"img2.png", u"Zebra", u"apple", u"img10.png", u"Banana", u"banana2"}},
        {9, {u"img2.png", u"Zebra", u"apple", u"img10.png", u"Banana", u"banana2"}},
    };
    for (const Case& c : cases) {
        // Sorting is done in place, so each mode starts from a fresh, unsorted array.
        CStringArray array = makeArray({u"img2.png", u"Zebra", u"apple", u"img10.png", u"Banana", u"banana2"});
        SortStringArray(array, static_cast<_CompareStringsEnum>(c.mode));
        EXPECT_EQ(contents(array), c.expected) << "mode " << c.mode;
    }
}

// The third argument empties the target first and the fourth lowers the copied texts. The calls
// build on each other, so their order matters. Copying an array onto itself needs care in both
// forms: emptying first would lose the source, and appending while following the growing size
// would not end. The last copy therefore gives exactly four texts.
TEST(StringArrays, CopyAndFind) {
    CStringArray target = makeArray({u"kept"});
    const CStringArray source = makeArray({u"One", u"TWO"});
    CopyStringArray(target, source, 0, 0);
    EXPECT_EQ(contents(target), (std::vector<CString>{u"kept", u"One", u"TWO"}));
    CopyStringArray(target, source, 1, 1);
    EXPECT_EQ(contents(target), (std::vector<CString>{u"one", u"two"}));
    CopyStringArray(target, target, 1, 0);      // copying an array onto itself keeps it
    EXPECT_EQ(contents(target), (std::vector<CString>{u"one", u"two"}));
    CopyStringArray(target, target, 0, 0);
    EXPECT_EQ(contents(target), (std::vector<CString>{u"one", u"two", u"one", u"two"}));

    // Here a third argument of 1 ignores case, the opposite sense of the last argument of
    // StringCompare. The first match wins: ignoring case, "BETA" is found at "beta", index 1, and
    // with case at index 2.
    const CStringArray array = makeArray({u"Alpha", u"beta", u"BETA"});
    EXPECT_EQ(FindInStringArray(array, u"BETA", 0), 2);
    EXPECT_EQ(FindInStringArray(array, u"BETA", 1), 1);
    EXPECT_EQ(FindInStringArray(array, u"alpha", 0), -1);
    EXPECT_EQ(FindInStringArray(array, u"gamma", 1), -1);
    EXPECT_EQ(FindInStringArray(CStringArray(), u"", 1), -1);
}

// The base is tried first, then "#0", "#1" and so on until a name is free. A positive limit covers
// the whole name and is met by cutting the base, not the suffix: "Box" with limit 4 becomes "Bo"
// and "#0". The cut applies even without a suffix, so "my object" with limit 8 is "my objec". A
// limit of 0 or below means none.
TEST(GetUniqueName, TriesSuffixesAndCutsTheBase) {
    struct Case { std::vector<CString> used; const char16_t* base; int maxLength; const char16_t* expected; };
    const Case cases[] = {
        {{}, u"Box", 0, u"Box"},
        {{u"Box"}, u"Box", 0, u"Box#0"},
        {{u"Box", u"Box#0", u"Box#1"}, u"Box", -1, u"Box#2"},
        {{u"Box"}, u"Box", 4, u"Bo#0"},
        {{}, u"my object", 8, u"my objec"},
        {{u"my objec"}, u"my object", 8, u"my obj#0"},
        {{u"box"}, u"Box", 0, u"Box"},                      // exact comparison
        {{}, u"", 0, u"#0"},                                // an empty name is never taken
        {{u"B"}, u"Box", 1, u"#0"},                         // no room left for the base
        {{u"B", u"B#0", u"B#1", u"B#2", u"B#3", u"B#4", u"B#5", u"B#6", u"B#7", u"B#8", u"B#9"}, u"B", 0, u"B#10"},
    };
    for (const Case& c : cases) {
        // A new table for each row, because the call adds to it.
        CHashTable<CString> used;
        for (const CString& name : c.used)
            used.Insert(name);
        const CString name = GetUniqueName(used, c.base, c.maxLength);
        EXPECT_EQ(name, CString(c.expected)) << Utf8Of(c.base) << " " << c.maxLength;
        // The chosen name has been entered in the table by the call itself, so the caller need not
        // insert it and a repeated call gives another name.
        EXPECT_TRUE(used.IsFound(name));
        EXPECT_EQ(used.GetCount(), c.used.size() + 1);
    }
}

// The first argument is the number of destinations. Eleven is above the limit, so the call returns
// 0 before scanning and the variables, set back to -1 for this purpose, keep their value.
TEST(SScanFS, ScansAtMostTenDestinations) {
    int a = -1, b = -1, c = -1;
    EXPECT_EQ(SScanFS(3, u"1 2 3", u"%d %d %d", &a, &b, &c), 3);
    EXPECT_EQ(a + b + c, 6);
    a = b = c = -1;
    EXPECT_EQ(SScanFS(11, u"1 2 3", u"%d %d %d", &a, &b, &c), 0);
    EXPECT_EQ(a, -1);
    float f = 0;
    EXPECT_EQ(SScanFS(1, u"1.25", u"%f", &f), 1);
    EXPECT_FLOAT_EQ(f, 1.25f);
}

TEST(CText, ScramblesAndRestoresEveryText) {
    std::u16string every;
    // Covers each unit value except null. The counter is wider than 16 bits because a char16_t
    // would wrap from 0xFFFF to 0 and the loop would not end.
    for (UINT unit = 1; unit <= 0xFFFF; ++unit)
        every.push_back(static_cast<char16_t>(unit));
    const CString texts[] = {CString(), CString(u"password"), CString(u"\u00E9\u00E8 \uFFFF\u0001"), CString(every),
                             CString(std::u16string(u"a\0b", 3))};
    // Scrambling must keep the length, come back exactly through DText and hold nulls where they
    // were. A new null could cut the text short wherever it is handled as a terminated string. The
    // last text has a null of its own and is built with an explicit length of 3, since it would
    // otherwise end after "a".
    for (const CString& text : texts) {
        const CString scrambled = CText(text);
        EXPECT_EQ(scrambled.GetLength(), text.GetLength());
        EXPECT_EQ(DText(scrambled), text);
        for (int i = 0; i < text.GetLength(); ++i)
            EXPECT_EQ(scrambled.Units()[i] == 0, text.Units()[i] == 0) << i;   // no null appears or vanishes
    }
    // The round trip alone would also pass if both functions did nothing, so this checks that the
    // text really changes.
    EXPECT_NE(CText(u"password"), CString(u"password"));
}

}  // namespace
