// Texts of the 3D library, read from the module that holds this code.
#include "3d/geometry/LibraryText.h"

#include "platform/core/Language.h"
#include "platform/core/ResourceTable.h"

CString libraryString(UINT id) {
    CString text;
    LoadResourceString(ModuleHandleFromAddress(reinterpret_cast<const void*>(&libraryString)), id,
                       GetThreadUILanguage(), text);
    return text;
}
