#pragma once
// Module states and the resource chain, as the MFC framework keeps them.
//
// A module state belongs to the program or to a regular library that keeps its own
// (AFX_MANAGE_STATE switches to it for the length of a call). It has an instance handle,
// an application object and the chain of extension libraries (CDynLinkLibrary) that
// joined it; AfxFindResourceHandle looks for a resource first in the current resource
// module, then along that chain, newest library first.
//
// The current resource handle is kept per thread and per module state: switching it
// (AfxSetResourceHandle, CUseResourceHandle) on one thread never changes what another
// thread finds. A thread that has not switched it uses the module state's initial handle;
// a thread started through the platform (CreateThread, CWinThread) begins with its
// creator's module state and resource handles.
#include <utility>
#include <vector>

#include "platform/core/Language.h"
#include "platform/core/ResourceTable.h"
#include "platform/core/String.h"
#include "platform/core/WinTypes.h"

class CWinApp;
class CDynLinkLibrary;
struct CRuntimeClass;

// The record an extension library keeps of itself.
struct AFX_EXTENSION_MODULE {
    BOOL bInitialized = FALSE;
    HMODULE hModule = nullptr;
    HMODULE hResource = nullptr;
    CRuntimeClass* pFirstSharedClass = nullptr;
    void* pFirstSharedFactory = nullptr;
};

struct AFX_MODULE_STATE {
    // `instance` null: the program. The resource handle starts as the instance handle.
    explicit AFX_MODULE_STATE(BOOL dll, HINSTANCE instance = nullptr, BOOL system = FALSE);
    ~AFX_MODULE_STATE();
    AFX_MODULE_STATE(const AFX_MODULE_STATE&) = delete;
    AFX_MODULE_STATE& operator=(const AFX_MODULE_STATE&) = delete;

    CWinApp* m_pCurrentWinApp = nullptr;
    HINSTANCE m_hCurrentInstanceHandle;
    HINSTANCE m_hCurrentResourceHandle;   // what threads start with (see the top)
    LPCWSTR m_lpszCurrentAppName = nullptr;
    BOOL m_bDLL;
    BOOL m_bSystem;

    // The extension libraries of the chain, in search order (newest first).
    std::vector<CDynLinkLibrary*> GetLibraries() const;

private:
    friend class CDynLinkLibrary;
    friend void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL all);
    std::vector<CDynLinkLibrary*> m_libraryList;   // guarded by the chain lock
};

// The module state of the program.
AFX_MODULE_STATE* AfxGetAppModuleState();
// The module state current on the calling thread (the program's unless switched).
AFX_MODULE_STATE* AfxGetModuleState();
// Makes `state` current on the calling thread (null: the program's) and answers the one
// it replaces.
AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* state);

// Switches the calling thread to a module state for a scope.
class AFX_MAINTAIN_STATE2 {
public:
    explicit AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* state) : m_previous(AfxSetModuleState(state)) {}
    ~AFX_MAINTAIN_STATE2() { AfxSetModuleState(m_previous); }
    AFX_MAINTAIN_STATE2(const AFX_MAINTAIN_STATE2&) = delete;
    AFX_MAINTAIN_STATE2& operator=(const AFX_MAINTAIN_STATE2&) = delete;

private:
    AFX_MODULE_STATE* m_previous;
};
#define AFX_MANAGE_STATE(state) AFX_MAINTAIN_STATE2 afxManagedState_(state)

HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE resource);
LPCWSTR AfxGetAppName();

// Fills the record from the library's module handle; FALSE for a null handle. A second
// call on an initialised record changes nothing and answers TRUE.
BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE module);
// Deletes the library's CDynLinkLibrary objects from the current module state, or from
// every module state when `all` is set.
void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL all = FALSE);

// One extension library in the chain of the module state that was current when it was
// made; it leaves the chain when deleted.
class CDynLinkLibrary {
public:
    explicit CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL system = FALSE);
    CDynLinkLibrary(HINSTANCE module, HINSTANCE resource);
    virtual ~CDynLinkLibrary();
    CDynLinkLibrary(const CDynLinkLibrary&) = delete;
    CDynLinkLibrary& operator=(const CDynLinkLibrary&) = delete;

    HMODULE m_hModule;
    HMODULE m_hResource;
    BOOL m_bSystem;

private:
    friend struct AFX_MODULE_STATE;
    void Join();
    AFX_MODULE_STATE* m_pModuleState = nullptr;
};

// The module that has the resource: the current resource module unless the module state
// is a system one, then the libraries of the chain (system libraries last); the current
// resource handle when none has it.
HINSTANCE AfxFindResourceHandle(LPCWSTR name, LPCWSTR type);
// The same search for string `id` (in any language).
HINSTANCE AfxFindStringResourceHandle(UINT id);
// String `id` from the module that the search finds, in the calling thread's language;
// FALSE and an empty text when no module has it.
BOOL AfxLoadString(UINT id, CString& text);
// The MFC form: at most maxLength - 1 units and a null; answers the units copied.
int AfxLoadString(UINT id, LPWSTR buffer, UINT maxLength = 256);

// What a thread started through the platform takes over from its creator.
struct AFX_THREAD_MODULE_CONTEXT {
    AFX_MODULE_STATE* moduleState = nullptr;
    std::vector<std::pair<AFX_MODULE_STATE*, HINSTANCE>> resourceHandles;
};
AFX_THREAD_MODULE_CONTEXT AfxCaptureThreadModuleContext();
void AfxApplyThreadModuleContext(const AFX_THREAD_MODULE_CONTEXT& context);
