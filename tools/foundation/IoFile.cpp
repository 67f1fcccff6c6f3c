// The file object of the libraries: opening with encoding detection and optional
// whole-file buffering, typed and byte-reversed transfers, folder searches and the
// framework's error messages.
#include "tools/foundation/IoFile.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/core/Module.h"
#include "platform/core/ResourceTable.h"
#include "platform/core/UserPrompt.h"
#include "tools/foundation/FileName.h"
#include "tools/foundation/PathText.h"

namespace {

// The framework's prompts (the platform's string table).
constexpr UINT AFX_IDP_INVALID_FILENAME = 0xF100;
constexpr UINT AFX_IDP_FAILED_TO_OPEN_DOC = 0xF101;
constexpr UINT AFX_IDP_FAILED_INVALID_FORMAT = 0xF120;
constexpr UINT AFX_IDP_FAILED_INVALID_PATH = 0xF121;
constexpr UINT AFX_IDP_FAILED_DISK_FULL = 0xF122;
constexpr UINT AFX_IDP_FAILED_ACCESS_READ = 0xF123;
constexpr UINT AFX_IDP_FAILED_ACCESS_WRITE = 0xF124;

// Counts char16_t units, not bytes; ReportError passes it on as the capacity of its message array.
constexpr UINT kMessageLength = 256;

// A search path or pattern in its folder (closing separator kept), name without extension
// and extension. A path that ends with a separator or names a folder is all folder.
struct SearchParts {
    CString folder;
    CString title;
    CString extension;
};

// An empty path gives three empty parts. "dir/ab.txt" gives "dir/", "ab" and ".txt"; the extension
// keeps its dot, which FindFileOpen needs when it joins the parts again.
SearchParts splitSearchPath(const CString& searchPath) {
    SearchParts parts;
    if (searchPath.IsEmpty()) return parts;
    if (pathEndsWithSeparator(searchPath) || fileDirectoryExists(searchPath)) {
        parts.folder = searchPath;
        fileSlashTerminate(parts.folder);
        return parts;
    }
    // With no separator the index is -1, so Left(0) leaves the folder empty and Mid(0) takes the
    // whole path as the name.
    const int separator = pathLastSeparator(searchPath);
    parts.folder = searchPath.Left(separator + 1);
    const CString name = searchPath.Mid(separator + 1);
    parts.title = fileRemoveExtension(name);
    parts.extension = fileGetExtension(name);
    return parts;
}

// The prompt string of a framework id: the resource chain first, then the platform's own
// table, which is where the framework keeps these texts.
CString frameworkPrompt(UINT id) {
    CString text;
    if (AfxLoadString(id, text)) return text;
    // The address of a platform function serves only to find the module that holds the platform's
    // string table.
    const HINSTANCE platform = ModuleHandleFromAddress(reinterpret_cast<const void*>(&MessageBoxDefaultButton));
    LoadResourceString(platform, id, GetThreadUILanguage(), text);
    return text;
}

// The prompt with every "%1" replaced by the argument.
CString formatPrompt(UINT id, const CString& argument) {
    CString text = frameworkPrompt(id);
    text.Replace(u"%1", argument);
    return text;
}

}  // namespace

// For n = 4 it swaps bytes 0 and 3, then 1 and 2. With an odd n the middle byte stays, and n of 0
// or 1 changes nothing.
void ReverseBuffer(void* p, int n) {
    BYTE* bytes = static_cast<BYTE*>(p);
    for (int i = 0; i < n / 2; ++i) {
        const BYTE swapped = bytes[i];
        bytes[i] = bytes[n - 1 - i];
        bytes[n - 1 - i] = swapped;
    }
}

IoFile::IoFile() : m_flags(IOFILE_SILENT) {}

IoFile::IoFile(UINT flags) : m_flags(flags) {}

// A nonzero silent adds IOFILE_SILENT; zero leaves the flags as passed, so it does not clear that
// bit when the caller has set it.
IoFile::IoFile(int silent, UINT flags) : m_flags(silent ? flags | IOFILE_SILENT : flags) {}

// Goes through DeleteFiles, not CloseFile, so this path shows no message; callers who need to hear
// of a failed last write must call CloseFile first.
IoFile::~IoFile() {
    DeleteFiles();
    FindFileClose();
}

void IoFile::Init(UINT flags) {
    DeleteFiles();
    FindFileClose();
    m_flags = flags;
}

void IoFile::freeMemoryFile() {
    // Detach takes the block out before the object is deleted, and free matches the malloc in
    // OpenFile.
    if (!m_memoryFile) return;
    // The block is ours; nothing is written back.
    std::free(m_memoryFile->Detach());
    delete m_memoryFile;
    m_memoryFile = nullptr;
}

// m_current only points at one of the two owned objects, so it is cleared and not deleted. The
// path and flags survive, which ReportError and CloseAndDeleteFile rely on. Calling it again does
// no harm, as the pointers are null by then.
void IoFile::DeleteFiles() {
    delete m_textFile;
    m_textFile = nullptr;
    freeMemoryFile();
    m_current = nullptr;
}

// Any file still held is dropped first. The path is stored before the open is tried, so that a
// failure can be reported with it.
int IoFile::OpenFile(const CString& path, int read) {
    DeleteFiles();
    m_textFile = new CStdioFileEx;
    m_current = m_textFile;
    m_fileName = path;

    const UINT type = (m_flags & IOFILE_TEXT) ? CFile::typeText : CFile::typeBinary;
    UINT openFlags;
    if (read) {
        // Set before Open because ReportError picks its prompt by this flag, and Flush uses it to
        // decide whether there is anything to write.
        m_flags |= IOFILE_READING;
        openFlags = type | CFile::modeRead | CFile::shareDenyWrite;
    } else {
        m_flags &= ~IOFILE_READING;
        // Writing creates the file or empties an existing one, denies sharing while it is open,
        // and also allows the data to be read back.
        openFlags = type | CFile::modeCreate | CFile::shareExclusive | CFile::modeReadWrite;
    }
    CFileException error;
    if (!m_textFile->Open(path, openFlags, &error)) {
        // The objects go before the message box appears; error is a local and stays valid for the
        // report.
        DeleteFiles();
        ReportError(&error);
        return 0;
    }

    if (read && (m_flags & IOFILE_BUFFERED)) {
        try {
            const UINT64 length = m_textFile->GetLength();
            // A file of exactly 102400000 bytes is still buffered. A longer one clears the flag on
            // this object, so later opens are unbuffered too until Init sets it again. An empty
            // file asks malloc for one byte, because malloc(0) may return null and would look like
            // a lack of memory.
            if (length > IOFILE_MAX_BUFFERED_LENGTH) {
                m_flags &= ~IOFILE_BUFFERED;
            } else if (BYTE* block = static_cast<BYTE*>(std::malloc(length ? length : 1))) {
                // The copy holds what was really read, should the file have changed since
                // its length was taken.
                const UINT got = m_textFile->Read(block, static_cast<UINT>(length));
                m_memoryFile = new CCustomMemFile(CCustomMemFile::GEOMETRIC_GROWTH, 1024);
                m_memoryFile->Attach(block, got, 1024);
                // From here binary reads, seeks, positions and lengths refer to the copy, while
                // m_textFile keeps a position of its own.
                m_current = m_memoryFile;
                // Text lines still come from the file itself, from its start.
                m_textFile->SeekToBegin();
            }
            // Without memory for the copy the file is read from disk.
        } catch (CException* e) {
            // The exception is released only after ReportError has used it.
            DeleteFiles();
            ReportError(e);
            e->Delete();
            return 0;
        }
    }
    return 1;
}

void IoFile::CloseFile() {
    try {
        // Closed explicitly, so that an error of the last write reaches the user.
        if (m_textFile) m_textFile->Close();
        DeleteFiles();
    } catch (CException* e) {
        // Abort closes the file without throwing, so the clean-up after a failed close cannot
        // raise a second error.
        if (m_textFile) m_textFile->Abort();
        // Reporting may itself throw; catching that here keeps the promise that CloseFile never
        // does.
        try {
            ReportError(e);
        } catch (CException* reportError) {
            reportError->Delete();
        }
        e->Delete();
        DeleteFiles();
    }
}

// Closing comes first because the file may be open exclusively. The removal is tried even when the
// close failed, and its own failure is reported, not thrown.
void IoFile::CloseAndDeleteFile() {
    CloseFile();
    try {
        CFile::Remove(m_fileName);
    } catch (CException* e) {
        ReportError(e);
        e->Delete();
    }
}

// For "a/b.txt" the separator is at 1, so this gives "a/" and GetName gives "b.txt".
CString IoFile::GetFilePath() const { return m_fileName.Left(pathLastSeparator(m_fileName) + 1); }

CString IoFile::GetName() const { return m_fileName.Mid(pathLastSeparator(m_fileName) + 1); }

// Every binary transfer goes through here, so callers need not know whether the disk file or the
// memory copy serves them.
CFile& IoFile::current() {
    if (!m_current) AfxThrowFileException(CFileException::invalidFile, -1, m_fileName);
    return *m_current;
}

CStdioFileEx& IoFile::textFile() {
    if (!m_textFile) AfxThrowFileException(CFileException::invalidFile, -1, m_fileName);
    return *m_textFile;
}

// The single place that turns missing data into 0 or an exception, for binary reads and text lines
// alike.
int IoFile::shortRead() {
    if (m_flags & IOFILE_THROW_AT_END) AfxThrowFileException(CFileException::endOfFile, -1, nullptr);
    return 0;
}

// On a short read the bytes that did arrive are already in the buffer and the position has moved
// past them.
int IoFile::FileRead(void* buffer, UINT count) { return current().Read(buffer, count) == count ? 1 : shortRead(); }

int IoFile::FileReverseRead(void* buffer, UINT count) {
    if (!FileRead(buffer, count)) return 0;
    ReverseBuffer(buffer, static_cast<int>(count));
    return 1;
}

int IoFile::FileReverseRead(void* buffer, UINT count, UINT size) {
    // The product is taken in 64 bits: 0x40000000 values of 4 bytes make 2^32, which would wrap to
    // 0 in 32 bits. Such a request throws before anything is read.
    const UINT64 total = UINT64(count) * size;
    if (total > 0xFFFFFFFFu) AfxThrowInvalidArgException();
    if (!FileRead(buffer, static_cast<UINT>(total))) return 0;
    BYTE* bytes = static_cast<BYTE*>(buffer);
    // Each value is reversed in its own place: with count 2 and size 4, bytes 0 to 3 and then 4 to
    // 7, so the order of the values stays.
    for (UINT i = 0; i < count; ++i) ReverseBuffer(bytes + UINT64(i) * size, static_cast<int>(size));
    return 1;
}

void IoFile::FileWrite(const void* buffer, UINT count) { current().Write(buffer, count); }

void IoFile::FileReverseWrite(const void* buffer, UINT count) { FileReverseWrite(buffer, 1, count); }

void IoFile::FileReverseWrite(const void* buffer, UINT count, UINT size) {
    const UINT64 total = UINT64(count) * size;
    if (total > 0xFFFFFFFFu) AfxThrowInvalidArgException();
    // Small values (the usual case) are reversed on the stack.
    BYTE local[64];
    std::vector<BYTE> large;
    BYTE* copy = local;
    // Eight values of 8 bytes fill the 64 bytes exactly and stay on the stack; nine need 72 and go
    // to the vector.
    if (total > sizeof local) {
        large.resize(total);
        copy = large.data();
    }
    // The test keeps a null buffer away from memcpy, which does not allow one even for zero bytes.
    if (total) std::memcpy(copy, buffer, total);
    for (UINT i = 0; i < count; ++i) ReverseBuffer(copy + UINT64(i) * size, static_cast<int>(size));
    current().Write(copy, static_cast<UINT>(total));
}

// Takes at most 8 bytes, the size of out. Shifting makes the result independent of the machine's
// byte order: 0x1234 in 2 bytes is written as 34 12.
void IoFile::writeLittleEndian(UINT64 value, UINT bytes) {
    BYTE out[8];
    for (UINT i = 0; i < bytes; ++i) out[i] = static_cast<BYTE>(value >> (8 * i));
    current().Write(out, bytes);
}

void IoFile::WriteChar(char value) { writeLittleEndian(static_cast<BYTE>(value), 1); }
void IoFile::WriteUChar(BYTE value) { writeLittleEndian(value, 1); }
// Signed values pass through the unsigned type of their width: -2 becomes 0xFFFE and is written as
// FE FF.
void IoFile::WriteShort(short value) { writeLittleEndian(static_cast<USHORT>(value), 2); }
void IoFile::WriteUShort(USHORT value) { writeLittleEndian(value, 2); }
void IoFile::WriteInt(int value) { writeLittleEndian(static_cast<UINT>(value), 4); }
void IoFile::WriteUInt(UINT value) { writeLittleEndian(value, 4); }
void IoFile::WriteLong(LONG value) { writeLittleEndian(static_cast<ULONG>(value), 4); }
void IoFile::WriteULong(ULONG value) { writeLittleEndian(value, 4); }

void IoFile::WriteFloat(float value) {
    UINT bits;
    // Copies the bit pattern without converting the number: 1.0f is 0x3F800000 and is written as
    // 00 00 80 3F.
    std::memcpy(&bits, &value, sizeof bits);
    writeLittleEndian(bits, 4);
}

void IoFile::Flush() {
    // On a closed object this does nothing when the flag says reading, but throws from current()
    // when it says writing.
    if (IsWriting()) current().Flush();
}

int IoFile::FileSeek(UINT64 offset, UINT from) {
    Flush();
    // The cast lets a negative distance, passed as its unsigned equivalent, reach Seek as negative
    // for moves from the current position or the end.
    current().Seek(static_cast<LONGLONG>(offset), from);
    return 1;
}

UINT64 IoFile::FileGetPosition() {
    Flush();
    return current().GetPosition();
}

UINT64 IoFile::FileGetLength() {
    Flush();
    return current().GetLength();
}

// The end of the file counts as a short read, so a loop over lines ends with 0 or with the
// exception, depending on IOFILE_THROW_AT_END.
int IoFile::ReadString(CString& line) { return textFile().ReadString(line) ? 1 : shortRead(); }

void IoFile::WriteString(const char16_t* text) { textFile().WriteString(text); }

int IoFile::FindFileOpen(const CString& searchPath, const CString& defaultPattern) {
    const SearchParts parts = splitSearchPath(searchPath);
    // Only the extension of the default pattern is used; its folder and title play no part.
    const SearchParts pattern = splitSearchPath(defaultPattern.IsEmpty() ? CString(u"*.*") : defaultPattern);

    FindFileClose();
    m_finder = new CFileFind;
    m_more = 1;

    CString search = parts.folder + parts.title;
    if (search.Find(u'*') < 0) search += u'*';
    if (parts.extension.IsEmpty()) {
        search += pattern.extension;
        m_findExtension = pattern.extension;
    } else {
        search += parts.extension;
    }
    m_more = m_finder->FindFile(search) ? 1 : 0;
    return m_more;
}

int IoFile::FindFileNext(CString& name, int& exactExtension, int namesOnly) {
    for (;;) {
        if (!m_more || !m_finder) return 0;
        // With no extension to compare, or with ".*", every entry counts as exact.
        const bool testExtension = !m_findExtension.IsEmpty() && m_findExtension.CompareNoCase(u".*") != 0;
        exactExtension = testExtension ? 0 : 1;
        // FindNextFile loads the current entry and tells whether another follows. The last entry
        // is therefore still returned while m_more is already 0, and the next call ends the
        // search.
        m_more = m_finder->FindNextFile() ? 1 : 0;
        // Goes back to the test of m_more, so a folder that holds only the dot entries ends with
        // 0.
        if (m_finder->IsDots()) continue;

        const bool folder = m_finder->IsDirectory() != FALSE;
        if (namesOnly) {
            name = m_finder->GetFileName();
        } else {
            name = m_finder->GetFilePath();
            if (folder) name += u'/';
        }
        if (testExtension && fileGetExtension(name).CompareNoCase(m_findExtension) == 0) exactExtension = 1;
        return 1;
    }
}

void IoFile::FindFileClose() {
    delete m_finder;
    m_finder = nullptr;
    // Makes a later FindFileNext return 0 instead of using the deleted finder.
    m_more = 0;
}

void IoFile::ReportError(CException* e) {
    if (m_flags & IOFILE_SILENT) return;
    // This general prompt stands for a null exception and for types or causes not singled out
    // below; the casts of a null pointer simply give null.
    UINT id = (m_flags & IOFILE_READING) ? AFX_IDP_FAILED_TO_OPEN_DOC : AFX_IDP_INVALID_FILENAME;
    UINT helpContext = id;
    char16_t message[kMessageLength] = {};
    bool haveText = false;

    // A CUserException means the user has already been told, so no second box is shown.
    if (dynamic_cast<CUserException*>(e)) return;
    if (auto* archive = dynamic_cast<CArchiveException*>(e)) {
        switch (archive->m_cause) {
        case CArchiveException::endOfFile:
        case CArchiveException::badIndex:
        case CArchiveException::badClass:
        case CArchiveException::badSchema: id = AFX_IDP_FAILED_INVALID_FORMAT; break;
        default: break;
        }
    } else if (auto* file = dynamic_cast<CFileException*>(e)) {
        // Filled in so that the exception's own message can name the file; a name it already
        // carries is kept.
        if (file->m_strFileName.IsEmpty()) file->m_strFileName = m_fileName;
        // The exception's own text wins; the prompts chosen by cause serve only when it has none.
        haveText = file->GetErrorMessage(message, kMessageLength, &helpContext) && message[0];
        if (!haveText) {
            switch (file->m_cause) {
            case CFileException::fileNotFound:
            case CFileException::badPath: id = AFX_IDP_FAILED_INVALID_PATH; break;
            case CFileException::accessDenied:
                id = (m_flags & IOFILE_READING) ? AFX_IDP_FAILED_ACCESS_READ : AFX_IDP_FAILED_ACCESS_WRITE;
                break;
            case CFileException::diskFull: id = AFX_IDP_FAILED_DISK_FULL; break;
            default: break;
            }
        }
    }
    const CString text = haveText ? CString(message) : formatPrompt(id, m_fileName);
    AfxMessageBox(text, MB_ICONEXCLAMATION | MB_OK, helpContext);
}
