// The archive's buffer, its count and string encodings, and the tables of classes and
// objects behind back-references.
#include "platform/core/Archive.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/core/File.h"
#include "platform/core/Object.h"
#include "platform/core/TextCodec.h"

namespace {

constexpr WORD kNullTag = 0;
// Read as a tag, 0xFFFF also carries the class bit, so ReadClass sends it down the class branch
// and tells it from a known class by comparing the whole word.
constexpr WORD kNewClassTag = 0xFFFF;
constexpr WORD kClassTag = 0x8000;
// Works as an escape, so index 0x7FFF itself can't use the short form. With the class bit added it
// would also equal kNewClassTag.
constexpr WORD kBigObjectTag = 0x7FFF;
constexpr DWORD kBigClassTag = 0x80000000u;
// Keeps indexes well below kBigClassTag, so an index can't be mistaken for one with the class bit
// set.
constexpr DWORD kMaxMapCount = 0x3FFFFFFEu;
constexpr int kMinBufferSize = 16;

// A reference to an object or class stored before: its index in a 16-bit tag, or behind
// the big-object tag in 32 bits; the top bit of either marks a class.
void writeReference(CArchive& ar, DWORD index, bool isClass) {
    // Class 5 becomes the WORD 0x8005. Object 0x7FFF becomes the WORD 0x7FFF followed by the DWORD
    // 0x00007FFF.
    if (index < kBigObjectTag)
        ar << static_cast<WORD>((isClass ? kClassTag : 0) | index);
    else
        ar << kBigObjectTag << static_cast<DWORD>((isClass ? kBigClassTag : 0) | index);
}

}  // namespace

// Storing and loading must hand out indexes in the same order, because the stream doesn't carry
// the index of a new entry. The stored side is keyed by address, so an object must stay alive
// while the archive is storing; another object at a reused address would be written as a reference
// to the first.
struct CArchive::ObjectTables {
    // Storing: index of every class and object written so far.
    std::unordered_map<const void*, DWORD> stored;
    DWORD nextIndex = 1;
    // Loading: entry i is what index i names; entry 0 is the null object.
    struct Entry {
        // Holds a CRuntimeClass* or a CObject*, as isClass says. Check the flag before casting
        // back.
        void* pointer;
        bool isClass;
    };
    std::vector<Entry> loaded{Entry{nullptr, false}};
    // Versionable classes whose stored schema differs from the running one.
    std::unordered_map<const CRuntimeClass*, UINT> storedSchemas;
};

CArchive::CArchive(CFile* pFile, UINT nMode, int nBufSize, void* lpBuf)
    : m_pFile(pFile), m_nMode(nMode), m_uncaughtAtStart(std::uncaught_exceptions()) {
    if (!pFile) AfxThrowInvalidArgException();
    // The minimum of 16 bytes leaves room for the widest number (8 bytes) once the buffer is
    // emptied, which put and get rely on. An own buffer is enlarged to it, but a caller's buffer
    // can't be, so a smaller one is refused.
    if (nBufSize < kMinBufferSize) {
        if (lpBuf) AfxThrowInvalidArgException();
        nBufSize = kMinBufferSize;
    }
    m_strFileName = pFile->GetFilePath();
    m_bufSize = static_cast<UINT>(nBufSize);
    m_userBuffer = lpBuf != nullptr;
    m_bufStart = m_userBuffer ? static_cast<BYTE*>(lpBuf) : new BYTE[m_bufSize];
    m_bufCur = m_bufStart;
    // A loading archive starts with an empty window, so the first get goes to fillToLoad.
    m_bufMax = IsLoading() ? m_bufStart : m_bufStart + m_bufSize;
}

CArchive::~CArchive() noexcept(false) {
    // Comparing with the count at construction, not with zero, lets an archive that is both made
    // and destroyed during an outer unwinding still flush: 1 <= 1 closes it, 2 <= 1 doesn't.
    if (m_pFile && !(m_nMode & bNoFlushOnDelete) && std::uncaught_exceptions() <= m_uncaughtAtStart) {
        try {
            Close();
        } catch (...) {
            // Close skips its own Abort when Flush throws, so the buffer is released here before
            // the exception leaves.
            Abort();
            throw;
        }
    }
    Abort();
}

void CArchive::throwArchive(int cause) const {
    AfxThrowArchiveException(cause, m_strFileName);
}

void CArchive::checkOpen() const {
    // After Close or Abort the buffer pointers are all null, leaving no room and no data. The
    // number operators therefore reach this check through makeRoomToStore or fillToLoad before
    // they copy anything.
    if (!m_pFile) throwArchive(CArchiveException::genericException);
}

UINT CArchive::GetObjectSchema() {
    const UINT schema = m_nObjectSchema;
    // The schema can be taken once per object; a second call gets 0xFFFFFFFF.
    m_nObjectSchema = 0xFFFFFFFFu;
    return schema;
}

// ---------------------------------------------------------------- buffer

void CArchive::makeRoomToStore() {
    // Flush returns quietly without a file, and put would then copy through a null pointer, so
    // this check has to come first.
    checkOpen();
    Flush();
}

// Slides the undelivered bytes to the front and reads behind them until `needed` are there. With 3
// bytes left in a 4096-byte buffer and 8 needed, it asks the file for up to 4093 more. `needed`
// must not exceed the buffer size.
void CArchive::fillToLoad(size_t needed) {
    checkOpen();
    size_t have = static_cast<size_t>(m_bufMax - m_bufCur);
    if (have && m_bufCur != m_bufStart) std::memmove(m_bufStart, m_bufCur, have);
    m_bufCur = m_bufStart;
    m_bufMax = m_bufStart + have;
    // A read may bring fewer bytes than asked for; only 0 counts as the end of the file.
    while (have < needed) {
        const UINT got = m_pFile->Read(m_bufMax, m_bufSize - static_cast<UINT>(have));
        if (got == 0) break;
        have += got;
        m_bufMax += got;
    }
    if (have < needed) throwArchive(CArchiveException::endOfFile);
}

UINT CArchive::readFromFile(BYTE* target, UINT count) {
    UINT done = 0;
    while (done < count) {
        const UINT got = m_pFile->Read(target + done, count - done);
        if (got == 0) break;
        done += got;
    }
    return done;
}

// Delivers the buffered bytes first, then gets the rest from the file. With a 4096-byte buffer
// holding 100 bytes, a request for 5000 reads the remaining 4900 straight into the target, while a
// request for 1000 refills the buffer and takes 900 from it.
UINT CArchive::Read(void* lpBuf, UINT nMax) {
    if (!IsLoading()) throwArchive(CArchiveException::writeOnly);
    if (nMax == 0) return 0;
    checkOpen();
    BYTE* out = static_cast<BYTE*>(lpBuf);
    const UINT buffered = std::min<UINT>(nMax, static_cast<UINT>(m_bufMax - m_bufCur));
    std::memcpy(out, m_bufCur, buffered);
    m_bufCur += buffered;
    const UINT left = nMax - buffered;
    if (left == 0) return nMax;
    out += buffered;
    m_bufCur = m_bufMax = m_bufStart;
    if (left >= m_bufSize) return buffered + readFromFile(out, left);
    UINT have = 0;
    while (have < left) {
        const UINT got = m_pFile->Read(m_bufStart + have, m_bufSize - have);
        if (got == 0) break;
        have += got;
    }
    m_bufMax = m_bufStart + have;
    // At the end of the file fewer bytes than wanted may have come, and the returned count is then
    // short.
    const UINT taken = std::min(left, have);
    std::memcpy(out, m_bufCur, taken);
    m_bufCur += taken;
    return buffered + taken;
}

void CArchive::Write(const void* lpBuf, UINT nMax) {
    if (IsLoading()) throwArchive(CArchiveException::readOnly);
    if (nMax == 0) return;
    checkOpen();
    if (nMax <= static_cast<UINT>(m_bufMax - m_bufCur)) {
        std::memcpy(m_bufCur, lpBuf, nMax);
        m_bufCur += nMax;
        return;
    }
    // The pending bytes must reach the file before the new ones, or a large block written directly
    // would overtake them.
    Flush();
    // A block that would fill the whole buffer goes straight to the file, which saves a copy.
    if (nMax >= m_bufSize) {
        m_pFile->Write(lpBuf, nMax);
    } else {
        std::memcpy(m_bufCur, lpBuf, nMax);
        m_bufCur += nMax;
    }
}

void CArchive::Flush() {
    if (!m_pFile) return;
    if (IsLoading()) {
        const LONGLONG unread = m_bufMax - m_bufCur;
        m_bufCur = m_bufMax = m_bufStart;
        // The file stands behind everything read ahead, so it steps back by the undelivered part:
        // with 4096 bytes read and 100 delivered, it moves back 3996.
        if (unread) m_pFile->Seek(-unread, CFile::current);
    } else {
        const UINT pending = static_cast<UINT>(m_bufCur - m_bufStart);
        // A failed write is reported once, not again by Close or the destructor.
        m_bufCur = m_bufStart;
        if (pending) m_pFile->Write(m_bufStart, pending);
    }
}

void CArchive::Close() {
    if (!m_pFile) return;
    // If this throws, the archive stays attached to the file with an empty buffer, until Abort or
    // the destructor releases it.
    Flush();
    Abort();
}

void CArchive::Abort() {
    // A buffer passed in by the caller remains the caller's. A second Abort does no harm, since
    // the pointer is null by then.
    if (!m_userBuffer) delete[] m_bufStart;
    m_bufStart = m_bufCur = m_bufMax = nullptr;
    m_tables.reset();
    m_pFile = nullptr;
}

ULONGLONG CArchive::GetBytesLeftToLoad() const {
    if (!IsLoading() || !m_pFile) return 0;
    const ULONGLONG buffered = static_cast<ULONGLONG>(m_bufMax - m_bufCur);
    const ULONGLONG length = m_pFile->GetLength();
    const ULONGLONG position = m_pFile->GetPosition();
    // The file position already includes the read-ahead, so both parts are added: with 600 of 1000
    // bytes read and 50 of them undelivered, 450 are left. A position past the end adds 0 and
    // doesn't wrap around.
    return buffered + (length > position ? length - position : 0);
}

CArchive& CArchive::operator>>(bool& v) {
    BYTE stored = 0;
    get(stored);
    // Goes through a BYTE because copying a value other than 0 or 1 into a bool would be
    // undefined; any non-zero byte loads as true.
    v = stored != 0;
    return *this;
}

// ---------------------------------------------------------------- counts

void CArchive::WriteCount(DWORD_PTR dwCount) {
    // 0xFFFF announces the longer form, so a count of exactly 65535 already takes it: 0xFFFF, then
    // the DWORD 0x0000FFFF.
    if (dwCount < 0xFFFF) {
        *this << static_cast<WORD>(dwCount);
        return;
    }
    *this << static_cast<WORD>(0xFFFF);
    if (dwCount < 0xFFFFFFFFu) {
        *this << static_cast<DWORD>(dwCount);
        return;
    }
    *this << static_cast<DWORD>(0xFFFFFFFFu) << static_cast<ULONGLONG>(dwCount);
}

DWORD_PTR CArchive::ReadCount() {
    WORD small = 0;
    *this >> small;
    if (small != 0xFFFF) return small;
    DWORD medium = 0;
    *this >> medium;
    if (medium != 0xFFFFFFFFu) return medium;
    ULONGLONG large = 0;
    *this >> large;
    // Counts index the system's arrays, whose sizes are signed.
    if (large > static_cast<ULONGLONG>(std::numeric_limits<INT_PTR>::max()))
        throwArchive(CArchiveException::genericException);
    return large;
}

DWORD_PTR CArchive::ReadCountChecked(ULONGLONG minimumBytesEach) {
    const DWORD_PTR count = ReadCount();
    // Dividing avoids the overflow that count * minimumBytesEach could have. With 10 bytes left
    // and 4 per element, 2 elements pass and 3 raise endOfFile. A minimum of 0 turns the check
    // off.
    if (minimumBytesEach && count > GetBytesLeftToLoad() / minimumBytesEach)
        throwArchive(CArchiveException::endOfFile);
    return count;
}

// ---------------------------------------------------------------- classes and objects

CArchive::ObjectTables& CArchive::tables() {
    if (!m_tables) m_tables = std::make_unique<ObjectTables>();
    return *m_tables;
}

void CArchive::checkMapCount() const {
    // Without tables the next index is 1, since 0 stands for null.
    const size_t used = !m_tables ? 1 : IsLoading() ? m_tables->loaded.size() : m_tables->nextIndex;
    if (used >= kMaxMapCount) throwArchive(CArchiveException::badIndex);
}

void CArchive::WriteClass(const CRuntimeClass* pClassRef) {
    if (!pClassRef) AfxThrowInvalidArgException();
    // Schema 0xFFFF marks a class that can't be stored; it is refused before a tag is written.
    if (pClassRef->m_wSchema == 0xFFFFu) AfxThrowNotSupportedException();
    if (IsLoading()) throwArchive(CArchiveException::readOnly);
    checkOpen();
    ObjectTables& t = tables();
    const auto known = t.stored.find(pClassRef);
    if (known != t.stored.end()) {
        writeReference(*this, known->second, true);
        return;
    }
    *this << kNewClassTag;
    pClassRef->Store(*this);
    checkMapCount();
    // The index is assigned after the description is written, matching ReadClass, which adds its
    // entry after loading it.
    t.stored.emplace(pClassRef, t.nextIndex++);
}

void CArchive::WriteObject(const CObject* pOb) {
    if (IsLoading()) throwArchive(CArchiveException::readOnly);
    checkOpen();
    if (!pOb) {
        *this << kNullTag;
        return;
    }
    ObjectTables& t = tables();
    const auto known = t.stored.find(pOb);
    if (known != t.stored.end()) {
        writeReference(*this, known->second, false);
        return;
    }
    // The class takes its index before the object. The first object of a class gives class 1 and
    // object 2; a second one writes the tag 0x8001 and becomes object 3.
    WriteClass(pOb->GetRuntimeClass());
    checkMapCount();
    // Entered before Serialize, so an object that refers back to itself, directly or through
    // others, is written as an index and doesn't recurse without end.
    t.stored.emplace(pOb, t.nextIndex++);
    const_cast<CObject*>(pOb)->Serialize(*this);
}

CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* pClassRefRequested, UINT* pSchema, DWORD* pObTag) {
    if (!IsLoading()) throwArchive(CArchiveException::writeOnly);
    if (pClassRefRequested && pClassRefRequested->m_wSchema == 0xFFFFu) AfxThrowNotSupportedException();
    checkOpen();
    ObjectTables& t = tables();

    WORD wordTag = 0;
    *this >> wordTag;
    DWORD tag = 0;
    if (wordTag == kBigObjectTag)
        *this >> tag;
    else
        tag = (static_cast<DWORD>(wordTag & kClassTag) << 16) | (wordTag & ~kClassTag);

    // Without the class bit this is an object index, with 0 for null. ReadObject passes pObTag and
    // resolves the index itself; for a caller that wants a class it is an error.
    if (!(tag & kBigClassTag)) {
        if (!pObTag) throwArchive(CArchiveException::badIndex);
        *pObTag = tag;
        return nullptr;
    }

    CRuntimeClass* pClassRef = nullptr;
    UINT schema = 0;
    if (wordTag == kNewClassTag) {
        pClassRef = CRuntimeClass::Load(*this, &schema);
        if (!pClassRef) throwArchive(CArchiveException::badClass);
        if ((pClassRef->m_wSchema & ~VERSIONABLE_SCHEMA) != schema) {
            if (!(pClassRef->m_wSchema & VERSIONABLE_SCHEMA)) throwArchive(CArchiveException::badSchema);
            // Later references carry no schema, so the stored one is kept for them; otherwise they
            // would report the running class's schema.
            t.storedSchemas[pClassRef] = schema;
        }
        checkMapCount();
        t.loaded.push_back({pClassRef, true});
    } else {
        const DWORD index = tag & ~kBigClassTag;
        // The isClass test guards the cast below against an index that names an object.
        if (index == 0 || index >= t.loaded.size() || !t.loaded[index].isClass)
            throwArchive(CArchiveException::badIndex);
        pClassRef = static_cast<CRuntimeClass*>(t.loaded[index].pointer);
        const auto stored = t.storedSchemas.find(pClassRef);
        schema = stored != t.storedSchemas.end() ? stored->second : pClassRef->m_wSchema & ~VERSIONABLE_SCHEMA;
    }

    if (pClassRefRequested && !pClassRef->IsDerivedFrom(pClassRefRequested))
        throwArchive(CArchiveException::badClass);
    if (pSchema)
        *pSchema = schema;
    else
        m_nObjectSchema = schema;
    if (pObTag) *pObTag = tag;
    return pClassRef;
}

CObject* CArchive::ReadObject(const CRuntimeClass* pClassRefRequested) {
    if (!IsLoading()) throwArchive(CArchiveException::writeOnly);
    if (pClassRefRequested && pClassRefRequested->m_wSchema == 0xFFFFu) AfxThrowNotSupportedException();
    UINT schema = 0;
    DWORD tag = 0;
    CRuntimeClass* pClassRef = ReadClass(pClassRefRequested, &schema, &tag);
    ObjectTables& t = tables();

    if (!pClassRef) {
        // Null needs no case of its own: tag 0 finds entry 0, whose pointer is null.
        if (tag >= t.loaded.size() || t.loaded[tag].isClass) throwArchive(CArchiveException::badIndex);
        CObject* known = static_cast<CObject*>(t.loaded[tag].pointer);
        if (known && pClassRefRequested && !known->IsKindOf(pClassRefRequested))
            throwArchive(CArchiveException::badClass);
        // Repeated references yield the same pointer, so shared objects stay shared and must be
        // deleted only once.
        return known;
    }

    checkMapCount();
    const size_t slot = t.loaded.size();
    // The entry is made before Serialize, as in WriteObject, so that nested objects get matching
    // indexes and references back to this one resolve. It is addressed by slot, because nested
    // loads can reallocate the vector.
    t.loaded.push_back({nullptr, false});
    CObject* pOb = pClassRef->CreateObject();
    if (!pOb) AfxThrowMemoryException();
    t.loaded[slot].pointer = pOb;

    // Nested objects and GetObjectSchema change the member, so the enclosing object's value is
    // saved and put back on both ways out.
    const UINT savedSchema = m_nObjectSchema;
    m_nObjectSchema = schema;
    try {
        pOb->Serialize(*this);
    } catch (...) {
        // Nobody holds the half-read object yet: it goes, and later references read null.
        m_nObjectSchema = savedSchema;
        // Serialize may have closed the archive, which drops the tables, so they are checked
        // again.
        if (m_tables && slot < m_tables->loaded.size()) m_tables->loaded[slot].pointer = nullptr;
        // An exception from the destructor is swallowed so that the original one is what the
        // caller sees.
        try {
            delete pOb;
        } catch (CException* e) {
            e->Delete();
        } catch (...) {
        }
        throw;
    }
    m_nObjectSchema = savedSchema;
    return pOb;
}

void CArchive::SerializeClass(const CRuntimeClass* pClassRef) {
    if (IsStoring())
        WriteClass(pClassRef);
    else
        ReadClass(pClassRef);
}

CArchive& operator<<(CArchive& ar, const CObject* pOb) {
    ar.WriteObject(pOb);
    return ar;
}

CArchive& operator>>(CArchive& ar, CObject*& pOb) {
    // No class is requested, so an object of any loadable class is accepted; the caller has to
    // check the type.
    pOb = ar.ReadObject(nullptr);
    return ar;
}

CArchive& operator>>(CArchive& ar, const CObject*& pOb) {
    pOb = ar.ReadObject(nullptr);
    return ar;
}

// ---------------------------------------------------------------- strings

namespace {

// The length prefix of a string: units for the marked UTF-16 form (unitBytes 2), bytes of
// Windows-1252 text for the old narrow form (unitBytes 1).
ULONGLONG readStringLength(CArchive& ar, UINT& unitBytes) {
    // The bytes FF FE FF 05 read as 0xFF, the WORD 0xFFFE, then 5: five UTF-16 units. FF 00 01 has
    // no marker and means 256 bytes of narrow text. Both forms share the WORD and DWORD steps at
    // the end.
    unitBytes = 1;
    BYTE byteLength = 0;
    ar >> byteLength;
    if (byteLength < 0xFF) return byteLength;
    WORD wordLength = 0;
    ar >> wordLength;
    if (wordLength == 0xFFFE) {
        unitBytes = 2;
        ar >> byteLength;
        if (byteLength < 0xFF) return byteLength;
        ar >> wordLength;
    }
    if (wordLength < 0xFFFF) return wordLength;
    DWORD dwordLength = 0;
    ar >> dwordLength;
    // The 64-bit form announces more text than a string can hold.
    if (dwordLength == 0xFFFFFFFFu) AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
    return dwordLength;
}

}  // namespace

CArchive& operator<<(CArchive& ar, const CString& text) {
    const UINT length = static_cast<UINT>(text.GetLength());
    // The marker is written for empty text too, which is stored as FF FE FF 00.
    ar << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFE);
    if (length < 0xFF) {
        ar << static_cast<BYTE>(length);
    } else {
        ar << static_cast<BYTE>(0xFF);
        // Keeps 0xFFFE, the marker's value, out of the WORD form: 300 units are written as FF and
        // 0x012C, 65534 units as FF, 0xFFFF and a DWORD.
        if (length < 0xFFFE)
            ar << static_cast<WORD>(length);
        else
            ar << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(length);
    }
    ar.Write(text.GetString(), length * static_cast<UINT>(sizeof(char16_t)));
    return ar;
}

CArchive& operator>>(CArchive& ar, CString& text) {
    UINT unitBytes = 1;
    const ULONGLONG length = readStringLength(ar, unitBytes);
    // Computed in 64 bits, since twice a DWORD length can exceed 32.
    const ULONGLONG bytes = length * unitBytes;
    // Checked before anything is allocated: the stream must still hold the announced text.
    const ULONGLONG buffered = static_cast<ULONGLONG>(ar.m_bufMax - ar.m_bufCur);
    // Text that lies wholly in the buffer passes on the first test, without asking the file for
    // its length and position.
    if (bytes > buffered && bytes > ar.GetBytesLeftToLoad()) ar.throwArchive(CArchiveException::endOfFile);
    if (length > static_cast<ULONGLONG>(std::numeric_limits<int>::max())) ar.throwArchive(CArchiveException::genericException);

    // At most 2 * INT_MAX bytes by now, which one UINT count carries.
    auto readAll = [&ar](void* target, ULONGLONG count) {
        if (ar.Read(target, static_cast<UINT>(count)) != count) ar.throwArchive(CArchiveException::endOfFile);
    };

    if (unitBytes == 2) {
        // Read into a temporary, so `text` keeps its old value if the stream ends early.
        std::u16string units(static_cast<size_t>(length), u'\0');
        readAll(units.data(), bytes);
        text = CString(std::move(units));
    } else {
        std::string narrow(static_cast<size_t>(length), '\0');
        readAll(narrow.data(), bytes);
        text = FromAnsi(narrow);
    }
    return ar;
}
