// Date texts in English and French, and the reading of camera date stamps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/core/Clock.h"
#include "platform/core/Language.h"
#include "platform/core/tests/TextPrinting.h"
#include "tools/foundation/DateText.h"

namespace {

// Local time is the time zone's: the tests fix it, and the thread's language, for their
// length.
class DateTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The value is copied into m_zone before setenv runs, because the pointer from getenv may
        // stop being valid once the variable is changed.
        const char* zone = std::getenv("TZ");
        m_hadZone = zone != nullptr;
        if (zone)
            m_zone = zone;
        setenv("TZ", "UTC0", 1);
        // Makes the C library take up the changed TZ; without it local time conversions could go
        // on using the old zone.
        tzset();
        m_language = GetThreadUILanguage();
    }
    // Undoes SetUp, also after a test that set its own zone or language. A TZ that did not exist
    // before is unset again rather than set to an empty text, since the two can mean different
    // zones.
    void TearDown() override {
        SetThreadUILanguage(m_language);
        if (m_hadZone)
            setenv("TZ", m_zone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_hadZone = false;
    std::string m_zone;
    LANGID m_language = 0;
};

TEST_F(DateTextTest, WritesEnglishAndFrenchDates) {
    struct Case {
        LANGID language;
        int year, month, day, hour, minute;
        int withDate, withTime, longDate;
        const char16_t* text;
    };
    // The short form pads day and month to two digits, the long form does not pad the day, and the
    // time brings its own leading blank even when no date precedes it. longDate changes nothing
    // without withDate. German, which is neither of the two languages, is answered in English.
    const Case cases[] = {
        {kLanguageEnglish, 2009, 6, 22, 11, 54, 1, 1, 0, u"06/22/2009 11:54"},
        {kLanguageEnglish, 2009, 6, 22, 11, 54, 1, 1, 1, u"Monday, June 22, 2009 11:54"},
        {kLanguageEnglish, 2009, 6, 22, 11, 54, 1, 0, 0, u"06/22/2009"},
        {kLanguageEnglish, 2009, 6, 22, 11, 54, 1, 0, 1, u"Monday, June 22, 2009"},
        {kLanguageEnglish, 2009, 6, 22, 11, 54, 0, 1, 1, u" 11:54"},
        {kLanguageEnglish, 2009, 6, 22, 11, 54, 0, 0, 0, u""},
        {kLanguageEnglish, 2010, 1, 5, 0, 5, 1, 1, 1, u"Tuesday, January 5, 2010 00:05"},
        {kLanguageEnglish, 1999, 12, 31, 23, 59, 1, 1, 0, u"12/31/1999 23:59"},
        {kLanguageFrench, 2009, 6, 22, 11, 54, 1, 1, 0, u"22/06/2009 11:54"},
        {kLanguageFrench, 2009, 6, 22, 11, 54, 1, 1, 1, u"lundi 22 juin 2009 11:54"},
        {kLanguageFrench, 2010, 8, 1, 7, 0, 1, 0, 1, u"dimanche 1 ao\u00FBt 2010"},
        {kLanguageFrench, 2010, 2, 5, 7, 0, 1, 0, 1, u"vendredi 5 f\u00E9vrier 2010"},
        {kLanguageFrench, 2000, 2, 29, 18, 30, 1, 1, 0, u"29/02/2000 18:30"},
        {kLanguageFrench, 2000, 2, 29, 18, 30, 0, 1, 0, u" 18:30"},
        {MAKELANGID(LANG_GERMAN, SUBLANG_DEFAULT), 2009, 6, 22, 11, 54, 1, 0, 1, u"Monday, June 22, 2009"},
    };
    for (const Case& c : cases) {
        // GetFileDateString takes no language, so the one set on the thread decides the wording
        // and the order of day and month.
        SetThreadUILanguage(c.language);
        const CTime time(c.year, c.month, c.day, c.hour, c.minute, 0);
        EXPECT_EQ(GetFileDateString(time, c.withDate, c.withTime, c.longDate), CString(c.text)) << Utf8Of(c.text);
    }
}

TEST_F(DateTextTest, ShowsTheTimeInTheLocalZone) {
    // One hour ahead of UTC, and two from the last Sunday in March to the last Sunday in October.
    // The rule is spelled out in the value, so the test needs no zone database.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    SetThreadUILanguage(kLanguageEnglish);
    EXPECT_EQ(GetFileDateString(CTime(1245671662), 1, 1, 0), CString(u"06/22/2009 13:54"));   // 11:54:22 UTC, summer time
    EXPECT_EQ(GetFileDateString(CTime(1262304000), 1, 1, 0), CString(u"01/01/2010 01:00"));   // midnight UTC, winter time
}

TEST_F(DateTextTest, ReadsCameraDateStamps) {
    // Now: 2010-01-01 12:34:56 UTC.
    CManualClock clock(0, 1262349296000LL);
    struct Case { const char16_t* text; int result; int year, month, day, hour, minute, second; };
    // Missing time fields come from the clock: "2009:06:22 08" sets the hour to 8 and keeps 34:56.
    // One-digit fields and text after the seconds are accepted, and 1900 and 2037 are the
    // outermost years taken.
    const Case cases[] = {
        {u"2009:06:22 11:54:22", 1, 2009, 6, 22, 11, 54, 22},
        {u"2009:06:22", 1, 2009, 6, 22, 12, 34, 56},            // the time of day stays the current one
        {u"2009:06:22 08", 1, 2009, 6, 22, 8, 34, 56},
        {u"2009:6:2 8:5:3 trailing", 1, 2009, 6, 2, 8, 5, 3},
        {u"1900:01:01 00:00:00", 1, 1900, 1, 1, 0, 0, 0},
        {u"2037:12:31 23:59:59", 1, 2037, 12, 31, 23, 59, 59},
        {u"2000:02:29", 1, 2000, 2, 29, 12, 34, 56},
    };
    for (const Case& c : cases) {
        CTime time;
        EXPECT_EQ(ConvertText2Time(c.text, time), c.result) << Utf8Of(c.text);
        EXPECT_EQ(time, CTime(c.year, c.month, c.day, c.hour, c.minute, c.second)) << Utf8Of(c.text);
    }
}

TEST_F(DateTextTest, AnswersTextThatIsNoDateWithZeroAndNow) {
    CManualClock clock(0, 1262349296000LL);
    // The manual clock stands still, so this value can be compared for equality with what
    // ConvertText2Time writes later.
    const CTime now = CTime::GetCurrentTime();
    const char16_t* texts[] = {
        u"1899:01:01 00:00:00",   // years before 1900
        u"2038:01:01",            // and after 2037
        u"2009:13:01", u"2009:00:10", u"2009:06:00", u"2009:06:32",
        u"2009:06:31",            // June has 30 days
        u"2001:02:29",            // not a leap year
        u"2009:06:22 25:00:00", u"2009:06:22 11:60:00", u"2009:06:22 11:54:60", u"2009:06:22 -1:00:00",
        u"2009:06",               // fewer than the three date fields
        u"2009", u"", u"camera", u"2009-06-22 11:54:22", u":06:22",
    };
    for (const char16_t* text : texts) {
        // Starts at a value other than now, so the comparison below shows that a failed reading
        // writes the time too.
        CTime time(12345);
        EXPECT_EQ(ConvertText2Time(text, time), 0) << Utf8Of(text);
        EXPECT_EQ(time, now) << Utf8Of(text);
    }
}

}  // namespace
