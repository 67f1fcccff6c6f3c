// The remembered folders per purpose.
#include "tools/foundation/CurrentDir.h"

// Looks up and replaces one folder per purpose in a hash map; setting reads the old folder before
// overwriting it, so it can be returned.
CCurrentDir::CCurrentDir() : m_directories(101) {}

CCurrentDir::~CCurrentDir() = default;

CString CCurrentDir::SetDirectory(const CString& folder, DirectoryType type) {
    CString previous;
    m_directories.Find(type, previous);
    m_directories.Insert(type, folder);
    return previous;
}

CString CCurrentDir::GetDirectory(DirectoryType type) const {
    CString folder;
    m_directories.Find(type, folder);
    return folder;
}
