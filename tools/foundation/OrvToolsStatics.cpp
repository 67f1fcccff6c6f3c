// The process-wide objects of OrvTools, in the order in which the library builds them
// when it loads; it destroys them in the reverse order when it unloads. C++ orders
// globals only within one source file, so they all live here, each at its place in the
// list. Objects of the parts of the library that are not built yet join at their number.
#include <cstdio>

#include "platform/core/Messages.h"
#include "tools/foundation/AppPaths.h"
#include "tools/foundation/CurrentDir.h"
#include "tools/foundation/CustomThread.h"
#include "tools/foundation/DirectoryStack.h"
#include "tools/foundation/FileTypeRegistry.h"
#include "tools/foundation/OrvTools.h"
#include "tools/foundation/PluginLoader.h"
#include "tools/foundation/Progress.h"

//  1  cancel flags: the set of thread ids with a cancel request (progress and cancel)
CancelFlags gCancelFlags;

//  2  application path (application folders)
CString gApplicationPath;
//  3  path lock (application folders)
CCriticalSection gPathLock;
//  4  application data path
CString gApplicationDataPath;
//  5  common preferences path
CString gCommonPreferencesPath;
//  6  user preferences path
CString gUserPreferencesPath;
//  7  event log file (joins with the window system's message hooks)

//  8  gCurrentDir: the remembered folders (current directories)
CCurrentDir gCurrentDir;

//  9  worker-thread set (worker threads), its lock and the end-of-thread signal
std::mutex CCustomThread::s_threadsLock;
std::condition_variable CCustomThread::s_threadEnded;
CHashTable<CCustomThread*> CCustomThread::s_threads;

// 10  tracker drawing objects (window framework)
// 11  normal font (drawing helpers)
// 12  bold font (drawing helpers)

// 13  file-type registry
CRegisteredFile gRegisteredFiles;

// 14  pushed current directories (path operations)
CStringArray gPushedDirectories;

// 15  Windows version text (window placement and screen helpers)

// 16  plug-in folder (plug-in loader)
CString gPluginsDirectory;

// 17  plug-in tables (plug-in loader): rejected libraries, load counts, opened modules
PluginTables gPluginTables;

// 18  progress callback stack (progress and cancel)
ProgressStack gProgressStack;

// 19  CTags::parametersMap (tag engine)
// 20  run-time classes CTreeNode, CTree (trees; entered by their own sources)
// 21  crash-handler map (problem reporting)
// 22  three report strings (problem reporting)

// 23
extern const UINT CustomFileRegisterMsg = RegisterWindowMessageW(u"CustomFileRegisterMsg");
extern const UINT WM_CUSTOMFRAME_DIFFER_MSG = RegisterWindowMessageW(u"CustomFrameRegisterMsg");

// 24  Windows version code (menus, frame window)
// 25  menu drawing state (menus)
// 26  menu window map (menus)

// 27
extern const UINT WM_SPLITTER_SIZE_CHANGE = RegisterWindowMessageW(u"OnSplitterSize");
extern const UINT CustomTreeDifferMsg = RegisterWindowMessageW(u"CustomTreeDifferMsg");

// 28  tree control class name (tree control)

// 29
extern const UINT WM_DLG_REGISTER_MSG = RegisterWindowMessageW(u"OrvDialogRegisterMsg");
extern const UINT FileComboBoxDifferSelection = RegisterWindowMessageW(u"FileComboBoxDifferSelection");

// 30  CNotifyDlg::data (window framework)
// 31  separator control drawing objects (window framework)

// The library's entry: built after every object above, destroyed before any of them.
namespace {

struct LibraryEntry {
    LibraryEntry() {
        // The record's own address always names this library, so this cannot fail; a
        // load that went wrong all the same is reported rather than left silent.
        if (!OrvToolsProcessAttach()) std::fputs("OrvTools: the extension module could not be initialised\n", stderr);
    }
    ~LibraryEntry() { OrvToolsProcessDetach(); }
};

const LibraryEntry gLibraryEntry;

}  // namespace
