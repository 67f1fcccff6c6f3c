// The tick count and the wall clock, each either the system's or a test's.
#include "platform/core/Clock.h"

#include <atomic>
#include <chrono>

#include "platform/core/HookSlot.h"

namespace {

// Looked at on every read.
HookSlot<TickCountSource>& tickSource() {
    // The slot is built on the first call, so a clock read during another file's static
    // initialisation still finds it ready.
    static HookSlot<TickCountSource> slot;
    return slot;
}

HookSlot<WallClockSource>& wallSource() {
    static HookSlot<WallClockSource> slot;
    return slot;
}

ULONGLONG realTicks() {
    using namespace std::chrono;
    // The steady clock never runs backwards, so the difference of two readings holds even when the
    // system time is changed.
    return static_cast<ULONGLONG>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

LONGLONG realWallClock() {
    using namespace std::chrono;
    return static_cast<LONGLONG>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

}  // namespace

ULONGLONG GetTickCount64() {
    // The hook is held in a local, so the function tested for emptiness is the very one that is
    // called, even if another is installed in between.
    if (const TickCountSource source = tickSource().Get()) return source();
    return realTicks();
}

// The cast keeps the low 32 bits: a 64-bit count of 4294967301 reads as 5. Going through
// GetTickCount64 makes a test's hook apply here too.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

LONGLONG GetWallClockMilliseconds() {
    if (const WallClockSource source = wallSource().Get()) return source();
    return realWallClock();
}

TickCountSource SetTickCountSource(TickCountSource source) { return tickSource().Exchange(std::move(source)); }

WallClockSource SetWallClockSource(WallClockSource source) { return wallSource().Exchange(std::move(source)); }

// Atomic members let other threads read the clock through the hooks while a test moves it.
struct CManualClock::State {
    std::atomic<ULONGLONG> ticks;
    std::atomic<LONGLONG> wall;
};

CManualClock::CManualClock(ULONGLONG ticks, LONGLONG wallMilliseconds) : m_state(new State) {
    // Both values are set before the hooks go in, so no reader sees them uninitialised.
    m_state->ticks = ticks;
    m_state->wall = wallMilliseconds;
    State* state = m_state;
    m_previousTicks = SetTickCountSource([state] { return state->ticks.load(); });
    m_previousWall = SetWallClockSource([state] { return state->wall.load(); });
}

CManualClock::~CManualClock() {
    // The installed hooks hold a bare pointer to the state, so they are replaced before it is
    // deleted. Clocks whose lives overlap must end in reverse order of construction, since each
    // puts back the hooks it found.
    SetTickCountSource(std::move(m_previousTicks));
    SetWallClockSource(std::move(m_previousWall));
    delete m_state;
}

void CManualClock::Advance(ULONGLONG milliseconds) {
    m_state->ticks += milliseconds;
    m_state->wall += static_cast<LONGLONG>(milliseconds);
}

void CManualClock::SetTicks(ULONGLONG ticks) { m_state->ticks = ticks; }
void CManualClock::SetWallClock(LONGLONG milliseconds) { m_state->wall = milliseconds; }
ULONGLONG CManualClock::Ticks() const { return m_state->ticks.load(); }
LONGLONG CManualClock::WallClock() const { return m_state->wall.load(); }
