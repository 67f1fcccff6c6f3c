// Date texts from our own tables of formats and names, English or French as the thread's
// language says (any other language reads English). Numbers are written in the C locale.
#include "tools/foundation/DateText.h"

#include <ctime>

#include "platform/core/Exceptions.h"
#include "platform/core/Language.h"
#include "platform/core/WideScan.h"

namespace {

struct DateNames {
    const char16_t* days[7];      // from Sunday
    const char16_t* months[12];
};

const DateNames kEnglishNames = {
    {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"},
    {u"January", u"February", u"March", u"April", u"May", u"June", u"July", u"August", u"September", u"October",
     u"November", u"December"},
};

const DateNames kFrenchNames = {
    {u"dimanche", u"lundi", u"mardi", u"mercredi", u"jeudi", u"vendredi", u"samedi"},
    {u"janvier", u"f\u00E9vrier", u"mars", u"avril", u"mai", u"juin", u"juillet", u"ao\u00FBt", u"septembre",
     u"octobre", u"novembre", u"d\u00E9cembre"},
};

bool threadReadsFrench() {
    return PRIMARYLANGID(GetThreadUILanguage()) == LANG_FRENCH;
}

// English short "MM/dd/yyyy", long "dddd, MMMM d, yyyy"; French short "dd/MM/yyyy", long
// "dddd d MMMM yyyy".
CString formatDate(const std::tm& local, bool longDate) {
    const bool french = threadReadsFrench();
    const DateNames& names = french ? kFrenchNames : kEnglishNames;
    const int year = local.tm_year + 1900;
    const int month = local.tm_mon + 1;
    const char16_t* dayName = names.days[local.tm_wday % 7];
    const char16_t* monthName = names.months[local.tm_mon % 12];
    CString text;
    if (french) {
        if (longDate)
            text.Format(u"%s %d %s %04d", dayName, local.tm_mday, monthName, year);
        else
            text.Format(u"%02d/%02d/%04d", local.tm_mday, month, year);
    } else {
        if (longDate)
            text.Format(u"%s, %s %d, %04d", dayName, monthName, local.tm_mday, year);
        else
            text.Format(u"%02d/%02d/%04d", month, local.tm_mday, year);
    }
    return text;
}

}  // namespace

CString GetFileDateString(const CTime& time, int withDate, int withTime, int longDate) {
    std::tm local{};
    if (!time.GetLocalTm(&local))
        return CString();
    CString text;
    if (withDate)
        text = formatDate(local, longDate != 0);
    if (withTime)
        text.AppendFormat(u" %02d:%02d", local.tm_hour, local.tm_min);
    return text;
}

int ConvertText2Time(const CString& text, CTime& time) {
    const CTime now = CTime::GetCurrentTime();
    time = now;
    std::tm local{};
    if (!now.GetLocalTm(&local))
        return 0;
    int year = local.tm_year + 1900;
    int month = local.tm_mon + 1;
    int day = local.tm_mday;
    int hour = local.tm_hour;
    int minute = local.tm_min;
    int second = local.tm_sec;
    const int read = swscanf_s(text.GetString(), u"%d:%d:%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second);
    // Without a whole date the text is no date stamp.
    if (read < 3)
        return 0;
    if (day < 1 || day > 31 || month < 1 || month > 12 || year < 1900 || year > 2037)
        return 0;
    try {
        time = CTime(year, month, day, hour, minute, second, -1);
    } catch (CException* e) {
        // Fields that are no local time (31 June, hour 25, a skipped daylight-saving hour).
        e->Delete();
        time = now;
        return 0;
    }
    return 1;
}
