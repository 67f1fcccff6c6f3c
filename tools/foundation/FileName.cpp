// File names with their class, and the path helpers that split path text and ask the file
// system about a path.
#include "tools/foundation/FileName.h"

#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/core/TextCodec.h"
#include "tools/foundation/FileTypeRegistry.h"
#include "tools/foundation/PathText.h"
#include "tools/foundation/Shortcut.h"

// Path text is split by one rule: the last component starts after the last separator, and a dot
// before that point never starts an extension. fileStripPath and fileStripName share one folder
// test, which may ask the disk, so a path's split can depend on what exists. The disk queries
// first convert the text with pathToSystem and give their failure value when that or the system
// call fails.
CFileNameSpec::CFileNameSpec() : m_class(0) {}

CFileNameSpec::CFileNameSpec(const CString& path, UINT fileClass)
    : m_path(path), m_class(fileClass ? fileClass : fileGetClass(path)) {}

CFileNameSpec::CFileNameSpec(const char16_t* path, UINT fileClass) : CFileNameSpec(CString(path), fileClass) {}

CFileNameSpec& CFileNameSpec::operator=(const CString& path) {
    m_path = path;
    m_class = fileGetClass(path);
    return *this;
}

// The same path under an explicitly given class differs from one whose class came from its
// extension, unless the two classes agree.
BOOL CFileNameSpec::IsSameFile(const CFileNameSpec& other) const {
    return m_class == other.m_class && m_path == other.m_path;
}

namespace {

// Index of the dot that starts the extension of the last component, -1 when none.
int extensionStart(const CString& path) {
    const int dot = path.ReverseFind(u'.');
    // In "/a.b/c" the dot at 2 lies before the separator at 4, so there is no extension;
    // ".profile" is all extension.
    return dot > pathLastSeparator(path) ? dot : -1;
}

bool statPath(const CString& path, struct stat& info) {
    std::string systemPath;
    // stat follows links, so a link to a folder counts as a folder, and a link without a target
    // fails.
    return pathToSystem(path, systemPath) && ::stat(systemPath.c_str(), &info) == 0;
}

bool isExistingFolder(const CString& path) {
    struct stat info;
    return statPath(path, info) && S_ISDIR(info.st_mode);
}

// The file system types of network mounts, as statfs reports them.
constexpr unsigned long kNetworkFileSystems[] = {
    0x6969,        // NFS
    0x517B,        // SMB
    0xFF534D42,    // CIFS
    0xFE534D42,    // SMB2
    0x5346414F,    // AFS
    0x73757245,    // Coda
    0x564C,        // NCP
    0x01021997,    // 9P
    0x00C36400,    // Ceph
};

}  // namespace

CString fileGetExtension(const CString& path) {
    const int dot = extensionStart(path);
    return dot < 0 ? CString() : path.Mid(dot);
}

CString fileRemoveExtension(const CString& path) {
    const int dot = extensionStart(path);
    return dot < 0 ? path : path.Left(dot);
}

void fileSlashTerminate(CString& path) {
    if (!pathEndsWithSeparator(path))
        path += u'/';
}

void fileRemoveSlashTermination(CString& path) {
    if (pathEndsWithSeparator(path))
        path.Truncate(path.GetLength() - 1);
}

CString fileStripPath(const CString& path, int removeExtension) {
    // "/a/b" gives "b" while it is a file or missing, but an empty name once it is a folder.
    if (pathEndsWithSeparator(path) || pathIsRoot(path) || isExistingFolder(path))
        return CString();
    const CString name = path.Mid(pathLastSeparator(path) + 1);
    return removeExtension ? fileRemoveExtension(name) : name;
}

CString fileStripName(const CString& path) {
    if (path.IsEmpty())
        return CString();
    if (pathEndsWithSeparator(path) || pathIsRoot(path) || isExistingFolder(path)) {
        CString folder(path);
        fileSlashTerminate(folder);
        return folder;
    }
    return path.Left(pathLastSeparator(path) + 1);
}

BOOL fileIsUNCPath(const CString&) {
    return FALSE;
}

BOOL fileIsOnNetworkDrive(const CString& path) {
    std::string systemPath;
    struct statfs info;
    if (!pathToSystem(path, systemPath) || ::statfs(systemPath.c_str(), &info) != 0)
        return FALSE;
    // f_type may be a signed type, so a value with its top bit set, such as 0xFF534D42, could
    // arrive sign-extended; the low 32 bits still match the table.
    const unsigned long type = static_cast<unsigned long>(info.f_type) & 0xFFFFFFFFul;
    for (unsigned long network : kNetworkFileSystems) {
        if (type == network)
            return TRUE;
    }
    return FALSE;
}

BOOL fileIsDirectory(const CString& path, int noTextTest) {
    if (!noTextTest && pathEndsWithSeparator(path))
        return TRUE;
    return pathIsRoot(path) || isExistingFolder(path);
}

BOOL fileDirectoryExists(const CString& path) {
    return isExistingFolder(path);
}

BOOL fileExists(const CString& path) {
    std::string systemPath;
    if (!pathToSystem(path, systemPath))
        return FALSE;
    struct stat info;
    // lstat sees the link itself, so a name held by a dangling link counts as taken and
    // fileCreateUniqueName moves past it.
    return ::stat(systemPath.c_str(), &info) == 0 || ::lstat(systemPath.c_str(), &info) == 0;
}

ULONGLONG fileGetSize(const CString& path) {
    struct stat info;
    if (!statPath(path, info))
        return ~0ULL;
    return S_ISDIR(info.st_mode) ? 0 : static_cast<ULONGLONG>(info.st_size);
}

BOOL fileIsExecutable(const CString& path) {
    struct stat info;
    // One execute bit of the three is enough, so this does not tell whether the current user may
    // run the file.
    return statPath(path, info) && S_ISREG(info.st_mode) && (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

BOOL fileIsShortcut(const CString& path) {
    if (pathIsRoot(path))
        return FALSE;
    CShortcut shortcut;
    return shortcut.Init(path, 1) ? TRUE : FALSE;
}

CString fileGetCurrentDirectory() {
    std::vector<char> buffer(256);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        // ERANGE means the buffer is too small, so it doubles (256, 512, 1024) and the call
        // repeats; another error ends the loop.
        if (errno != ERANGE)
            return CString();
        buffer.resize(buffer.size() * 2);
    }
    CString folder = FromUtf8(buffer.data());
    fileSlashTerminate(folder);
    return folder;
}
