#pragma once
// String helpers of every library: comparison, case-insensitive search and removal,
// cleaning of menu and rich-text marks, sorting and copying of string arrays, unique names,
// and the bounded scanner SScanFS.
#include "platform/core/Collections.h"
#include "platform/core/String.h"
#include "platform/core/WideScan.h"
#include "tools/foundation/HashMap.h"

// Sort modes of SortStringArray. Collation compares ordinally after case folding, the same
// on every system.
enum _CompareStringsEnum {
    COMPARE_NOCASE = 1,
    COMPARE_CASE = 2,
    COLLATE_NOCASE = 3,
    COLLATE_CASE = 4,
    COMPARE_FILE_NUMBER = 5,   // by the number in the file name
};

// caseSensitive 0: as _wcsicmp; otherwise unit by unit. -1, 0 or 1.
int StringCompare(const CString& a, const CString& b, int caseSensitive);
// Position of `what` in `text` ignoring case, -1 when absent; with atStart, 0 when text
// starts with it and -1 otherwise.
int StringFindNoCase(const CString& text, const CString& what, int atStart);
// Removes the occurrence StringFindNoCase finds; 1 when one was removed.
int StringRemoveNoCase(CString& text, const CString& what, int atStart);

CString LowerCaseString(const CString& text);
// Without the "&" accelerator marks of menu texts.
CString CleanText(const CString& text);
// Without the rich-text tags "<...>"; a "<" with no ">" after it keeps the rest as it is.
CString CleanEnhancedText(const CString& text);
// Lower case with the first character upper case.
void CapitalizeText(CString& text);

// Sorts in place by the mode; any other mode leaves the array as it is.
void SortStringArray(CStringArray& array, _CompareStringsEnum mode);
void CopyStringArray(CStringArray& target, const CStringArray& source, int clearFirst, int lowerCase);
// Index of the first element equal to text (ignoring case with noCase), -1 when none.
int FindInStringArray(const CStringArray& array, const CString& text, int noCase);

// The first of base, base#0, base#1, ... that is not empty and not in `used`, with base cut
// so that the name has at most maxLength characters (no cut for maxLength 0 or less). The
// name is added to `used`.
CString GetUniqueName(CHashTable<CString>& used, const CString& base, int maxLength);

// swscanf_s of text with the first `count` of the destinations; a count above 10 scans
// nothing and returns 0.
template <typename... Args>
int SScanFS(int count, const char16_t* text, const char16_t* format, Args... args) {
    if (count > 10)
        return 0;
    const ScanArg packed[] = {ScanArg(args)..., ScanArg()};
    const int available = static_cast<int>(sizeof...(Args));
    return swscanfPacked(text, format, packed, count < 0 ? 0 : (count < available ? count : available));
}
