// Platform threads on POSIX threads: the thread object behind a handle, the start gate
// that holds a thread created suspended, and the cooperative suspend and terminate.
#include "platform/core/Thread.h"

#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/core/Language.h"
#include "platform/core/Module.h"

namespace {

// Thrown on a platform thread to end it (ExitThread, or a terminate request seen in
// Sleep); caught only by the thread's own entry function. Not a std::exception, so that
// the system's handlers of its own exceptions let it pass.
struct ThreadExitRequest {
    DWORD exitCode;
};

class CThreadObject : public CKernelObject {
public:
    DWORD Wait(DWORD milliseconds) override {
        std::unique_lock<std::mutex> guard(lock);
        if (milliseconds == INFINITE) {
            changed.wait(guard, [this] { return finished; });
            return WAIT_OBJECT_0;
        }
        return changed.wait_for(guard, std::chrono::milliseconds(milliseconds), [this] { return finished; }) ? WAIT_OBJECT_0
                                                                                                         : WAIT_TIMEOUT;
    }

    std::mutex lock;
    std::condition_variable changed;
    DWORD id = 0;
    bool started = false;            // the thread has its id
    bool finished = false;           // everything of the thread has run
    bool ended = false;              // the start routine has returned
    DWORD exitCode = STILL_ACTIVE;
    DWORD suspendCount = 1;          // every thread starts held at the gate
    bool terminateRequested = false;
    DWORD terminateCode = 0;
    int priority = THREAD_PRIORITY_NORMAL;

    LPTHREAD_START_ROUTINE start = nullptr;
    LPVOID parameter = nullptr;
    LANGID language = 0;
    AFX_THREAD_MODULE_CONTEXT moduleContext;
};

// Living platform threads by id, for OpenThread.
struct ThreadRegistry {
    std::mutex lock;
    std::map<DWORD, std::weak_ptr<CThreadObject>> threads;
};

ThreadRegistry& registry() {
    static ThreadRegistry instance;
    return instance;
}

thread_local std::shared_ptr<CThreadObject> tSelf;

// Marks the thread finished when the thread's last C++ thread-local object goes, so that
// a waiter on the handle sees the end only once everything of the thread has run. It is
// the first thread-local object the thread makes, hence the last destroyed.
struct ThreadEndSignal {
    std::shared_ptr<CThreadObject> thread;
    ~ThreadEndSignal() {
        if (!thread) return;
        {
            std::lock_guard<std::mutex> guard(registry().lock);
            registry().threads.erase(thread->id);
        }
        std::lock_guard<std::mutex> guard(thread->lock);
        thread->finished = true;
        thread->changed.notify_all();
    }
};

thread_local ThreadEndSignal tEndSignal;

const HANDLE kCurrentThreadPseudoHandle = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));

std::shared_ptr<CThreadObject> threadFromHandle(HANDLE handle) {
    if (handle == kCurrentThreadPseudoHandle) return tSelf;
    return KernelObjectFromHandleAs<CThreadObject>(handle);
}

// On the thread itself: holds while suspended, then ends the thread if it was asked to.
// The caller holds the lock.
void honourControlRequests(CThreadObject& self, std::unique_lock<std::mutex>& guard) {
    self.changed.wait(guard, [&self] { return self.suspendCount == 0 || self.terminateRequested; });
    if (self.terminateRequested) throw ThreadExitRequest{self.terminateCode};
}

void* threadEntry(void* argument) {
    std::shared_ptr<CThreadObject> self(std::move(*static_cast<std::shared_ptr<CThreadObject>*>(argument)));
    delete static_cast<std::shared_ptr<CThreadObject>*>(argument);
    tEndSignal.thread = self;
    tSelf = self;

    DWORD exitCode = 0;
    try {
        {
            std::unique_lock<std::mutex> guard(self->lock);
            self->id = GetCurrentThreadId();
            {
                std::lock_guard<std::mutex> registered(registry().lock);
                registry().threads[self->id] = self;
            }
            self->started = true;
            self->changed.notify_all();
            honourControlRequests(*self, guard);
        }
        SetThreadUILanguage(self->language);
        AfxApplyThreadModuleContext(self->moduleContext);
        exitCode = self->start(self->parameter);
    } catch (const ThreadExitRequest& request) {
        exitCode = request.exitCode;
    }
    std::lock_guard<std::mutex> guard(self->lock);
    self->exitCode = exitCode;
    self->ended = true;
    return nullptr;
}

}  // namespace

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                    LPDWORD threadId) {
    if (!start) return nullptr;
    auto thread = std::make_shared<CThreadObject>();
    thread->start = start;
    thread->parameter = parameter;
    thread->language = GetThreadUILanguage();
    thread->moduleContext = AfxCaptureThreadModuleContext();

    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return nullptr;
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    const SIZE_T minimumStack = static_cast<SIZE_T>(PTHREAD_STACK_MIN);
    if (stackSize > 0) pthread_attr_setstacksize(&attributes, stackSize < minimumStack ? minimumStack : stackSize);
    auto* handOver = new std::shared_ptr<CThreadObject>(thread);
    pthread_t posixThread;
    const int failed = pthread_create(&posixThread, &attributes, threadEntry, handOver);
    pthread_attr_destroy(&attributes);
    if (failed) {
        delete handOver;
        return nullptr;
    }

    HANDLE handle = CreateKernelHandle(thread);
    std::unique_lock<std::mutex> guard(thread->lock);
    thread->changed.wait(guard, [&thread] { return thread->started; });
    if (threadId) *threadId = thread->id;
    if (!(flags & CREATE_SUSPENDED)) {
        thread->suspendCount = 0;
        thread->changed.notify_all();
    }
    return handle;
}

DWORD SuspendThread(HANDLE handle) {
    std::shared_ptr<CThreadObject> thread = threadFromHandle(handle);
    if (!thread) return DWORD(-1);
    std::lock_guard<std::mutex> guard(thread->lock);
    if (thread->ended) return DWORD(-1);
    return thread->suspendCount++;
}

DWORD ResumeThread(HANDLE handle) {
    std::shared_ptr<CThreadObject> thread = threadFromHandle(handle);
    if (!thread) return DWORD(-1);
    std::lock_guard<std::mutex> guard(thread->lock);
    const DWORD previous = thread->suspendCount;
    if (previous > 0 && --thread->suspendCount == 0) thread->changed.notify_all();
    return previous;
}

BOOL TerminateThread(HANDLE handle, DWORD exitCode) {
    std::shared_ptr<CThreadObject> thread = threadFromHandle(handle);
    if (!thread) return FALSE;
    if (thread == tSelf) ExitThread(exitCode);
    std::lock_guard<std::mutex> guard(thread->lock);
    if (thread->ended || thread->terminateRequested) return FALSE;
    thread->terminateRequested = true;
    thread->terminateCode = exitCode;
    thread->changed.notify_all();
    return TRUE;
}

BOOL GetExitCodeThread(HANDLE handle, LPDWORD exitCode) {
    std::shared_ptr<CThreadObject> thread = threadFromHandle(handle);
    if (!thread || !exitCode) return FALSE;
    std::lock_guard<std::mutex> guard(thread->lock);
    *exitCode = thread->finished ? thread->exitCode : STILL_ACTIVE;
    return TRUE;
}

HANDLE OpenThread(DWORD, BOOL, DWORD threadId) {
    std::shared_ptr<CThreadObject> thread;
    {
        std::lock_guard<std::mutex> guard(registry().lock);
        auto found = registry().threads.find(threadId);
        if (found != registry().threads.end()) thread = found->second.lock();
    }
    return thread ? CreateKernelHandle(thread) : nullptr;
}

DWORD GetThreadId(HANDLE handle) {
    if (handle == kCurrentThreadPseudoHandle) return GetCurrentThreadId();
    std::shared_ptr<CThreadObject> thread = threadFromHandle(handle);
    if (!thread) return 0;
    std::lock_guard<std::mutex> guard(thread->lock);
    return thread->id;
}

HANDLE GetCurrentThread() { return kCurrentThreadPseudoHandle; }

BOOL SetThreadPriority(HANDLE handle, int priority) {
    std::shared_ptr<CThreadObject> thread = threadFromHandle(handle);
    if (!thread) return handle == kCurrentThreadPseudoHandle ? TRUE : FALSE;
    std::lock_guard<std::mutex> guard(thread->lock);
    thread->priority = priority;
    return TRUE;
}

int GetThreadPriority(HANDLE handle) {
    std::shared_ptr<CThreadObject> thread = threadFromHandle(handle);
    if (!thread) return handle == kCurrentThreadPseudoHandle ? THREAD_PRIORITY_NORMAL : THREAD_PRIORITY_ERROR_RETURN;
    std::lock_guard<std::mutex> guard(thread->lock);
    return thread->priority;
}

void ExitThread(DWORD exitCode) {
    if (tSelf) throw ThreadExitRequest{exitCode};
    pthread_exit(nullptr);
}

void SleepInThreadControl(DWORD milliseconds) {
    CThreadObject* self = tSelf.get();
    if (!self) {
        if (milliseconds == 0) sched_yield();
        else std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return;
    }
    std::unique_lock<std::mutex> guard(self->lock);
    if (milliseconds == 0) {
        honourControlRequests(*self, guard);
        guard.unlock();
        sched_yield();
        return;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    auto interrupted = [self] { return self->terminateRequested || self->suspendCount > 0; };
    for (;;) {
        bool woken = true;
        if (milliseconds == INFINITE) self->changed.wait(guard, interrupted);
        else woken = self->changed.wait_until(guard, until, interrupted);
        honourControlRequests(*self, guard);
        if (!woken) return;
        // Held by a suspension and resumed: what is left of the time is still slept.
    }
}
