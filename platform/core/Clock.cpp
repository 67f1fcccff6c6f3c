// The tick count and the wall clock, each either the system's or a test's.
#include "platform/core/Clock.h"

#include <atomic>
#include <chrono>
#include <mutex>

namespace {

// The hook is looked at on every read; the flag keeps the common case (no hook) lock-free.
struct ClockHooks {
    std::mutex lock;
    std::atomic<bool> hasTicks{false};
    std::atomic<bool> hasWall{false};
    TickCountSource ticks;
    WallClockSource wall;
};

ClockHooks& hooks() {
    static ClockHooks instance;
    return instance;
}

ULONGLONG realTicks() {
    using namespace std::chrono;
    return static_cast<ULONGLONG>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

LONGLONG realWallClock() {
    using namespace std::chrono;
    return static_cast<LONGLONG>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

}  // namespace

ULONGLONG GetTickCount64() {
    ClockHooks& h = hooks();
    if (h.hasTicks.load(std::memory_order_acquire)) {
        TickCountSource source;
        {
            std::lock_guard<std::mutex> guard(h.lock);
            source = h.ticks;
        }
        if (source) return source();
    }
    return realTicks();
}

DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

LONGLONG GetWallClockMilliseconds() {
    ClockHooks& h = hooks();
    if (h.hasWall.load(std::memory_order_acquire)) {
        WallClockSource source;
        {
            std::lock_guard<std::mutex> guard(h.lock);
            source = h.wall;
        }
        if (source) return source();
    }
    return realWallClock();
}

TickCountSource SetTickCountSource(TickCountSource source) {
    ClockHooks& h = hooks();
    std::lock_guard<std::mutex> guard(h.lock);
    TickCountSource previous = std::move(h.ticks);
    h.ticks = std::move(source);
    h.hasTicks.store(static_cast<bool>(h.ticks), std::memory_order_release);
    return previous;
}

WallClockSource SetWallClockSource(WallClockSource source) {
    ClockHooks& h = hooks();
    std::lock_guard<std::mutex> guard(h.lock);
    WallClockSource previous = std::move(h.wall);
    h.wall = std::move(source);
    h.hasWall.store(static_cast<bool>(h.wall), std::memory_order_release);
    return previous;
}

struct CManualClock::State {
    std::atomic<ULONGLONG> ticks;
    std::atomic<LONGLONG> wall;
};

CManualClock::CManualClock(ULONGLONG ticks, LONGLONG wallMilliseconds) : m_state(new State) {
    m_state->ticks = ticks;
    m_state->wall = wallMilliseconds;
    State* state = m_state;
    m_previousTicks = SetTickCountSource([state] { return state->ticks.load(); });
    m_previousWall = SetWallClockSource([state] { return state->wall.load(); });
}

CManualClock::~CManualClock() {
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
