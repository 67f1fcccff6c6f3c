// CString and CStringA: the members of the MFC strings that the system uses, on UTF-16
// code units. Counts and positions out of range are clamped instead of trusted.
#include "platform/core/String.h"

#include <algorithm>
#include <cstdint>

#include "platform/core/TextCodec.h"
#include "platform/core/WideCrt.h"

namespace {

// Implements CString over a UTF-16 buffer and CStringA over Windows-1252 bytes, with the text
// codec converting between them. Null text pointers are turned into empty text by this helper or
// by a check in the member. Positions and counts are either clamped to the current length or
// rejected before they reach the buffer. Editing members change the buffer in place, while Left,
// Mid, Right and the like build new strings. Raw access through GetBuffer ends with ReleaseBuffer,
// which settles the length again.
std::u16string_view viewOf(const char16_t* text) {
    return text ? std::u16string_view(text) : std::u16string_view();
}

// Gives a value from 0 to `length`, which must not be negative itself.
int clampCount(std::int64_t value, int length) {
    return static_cast<int>(std::clamp<std::int64_t>(value, 0, length));
}

bool contains(std::u16string_view set, char16_t ch) { return set.find(ch) != std::u16string_view::npos; }

}  // namespace

CString::CString(const char16_t* text) : m_units(viewOf(text)) {}

CString::CString(const char16_t* text, int length) {
    // The length decides, not a terminator, so null units inside the range are kept.
    if (text && length > 0) m_units.assign(text, static_cast<size_t>(length));
}

CString::CString(char16_t ch, int repeat) {
    if (repeat > 0) m_units.assign(static_cast<size_t>(repeat), ch);
}

CString::CString(const char* ansi) {
    if (ansi) m_units = Cp1252ToUtf16(ansi);
}

CString::CString(const char* ansi, int length) {
    if (ansi && length > 0) m_units = Cp1252ToUtf16(std::string_view(ansi, static_cast<size_t>(length)));
}

CString::CString(const CStringA& ansi) : m_units(Cp1252ToUtf16(ansi.Bytes())) {}

CString& CString::operator=(const char16_t* text) {
    // The source may lie inside this string's own buffer.
    std::u16string copy(viewOf(text));
    m_units.swap(copy);
    return *this;
}

CString& CString::operator=(const char* ansi) {
    m_units = ansi ? Cp1252ToUtf16(ansi) : std::u16string();
    return *this;
}

CString& CString::operator=(char16_t ch) {
    m_units.assign(1, ch);
    return *this;
}

CString& CString::operator=(const CStringA& ansi) {
    m_units = Cp1252ToUtf16(ansi.Bytes());
    return *this;
}

char16_t CString::GetAt(int index) const {
    // The index just past the text also answers null, as reading a C string's terminator would.
    if (index < 0 || index >= GetLength()) return u'\0';
    return m_units[static_cast<size_t>(index)];
}

void CString::SetAt(int index, char16_t ch) {
    // Writes outside the text are ignored; this never makes the string longer.
    if (index < 0 || index >= GetLength()) return;
    m_units[static_cast<size_t>(index)] = ch;
}

// The caller may write only within the current length, and the pointer is good until the string
// next changes size.
char16_t* CString::GetBuffer() { return m_units.data(); }

char16_t* CString::GetBuffer(int minLength) {
    // The units beyond the current text read as nulls, so that ReleaseBuffer() finds the
    // end of whatever the caller wrote.
    if (minLength > GetLength()) m_units.resize(static_cast<size_t>(minLength), u'\0');
    return m_units.data();
}

char16_t* CString::GetBufferSetLength(int length) {
    // Sets the length exactly, cutting longer text and filling the rest with nulls. A later
    // ReleaseBuffer with a negative length would cut at the first null still there.
    m_units.resize(static_cast<size_t>(length < 0 ? 0 : length), u'\0');
    return m_units.data();
}

void CString::ReleaseBuffer(int newLength) {
    if (newLength < 0) {
        // After GetBuffer(10) and a caller writing "hello", the first null is at 5 and the string
        // ends there. With no null inside, the whole length stays.
        const size_t end = m_units.find(u'\0');
        if (end != std::u16string::npos) m_units.resize(end);
    } else if (newLength < GetLength()) {
        // The length can only shrink here; a value above the current length leaves the string as
        // it is.
        m_units.resize(static_cast<size_t>(newLength));
    }
}

void CString::Truncate(int length) {
    if (length < 0) length = 0;
    if (length < GetLength()) m_units.resize(static_cast<size_t>(length));
}

CString& CString::operator+=(const char16_t* text) {
    const std::u16string_view add = viewOf(text);
    // The source may be this string's own buffer, which append() may reallocate.
    if (!add.empty() && add.data() >= m_units.data() && add.data() <= m_units.data() + m_units.size()) {
        // Needed for cases such as appending a string to itself, where growing the buffer would
        // move the source.
        const std::u16string copy(add);
        m_units += copy;
    } else {
        m_units += add;
    }
    return *this;
}

void CString::Append(const char16_t* text, int length) {
    // The temporary limits the text to `length` units and lets it come from this string's own
    // buffer.
    if (text && length > 0) *this += CString(text, length);
}

int CString::Compare(const char16_t* text) const {
    // Going through c_str ends the left side at its first null, just as the right side ends at its
    // own. The order is by unit value, not by locale, so "B" sorts before "a".
    const int result = std::u16string_view(m_units.c_str()).compare(viewOf(text));
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

int CString::CompareNoCase(const char16_t* text) const {
    return _wcsicmp(m_units.c_str(), text ? text : u"");
}

CString CString::Left(int count) const {
    // A negative count gives an empty string, and one above the length gives the whole text.
    return CString(std::u16string_view(m_units).substr(0, static_cast<size_t>(clampCount(count, GetLength()))));
}

CString CString::Right(int count) const {
    const int n = clampCount(count, GetLength());
    // For "abcdef" and a count of 2 the start is 6 - 2 = 4, which gives "ef".
    return CString(std::u16string_view(m_units).substr(static_cast<size_t>(GetLength() - n)));
}

CString CString::Mid(int first) const {
    const int start = clampCount(first, GetLength());
    return CString(std::u16string_view(m_units).substr(static_cast<size_t>(start)));
}

CString CString::Mid(int first, int count) const {
    const int start = clampCount(first, GetLength());
    // The start is clamped first, so what remains is never negative. For "abcdef", Mid(4, 10) has
    // 2 units left and gives "ef"; Mid(-2, 3) starts at 0 and gives "abc".
    const int n = clampCount(count, GetLength() - start);
    return CString(std::u16string_view(m_units).substr(static_cast<size_t>(start), static_cast<size_t>(n)));
}

int CString::Find(char16_t ch, int start) const {
    // No unit exists at the length itself, so that start is refused here, unlike in the search for
    // text.
    if (start < 0 || start >= GetLength()) return -1;
    const size_t at = m_units.find(ch, static_cast<size_t>(start));
    return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

int CString::Find(const char16_t* text, int start) const {
    // A start equal to the length is allowed, so empty text is found there: searching "abc" for ""
    // from 3 answers 3.
    if (!text || start < 0 || start > GetLength()) return -1;
    const size_t at = m_units.find(text, static_cast<size_t>(start));
    return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(char16_t ch) const {
    const size_t at = m_units.rfind(ch);
    return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

int CString::FindOneOf(const char16_t* chars) const {
    const std::u16string_view set = viewOf(chars);
    if (set.empty()) return -1;
    const size_t at = m_units.find_first_of(set);
    return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

int CString::Insert(int index, char16_t ch) {
    // A negative index inserts at the front, and one past the end appends.
    m_units.insert(static_cast<size_t>(clampCount(index, GetLength())), 1, ch);
    return GetLength();
}

int CString::Insert(int index, const char16_t* text) {
    // The text may lie in this string's own buffer, which the insertion shifts or reallocates.
    const std::u16string copy(viewOf(text));
    m_units.insert(static_cast<size_t>(clampCount(index, GetLength())), copy);
    return GetLength();
}

int CString::Delete(int index, int count) {
    const int start = clampCount(index, GetLength());
    // Limits the count to what follows the start, so an index past the end removes nothing.
    const int n = clampCount(count, GetLength() - start);
    m_units.erase(static_cast<size_t>(start), static_cast<size_t>(n));
    return GetLength();
}

int CString::Replace(char16_t from, char16_t to) {
    int replaced = 0;
    for (char16_t& u : m_units) {
        if (u == from) {
            u = to;
            ++replaced;
        }
    }
    return replaced;
}

int CString::Replace(const char16_t* from, const char16_t* to) {
    const std::u16string pattern(viewOf(from));
    // An empty pattern matches at every position without moving `pos`, so the loop below would
    // never end.
    if (pattern.empty()) return 0;
    const std::u16string replacement(viewOf(to));
    std::u16string result;
    int replaced = 0;
    size_t pos = 0;
    // Goes from left to right over the old text and never searches what it has inserted. Replacing
    // "aa" by "a" in "aaa" matches once at 0, leaves the tail "a" and gives "aa" with a count of
    // 1.
    for (size_t at = m_units.find(pattern); at != std::u16string::npos; at = m_units.find(pattern, pos)) {
        result.append(m_units, pos, at - pos);
        result += replacement;
        pos = at + pattern.size();
        ++replaced;
    }
    // Without a match the buffer is left untouched.
    if (replaced == 0) return 0;
    // Adds the text after the last match.
    result.append(m_units, pos, std::u16string::npos);
    m_units.swap(result);
    return replaced;
}

int CString::Remove(char16_t ch) {
    const size_t before = m_units.size();
    m_units.erase(std::remove(m_units.begin(), m_units.end(), ch), m_units.end());
    return static_cast<int>(before - m_units.size());
}

CString& CString::MakeUpper() {
    // Each unit is replaced by one unit, so the length does not change.
    for (char16_t& u : m_units) u = towupper(u);
    return *this;
}

CString& CString::MakeLower() {
    for (char16_t& u : m_units) u = towlower(u);
    return *this;
}

CString& CString::MakeReverse() {
    std::reverse(m_units.begin(), m_units.end());
    return *this;
}

// Trimming the right end first leaves fewer units to shift when the left end is erased.
CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(char16_t ch) { return TrimRight(ch).TrimLeft(ch); }
CString& CString::Trim(const char16_t* chars) { return TrimRight(chars).TrimLeft(chars); }

CString& CString::TrimLeft() {
    size_t n = 0;
    while (n < m_units.size() && iswspace(m_units[n])) ++n;
    // One erase after the scan shifts the remaining text once instead of once per unit.
    m_units.erase(0, n);
    return *this;
}

CString& CString::TrimLeft(char16_t ch) {
    size_t n = 0;
    while (n < m_units.size() && m_units[n] == ch) ++n;
    m_units.erase(0, n);
    return *this;
}

CString& CString::TrimLeft(const char16_t* chars) {
    // Null or empty `chars` contains nothing, so nothing is trimmed.
    const std::u16string set(viewOf(chars));
    size_t n = 0;
    while (n < m_units.size() && contains(set, m_units[n])) ++n;
    m_units.erase(0, n);
    return *this;
}

CString& CString::TrimRight() {
    size_t n = m_units.size();
    while (n > 0 && iswspace(m_units[n - 1])) --n;
    // When everything matches, `n` reaches 0 and the string becomes empty.
    m_units.resize(n);
    return *this;
}

CString& CString::TrimRight(char16_t ch) {
    size_t n = m_units.size();
    while (n > 0 && m_units[n - 1] == ch) --n;
    m_units.resize(n);
    return *this;
}

CString& CString::TrimRight(const char16_t* chars) {
    const std::u16string set(viewOf(chars));
    size_t n = m_units.size();
    while (n > 0 && contains(set, m_units[n - 1])) --n;
    m_units.resize(n);
    return *this;
}

// Measures the leading run of units found in `chars`: "12ab" with "0123456789" gives "12". A null
// unit also ends the run.
CString CString::SpanIncluding(const char16_t* chars) const {
    const std::u16string_view set = viewOf(chars);
    size_t n = 0;
    while (n < m_units.size() && m_units[n] != u'\0' && contains(set, m_units[n])) ++n;
    return Left(static_cast<int>(n));
}

// Measures the run before the first unit found in `chars`. With an empty set that is the whole
// text up to its first null.
CString CString::SpanExcluding(const char16_t* chars) const {
    const std::u16string_view set = viewOf(chars);
    size_t n = 0;
    while (n < m_units.size() && m_units[n] != u'\0' && !contains(set, m_units[n])) ++n;
    return Left(static_cast<int>(n));
}

CString CString::Tokenize(const char16_t* delimiters, int& start) const {
    const std::u16string_view set = viewOf(delimiters);
    // -1 in `start` tells the caller that the tokens are used up, and passing it in again gives
    // the same answer.
    if (start < 0 || start >= GetLength()) {
        start = -1;
        return CString();
    }
    if (set.empty()) {
        // Without delimiters the rest is one token; moving `start` to the end lets the
        // caller's loop finish.
        CString rest = Mid(start);
        start = GetLength();
        return rest;
    }
    // Skips a whole run of delimiters, so adjacent ones yield no empty tokens. For "a,,b" with
    // ",", the first call returns "a" and sets `start` to 2, the second returns "b" and sets it to
    // 5, and the third sets it to -1.
    size_t from = static_cast<size_t>(start);
    while (from < m_units.size() && contains(set, m_units[from])) ++from;
    // Only delimiters were left, which counts as the end and not as an empty token.
    if (from >= m_units.size()) {
        start = -1;
        return CString();
    }
    size_t until = from;
    while (until < m_units.size() && !contains(set, m_units[until])) ++until;
    // Steps over the delimiter that ended the token. After the last token this may lie one past
    // the length, which the next call takes as the end.
    start = static_cast<int>(until + 1);
    return CString(std::u16string_view(m_units).substr(from, until - from));
}

void CString::FormatV(const char16_t* format, const FormatArg* args, int count) {
    // The new text is complete before the old is replaced, so an argument may refer to this
    // string's own text.
    m_units = FormatUnits(format, args, count);
}

void CString::AppendFormatV(const char16_t* format, const FormatArg* args, int count) {
    // The addition is formatted in full first, so the buffer does not move while arguments are
    // being read.
    m_units += FormatUnits(format, args, count);
}

CString operator+(const CString& a, const CString& b) {
    // Works on a copy of the left operand, so neither operand changes.
    CString result(a);
    result += b;
    return result;
}

CString operator+(const CString& a, const char16_t* b) {
    CString result(a);
    result += b;
    return result;
}

CString operator+(const char16_t* a, const CString& b) {
    CString result(a);
    result += b;
    return result;
}

CString operator+(const CString& a, char16_t b) {
    CString result(a);
    result += b;
    return result;
}

CString operator+(char16_t a, const CString& b) {
    CString result(a);
    result += b;
    return result;
}

// The conversion can lose text: a character that Windows-1252 lacks does not survive it.
CStringA::CStringA(const CString& text) : m_bytes(Utf16ToCp1252(text.Units())) {}
CStringA::CStringA(const char16_t* text) : m_bytes(Utf16ToCp1252(viewOf(text))) {}

void CStringA::FormatV(const char* format, const FormatArg* args, int count) {
    // The formatter works on UTF-16, so the format is widened and the result narrowed again. A
    // null format counts as empty. The widened copy lives until the end of the statement, which
    // keeps its c_str pointer valid during the call.
    m_bytes = Utf16ToCp1252(FormatUnits(Cp1252ToUtf16(format ? format : "").c_str(), args, count));
}
