// The registry of living worker threads, their stop requests and the shut-down wait.
#include "tools/foundation/CustomThread.h"

std::atomic<int> CCustomThread::stopThread{0};

CCustomThread::CCustomThread() {
    std::lock_guard<std::mutex> guard(s_threadsLock);
    s_threads.Insert(this);
}

// Signalled under the lock, so that a StopThreads that returns (and perhaps ends the
// process) never races with this thread still touching the condition.
CCustomThread::~CCustomThread() {
    std::lock_guard<std::mutex> guard(s_threadsLock);
    s_threads.Remove(this);
    s_threadEnded.notify_all();
}

int CCustomThread::MustTerminate() const {
    return stopThread.load() || m_stopRequest.load();
}

void CCustomThread::StopThread() {
    m_stopRequest = 1;
}

void CCustomThread::StopThreads() {
    if (stopThread.exchange(1)) return;
    std::unique_lock<std::mutex> lock(s_threadsLock);
    s_threadEnded.wait(lock, [] { return s_threads.IsEmpty() != 0; });
}

int CCustomThread::HardThreadTermination(DWORD /*threadId*/, int /*unused*/) {
    return 0;
}
