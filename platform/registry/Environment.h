#pragma once
// Environment strings in the Windows form: "%NAME%" stands for the variable's value.
#include "platform/core/String.h"
#include "platform/core/WinTypes.h"

// Replaces every %NAME% whose variable is set by its value (names match exactly, as the
// environment does here); unknown names and a lone '%' stay as they are. Answers the units
// of the result with its terminating null; when that exceeds `size`, nothing is written
// and the answer is the size needed. 0 for a null source.
DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size);
inline DWORD ExpandEnvironmentStrings(LPCWSTR source, LPWSTR destination, DWORD size) {
    return ExpandEnvironmentStringsW(source, destination, size);
}

// The same as a string.
CString ExpandEnvironmentText(const CString& text);
