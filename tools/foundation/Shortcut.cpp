// Symbolic links read as the system's links, and the type names of files.
#include "tools/foundation/Shortcut.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/core/File.h"
#include "platform/core/TextCodec.h"
#include "tools/foundation/FileInfo.h"
#include "tools/foundation/FileName.h"
#include "tools/foundation/FileTypeRegistry.h"
#include "tools/foundation/PathText.h"

namespace {

// The target text of a symbolic link; false when the path is no link.
bool readLinkTarget(const std::string& link, std::string& target) {
    struct stat info;
    if (::lstat(link.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return false;
    std::vector<char> buffer(info.st_size > 0 ? static_cast<size_t>(info.st_size) + 1 : 256);
    for (;;) {
        const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
        if (length < 0)
            return false;
        if (static_cast<size_t>(length) < buffer.size()) {
            target.assign(buffer.data(), static_cast<size_t>(length));
            return true;
        }
        // The link changed since lstat: try again with room to spare.
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

CShortcut::CShortcut() = default;

CShortcut::~CShortcut() = default;

int CShortcut::Init(const CString& path, int) {
    m_linkPath.Empty();
    // The link's own name: "/data/current/" names the link, not the folder it points to.
    const CString name = pathWithoutTrailingSlashes(path);
    std::string systemName;
    std::string target;
    if (!pathToSystem(name, systemName) || !readLinkTarget(systemName, target))
        return 0;
    CString targetPath = FromUtf8(target);
    // A target that the system's text cannot carry would name another file.
    if (target.empty() || ToUtf8(targetPath) != target)
        return 0;
    // A relative target is relative to the folder that holds the link.
    if (pathIsRelative(targetPath))
        targetPath = name.Left(name.ReverseFind(u'/') + 1) + targetPath;
    CFileInfo info;
    info.Init(CFileNameSpec(absoluteFilePath(targetPath), 0), FILEINFO_DEFAULT);
    m_linkPath = info.GetCompleteName();
    return 1;
}

CString ShellGetType(const CString& path) {
    if (path.IsEmpty() || fileIsDirectory(path, 0))
        return CString();
    CFileExt type;
    if (!fileGetFileExt(fileGetExtension(path), type))
        return CString();
    return type.GetDescription();
}
