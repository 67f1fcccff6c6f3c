#pragma once
// One remembered folder per purpose (where images were last opened, results last saved…)
// for the life of the process, so that file dialogs and batch tools start where the user
// last was. Folders are kept exactly as given: POSIX paths, case kept, no separator
// added, not required to exist. Meant for the user-interface thread; no lock.
#include "platform/core/String.h"
#include "tools/foundation/HashMap.h"

// The purposes are chosen by the calling programs; any 32-bit value is a valid key.
enum DirectoryType : int {};

class CCurrentDir {
public:
    CCurrentDir();
    virtual ~CCurrentDir();

    // Stores folder for type and answers the folder stored before, empty when none.
    CString SetDirectory(const CString& folder, DirectoryType type);
    // The folder stored for type, empty when none.
    CString GetDirectory(DirectoryType type) const;

private:
    CHashMap<DirectoryType, DirectoryType, CString> m_directories;
};

// The process-wide instance, defined in OrvToolsStatics.cpp in the library's load order.
extern CCurrentDir gCurrentDir;
