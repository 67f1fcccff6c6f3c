// Time records, their conversions, CTime's checked fields and the injectable clocks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/core/Clock.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Time.h"
#include "platform/core/tests/TextPrinting.h"

namespace {

// Local time of the test: Central European with its summer time, written as a POSIX rule
// so that no time-zone database is needed.
class LocalZone {
public:
    // Copies the old TZ value before setenv, as the pointer from getenv may not stay valid after
    // the change. tzset makes the C library read the new rule. The setting covers the whole
    // process, not just this thread.
    explicit LocalZone(const char* zone) {
        const char* old = std::getenv("TZ");
        m_hadOld = old != nullptr;
        if (old) m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    // m_hadOld tells an unset TZ from an empty one, so a variable that did not exist is removed
    // again instead of being left empty.
    ~LocalZone() {
        if (m_hadOld) setenv("TZ", m_old.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    bool m_hadOld = false;
    std::string m_old;
};

// POSIX counts offsets westwards, so -1 means one hour ahead of UTC. Summer time runs from the
// last Sunday in March to the last Sunday in October, where it ends at 3:00.
constexpr const char* kParis = "CET-1CEST,M3.5.0,M10.5.0/3";

// Tells whether the CTime constructor throws CInvalidArgException. The exception arrives as a
// pointer, so the handler has to release it with Delete. Other exception types are not caught and
// fail the test.
bool refused(int year, int month, int day, int hour, int minute, int second) {
    try {
        CTime time(year, month, day, hour, minute, second);
        return false;
    } catch (CInvalidArgException* e) {
        e->Delete();
        return true;
    }
}

}  // namespace

TEST(TimeRecordTest, SystemTimeIsSixteenBytesInWindowsOrder) {
    static_assert(sizeof(SYSTEMTIME) == 16);
    static_assert(sizeof(FILETIME) == 8);
    // The day of the week comes before the day: 1 is Monday and 22 is the day of the month.
    SYSTEMTIME t{2009, 6, 1, 22, 11, 54, 22, 500};
    // Each field is a little-endian word: 2009 is 0x07D9 and is stored as D9 07, and 500 is
    // 0x01F4, stored as F4 01.
    const BYTE expected[16] = {0xD9, 0x07, 6, 0, 1, 0, 22, 0, 11, 0, 54, 0, 22, 0, 0xF4, 0x01};
    EXPECT_EQ(std::memcmp(&t, expected, 16), 0);
}

TEST(TimeRecordTest, FileTimesConvertToAndFromFields) {
    // Here day stands before dayOfWeek, the reverse of SYSTEMTIME, so rows cannot be copied
    // between the two kinds of table.
    struct Case { ULONGLONG ticks; WORD year, month, day, dayOfWeek, hour, minute, second, ms; };
    // Ticks are 100 ns units since the start of 1601, and 116444736000000000 of them lead to 1970.
    // The third row adds 1245671662.5 seconds times 10000000, which is where its 500 ms come from.
    // The last row is a leap day in a century year that divides by 400.
    const Case cases[] = {
        {0, 1601, 1, 1, 1, 0, 0, 0, 0},                                       // a Monday
        {116444736000000000ULL, 1970, 1, 1, 4, 0, 0, 0, 0},                   // a Thursday
        {116444736000000000ULL + 12456716625000000ULL, 2009, 6, 22, 1, 11, 54, 22, 500},
        {116444736000000000ULL + 951782400ULL * 10000000, 2000, 2, 29, 2, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        FILETIME file = FileTimeFromQuad(c.ticks);
        SYSTEMTIME fields{};
        ASSERT_TRUE(FileTimeToSystemTime(&file, &fields)) << c.ticks;
        EXPECT_EQ(fields.wYear, c.year);
        EXPECT_EQ(fields.wMonth, c.month);
        EXPECT_EQ(fields.wDay, c.day);
        EXPECT_EQ(fields.wDayOfWeek, c.dayOfWeek) << c.year;
        EXPECT_EQ(fields.wHour, c.hour);
        EXPECT_EQ(fields.wMinute, c.minute);
        EXPECT_EQ(fields.wSecond, c.second);
        EXPECT_EQ(fields.wMilliseconds, c.ms);
        FILETIME back{};
        ASSERT_TRUE(SystemTimeToFileTime(&fields, &back));
        EXPECT_EQ(FileTimeToQuad(back), c.ticks);
    }
    EXPECT_EQ(UnixTimeFromFileTime(FileTimeFromQuad(116444736000000000ULL + 12456716625000000ULL)), 1245671662);
    // Unix time drops the half second, so the way back ends in 6620000000 ticks and not in
    // 6625000000.
    EXPECT_EQ(FileTimeToQuad(FileTimeFromUnixTime(1245671662)), 116444736000000000ULL + 12456716620000000ULL);
    // Times too early for a FILETIME become 0 instead of wrapping to a huge unsigned value.
    EXPECT_EQ(FileTimeToQuad(FileTimeFromUnixTime(-20000000000LL)), 0u);   // before 1601
}

TEST(TimeRecordTest, OutOfRangeRecordsAreRefused) {
    // Each row has one field out of range, in SYSTEMTIME order with the day of the week third. The
    // year 1600 lies before the first file time, and 1900 was not a leap year because it divides
    // by 100 but not by 400.
    const SYSTEMTIME bad[] = {
        {1600, 12, 0, 31, 0, 0, 0, 0}, {2009, 13, 0, 1, 0, 0, 0, 0}, {2009, 2, 0, 29, 0, 0, 0, 0},
        {1900, 2, 0, 29, 0, 0, 0, 0},  {2009, 6, 0, 0, 0, 0, 0, 0},  {2009, 6, 0, 1, 24, 0, 0, 0},
        {2009, 6, 0, 1, 0, 60, 0, 0},  {2009, 6, 0, 1, 0, 0, 60, 0}, {2009, 6, 0, 1, 0, 0, 0, 1000},
    };
    for (const SYSTEMTIME& t : bad) {
        // Non-zero start values make it visible that a refused call leaves the low word alone.
        FILETIME file{1, 2};
        EXPECT_FALSE(SystemTimeToFileTime(&t, &file)) << t.wYear << "-" << t.wMonth << "-" << t.wDay;
        EXPECT_EQ(file.dwLowDateTime, 1u);
    }
    // With the top bit set the tick count would be negative as a signed number, and the conversion
    // refuses it.
    FILETIME huge = FileTimeFromQuad(0x8000000000000000ULL);
    SYSTEMTIME fields{};
    EXPECT_FALSE(FileTimeToSystemTime(&huge, &fields));
}

TEST(TimeRecordTest, LocalFileTimeUsesTheOffsetOfThatDate) {
    LocalZone paris(kParis);
    struct Case { __time64_t utc; LONGLONG offsetHours; };
    // The offset depends on the date being converted and not on today's: the June time moves by
    // 7200 seconds and the January time by 3600. The conversion back has to choose the same offset
    // to return the original value.
    const Case cases[] = {{1245671662, 2}, {1232625600, 1}};   // June (summer time), January
    for (const Case& c : cases) {
        FILETIME utc = FileTimeFromUnixTime(c.utc), local{}, back{};
        ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
        EXPECT_EQ(UnixTimeFromFileTime(local) - c.utc, c.offsetHours * 3600);
        ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
        EXPECT_EQ(FileTimeToQuad(back), FileTimeToQuad(utc));
    }
}

TEST(CTimeTest, FieldsOutOfRangeAreRefusedNotRolledOver) {
    LocalZone paris(kParis);
    struct Case { int year, month, day, hour, minute, second; bool refused; };
    // Years 1900 to 3000 are accepted, with both ends and their outer neighbours tested. A day
    // that does not exist, such as 31 April, is refused and does not turn into 1 May.
    const Case cases[] = {
        {2009, 6, 22, 11, 54, 22, false}, {1900, 1, 1, 0, 0, 0, false},  {3000, 12, 31, 23, 59, 59, false},
        {2008, 2, 29, 0, 0, 0, false},    {1899, 12, 31, 0, 0, 0, true}, {3001, 1, 1, 0, 0, 0, true},
        {2009, 0, 1, 0, 0, 0, true},      {2009, 13, 1, 0, 0, 0, true},  {2009, 2, 29, 0, 0, 0, true},
        {2009, 4, 31, 0, 0, 0, true},     {2009, 6, 0, 0, 0, 0, true},   {2009, 6, 22, 25, 0, 0, true},
        {2009, 6, 22, -1, 0, 0, true},    {2009, 6, 22, 11, 60, 0, true}, {2009, 6, 22, 11, 0, 60, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refused(c.year, c.month, c.day, c.hour, c.minute, c.second), c.refused)
            << c.year << "-" << c.month << "-" << c.day << " " << c.hour << ":" << c.minute << ":" << c.second;
}

TEST(CTimeTest, LocalFieldsRoundTripThroughTheZone) {
    LocalZone paris(kParis);
    CTime summer(2009, 6, 22, 11, 54, 22);
    EXPECT_EQ(summer.GetTime(), 1245664462);   // 09:54:22 UTC
    EXPECT_EQ(summer.GetYear(), 2009);
    EXPECT_EQ(summer.GetMonth(), 6);
    EXPECT_EQ(summer.GetDay(), 22);
    EXPECT_EQ(summer.GetHour(), 11);
    // CTime numbers the days from 1 for Sunday, while SYSTEMTIME starts from 0, so Monday is 2
    // here and 1 there.
    EXPECT_EQ(summer.GetDayOfWeek(), 2);   // a Monday
    EXPECT_EQ(summer.Format(u"%Y-%m-%d %H:%M:%S %A"), CString(u"2009-06-22 11:54:22 Monday"));
    // The # flag drops leading zeros, giving 2, 6 and 9, while %M without it keeps 05.
    EXPECT_EQ(CTime(2009, 6, 2, 9, 5, 0).Format(u"%#d.%#m %#H:%M"), CString(u"2.6 9:05"));
    EXPECT_EQ(summer.FormatGmt(u"%H:%M"), CString(u"09:54"));

    SYSTEMTIME fields{};
    ASSERT_TRUE(summer.GetAsSystemTime(fields));
    EXPECT_EQ(CTime(fields).GetTime(), summer.GetTime());
    EXPECT_EQ(CTime(FileTimeFromUnixTime(1245664462)).GetTime(), 1245664462);
    // This date lies before 1970, so its time value is negative and still has to convert back to
    // the right year.
    EXPECT_EQ(CTime(1900, 1, 1, 0, 0, 0).GetYear(), 1900);
}

TEST(CTimeTest, SpansAndArithmetic) {
    const CTimeSpan span(2, 3, 4, 5);
    EXPECT_EQ(span.GetTotalSeconds(), 2 * 86400 + 3 * 3600 + 4 * 60 + 5);
    EXPECT_EQ(span.GetDays(), 2);
    EXPECT_EQ(span.GetHours(), 3);
    EXPECT_EQ(span.GetMinutes(), 4);
    EXPECT_EQ(span.GetSeconds(), 5);
    // Counts the whole span, 2 * 24 + 3 = 51, whereas GetHours gives only the 3 hours left over
    // after full days.
    EXPECT_EQ(span.GetTotalHours(), 51);
    EXPECT_EQ(span.Format(u"%D days %H:%M:%S %%"), CString(u"2 days 03:04:05 %"));
    const CTime start(1000000);
    EXPECT_EQ((start + span) - start, span);
    EXPECT_LT(start, start + CTimeSpan(1));
}

TEST(ClockTest, ManualClockDrivesTicksAndTheWallClock) {
    {
        // The clock replaces the real one for as long as this object lives. The tick count starts
        // 16 below 2^32, and the wall clock is given in milliseconds.
        CManualClock clock(0xFFFFFFF0ULL, 1245671662000LL);
        EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
        EXPECT_EQ(CTime::GetCurrentTime().GetTime(), 1245671662);
        // Advances both clocks by 32 ms. The ticks reach 0x100000010, of which the 32-bit count
        // keeps 0x10, and the wall clock shows the same 32 ms.
        clock.Advance(0x20);
        EXPECT_EQ(GetTickCount(), 0x10u);   // wraps as on Windows
        EXPECT_EQ(GetTickCount64(), 0x100000010ULL);
        SYSTEMTIME now{};
        GetSystemTime(&now);
        EXPECT_EQ(now.wYear, 2009);
        EXPECT_EQ(now.wHour, 11);
        EXPECT_EQ(now.wSecond, 22);
        EXPECT_EQ(now.wMilliseconds, 32);
    }
    // The real wall clock is back.
    EXPECT_GT(CTime::GetCurrentTime().GetTime(), 1600000000);
}
