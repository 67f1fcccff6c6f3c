#pragma once
// File names for every library: CFileNameSpec pairs a path with the file class of its
// registered type, and the `file` helpers split and join path text and ask the file
// system about a path. They hold no state and may be called before the file-type
// registry is filled (class lookups then find nothing).
//
// Paths are POSIX and keep their case; a path that ends with a separator names a folder,
// and helpers that return a folder return it "/"-terminated. Splitting also takes "\" as a
// separator, so that paths stored by the Windows builds still split (see PathText.h).
#include "platform/core/String.h"
#include "platform/core/WinTypes.h"

class CFileNameSpec {
public:
    CFileNameSpec();
    // The class is the given one, or when 0 the class registered for the extension.
    CFileNameSpec(const CString& path, UINT fileClass = 0);
    CFileNameSpec(const char16_t* path, UINT fileClass = 0);
    CFileNameSpec(const CFileNameSpec&) = default;
    CFileNameSpec& operator=(const CFileNameSpec&) = default;
    // A new path always takes the class of its extension.
    CFileNameSpec& operator=(const CString& path);
    CFileNameSpec& operator=(const char16_t* path) { return *this = CString(path); }

    // Same class and same path text (with case; no normalisation: "/a/./b" is not "/a/b").
    BOOL IsSameFile(const CFileNameSpec& other) const;

    operator const char16_t*() const { return m_path; }
    operator const CString&() const { return m_path; }
    const CString& GetFileName() const { return m_path; }
    UINT GetClass() const { return m_class; }

private:
    CString m_path;
    UINT m_class;
};

// The extension with its dot: from the last dot of the last component to the end; empty
// when that component has no dot.
CString fileGetExtension(const CString& path);
CString fileRemoveExtension(const CString& path);
// Appends "/" unless the text already ends with a separator; an empty text becomes "/".
void fileSlashTerminate(CString& path);
// Removes one trailing separator, if there is one.
void fileRemoveSlashTermination(CString& path);
// The last component (without its extension when removeExtension is not 0); empty for a
// path that ends with a separator, a root or an existing folder.
CString fileStripPath(const CString& path, int removeExtension = 0);
// The folder part, "/"-terminated: the path itself when it ends with a separator, is a
// root or an existing folder; otherwise the path without its last component (empty when
// nothing is left).
CString fileStripName(const CString& path);

// There are no UNC servers on this system: always false.
BOOL fileIsUNCPath(const CString& path);
// The path lies on a network file system (NFS, SMB/CIFS, AFS, Coda, 9P, Ceph, NCP).
BOOL fileIsOnNetworkDrive(const CString& path);
// With noTextTest 0, a path ending with a separator is a folder without asking the disk;
// otherwise a root or an existing folder.
BOOL fileIsDirectory(const CString& path, int noTextTest = 0);
BOOL fileDirectoryExists(const CString& path);
// A file, a folder or a symbolic link (even one whose target is gone).
BOOL fileExists(const CString& path);
// The file's size (0 for a folder); all bits set when the path cannot be read.
ULONGLONG fileGetSize(const CString& path);
// A regular file that may be executed.
BOOL fileIsExecutable(const CString& path);
// A symbolic link, whatever its extension; never a root.
BOOL fileIsShortcut(const CString& path);
// The process's current folder, "/"-terminated; empty when it cannot be read.
CString fileGetCurrentDirectory();
