#pragma once
// CStdioFile: a disk file read and written through a buffered C stream, with lines of 8-bit
// text in Windows-1252. No newline translation is ever done, whichever type flag is given:
// ReadString ends a line at "\n" and removes only that, so a "\r" before it stays; WriteString
// writes the text as it is. UTF-16 text files are read by the text-file class above this one.
//
// As with the C runtime's streams, a file opened for writing without modeCreate (or with
// modeCreate | modeNoTruncate) appends every write at its end.
#include <cstdio>

#include "platform/core/File.h"

class CStdioFile : public CFile {
    DECLARE_DYNAMIC(CStdioFile)
public:
    CStdioFile();
    // Works on a stream that the caller opened; it is not closed when this object goes.
    explicit CStdioFile(FILE* pOpenStream);
    // Opens the file or throws its CFileException*.
    CStdioFile(LPCTSTR lpszFileName, UINT nOpenFlags);
    // Closes the stream when this object opened it, quietly: call Close to learn whether the
    // last buffered bytes reached the file.
    ~CStdioFile() override;

    BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr) override;

    // Writes the text as Windows-1252 ('?' for characters it cannot hold).
    virtual void WriteString(LPCTSTR lpsz);
    // Reads at most nMax - 1 bytes up to and including a "\n", terminated; null at the end.
    virtual LPTSTR ReadString(LPTSTR lpsz, UINT nMax);
    // The next line without its "\n"; FALSE at the end of the file.
    virtual BOOL ReadString(CString& rString);

    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    ULONGLONG GetLength() const override;
    void SetLength(ULONGLONG dwNewLen) override;
    ULONGLONG GetPosition() const override;
    // Hands the stream's buffer to the operating system.
    void Flush() override;
    void Close() override;
    void Abort() override;

    FILE* m_pStream;

private:
    enum class Direction { none, reading, writing };
    // A C stream needs a seek between reading and writing; this keeps callers free of it.
    void prepareFor(Direction direction);
    void checkStream() const;
    [[noreturn]] void throwStreamError();

    Direction m_direction = Direction::none;
    char* m_lineBuffer = nullptr;
    size_t m_lineCapacity = 0;
};
