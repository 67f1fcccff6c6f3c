#pragma once
// What the file-name classes ask of the file-type registry: the class registered for an
// extension, and the fields of a registered type. Kept in one place so that CFileNameSpec
// and CFileInfo reach the registry through one door.
#include "platform/core/String.h"
#include "platform/core/WinTypes.h"

// The entry function of the parser plug-in that registered a type.
using FileTypeCallback = int (*)(int, void*);

struct RegisteredTypeFields {
    UINT fileClass = 0;
    UINT properties = 0;
    UINT loader = 'UNKN';
    UINT saver = 'UNKN';
    FileTypeCallback callback = nullptr;
};

// The class of the first type registered for the path's extension; 0 when none.
UINT pathRegisteredClass(const CString& path);
// The registered type of a class; false when the class has none.
bool pathRegisteredTypeOfClass(UINT fileClass, RegisteredTypeFields& fields);
// The first type registered for an extension (with its dot); false when none.
bool pathRegisteredTypeOfExtension(const CString& extension, RegisteredTypeFields& fields);
