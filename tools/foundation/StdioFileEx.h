#pragma once
// CStdioFileEx: the system's text file. It reads UTF-16 files that begin with the byte-order
// mark FF FE and 8-bit files in a code page (the ANSI code page, Windows-1252, unless told
// otherwise), and writes either form; lines always travel as UTF-16 text.
//
// Opening for reading in text mode probes the file for the mark. Lines come back without
// their line end ("\r\n", or one "\r" or "\n" at the end). An 8-bit line longer than 4095
// bytes comes in pieces of at most 4095 bytes; in UTF-8 a piece may take up to 3 more bytes
// so that no character is cut. The class adds no line ends when writing.
#include <cstdio>

#include "platform/core/StdioFile.h"
#include "platform/core/WideScan.h"
#include "platform/core/WinTypes.h"

// Open flag of this class: write UTF-16 (with the byte-order mark first in the file).
inline constexpr UINT CSTDIOFILEEX_WRITE_UNICODE = 0x10000000;

class CStdioFileEx : public CStdioFile {
    DECLARE_DYNAMIC(CStdioFileEx)
public:
    CStdioFileEx();
    // Opens the file or throws its CFileException*.
    CStdioFileEx(LPCTSTR lpszFileName, UINT nOpenFlags);

    BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr) override;
    // The next line without its line end; FALSE at the end of the file.
    BOOL ReadString(CString& rString) override;
    using CStdioFile::ReadString;
    // Writes the text in the file's encoding; characters the code page cannot express are
    // written as "#".
    void WriteString(LPCTSTR lpsz) override;

    // fwscanf_s of the stream with the first `count` destinations (of the bytes of an 8-bit
    // file); a count above 10 scans nothing and returns 0.
    template <typename... Args>
    int FScanfS(int count, const char16_t* format, Args... args) {
        const ScanArg packed[] = {ScanArg(args)..., ScanArg()};
        return FScanfSPacked(count, format, packed, static_cast<int>(sizeof...(Args)));
    }
    virtual int FScanfSPacked(int count, const char16_t* format, const ScanArg* args, int available);

    // Reads and drops up to `count` lines, from the start of the file when fromCurrent is 0.
    void SkipLines(UINT count, UINT fromCurrent);
    // Characters in the file: UTF-16 units without the mark, or bytes; 0 when closed.
    UINT64 GetCharCount();
    // The code page of 8-bit content; an unknown one raises CInvalidArgException and the
    // code page stays.
    void SetCodePage(UINT codePage);
    UINT GetCodePage() const { return m_nFileCodePage; }
    bool IsFileUnicodeText() const { return m_bIsUnicodeText; }
    int CheckCarriageReturn() { return 0; }

    // Whether the file begins with the byte-order mark FF FE; false when it cannot be read.
    static bool IsFileUnicode(const CString& path);
    static UINT GetCurrentLocaleCodePage();
    // Converts the null-terminated source into target (room for targetChars units, null
    // included; it is zeroed first); code page -1 is the ANSI one. The units written without
    // the null; 0 when a pointer is null, the code page is unknown or the text does not fit.
    static int GetUnicodeStringFromMultiByteString(const char* source, char16_t* target, int targetChars, int codePage);
    // The reverse, into targetBytes bytes; the bytes written without the null, or 0.
    static int GetMultiByteStringFromUnicodeString(const char16_t* source, char* target, int targetBytes, int codePage);
    // The bytes the conversion needs, null included; 0 for a null source or unknown code page.
    static int GetRequiredMultiByteLengthForUnicodeString(const char16_t* source, int codePage);

protected:
    // The flag adjustment of every open: a text file opened only to be read that begins
    // with the mark is read as UTF-16 and in binary. Stores and answers the flags.
    UINT ProcessFlags(const CString& path, UINT& flags);

    bool m_bIsUnicodeText;
    UINT m_nFlags;
    UINT m_nFileCodePage;

private:
    // Puts the stream into reading, so that the C stream calls below may follow a write.
    void turnToReading();
    int nextByte();
    BOOL readUnicodeLine(CString& line);
    BOOL readEightBitLine(CString& line);
};
