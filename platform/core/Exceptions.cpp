// The exception classes, their messages and the AfxThrow functions.
#include "platform/core/Exceptions.h"

#include <algorithm>
#include <cerrno>

// Carries errors from the point of failure to a handler as pointers to exception objects. An errno
// value enters through ThrowErrno or ThrowOsError, is mapped to a cause, and travels with that
// cause and the file's name. No text is composed at the throw: GetErrorMessage builds it when
// asked, from a pattern chosen by the cause or from the fixed MessageText of the simple classes.
// The handler finishes with Delete, which frees the object or leaves it alone according to the
// flag set at construction.
IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CSimpleException, CException)
IMPLEMENT_DYNAMIC(CMemoryException, CSimpleException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CSimpleException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CSimpleException)
IMPLEMENT_DYNAMIC(CUserException, CSimpleException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)

namespace {

// Copies as much of text as fits, always terminated; FALSE when nothing can be written.
BOOL copyMessage(const CString& text, LPTSTR target, UINT capacity) {
    // Ruling out a capacity of 0 here also keeps the subtraction below from wrapping round to a
    // huge unsigned length.
    if (!target || capacity == 0) return FALSE;
    // One unit is kept back for the terminator: a text of 40 units and a capacity of 10 give 9
    // units copied and the zero at index 9.
    const UINT length = std::min<UINT>(static_cast<UINT>(text.GetLength()), capacity - 1);
    for (UINT i = 0; i < length; ++i) target[i] = text.GetString()[i];
    target[length] = 0;
    return TRUE;
}

// Either pointer may be null; the other output is still reset.
void clearMessage(LPTSTR target, UINT capacity, UINT* helpContext) {
    if (target && capacity > 0) target[0] = 0;
    if (helpContext) *helpContext = 0;
}

// The message pattern with %1 replaced by the file's name.
CString withFileName(const char16_t* pattern, const CString& fileName) {
    CString text(pattern);
    text.Replace(u"%1", fileName.IsEmpty() ? u"an unnamed file" : fileName.GetString());
    return text;
}

const char16_t* fileMessagePattern(int cause) {
    switch (cause) {
    case CFileException::none: return u"No error occurred while accessing %1.";
    case CFileException::fileNotFound: return u"The file %1 could not be found.";
    case CFileException::badPath: return u"The path of %1 is not valid.";
    case CFileException::tooManyOpenFiles: return u"%1 could not be opened: too many files are open.";
    case CFileException::accessDenied: return u"Access to %1 is denied.";
    case CFileException::invalidFile: return u"%1 is not open or its handle is not valid.";
    case CFileException::removeCurrentDir: return u"%1 is the current folder and cannot be removed.";
    case CFileException::directoryFull: return u"%1 could not be created: the folder is full.";
    case CFileException::badSeek: return u"The position in %1 could not be set.";
    case CFileException::hardIO: return u"The device reported an input or output error on %1.";
    case CFileException::sharingViolation: return u"%1 is in use by another program.";
    case CFileException::lockViolation: return u"A locked region of %1 could not be accessed.";
    case CFileException::diskFull: return u"There is not enough disk space to write %1.";
    case CFileException::endOfFile: return u"The end of %1 was reached before all of it was read.";
    // genericException has no case of its own and lands here, together with numbers outside the
    // enumeration.
    default: return u"An unexpected error occurred while accessing %1.";
    }
}

const char16_t* archiveMessagePattern(int cause) {
    switch (cause) {
    case CArchiveException::none: return u"No error occurred while reading or writing %1.";
    case CArchiveException::readOnly: return u"%1 is being read and cannot be written.";
    case CArchiveException::endOfFile: return u"%1 ends before all of its data was read.";
    case CArchiveException::writeOnly: return u"%1 is being written and cannot be read.";
    case CArchiveException::badIndex: return u"%1 holds an invalid object reference.";
    case CArchiveException::badClass: return u"%1 holds an object of an unknown or unexpected type.";
    case CArchiveException::badSchema: return u"%1 holds an object of an incompatible version.";
    default: return u"An unexpected error occurred while reading or writing %1.";
    }
}

}  // namespace

// The base class has no text to offer, so it only empties the outputs; the derived classes
// override this to supply a message.
BOOL CException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
    clearMessage(lpszError, nMaxError, pnHelpContext);
    return FALSE;
}

void CException::Delete() {
    // Objects built with FALSE stay alive, as the shared static ones must. For the others the
    // pointer is dead after this call.
    if (m_bAutoDelete > 0) delete this;
}

BOOL CSimpleException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
    // Clearing comes first so that the early return below leaves an empty text, and because simple
    // exceptions have no help context to report beyond 0.
    clearMessage(lpszError, nMaxError, pnHelpContext);
    const LPCTSTR text = MessageText();
    // CUserException ends here, its text being empty, and a caller can take FALSE as the sign that
    // there is nothing to show.
    if (!text || !*text) return FALSE;
    return copyMessage(CString(text), lpszError, nMaxError);
}

LPCTSTR CMemoryException::MessageText() const { return u"There is not enough memory."; }
LPCTSTR CNotSupportedException::MessageText() const { return u"The operation is not supported."; }
LPCTSTR CInvalidArgException::MessageText() const { return u"An argument is not valid."; }
LPCTSTR CUserException::MessageText() const { return u""; }

CFileException::CFileException(int cause, LONG lOsError, LPCTSTR lpszArchiveName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszArchiveName) {}

BOOL CFileException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
    // fileNotFound, cause 2, gives 0xF1A2. The highest cause, endOfFile at 14, gives 0xF1AE, still
    // below the archive family's base of 0xF1B0. The context is stored even when there is no
    // buffer for the text and the result is FALSE.
    if (pnHelpContext) *pnHelpContext = AFX_IDP_FILE_NONE + static_cast<UINT>(m_cause);
    return copyMessage(withFileName(fileMessagePattern(m_cause), m_strFileName), lpszError, nMaxError);
}

// Many errno values fold into one cause, so the mapping can't be reversed. No value here yields
// removeCurrentDir or endOfFile; code that wants those causes has to name them itself.
int CFileException::ErrnoToException(int nErrno) {
    switch (nErrno) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
    case ETXTBSY: return accessDenied;
    case EBADF: return invalidFile;
    case EMLINK: return directoryFull;
    case ESPIPE: return badSeek;
    case EIO: return hardIO;
    case EBUSY:
    // On platforms where EAGAIN equals EWOULDBLOCK, as on Linux, a separate EAGAIN label would be
    // a duplicate and fail to compile.
    case EWOULDBLOCK: return sharingViolation;
    case EDEADLK:
    case ENOLCK: return lockViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return diskFull;
    default: return genericException;
    }
}

int CFileException::OsErrorToException(LONG lOsError) {
    return ErrnoToException(static_cast<int>(lOsError));
}

void CFileException::ThrowOsError(LONG lOsError, LPCTSTR lpszFileName) {
    // Returns normally on 0, so it can follow a call unconditionally. The raw number is kept
    // beside the cause because the cause is coarser: ENOSPC and EFBIG both become diskFull, and
    // only m_lOsError tells them apart.
    if (lOsError != 0) AfxThrowFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

void CFileException::ThrowErrno(int nErrno, LPCTSTR lpszFileName) {
    if (nErrno != 0) AfxThrowFileException(ErrnoToException(nErrno), nErrno, lpszFileName);
}

CArchiveException::CArchiveException(int cause, LPCTSTR lpszArchiveName)
    : m_cause(cause), m_strFileName(lpszArchiveName) {}

BOOL CArchiveException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
    // The same scheme as for files: badIndex, cause 5, gives 0xF1B5.
    if (pnHelpContext) *pnHelpContext = AFX_IDP_ARCH_NONE + static_cast<UINT>(m_cause);
    return copyMessage(withFileName(archiveMessagePattern(m_cause), m_strFileName), lpszError, nMaxError);
}

void AfxThrowFileException(int cause, LONG lOsError, LPCTSTR lpszFileName) {
    // What is thrown is a pointer, so a handler must catch CException* or a pointer to a class in
    // between; catching by reference does not match. Whoever catches it owns the object.
    throw new CFileException(cause, lOsError, lpszFileName);
}

void AfxThrowArchiveException(int cause, LPCTSTR lpszArchiveName) {
    throw new CArchiveException(cause, lpszArchiveName);
}

void AfxThrowMemoryException() {
    // Built on the first throw and reused by later ones, with FALSE so that Delete keeps it. Every
    // handler gets the same object, so nothing specific to one failure may be stored in it.
    static CMemoryException shared(FALSE);
    throw &shared;
}

void AfxThrowNotSupportedException() {
    static CNotSupportedException shared(FALSE);
    throw &shared;
}

void AfxThrowInvalidArgException() {
    static CInvalidArgException shared(FALSE);
    throw &shared;
}

void AfxThrowUserException() {
    // Unlike the three shared objects above, this one is new each time and built with the default
    // TRUE, so the handler's Delete frees it.
    throw new CUserException;
}
