#pragma once
// Dates and times as the user reads them, in English or French after the thread's
// language, and the reading of camera date stamps ("2009:06:22 11:54:22").
#include "platform/core/String.h"
#include "platform/core/Time.h"

// The local date (short "06/22/2009" or long "Monday, June 22, 2009"; French "22/06/2009"
// or "lundi 22 juin 2009") and/or " HH:mm". Without the date the text starts with the
// blank. Empty for a time that has no local form.
CString GetFileDateString(const CTime& time, int withDate, int withTime, int longDate);

// Reads "year:month:day hour:minute:second"; missing time fields take the current ones.
// 1 with the time read; 0 with the current time when fewer than the three date fields are
// there or the values are not a valid local time from 1900 to 2037.
int ConvertText2Time(const CString& text, CTime& time);
