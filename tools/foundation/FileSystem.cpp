// Folder creation and removal, unique and temporary names, long and network path forms,
// typed-name checks and the replace question.
//
// Removal walks the tree through folder descriptors (openat, unlinkat with O_NOFOLLOW), so
// that a link met on the way, or a folder swapped for a link while the walk runs, is never
// followed out of the tree. Temporary folders are created one candidate at a time with an
// exclusive mkdir, inside a per-user folder that only the user can open.
#include "tools/foundation/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/File.h"
#include "platform/core/TextCodec.h"
#include "platform/core/UserPrompt.h"
#include "tools/foundation/AppPaths.h"
#include "tools/foundation/FileInfo.h"
#include "tools/foundation/FileName.h"
#include "tools/foundation/HashMap.h"
#include "tools/foundation/PathText.h"
#include "tools/foundation/ResourceText.h"
#include "tools/foundation/Strings.h"

namespace {

enum : UINT {
    IDS_DIRECTORY_MISSING = 5187,
    IDS_NAME_REQUIRED = 5195,
    IDS_NAME_FORBIDDEN_CHARACTERS = 5196,
    IDS_NAME_FORBIDDEN_SEPARATORS = 5197,
    IDS_ASK_FOR_REPLACE = 5257,
};

// How many names of the per-user temporary folder's sequence are tried.
constexpr int kTemporaryFolderCandidates = 100;

bool mkdirOne(const CString& path, mode_t mode, int* error = nullptr) {
    std::string systemPath;
    if (!pathToSystem(path, systemPath)) {
        if (error) *error = EINVAL;
        return false;
    }
    if (::mkdir(systemPath.c_str(), mode) == 0) return true;
    if (error) *error = errno;
    return false;
}

// The extension kept by a recursive removal: lower case, with its dot.
CString lowerExtension(const std::string& name) {
    return LowerCaseString(fileGetExtension(FromUtf8(name)));
}

// Removes the entries of the folder open as `folder` (this call closes it) by the rules of
// fileRemoveDirectory; false when anything stayed.
bool removeContents(int folder, const CHashTable<CString>& keep) {
    DIR* listing = ::fdopendir(folder);
    if (!listing) {
        ::close(folder);
        return false;
    }
    // The names are taken first, so that removing entries cannot disturb the listing.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    const int at = ::dirfd(listing);
    bool complete = true;
    for (const std::string& name : names) {
        struct stat info;
        if (::fstatat(at, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            complete = complete && errno == ENOENT;   // gone meanwhile: nothing to remove
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            const int child = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0 || !removeContents(child, keep) || ::unlinkat(at, name.c_str(), AT_REMOVEDIR) != 0)
                complete = false;
            continue;
        }
        // Files, links and everything else that is no folder.
        if (!keep.IsEmpty() && keep.IsFound(lowerExtension(name))) continue;
        if (S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0) {
            complete = false;   // a read-only file stays
            continue;
        }
        if (::unlinkat(at, name.c_str(), 0) != 0) complete = false;
    }
    ::closedir(listing);
    return complete;
}

// Creates `path` exclusively with `mode`; its parents first when they are missing. 1 new,
// 0 exists already, -1 cannot be made.
int createExclusively(const CString& path, mode_t mode) {
    int error = 0;
    if (mkdirOne(path, mode, &error)) return 1;
    if (error == EEXIST) return 0;
    if (error == ENOENT) {
        CFileInfo info;
        info.Init(CFileNameSpec(path), FILEINFO_DIRECTORY);
        const CString parent = info.GetParentDirectory();
        if (!parent.IsEmpty() && fileCreateDirectory(parent, 1) && mkdirOne(path, mode, &error)) return 1;
        return error == EEXIST ? 0 : -1;
    }
    return -1;
}

// A folder that belongs to the user and that only the user can open: made when missing,
// tightened when it is the user's but more open. False when something else holds the name.
bool takePrivateFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return false;
    struct stat info;
    bool ours = ::fstat(folder, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
    if (ours && (info.st_mode & 077) != 0) ours = ::fchmod(folder, 0700) == 0;
    ::close(folder);
    return ours;
}

CString systemTemporaryFolder() {
    const char* variable = std::getenv("TMPDIR");
    const std::string base = variable && variable[0] == '/' ? variable : "/tmp";
    return pathWithoutTrailingSlashes(fileGetLongPathName(FromUtf8(base)));
}

void showMessage(const CString& text, UINT flags) {
    if ((flags & FILENAME_SILENT) == 0) AfxMessageBox(text.GetString(), MB_OK);
}

}  // namespace

int fileCreateDirectory(const CString& path, int recursive) {
    if (path.IsEmpty()) return 0;
    if (pathIsRoot(path) || fileDirectoryExists(path)) return 1;
    if (!recursive) {
        mkdirOne(path, 0777);
        return fileDirectoryExists(path) ? 1 : 0;
    }
    // The chain of folders from the outermost down to the path.
    const CString target = pathWithoutTrailingSlashes(path);
    std::vector<CString> chain;
    for (int end = target.GetLength(); end > 0;) {
        const CString folder = target.Left(end);
        if (!pathIsRoot(folder)) chain.push_back(folder);
        end = folder.ReverseFind(u'/');
        while (end > 0 && folder[end - 1] == u'/') --end;   // "a//b"
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!fileDirectoryExists(*it)) mkdirOne(*it, 0777);
    }
    return fileDirectoryExists(path) ? 1 : 0;
}

int fileRemoveDirectory(const CString& path, int recursive, CStringArray* keepExtensions) {
    const CString target = pathWithoutTrailingSlashes(path);
    std::string systemPath;
    if (pathIsRoot(target) || !pathToSystem(target, systemPath)) return 0;
    if (!recursive) return ::rmdir(systemPath.c_str()) == 0 ? 1 : 0;

    struct stat info;
    if (::lstat(systemPath.c_str(), &info) != 0) return 0;
    if (S_ISLNK(info.st_mode)) return ::unlink(systemPath.c_str()) == 0 ? 1 : 0;
    if (!S_ISDIR(info.st_mode)) return 0;

    CHashTable<CString> keep(101);
    if (keepExtensions) {
        for (INT_PTR i = 0; i < keepExtensions->GetSize(); ++i) keep.Insert(LowerCaseString(keepExtensions->GetAt(i)));
    }
    const int folder = ::open(systemPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0 || !removeContents(folder, keep)) return 0;
    return ::rmdir(systemPath.c_str()) == 0 ? 1 : 0;
}

CString fileCreateUniqueName(const CString& path, int parentheses) {
    if (!fileExists(path)) return path;
    CFileInfo info;
    info.Init(CFileNameSpec(path), pathEndsWithSeparator(path) ? FILEINFO_DEFAULT : FILEINFO_FILE);
    const CString folder = info.GetPath();
    const CString name = info.GetNameWithoutExt();
    const CString extension = info.GetExtension();
    for (int n = 1; n < INT_MAX; ++n) {
        CString candidate;
        if (parentheses)
            candidate.Format(u"%s%s (%d)%s", folder.GetString(), name.GetString(), n, extension.GetString());
        else
            candidate.Format(u"%s%s%d%s", folder.GetString(), name.GetString(), n, extension.GetString());
        if (!fileExists(candidate)) return candidate;
    }
    return path;
}

CString fileGetTemporaryDirectory() {
    const CString base = systemTemporaryFolder();
    CString stem;
    stem.Format(u"%s/zentrim-%u", base.GetString(), static_cast<unsigned>(::geteuid()));
    for (int n = 0; n < kTemporaryFolderCandidates; ++n) {
        CString candidate(stem);
        if (n > 0) candidate.AppendFormat(u"%d", n);
        std::string systemPath;
        if (pathToSystem(candidate, systemPath) && takePrivateFolder(systemPath)) {
            fileSlashTerminate(candidate);
            return candidate;
        }
    }
    CString fallback = GetApplicationPath();
    if (!fallback.IsEmpty()) fileSlashTerminate(fallback);
    return fallback;
}

CString fileCreateTmpName(const CString& name) {
    return fileCreateUniqueName(fileGetTemporaryDirectory() + fileStripPath(name, 0), 0);
}

CString fileCreateTmpFolder(const CString& name, int create) {
    CString base = fileGetTemporaryDirectory() + name;
    fileRemoveSlashTermination(base);
    for (int n = 0; n < INT_MAX; ++n) {
        CString candidate(base);
        if (n > 0) candidate.AppendFormat(u"%d", n);
        if (create) {
            // A candidate that exists moves on; one that cannot be made is answered as it is.
            if (createExclusively(candidate, 0700) == 0) continue;
        } else if (fileExists(candidate)) {
            continue;
        }
        fileSlashTerminate(candidate);
        return candidate;
    }
    fileSlashTerminate(base);
    return base;
}

CString fileGetLongPathName(const CString& path) {
    if (pathIsRelative(path) || !fileExists(path)) return path;
    CString result = absoluteFilePath(path);
    if (pathEndsWithSeparator(path) || fileIsDirectory(result, 1)) fileSlashTerminate(result);
    return result;
}

int fileConvertToUNCPath(const CString& path, CString& unc) {
    unc = path;
    return fileIsUNCPath(unc) ? 1 : 0;
}

int fileIsValidFileName(const CString& name, UINT flags) {
    if (name.IsEmpty()) {
        if (flags & FILENAME_ACCEPT_EMPTY) return 1;
        showMessage(LoadStringW(IDS_NAME_REQUIRED), flags);
        return 0;
    }
    if (flags & FILENAME_BARE) {
        if (name.FindOneOf(u"*?\"<>|:/\\") >= 0) {
            showMessage(LoadStringW(IDS_NAME_FORBIDDEN_CHARACTERS) + LoadStringW(IDS_NAME_FORBIDDEN_SEPARATORS), flags);
            return 0;
        }
    } else if (flags & FILENAME_PATH) {
        if (name.FindOneOf(u"*?\"<>|") >= 0) {
            showMessage(LoadStringW(IDS_NAME_FORBIDDEN_CHARACTERS), flags);
            return 0;
        }
        if ((flags & FILENAME_ACCEPT_RELATIVE) && pathIsRelative(name)) return 1;
        CFileInfo info;
        info.Init(CFileNameSpec(name), FILEINFO_DEFAULT);
        if (!fileDirectoryExists(info.GetRoot())) {
            showMessage(LoadStringW(IDS_DIRECTORY_MISSING), flags);
            return 0;
        }
    }
    return 1;
}

int fileAskForReplace(const CString& path) {
    return AfxMessageBox(FormatString(IDS_ASK_FOR_REPLACE, path).GetString(), MB_YESNO) == IDYES ? 1 : 0;
}
