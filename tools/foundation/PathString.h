#pragma once
// CPathString: the text of a registry path such as "HKEY_CURRENT_USER\Software\Varnholt",
// whose components are separated by "\", "/" or ":"; a run of separators counts as one.
// The helpers look at the last component only.
#include "platform/core/Collections.h"
#include "platform/core/String.h"

class CPathString : public CString {
public:
    CPathString() = default;
    CPathString(const CString& text) : CString(text) {}
    CPathString(const char16_t* text) : CString(text) {}

    static bool IsSeparator(char16_t ch) { return ch == u'\\' || ch == u'/' || ch == u':'; }

    // The non-empty texts between separators, in order; answers their number.
    int Split(CStringArray& components) const;
    // The stored path and a relative one joined. A relative path of n leading dots followed
    // by a separator or its end climbs n - 1 levels ("." the path itself, ".." its parent)
    // before the rest is appended; any other one is appended below the path.
    CPathString Join(const CString& relative) const;

    // The text after the last "." of the last component; empty when it has none.
    CString GetExtension() const;
    // The last component without its extension.
    CString GetTitle() const;
    // The last component; the whole text when there is no separator.
    CString GetName() const;
    // The first two characters when the second is ":", else empty.
    CString GetDrive() const;
    // Ends the text before the first of " \"", " /" or " -" (tried in that order) that is
    // found after the first character: a command line without its arguments.
    void RemoveArguments();

private:
    // Index of the last separator, -1 when there is none.
    int LastSeparator() const;
};
