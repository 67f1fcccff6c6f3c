#pragma once
// Threads with Windows semantics: a thread handle that can be waited on and that holds
// the exit code, 32-bit thread ids, creation in the suspended state, and a thread that
// takes over its creator's user-interface language and resource context.
//
// What Linux cannot give is done cooperatively: SuspendThread and TerminateThread on a
// running thread take effect when that thread next calls Sleep (a sleeping thread is
// woken at once); a thread that never sleeps runs on. A terminated thread unwinds its
// stack, so its destructors run. A thread still waiting for its first ResumeThread is
// suspended and terminated at once.
#include "platform/core/Handle.h"
#include "platform/core/Sync.h"
#include "platform/core/WinTypes.h"

struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
using LPDWORD = DWORD*;
using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);

enum : DWORD {
    CREATE_SUSPENDED = 0x4,
    STILL_ACTIVE = 259,
    THREAD_TERMINATE = 0x1,
    THREAD_SUSPEND_RESUME = 0x2,
    THREAD_QUERY_INFORMATION = 0x40,
    THREAD_SET_INFORMATION = 0x20,
    SYNCHRONIZE = 0x100000,
    THREAD_ALL_ACCESS = 0x1F03FF,
};

enum : int {
    THREAD_PRIORITY_IDLE = -15,
    THREAD_PRIORITY_LOWEST = -2,
    THREAD_PRIORITY_BELOW_NORMAL = -1,
    THREAD_PRIORITY_NORMAL = 0,
    THREAD_PRIORITY_ABOVE_NORMAL = 1,
    THREAD_PRIORITY_HIGHEST = 2,
    THREAD_PRIORITY_TIME_CRITICAL = 15,
    THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF,
};

// Starts `start(parameter)` on a new thread and answers its handle (null on failure);
// the thread's id goes to *threadId when given. stackSize 0 takes the default size.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD flags, LPDWORD threadId);

// Suspend counts: each answers the count before the call, or (DWORD)-1 for a handle that
// is not a living thread of the platform.
DWORD SuspendThread(HANDLE thread);
DWORD ResumeThread(HANDLE thread);

// Asks the thread to end with `exitCode` (see the top of this file for when it does).
// FALSE when the handle is not a thread or the thread has already ended. Called on the
// calling thread itself it ends at once, like ExitThread.
BOOL TerminateThread(HANDLE thread, DWORD exitCode);

// STILL_ACTIVE while the thread runs, then its exit code.
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);

// A new handle to the living platform thread with that id; null for other ids.
HANDLE OpenThread(DWORD access, BOOL inherit, DWORD threadId);
DWORD GetThreadId(HANDLE thread);

// The pseudo handle of the calling thread; accepted by the calls above, never closed.
HANDLE GetCurrentThread();

// Priorities are kept and answered but do not change the scheduling.
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);

// Ends the calling thread with exitCode, unwinding its stack. On a thread that the
// platform did not start it ends the thread through pthread_exit.
[[noreturn]] void ExitThread(DWORD exitCode);

// The body of Sleep: waits, honouring suspend and terminate requests on platform threads.
void SleepInThreadControl(DWORD milliseconds);
