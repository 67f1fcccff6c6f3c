// Calendar arithmetic on the proleptic Gregorian calendar (days from 1970-01-01), the
// conversions between the time records, and CTime with its checked field constructor.
#include "platform/core/Time.h"

#include <locale.h>

#include <string>

#include "platform/core/Clock.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TextCodec.h"

namespace {

// FILETIME counts in 100 ns ticks, so a second holds 10,000,000 of them and a millisecond 10,000.
constexpr LONGLONG kTicksPerSecond = 10000000;
constexpr LONGLONG kTicksPerDay = kTicksPerSecond * 86400;
constexpr LONGLONG kDaysFrom1601To1970 = 134774;

constexpr bool isLeapYear(LONGLONG year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must already be 1 to 12, because it indexes the table directly. Both callers test the
// month earlier in the same condition.
constexpr int daysInMonth(LONGLONG year, int month) {
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Days since 1970-01-01 of a date (after H. Hinnant's civil-date algorithms).
constexpr LONGLONG daysFromCivil(LONGLONG year, int month, int day) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the very end. For 1970-01-01 this gives year 1969, era 4, year of era 369, day
    // of year 306 and day of era 135080; 4 * 146097 + 135080 - 719468 is 0.
    year -= month <= 2;
    // Division truncates toward zero, so negative years are shifted first to round down: year -1
    // gives era -1 and year of era 399.
    const LONGLONG era = (year >= 0 ? year : year - 399) / 400;
    const LONGLONG yearOfEra = year - era * 400;
    // (153 * m + 2) / 5 is the number of days before month m counted from March: 0, 31, 61 and so
    // on, following the uneven month lengths without a table.
    const LONGLONG dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const LONGLONG dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

struct CivilDate {
    LONGLONG year;
    int month;
    int day;
};

// The inverse of daysFromCivil, using the same March-based years and 400-year eras of 146097 days.
constexpr CivilDate civilFromDays(LONGLONG days) {
    days += 719468;
    const LONGLONG era = (days >= 0 ? days : days - 146096) / 146097;
    const LONGLONG dayOfEra = days - era * 146097;
    // Takes out the leap days passed so far so that dividing by 365 gives the year. The last term
    // matters on the final day of an era: 146096 - 100 + 4 - 1 is 145999, hence year 399; without
    // it the result would be 400.
    const LONGLONG yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const LONGLONG dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const LONGLONG mp = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    // mp counts months from March, so 10 and 11 are January and February; the line below moves
    // those two into the next calendar year.
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    return {yearOfEra + era * 400 + (month <= 2), month, day};
}

static_assert(daysFromCivil(1970, 1, 1) == 0);
// Ties the epoch constant to the calendar arithmetic: a mistake in either stops the build.
static_assert(daysFromCivil(1601, 1, 1) == -kDaysFrom1601To1970);

// Rounds toward minus infinity where plain division rounds toward zero: -1500 by 1000 gives -2,
// not -1.
LONGLONG floorDivide(LONGLONG value, LONGLONG divisor) {
    LONGLONG q = value / divisor;
    if ((value % divisor != 0) && ((value < 0) != (divisor < 0))) --q;
    return q;
}

// The offset of local time from UTC, in seconds, at a UTC moment.
LONGLONG localOffsetAt(__time64_t utc) {
    const std::time_t t = static_cast<std::time_t>(utc);
    std::tm local{};
    // A moment that cannot be broken down gets offset 0, so the file time conversions then treat
    // local time as UTC.
    if (!localtime_r(&t, &local)) return 0;
    return local.tm_gmtoff;
}

// Splits the ticks into whole days, which the calendar code turns into a date, and a remainder
// within the day, which gives the clock fields. Anything finer than a millisecond is dropped.
void systemTimeFromTicks(ULONGLONG ticks, SYSTEMTIME& time) {
    const LONGLONG days = LONGLONG(ticks / kTicksPerDay);
    const LONGLONG rest = LONGLONG(ticks % kTicksPerDay);
    const CivilDate date = civilFromDays(days - kDaysFrom1601To1970);
    time.wYear = WORD(date.year);
    time.wMonth = WORD(date.month);
    time.wDay = WORD(date.day);
    time.wDayOfWeek = WORD((days + 1) % 7);   // 1601-01-01 was a Monday
    time.wHour = WORD(rest / (3600 * kTicksPerSecond));
    time.wMinute = WORD(rest / (60 * kTicksPerSecond) % 60);
    time.wSecond = WORD(rest / kTicksPerSecond % 60);
    time.wMilliseconds = WORD(rest / 10000 % 1000);
}

// Made once on first use and kept for the life of the process. It keeps day and month names
// independent of the locale the program has set.
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return locale;
}

// The Microsoft '#' flag drops leading zeros of numeric fields; glibc spells that '-'.
std::string translateFormat(LPCWSTR format) {
    // A null format counts as empty. Scanning the UTF-8 bytes for '%' works because bytes of
    // multi-byte characters are all 0x80 or above.
    std::string text = Utf16ToUtf8(std::u16string_view(format ? format : u""));
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        out.push_back(text[i]);
        if (text[i] != '%' || i + 1 >= text.size()) continue;
        // Both signs of "%%" are copied together; otherwise the second one in "%%#d" would be
        // taken as the start of a conversion.
        if (text[i + 1] == '%') {
            out.push_back(text[++i]);
        } else if (text[i + 1] == '#' && i + 2 < text.size()) {
            // Skips the '#'; the letter after it is copied by the next round of the loop. "%#d"
            // becomes "%-d", while a letter outside the list just loses the flag, so "%#x" becomes
            // "%x".
            ++i;
            if (std::string("dHIjmMSUwWyY").find(text[i + 1]) != std::string::npos) out.push_back('-');
        }
    }
    return out;
}

CString formatTm(const std::tm& fields, LPCWSTR format) {
    const std::string pattern = translateFormat(format);
    // An empty pattern would yield length 0 at every buffer size, so it is answered before the
    // loop.
    if (pattern.empty()) return CString();
    // strftime answers 0 both for an empty result and for a buffer too small: grow a few
    // times, then take the result as empty.
    for (size_t size = 256; size <= 65536; size *= 4) {
        std::string buffer(size, '\0');
        const size_t length = strftime_l(buffer.data(), size, pattern.c_str(), &fields, cLocale());
        if (length > 0) return FromUtf8(std::string_view(buffer.data(), length));
    }
    return CString();
}

}  // namespace

FILETIME FileTimeFromUnixTime(__time64_t seconds) {
    const LONGLONG minimum = -LONGLONG(kFileTimeOf1970 / kTicksPerSecond);
    // Without this clamp a moment before 1601 would give a negative difference, which turns into a
    // huge value when cast to unsigned.
    if (seconds <= minimum) return FILETIME{0, 0};
    return FileTimeFromQuad(ULONGLONG(seconds - minimum) * kTicksPerSecond);
}

__time64_t UnixTimeFromFileTime(const FILETIME& time) {
    // Both sides are reduced to signed seconds before subtracting, so times before 1970 come out
    // negative instead of wrapping. One tick before 1970 gives 11644473599 - 11644473600 = -1.
    return LONGLONG(FileTimeToQuad(time) / kTicksPerSecond) - LONGLONG(kFileTimeOf1970 / kTicksPerSecond);
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime) {
    if (!fileTime || !systemTime) return FALSE;
    const ULONGLONG ticks = FileTimeToQuad(*fileTime);
    if (ticks >= 0x8000000000000000ULL) return FALSE;
    systemTimeFromTicks(ticks, *systemTime);
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime) {
    if (!systemTime || !fileTime) return FALSE;
    const SYSTEMTIME& t = *systemTime;
    // The month is tested before daysInMonth uses it. The year limit keeps the resulting ticks
    // below 2^63. wDayOfWeek is not looked at.
    if (t.wYear < 1601 || t.wYear > 30827 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 ||
        t.wDay > daysInMonth(t.wYear, t.wMonth) || t.wHour > 23 || t.wMinute > 59 || t.wSecond > 59 || t.wMilliseconds > 999)
        return FALSE;
    const LONGLONG days = daysFromCivil(t.wYear, t.wMonth, t.wDay) + kDaysFrom1601To1970;
    const LONGLONG seconds = days * 86400 + t.wHour * 3600 + t.wMinute * 60 + t.wSecond;
    *fileTime = FileTimeFromQuad(ULONGLONG(seconds) * kTicksPerSecond + ULONGLONG(t.wMilliseconds) * 10000);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localTime) {
    if (!fileTime || !localTime) return FALSE;
    const ULONGLONG ticks = FileTimeToQuad(*fileTime);
    const LONGLONG shift = localOffsetAt(UnixTimeFromFileTime(*fileTime)) * kTicksPerSecond;
    // A zone west of UTC has a negative shift, and a result before 1601 cannot be represented.
    // Past this test, adding the shift as an unsigned value wraps modulo 2^64 and so subtracts
    // correctly.
    if (shift < 0 && ticks < ULONGLONG(-shift)) return FALSE;
    *localTime = FileTimeFromQuad(ticks + ULONGLONG(shift));
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* localTime, LPFILETIME fileTime) {
    if (!localTime || !fileTime) return FALSE;
    const ULONGLONG ticks = FileTimeToQuad(*localTime);
    // Local seconds read as if they were UTC, good enough for a first guess. Say the offset goes
    // from +1 to +2 hours at 01:00 UTC: local 01:30 first finds +2, then looks at 23:30 UTC the
    // day before and finds the right +1.
    const __time64_t local = UnixTimeFromFileTime(*localTime);
    // The offset of the UTC moment sought, found from a first guess.
    const LONGLONG offset = localOffsetAt(local - localOffsetAt(local));
    const LONGLONG shift = offset * kTicksPerSecond;
    if (shift > 0 && ticks < ULONGLONG(shift)) return FALSE;
    *fileTime = FileTimeFromQuad(ticks - ULONGLONG(shift));
    return TRUE;
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
    // Compared as unsigned 64-bit values, so times from 2^63 up still count as later. Both
    // pointers must be valid.
    const ULONGLONG x = FileTimeToQuad(*a), y = FileTimeToQuad(*b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

void GetSystemTimeAsFileTime(LPFILETIME time) {
    if (!time) return;
    const LONGLONG ms = GetWallClockMilliseconds();
    *time = FileTimeFromQuad(ULONGLONG(ms * 10000 + LONGLONG(kFileTimeOf1970)));
}

void GetSystemTime(LPSYSTEMTIME time) {
    if (!time) return;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    FileTimeToSystemTime(&now, time);
}

void GetLocalTime(LPSYSTEMTIME time) {
    if (!time) return;
    // local starts at zero, so if the shift to local time fails the record shows 1601-01-01 rather
    // than indeterminate values.
    FILETIME now, local{};
    GetSystemTimeAsFileTime(&now);
    FileTimeToLocalFileTime(&now, &local);
    FileTimeToSystemTime(&local, time);
}

CString CTimeSpan::Format(LPCWSTR format) const {
    CString result;
    if (!format) return result;
    for (const char16_t* p = format; *p; ++p) {
        // A '%' at the very end is copied as it is; testing p[1] also keeps the switch below from
        // stepping onto the terminator.
        if (*p != u'%' || !p[1]) {
            result += *p;
            continue;
        }
        // Hours, minutes and seconds are what remains after the larger unit: 93784 seconds with
        // "%D %H:%M:%S" gives "1 02:03:04". The default case turns "%%" into "%" and drops the
        // sign before an unknown letter.
        switch (*++p) {
        case u'D': result.AppendFormat(u"%I64d", GetDays()); break;
        case u'H': result.AppendFormat(u"%02ld", GetHours()); break;
        case u'M': result.AppendFormat(u"%02ld", GetMinutes()); break;
        case u'S': result.AppendFormat(u"%02ld", GetSeconds()); break;
        default: result += *p; break;
        }
    }
    return result;
}

// Rounds down, so a clock set 1 ms before 1970 gives -1 rather than 0.
CTime CTime::GetCurrentTime() { return CTime(floorDivide(GetWallClockMilliseconds(), 1000)); }

BOOL CTime::IsValidFILETIME(const FILETIME& time) {
    FILETIME local;
    SYSTEMTIME fields;
    // The same two conversions as the FILETIME constructor. The fields they produce already form a
    // real date and time of day, so the year is what remains to be tested.
    if (!FileTimeToLocalFileTime(&time, &local) || !FileTimeToSystemTime(&local, &fields)) return FALSE;
    return fields.wYear >= 1900 && fields.wYear <= 3000;
}

CTime::CTime(int year, int month, int day, int hour, int minute, int second, int dst) {
    // These checks must come before mktime, which would quietly turn 31 April into 1 May.
    if (year < 1900 || year > 3000 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        AfxThrowInvalidArgException();
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = dst < 0 ? -1 : (dst > 0 ? 1 : 0);
    const std::time_t t = mktime(&fields);
    // -1 is also a real moment (one second before 1970 UTC): taken when it is that one.
    if (t == std::time_t(-1)) {
        // mktime also answers -1 on failure, so the moment is broken down again and compared with
        // the fields asked for. In a zone at UTC, 1969-12-31 23:59:59 passes.
        std::tm check{};
        if (!localtime_r(&t, &check) || check.tm_year != year - 1900 || check.tm_mon != month - 1 || check.tm_mday != day ||
            check.tm_hour != hour || check.tm_min != minute || check.tm_sec != second)
            AfxThrowInvalidArgException();
    }
    m_time = t;
}

// Milliseconds and the day of the week are ignored.
CTime::CTime(const SYSTEMTIME& time, int dst) : CTime(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond, dst) {}

CTime::CTime(const FILETIME& time, int dst) {
    FILETIME local;
    SYSTEMTIME fields;
    // The UTC time passes through local fields and back through mktime. In the hour repeated when
    // daylight time ends, those fields fit two moments, and dst says which is meant.
    if (!FileTimeToLocalFileTime(&time, &local) || !FileTimeToSystemTime(&local, &fields)) AfxThrowInvalidArgException();
    *this = CTime(fields, dst);
}

bool CTime::GetAsSystemTime(SYSTEMTIME& time) const {
    std::tm local;
    // On failure the caller's record is left untouched.
    if (!GetLocalTm(&local)) return false;
    time.wYear = WORD(local.tm_year + 1900);
    time.wMonth = WORD(local.tm_mon + 1);
    time.wDayOfWeek = WORD(local.tm_wday);
    time.wDay = WORD(local.tm_mday);
    time.wHour = WORD(local.tm_hour);
    time.wMinute = WORD(local.tm_min);
    time.wSecond = WORD(local.tm_sec);
    time.wMilliseconds = 0;
    return true;
}

// Fills the caller's own record and returns that same pointer, so no static buffer is shared
// between threads.
std::tm* CTime::GetLocalTm(std::tm* local) const {
    if (!local) return nullptr;
    const std::time_t t = static_cast<std::time_t>(m_time);
    return localtime_r(&t, local);
}

std::tm* CTime::GetGmtTm(std::tm* utc) const {
    if (!utc) return nullptr;
    const std::time_t t = static_cast<std::time_t>(m_time);
    return gmtime_r(&t, utc);
}

std::tm CTime::LocalFields() const {
    std::tm local{};
    if (!GetLocalTm(&local)) {
        // These values cancel the offsets the getters add: -1900 + 1900 and -1 + 1 both give 0.
        // The remaining fields are already 0.
        local = std::tm{};
        local.tm_year = -1900;
        local.tm_mon = -1;
        local.tm_wday = -1;
    }
    return local;
}

// This getter and those below break the time down anew on every call; GetLocalTm gives all the
// fields in one conversion.
int CTime::GetYear() const { return LocalFields().tm_year + 1900; }
int CTime::GetMonth() const { return LocalFields().tm_mon + 1; }
int CTime::GetDay() const { return LocalFields().tm_mday; }
int CTime::GetHour() const { return LocalFields().tm_hour; }
int CTime::GetMinute() const { return LocalFields().tm_min; }
int CTime::GetSecond() const { return LocalFields().tm_sec; }
// Sunday is 1 here, but 0 in tm_wday and in SYSTEMTIME.
int CTime::GetDayOfWeek() const { return LocalFields().tm_wday + 1; }

CString CTime::Format(LPCWSTR format) const {
    std::tm local;
    // local is uninitialised until GetLocalTm succeeds, so it is read only on that branch.
    return GetLocalTm(&local) ? formatTm(local, format) : CString();
}

CString CTime::FormatGmt(LPCWSTR format) const {
    std::tm utc;
    return GetGmtTm(&utc) ? formatTm(utc, format) : CString();
}
