#pragma once
// The wide C-library calls of the system, on char16_t text, with the Microsoft runtime's
// behaviour in its "C" locale: numbers are read and written with a '.' whatever the
// user's language, and nothing here looks at or changes the process locale.
//
// Names: where glibc declares the same name for wchar_t (wcslen, wcscmp, wcscoll, wcstol,
// wcstoul, wcstod, towupper, towlower, iswspace, iswdigit, swprintf), these are overloads
// on char16_t beside the glibc ones; the Microsoft-only names (_wcsicmp, _wtoi, _itow,
// _wsetlocale, ...) are plain functions. Pass the character overloads a char16_t: an int
// argument would match the glibc wint_t version as well and is ambiguous. Integer results keep the Microsoft widths: `long`
// there is 32-bit, so wcstol and wcstoul return LONG and ULONG and clamp to their ranges.
//
// Case mapping (towupper, towlower, _wcsicmp, CString::MakeUpper and CompareNoCase) is the
// simple one-to-one Unicode mapping of ASCII, Latin-1 Supplement, Latin Extended-A, the
// paired letters of Latin Extended-B, Latin Extended Additional, Greek and Coptic,
// Cyrillic and its supplement, Armenian, Georgian, Glagolitic and the fullwidth Latin
// letters. Mappings that would turn a non-ASCII letter into an ASCII one or back
// (dotless i, dotted capital I, long s, Kelvin sign) are left out, so that ASCII
// comparisons stay as they are; characters outside these blocks map to themselves.
#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <string_view>

#include "platform/core/Format.h"
#include "platform/core/WinTypes.h"

using errno_t = int;

// Lengths and comparisons. A null pointer reads as the empty string.
std::size_t u16len(const char16_t* text);
inline std::size_t wcslen(const char16_t* text) { return u16len(text); }
int wcscmp(const char16_t* a, const char16_t* b);
int wcsncmp(const char16_t* a, const char16_t* b, std::size_t count);
// Case-insensitive: both sides folded to lower case, then compared as unsigned units.
int _wcsicmp(const char16_t* a, const char16_t* b);
int _wcsnicmp(const char16_t* a, const char16_t* b, std::size_t count);
// Collation in the C locale is the ordinal order.
int wcscoll(const char16_t* a, const char16_t* b);
int _wcsicoll(const char16_t* a, const char16_t* b);

// Bounded copies and searches. The _s forms answer a null pointer, a zero size or a text
// that does not fit with EINVAL or ERANGE and leave an empty destination.
errno_t wcscpy_s(char16_t* destination, std::size_t size, const char16_t* source);
errno_t wcscat_s(char16_t* destination, std::size_t size, const char16_t* source);
template <std::size_t N> errno_t wcscpy_s(char16_t (&destination)[N], const char16_t* source) { return wcscpy_s(destination, N, source); }
template <std::size_t N> errno_t wcscat_s(char16_t (&destination)[N], const char16_t* source) { return wcscat_s(destination, N, source); }
const char16_t* wcschr(const char16_t* text, char16_t ch);     // the null itself is found too
const char16_t* wcsrchr(const char16_t* text, char16_t ch);
const char16_t* wcsstr(const char16_t* text, const char16_t* what);

// Character classes and case.
char16_t towupper(char16_t ch);
char16_t towlower(char16_t ch);
// White space: the ASCII controls 0x09-0x0D and the blank, and the Unicode separators
// (U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).
int iswspace(char16_t ch);
int iswdigit(char16_t ch);   // '0'..'9' only
int iswxdigit(char16_t ch);

// Number reading, with the C runtime's syntax: leading white space, a sign, then digits
// (base 0 recognises "0x" and a leading 0; base 16 accepts "0x"). `end`, when given,
// receives the first unit not read, or `text` itself when no number was found.
LONG wcstol(const char16_t* text, char16_t** end, int base);
ULONG wcstoul(const char16_t* text, char16_t** end, int base);
std::int64_t _wcstoi64(const char16_t* text, char16_t** end, int base);
std::uint64_t _wcstoui64(const char16_t* text, char16_t** end, int base);
double wcstod(const char16_t* text, char16_t** end);
int _wtoi(const char16_t* text);              // clamps to the int range
std::int64_t _wtoi64(const char16_t* text);
LONG _wtol(const char16_t* text);
double _wtof(const char16_t* text);

// Number writing. _itow needs room for 33 units (a 32-bit value in base 2 and the null);
// _itow_s checks the size it is given and answers EINVAL or ERANGE with an empty buffer.
char16_t* _itow(int value, char16_t* buffer, int radix);
errno_t _itow_s(int value, char16_t* buffer, std::size_t size, int radix);
errno_t _i64tow_s(std::int64_t value, char16_t* buffer, std::size_t size, int radix);
errno_t _ui64tow_s(std::uint64_t value, char16_t* buffer, std::size_t size, int radix);

// Formats into `buffer` of `count` units with the rules of CString::Format. Returns the
// length written, or -1 when the text does not fit (the buffer then holds as much as fits,
// null-terminated).
int swprintfPacked(char16_t* buffer, std::size_t count, const char16_t* format, const FormatArg* args, int argCount);

template <typename... Args>
int swprintf(char16_t* buffer, std::size_t count, const char16_t* format, const Args&... args) {
    const FormatArg packed[] = {FormatArg(args)..., FormatArg()};
    return swprintfPacked(buffer, count, format, packed, sizeof...(Args));
}

template <typename... Args>
int swprintf_s(char16_t* buffer, std::size_t count, const char16_t* format, const Args&... args) {
    const FormatArg packed[] = {FormatArg(args)..., FormatArg()};
    return swprintfPacked(buffer, count, format, packed, sizeof...(Args));
}

template <std::size_t N, typename... Args>
int swprintf_s(char16_t (&buffer)[N], const char16_t* format, const Args&... args) {
    const FormatArg packed[] = {FormatArg(args)..., FormatArg()};
    return swprintfPacked(buffer, N, format, packed, sizeof...(Args));
}

// Records the locale name of a category (LC_ALL, LC_COLLATE, LC_CTYPE, LC_MONETARY,
// LC_NUMERIC, LC_TIME of <clocale>) and returns it; a null `locale` only asks. The process
// locale is never changed, so number formatting stays in the C locale. "" takes the name
// from the environment (LC_ALL, the category's variable, LANG), as setlocale would. The
// returned text stays valid until the calling thread's next call.
char16_t* _wsetlocale(int category, const char16_t* locale);

// The number scanners under wcstol, wcstod and the swscanf_s family, reading at most
// `text.size()` units from its start (no white space skipped).
struct ScannedInteger {
    std::size_t length = 0;        // units read; 0 when there is no number
    bool negative = false;
    std::uint64_t magnitude = 0;   // saturated at UINT64_MAX
    bool overflow = false;         // the digits exceeded 64 bits
};
ScannedInteger textScanInteger(std::u16string_view text, int base);
// Reads a decimal or hexadecimal ("0x") floating-point number, "inf", "infinity", "nan" or
// "nan(...)"; returns the units read (0 when there is none). Out-of-range values give
// +-HUGE_VAL or 0 and set `outOfRange`.
std::size_t textScanDouble(std::u16string_view text, double& value, bool* outOfRange = nullptr);
