#pragma once
// Locks and thread identities. CCriticalSection is re-entrant, as the system's critical
// sections are: the thread that holds it may lock it again and must unlock it as often.
// Thread ids are 32-bit and unique among the threads living in the system at one time.
#include <mutex>

#include "platform/core/WinTypes.h"

DWORD GetCurrentThreadId();

// Suspends the calling thread for at least `milliseconds`; 0 gives up the rest of its
// time slice. A thread of the platform's own (CreateThread) also ends its sleep early
// when it is asked to terminate (see Thread.h).
void Sleep(DWORD milliseconds);

class CSyncObject {
public:
    virtual ~CSyncObject() = default;
    virtual BOOL Lock(DWORD timeout = 0xFFFFFFFF) = 0;
    virtual BOOL Unlock() = 0;
};

class CCriticalSection : public CSyncObject {
public:
    CCriticalSection() = default;
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    BOOL Lock() { m_mutex.lock(); return TRUE; }
    // A critical section has no time-out: any value waits until it is free.
    BOOL Lock(DWORD) override { return Lock(); }
    BOOL Unlock() override { m_mutex.unlock(); return TRUE; }
    // Takes it only when that needs no waiting.
    BOOL TryLock() { return m_mutex.try_lock() ? TRUE : FALSE; }

private:
    std::recursive_mutex m_mutex;
};

// Holds a sync object for a scope: locked at construction when asked, unlocked at the
// end of the scope if still held.
class CSingleLock {
public:
    explicit CSingleLock(CSyncObject* object, BOOL initialLock = FALSE);
    ~CSingleLock();
    CSingleLock(const CSingleLock&) = delete;
    CSingleLock& operator=(const CSingleLock&) = delete;

    BOOL Lock(DWORD timeout = 0xFFFFFFFF);
    BOOL Unlock();
    BOOL IsLocked() const { return m_locked; }

private:
    CSyncObject* m_object;
    BOOL m_locked = FALSE;
};

// The Win32 form of the same lock, for code written against it.
struct CRITICAL_SECTION {
    std::recursive_mutex* mutex = nullptr;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
void InitializeCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);
void EnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
