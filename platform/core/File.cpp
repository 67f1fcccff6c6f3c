// Files on disk through POSIX descriptors, with the sharing rules kept by advisory locks.
#include "platform/core/File.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "platform/core/Exceptions.h"
#include "platform/core/TextCodec.h"

// Opens, reads, writes, sizes and renames files through POSIX calls and turns their errno values
// into file exceptions. An object holds one descriptor, kept as a handle value in m_hFile, where
// INVALID_HANDLE_VALUE means closed. Open sets the handle, the ownership flag and the absolute
// name together once its checks have passed, and Close and Abort reset all three. Transfer,
// position and length calls go through checkOpen first, so on a closed object they raise
// invalidFile. The static calls work on names alone and need no open object.
IMPLEMENT_DYNAMIC(CFile, CObject)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

namespace {

// A path without a slash gives -1 + 1 = 0, so the whole text is the name; "/a/b.txt" gives 3.
int nameStart(const CString& path) {
    return path.ReverseFind(u'/') + 1;
}

// Takes the lock that the share mode asks for; false when another open holds the file in a
// conflicting way. File systems without locks share everything.
bool lockForSharing(int fd, UINT flags) {
    // Bits 4 to 6 hold the share mode. For example modeCreate | modeReadWrite is 0x1002, which
    // masks to 0, shareCompat, and so asks for the exclusive lock.
    const UINT share = flags & 0x70;
    const bool shared = share == CFile::shareDenyWrite || share == CFile::shareDenyNone;
    int result;
    do {
        // LOCK_NB makes a conflict fail at once instead of waiting for the other holder. The lock
        // belongs to the open file itself, so a second open within this same process conflicts
        // too, and closing the descriptor gives it up.
        result = ::flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0 || errno != EWOULDBLOCK;
}

}  // namespace

CString absoluteFilePath(const CString& path) {
    // Normalising works on the text alone: "/a/b/../c" becomes "/a/c" even when b is a link. If
    // the current folder cannot be found, a relative path stays relative.
    std::filesystem::path p(ToUtf8(path));
    if (p.is_relative()) {
        std::error_code ignored;
        const std::filesystem::path here = std::filesystem::current_path(ignored);
        if (!here.empty()) p = here / p;
    }
    return FromUtf8(p.lexically_normal().string());
}

CFile::CFile() : m_hFile(INVALID_HANDLE_VALUE), m_bCloseOnDelete(FALSE) {}

CFile::CFile(LPCTSTR lpszFileName, UINT nOpenFlags) : CFile() {
    CFileException error;
    // On failure nothing is left open; the details that Open put into the local object are carried
    // into the thrown one.
    if (!Open(lpszFileName, nOpenFlags, &error))
        AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

CFile::~CFile() {
    // The qualified call names the version that runs here, since overrides in derived classes are
    // already gone during destruction. A handle stored without m_bCloseOnDelete is left open for
    // its owner.
    if (m_hFile != INVALID_HANDLE_VALUE && m_bCloseOnDelete) CFile::Abort();
}

int CFile::descriptor() const {
    return static_cast<int>(reinterpret_cast<INT_PTR>(m_hFile));
}

HANDLE CFile::handleOf(int fd) {
    // Descriptor 0 turns into a null handle value and still counts as open, so test against
    // INVALID_HANDLE_VALUE, not against null.
    return reinterpret_cast<HANDLE>(static_cast<INT_PTR>(fd));
}

void CFile::throwErrno() const {
    // Copied before any other call can overwrite errno.
    const int error = errno;
    AfxThrowFileException(CFileException::ErrnoToException(error), error, m_strFileName);
}

void CFile::throwCause(int cause, LONG osError) const {
    AfxThrowFileException(cause, osError, m_strFileName);
}

void CFile::checkOpen() const {
    if (m_hFile == INVALID_HANDLE_VALUE) throwCause(CFileException::invalidFile, EBADF);
}

BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
    // The previous file is given up before the new name is even looked at, so a failed Open leaves
    // the object closed.
    if (m_hFile != INVALID_HANDLE_VALUE) Abort();
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();

    const CString given(lpszFileName);
    auto fail = [&](int error) {
        if (pError) {
            pError->m_cause = CFileException::ErrnoToException(error);
            pError->m_lOsError = error;
            pError->m_strFileName = given;
        }
        return FALSE;
    };
    if (given.IsEmpty()) return fail(ENOENT);

    const UINT access = nOpenFlags & 3;
    // An access value of 3 falls through to read and write. O_CLOEXEC is set whether or not
    // modeNoInherit is given, so programs started by exec do not inherit the descriptor.
    int flags = (access == modeRead ? O_RDONLY : access == modeWrite ? O_WRONLY : O_RDWR) | O_CLOEXEC;
    if (nOpenFlags & modeCreate) flags |= O_CREAT;
    const std::string path = ToUtf8(given);
    int fd;
    do {
        fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return fail(errno);

    // The error arrives by value, read from errno before close runs, so close cannot replace the
    // reported cause.
    auto failClosing = [&](int error) {
        ::close(fd);
        return fail(error);
    };
    struct stat info;
    // POSIX lets a folder be opened for reading, so it has to be turned away here.
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) return failClosing(EISDIR);
    if (!lockForSharing(fd, nOpenFlags)) return failClosing(EWOULDBLOCK);
    // Truncated only once the file is ours, so that a refused open leaves it as it was.
    if ((nOpenFlags & modeCreate) && !(nOpenFlags & modeNoTruncate) && access != modeRead && ::ftruncate(fd, 0) != 0)
        return failClosing(errno);

    m_hFile = handleOf(fd);
    m_bCloseOnDelete = TRUE;
    // Made absolute now, so that a later change of the current folder does not alter what
    // GetFilePath reports.
    m_strFileName = absoluteFilePath(given);
    return TRUE;
}

UINT CFile::Read(void* lpBuf, UINT nCount) {
    checkOpen();
    BYTE* out = static_cast<BYTE*>(lpBuf);
    UINT done = 0;
    // One read may return less than asked: for 10 bytes, 4 may come first and then 6. The loop
    // goes on until the count is met or a read gives 0, the end of the file. An error after some
    // bytes still throws, with the file position already moved past them.
    while (done < nCount) {
        const ssize_t got = ::read(descriptor(), out + done, nCount - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            throwErrno();
        }
        if (got == 0) break;
        done += static_cast<UINT>(got);
    }
    return done;
}

void CFile::Write(const void* lpBuf, UINT nCount) {
    checkOpen();
    const BYTE* in = static_cast<const BYTE*>(lpBuf);
    UINT done = 0;
    while (done < nCount) {
        const ssize_t put = ::write(descriptor(), in + done, nCount - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            throwErrno();
        }
        // Without this a write that accepts nothing would repeat forever.
        if (put == 0) throwCause(CFileException::diskFull, ENOSPC);
        done += static_cast<UINT>(put);
    }
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom) {
    checkOpen();
    if (nFrom > end) AfxThrowInvalidArgException();
    const int whence = nFrom == begin ? SEEK_SET : nFrom == current ? SEEK_CUR : SEEK_END;
    const off_t position = ::lseek(descriptor(), static_cast<off_t>(lOff), whence);
    if (position < 0) {
        // Saved first, as both the choice of cause and the exception need it. EINVAL here means a
        // target before the start of the file, hence badSeek.
        const int error = errno;
        throwCause(error == EINVAL ? CFileException::badSeek : CFileException::ErrnoToException(error), error);
    }
    return static_cast<ULONGLONG>(position);
}

ULONGLONG CFile::GetLength() const {
    checkOpen();
    struct stat info;
    if (::fstat(descriptor(), &info) != 0) throwErrno();
    return static_cast<ULONGLONG>(info.st_size);
}

void CFile::SetLength(ULONGLONG dwNewLen) {
    checkOpen();
    // A larger value would turn negative in the cast to off_t. A length that passes cuts the file
    // or extends it with zero bytes, and the file position stays where it was.
    if (dwNewLen > static_cast<ULONGLONG>(std::numeric_limits<off_t>::max()))
        throwCause(CFileException::badSeek, EINVAL);
    if (::ftruncate(descriptor(), static_cast<off_t>(dwNewLen)) != 0) throwErrno();
}

ULONGLONG CFile::GetPosition() const {
    checkOpen();
    const off_t position = ::lseek(descriptor(), 0, SEEK_CUR);
    if (position < 0) throwErrno();
    return static_cast<ULONGLONG>(position);
}

void CFile::Flush() {
    // Flushing a closed object does nothing, unlike reading or writing, which raise.
    if (m_hFile == INVALID_HANDLE_VALUE) return;
    // Descriptors that cannot be synchronised (pipes, special files) have nothing to flush.
    if (::fsync(descriptor()) != 0 && errno != EINVAL && errno != EROFS) throwErrno();
}

void CFile::Close() {
    int error = 0;
    // Linux releases the descriptor even when close reports EINTR, so this counts as closed.
    // Retrying could close a descriptor that another thread has just been given.
    if (m_hFile != INVALID_HANDLE_VALUE && ::close(descriptor()) != 0 && errno != EINTR) error = errno;
    m_hFile = INVALID_HANDLE_VALUE;
    m_bCloseOnDelete = FALSE;
    if (error) {
        // The members are reset before the throw, so the object is closed even after a failure and
        // the destructor does not close twice. The name is copied first because the exception
        // needs it.
        const CString name = m_strFileName;
        m_strFileName.Empty();
        AfxThrowFileException(CFileException::ErrnoToException(error), error, name);
    }
    m_strFileName.Empty();
}

void CFile::Abort() {
    if (m_hFile != INVALID_HANDLE_VALUE) ::close(descriptor());
    m_hFile = INVALID_HANDLE_VALUE;
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
}

CString CFile::GetFileName() const {
    return m_strFileName.Mid(nameStart(m_strFileName));
}

CString CFile::GetFileTitle() const {
    const CString name = GetFileName();
    const int dot = name.ReverseFind(u'.');
    // Cuts at the last dot: "a.tar.gz" gives "a.tar", and ".profile" gives an empty title.
    return dot < 0 ? name : name.Left(dot);
}

CString CFile::GetFilePath() const {
    return m_strFileName;
}

void CFile::SetFilePath(LPCTSTR lpszNewName) {
    m_strFileName = lpszNewName;
}

namespace {

CTime timeOf(const struct statx_timestamp& stamp) {
    return CTime(static_cast<__time64_t>(stamp.tv_sec));
}

// Fills everything but the full name from the file's status; FALSE when it cannot be read.
BOOL statusOf(int folder, const char* path, int flags, const CString& name, CFileStatus& status) {
    struct statx info;
    if (::statx(folder, path, flags, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) return FALSE;
    status.m_mtime = timeOf(info.stx_mtime);
    status.m_atime = timeOf(info.stx_atime);
    // The mask tells whether the file system supplied a creation time; without that bit the field
    // holds nothing usable.
    status.m_ctime = (info.stx_mask & STATX_BTIME) ? timeOf(info.stx_btime) : status.m_mtime;
    const bool isDirectory = S_ISDIR(info.stx_mode);
    status.m_size = isDirectory ? 0 : info.stx_size;
    BYTE attributes = CFile::normal;
    if (isDirectory) attributes |= CFile::directory;
    // Looks at the owner's write permission, not at whether this process may write.
    if ((info.stx_mode & S_IWUSR) == 0) attributes |= CFile::readOnly;
    const CString base = name.Mid(nameStart(name));
    if (base.GetLength() > 0 && base[0] == u'.' && base != u"." && base != u"..") attributes |= CFile::hidden;
    status.m_attribute = attributes;
    status._m_padding = 0;
    return TRUE;
}

BOOL copyFullName(const CString& path, CFileStatus& status) {
    // The terminator needs a place too, so the longest path that fits has MAX_PATH - 1 units.
    if (path.GetLength() >= MAX_PATH) return FALSE;
    std::copy(path.GetString(), path.GetString() + path.GetLength() + 1, status.m_szFullName);
    return TRUE;
}

}  // namespace

BOOL CFile::GetStatus(CFileStatus& rStatus) const {
    if (m_hFile == INVALID_HANDLE_VALUE) return FALSE;
    // An empty path with AT_EMPTY_PATH asks about the descriptor itself, so the answer holds even
    // if the file was renamed since; the name is still the stored one.
    return copyFullName(m_strFileName, rStatus) && statusOf(descriptor(), "", AT_EMPTY_PATH, m_strFileName, rStatus);
}

BOOL CFile::GetStatus(LPCTSTR lpszFileName, CFileStatus& rStatus) {
    const CString given(lpszFileName);
    const CString path = absoluteFilePath(given);
    if (given.IsEmpty() || !copyFullName(path, rStatus)) return FALSE;
    // Asks with the name as given, because the normalised text may lead elsewhere when ".."
    // follows a link. Flags of 0 follow links to their target.
    return statusOf(AT_FDCWD, ToUtf8(given).c_str(), 0, path, rStatus);
}

void CFile::Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName) {
    const std::string from = ToUtf8(CString(lpszOldName));
    const std::string to = ToUtf8(CString(lpszNewName));
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
    int error = errno;
    if (error == EINVAL || error == ENOSYS) {
        // File systems without the no-replace rename: test, then rename.
        struct stat info;
        // lstat looks at the link itself, so a dangling link under the new name also counts as
        // existing.
        if (::lstat(to.c_str(), &info) == 0)
            error = EEXIST;
        else if (::rename(from.c_str(), to.c_str()) == 0)
            return;
        else
            error = errno;
    }
    CFileException::ThrowOsError(error, lpszOldName);
}

void CFile::Remove(LPCTSTR lpszFileName) {
    const std::string path = ToUtf8(CString(lpszFileName));
    // Removing a link deletes the link and leaves its target alone.
    if (::unlink(path.c_str()) != 0) CFileException::ThrowOsError(errno, lpszFileName);
}
