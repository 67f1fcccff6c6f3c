#pragma once
// CString: the system's text, a sequence of UTF-16 code units, with the members of the MFC
// string that the system uses. Counts out of range are clamped to the string, as MFC does.
// Narrow `const char*` arguments are "ANSI" text, which here is Windows-1252 (ASCII
// literals are therefore taken as they are); UTF-8 crosses only at the operating system
// (see TextCodec.h for FromUtf8 and ToUtf8).
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/WinTypes.h"

class CStringA;
class FormatArg;

class CString {
public:
    using XCHAR = char16_t;

    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;

    CString(const char16_t* text);                  // null gives the empty string
    CString(const char16_t* text, int length);      // length units (clamped at 0)
    CString(char16_t ch, int repeat = 1);
    CString(const char* ansi);                      // Windows-1252
    CString(const char* ansi, int length);
    explicit CString(std::u16string_view units) : m_units(units) {}
    explicit CString(std::u16string units) : m_units(std::move(units)) {}
    CString(const CStringA& ansi);                  // Windows-1252

    CString& operator=(const char16_t* text);
    CString& operator=(const char* ansi);
    CString& operator=(char16_t ch);
    CString& operator=(const CStringA& ansi);

    int GetLength() const { return static_cast<int>(m_units.size()); }
    bool IsEmpty() const { return m_units.empty(); }
    void Empty() { m_units.clear(); }
    char16_t GetAt(int index) const;                 // out of range: 0
    void SetAt(int index, char16_t ch);              // out of range: ignored
    char16_t operator[](int index) const { return GetAt(index); }
    const char16_t* GetString() const { return m_units.c_str(); }
    operator const char16_t*() const { return m_units.c_str(); }

    // Direct access to the units, for code that fills a buffer (MFC's GetBuffer family).
    char16_t* GetBuffer();
    char16_t* GetBuffer(int minLength);
    char16_t* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);          // -1: up to the first null unit
    void ReleaseBufferSetLength(int newLength) { ReleaseBuffer(newLength < 0 ? 0 : newLength); }
    void FreeExtra() { m_units.shrink_to_fit(); }
    void Preallocate(int length) { m_units.reserve(length < 0 ? 0 : static_cast<size_t>(length)); }
    void Truncate(int length);

    CString& operator+=(const CString& text) { m_units += text.m_units; return *this; }
    CString& operator+=(const char16_t* text);
    CString& operator+=(char16_t ch) { m_units.push_back(ch); return *this; }
    CString& operator+=(const char* ansi) { return *this += CString(ansi); }
    void Append(const CString& text) { *this += text; }
    void Append(const char16_t* text, int length);
    void AppendChar(char16_t ch) { m_units.push_back(ch); }

    // Ordinal comparisons of the units up to the first null: -1, 0, 1. CompareNoCase
    // compares as _wcsicmp does (both sides folded to lower case).
    int Compare(const char16_t* text) const;
    int CompareNoCase(const char16_t* text) const;
    // Collation in the C locale, which is the ordinal order.
    int Collate(const char16_t* text) const { return Compare(text); }
    int CollateNoCase(const char16_t* text) const { return CompareNoCase(text); }

    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;

    int Find(char16_t ch, int start = 0) const;
    int Find(const char16_t* text, int start = 0) const;
    int ReverseFind(char16_t ch) const;
    int FindOneOf(const char16_t* chars) const;

    int Insert(int index, char16_t ch);
    int Insert(int index, const char16_t* text);
    int Delete(int index, int count = 1);
    int Replace(char16_t from, char16_t to);
    int Replace(const char16_t* from, const char16_t* to);
    int Remove(char16_t ch);

    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();
    CString& Trim();
    CString& Trim(char16_t ch);
    CString& Trim(const char16_t* chars);
    CString& TrimLeft();
    CString& TrimLeft(char16_t ch);
    CString& TrimLeft(const char16_t* chars);
    CString& TrimRight();
    CString& TrimRight(char16_t ch);
    CString& TrimRight(const char16_t* chars);

    CString SpanIncluding(const char16_t* chars) const;
    CString SpanExcluding(const char16_t* chars) const;
    // The next token at or after `start`; `start` moves past it, or becomes -1 when no
    // token is left (a negative `start` ends at once).
    CString Tokenize(const char16_t* delimiters, int& start) const;

    // printf-style formatting with the Microsoft runtime's rules, always in the C locale
    // (see Format.h for the accepted conversions). Arguments are type-checked at run time.
    template <typename... Args> void Format(const char16_t* format, const Args&... args);
    template <typename... Args> void AppendFormat(const char16_t* format, const Args&... args);
    // The same with arguments already packed (for wrappers that forward their own).
    void FormatV(const char16_t* format, const FormatArg* args, int count);
    void AppendFormatV(const char16_t* format, const FormatArg* args, int count);

    const std::u16string& Units() const { return m_units; }
    std::u16string& Units() { return m_units; }

    friend bool operator==(const CString& a, const CString& b) { return a.m_units == b.m_units; }
    friend bool operator==(const CString& a, const char16_t* b) { return a.Compare(b) == 0; }
    friend bool operator==(const char16_t* a, const CString& b) { return b.Compare(a) == 0; }
    friend bool operator<(const CString& a, const CString& b) { return a.m_units < b.m_units; }
    friend bool operator>(const CString& a, const CString& b) { return b.m_units < a.m_units; }
    friend bool operator<=(const CString& a, const CString& b) { return !(b.m_units < a.m_units); }
    friend bool operator>=(const CString& a, const CString& b) { return !(a.m_units < b.m_units); }

private:
    std::u16string m_units;
};

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, const char16_t* b);
CString operator+(const char16_t* a, const CString& b);
CString operator+(const CString& a, char16_t b);
CString operator+(char16_t a, const CString& b);

// The narrow string of the system (CStringA): bytes, no encoding of its own. Converting
// from and to CString uses Windows-1252, as MFC uses the ANSI code page.
class CStringA {
public:
    CStringA() = default;
    CStringA(const CString& text);
    CStringA(const char16_t* text);
    CStringA(const char* text) : m_bytes(text ? text : "") {}
    CStringA(const char* text, int length) : m_bytes(text ? text : "", length < 0 ? 0 : static_cast<size_t>(length)) {}
    explicit CStringA(std::string bytes) : m_bytes(std::move(bytes)) {}

    int GetLength() const { return static_cast<int>(m_bytes.size()); }
    bool IsEmpty() const { return m_bytes.empty(); }
    void Empty() { m_bytes.clear(); }
    const char* GetString() const { return m_bytes.c_str(); }
    operator const char*() const { return m_bytes.c_str(); }
    CStringA& operator+=(const CStringA& text) { m_bytes += text.m_bytes; return *this; }
    CStringA& operator+=(char ch) { m_bytes.push_back(ch); return *this; }
    const std::string& Bytes() const { return m_bytes; }
    std::string& Bytes() { return m_bytes; }

    // printf-style formatting as CString::Format; the format and the result are
    // Windows-1252, wide arguments are converted to it.
    template <typename... Args> void Format(const char* format, const Args&... args);
    void FormatV(const char* format, const FormatArg* args, int count);

    friend bool operator==(const CStringA& a, const CStringA& b) { return a.m_bytes == b.m_bytes; }
    friend bool operator<(const CStringA& a, const CStringA& b) { return a.m_bytes < b.m_bytes; }

private:
    std::string m_bytes;
};

#include "platform/core/Format.h"

template <typename... Args>
void CString::Format(const char16_t* format, const Args&... args) {
    const FormatArg packed[] = {FormatArg(args)..., FormatArg()};
    m_units = FormatUnits(format, packed, sizeof...(Args));
}

template <typename... Args>
void CString::AppendFormat(const char16_t* format, const Args&... args) {
    const FormatArg packed[] = {FormatArg(args)..., FormatArg()};
    m_units += FormatUnits(format, packed, sizeof...(Args));
}

template <typename... Args>
void CStringA::Format(const char* format, const Args&... args) {
    const FormatArg packed[] = {FormatArg(args)..., FormatArg()};
    FormatV(format, packed, sizeof...(Args));
}

template <>
struct std::hash<CString> {
    std::size_t operator()(const CString& text) const noexcept { return std::hash<std::u16string>()(text.Units()); }
};
