#pragma once
// Dates and times: the Windows records SYSTEMTIME (16 bytes) and FILETIME (100 ns ticks
// since 1601-01-01 UTC), their conversions to and from Unix time, and MFC's CTime
// (seconds since 1970-01-01 UTC, shown in local time) and CTimeSpan.
//
// CTime built from fields checks them: year 1900 to 3000, month 1 to 12, a day that the
// month has, hour 0 to 23, minute and second 0 to 59. Fields outside these raise the
// invalid-argument exception; they are never rolled over into the next day or month.
// The wall clock is that of Clock.h, so tests can set it.
#include <ctime>

#include "platform/core/String.h"
#include "platform/core/WinTypes.h"

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;       // 1 to 12
    WORD wDayOfWeek;   // 0 = Sunday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
using LPFILETIME = FILETIME*;

using __time64_t = INT64;

// 100 ns ticks between 1601-01-01 and 1970-01-01.
inline constexpr ULONGLONG kFileTimeOf1970 = 116444736000000000ULL;

constexpr ULONGLONG FileTimeToQuad(const FILETIME& time) { return (ULONGLONG(time.dwHighDateTime) << 32) | time.dwLowDateTime; }
constexpr FILETIME FileTimeFromQuad(ULONGLONG ticks) { return FILETIME{DWORD(ticks), DWORD(ticks >> 32)}; }
// Whole seconds, rounded down; times before 1601 give 0.
FILETIME FileTimeFromUnixTime(__time64_t seconds);
__time64_t UnixTimeFromFileTime(const FILETIME& time);

// FALSE (and nothing written) for a file time at or above 2^63, or fields out of range
// (year 1601 to 30827, the day within its month, milliseconds below 1000).
BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime);
// Between UTC and local time, with the time-zone offset in force at that moment.
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localTime);
BOOL LocalFileTimeToFileTime(const FILETIME* localTime, LPFILETIME fileTime);
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);

void GetSystemTime(LPSYSTEMTIME time);   // UTC
void GetLocalTime(LPSYSTEMTIME time);
void GetSystemTimeAsFileTime(LPFILETIME time);

class CTimeSpan {
public:
    CTimeSpan() = default;
    CTimeSpan(__time64_t seconds) : m_span(seconds) {}
    CTimeSpan(LONG days, int hours, int minutes, int seconds)
        : m_span(((LONGLONG(days) * 24 + hours) * 60 + minutes) * 60 + seconds) {}

    LONGLONG GetDays() const { return m_span / (24 * 3600); }
    LONGLONG GetTotalHours() const { return m_span / 3600; }
    LONG GetHours() const { return LONG(GetTotalHours() - GetDays() * 24); }
    LONGLONG GetTotalMinutes() const { return m_span / 60; }
    LONG GetMinutes() const { return LONG(GetTotalMinutes() - GetTotalHours() * 60); }
    LONGLONG GetTotalSeconds() const { return m_span; }
    LONG GetSeconds() const { return LONG(GetTotalSeconds() - GetTotalMinutes() * 60); }
    __time64_t GetTimeSpan() const { return m_span; }

    // %D days, %H hours (2 digits), %M minutes, %S seconds, %% a percent sign.
    CString Format(LPCWSTR format) const;

    CTimeSpan operator+(CTimeSpan other) const { return CTimeSpan(m_span + other.m_span); }
    CTimeSpan operator-(CTimeSpan other) const { return CTimeSpan(m_span - other.m_span); }
    CTimeSpan& operator+=(CTimeSpan other) { m_span += other.m_span; return *this; }
    CTimeSpan& operator-=(CTimeSpan other) { m_span -= other.m_span; return *this; }
    auto operator<=>(const CTimeSpan&) const = default;

private:
    __time64_t m_span = 0;
};

class CTime {
public:
    static CTime GetCurrentTime();
    // Whether CTime(FILETIME) can take the time.
    static BOOL IsValidFILETIME(const FILETIME& time);

    CTime() = default;
    CTime(__time64_t time) : m_time(time) {}
    // Local time; dst -1 lets the library decide whether daylight saving applies, 0 says
    // standard time, 1 daylight time. Invalid fields: CInvalidArgException.
    CTime(int year, int month, int day, int hour, int minute, int second, int dst = -1);
    CTime(const SYSTEMTIME& time, int dst = -1);          // local time fields
    CTime(const FILETIME& time, int dst = -1);            // UTC

    __time64_t GetTime() const { return m_time; }
    // FALSE when the time has no local form.
    bool GetAsSystemTime(SYSTEMTIME& time) const;
    // Null when the time has no broken-down form.
    std::tm* GetLocalTm(std::tm* local) const;
    std::tm* GetGmtTm(std::tm* utc) const;

    // Local fields; 0 for a time with no local form.
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;   // 1 = Sunday

    // strftime conversions in the C locale; "%#d" and the like drop leading zeros. Empty
    // for a time with no broken-down form.
    CString Format(LPCWSTR format) const;
    CString FormatGmt(LPCWSTR format) const;

    CTimeSpan operator-(CTime other) const { return CTimeSpan(m_time - other.m_time); }
    CTime operator-(CTimeSpan span) const { return CTime(m_time - span.GetTimeSpan()); }
    CTime operator+(CTimeSpan span) const { return CTime(m_time + span.GetTimeSpan()); }
    CTime& operator+=(CTimeSpan span) { m_time += span.GetTimeSpan(); return *this; }
    CTime& operator-=(CTimeSpan span) { m_time -= span.GetTimeSpan(); return *this; }
    auto operator<=>(const CTime&) const = default;

private:
    std::tm LocalFields() const;
    __time64_t m_time = 0;
};
