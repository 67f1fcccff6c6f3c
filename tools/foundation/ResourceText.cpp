// Resource strings, formatted and split into fields.
#include "tools/foundation/ResourceText.h"

namespace {

// Ids of the base library's strings used here.
constexpr UINT IDS_YES = 5325;
constexpr UINT IDS_NO = 5249;
constexpr UINT IDS_LABEL_SEPARATOR = 5189;
constexpr UINT IDS_UNIT_CENTIMETERS = 5305;
constexpr UINT IDS_UNIT_INCHES = 5306;
constexpr UINT IDS_UNIT_MILLIMETERS = 5307;
constexpr UINT IDS_UNIT_PIXELS = 5308;

// Skips index bars, then takes the text up to the next bar or the end. In "a|b|c" index 1 moves
// start to 2, finds the next bar at 3 and gives "b". An empty field, as in "a||c", counts as
// found; false means too few bars.
bool extractField(const CString& text, UINT index, CString& field) {
    const std::u16string& units = text.Units();
    size_t start = 0;
    for (UINT i = 0; i < index; ++i) {
        const size_t bar = units.find(u'|', start);
        if (bar == std::u16string::npos)
            return false;
        start = bar + 1;
    }
    const size_t end = units.find(u'|', start);
    field = CString(std::u16string_view(units).substr(start, end == std::u16string::npos ? std::u16string::npos : end - start));
    return true;
}

}  // namespace

CString LoadStringW(UINT id) {
    CString text;
    AfxLoadString(id, text);
    return text;
}

CString FormatStringV(const char16_t* format, const FormatArg* args, int count) {
    CString text;
    if (format)
        text.FormatV(format, args, count);
    return text;
}

CString FormatStringExV(UINT id, const char16_t* format, int newline, const FormatArg* args, int count) {
    if (!format)
        return CString();
    // The resource string is part of the format, so its placeholders take their arguments before
    // those of format. "Size" with "%d" and 5 becomes "Size %d", then "Size 5".
    CString pattern = LoadStringW(id);
    if (format[0] != u' ')
        pattern += u' ';
    pattern += format;
    CString text = FormatStringV(pattern, args, count);
    if (newline)
        text += u'\n';
    return text;
}

CString ExtractString(UINT id, UINT index, int newline) {
    CString field;
    if (!extractField(LoadStringW(id), index, field))
        return CString();
    // An empty field that exists becomes "\n", while a missing one has already returned an empty
    // text without it.
    if (newline)
        field += u'\n';
    return field;
}

CString ExtractString(UINT formatId, UINT listId, UINT index, int newline) {
    // The field is fetched without a newline so that the break lands at the end of the whole text
    // and not inside it. It is added even when the field is missing.
    CString text = FormatString(formatId, ExtractString(listId, index, 0));
    if (newline)
        text += u'\n';
    return text;
}

CString YesNoString(int yes) {
    return LoadStringW(yes ? IDS_YES : IDS_NO);
}

CString YesNoString(UINT textId, int yes, int newline) {
    const CString text = LoadStringW(textId);
    const CString word = YesNoString(yes);
    // A text with its own "%s" decides the layout alone; newline has no effect on it.
    if (text.Find(u"%s") >= 0)
        return FormatString(text.GetString(), word);
    CString pattern = text + LoadStringW(IDS_LABEL_SEPARATOR);
    pattern += newline ? u"%s \n" : u"%s";
    return FormatString(pattern.GetString(), word);
}

CString GetUnitText(_UNIT_MODE mode, int index) {
    UINT id = IDS_UNIT_CENTIMETERS;
    switch (mode) {
    case UNIT_MILLIMETER: id = IDS_UNIT_MILLIMETERS; break;
    case UNIT_INCH: id = IDS_UNIT_INCHES; break;
    case UNIT_PIXEL: id = IDS_UNIT_PIXELS; break;
    default: break;
    }
    // Negative indexes are caught before the cast, which would turn them into huge field numbers.
    return index < 0 ? CString() : ExtractString(id, static_cast<UINT>(index), 0);
}

CString GetHTMLResourceString(UINT id, HINSTANCE module) {
    char16_t path[MAX_PATH] = {};
    if (GetModuleFileNameW(module, path, MAX_PATH) == 0)
        return CString();
    return FormatString(u"res://%s/%d", path, id);
}
