// Rewriting a file through an exclusively created temporary file and one rename.
#include "platform/registry/ReplacingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/core/Exceptions.h"
#include "platform/core/TextCodec.h"

namespace {

// Enough candidates for every stale file that crashes could have left.
constexpr int kMaxCandidates = 10000;

// Shared by the whole process and atomic, so a hook set on one thread can be read by a Commit on
// another.
std::atomic<CReplacingFile::BeforeReplaceHook> gBeforeReplace{nullptr};

// Callers may pass no exception object, in which case the cause is dropped and only their FALSE
// tells of the failure.
void reportInto(CFileException* error, int errnoValue, const CString& name) {
    if (!error) return;
    error->m_cause = CFileException::ErrnoToException(errnoValue);
    error->m_lOsError = errnoValue;
    error->m_strFileName = name;
}

}  // namespace

CReplacingFile::~CReplacingFile() {
    Discard();
}

// Hands back the hook that was set before, so that a caller can put it back afterwards; null
// switches the call off.
CReplacingFile::BeforeReplaceHook CReplacingFile::SetBeforeReplaceHook(BeforeReplaceHook hook) {
    return gBeforeReplace.exchange(hook);
}

BOOL CReplacingFile::Create(const CString& target, CFileException* error, mode_t mode) {
    // An object may be used again: a rewrite still pending from an earlier Create is dropped here,
    // its temporary file included.
    Discard();
    if (target.IsEmpty()) {
        reportInto(error, ENOENT, target);
        return FALSE;
    }
    const std::string targetPath = ToUtf8(target);
    struct stat info;
    // Only a regular file passes on its permissions; for a missing target, or one that is
    // something else, the caller's mode stands.
    const bool replacesFile = ::stat(targetPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    if (replacesFile) mode = info.st_mode & 07777;

    // For "a.ini" the names tried are "a.ini.tmp", "a.ini.tmp1", "a.ini.tmp2" and so on. Only
    // EEXIST leads to the next name; any other error, such as a missing folder, would meet every
    // candidate alike and ends the search.
    for (int number = 0; number < kMaxCandidates; ++number) {
        CString candidate = target + u".tmp";
        if (number > 0) candidate.AppendFormat(u"%d", number);
        const std::string path = ToUtf8(candidate);
        int fd;
        do {
            fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            reportInto(error, errno, candidate);
            return FALSE;
        }
        // The umask applies to a new file; an existing target's mode is taken over whole.
        if (replacesFile) ::fchmod(fd, mode);
        // From here the CFile base owns the descriptor. m_temporary is set only once the file is
        // really ours, because removeTemporary unlinks whatever it names.
        m_hFile = handleOf(fd);
        m_bCloseOnDelete = TRUE;
        m_strFileName = absoluteFilePath(candidate);
        m_target = target;
        m_temporary = candidate;
        return TRUE;
    }
    reportInto(error, EEXIST, target);
    return FALSE;
}

void CReplacingFile::Commit() {
    // An empty m_temporary means that Create has not succeeded, or that the rewrite was already
    // committed or discarded.
    if (m_temporary.IsEmpty()) AfxThrowFileException(CFileException::invalidFile, EBADF, m_target);
    try {
        // The content has to be out before the rename; otherwise a crash could leave the target's
        // name on an incomplete file.
        Flush();
        Close();
    } catch (CException*) {
        Discard();
        throw;
    }
    if (BeforeReplaceHook hook = gBeforeReplace.load()) hook(m_temporary, m_target);
    const std::string from = ToUtf8(m_temporary);
    const std::string to = ToUtf8(m_target);
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        // Both are saved first: Discard empties m_target, and its own system calls may overwrite
        // errno.
        const int error = errno;
        const CString target = m_target;
        Discard();
        AfxThrowFileException(CFileException::ErrnoToException(error), error, target);
    }
    // The rename itself is made durable with the folder that holds it.
    const int slash = m_target.ReverseFind(u'/');
    // "/etc/a.ini" gives "/etc", "/a.ini" gives "/", and a bare "a.ini" gives ".".
    const std::string folder = slash < 0 ? std::string(".") : slash == 0 ? std::string("/") : ToUtf8(m_target.Left(slash));
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The rename has already happened, so a folder that cannot be opened is not reported as a
    // failure.
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    // With the name gone, the Discard in the destructor finds nothing to unlink.
    m_temporary.Empty();
    m_target.Empty();
}

void CReplacingFile::Discard() {
    // The file is closed before its name is removed. Calling this again, or without any Create,
    // removes nothing, since the name is then empty.
    Abort();
    removeTemporary();
    m_target.Empty();
}

void CReplacingFile::removeTemporary() {
    if (m_temporary.IsEmpty()) return;
    ::unlink(ToUtf8(m_temporary).c_str());
    m_temporary.Empty();
}
