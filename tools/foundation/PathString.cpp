// Registry path texts: splitting into key names, joining a relative path, and the name
// parts of the last component.
#include "tools/foundation/PathString.h"

namespace {

// Takes registry paths apart and joins them purely as text, by scanning for separators. The name
// helpers build on LastSeparator, so a dot in an earlier component is never taken for the start of
// an extension.
void removeTrailingSeparators(CString& text) {
    while (!text.IsEmpty() && CPathString::IsSeparator(text.Units().back())) text.Truncate(text.GetLength() - 1);
}

}  // namespace

int CPathString::Split(CStringArray& components) const {
    components.RemoveAll();
    const std::u16string& text = Units();
    size_t start = 0;
    while (start < text.size()) {
        while (start < text.size() && IsSeparator(text[start])) ++start;
        size_t end = start;
        while (end < text.size() && !IsSeparator(text[end])) ++end;
        // Trailing separators lead here with an empty range, which must not become a component.
        if (end > start) components.Add(CString(std::u16string_view(text).substr(start, end - start)));
        start = end;
    }
    return static_cast<int>(components.GetSize());
}

CPathString CPathString::Join(const CString& relative) const {
    const std::u16string& rel = relative.Units();
    size_t dots = 0;
    while (dots < rel.size() && rel[dots] == u'.') ++dots;
    // Dots followed by other text, as in ".abc", are part of a name and do not climb.
    if (dots > 0 && (dots == rel.size() || IsSeparator(rel[dots]))) {
        CString base(*this);
        removeTrailingSeparators(base);
        // Joining "A\B\C" with "..\D" runs this once: the base is cut at index 3 to "A\B", and the
        // rest "\D" brings its own separator, giving "A\B\D". Climbing past the top stops at an
        // empty base.
        for (size_t level = 1; level < dots && !base.IsEmpty(); ++level) {
            const int separator = CPathString(base).LastSeparator();
            base.Truncate(separator < 0 ? 0 : separator);
            removeTrailingSeparators(base);
        }
        return CPathString(base + relative.Mid(static_cast<int>(dots)));
    }
    // Also keeps back() and front() below from being called on an empty text.
    if (IsEmpty() || relative.IsEmpty()) return CPathString(*this + relative);
    // A colon is left out, so "C:" joined with "x" becomes "C:/x".
    const auto isSlash = [](char16_t ch) { return ch == u'\\' || ch == u'/'; };
    if (isSlash(Units().back()) || isSlash(rel.front())) return CPathString(*this + relative);
    return CPathString(*this + u"/" + relative);
}

int CPathString::LastSeparator() const {
    const std::u16string& text = Units();
    for (size_t i = text.size(); i > 0; --i)
        if (IsSeparator(text[i - 1])) return static_cast<int>(i - 1);
    return -1;
}

// Without a separator, -1 + 1 starts at 0 and gives the whole text.
CString CPathString::GetName() const { return Mid(LastSeparator() + 1); }

CString CPathString::GetExtension() const {
    const CString name = GetName();
    const int dot = name.ReverseFind(u'.');
    return dot < 0 ? CString() : name.Mid(dot + 1);
}

CString CPathString::GetTitle() const {
    const CString name = GetName();
    // A leading dot counts as well: ".abc" has an empty title and the extension "abc".
    const int dot = name.ReverseFind(u'.');
    return dot < 0 ? name : name.Left(dot);
}

CString CPathString::GetDrive() const { return GetAt(1) == u':' ? Left(2) : CString(); }

void CPathString::RemoveArguments() {
    for (const char16_t* marker : {u" \"", u" /", u" -"}) {
        const int position = Find(marker);
        // A marker at index 0 is passed over, since cutting there would leave nothing.
        if (position > 0) {
            Truncate(position);
            return;
        }
    }
}
