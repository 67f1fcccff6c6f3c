// The library's entry, its extension-module record, and the counted start and stop.
#include "tools/foundation/OrvTools.h"

namespace {

// Filled when the library is attached to the process; its module handle is the
// library's own.
AFX_EXTENSION_MODULE gOrvToolsModule;

// Changed only by InitOrvTools and CloseOrvTools, from the user-interface thread.
int gStartCount = 0;
int gStartWorkRuns = 0;
int gStopWorkRuns = 0;

// OLE is not used on this platform: the library has nothing to initialise for it.
void initialiseOle() {}
void uninitialiseOle() {}

// The rich-edit control comes with the window system; nothing to load beforehand.
void loadRichEditControl() {}

// The file property sets start and stop here once they are built.
void startFilePropertySets() {}
void stopFilePropertySets() {}

}  // namespace

BOOL OrvToolsProcessAttach() {
    // The address of the record always lies in this library, so the record gets a module.
    if (!AfxInitExtensionModule(gOrvToolsModule, ModuleHandleFromAddress(&gOrvToolsModule))) return FALSE;
    new CDynLinkLibrary(gOrvToolsModule);
    return TRUE;
}

void OrvToolsProcessDetach() { AfxTermExtensionModule(gOrvToolsModule); }

void InitOrvTools(UINT flags) {
    if (++gStartCount > 1) return;
    ++gStartWorkRuns;
    // Joins the module state of the caller, which may differ from the one the library
    // was loaded in; it is never deleted here.
    if (flags & ORVTOOLS_JOIN_CALLER_CHAIN) new CDynLinkLibrary(gOrvToolsModule);
    initialiseOle();
    loadRichEditControl();
    RegisterBuiltInFileTypes();
    startFilePropertySets();
}

void CloseOrvTools(UINT) {
    // A stop without a matching start is ignored: letting the count go below zero would
    // make the next two starts both run the start work.
    if (gStartCount == 0) return;
    if (--gStartCount > 0) return;
    ++gStopWorkRuns;
    stopFilePropertySets();
    uninitialiseOle();
}

HINSTANCE OrvToolsResourceHandle() { return gOrvToolsModule.hModule; }

int OrvToolsStartCount() { return gStartCount; }
int OrvToolsStartWorkRuns() { return gStartWorkRuns; }
int OrvToolsStopWorkRuns() { return gStopWorkRuns; }
