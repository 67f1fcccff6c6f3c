// The system's text file: the byte-order-mark probe, UTF-16 and 8-bit lines, and the
// code-page conversions of its content.
#include "tools/foundation/StdioFileEx.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/core/Exceptions.h"
#include "tools/foundation/CodePageText.h"

IMPLEMENT_DYNAMIC(CStdioFileEx, CFile)

namespace {

// The longest piece of an 8-bit line that one read returns, as the buffer of 4096 bytes
// with its terminator allows.
constexpr size_t kLinePieceBytes = 4095;
constexpr char kReplacement = '#';
constexpr BYTE kMark[2] = {0xFF, 0xFE};

// How many continuation bytes the UTF-8 sequence that ends the bytes still lacks.
size_t missingContinuationBytes(const char* bytes, size_t count) {
    for (size_t back = 1; back <= 3 && back <= count; ++back) {
        const unsigned char byte = static_cast<unsigned char>(bytes[count - back]);
        if (byte < 0x80) return 0;
        if (byte >= 0xC0) {
            const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
            return length > back ? length - back : 0;
        }
    }
    return 0;
}

// Removes "\r\n", or a single "\r" or "\n", from the end of a line.
void removeLineEnd(std::u16string& line) {
    const size_t n = line.size();
    if (n > 1 && line[n - 2] == u'\r' && line[n - 1] == u'\n')
        line.resize(n - 2);
    else if (n > 0 && (line[n - 1] == u'\r' || line[n - 1] == u'\n'))
        line.resize(n - 1);
}

}  // namespace

CStdioFileEx::CStdioFileEx() : m_bIsUnicodeText(false), m_nFlags(0), m_nFileCodePage(kAnsiCodePage) {}

CStdioFileEx::CStdioFileEx(LPCTSTR lpszFileName, UINT nOpenFlags) : CStdioFileEx() {
    ProcessFlags(CString(lpszFileName), nOpenFlags);
    CFileException error;
    if (!CStdioFile::Open(lpszFileName, nOpenFlags & ~CSTDIOFILEEX_WRITE_UNICODE, &error))
        AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

BOOL CStdioFileEx::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
    ProcessFlags(CString(lpszFileName), nOpenFlags);
    return CStdioFile::Open(lpszFileName, nOpenFlags & ~CSTDIOFILEEX_WRITE_UNICODE, pError);
}

UINT CStdioFileEx::ProcessFlags(const CString& path, UINT& flags) {
    m_bIsUnicodeText = false;
    if ((flags & typeText) && !(flags & modeCreate) && !(flags & modeWrite) && IsFileUnicode(path)) {
        m_bIsUnicodeText = true;
        flags = (flags ^ typeText) | typeBinary;
    }
    m_nFlags = flags;
    return flags;
}

bool CStdioFileEx::IsFileUnicode(const CString& path) {
    // Shared with everyone, so that the probe never stands in the way of another open.
    CFile file;
    CFileException error;
    if (!file.Open(path, modeRead | typeBinary | shareDenyNone, &error)) return false;
    BYTE head[2] = {0, 0};
    try {
        if (file.Read(head, 2) != 2) return false;
    } catch (CException* e) {
        e->Delete();
        return false;
    }
    return head[0] == kMark[0] && head[1] == kMark[1];
}

void CStdioFileEx::turnToReading() {
    BYTE none;
    CStdioFile::Read(&none, 0);
}

// The next byte of the stream, EOF at its end; a read error raises the file exception.
int CStdioFileEx::nextByte() {
    errno = 0;
    const int ch = std::getc(m_pStream);
    if (ch == EOF && std::ferror(m_pStream)) {
        const int error = errno ? errno : EIO;
        std::clearerr(m_pStream);
        AfxThrowFileException(CFileException::ErrnoToException(error), error, m_strFileName);
    }
    return ch;
}

BOOL CStdioFileEx::ReadString(CString& rString) {
    turnToReading();
    return m_bIsUnicodeText ? readUnicodeLine(rString) : readEightBitLine(rString);
}

BOOL CStdioFileEx::readUnicodeLine(CString& line) {
    if (GetPosition() == 0) {
        // The mark; a file cut shorter than it since the probe holds no line.
        if (nextByte() == EOF || nextByte() == EOF) return FALSE;
    }
    std::u16string units;
    bool readSome = false;
    for (;;) {
        const int low = nextByte();
        if (low == EOF) break;
        readSome = true;
        const int high = nextByte();
        if (high == EOF) {
            // An odd byte at the end is no whole character: it is shown as the replacement
            // character instead of being dropped unseen.
            units.push_back(u'\uFFFD');
            break;
        }
        const char16_t unit = static_cast<char16_t>(low | (high << 8));
        units.push_back(unit);
        if (unit == u'\n') break;
    }
    if (!readSome) return FALSE;
    removeLineEnd(units);
    line = CString(std::move(units));
    return TRUE;
}

BOOL CStdioFileEx::readEightBitLine(CString& line) {
    // The piece, up to 3 bytes that complete a UTF-8 character, the line end that follows a
    // full piece, and the terminator.
    char bytes[kLinePieceBytes + 6];
    size_t count = 0;
    bool ended = false;
    while (count < kLinePieceBytes) {
        const int ch = nextByte();
        if (ch == EOF) break;
        bytes[count++] = static_cast<char>(ch);
        if (ch == '\n') {
            ended = true;
            break;
        }
    }
    if (count == 0) return FALSE;
    if (!ended && count == kLinePieceBytes) {
        if (m_nFileCodePage == CP_UTF8) {
            for (size_t missing = missingContinuationBytes(bytes, count); missing > 0; --missing) {
                const int ch = nextByte();
                if (ch == EOF) break;
                if ((ch & 0xC0) != 0x80) {
                    std::ungetc(ch, m_pStream);
                    break;
                }
                bytes[count++] = static_cast<char>(ch);
            }
        }
        // A line that fills the piece exactly ends here, instead of leaving its line end
        // behind as an empty line of its own.
        const int next = nextByte();
        if (next == '\n') {
            bytes[count++] = '\n';
        } else if (next == '\r') {
            bytes[count++] = '\r';
            const int after = nextByte();
            if (after == '\n')
                bytes[count++] = '\n';
            else if (after != EOF)
                std::ungetc(after, m_pStream);
        } else if (next != EOF) {
            std::ungetc(next, m_pStream);
        }
    }
    bytes[count] = 0;

    // The text converts up to its first null byte, as a terminated string does.
    std::u16string text;
    codePageDecode(std::string_view(bytes, std::strlen(bytes)), static_cast<int>(m_nFileCodePage), text);
    removeLineEnd(text);
    // A line that converts to no characters is an empty line, never the previous one.
    line = CString(std::move(text));
    return TRUE;
}

void CStdioFileEx::WriteString(LPCTSTR lpsz) {
    if (!lpsz) AfxThrowInvalidArgException();
    const std::u16string_view text(lpsz);
    if (m_nFlags & CSTDIOFILEEX_WRITE_UNICODE) {
        if (GetPosition() == 0) Write(kMark, sizeof kMark);
        // Little-endian units, a block at a time.
        BYTE block[1024];
        size_t done = 0;
        while (done < text.size()) {
            const size_t n = std::min(text.size() - done, sizeof block / 2);
            for (size_t i = 0; i < n; ++i) {
                block[2 * i] = static_cast<BYTE>(text[done + i] & 0xFF);
                block[2 * i + 1] = static_cast<BYTE>(text[done + i] >> 8);
            }
            Write(block, static_cast<UINT>(2 * n));
            done += n;
        }
        return;
    }
    std::string bytes;
    codePageEncode(text, static_cast<int>(m_nFileCodePage), kReplacement, bytes);
    if (!bytes.empty()) Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

int CStdioFileEx::FScanfSPacked(int count, const char16_t* format, const ScanArg* args, int available) {
    if (count > 10) return 0;
    turnToReading();
    const int used = count < 0 ? 0 : count < available ? count : available;
    return fwscanfPacked(m_pStream, format, args, used);
}

void CStdioFileEx::SkipLines(UINT count, UINT fromCurrent) {
    if (!fromCurrent) SeekToBegin();
    CString line;
    for (UINT i = 0; i < count; ++i)
        if (!ReadString(line)) break;
}

UINT64 CStdioFileEx::GetCharCount() {
    if (!m_pStream) return 0;
    const UINT64 length = GetLength();
    if (!m_bIsUnicodeText) return length;
    return length < 2 ? 0 : (length - 2) / 2;
}

void CStdioFileEx::SetCodePage(UINT codePage) {
    if (!codePageIsKnown(static_cast<int>(codePage))) AfxThrowInvalidArgException();
    m_nFileCodePage = codePage;
}

UINT CStdioFileEx::GetCurrentLocaleCodePage() { return kAnsiCodePage; }

int CStdioFileEx::GetUnicodeStringFromMultiByteString(const char* source, char16_t* target, int targetChars, int codePage) {
    if (!source || !target || targetChars < 1) return 0;
    std::memset(target, 0, sizeof(char16_t) * static_cast<size_t>(targetChars));
    try {
        std::u16string text;
        if (!codePageDecode(std::string_view(source), codePage, text)) return 0;
        if (text.size() >= static_cast<size_t>(targetChars)) return 0;
        std::memcpy(target, text.data(), sizeof(char16_t) * text.size());
        return static_cast<int>(text.size());
    } catch (...) {
        return 0;
    }
}

int CStdioFileEx::GetMultiByteStringFromUnicodeString(const char16_t* source, char* target, int targetBytes, int codePage) {
    if (!source || !target || targetBytes < 1) return 0;
    std::memset(target, 0, static_cast<size_t>(targetBytes));
    std::string bytes;
    if (!codePageEncode(std::u16string_view(source), codePage, kReplacement, bytes)) return 0;
    if (bytes.size() >= static_cast<size_t>(targetBytes)) return 0;
    std::memcpy(target, bytes.data(), bytes.size());
    return static_cast<int>(bytes.size());
}

int CStdioFileEx::GetRequiredMultiByteLengthForUnicodeString(const char16_t* source, int codePage) {
    if (!source) return 0;
    std::string bytes;
    if (!codePageEncode(std::u16string_view(source), codePage, kReplacement, bytes)) return 0;
    return static_cast<int>(bytes.size()) + 1;
}
