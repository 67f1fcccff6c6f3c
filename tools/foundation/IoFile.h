#pragma once
// IoFile: the one file object through which the libraries read and write their files. It
// opens a CStdioFileEx (text files get their encoding detected), can hold a file read in
// one piece in memory, writes typed values in little-endian order and reads and writes
// byte-reversed (big-endian) values, walks the files of a folder by a pattern, and turns a
// failed open or a file exception into the framework's standard message box.
//
// Every successful OpenFile is followed by CloseFile (or CloseAndDeleteFile); one folder
// search runs at a time and ends with FindFileClose. Binary transfers and text lines on a
// closed object raise CFileException (invalidFile).
#include <cstdio>

#include "platform/core/Exceptions.h"
#include "platform/core/File.h"
#include "platform/core/FileFind.h"
#include "platform/core/String.h"
#include "platform/core/WinTypes.h"
#include "tools/foundation/CustomMemFile.h"
#include "tools/foundation/StdioFileEx.h"

inline constexpr UINT IOFILE_SILENT = 0x1;         // no message boxes
inline constexpr UINT IOFILE_BUFFERED = 0x2;       // a file opened for reading is read whole into memory
inline constexpr UINT IOFILE_THROW_AT_END = 0x4;   // a short read throws CFileException (endOfFile)
inline constexpr UINT IOFILE_TEXT = 0x8;           // opened in text mode; else binary
inline constexpr UINT IOFILE_READING = 0x10;       // kept by OpenFile: set for reading, cleared for writing

// Files above this size are read from disk even when buffering was asked for.
inline constexpr UINT64 IOFILE_MAX_BUFFERED_LENGTH = 102400000;

class IoFile {
public:
    IoFile();                                  // silent
    explicit IoFile(UINT flags);
    IoFile(int silent, UINT flags);
    virtual ~IoFile();
    IoFile(const IoFile&) = delete;
    IoFile& operator=(const IoFile&) = delete;

    // Replaces the flags; a file or a search still held is closed first.
    void Init(UINT flags);

    // 1 on success; 0 on failure, which has been reported (unless silent).
    int OpenFile(const CString& path, int read);
    // Closes; an error of the close is reported, never thrown.
    void CloseFile();
    // CloseFile, then removes the file at the stored path.
    void CloseAndDeleteFile();
    // Drops the file objects without reporting anything.
    void DeleteFiles();

    CFile* GetCFile() const { return m_current; }
    CStdioFileEx* GetTextFile() const { return m_textFile; }
    FILE* GetFileStream() const { return m_textFile ? m_textFile->m_pStream : nullptr; }
    CFileFind* GetFileFinder() const { return m_finder; }
    const CString& GetFileName() const { return m_fileName; }
    // The folder of the stored path with its closing separator; empty when it has none.
    CString GetFilePath() const;
    // The last component of the stored path, with its extension.
    CString GetName() const;
    UINT GetFlags() const { return m_flags; }
    int IsWriting() const { return (m_flags & IOFILE_READING) ? 0 : 1; }
    int IsBinaryMode() const { return (m_flags & IOFILE_TEXT) ? 0 : 1; }

    // 1 when all bytes came; else 0, or CFileException (endOfFile) with IOFILE_THROW_AT_END.
    int FileRead(void* buffer, UINT count);
    // Reads the bytes and reverses their order.
    int FileReverseRead(void* buffer, UINT count);
    // Reads count values of size bytes and reverses each; nothing is reversed on a short read.
    int FileReverseRead(void* buffer, UINT count, UINT size);
    void FileWrite(const void* buffer, UINT count);
    // Writes the bytes in reverse order; the caller's buffer is unchanged.
    void FileReverseWrite(const void* buffer, UINT count);
    // Writes count values of size bytes, each with its bytes reversed.
    void FileReverseWrite(const void* buffer, UINT count, UINT size);
    void WriteChar(char value);
    void WriteUChar(BYTE value);
    void WriteShort(short value);
    void WriteUShort(USHORT value);
    void WriteInt(int value);
    void WriteUInt(UINT value);
    void WriteLong(LONG value);
    void WriteULong(ULONG value);
    void WriteFloat(float value);
    // Writes buffered data through when writing; nothing when reading.
    void Flush();
    // Flushes first when writing; `from` is CFile::begin, current or end. Always 1.
    int FileSeek(UINT64 offset, UINT from);
    UINT64 FileGetPosition();
    UINT64 FileGetLength();

    // Text lines through the text file (a copy in memory is not used for them).
    int ReadString(CString& line);
    void WriteString(const char16_t* text);
    int CheckCarriageReturn() { return 0; }

    // Starts a search of the folder of searchPath for its name pattern; when the name has no
    // extension, the default pattern's extension ("*.*" when the pattern is empty) is searched
    // and an entry's extension is then compared with it. 1 when an entry may follow.
    int FindFileOpen(const CString& searchPath, const CString& defaultPattern);
    // The next entry (never "." or ".."): its full path, a folder's with a closing "/", or
    // with namesOnly its bare name. exactExtension tells whether its extension is the one
    // searched for. 0 when the search is exhausted.
    int FindFileNext(CString& name, int& exactExtension, int namesOnly);
    void FindFileClose();

    // Shows the framework's message for the exception (which may be null), unless silent.
    void ReportError(CException* e);

private:
    CFile& current();
    CStdioFileEx& textFile();
    void freeMemoryFile();
    int shortRead();
    void writeLittleEndian(UINT64 value, UINT bytes);

    UINT m_flags;
    CStdioFileEx* m_textFile = nullptr;
    CCustomMemFile* m_memoryFile = nullptr;
    CFile* m_current = nullptr;
    CString m_fileName;
    CFileFind* m_finder = nullptr;
    int m_more = 0;
    CString m_findExtension;
};

// Swaps byte i with byte n - 1 - i for i below n / 2.
void ReverseBuffer(void* p, int n);
