// Resource texts of the base library in English and French: yes/no words and labels,
// fields of "|" lists, units, file sizes and colour texts.
#include <gtest/gtest.h>

#include "platform/core/Language.h"
#include "platform/core/Module.h"
#include "platform/core/ResourceTable.h"
#include "platform/core/tests/TextPrinting.h"
#include "tools/foundation/OrvTools.h"
#include "tools/foundation/RGBColor.h"
#include "tools/foundation/ResourceText.h"
#include "tools/foundation/SizeText.h"

namespace {

// Labels of the test program, beside the base library's own strings.
const RESOURCE_STRING kLabels[] = {
    {9001, kLanguageEnglish, u"Enabled", 7},
    {9002, kLanguageEnglish, u"Smoothing %s here", 17},
    {9003, kLanguageEnglish, u"Zero|One||Three", 15},
    {9004, kLanguageEnglish, u"Size is %s.", 11},
    {9005, kLanguageEnglish, u"Count", 5},
    {9001, kLanguageFrench, u"Activ\u00E9", 6},
};
// The count comes from sizeof, so a new label needs only its own row. The last number in a row is
// the text's length in UTF-16 units and must follow the text: "Zero|One||Three" is 4+1+3+1+1+5 =
// 15.
const RESOURCE_TABLE kLabelTable = {kLabels, sizeof kLabels / sizeof kLabels[0], nullptr, 0};

// The test program's labels registered with its own module (the base library's strings
// are found along the resource chain that the library joined when it loaded), and the
// thread's language set by each test.
class ResourceTextTest : public ::testing::Test {
protected:
    // The language belongs to the thread and outlives the fixture. It is saved here and put back
    // in TearDown, so a test that ends in French does not change what later tests on this thread
    // read.
    void SetUp() override { m_language = GetThreadUILanguage(); }
    void TearDown() override { SetThreadUILanguage(m_language); }

private:
    // gtest builds a new fixture object for each test, so this member has registered the labels
    // before SetUp and the test body run.
    CResourceRegistration m_labels{&kLabelTable, &kLabelTable};
    LANGID m_language = 0;
};

// A larger unit is taken only when the count is above 1024 of the smaller one, not at 1024 itself:
// 1024 stays "1024 Bytes", while 1025 / 1024 = 1.001 prints as "1.00 Kb". The same step returns at
// 1048576 and 1048577. Negative counts stay in bytes.
TEST_F(ResourceTextTest, FormatsFileSizes) {
    struct Case { INT64 bytes; const char16_t* english; const char16_t* french; };
    const Case cases[] = {
        {0, u"0 Bytes", u"0 octets"},
        {512, u"512 Bytes", u"512 octets"},
        {1024, u"1024 Bytes", u"1024 octets"},
        {1025, u"1.00 Kb", u"1.00 Ko"},
        {1536, u"1.50 Kb", u"1.50 Ko"},
        {1048576, u"1024.00 Kb", u"1024.00 Ko"},
        {1048577, u"1.00 Mb", u"1.00 Mo"},
        {3407872, u"3.25 Mb", u"3.25 Mo"},
        {1073741824, u"1024.00 Mb", u"1024.00 Mo"},
        {1073741825, u"1024.00 Mb", u"1024.00 Mo"},      // as a float the count is still 2^30
        {5368709120LL, u"5.00 Gb", u"5.00 Go"},
        {-5, u"-5 Bytes", u"-5 octets"},
    };
    // The function takes only the byte count and reads the language from the thread, so the
    // language has to be set before each call.
    for (const Case& c : cases) {
        SetThreadUILanguage(kLanguageEnglish);
        EXPECT_EQ(GetFileSizeString(c.bytes), CString(c.english)) << c.bytes;
        SetThreadUILanguage(kLanguageFrench);
        EXPECT_EQ(GetFileSizeString(c.bytes), CString(c.french)) << c.bytes;
    }
}

// A label without a placeholder gets a separator and the word: ": " in English, " : " in French.
// The newline flag then adds a space and "\n". A label with %s takes the word in its place and
// ignores the flag. Label and word are looked up separately, so 9005 in French gives the English
// "Count" with the French "Oui", and a label that does not exist leaves just the separator and the
// word.
TEST_F(ResourceTextTest, GivesYesNoWordsAndLabels) {
    struct Case { LANGID language; UINT textId; int yes; int newline; const char16_t* text; };
    const Case cases[] = {
        {kLanguageEnglish, 9001, 1, 0, u"Enabled: Yes"},
        {kLanguageEnglish, 9001, 0, 1, u"Enabled: No \n"},
        {kLanguageEnglish, 9002, 1, 1, u"Smoothing Yes here"},     // the label places the word; no newline
        {kLanguageFrench, 9001, 1, 0, u"Activ\u00E9 : Oui"},
        {kLanguageFrench, 9001, 0, 1, u"Activ\u00E9 : Non \n"},
        {kLanguageFrench, 9005, 1, 0, u"Count : Oui"},              // an English-only label
        {kLanguageEnglish, 9999, 1, 0, u": Yes"},                   // a missing label
    };
    for (const Case& c : cases) {
        SetThreadUILanguage(c.language);
        EXPECT_EQ(YesNoString(c.textId, c.yes, c.newline), CString(c.text)) << Utf8Of(c.text);
    }
    // The one-argument form gives the bare word, and any nonzero value counts as yes, as the 7
    // below shows.
    SetThreadUILanguage(kLanguageEnglish);
    EXPECT_EQ(YesNoString(1), CString(u"Yes"));
    EXPECT_EQ(YesNoString(0), CString(u"No"));
    SetThreadUILanguage(kLanguageFrench);
    EXPECT_EQ(YesNoString(7), CString(u"Oui"));
    EXPECT_EQ(YesNoString(0), CString(u"Non"));
}

// Fields count from 0 and empty ones count too: 9003 splits into "Zero", "One", "" and "Three".
// Index 2 is a field that exists, so the newline flag still gives "\n". Index 4 lies past the last
// field and gives an empty text even with the flag set.
TEST_F(ResourceTextTest, ExtractsFieldsAndUnits) {
    SetThreadUILanguage(kLanguageEnglish);
    struct Case { UINT id; UINT index; int newline; const char16_t* text; };
    const Case cases[] = {
        {5307, 0, 0, u"Millimeters"}, {5307, 1, 0, u"mm"}, {5307, 2, 0, u""}, {5307, 1, 1, u"mm\n"},
        {9003, 0, 0, u"Zero"}, {9003, 2, 0, u""}, {9003, 2, 1, u"\n"}, {9003, 3, 0, u"Three"}, {9003, 4, 1, u""},
        {9999, 0, 0, u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExtractString(c.id, c.index, c.newline), CString(c.text)) << c.id << " " << c.index;
    // The four-argument form puts a field of the second string into the %s of the first: field 3
    // of 9003 is "Three". A field that does not exist goes in as empty text, so the sentence
    // around it remains.
    EXPECT_EQ(ExtractString(9004, 9003, 3, 1), CString(u"Size is Three.\n"));
    EXPECT_EQ(ExtractString(9004, 9003, 7, 0), CString(u"Size is ."));

    // Index 0 is the full name and 1 the short form; other indexes, negative ones included, give
    // an empty text. The mode is a plain int so that the table can hold 7, which no unit has.
    struct Unit { int mode; int index; const char16_t* english; const char16_t* french; };
    const Unit units[] = {
        {UNIT_CENTIMETER, 0, u"Centimeters", u"Centim\u00E8tres"},
        {UNIT_CENTIMETER, 1, u"cm", u"cm"},
        {UNIT_MILLIMETER, 0, u"Millimeters", u"Millim\u00E8tres"},
        {UNIT_INCH, 0, u"Inches", u"Pouces"},
        {UNIT_INCH, 1, u"inches", u"pouces"},
        {UNIT_PIXEL, 0, u"Pixels", u"Pixels"},
        {UNIT_PIXEL, 1, u"px", u"px"},
        {7, 0, u"Centimeters", u"Centim\u00E8tres"},          // an unknown unit reads centimetres
        {UNIT_PIXEL, 2, u"", u""},
        {UNIT_PIXEL, -1, u"", u""},
    };
    for (const Unit& u : units) {
        SetThreadUILanguage(kLanguageEnglish);
        EXPECT_EQ(GetUnitText(static_cast<_UNIT_MODE>(u.mode), u.index), CString(u.english)) << u.mode << " " << u.index;
        SetThreadUILanguage(kLanguageFrench);
        EXPECT_EQ(GetUnitText(static_cast<_UNIT_MODE>(u.mode), u.index), CString(u.french)) << u.mode << " " << u.index;
    }
}

// The format may be an id or a text, and an id without a string gives an empty result whatever the
// arguments. 1.25 is exact in binary, so "%.1f" meets a true tie and rounds to the even digit,
// 1.2.
TEST_F(ResourceTextTest, FormatsStringsFromIdsAndFormats) {
    SetThreadUILanguage(kLanguageEnglish);
    EXPECT_EQ(FormatString(9004, u"big"), CString(u"Size is big."));
    EXPECT_EQ(FormatString(u"%d-%s-%.1f", 3, u"x", 1.25), CString(u"3-x-1.2"));
    EXPECT_EQ(FormatString(9999, 5), CString());
    EXPECT_EQ(LoadStringW(9005), CString(u"Count"));
    EXPECT_EQ(LoadStringW(9999), CString());
    // The third argument is the newline flag, and the format's values start after it. A space
    // joins label and text unless the format begins with one, so " = %d" gives "Count = 12" with
    // single spaces. A null format gives an empty text, without label or newline.
    EXPECT_EQ(FormatStringEx(9005, u"%d files", 0, 12), CString(u"Count 12 files"));
    EXPECT_EQ(FormatStringEx(9005, u" = %d", 1, 12), CString(u"Count = 12\n"));
    EXPECT_EQ(FormatStringEx(9005, nullptr, 1, 12), CString());
}

// The fourth constructor argument, 7, does not appear in the text. The two spaces after "R :"
// belong to the expected string. Both forms are used, the one that returns the text and the one
// that fills a CString.
TEST_F(ResourceTextTest, WritesColourTexts) {
    const CRGBColor color(255, 0, 18, 7);
    SetThreadUILanguage(kLanguageEnglish);
    EXPECT_EQ(color.GetString(), CString(u"R :  255  G : 0  B : 18"));
    SetThreadUILanguage(kLanguageFrench);
    CString text;
    color.GetString(text);
    EXPECT_EQ(text, CString(u"R :  255  V : 0  B : 18"));
}

TEST_F(ResourceTextTest, NamesHTMLResourcesOfAModule) {
    const CString path = GetModulePath(OrvToolsResourceHandle());
    // Stops here if the path is empty, because the expected text below is built from it and would
    // then prove nothing.
    ASSERT_FALSE(path.IsEmpty());
    EXPECT_EQ(GetHTMLResourceString(42, OrvToolsResourceHandle()), CString(u"res://") + path + u"/42");
    EXPECT_EQ(GetHTMLResourceString(42, reinterpret_cast<HINSTANCE>(0x10)), CString());
}

}  // namespace
