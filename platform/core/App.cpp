// Command targets, framework threads and the application object.
#include "platform/core/App.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/core/WideCrt.h"

// These give run-time class data for IsDerivedFrom but no creation by class. A thread class handed
// to AfxBeginThread has to bring dynamic creation itself.
IMPLEMENT_DYNAMIC(CCmdTarget, CObject)
IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

namespace {

thread_local CWinThread* tCurrentThread = nullptr;
// Shared by all threads and kept as a plain pointer, so the table must outlive every thread that
// may still use it.
std::atomic<const AFX_THREAD_MESSAGE_LOOP*> gMessageLoop{nullptr};

// Null stays null, and a failed allocation also gives null. The copy includes the terminating zero
// and belongs to the caller, who frees it with std::free.
LPWSTR duplicateText(LPCWSTR text) {
    if (!text) return nullptr;
    const size_t length = u16len(text);
    auto* copy = static_cast<LPWSTR>(std::malloc((length + 1) * sizeof(WCHAR)));
    if (copy) std::memcpy(copy, text, (length + 1) * sizeof(WCHAR));
    return copy;
}

// The slot must hold null or a text from duplicateText. The old text is freed before the new one
// is copied, so the new text must not be the slot's own. Passing null just empties the slot.
void replaceText(LPCWSTR& slot, LPCWSTR text) {
    std::free(const_cast<LPWSTR>(slot));
    slot = duplicateText(text);
}

// Runs on the new thread: the object's members are all set before it is let go.
DWORD winThreadEntry(LPVOID parameter) {
    auto* thread = static_cast<CWinThread*>(parameter);
    tCurrentThread = thread;
    int result;
    // A thread procedure takes the place of the whole instance cycle. Without one, a FALSE from
    // InitInstance leads straight to ExitInstance, while Run calls ExitInstance itself before it
    // returns.
    if (thread->m_pfnThreadProc) result = static_cast<int>(thread->m_pfnThreadProc(thread->m_pThreadParams));
    else if (!thread->InitInstance()) result = thread->ExitInstance();
    else result = thread->Run();
    // The pointer is cleared before Delete may free the object, and the result is already in a
    // local, so nothing below touches the object again.
    tCurrentThread = nullptr;
    thread->Delete();
    return static_cast<DWORD>(result);
}

CString programName() {
    CString path = GetModulePath(nullptr);
    // Without a slash ReverseFind gives -1, so Mid starts at 0 and keeps the whole path. For
    // "/opt/a/tool" it gives 6, and Mid(7) is "tool".
    return path.Mid(path.ReverseFind(u'/') + 1);
}

}  // namespace

CWinThread::CWinThread() = default;

CWinThread::CWinThread(AFX_THREADPROC proc, LPVOID parameter) : m_pThreadParams(parameter), m_pfnThreadProc(proc) {}

CWinThread::~CWinThread() {
    // Closing the handle does not end the thread, so the object can be destroyed on the very
    // thread it stands for.
    if (m_hThread) CloseHandle(m_hThread);
    if (tCurrentThread == this) tCurrentThread = nullptr;
}

BOOL CWinThread::CreateThread(DWORD flags, UINT stackSize, LPSECURITY_ATTRIBUTES security) {
    // One object starts at most one thread; a second call fails and leaves the first thread's
    // handle and id alone.
    if (m_hThread) return FALSE;
    DWORD id = 0;
    HANDLE handle = ::CreateThread(security, stackSize, winThreadEntry, this, flags | CREATE_SUSPENDED, &id);
    if (!handle) return FALSE;
    m_hThread = handle;
    m_nThreadID = id;
    // From here on the thread may end and delete this object at any moment.
    if (!(flags & CREATE_SUSPENDED)) ::ResumeThread(handle);
    return TRUE;
}

DWORD CWinThread::SuspendThread() { return ::SuspendThread(m_hThread); }
DWORD CWinThread::ResumeThread() { return ::ResumeThread(m_hThread); }
int CWinThread::GetThreadPriority() { return ::GetThreadPriority(m_hThread); }
BOOL CWinThread::SetThreadPriority(int priority) { return ::SetThreadPriority(m_hThread, priority); }

CWnd* CWinThread::GetMainWnd() { return m_pActiveWnd ? m_pActiveWnd : m_pMainWnd; }

BOOL CWinThread::InitInstance() { return FALSE; }

int CWinThread::Run() {
    const AFX_THREAD_MESSAGE_LOOP* loop = gMessageLoop.load();
    auto hasMessage = [this, loop] { return loop && loop->hasMessage && loop->hasMessage(this); };
    // With nothing waiting, OnIdle gets 0, 1, 2 and so on until it returns FALSE, and only then is
    // a message pumped. Each pumped message starts the idle count over. Without a message loop
    // set, OnIdle runs until it returns FALSE, then PumpMessage returns FALSE and the thread ends
    // through ExitInstance.
    bool idle = true;
    LONG idleCount = 0;
    for (;;) {
        while (idle && !hasMessage())
            if (!OnIdle(idleCount++)) idle = false;
        do {
            if (!PumpMessage()) return ExitInstance();
            idle = true;
            idleCount = 0;
        } while (hasMessage());
    }
}

int CWinThread::ExitInstance() {
    const AFX_THREAD_MESSAGE_LOOP* loop = gMessageLoop.load();
    return loop && loop->quitCode ? loop->quitCode(this) : 0;
}

BOOL CWinThread::PumpMessage() {
    const AFX_THREAD_MESSAGE_LOOP* loop = gMessageLoop.load();
    return loop && loop->pumpMessage ? loop->pumpMessage(this) : FALSE;
}

BOOL CWinThread::OnIdle(LONG) { return FALSE; }

void CWinThread::Delete() {
    // An object that is not on the heap must have m_bAutoDelete off before its thread ends.
    if (m_bAutoDelete) delete this;
}

namespace {

// Creates the thread suspended, so that its priority is set before it runs, and lets it
// run unless the caller asked for it suspended; a thread that cannot be made goes through Delete.
CWinThread* startThread(CWinThread* thread, int priority, UINT stackSize, DWORD flags, LPSECURITY_ATTRIBUTES security) {
    if (!thread->CreateThread(flags | CREATE_SUSPENDED, stackSize, security)) {
        thread->Delete();
        return nullptr;
    }
    thread->SetThreadPriority(priority);
    // The caller's own flags are tested here, not the ones passed to CreateThread, which had
    // CREATE_SUSPENDED added. Once resumed, a thread with auto-delete may finish and free the
    // object, so the returned pointer is sure to be valid only for a suspended start or with
    // auto-delete off.
    if (!(flags & CREATE_SUSPENDED)) thread->ResumeThread();
    return thread;
}

}  // namespace

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID parameter, int priority, UINT stackSize, DWORD flags,
                           LPSECURITY_ATTRIBUTES security) {
    if (!proc) return nullptr;
    return startThread(new CWinThread(proc, parameter), priority, stackSize, flags, security);
}

CWinThread* AfxBeginThread(CRuntimeClass* threadClass, int priority, UINT stackSize, DWORD flags, LPSECURITY_ATTRIBUTES security) {
    if (!threadClass || !threadClass->IsDerivedFrom(RUNTIME_CLASS(CWinThread))) return nullptr;
    CObject* object = threadClass->CreateObject();
    // The object may be null if the class cannot create one. The cast then gives null as well, and
    // deleting null does nothing.
    auto* thread = dynamic_cast<CWinThread*>(object);
    if (!thread) {
        delete object;
        return nullptr;
    }
    return startThread(thread, priority, stackSize, flags, security);
}

void AfxEndThread(UINT exitCode, BOOL deleteObject) {
    // ExitThread does not return to winThreadEntry, so the clean-up done there is done here first.
    // Destructors of locals still on the thread's stack do not run.
    CWinThread* thread = tCurrentThread;
    tCurrentThread = nullptr;
    if (thread && deleteObject) thread->Delete();
    ExitThread(exitCode);
}

CWinThread* AfxGetThread() { return tCurrentThread; }

void AfxSetThreadMessageLoop(const AFX_THREAD_MESSAGE_LOOP* loop) { gMessageLoop.store(loop); }

CWinApp::CWinApp(LPCWSTR appName) : m_pModuleState(AfxGetModuleState()) {
    // An application object is usually a static or a local, so Delete must not free it.
    m_bAutoDelete = FALSE;
    m_nThreadID = GetCurrentThreadId();
    m_hInstance = m_pModuleState->m_hCurrentInstanceHandle;
    const CString exeName = programName();
    replaceText(m_pszExeName, exeName);
    // The texts are copied because exeName ends with this constructor. The module state below
    // borrows m_pszAppName without a copy of its own.
    replaceText(m_pszAppName, appName ? appName : exeName.GetString());
    m_pModuleState->m_pCurrentWinApp = this;
    m_pModuleState->m_lpszCurrentAppName = m_pszAppName;
    tCurrentThread = this;
}

CWinApp::~CWinApp() {
    // A later application object may have taken the place in the module state, and then it is left
    // alone. The borrowed name is cleared before the text behind it is freed.
    if (m_pModuleState->m_pCurrentWinApp == this) {
        m_pModuleState->m_pCurrentWinApp = nullptr;
        m_pModuleState->m_lpszCurrentAppName = nullptr;
    }
    replaceText(m_pszAppName, nullptr);
    replaceText(m_pszRegistryKey, nullptr);
    replaceText(m_pszProfileName, nullptr);
    replaceText(m_pszExeName, nullptr);
}

void CWinApp::SetRegistryKey(LPCWSTR key) {
    replaceText(m_pszRegistryKey, key);
    // The profile name gets its own copy of the application name, since the destructor frees both
    // separately.
    replaceText(m_pszProfileName, m_pszAppName);
}

void CWinApp::SetRegistryKey(UINT id) {
    CString key;
    AfxLoadString(id, key);
    SetRegistryKey(key.GetString());
}

BOOL CWinApp::InitApplication() { return TRUE; }

// Unlike the base thread class this returns TRUE, so an application that does not override it goes
// on to Run.
BOOL CWinApp::InitInstance() { return TRUE; }

CWinApp* AfxGetApp() { return AfxGetModuleState()->m_pCurrentWinApp; }
