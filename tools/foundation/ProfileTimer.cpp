// The stopwatch: tick counts, the thread priority around the measure, the result box.
#include "tools/foundation/ProfileTimer.h"

#include "platform/core/Clock.h"
#include "platform/core/Thread.h"
#include "platform/core/UserPrompt.h"
#include "tools/foundation/ResourceText.h"

namespace {

constexpr LONGLONG kTicksPerSecond = 1000;

LONGLONG readCounter() {
    return static_cast<LONGLONG>(GetTickCount64());
}

}  // namespace

CProfileTimer::CProfileTimer(int) : m_savedPriority(THREAD_PRIORITY_NORMAL), m_start(0) {}

// Each Start needs its End before the next Start: a second one would save the raised priority as
// the one to restore.
void CProfileTimer::Start() {
    m_savedPriority = GetThreadPriority(GetCurrentThread());
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
    m_start = readCounter();
}

DWORD CProfileTimer::End(const CString& label) {
    // Read before the message box opens, so the time the box stays on screen is not counted.
    const LONGLONG elapsed = readCounter() - m_start;
    // Multiplied before dividing to keep whole milliseconds: 1500 ticks give 1500 here and 1.5000
    // seconds in the box.
    const DWORD milliseconds = static_cast<DWORD>(elapsed * 1000 / kTicksPerSecond);
    if (!label.IsEmpty()) {
        const double seconds = static_cast<double>(elapsed) / static_cast<double>(kTicksPerSecond);
        AfxMessageBox(label + FormatString(u" %d ms %.4f s\n", milliseconds, seconds), MB_OK);
    }
    SetThreadPriority(GetCurrentThread(), m_savedPriority);
    return milliseconds;
}
