#pragma once
// The texts of the 3D library: its string table is looked up in the library's own module,
// whichever resource module is current, in the thread's language.
#include "platform/core/String.h"
#include "platform/core/WinTypes.h"

// String resource `id` of this library; empty when the library has none.
CString libraryString(UINT id);
