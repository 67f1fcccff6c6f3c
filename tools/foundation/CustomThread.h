#pragma once
// CCustomThread: the base of the worker threads of programs built on the libraries. Every
// living instance is known, so that at shut-down the program can ask all workers to stop
// and wait for them. Workers poll MustTerminate in their loops.
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/core/App.h"
#include "platform/core/WinTypes.h"
#include "tools/foundation/HashMap.h"

class CCustomThread : public CWinThread {
public:
    CCustomThread();
    ~CCustomThread() override;

    // Non-zero when every worker or this one was asked to stop.
    int MustTerminate() const;
    // Asks this worker to stop.
    void StopThread();

    // Asks every worker to stop and waits, without a time limit, until the last thread
    // object has been destroyed. The request is never withdrawn: every worker created later
    // must terminate at once. A second call returns at once.
    static void StopThreads();
    // A thread cannot be killed safely here (its locks, its heap and its object would be
    // left in an unknown state), so this touches neither the thread nor its object and
    // answers 0, the failure result. Ask the worker to stop instead.
    static int HardThreadTermination(DWORD threadId, int unused);

    // The stop-all request; set by StopThreads, read by every worker in its loop.
    static std::atomic<int> stopThread;

private:
    std::atomic<int> m_stopRequest{0};

    // The living thread objects, changed by constructors and destructors on the creating
    // and the ending threads, and read by StopThreads; every access holds the lock, and
    // each destruction signals the condition StopThreads waits on. Defined in
    // OrvToolsStatics.cpp in the library's load order.
    static std::mutex s_threadsLock;
    static std::condition_variable s_threadEnded;
    static CHashTable<CCustomThread*> s_threads;
};
