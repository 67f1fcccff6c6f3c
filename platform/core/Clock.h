#pragma once
// The clocks the system reads: the millisecond tick count and the wall clock. Both can be
// replaced by a test, so that time-dependent behaviour (time-outs, throttled
// notifications, dates written into files) runs the same on every machine.
#include <functional>

#include "platform/core/WinTypes.h"

// Milliseconds since an arbitrary start, wrapping at 2^32 as on Windows.
DWORD GetTickCount();
ULONGLONG GetTickCount64();

// The wall clock: milliseconds since 1970-01-01 00:00 UTC.
LONGLONG GetWallClockMilliseconds();

// Hooks for tests. An empty function restores the real clock. Each returns the hook it
// replaced, so that a scope can put it back.
using TickCountSource = std::function<ULONGLONG()>;
using WallClockSource = std::function<LONGLONG()>;
TickCountSource SetTickCountSource(TickCountSource source);
WallClockSource SetWallClockSource(WallClockSource source);

// A hand-driven clock for tests: while it lives, the tick count and the wall clock read
// its values and move only when the test advances them.
class CManualClock {
public:
    explicit CManualClock(ULONGLONG ticks = 0, LONGLONG wallMilliseconds = 1262304000000LL /* 2010-01-01 UTC */);
    ~CManualClock();
    CManualClock(const CManualClock&) = delete;
    CManualClock& operator=(const CManualClock&) = delete;

    void Advance(ULONGLONG milliseconds);
    void SetTicks(ULONGLONG ticks);
    void SetWallClock(LONGLONG milliseconds);
    ULONGLONG Ticks() const;
    LONGLONG WallClock() const;

private:
    struct State;
    State* m_state;
    TickCountSource m_previousTicks;
    WallClockSource m_previousWall;
};
