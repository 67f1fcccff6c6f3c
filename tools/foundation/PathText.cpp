// Separator, root and folder-prefix rules of the path helpers.
#include "tools/foundation/PathText.h"

#include "platform/core/TextCodec.h"

// Works on the text of paths alone, without touching the disk: it finds separators, recognises
// roots, trims and compares folders, and converts a path for system calls.
int pathLastSeparator(std::u16string_view path) {
    for (size_t i = path.size(); i > 0; --i) {
        if (pathIsSeparator(path[i - 1]))
            return static_cast<int>(i - 1);
    }
    return -1;
}

bool pathIsRoot(const CString& path) {
    return !path.IsEmpty() && path.Units().find_first_not_of(u'/') == std::u16string::npos;
}

CString pathWithoutTrailingSlashes(const CString& path) {
    CString text(path);
    while (text.GetLength() > 1 && text.Units().back() == u'/') text.Truncate(text.GetLength() - 1);
    return text;
}

bool pathStartsWithFolder(const CString& path, const CString& folder) {
    const std::u16string& text = path.Units();
    const std::u16string& start = folder.Units();
    if (start.empty() || !text.starts_with(start))
        return false;
    // The equal-size test stands before text[start.size()], so the index stays inside the path. A
    // folder given as "/data/" is settled by the first test, as its own separator ends the name.
    return pathIsSeparator(start.back()) || text.size() == start.size() || pathIsSeparator(text[start.size()]);
}

bool pathToSystem(const CString& path, std::string& systemPath) {
    if (path.IsEmpty() || path.Units().find(u'\0') != std::u16string::npos)
        return false;
    systemPath = ToUtf8(path);
    return true;
}
