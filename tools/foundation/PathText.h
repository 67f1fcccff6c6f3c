#pragma once
// The text rules every path helper shares. Paths are POSIX: "/" separates and roots them.
// Splitting also accepts "\" as a separator, so that paths stored by the Windows builds
// still split into folder, name and extension; only "/" roots a path. Paths compare with
// case.
#include <string>
#include <string_view>

#include "platform/core/String.h"

inline bool pathIsSeparator(char16_t ch) { return ch == u'/' || ch == u'\\'; }

// Index of the last separator, -1 when there is none.
int pathLastSeparator(std::u16string_view path);
inline int pathLastSeparator(const CString& path) { return pathLastSeparator(std::u16string_view(path.Units())); }

inline bool pathEndsWithSeparator(const CString& path) {
    return !path.IsEmpty() && pathIsSeparator(path.Units().back());
}

// A root is a path made of "/" only.
bool pathIsRoot(const CString& path);
// The path without its trailing "/" (a root keeps one): "/data/current/" names the entry
// "/data/current" itself, a link included, and not what it points to.
CString pathWithoutTrailingSlashes(const CString& path);
// Every path that does not begin with "/" is relative, the empty one too.
inline bool pathIsRelative(const CString& path) { return path.IsEmpty() || path.Units().front() != u'/'; }

// Whether `path` begins with the folder `folder` as a whole: the folder ends with a
// separator, or the path's text goes on with one or stops there. "/data/sc" is no
// folder of "/data/scenes/a.jpg".
bool pathStartsWithFolder(const CString& path, const CString& folder);

// The path as the operating system takes it (UTF-8); false for an empty path and for one
// that holds a null unit, which names no file: the system would read it cut short.
bool pathToSystem(const CString& path, std::string& systemPath);
