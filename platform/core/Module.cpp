// Module states, the per-thread resource handles and the chain of extension libraries.
#include "platform/core/Module.h"

#include <algorithm>
#include <mutex>

namespace {

// Guards every module state's library list and the list of module states. Made once and
// never destroyed, so that libraries unloading late still find it.
std::mutex& chainLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

// The module states now in existence, in order of construction. Callers hold the chain lock while
// they use the list.
std::vector<AFX_MODULE_STATE*>& moduleStates() {
    static auto* states = new std::vector<AFX_MODULE_STATE*>;
    return *states;
}

// One thread's view: its current module state and the resource handles it has switched, at most
// one entry per module state. It needs no lock, as only the owning thread reaches it.
struct ThreadModuleState {
    AFX_MODULE_STATE* current = nullptr;   // null: the program's
    std::vector<std::pair<AFX_MODULE_STATE*, HINSTANCE>> resourceHandles;
};

thread_local ThreadModuleState tModule;

}  // namespace

// The resource handle is initialised from the instance handle, so the instance handle has to stay
// declared first in the class.
AFX_MODULE_STATE::AFX_MODULE_STATE(BOOL dll, HINSTANCE instance, BOOL system)
    : m_hCurrentInstanceHandle(instance ? instance : GetModuleHandleW(nullptr)),
      m_hCurrentResourceHandle(m_hCurrentInstanceHandle),
      m_bDLL(dll),
      m_bSystem(system) {
    std::lock_guard<std::mutex> guard(chainLock());
    moduleStates().push_back(this);
}

AFX_MODULE_STATE::~AFX_MODULE_STATE() {
    // A state made later at the same address must not find this one's handles (other
    // threads' entries cannot be reached; states normally live as long as the process).
    auto& handles = tModule.resourceHandles;
    handles.erase(std::remove_if(handles.begin(), handles.end(), [this](const auto& e) { return e.first == this; }), handles.end());
    // Null sends this thread back to the program's state instead of leaving it a dangling pointer.
    if (tModule.current == this) tModule.current = nullptr;
    std::lock_guard<std::mutex> guard(chainLock());
    auto& states = moduleStates();
    states.erase(std::remove(states.begin(), states.end(), this), states.end());
    // Libraries may outlive the state. Clearing their back pointer tells their destructors that
    // there is no list left to leave.
    for (CDynLinkLibrary* library : m_libraryList) library->m_pModuleState = nullptr;
}

// Returns a copy taken under the lock, so that callers can search without holding it. The copy
// does not keep the library objects alive.
std::vector<CDynLinkLibrary*> AFX_MODULE_STATE::GetLibraries() const {
    std::lock_guard<std::mutex> guard(chainLock());
    return m_libraryList;
}

AFX_MODULE_STATE* AfxGetAppModuleState() {
    // Lives to the very end of the process: libraries leave its chain during unload.
    static AFX_MODULE_STATE* state = new AFX_MODULE_STATE(FALSE);
    return state;
}

AFX_MODULE_STATE* AfxGetModuleState() { return tModule.current ? tModule.current : AfxGetAppModuleState(); }

// Answers the resolved state, not the raw null, so the previous value is a usable pointer even on
// a thread that never switched.
AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* state) {
    AFX_MODULE_STATE* previous = AfxGetModuleState();
    tModule.current = state;
    return previous;
}

HINSTANCE AfxGetInstanceHandle() { return AfxGetModuleState()->m_hCurrentInstanceHandle; }

HINSTANCE AfxGetResourceHandle() {
    AFX_MODULE_STATE* state = AfxGetModuleState();
    // This thread's own switch for the state wins, even if it was set to null; only without an
    // entry does the state's initial handle count.
    for (const auto& entry : tModule.resourceHandles)
        if (entry.first == state) return entry.second;
    return state->m_hCurrentResourceHandle;
}

void AfxSetResourceHandle(HINSTANCE resource) {
    AFX_MODULE_STATE* state = AfxGetModuleState();
    // Overwrites an existing entry, which keeps one per state; the lookup stops at the first match
    // and would miss a second.
    for (auto& entry : tModule.resourceHandles)
        if (entry.first == state) {
            entry.second = resource;
            return;
        }
    tModule.resourceHandles.emplace_back(state, resource);
}

LPCWSTR AfxGetAppName() { return AfxGetModuleState()->m_lpszCurrentAppName; }

BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE module) {
    if (state.bInitialized) return TRUE;
    if (!module) return FALSE;
    state.hModule = module;
    state.hResource = module;
    state.bInitialized = TRUE;
    return TRUE;
}

void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL all) {
    // Libraries are gathered under the lock but deleted after it is released, because their
    // destructor takes the same non-recursive mutex and also edits the lists being walked here.
    std::vector<CDynLinkLibrary*> doomed;
    {
        std::lock_guard<std::mutex> guard(chainLock());
        AFX_MODULE_STATE* current = AfxGetModuleState();
        for (AFX_MODULE_STATE* moduleState : moduleStates()) {
            if (!all && moduleState != current) continue;
            for (CDynLinkLibrary* library : moduleState->m_libraryList)
                if (library->m_hModule == state.hModule) doomed.push_back(library);
        }
    }
    for (CDynLinkLibrary* library : doomed) delete library;
}

CDynLinkLibrary::CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL system)
    : m_hModule(state.hModule), m_hResource(state.hResource), m_bSystem(system) {
    Join();
}

CDynLinkLibrary::CDynLinkLibrary(HINSTANCE module, HINSTANCE resource)
    : m_hModule(module), m_hResource(resource), m_bSystem(FALSE) {
    Join();
}

void CDynLinkLibrary::Join() {
    // Fetched before locking: the first call may construct the program's state, and that
    // constructor takes the chain lock itself.
    AFX_MODULE_STATE* state = AfxGetModuleState();
    std::lock_guard<std::mutex> guard(chainLock());
    // Inserting at the front gives the newest-first order that the resource search relies on.
    state->m_libraryList.insert(state->m_libraryList.begin(), this);
    m_pModuleState = state;
}

CDynLinkLibrary::~CDynLinkLibrary() {
    std::lock_guard<std::mutex> guard(chainLock());
    // A null state means that it was destroyed first and its list has gone with it. The pointer is
    // read under the lock because the state's destructor clears it under the same lock.
    if (!m_pModuleState) return;
    auto& list = m_pModuleState->m_libraryList;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

namespace {

// The search of AfxFindResourceHandle with the test for "has it" given.
template <typename HasResource>
HINSTANCE findInChain(HasResource has) {
    // Both handles are read once, so the whole search works with one state and one fallback.
    AFX_MODULE_STATE* state = AfxGetModuleState();
    const HINSTANCE current = AfxGetResourceHandle();
    // A system state does not try its own module first; that handle is used only as the final
    // answer.
    if (!state->m_bSystem && has(current)) return current;
    const std::vector<CDynLinkLibrary*> libraries = state->GetLibraries();
    // Two passes over the same copy put system libraries last while keeping the order within each
    // group: a chain of system A, plain B, system C is searched as B, A, C.
    for (bool system : {false, true})
        for (CDynLinkLibrary* library : libraries)
            if (bool(library->m_bSystem) == system && library->m_hResource && has(library->m_hResource))
                return library->m_hResource;
    // Answered without the resource having been found there, so the caller's own load still has to
    // cope with a miss.
    return current;
}

}  // namespace

HINSTANCE AfxFindResourceHandle(LPCWSTR name, LPCWSTR type) {
    return findInChain([name, type](HINSTANCE module) { return FindResourceW(module, name, type) != nullptr; });
}

HINSTANCE AfxFindStringResourceHandle(UINT id) {
    return findInChain([id](HINSTANCE module) { return HasResourceString(module, id) != FALSE; });
}

BOOL AfxLoadString(UINT id, CString& text) {
    return LoadResourceString(AfxFindStringResourceHandle(id), id, GetThreadUILanguage(), text);
}

int AfxLoadString(UINT id, LPWSTR buffer, UINT maxLength) {
    if (!buffer || maxLength == 0) return 0;
    // The length is capped at the largest int, since a bigger UINT would turn negative in the
    // cast.
    return LoadStringW(AfxFindStringResourceHandle(id), id, buffer, static_cast<int>(std::min<UINT>(maxLength, 0x7FFFFFFF)));
}

// Has to run on the creating thread, as it copies that thread's values; the result is then applied
// on the new thread.
AFX_THREAD_MODULE_CONTEXT AfxCaptureThreadModuleContext() {
    return AFX_THREAD_MODULE_CONTEXT{tModule.current, tModule.resourceHandles};
}

void AfxApplyThreadModuleContext(const AFX_THREAD_MODULE_CONTEXT& context) {
    // Replaces the thread's state and handle list completely; handles switched earlier on this
    // thread are dropped, not merged.
    tModule.current = context.moduleState;
    tModule.resourceHandles = context.resourceHandles;
}
