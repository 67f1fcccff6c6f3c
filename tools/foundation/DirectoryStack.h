#pragma once
// The stack of saved current folders: code that must run in another folder pushes it and
// pops back when done. For the user-interface thread; no lock.
#include "platform/core/Collections.h"
#include "platform/core/String.h"

// Saves the current folder ("/"-terminated) on the stack, changes to folder and returns
// the saved one. A failed change is not reported; the entry stays on the stack.
CString filePushCurrentDirectory(const CString& folder);
// Returns to the folder saved last, removes it from the stack and returns it; an empty
// stack raises CInvalidArgException.
CString filePopCurrentDirectory();

// The saved folders, last pushed last; defined in OrvToolsStatics.cpp in the library's
// load order.
extern CStringArray gPushedDirectories;
