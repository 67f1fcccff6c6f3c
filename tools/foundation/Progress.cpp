// The progress-callback stack, the per-thread cancel requests and the scoped counter.
#include "tools/foundation/Progress.h"

#include "platform/core/Sync.h"

void progressPushCallback(ProgressCallback callback, void* data) {
    gProgressStack.push_back(ProgressStackEntry{callback, data, 0});
}

int progressPopCallback() {
    if (gProgressStack.empty()) return 0;
    const int cancel = gProgressStack.back().cancel;
    gProgressStack.pop_back();
    return cancel;
}

int progressCallCallback(UINT flags, const ProcessProgressInfo& info) {
    if (gProgressStack.empty()) return 0;
    // The callback may push or pop in its turn, which can move the stack: call a copy and
    // store the answer by position, on the entry that was called, if it still exists.
    const size_t called = gProgressStack.size() - 1;
    const ProgressStackEntry entry = gProgressStack[called];
    const int result = entry.callback ? entry.callback(flags, info, entry.data) : 0;
    if ((flags & PROGRESS_ASK_CANCEL) && called < gProgressStack.size()) gProgressStack[called].cancel = result;
    return result;
}

ProgressCallback progressGetCallback(void*& data) {
    if (gProgressStack.empty()) {
        data = nullptr;
        return nullptr;
    }
    data = gProgressStack.back().data;
    return gProgressStack.back().callback;
}

int progressUserCancel() {
    return gProgressStack.empty() ? 0 : gProgressStack.back().cancel;
}

extern "C" void SetCancel(int cancel, DWORD threadId) {
    if (threadId == 0) threadId = GetCurrentThreadId();
    std::lock_guard<std::mutex> guard(gCancelFlags.lock);
    if (cancel)
        gCancelFlags.threads.Insert(threadId);
    else
        gCancelFlags.threads.Remove(threadId);
}

extern "C" bool ShouldCancel() {
    const DWORD threadId = GetCurrentThreadId();
    std::lock_guard<std::mutex> guard(gCancelFlags.lock);
    return gCancelFlags.threads.IsFound(threadId) != 0;
}

// Unsigned arithmetic, so that a counter at its limit wraps instead of overflowing.
CPopValue::CPopValue(int& counter) : m_counter(&counter) {
    *m_counter = static_cast<int>(static_cast<unsigned>(*m_counter) + 1u);
}

// int and unsigned int may alias each other, so one pointer serves both counters.
CPopValue::CPopValue(UINT& counter) : m_counter(reinterpret_cast<int*>(&counter)) {
    *m_counter = static_cast<int>(static_cast<unsigned>(*m_counter) + 1u);
}

CPopValue::~CPopValue() {
    *m_counter = static_cast<int>(static_cast<unsigned>(*m_counter) - 1u);
}
