// Thread ids, sleeping and the scoped lock.
#include "platform/core/Sync.h"

#include <sys/syscall.h>
#include <unistd.h>

#include "platform/core/Thread.h"

// Gives each thread a cached kernel id, passes sleeping on to the thread module, and implements
// two forms of lock. CSingleLock records in m_locked whether it holds its object, so its
// destructor releases only what it took. The CRITICAL_SECTION functions share a heap-allocated
// recursive mutex that exists between Initialize and Delete.
DWORD GetCurrentThreadId() {
    // The kernel's thread id: 32-bit and unique while the thread lives, like Windows ids.
    thread_local const DWORD id = static_cast<DWORD>(syscall(SYS_gettid));
    return id;
}

void Sleep(DWORD milliseconds) { SleepInThreadControl(milliseconds); }

CSingleLock::CSingleLock(CSyncObject* object, BOOL initialLock) : m_object(object) {
    if (initialLock) Lock();
}

CSingleLock::~CSingleLock() { Unlock(); }

BOOL CSingleLock::Lock(DWORD timeout) {
    // Locking again while held returns TRUE without reaching the object, so one Unlock always
    // suffices; a null object yields FALSE.
    if (!m_object || m_locked) return m_locked;
    m_locked = m_object->Lock(timeout);
    return m_locked;
}

BOOL CSingleLock::Unlock() {
    if (!m_object || !m_locked) return TRUE;
    // If the object refuses, m_locked stays set and the destructor tries again.
    m_locked = !m_object->Unlock();
    return !m_locked;
}

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
    if (section) section->mutex = new std::recursive_mutex;
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) {
    if (!section) return;
    delete section->mutex;
    section->mutex = nullptr;
}

void EnterCriticalSection(LPCRITICAL_SECTION section) {
    if (section && section->mutex) section->mutex->lock();
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
    if (section && section->mutex) section->mutex->unlock();
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
    return section && section->mutex && section->mutex->try_lock() ? TRUE : FALSE;
}
