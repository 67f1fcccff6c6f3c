#pragma once
// CSwitchLocale sets a locale for the lifetime of a scope, on the calling thread only, and
// restores the previous one; numbers are formatted and read in the C locale whatever it
// says (see platform/core/WideCrt.h). CExLCString is a text kept in lower case, the
// case-insensitive key of the hash containers.
#include <clocale>
#include <string>

#include "platform/core/LocaleCategories.h"
#include "platform/core/String.h"

class CSwitchLocale {
public:
    // Category LC_ALL (all categories) by default; LC_COLLATE, LC_CTYPE, LC_MONETARY,
    // LC_NUMERIC and LC_TIME switch one. Any other category changes nothing.
    explicit CSwitchLocale(int category = LC_ALL, const char16_t* locale = u"English");
    ~CSwitchLocale();
    CSwitchLocale(const CSwitchLocale&) = delete;
    CSwitchLocale& operator=(const CSwitchLocale&) = delete;

    // The calling thread's locale name of a category: the one a CSwitchLocale set on this
    // thread, else the process's (_wsetlocale). LC_ALL gives the common name, or
    // "LC_COLLATE=...;LC_CTYPE=...;..." when the categories differ.
    static CString GetLocale(int category);

private:
    static constexpr int kCategoryCount = kLocaleCategoryCount;
    bool m_switched = false;
    // The thread's names before the switch; an empty entry means "the process's".
    std::u16string m_saved[kCategoryCount];
    bool m_savedSet[kCategoryCount] = {};
};

class CExLCString : public CString {
public:
    CExLCString() = default;
    CExLCString(const CString& text) : CString(text) { MakeLower(); }
    CExLCString(const char16_t* text) : CString(text) { MakeLower(); }
    CExLCString(const CExLCString&) = default;
    CExLCString& operator=(const CExLCString&) = default;
    CExLCString& operator=(const CString& text) {
        CString::operator=(text);
        MakeLower();
        return *this;
    }
    CExLCString& operator=(const char16_t* text) {
        CString::operator=(text);
        MakeLower();
        return *this;
    }
};
