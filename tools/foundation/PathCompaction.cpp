// Shortening of paths for display.
#include "tools/foundation/PathCompaction.h"

#include "platform/core/TextCodec.h"

namespace {

// Shortens a text by replacing its front with an ellipsis; the window overload passes a fixed
// length.
constexpr int kWindowlessLength = 15;
constexpr char16_t kEllipsis[] = u"...";
constexpr int kEllipsisLength = 3;

}  // namespace

CString fileCompactPath(const CString& path, int maxChars) {
    if (path.GetLength() <= maxChars)
        return path;
    if (maxChars <= kEllipsisLength)
        return CString(kEllipsis, maxChars < 0 ? 0 : maxChars);
    // For 20 units and maxChars 15 the tail starts at 8; if a low surrogate stands there, it
    // starts at 9 and the result has 14.
    int first = path.GetLength() - (maxChars - kEllipsisLength);
    if (IsLowSurrogate(path.GetAt(first)))
        ++first;
    return CString(kEllipsis) + path.Mid(first);
}

CString fileCompactPath(const CString& path, CWnd*, int) {
    return fileCompactPath(path, kWindowlessLength);
}
