#pragma once
// Paths shortened for display: the end of a path, which names the file, is what the user
// needs to see, so the front gives way to "...".
#include "platform/core/String.h"

class CWnd;

// A path longer than maxChars becomes "..." and its last maxChars - 3 characters; the
// result is never longer than maxChars, and a character made of two UTF-16 units is
// never cut in half.
CString fileCompactPath(const CString& path, int maxChars);

// The path shortened to fit a width in pixels of a window. Until windows can measure
// text, the path is shortened to 15 characters, as when no window is given.
CString fileCompactPath(const CString& path, CWnd* window, int width);
