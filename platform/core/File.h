#pragma once
// CFile: a file on disk, opened with the system's open flags, read and written unbuffered.
//
// Paths are CString and cross to the operating system as UTF-8; GetFilePath gives the
// absolute form of the path that was opened. The sharing flags are kept among the system's
// own file objects through advisory locks: an exclusive open (shareExclusive, and
// shareCompat, which has always meant exclusive) or a shareDenyRead open takes the file
// alone, every other open shares it, and an open that meets a conflicting one fails with
// sharingViolation before it changes the file. Text and binary type flags are accepted and
// change nothing here: no newline translation is ever done.
//
// Failures raise CFileException* (Open reports into the caller's exception object instead).
#include "platform/core/Object.h"
#include "platform/core/String.h"
#include "platform/core/Time.h"
#include "platform/core/WinTypes.h"

class CFileException;

// What GetStatus tells of a file. m_ctime is the creation time where the file system keeps
// one, else the last write.
struct CFileStatus {
    CTime m_ctime;
    CTime m_mtime;
    CTime m_atime;
    ULONGLONG m_size;
    BYTE m_attribute;   // CFile::Attribute bits
    BYTE _m_padding;
    TCHAR m_szFullName[MAX_PATH];
};

class CFile : public CObject {
    DECLARE_DYNAMIC(CFile)
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };
    enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };
    // File attributes; hidden marks names that begin with a dot.
    enum Attribute : BYTE { normal = 0x00, readOnly = 0x01, hidden = 0x02, system = 0x04, volume = 0x08, directory = 0x10, archive = 0x20 };

    static const HANDLE hFileNull;

    CFile();
    // Opens the file or throws its CFileException*.
    CFile(LPCTSTR lpszFileName, UINT nOpenFlags);
    // Closes the file when this object opened it, quietly: call Close to learn of a failure.
    ~CFile() override;

    // FALSE on failure, with the cause, the errno value and the name given in *pError.
    virtual BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);

    // The bytes actually read: fewer than asked only at the end of the file.
    virtual UINT Read(void* lpBuf, UINT nCount);
    virtual void Write(const void* lpBuf, UINT nCount);
    virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetLength() const;
    virtual void SetLength(ULONGLONG dwNewLen);
    virtual ULONGLONG GetPosition() const;
    // Writes the file's data through to the disk.
    virtual void Flush();
    virtual void Close();
    // Closes without reporting errors.
    virtual void Abort();

    virtual CString GetFileName() const;    // name with extension
    virtual CString GetFileTitle() const;   // name without its extension
    virtual CString GetFilePath() const;    // absolute path
    virtual void SetFilePath(LPCTSTR lpszNewName);

    // FALSE when the file cannot be asked (or its absolute path does not fit m_szFullName).
    BOOL GetStatus(CFileStatus& rStatus) const;
    static BOOL GetStatus(LPCTSTR lpszFileName, CFileStatus& rStatus);

    // Renames a file; fails (accessDenied) when the new name exists.
    static void Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName);
    // Deletes a file (not a folder).
    static void Remove(LPCTSTR lpszFileName);

    // The descriptor of the open file as a handle value; hFileNull when closed.
    HANDLE m_hFile;
    BOOL m_bCloseOnDelete;

protected:
    int descriptor() const;
    // The handle value that m_hFile holds for an open descriptor.
    static HANDLE handleOf(int fd);
    // Raises the file exception of the current errno, naming this file.
    [[noreturn]] void throwErrno() const;
    [[noreturn]] void throwCause(int cause, LONG osError) const;

    CString m_strFileName;

private:
    // Raises invalidFile when no descriptor is open.
    void checkOpen() const;
};

// The absolute, lexically normalised form of a path ("." and ".." resolved as text, links
// not followed), as files and searches keep it.
CString absoluteFilePath(const CString& path);
