// The optimizer library's process-wide objects, in the order in which the library builds
// them when it loads (C++ orders globals only within one source file), its entry at load
// and unload, and the counted start and stop.
#include "engine/simplify/ZentrimEngine.h"

#include <cstdio>

#include "engine/simplify/CrashHandler.h"
#include "platform/core/App.h"
#include "platform/core/Language.h"
#include "platform/core/Messages.h"
#include "platform/core/ResourceTable.h"
#include "tools/foundation/AppPaths.h"
#include "tools/foundation/FileName.h"

namespace {

// 1  the start count; changed only by InitZentrim and CloseZentrim, on the UI thread
int gStartCount = 0;
int gStartWorkRuns = 0;

// 2  the set of host windows hidden while the optimizer window is open: joins with the
//    optimizer window's entry points

}  // namespace

// 3  the registered window messages of the optimizer window
extern const UINT WM_DIFFER_OPTIMIZE = RegisterWindowMessageW(u"DifferOptimize");
extern const UINT WM_DIFFER_SELECTION = RegisterWindowMessageW(u"DifferSelection");
extern const UINT WM_DIFFER_CHANGE = RegisterWindowMessageW(u"DifferChange");

namespace {

// 4  the library's extension-module record, filled when the library is attached
AFX_EXTENSION_MODULE gZentrimModule;

// The library's entry: built after every object above, destroyed before any of them.
// The run-time classes C3DExtObject, CExtPointList and CMultiresolutionObject are entered
// by the sources that implement them (EngineClasses.cpp for C3DExtObject).
struct LibraryEntry {
    LibraryEntry() {
        // The record's own address names this library, so this cannot fail; a load that
        // went wrong all the same is reported rather than left silent.
        if (!AfxInitExtensionModule(gZentrimModule, ModuleHandleFromAddress(&gZentrimModule))) {
            std::fputs("ZentrimEngine: the extension module could not be initialised\n", stderr);
            return;
        }
        new CDynLinkLibrary(gZentrimModule);
    }
    ~LibraryEntry() { AfxTermExtensionModule(gZentrimModule); }
};

const LibraryEntry gLibraryEntry;

}  // namespace

void InitZentrim(UINT flags) {
    // Each call that asks for it links the library into the caller's chain: a regular
    // library such as the host plug-in runs in a module state of its own.
    if (flags & ZENTRIM_JOIN_CALLER_CHAIN) new CDynLinkLibrary(gZentrimModule);
    if (++gStartCount > 1) return;
    ++gStartWorkRuns;
    if (fileExists(GetApplicationPath() + kZentrimEnglishMarker)) SetThreadLanguage(kLanguageEnglish);
    IsFirstLaunch(AfxGetApp(), 1, 0, nullptr, nullptr);
}

void CloseZentrim(UINT) {
    // Letting the count go below zero would make the next two starts both do the work.
    if (gStartCount > 0) --gStartCount;
}

HINSTANCE ZentrimEngineResourceHandle() { return gZentrimModule.hModule; }

CString LoadEngineString(UINT id) {
    CString text;
    LoadResourceString(ModuleHandleFromAddress(&gZentrimModule), id, GetThreadUILanguage(), text);
    return text;
}

int ZentrimCrashCallback(CCrashHandler* handler) {
    CWinApp* app = AfxGetApp();
    const CString file = app ? app->GetProfileString(kZentrimSettingsSection, kCurrentOptimizedFileEntry) : CString();
    const UINT options = CCrashHandler::kExitButtonOption;
    if (handler) {
        if (!file.IsEmpty() && fileExists(file)) {
            CStringArray files;
            files.Add(file);
            handler->AddFiles(files);
            handler->SetFlags(options | CRASH_MODE_FILES_REPORT);
        } else {
            handler->SetFlags(options | CRASH_MODE_ERROR_REPORT);
        }
    }
    if (app) app->WriteProfileString(kZentrimSettingsSection, kCurrentOptimizedFileEntry, u"");
    return 1;
}

int ZentrimStartCount() { return gStartCount; }
int ZentrimStartWorkRuns() { return gStartWorkRuns; }
