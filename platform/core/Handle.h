#pragma once
// Kernel handles: the HANDLE values of threads (and of whatever waitable objects join
// later). A handle is a number in a process-wide table, not a pointer, so that a closed or
// made-up handle is answered with an error instead of touching freed memory. An object
// lives as long as a handle to it is open or someone still uses it (a running thread
// keeps its own object).
#include <memory>

#include "platform/core/WinTypes.h"

enum : DWORD {
    INFINITE = 0xFFFFFFFF,
    WAIT_OBJECT_0 = 0,
    WAIT_ABANDONED = 0x80,
    WAIT_TIMEOUT = 258,
    WAIT_FAILED = 0xFFFFFFFF,
};

enum : DWORD {
    DUPLICATE_CLOSE_SOURCE = 1,
    DUPLICATE_SAME_ACCESS = 2,
};

// The base of every object behind a handle.
class CKernelObject {
public:
    virtual ~CKernelObject();
    // Waits until the object is signalled: WAIT_OBJECT_0, or WAIT_TIMEOUT after
    // `milliseconds` (INFINITE waits for ever). Objects that cannot be waited on answer
    // WAIT_FAILED.
    virtual DWORD Wait(DWORD milliseconds);
};

// Enters an object into the table and answers its new handle (never null, never
// INVALID_HANDLE_VALUE).
HANDLE CreateKernelHandle(std::shared_ptr<CKernelObject> object);
// The object of an open handle, or null for a closed, unknown or pseudo handle.
std::shared_ptr<CKernelObject> KernelObjectFromHandle(HANDLE handle);

template <typename T>
std::shared_ptr<T> KernelObjectFromHandleAs(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(KernelObjectFromHandle(handle));
}

// FALSE for a handle that is not open.
BOOL CloseHandle(HANDLE handle);
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// A second handle to the same object (processes are always the current one here).
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target, DWORD access, BOOL inherit,
                     DWORD options);

// Pseudo handles, as on Windows: not in the table, never closed.
HANDLE GetCurrentProcess();
DWORD GetCurrentProcessId();
