#pragma once
// CProfileTimer: a stopwatch for measuring a piece of code by hand. Start raises the
// calling thread's priority, End puts it back and answers the milliseconds in between,
// optionally showing them in a message box. It counts the platform's millisecond tick
// count, so that a test clock (CManualClock) drives it.
#include "platform/core/String.h"
#include "platform/core/WinTypes.h"

class CProfileTimer {
public:
    explicit CProfileTimer(int unused = 0);
    CProfileTimer(const CProfileTimer& other) = default;
    CProfileTimer& operator=(const CProfileTimer& other) = default;

    void Start();
    // Milliseconds since Start; a non-empty label shows them as
    // "<label> <ms> ms <seconds> s" in a message box first.
    DWORD End(const CString& label);

private:
    int m_savedPriority;
    LONGLONG m_start;
};
