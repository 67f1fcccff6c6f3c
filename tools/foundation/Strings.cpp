// String comparison, search, cleaning, sorting and unique names.
#include "tools/foundation/Strings.h"

#include <algorithm>
#include <vector>

#include "platform/core/WideCrt.h"
#include "tools/foundation/FileInfo.h"

// Free functions over text and string arrays that keep no state of their own between calls.
// Searching works on lower-cased copies, and removal builds on that search to edit the caller's
// text in place. The cleaning functions return a new text, while capitalizing and sorting change
// their argument. Sorting checks the mode first, then takes either one comparison function or a
// separate path that parses file names. Unique names depend on the caller's table, which must be
// passed again for later names to differ from earlier ones.
int StringCompare(const CString& a, const CString& b, int caseSensitive) {
    if (!caseSensitive)
        return _wcsicmp(a, b);
    return a.Compare(b);
}

int StringFindNoCase(const CString& text, const CString& what, int atStart) {
    CString lowerText(text);
    CString lowerWhat(what);
    lowerText.MakeLower();
    lowerWhat.MakeLower();
    // An empty search text matches here and gives 0, because each text starts with the empty one.
    if (atStart)
        return lowerText.Units().starts_with(lowerWhat.Units()) ? 0 : -1;
    return lowerText.Find(lowerWhat);
}

int StringRemoveNoCase(CString& text, const CString& what, int atStart) {
    const int position = StringFindNoCase(text, what, atStart);
    if (position < 0)
        return 0;
    // The position was found in a lower-cased copy, so this relies on lower-casing keeping the
    // length. One occurrence goes per call.
    text.Delete(position, what.GetLength());
    return 1;
}

CString LowerCaseString(const CString& text) {
    CString lower(text);
    lower.MakeLower();
    return lower;
}

CString CleanText(const CString& text) {
    CString clean(text);
    clean.Remove(u'&');
    return clean;
}

CString CleanEnhancedText(const CString& text) {
    const std::u16string& units = text.Units();
    std::u16string clean;
    clean.reserve(units.size());
    size_t position = 0;
    while (position < units.size()) {
        const size_t open = units.find(u'<', position);
        if (open == std::u16string::npos)
            break;
        // The nearest ">" closes the tag, so in "<a<b>c" the whole "<a<b>" is dropped and "c"
        // stays.
        const size_t close = units.find(u'>', open + 1);
        if (close == std::u16string::npos)
            break;
        clean.append(units, position, open - position);
        position = close + 1;
    }
    // Adds what follows the last complete tag: "a<b>c<d" has given "a" so far, and "c<d" is added
    // whole, making "ac<d".
    clean.append(units, position, std::u16string::npos);
    return CString(std::move(clean));
}

void CapitalizeText(CString& text) {
    text.MakeLower();
    if (!text.IsEmpty())
        text.SetAt(0, towupper(text.GetAt(0)));
}

namespace {

bool lessInMode(const CString& a, const CString& b, _CompareStringsEnum mode) {
    switch (mode) {
    case COMPARE_NOCASE: return _wcsicmp(a, b) < 0;
    case COMPARE_CASE: return wcscmp(a, b) < 0;
    case COLLATE_NOCASE: return _wcsicoll(a, b) < 0;
    case COLLATE_CASE: return wcscoll(a, b) < 0;
    // Treating texts as equal in an unlisted mode makes a stable sort keep their order.
    default: return false;
    }
}

// The number of a file name's last run of digits, -1 when it has none.
int fileNumberOf(const CString& path) {
    CFileInfo info;
    info.Init(CFileNameSpec(path, 0), FILEINFO_DEFAULT);
    CString prefix;
    CString digits;
    return info.GetDigitInfo(prefix, digits, 0);
}

// Mode 5: by the numbers of the names where both have one, else by the text ignoring
// case. Each name is parsed once, not at every comparison.
void sortByFileNumber(CStringArray& array) {
    struct Numbered { int number; CString text; };
    std::vector<Numbered> items;
    items.reserve(static_cast<size_t>(array.GetSize()));
    for (INT_PTR i = 0; i < array.GetSize(); ++i)
        items.push_back({fileNumberOf(array[i]), array[i]});
    std::stable_sort(items.begin(), items.end(), [](const Numbered& a, const Numbered& b) {
        if (a.number != b.number && a.number != -1 && b.number != -1)
            return a.number < b.number;
        return _wcsicmp(a.text, b.text) < 0;
    });
    for (size_t i = 0; i < items.size(); ++i)
        array[static_cast<INT_PTR>(i)] = items[i].text;
}

}  // namespace

void SortStringArray(CStringArray& array, _CompareStringsEnum mode) {
    if (mode < COMPARE_NOCASE || mode > COMPARE_FILE_NUMBER || array.GetSize() < 2)
        return;
    if (mode == COMPARE_FILE_NUMBER) {
        sortByFileNumber(array);
        return;
    }
    CString* first = array.GetData();
    // Stability keeps texts that the mode finds equal in their old order: "b", "A", "a" without
    // case becomes "A", "a", "b".
    std::stable_sort(first, first + array.GetSize(),
                     [mode](const CString& a, const CString& b) { return lessInMode(a, b, mode); });
}

void CopyStringArray(CStringArray& target, const CStringArray& source, int clearFirst, int lowerCase) {
    // Copied first: source and target may be the same array.
    std::vector<CString> copies(source.GetData(), source.GetData() + source.GetSize());
    if (clearFirst)
        target.RemoveAll();
    for (CString& text : copies) {
        // Only the copies are lower-cased, so a separate source array keeps its case.
        if (lowerCase)
            text.MakeLower();
        target.Add(text);
    }
}

int FindInStringArray(const CStringArray& array, const CString& text, int noCase) {
    for (INT_PTR i = 0; i < array.GetSize(); ++i) {
        const CString& element = array[i];
        if (noCase ? element.CompareNoCase(text) == 0 : element == text)
            return static_cast<int>(i);
    }
    return -1;
}

CString GetUniqueName(CHashTable<CString>& used, const CString& base, int maxLength) {
    CString suffix;
    for (unsigned counter = 0;; ++counter) {
        // The base gives up room for the suffix: with "Layer" and a limit of 5, a taken "Layer"
        // leads to "Lay#0", and after "Lay#9" to "La#10".
        CString candidate = (maxLength >= 1) ? base.Left(maxLength - suffix.GetLength()) : base;
        candidate += suffix;
        // An empty base fails here on the first pass, so its first candidate is "#0".
        if (!candidate.IsEmpty() && !used.IsFound(candidate)) {
            used.Insert(candidate);
            return candidate;
        }
        // Set after the test, so the first pass tries the base without a suffix and the second
        // uses number 0.
        suffix.Format(u"#%u", counter);
    }
}
