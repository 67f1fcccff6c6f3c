// Wildcard matching in three phases: the literal head of the pattern up to its first "*",
// then the rest with backtracking to the last star, then the stars left when the name is
// used up. No allocation: a folder walk tests every name against every pattern.
#include "tools/foundation/Wildcard.h"

#include <string_view>

#include "platform/core/WideCrt.h"
#include "tools/foundation/Strings.h"

namespace {

bool sameCharacter(char16_t patternChar, char16_t nameChar, bool caseSensitive) {
    if (patternChar == nameChar)
        return true;
    return !caseSensitive && towupper(patternChar) == towupper(nameChar);
}

bool matchPattern(std::u16string_view name, std::u16string_view pattern, bool caseSensitive) {
    size_t n = 0;
    size_t p = 0;

    // The head, up to the first star: no backtracking needed.
    while (n < name.size() && (p >= pattern.size() || pattern[p] != u'*')) {
        if (p >= pattern.size())
            return false;
        if (pattern[p] != u'?' && !sameCharacter(pattern[p], name[n], caseSensitive))
            return false;
        ++n;
        ++p;
    }

    // From the first star on: on a difference, the name restarts one character further
    // against the pattern after the last star seen.
    size_t afterStar = 0;
    size_t nameRetry = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            if (++p == pattern.size())
                return true;
            afterStar = p;
            nameRetry = n + 1;
        } else if (p < pattern.size() && (pattern[p] == u'?' || sameCharacter(pattern[p], name[n], caseSensitive))) {
            ++n;
            ++p;
        } else {
            p = afterStar;
            n = nameRetry++;
        }
    }

    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

}  // namespace

BOOL fileMatchWilcards(const CString& name, const CString& pattern, int caseSensitive) {
    return matchPattern(name.Units(), pattern.Units(), caseSensitive != 0);
}

BOOL fileMatchWilcards(const CString& name, const CHashTable<CString>& patterns) {
    if (patterns.IsEmpty())
        return FALSE;
    const CString lowerName = LowerCaseString(name);
    for (UINT pos = patterns.GetFirst(); pos != hash_detail::kNoPosition;) {
        const CString& pattern = patterns.GetNext(pos);
        if (matchPattern(lowerName.Units(), pattern.Units(), false))
            return TRUE;
    }
    return FALSE;
}
