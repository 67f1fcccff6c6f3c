// Cleaning of user-typed pattern lists into the lower-case patterns the wildcard test of a
// pattern set reads.
#include "tools/foundation/PatternList.h"

#include <string_view>

#include "platform/core/WideCrt.h"

namespace {

constexpr int kListLimit = 259;
constexpr UINT kSetSize = 101;

bool isBlank(char16_t ch) { return iswspace(ch) != 0; }

// The next blank-separated token at or after `position`, empty when none is left; a token
// that opens a double quote without closing it runs on to the next double quote (or to the
// end of the list), so that a quoted pattern may hold blanks.
std::u16string_view nextToken(std::u16string_view list, size_t& position) {
    while (position < list.size() && isBlank(list[position]))
        ++position;
    const size_t start = position;
    while (position < list.size() && !isBlank(list[position]))
        ++position;
    std::u16string_view token = list.substr(start, position - start);
    if (!token.empty() && token.front() == u'"' && token.find(u'"', 1) == std::u16string_view::npos) {
        const size_t close = list.find(u'"', position);
        position = close == std::u16string_view::npos ? list.size() : close + 1;
        token = list.substr(start, position - start);
    }
    return token;
}

CString extensionPattern(std::u16string_view token) {
    CString pattern(token);
    if (token.front() == u'.')
        pattern.Insert(0, u'*');
    else if (token.find(u'.') == std::u16string_view::npos)
        pattern.Insert(0, u"*.");
    return pattern;
}

// Empty when the token leaves no pattern.
CString namePattern(std::u16string_view token) {
    CString pattern(token);
    if (token.front() == u'"' || token.back() == u'"') {
        pattern.Remove(u'"');
        return pattern;
    }
    if (token.find(u'?') == std::u16string_view::npos) {
        if (token.front() != u'*')
            pattern.Insert(0, u'*');
        if (token.back() != u'*')
            pattern += u'*';
    }
    return pattern;
}

}  // namespace

CString fileCleanExtensionList(const CString& list, int extensionsOnly, CHashTable<CString>* patterns) {
    CString text(list);
    text.Replace(u',', u' ');
    text.Replace(u';', u' ');
    text.Trim();
    text.MakeLower();
    text.Truncate(kListLimit);

    CHashTable<CString> localPatterns(kSetSize);
    CHashTable<CString>& seen = patterns ? *patterns : localPatterns;

    CString cleaned;
    const std::u16string_view units(text.Units());
    size_t position = 0;
    while (position < units.size()) {
        const std::u16string_view token = nextToken(units, position);
        if (token.empty())
            continue;
        const CString pattern = extensionsOnly ? extensionPattern(token) : namePattern(token);
        if (pattern.IsEmpty() || !seen.Insert(pattern))
            continue;
        if (!cleaned.IsEmpty())
            cleaned += u' ';
        cleaned += pattern;
    }
    return cleaned;
}

int fileGetHashFromExtensionList(CString& list, CHashTable<CString>& patterns, int extensionsOnly) {
    patterns.Free();
    list = fileCleanExtensionList(list, extensionsOnly, &patterns);
    return static_cast<int>(patterns.GetCount());
}
