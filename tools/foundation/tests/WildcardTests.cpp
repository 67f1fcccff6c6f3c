// Wildcard tests of names against one pattern and against a pattern set, and the cleaning
// of user-typed pattern lists.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/tests/TextPrinting.h"
#include "tools/foundation/PatternList.h"
#include "tools/foundation/Wildcard.h"

namespace {

// Each row checks a whole-name match: a star takes a run of characters that may be empty, and a
// question mark takes exactly one. So "*?*?*?*" needs at least three characters, which "abc" has
// and "ab" lacks. An empty pattern fits only an empty name.
TEST(Wildcard, MatchesOnePattern) {
    struct Case { const char16_t* name; const char16_t* pattern; int caseSensitive; bool matches; };
    const Case cases[] = {
        {u"abc", u"a*c", 0, true},
        {u"ab", u"a*c", 0, false},
        {u"", u"*", 0, true},
        {u"", u"**", 0, true},
        {u"", u"", 0, true},
        {u"a", u"", 0, false},
        {u"", u"?", 0, false},
        {u"abc", u"a?c", 0, true},
        {u"ac", u"a?c", 0, false},
        {u"abcd", u"abc", 0, false},                 // the name goes on after the pattern
        {u"ab", u"abc", 0, false},                   // the pattern goes on after the name
        {u"ab", u"ab**", 0, true},
        {u"A.TXT", u"*.txt", 1, false},
        {u"A.TXT", u"*.txt", 0, true},
        {u"Shot.JPG", u"shot*", 0, true},            // letters fold before the first star too
        {u"Shot.JPG", u"shot*", 1, false},
        {u"\u00C9T\u00C9.jpg", u"\u00E9t\u00E9*", 0, true},   // and so do accented letters
        {u"\u00C9T\u00C9.jpg", u"*\u00E9t\u00E9*", 0, true},
        {u"\u00E9t\u00E9", u"\u00C9T\u00C9", 1, false},
        // Backtracking after a partial match behind a star.
        {u"mississippi", u"m*iss*ppi", 0, true},
        {u"mississippi", u"m*iss*ppx", 0, false},
        {u"abcbcd", u"*bcd", 0, true},
        {u"aaab", u"*a?b", 0, true},
        {u"x.tar.gz", u"*.gz", 0, true},
        {u"x.tar.gz", u"*.tar", 0, false},
        {u"abc", u"*?*?*?*", 0, true},
        {u"ab", u"*?*?*?*", 0, false},
    };
    for (const Case& c : cases) {
        // The result is an int, so it is compared with zero before it meets the bool. EXPECT_EQ
        // lets later rows run after a failure, and the message tells which row failed.
        EXPECT_EQ(fileMatchWilcards(c.name, c.pattern, c.caseSensitive) != 0, c.matches)
            << Utf8Of(c.name) << " ~ " << Utf8Of(c.pattern) << " case " << c.caseSensitive;
    }
}

TEST(Wildcard, SetMatchesAnyPatternWithoutCase) {
    CHashTable<CString> patterns(101);
    patterns.Insert(u"*.jpg");
    patterns.Insert(u"*holiday*");
    patterns.Insert(u"img??.png");

    struct Case { const char16_t* name; bool matches; };
    const Case cases[] = {
        {u"Photo.JPG", true}, {u"HOLIDAY 2009.tif", true}, {u"img01.PNG", true},
        {u"img1.png", false}, {u"a.png", false},           {u"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fileMatchWilcards(c.name, patterns) != 0, c.matches) << Utf8Of(c.name);

    // An empty set matches nothing, not even the empty name, whereas the single empty pattern in
    // the test above does match it.
    const CHashTable<CString> none(101);
    EXPECT_FALSE(fileMatchWilcards(u"", none));
    EXPECT_FALSE(fileMatchWilcards(u"a.jpg", none));
}

TEST(PatternList, CleansExtensionAndNameLists) {
    struct Case { const char16_t* list; int extensionsOnly; const char16_t* cleaned; };
    // With extensionsOnly set, a bare word gets "*." in front; without it, the word gets a star on
    // both sides, unless it is quoted or holds a question mark. Duplicates are dropped after this
    // rewriting and lower-casing, so "*abc* abc ABC" leaves one "*abc*".
    const Case cases[] = {
        {u"JPG; .png,*.tif jpg", 1, u"*.jpg *.png *.tif"},
        {u"holiday \"my file\" a?c", 0, u"*holiday* my file a?c"},
        {u"", 1, u""},
        {u" ;, \t", 1, u""},
        {u"a.b", 1, u"a.b"},                       // a dot inside stays as it is
        {u"*", 1, u"*.*"},
        {u".JPEG .jpeg", 1, u"*.jpeg"},
        {u"*abc* abc ABC", 0, u"*abc*"},
        {u"abc* *xyz", 0, u"*abc* *xyz*"},
        {u"\"\" x", 0, u"*x*"},                    // nothing left inside the quotes
        {u"\"a  b\" x", 0, u"a  b *x*"},           // blanks inside quotes are kept
        {u"\"open end", 0, u"open end"},           // an unclosed quote runs to the end
        {u"say\" x", 0, u"say *x*"},               // a closing quote makes it literal too
        {u"\"a\"b", 0, u"ab"},
        {u"a\"b", 0, u"*a\"b*"},
        {u"Holiday;Beach", 0, u"*holiday* *beach*"},
    };
    for (const Case& c : cases) {
        // No set is passed here, so the duplicates that vanish are those within the list itself.
        EXPECT_EQ(fileCleanExtensionList(c.list, c.extensionsOnly, nullptr), CString(c.cleaned))
            << Utf8Of(c.list) << " extensions " << c.extensionsOnly;
    }
}

TEST(PatternList, OnlyTheFirst259CharactersCount) {
    // 258 letters and the blank make 259 characters, so "bcd" starts just past the limit. The
    // expected result is 260 characters long, which shows that the limit applies to the input and
    // not to the output.
    const std::u16string longWord(258, u'a');
    const CString list(longWord + u" bcd efg");
    EXPECT_EQ(fileCleanExtensionList(list, 1, nullptr), CString(u"*." + longWord));
}

TEST(PatternList, GivenSetDropsKnownPatternsAndCollectsNewOnes) {
    CHashTable<CString> patterns(101);
    patterns.Insert(u"*.jpg");
    // "jpg" becomes "*.jpg", which the set already holds, so only "*.png" is returned and added.
    EXPECT_EQ(fileCleanExtensionList(u"jpg png", 1, &patterns), CString(u"*.png"));
    EXPECT_EQ(patterns.GetCount(), 2u);
    EXPECT_TRUE(patterns.IsFound(u"*.png"));
}

TEST(PatternList, HashFromListStartsAfreshAndRewritesTheList) {
    CHashTable<CString> patterns(401);
    patterns.Insert(u"*.gif");
    CString list(u"JPG;png;jpg");
    // The list is both input and output, and the checks below read what this one call leaves in it
    // and in the set. "JPG" and "jpg" merge, hence a count of 2.
    EXPECT_EQ(fileGetHashFromExtensionList(list, patterns, 1), 2);
    EXPECT_EQ(list, CString(u"*.jpg *.png"));
    EXPECT_EQ(patterns.GetCount(), 2u);
    // The table was built with 401 slots, so 101 shows that the call sets the size anew as well as
    // dropping old entries.
    EXPECT_EQ(patterns.GetHashTableSize(), 101u);
    EXPECT_FALSE(patterns.IsFound(u"*.gif"));
    EXPECT_TRUE(fileMatchWilcards(u"Beach.Png", patterns));

    // The set still holds two patterns here, so this shows that an empty list clears it too.
    CString empty;
    EXPECT_EQ(fileGetHashFromExtensionList(empty, patterns, 0), 0);
    EXPECT_TRUE(patterns.IsEmpty());
}

}  // namespace
