#pragma once
// CArchive: the binary stream through which objects store themselves into a file and load
// themselves back, byte for byte in the format of the system's existing files.
//
// - Numbers are little-endian: BYTE, char and bool (0 or 1) take one byte; WORD, short and
//   char16_t two; int, UINT, LONG, DWORD and float four; double, LONGLONG and ULONGLONG eight.
// - Counts (WriteCount): a WORD below 0xFFFF; else 0xFFFF and a DWORD below 0xFFFFFFFF; else
//   0xFFFF, 0xFFFFFFFF and a QWORD.
// - CString: the marker FF FE FF, then the length in units as a BYTE below 0xFF, else FF and
//   a WORD below 0xFFFE, else FF FF FF and a DWORD; then the UTF-16LE units. Without the
//   marker the length counts bytes of Windows-1252 text (read only).
// - Objects and classes share one table of indexes starting at 1, in the order they first
//   appear (a new object's class before the object): a new class is WORD 0xFFFF, the WORD
//   schema, the WORD name length and the name; a known class is WORD 0x8000 | index; a known
//   object is WORD index; null is 0; an index of 0x7FFF or more is WORD 0x7FFF and a DWORD
//   (with 0x80000000 for a class).
//
// Loading never trusts the stream: reading past its end raises CArchiveException endOfFile,
// and a length or count is checked against the bytes that remain before anything is
// allocated for it. Errors are raised as CArchiveException* (see Exceptions.h).
#include <bit>
#include <cstring>
#include <memory>
#include <type_traits>

#include "platform/core/String.h"
#include "platform/core/WinTypes.h"

class CFile;
class CObject;
struct CRuntimeClass;

static_assert(std::endian::native == std::endian::little, "the archive format is little-endian");

class CArchive {
public:
    enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

    // The file must outlive the archive. lpBuf, when given, is used as the buffer of
    // nBufSize bytes instead of one of the archive's own.
    CArchive(CFile* pFile, UINT nMode, int nBufSize = 4096, void* lpBuf = nullptr);
    // Closes (flushes) the archive unless it was made with bNoFlushOnDelete or is destroyed
    // while an exception unwinds the stack; a failed flush is raised from here.
    ~CArchive() noexcept(false);
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return (m_nMode & load) != 0; }
    BOOL IsStoring() const { return (m_nMode & load) == 0; }
    BOOL IsByteSwapping() const { return FALSE; }
    BOOL IsBufferEmpty() const { return m_bufCur == m_bufMax; }
    CFile* GetFile() const { return m_pFile; }

    // The schema stored with the class of the object being loaded; 0xFFFFFFFF once taken.
    UINT GetObjectSchema();
    void SetObjectSchema(UINT nSchema) { m_nObjectSchema = nSchema; }

    // Reads up to nMax bytes and returns how many came; short reads are the caller's business.
    UINT Read(void* lpBuf, UINT nMax);
    void Write(const void* lpBuf, UINT nMax);
    // Storing: hands the buffered bytes to the file. Loading: gives the bytes read ahead back
    // to the file, so that its position is right behind what the archive delivered.
    void Flush();
    void Close();
    // Detaches from the file without writing anything further; never throws.
    void Abort();

    void WriteCount(DWORD_PTR dwCount);
    DWORD_PTR ReadCount();
    // ReadCount for a count of elements that each take at least minimumBytesEach bytes in the
    // stream: a count that the remaining bytes cannot hold raises endOfFile.
    DWORD_PTR ReadCountChecked(ULONGLONG minimumBytesEach);
    // Bytes a loading archive can still deliver: the buffered ones and the rest of the file.
    ULONGLONG GetBytesLeftToLoad() const;

    void WriteObject(const CObject* pOb);
    CObject* ReadObject(const CRuntimeClass* pClassRefRequested);
    void WriteClass(const CRuntimeClass* pClassRef);
    // Reads a class reference and checks it is (derived from) the requested class. With
    // pObTag, an object reference is answered with null and its tag instead of an error.
    CRuntimeClass* ReadClass(const CRuntimeClass* pClassRefRequested = nullptr, UINT* pSchema = nullptr,
                             DWORD* pObTag = nullptr);
    void SerializeClass(const CRuntimeClass* pClassRef);

    CArchive& operator<<(BYTE v) { return put(v); }
    CArchive& operator<<(char v) { return put(v); }
    CArchive& operator<<(signed char v) { return put(v); }
    CArchive& operator<<(bool v) { return put(static_cast<BYTE>(v ? 1 : 0)); }
    CArchive& operator<<(WORD v) { return put(v); }
    CArchive& operator<<(short v) { return put(v); }
    CArchive& operator<<(char16_t v) { return put(v); }
    CArchive& operator<<(int v) { return put(v); }
    CArchive& operator<<(unsigned int v) { return put(v); }
    CArchive& operator<<(long v) { return put(v); }
    CArchive& operator<<(unsigned long v) { return put(v); }
    CArchive& operator<<(long long v) { return put(v); }
    CArchive& operator<<(unsigned long long v) { return put(v); }
    CArchive& operator<<(float v) { return put(v); }
    CArchive& operator<<(double v) { return put(v); }
    // Linux wchar_t is 32-bit and never part of the data.
    CArchive& operator<<(wchar_t) = delete;
    // A pointer to anything but an object would otherwise be stored as a bool.
    template <typename T>
        requires(!std::is_base_of_v<CObject, std::remove_cv_t<T>>)
    CArchive& operator<<(T*) = delete;

    CArchive& operator>>(BYTE& v) { return get(v); }
    CArchive& operator>>(char& v) { return get(v); }
    CArchive& operator>>(signed char& v) { return get(v); }
    CArchive& operator>>(bool& v);
    CArchive& operator>>(WORD& v) { return get(v); }
    CArchive& operator>>(short& v) { return get(v); }
    CArchive& operator>>(char16_t& v) { return get(v); }
    CArchive& operator>>(int& v) { return get(v); }
    CArchive& operator>>(unsigned int& v) { return get(v); }
    CArchive& operator>>(long& v) { return get(v); }
    CArchive& operator>>(unsigned long& v) { return get(v); }
    CArchive& operator>>(long long& v) { return get(v); }
    CArchive& operator>>(unsigned long long& v) { return get(v); }
    CArchive& operator>>(float& v) { return get(v); }
    CArchive& operator>>(double& v) { return get(v); }
    CArchive& operator>>(wchar_t&) = delete;

    // The archived file's path (empty for memory files), named by the exceptions raised.
    CString m_strFileName;

private:
    struct ObjectTables;

    template <typename T>
    CArchive& put(T value) {
        if (IsLoading()) throwArchive(2 /* readOnly */);
        if (static_cast<size_t>(m_bufMax - m_bufCur) < sizeof(T)) makeRoomToStore();
        std::memcpy(m_bufCur, &value, sizeof(T));
        m_bufCur += sizeof(T);
        return *this;
    }

    template <typename T>
    CArchive& get(T& value) {
        if (!IsLoading()) throwArchive(4 /* writeOnly */);
        if (static_cast<size_t>(m_bufMax - m_bufCur) < sizeof(T)) fillToLoad(sizeof(T));
        std::memcpy(&value, m_bufCur, sizeof(T));
        m_bufCur += sizeof(T);
        return *this;
    }

    void makeRoomToStore();
    void fillToLoad(size_t needed);
    UINT readFromFile(BYTE* target, UINT count);
    void checkOpen() const;
    void checkMapCount() const;
    ObjectTables& tables();
    [[noreturn]] void throwArchive(int cause) const;

    friend CArchive& operator<<(CArchive& ar, const CString& text);
    friend CArchive& operator>>(CArchive& ar, CString& text);

    CFile* m_pFile;
    UINT m_nMode;
    UINT m_nObjectSchema = 0xFFFFFFFFu;
    // Storing: [start, cur) is waiting to be written, max ends the buffer. Loading: [cur, max)
    // has been read from the file but not yet delivered.
    BYTE* m_bufStart = nullptr;
    BYTE* m_bufCur = nullptr;
    BYTE* m_bufMax = nullptr;
    UINT m_bufSize;
    bool m_userBuffer;
    int m_uncaughtAtStart;
    std::unique_ptr<ObjectTables> m_tables;
};

CArchive& operator<<(CArchive& ar, const CObject* pOb);
CArchive& operator>>(CArchive& ar, CObject*& pOb);
CArchive& operator>>(CArchive& ar, const CObject*& pOb);

CArchive& operator<<(CArchive& ar, const CString& text);
CArchive& operator>>(CArchive& ar, CString& text);
