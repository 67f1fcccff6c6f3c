#pragma once
// The framework's command target, thread and application classes, as far as the system
// uses them outside the window system.
//
// CWinThread runs a real thread. A worker thread runs one function (AfxBeginThread with
// a function); a thread object of a derived class runs InitInstance, then Run when that
// succeeded (ExitInstance otherwise), and its result is the thread's exit code. When the
// thread ends, the object deletes itself if m_bAutoDelete is set (the default); a caller
// that keeps the object or its handle past the thread's end clears m_bAutoDelete first,
// best before the thread runs (create it suspended).
//
// Run is the thread's message loop. Message queues belong to the window system, which
// installs its loop with AfxSetThreadMessageLoop; until it does, a thread has no queue:
// PumpMessage answers FALSE at once, as on a quit message, and Run ends with ExitInstance.
#include "platform/core/Module.h"
#include "platform/core/Object.h"
#include "platform/core/Thread.h"
#include "platform/core/WinTypes.h"

class CWnd;
class CWinThread;

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;
    ~CCmdTarget() override = default;
};

using AFX_THREADPROC = UINT (*)(LPVOID parameter);

class CWinThread : public CCmdTarget {
    DECLARE_DYNAMIC(CWinThread)
public:
    // A thread object whose InitInstance and Run a derived class gives.
    CWinThread();
    // A worker thread that runs proc(parameter).
    CWinThread(AFX_THREADPROC proc, LPVOID parameter);
    // Closes the thread handle.
    ~CWinThread() override;

    // Starts the thread (suspended with CREATE_SUSPENDED); m_hThread and m_nThreadID are
    // set before the thread runs any of the object's code. FALSE when it cannot start or
    // this object already has a thread.
    BOOL CreateThread(DWORD flags = 0, UINT stackSize = 0, LPSECURITY_ATTRIBUTES security = nullptr);
    DWORD SuspendThread();
    DWORD ResumeThread();
    int GetThreadPriority();
    BOOL SetThreadPriority(int priority);
    operator HANDLE() const { return m_hThread; }

    virtual CWnd* GetMainWnd();
    virtual BOOL InitInstance();
    virtual int Run();
    virtual int ExitInstance();
    // Waits for one message and dispatches it; FALSE on the quit message (and always
    // while there is no window system).
    virtual BOOL PumpMessage();
    virtual BOOL OnIdle(LONG count);
    // Deletes the object when m_bAutoDelete is set.
    virtual void Delete();

    CWnd* m_pMainWnd = nullptr;
    CWnd* m_pActiveWnd = nullptr;
    BOOL m_bAutoDelete = TRUE;
    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    LPVOID m_pThreadParams = nullptr;
    AFX_THREADPROC m_pfnThreadProc = nullptr;
};

// A worker thread running proc(parameter), or null when it cannot start. Unless
// CREATE_SUSPENDED is given it is running when the call returns.
CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID parameter, int priority = THREAD_PRIORITY_NORMAL, UINT stackSize = 0,
                           DWORD flags = 0, LPSECURITY_ATTRIBUTES security = nullptr);
// A thread of a class derived from CWinThread made with its run-time class (which must
// have a factory); null when the class is not one or the thread cannot start.
CWinThread* AfxBeginThread(CRuntimeClass* threadClass, int priority = THREAD_PRIORITY_NORMAL, UINT stackSize = 0,
                           DWORD flags = 0, LPSECURITY_ATTRIBUTES security = nullptr);
// Ends the calling thread from anywhere inside it with exitCode, deleting its thread
// object (when `deleteObject` is set and m_bAutoDelete allows it).
[[noreturn]] void AfxEndThread(UINT exitCode, BOOL deleteObject = TRUE);
// The thread object of the calling thread (the application object on the thread that
// made it); null on other threads.
CWinThread* AfxGetThread();

// The message loop of the window system, one for all threads.
struct AFX_THREAD_MESSAGE_LOOP {
    BOOL (*pumpMessage)(CWinThread* thread);   // waits for one message and dispatches it; FALSE on quit
    BOOL (*hasMessage)(CWinThread* thread);    // a message waits (it is not taken)
    int (*quitCode)(CWinThread* thread);       // the code of the quit message that ended the loop
};
// Installs the loop (null: none); the table must outlive its use.
void AfxSetThreadMessageLoop(const AFX_THREAD_MESSAGE_LOOP* loop);

// The application object.
class CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)
public:
    // The application of the current module state. Without a name it is called after the
    // program file.
    explicit CWinApp(LPCWSTR appName = nullptr);
    ~CWinApp() override;

    // Settings go under HKEY_CURRENT_USER\Software\<key>\<application name>; the profile
    // name becomes the application name.
    void SetRegistryKey(LPCWSTR key);
    void SetRegistryKey(UINT id);

    virtual BOOL InitApplication();
    BOOL InitInstance() override;

    // The application profile. With a registry key, values of the key
    // HKEY_CURRENT_USER\Software\<registry key>\<profile name>\<section> (numbers REG_DWORD,
    // texts REG_SZ, bytes REG_BINARY); without one, entries of the profile file
    // m_pszProfileName ("<application name>.ini" when not set) in the settings folder, bytes
    // written two letters a byte ('A' + low four bits, then 'A' + high four bits). Defined
    // with the registry (platform/registry, library OrvPlatformRegistry).
    UINT GetProfileInt(LPCWSTR section, LPCWSTR entry, int defaultValue);
    BOOL WriteProfileInt(LPCWSTR section, LPCWSTR entry, int value);
    // Null default: empty.
    CString GetProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR defaultValue = nullptr);
    // A null value deletes the entry, a null entry the whole section.
    BOOL WriteProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR value);
    // TRUE and a new byte array (freed with delete[]) with its length; FALSE, null and 0
    // when the entry is absent.
    BOOL GetProfileBinary(LPCWSTR section, LPCWSTR entry, LPBYTE* data, UINT* bytes);
    BOOL WriteProfileBinary(LPCWSTR section, LPCWSTR entry, LPBYTE data, UINT bytes);
    // Open keys of the profile, created when missing, that the caller closes with
    // RegCloseKey; null without a registry key or when they cannot be opened.
    HKEY GetAppRegistryKey();
    HKEY GetSectionKey(LPCWSTR section);
    // Deletes the sub-key of `parent` named `keyName` with everything below it; a Win32 code.
    LONG DelRegTree(HKEY parent, const CString& keyName);

    // Owned copies (malloc), released with free as the framework does.
    LPCWSTR m_pszAppName = nullptr;
    LPCWSTR m_pszRegistryKey = nullptr;
    LPCWSTR m_pszProfileName = nullptr;
    LPCWSTR m_pszExeName = nullptr;
    HINSTANCE m_hInstance = nullptr;

private:
    AFX_MODULE_STATE* m_pModuleState;
};

// The application object of the current module state, or null.
CWinApp* AfxGetApp();
