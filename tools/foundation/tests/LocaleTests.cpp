// CSwitchLocale scopes per thread, and the lower-case key CExLCString.
#include <gtest/gtest.h>

#include <thread>

#include "platform/core/String.h"
#include "tools/foundation/HashMap.h"
#include "tools/foundation/Locale.h"
#include "platform/core/tests/TextPrinting.h"

namespace {

// The LC_ALL value is read first and compared again at the end, so the test holds whatever locale
// the thread started with.
TEST(CSwitchLocale, SwitchesForTheScopeAndNests) {
    const CString before = CSwitchLocale::GetLocale(LC_ALL);
    {
        CSwitchLocale english;
        EXPECT_EQ(CSwitchLocale::GetLocale(LC_NUMERIC), CString(u"English"));
        EXPECT_EQ(CSwitchLocale::GetLocale(LC_ALL), CString(u"English"));
        {
            CSwitchLocale french(LC_TIME, u"French");
            EXPECT_EQ(CSwitchLocale::GetLocale(LC_TIME), CString(u"French"));
            EXPECT_EQ(CSwitchLocale::GetLocale(LC_COLLATE), CString(u"English"));
            // Once the categories differ, LC_ALL answers with a list of name=locale pairs joined
            // by semicolons. While they agree, as two checks earlier, it is the single name.
            EXPECT_EQ(CSwitchLocale::GetLocale(LC_ALL),
                      CString(u"LC_COLLATE=English;LC_CTYPE=English;LC_MONETARY=English;LC_NUMERIC=English;LC_TIME=French"));
        }
        EXPECT_EQ(CSwitchLocale::GetLocale(LC_TIME), CString(u"English"));
        // This guard still runs its destructor at the closing brace, before that of english, so
        // the last check also covers leaving a guard that switched nothing.
        CSwitchLocale ignored(12345, u"German");                 // not a category: nothing changes
        EXPECT_EQ(CSwitchLocale::GetLocale(LC_ALL), CString(u"English"));
    }
    EXPECT_EQ(CSwitchLocale::GetLocale(LC_ALL), before);
}

TEST(CSwitchLocale, ScopesOnOtherThreadsDoNotMix) {
    CSwitchLocale english;
    CString seenThere;
    std::thread other([&] {
        CSwitchLocale french(LC_ALL, u"French");
        seenThere = CSwitchLocale::GetLocale(LC_NUMERIC);
    });
    // The join comes before seenThere is read, so the two threads never touch it at the same time.
    // The english guard stays alive throughout.
    other.join();
    EXPECT_EQ(seenThere, CString(u"French"));
    EXPECT_EQ(CSwitchLocale::GetLocale(LC_NUMERIC), CString(u"English"));
}

TEST(CSwitchLocale, NumbersStayInTheCLocale) {
    CSwitchLocale french(LC_ALL, u"French");
    CString text;
    text.Format(u"%.2f", 1.25);
    EXPECT_EQ(text, CString(u"1.25"));
}

TEST(CExLCString, KeepsTextInLowerCase) {
    // U+00C9 must become U+00E9, so lowering reaches beyond ASCII.
    CExLCString key(CString(u"MixedCase \u00C9"));
    EXPECT_EQ(key, CString(u"mixedcase \u00E9"));
    key = CString(u"ABC");
    EXPECT_EQ(key, CString(u"abc"));
    key = u"DEF";
    EXPECT_EQ(key, CString(u"def"));
    const CExLCString copy(key);
    EXPECT_EQ(copy, CString(u"def"));

    CHashTable<CExLCString> keys;
    // Both spellings are lowered to "readme.txt" before the table sees them, which is why a plain
    // lookup ignores case.
    keys.Insert(CExLCString(CString(u"Readme.TXT")));
    EXPECT_TRUE(keys.IsFound(CExLCString(CString(u"README.txt"))));
    EXPECT_FALSE(keys.IsFound(CExLCString(CString(u"readme.doc"))));
}

}  // namespace
