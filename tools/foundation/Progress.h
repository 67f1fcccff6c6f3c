#pragma once
// Progress and cancel signalling for long operations deep inside the libraries. A driver
// pushes its callback on the process-wide progress stack before it starts work, the work
// reports through progressCallCallback, and the driver pops the callback afterwards and
// learns whether the user cancelled. Independently, a controlling thread can ask a worker
// thread to cancel with SetCancel; the worker's readers poll ShouldCancel.
#include <mutex>
#include <vector>

#include "platform/core/String.h"
#include "platform/core/WinTypes.h"
#include "tools/foundation/HashMap.h"

// Bits of the flags argument of a progress callback; one call may combine them. Senders
// use 15 at the start, 9 (title and message), 4 (new range), 2 and 18 as the work
// advances, and 32 at the end.
enum : UINT {
    PROGRESS_TITLE = 0x1,       // the title changed
    PROGRESS_POSITION = 0x2,    // the position changed
    PROGRESS_RANGE = 0x4,       // minimum, maximum and position were (re)set
    PROGRESS_MESSAGE = 0x8,     // the message changed
    PROGRESS_ASK_CANCEL = 0x10, // the callback answers non-zero to cancel; the answer is kept
    PROGRESS_END = 0x20,        // the operation ended
};

class ProcessProgressInfo;

using ProgressCallback = int (*)(UINT flags, const ProcessProgressInfo& info, void* data);

// Calls the top callback of the progress stack (below) with the flags, the record and its
// data, and answers its result; 0 with an empty stack. With PROGRESS_ASK_CANCEL the result
// becomes the top entry's cancel answer.
int progressCallCallback(UINT flags, const ProcessProgressInfo& info);

// The record handed to a progress callback. Its end reports the end of the operation, so
// it is not copyable: a copy would report a second end.
class ProcessProgressInfo {
public:
    ProcessProgressInfo() = default;
    ProcessProgressInfo(const ProcessProgressInfo&) = delete;
    ProcessProgressInfo& operator=(const ProcessProgressInfo&) = delete;
    ~ProcessProgressInfo() { progressCallCallback(PROGRESS_END, *this); }

    CString title;
    CString message;
    int minimum = 0;
    int maximum = 100;
    int position = 0;
};

// The progress stack. Process-wide, without a lock: the driver pushes, the operation
// reports and the driver pops on one thread.
void progressPushCallback(ProgressCallback callback, void* data);
// Removes the top entry and answers its cancel answer; 0 when the stack is empty.
int progressPopCallback();
// The top callback and its data; null and null when the stack is empty.
ProgressCallback progressGetCallback(void*& data);
// The top entry's cancel answer; 0 when the stack is empty.
int progressUserCancel();

// Cancel requests per thread. The set of thread ids is shared between controlling and
// worker threads and guarded by a lock. Exported as plain C functions.
extern "C" {
// Non-zero cancel requests a cancel for the thread, 0 withdraws it; thread id 0 is the
// calling thread.
void SetCancel(int cancel, DWORD threadId);
// True when a cancel was requested for the calling thread.
bool ShouldCancel();
}

// Raises a counter for the life of the object and lowers it again at its end, so that
// code can tell that it is running inside a given scope (re-entrance guards).
class CPopValue {
public:
    explicit CPopValue(int& counter);
    explicit CPopValue(UINT& counter);
    CPopValue(const CPopValue&) = delete;
    CPopValue& operator=(const CPopValue&) = delete;
    virtual ~CPopValue();

private:
    int* m_counter;
};

// The process-wide state behind these functions, defined in OrvToolsStatics.cpp in the
// library's load order. Callers use the functions above.
struct ProgressStackEntry {
    ProgressCallback callback;
    void* data;
    int cancel;
};
using ProgressStack = std::vector<ProgressStackEntry>;
extern ProgressStack gProgressStack;

// The thread ids with a pending cancel request, and the lock that keeps the controlling
// thread's writes apart from the workers' reads (a growing insertion replaces the slots).
struct CancelFlags {
    std::mutex lock;
    CHashTable<DWORD> threads;
};
extern CancelFlags gCancelFlags;
