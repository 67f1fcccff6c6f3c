// Buffered files through C streams, over the descriptor that CFile opened.
#include "platform/core/StdioFile.h"

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/core/Exceptions.h"
#include "platform/core/TextCodec.h"

// Lays a C stream over the descriptor that CFile opens and sends reading, writing and positioning
// through it. Once Open succeeds the stream owns the descriptor, so Close and Abort let fclose
// release it and reset the handle themselves. Reads and writes first pass through prepareFor,
// which remembers the last direction and repositions the stream when it changes. Stream errors are
// cleared and thrown as file exceptions, while Abort and the destructor drop a failed last write
// silently.
IMPLEMENT_DYNAMIC(CStdioFile, CFile)

namespace {

// The stream mode that matches the open flags (see the class comment on appending).
const char* streamMode(UINT flags) {
    // The low two bits hold the access mode.
    const UINT access = flags & 3;
    const bool create = (flags & CFile::modeCreate) != 0;
    // With modeCreate, only modeNoTruncate asks for appending; without it, write-only access does.
    // So read-write gives "r+b" alone, "w+b" with modeCreate and "a+b" with both flags. fdopen
    // itself never truncates, whichever mode it is given.
    const bool append = create ? (flags & CFile::modeNoTruncate) != 0 : access == CFile::modeWrite;
    if (access == CFile::modeRead) return "rb";
    if (access == CFile::modeWrite) return append ? "ab" : "wb";
    return append ? "a+b" : create ? "w+b" : "r+b";
}

}  // namespace

CStdioFile::CStdioFile() : m_pStream(nullptr) {}

CStdioFile::CStdioFile(FILE* pOpenStream) : m_pStream(pOpenStream) {
    if (pOpenStream) m_hFile = handleOf(::fileno(pOpenStream));
    // Makes the destructor and Abort leave the caller's stream open. Close does not look at this
    // flag and closes the stream regardless.
    m_bCloseOnDelete = FALSE;
}

CStdioFile::CStdioFile(LPCTSTR lpszFileName, UINT nOpenFlags) : m_pStream(nullptr) {
    CFileException error;
    if (!Open(lpszFileName, nOpenFlags, &error))
        AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

CStdioFile::~CStdioFile() {
    // Any failure to write the last buffered bytes is lost here, since a destructor should not
    // throw.
    if (m_pStream && m_bCloseOnDelete) CStdioFile::Abort();
    // Never let the base close a descriptor that belonged to the stream.
    m_pStream = nullptr;
    m_hFile = INVALID_HANDLE_VALUE;
    // getline allocates this buffer with malloc, so it is released with free; null is fine when no
    // line was read.
    std::free(m_lineBuffer);
}

BOOL CStdioFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
    // Reopening drops the earlier stream without reporting a failed flush.
    if (m_pStream) Abort();
    if (!CFile::Open(lpszFileName, nOpenFlags & ~typeText, pError)) return FALSE;
    // On success the stream takes over the descriptor. On failure the descriptor still belongs to
    // the base, which has to close it.
    m_pStream = ::fdopen(descriptor(), streamMode(nOpenFlags));
    if (!m_pStream) {
        // Saved first, because closing the descriptor may change errno.
        const int error = errno;
        CFile::Abort();
        if (pError) {
            pError->m_cause = CFileException::ErrnoToException(error);
            pError->m_lOsError = error;
            pError->m_strFileName = lpszFileName;
        }
        return FALSE;
    }
    m_direction = Direction::none;
    return TRUE;
}

void CStdioFile::checkStream() const {
    if (!m_pStream) throwCause(CFileException::invalidFile, EBADF);
}

void CStdioFile::throwStreamError() {
    // EIO stands in when the library set no errno. Callers zero errno before the operation so that
    // an old value is not reported.
    const int error = errno ? errno : EIO;
    ::clearerr(m_pStream);
    throwCause(CFileException::ErrnoToException(error), error);
}

void CStdioFile::prepareFor(Direction direction) {
    checkStream();
    // C requires a positioning call between reading and writing on one stream. Moving by 0 meets
    // that rule and keeps the position; two reads followed by a write cost one such call. If it
    // fails, the old direction stays recorded and the next call tries again.
    if (m_direction != Direction::none && m_direction != direction && ::fseeko(m_pStream, 0, SEEK_CUR) != 0)
        throwStreamError();
    m_direction = direction;
}

void CStdioFile::WriteString(LPCTSTR lpsz) {
    if (!lpsz) AfxThrowInvalidArgException();
    prepareFor(Direction::writing);
    const std::string bytes = Utf16ToCp1252(std::u16string_view(lpsz));
    errno = 0;
    // No newline is added. A short count from fwrite always means an error.
    if (::fwrite(bytes.data(), 1, bytes.size(), m_pStream) != bytes.size()) throwStreamError();
}

LPTSTR CStdioFile::ReadString(LPTSTR lpsz, UINT nMax) {
    if (!lpsz || nMax == 0) AfxThrowInvalidArgException();
    prepareFor(Direction::reading);
    UINT count = 0;
    bool atEnd = false;
    errno = 0;
    // Keeps one unit for the null: with nMax 4 the line "abcd\n" comes back as "abc" and then
    // "d\n". With nMax 1 nothing is read and the result is an empty string, not null.
    while (count + 1 < nMax) {
        const int ch = ::getc(m_pStream);
        if (ch == EOF) {
            if (::ferror(m_pStream)) throwStreamError();
            atEnd = true;
            break;
        }
        lpsz[count++] = Cp1252ToUnit(static_cast<unsigned char>(ch));
        if (ch == '\n') break;
    }
    lpsz[count] = 0;
    // A last line without "\n" is still returned; null comes on the next call, when nothing at all
    // could be read.
    return count == 0 && atEnd ? nullptr : lpsz;
}

BOOL CStdioFile::ReadString(CString& rString) {
    prepareFor(Direction::reading);
    rString.Empty();
    errno = 0;
    // getline enlarges the buffer as needed, and it is kept for the following lines.
    const ssize_t length = ::getline(&m_lineBuffer, &m_lineCapacity, m_pStream);
    // getline gives -1 both at the end and on an error; ferror tells them apart.
    if (length < 0) {
        if (::ferror(m_pStream)) throwStreamError();
        return FALSE;
    }
    size_t kept = static_cast<size_t>(length);
    // A blank line has length 1 and becomes an empty string with TRUE, so callers can tell it from
    // the end of the file.
    if (kept > 0 && m_lineBuffer[kept - 1] == '\n') --kept;
    rString = FromAnsi(std::string_view(m_lineBuffer, kept));
    return TRUE;
}

UINT CStdioFile::Read(void* lpBuf, UINT nCount) {
    prepareFor(Direction::reading);
    if (nCount == 0) return 0;
    errno = 0;
    const size_t got = ::fread(lpBuf, 1, nCount, m_pStream);
    // A short count without an error is the end of the file, and the caller gets the smaller
    // number.
    if (got < nCount && ::ferror(m_pStream)) throwStreamError();
    return static_cast<UINT>(got);
}

void CStdioFile::Write(const void* lpBuf, UINT nCount) {
    prepareFor(Direction::writing);
    if (nCount == 0) return;
    errno = 0;
    if (::fwrite(lpBuf, 1, nCount, m_pStream) != nCount) throwStreamError();
}

ULONGLONG CStdioFile::Seek(LONGLONG lOff, UINT nFrom) {
    checkStream();
    if (nFrom > end) AfxThrowInvalidArgException();
    const int whence = nFrom == begin ? SEEK_SET : nFrom == current ? SEEK_CUR : SEEK_END;
    if (::fseeko(m_pStream, static_cast<off_t>(lOff), whence) != 0) {
        const int error = errno;
        ::clearerr(m_pStream);
        // EINVAL here usually means a position before the start of the file, so it is reported as
        // a bad seek.
        throwCause(error == EINVAL ? CFileException::badSeek : CFileException::ErrnoToException(error), error);
    }
    // After a seek either direction may follow, so prepareFor need not seek again.
    m_direction = Direction::none;
    return GetPosition();
}

ULONGLONG CStdioFile::GetPosition() const {
    checkStream();
    const off_t position = ::ftello(m_pStream);
    if (position < 0) throwErrno();
    return static_cast<ULONGLONG>(position);
}

ULONGLONG CStdioFile::GetLength() const {
    checkStream();
    const off_t here = ::ftello(m_pStream);
    off_t length = -1;
    // Seeking to the end first writes out buffered output, so those bytes are counted. The
    // position is then restored, and failing to restore it counts as an error.
    if (here >= 0 && ::fseeko(m_pStream, 0, SEEK_END) == 0) {
        length = ::ftello(m_pStream);
        if (::fseeko(m_pStream, here, SEEK_SET) != 0) length = -1;
    }
    if (length < 0) throwErrno();
    return static_cast<ULONGLONG>(length);
}

void CStdioFile::SetLength(ULONGLONG dwNewLen) {
    checkStream();
    // Bytes left in the buffer would otherwise be written after the cut and could lengthen the
    // file again.
    if (::fflush(m_pStream) != 0) throwStreamError();
    if (::ftruncate(::fileno(m_pStream), static_cast<off_t>(dwNewLen)) != 0) throwErrno();
}

void CStdioFile::Flush() {
    if (m_pStream && ::fflush(m_pStream) != 0) throwStreamError();
}

void CStdioFile::Close() {
    int error = 0;
    errno = 0;
    // fclose writes the remaining bytes, so a full disk may show up only here. The stream is gone
    // even when this fails, which is why the state is reset before the exception is thrown.
    if (m_pStream && ::fclose(m_pStream) != 0) error = errno ? errno : EIO;
    m_pStream = nullptr;
    m_hFile = INVALID_HANDLE_VALUE;
    m_bCloseOnDelete = FALSE;
    m_direction = Direction::none;
    // Kept for the exception, as the member is cleared next.
    const CString name = m_strFileName;
    m_strFileName.Empty();
    if (error) AfxThrowFileException(CFileException::ErrnoToException(error), error, name);
}

void CStdioFile::Abort() {
    // The result is ignored on purpose of the quiet contract; a stream owned by the caller is only
    // detached.
    if (m_pStream && m_bCloseOnDelete) ::fclose(m_pStream);
    m_pStream = nullptr;
    m_hFile = INVALID_HANDLE_VALUE;
    m_bCloseOnDelete = FALSE;
    m_direction = Direction::none;
    m_strFileName.Empty();
}
