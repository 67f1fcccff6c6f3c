// The process-wide handle table.
#include "platform/core/Handle.h"

#include <unistd.h>

#include <map>
#include <mutex>

namespace {

// Handle values step by 4 as on Windows and start well above the pseudo handles.
constexpr UINT_PTR kFirstHandle = 0x100;
constexpr UINT_PTR kHandleStep = 4;

// The lock guards both the map and next. Each entry is a shared owner of its object, so an open
// handle keeps it alive.
struct HandleTable {
    std::mutex lock;
    std::map<UINT_PTR, std::shared_ptr<CKernelObject>> objects;
    UINT_PTR next = kFirstHandle;
};

HandleTable& table() {
    // Built on the first call, so handles can be created even during static initialisation
    // elsewhere.
    static HandleTable instance;
    return instance;
}

}  // namespace

CKernelObject::~CKernelObject() = default;

DWORD CKernelObject::Wait(DWORD) { return WAIT_FAILED; }

HANDLE CreateKernelHandle(std::shared_ptr<CKernelObject> object) {
    if (!object) return nullptr;
    HandleTable& handles = table();
    std::lock_guard<std::mutex> guard(handles.lock);
    UINT_PTR value = handles.next;
    // Values are not reused while open; after a wrap-around the search skips open ones.
    while (handles.objects.count(value)) value += kHandleStep;
    handles.next = value + kHandleStep;
    // After 0x7FFFFFEC is handed out, next would be 0x7FFFFFF0, so counting restarts at 0x100.
    if (handles.next >= 0x7FFFFFF0) handles.next = kFirstHandle;
    handles.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<CKernelObject> KernelObjectFromHandle(HANDLE handle) {
    HandleTable& handles = table();
    std::lock_guard<std::mutex> guard(handles.lock);
    auto found = handles.objects.find(reinterpret_cast<UINT_PTR>(handle));
    return found == handles.objects.end() ? nullptr : found->second;
}

BOOL CloseHandle(HANDLE handle) {
    // Declared before the guard and so destroyed after it. A destructor that closes another handle
    // would otherwise block on the lock this thread already holds.
    std::shared_ptr<CKernelObject> object;   // released outside the lock
    HandleTable& handles = table();
    std::lock_guard<std::mutex> guard(handles.lock);
    auto found = handles.objects.find(reinterpret_cast<UINT_PTR>(handle));
    if (found == handles.objects.end()) return FALSE;
    object = std::move(found->second);
    handles.objects.erase(found);
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    // The table lock is free again before the wait starts, so other threads can use handles
    // meanwhile. The local reference keeps the object alive if its handle is closed during the
    // wait.
    std::shared_ptr<CKernelObject> object = KernelObjectFromHandle(handle);
    return object ? object->Wait(milliseconds) : WAIT_FAILED;
}

BOOL DuplicateHandle(HANDLE, HANDLE source, HANDLE, HANDLE* target, DWORD, BOOL, DWORD options) {
    std::shared_ptr<CKernelObject> object = KernelObjectFromHandle(source);
    if (!object || !target) return FALSE;
    *target = CreateKernelHandle(object);
    // Closing comes after the new handle is entered, and a failed lookup or null target returns
    // earlier with the source still open.
    if (options & DUPLICATE_CLOSE_SOURCE) CloseHandle(source);
    return TRUE;
}

HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)); }

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }
