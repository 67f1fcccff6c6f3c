#pragma once
// Resource texts of every library: strings found through the current resource chain, used
// as they are, as printf-style formats (C locale), or as lists of "|"-separated fields.
// A caller that needs the strings of one module switches the resource handle first
// (CUseResourceHandle).
#include "platform/core/Module.h"
#include "platform/core/String.h"
#include "platform/core/WinTypes.h"

// Measuring units of the print and page set-up texts.
enum _UNIT_MODE {
    UNIT_CENTIMETER = 1,
    UNIT_MILLIMETER = 2,
    UNIT_INCH = 3,
    UNIT_PIXEL = 4,
};

// String resource `id` of the current resource chain, in the thread's language; empty
// when no module has it.
CString LoadStringW(UINT id);

// printf-style formatting (C locale) of string `id` or of `format` with the arguments.
CString FormatStringV(const char16_t* format, const FormatArg* args, int count);
template <typename... Args>
CString FormatString(UINT id, const Args&... args) {
    const FormatArg packed[] = {FormatArg(args)..., FormatArg()};
    return FormatStringV(LoadStringW(id), packed, sizeof...(Args));
}
template <typename... Args>
CString FormatString(const char16_t* format, const Args&... args) {
    const FormatArg packed[] = {FormatArg(args)..., FormatArg()};
    return FormatStringV(format, packed, sizeof...(Args));
}

// String `id`, a blank (unless format starts with one) and format, formatted with the
// arguments, "\n" appended with newline; empty when format is null.
CString FormatStringExV(UINT id, const char16_t* format, int newline, const FormatArg* args, int count);
template <typename... Args>
CString FormatStringEx(UINT id, const char16_t* format, int newline, const Args&... args) {
    const FormatArg packed[] = {FormatArg(args)..., FormatArg()};
    return FormatStringExV(id, format, newline, packed, sizeof...(Args));
}

// Field `index` (from 0) of string `id`, whose fields are separated by "|"; empty when the
// string has fewer fields. "\n" appended to a field with newline.
CString ExtractString(UINT id, UINT index, int newline);
// String formatId formatted with field `index` of string listId.
CString ExtractString(UINT formatId, UINT listId, UINT index, int newline);

// "Yes" or "No" (strings 5325 and 5249).
CString YesNoString(int yes);
// String textId with the word: formatted with it when the text holds "%s", else the text,
// ": " (string 5189) and the word ("Enabled: Yes"), with " \n" after it when newline is set.
CString YesNoString(UINT textId, int yes, int newline);

// The unit's long name (index 0, "Centimeters") or short name (index 1, "cm"); an unknown
// unit counts as centimetres.
CString GetUnitText(_UNIT_MODE mode, int index);

// "res://<module file>/<id>", the address of an HTML resource of a module; empty when the
// module's file name cannot be read.
CString GetHTMLResourceString(UINT id, HINSTANCE module);
