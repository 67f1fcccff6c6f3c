#pragma once
// Start and stop of the base library OrvTools, the handle of its own resources, and the
// window messages it registers for the whole system.
//
// The library is an extension library: when it loads it joins the resource chain of the
// module state current during the load. Its users call InitOrvTools once per run and
// CloseOrvTools at the end; the calls are counted and only the first start and the last
// stop do work. These calls are made from the user-interface thread and take no lock.
#include "platform/core/Module.h"
#include "platform/core/WinTypes.h"

// Start flag: the library also joins the resource chain of the caller's module state
// (a regular library, such as the host plug-in, runs in a module state of its own).
inline constexpr UINT ORVTOOLS_JOIN_CALLER_CHAIN = 0x100;

void InitOrvTools(UINT flags);
// The flags are not looked at. A stop without a start before it is ignored.
void CloseOrvTools(UINT flags);

// The library's own module handle, through which its strings, dialogs and bitmaps are
// found (CUseResourceHandle).
HINSTANCE OrvToolsResourceHandle();

// Registered window messages of OrvTools, obtained when the library loads. The WM_ ones
// are imported by the other libraries instead of registering their strings again.
extern const UINT CustomFileRegisterMsg;          // "CustomFileRegisterMsg"
extern const UINT WM_CUSTOMFRAME_DIFFER_MSG;      // "CustomFrameRegisterMsg"
extern const UINT WM_SPLITTER_SIZE_CHANGE;        // "OnSplitterSize"
extern const UINT CustomTreeDifferMsg;            // "CustomTreeDifferMsg"
extern const UINT WM_DLG_REGISTER_MSG;            // "OrvDialogRegisterMsg"
extern const UINT FileComboBoxDifferSelection;    // "FileComboBoxDifferSelection"

// The start step that registers the built-in file types (filled by the file-type
// registry).
void RegisterBuiltInFileTypes();

// For tests: the start count and how often the start work and the stop work have run.
int OrvToolsStartCount();
int OrvToolsStartWorkRuns();
int OrvToolsStopWorkRuns();

// The library's entry at load and unload, called by the last of its process-wide objects
// (OrvToolsStatics.cpp), so that it runs after all of them are built and before any is
// destroyed.
BOOL OrvToolsProcessAttach();
void OrvToolsProcessDetach();
