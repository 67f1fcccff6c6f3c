// The property bag: records back to back in one malloc'ed block, found by linear scans
// (bags hold few records). SetCustom is the one writer; a value that keeps its size stays
// in place, any other is removed and appended, so record order is the order of first
// insertion. The links are addresses and are rebuilt from the sizes whenever the block moves.
#include "tools/foundation/CustomData.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TextCodec.h"
#include "tools/foundation/CustomDataRecord.h"
#include "tools/foundation/HashMap.h"

using namespace customdata_record;

// Stores typed values under numeric ids in one block and reads them back by id. The setters write
// through SetCustom, which overwrites a record of the same size or removes and appends it; the
// fixed-size getters go through GetCustom, while texts, lists and nested bags locate the record by
// id and interpret its bytes by kind. m_block, m_size and m_stringMarker change together: a bag
// without records has a null block and size 0. Whatever replaces, shifts or grows the block must
// finish with UpdateDataPointers, because links carried along with the bytes are stale.
static_assert(sizeof(int) == 4 && sizeof(float) == 4 && sizeof(LONG) == 4, "4-byte bag values");
// Links are kept in 8 bytes and SetPtr stores the pointer itself, so pointers must be 64 bits
// wide.
static_assert(sizeof(LONGLONG) == 8 && sizeof(double) == 8 && sizeof(void*) == 8, "8-byte bag values");

namespace {

constexpr UINT kMaxBlockSize = 0xFFFFFFFFu;

// A well-formed raw block: every record lies inside the block with a non-zero size, the
// records end exactly at the block's end, and only the last link is zero.
bool isWellFormedBlock(const BYTE* block, UINT size) {
    // The offset is 64 bits wide so that adding a header and a record size near 4 GB cannot wrap.
    // It never passes size, which keeps the subtractions below from going negative.
    std::uint64_t at = 0;
    for (;;) {
        if (size - at < CCustomData::kRecordHeaderSize) return false;
        const std::uint64_t link = loadLink(block + at + kLinkOffset);
        const UINT recordSize = loadUInt(block + at + kSizeOffset);
        if (recordSize == 0 || recordSize > size - at - CCustomData::kRecordHeaderSize) return false;
        const std::uint64_t next = at + CCustomData::kRecordHeaderSize + recordSize;
        const bool last = next == size;
        // The link is tested for zero or non-zero and never followed. A single int record takes 20
        // + 4 = 24 bytes, so in a 24-byte block it is the last one and its link must be 0.
        if (last != (link == 0)) return false;
        if (last) return true;
        at = next;
    }
}

// The text of `count` UTF-16 units, up to the first 0.
std::u16string unitsUpToNull(const BYTE* data, UINT count) {
    std::u16string units(count, u'\0');
    // Copied out bytewise because the record may start at an odd address, where reading char16_t
    // directly is not allowed.
    std::memcpy(units.data(), data, size_t(count) * 2);
    const size_t end = units.find(u'\0');
    if (end != std::u16string::npos) units.resize(end);
    return units;
}

// The bytes up to the first 0.
std::string bytesUpToNull(const BYTE* data, UINT count) {
    const void* zero = std::memchr(data, 0, count);
    // Without a terminator the whole record is the text, so the read never runs into the next
    // record.
    const size_t length = zero ? size_t(static_cast<const BYTE*>(zero) - data) : count;
    return std::string(reinterpret_cast<const char*>(data), length);
}

}  // namespace

// --- whole bag ---------------------------------------------------------------------------

CCustomData::CCustomData(const CCustomData& other) { Assign(other); }

// This bag starts out empty from its member defaults, so the swap leaves other empty.
CCustomData::CCustomData(CCustomData&& other) noexcept { Swap(other); }

CCustomData& CCustomData::operator=(const CCustomData& other) {
    if (this != &other) Assign(other);
    return *this;
}

CCustomData& CCustomData::operator=(CCustomData&& other) noexcept {
    if (this != &other) {
        // Emptied before the swap so that other ends up empty instead of holding this bag's old
        // records.
        RemoveAll();
        Swap(other);
    }
    return *this;
}

CCustomData::~CCustomData() { std::free(m_block); }

void CCustomData::Assign(const CCustomData& other) {
    if (!other.m_block) {
        RemoveAll();
        return;
    }
    // The new block is allocated before the old one is freed, so a failed allocation throws with
    // this bag unchanged.
    BYTE* copy = static_cast<BYTE*>(std::malloc(other.m_size));
    if (!copy) AfxThrowMemoryException();
    std::memcpy(copy, other.m_block, other.m_size);
    std::free(m_block);
    m_block = copy;
    m_size = other.m_size;
    m_stringMarker = other.m_stringMarker;
    // The copied links still point into the other bag's block until they are rebuilt here.
    UpdateDataPointers();
}

void CCustomData::Swap(CCustomData& other) noexcept {
    std::swap(m_block, other.m_block);
    std::swap(m_size, other.m_size);
    std::swap(m_stringMarker, other.m_stringMarker);
    // The links are addresses inside the blocks, which did not move.
}

CCustomData* CCustomData::Copy() const { return m_block ? new CCustomData(*this) : nullptr; }

void CCustomData::RemoveAll() {
    std::free(m_block);
    m_block = nullptr;
    m_size = 0;
    // The marker goes with the records: removing the last record also returns the bag to the
    // current form.
    m_stringMarker = 0;
}

const void* CCustomData::GetData(UINT& size) const {
    size = m_size;
    return m_block;
}

int CCustomData::SetData(const void* block, UINT size) {
    if (!block || size == 0) {
        RemoveAll();
        return 1;
    }
    const BYTE* bytes = static_cast<const BYTE*>(block);
    // Checked before anything is changed, because every later scan steps by the stored sizes
    // without testing them again.
    if (!isWellFormedBlock(bytes, size)) return 0;
    BYTE* copy = static_cast<BYTE*>(std::malloc(size));
    if (!copy) return 0;
    std::memcpy(copy, bytes, size);  // block may be our own: copied before it is freed
    std::free(m_block);
    m_block = copy;
    m_size = size;
    m_stringMarker = 0;
    // The links that came with the block are addresses in its former place; they are replaced
    // before anyone can use them.
    UpdateDataPointers();
    return 1;
}

// Records are matched by id through an index of this bag, so bags filled in a different order can
// still be equal. Each record of other must have a record here with the same size and bytes.
int CCustomData::IsEqual(const CCustomData& other) const {
    UINT records = 0;
    for (UINT at = 0; at < m_size; at += kRecordHeaderSize + loadUInt(m_block + at + kSizeOffset)) ++records;
    // id -> offset of its first record in this bag
    CHashMap<UINT, UINT, UINT> index(records);
    for (UINT at = 0; at < m_size; at += kRecordHeaderSize + loadUInt(m_block + at + kSizeOffset)) {
        const UINT id = loadUInt(m_block + at + kIdOffset);
        // Keeps the first record of a repeated id, the same one FindRecord would answer.
        if (!index.IsFound(id)) index.Insert(id, at);
    }
    UINT otherRecords = 0;
    for (UINT at = 0; at < other.m_size;) {
        const BYTE* record = other.m_block + at;
        const UINT size = loadUInt(record + kSizeOffset);
        UINT mine = 0;
        if (!index.Find(loadUInt(record + kIdOffset), mine)) return 0;
        if (loadUInt(m_block + mine + kSizeOffset) != size) return 0;
        if (std::memcmp(m_block + mine + kDataOffset, record + kDataOffset, size) != 0) return 0;
        ++otherRecords;
        at += kRecordHeaderSize + size;
    }
    return index.GetCount() == otherRecords ? 1 : 0;
}

// --- records -----------------------------------------------------------------------------

UINT CCustomData::FindRecord(UINT id) const {
    // The scan steps by header plus data size and does not use the links. It ends because sizes
    // are never 0 and the records fill the block exactly.
    for (UINT at = 0; at < m_size; at += kRecordHeaderSize + loadUInt(m_block + at + kSizeOffset))
        if (loadUInt(m_block + at + kIdOffset) == id) return at;
    return kNoRecord;
}

UINT CCustomData::FindRecord(UINT id, UINT size) const {
    for (UINT at = 0; at < m_size;) {
        const UINT recordSize = loadUInt(m_block + at + kSizeOffset);
        // A record with the right id but another size is passed over, so the search can still
        // reach a later record with the same id in a received block.
        if (recordSize == size && loadUInt(m_block + at + kIdOffset) == id) return at;
        at += kRecordHeaderSize + recordSize;
    }
    return kNoRecord;
}

BYTE* CCustomData::UpdateDataPointers() {
    if (!m_block) return nullptr;
    UINT at = 0;
    for (;;) {
        const UINT next = at + kRecordHeaderSize + loadUInt(m_block + at + kSizeOffset);
        // Two int records make a 48-byte block: the first has next = 24 and links to block + 24,
        // the second has next = 48 and gets link 0.
        if (next >= m_size) {
            storeLink(m_block + at + kLinkOffset, 0);
            return m_block + at;
        }
        storeLink(m_block + at + kLinkOffset, reinterpret_cast<std::uintptr_t>(m_block + next));
        at = next;
    }
}

int CCustomData::HasData(UINT id) const { return FindRecord(id) != kNoRecord; }

UINT CCustomData::GetDataSize(UINT id) const {
    const UINT at = FindRecord(id);
    return at == kNoRecord ? 0 : loadUInt(m_block + at + kSizeOffset);
}

UINT CCustomData::GetDataKindOf(UINT id) const {
    const UINT at = FindRecord(id);
    return at == kNoRecord ? 0 : loadUInt(m_block + at + kKindOffset);
}

void* CCustomData::GetCustomPtr(UINT id) {
    const UINT at = FindRecord(id);
    // Records follow one another without padding, so the address may be unaligned for the value's
    // type; copy the bytes with memcpy rather than dereferencing a typed pointer.
    return at == kNoRecord ? nullptr : m_block + at + kDataOffset;
}

const void* CCustomData::GetCustomPtr(UINT id) const {
    const UINT at = FindRecord(id);
    return at == kNoRecord ? nullptr : m_block + at + kDataOffset;
}

void CCustomData::RemoveCustom(UINT id) {
    const UINT at = FindRecord(id);
    if (at == kNoRecord) return;
    const UINT length = kRecordHeaderSize + loadUInt(m_block + at + kSizeOffset);
    // The only record is removed through RemoveAll, which gives the null block of an empty bag and
    // avoids a realloc to size 0.
    if (length == m_size) {
        RemoveAll();
        return;
    }
    // Source and target can overlap, hence memmove. Removing the first of two 24-byte records
    // moves 48 - 0 - 24 = 24 bytes down to offset 0.
    std::memmove(m_block + at, m_block + at + length, m_size - at - length);
    m_size -= length;
    // A shrink that fails leaves the larger block, which still holds every record.
    if (BYTE* shrunk = static_cast<BYTE*>(std::realloc(m_block, m_size))) m_block = shrunk;
    // Needed even when realloc kept the address: the later records have shifted, and the record
    // now at the end may still carry a link.
    UpdateDataPointers();
}

int CCustomData::ChangeID(UINT from, UINT to) {
    // Tested first so that a missing source does not cost the caller the record stored under the
    // target id.
    if (FindRecord(from) == kNoRecord) return 0;
    // Without this return the loop below would remove the very record that is to be renamed.
    if (from == to) return 1;
    while (FindRecord(to) != kNoRecord) RemoveCustom(to);  // a received block may repeat an id
    // The record is searched again because the removals may have shifted it or moved the block.
    storeUInt(m_block + FindRecord(from) + kIdOffset, to);
    return 1;
}

int CCustomData::ReplaceCustom(UINT id, const void* data, UINT size, UINT kind) {
    if (size == 0) return 0;
    const UINT at = FindRecord(id, size);
    if (at == kNoRecord) return 0;
    // The kind is overwritten too, so a float stored over an int of the same id stays in place and
    // changes its kind to 'FLOA'.
    storeUInt(m_block + at + kKindOffset, kind);
    std::memmove(m_block + at + kDataOffset, data, size);  // data may be the record itself
    return 1;
}

int CCustomData::SetCustom(UINT id, const void* data, UINT size, UINT kind) {
    if (ReplaceCustom(id, data, size, kind)) return 1;
    // Data that lies inside this bag moves with the block: keep a copy of it first.
    std::string kept;
    const BYTE* bytes = static_cast<const BYTE*>(data);
    if (size != 0 && m_block && bytes >= m_block && bytes < m_block + m_size) {
        // RemoveCustom below may shift the bytes or free the block, and realloc may move it, so
        // the final memcpy would otherwise read from the wrong place.
        kept.assign(reinterpret_cast<const char*>(bytes), size);
        bytes = reinterpret_cast<const BYTE*>(kept.data());
    }
    // Comes before the size test, which is how a size of 0 serves as a removal. It also means that
    // when one of the later steps fails, the old value is already gone.
    RemoveCustom(id);
    if (size == 0) return 0;
    // Summed in 64 bits because the total must still fit the 32-bit m_size.
    if (std::uint64_t(m_size) + kRecordHeaderSize + size > kMaxBlockSize) return 0;
    const UINT at = m_size;
    // For an empty bag m_block is null and realloc acts as malloc; a first int record asks for 0 +
    // 20 + 4 = 24 bytes.
    BYTE* grown = static_cast<BYTE*>(std::realloc(m_block, size_t(at) + kRecordHeaderSize + size));
    if (!grown) return 0;  // the old block and its records are intact
    m_block = grown;
    m_size = at + kRecordHeaderSize + size;
    BYTE* record = m_block + at;
    storeLink(record + kLinkOffset, 0);
    storeUInt(record + kIdOffset, id);
    storeUInt(record + kSizeOffset, size);
    storeUInt(record + kKindOffset, kind);
    std::memcpy(record + kDataOffset, bytes, size);
    // The record that was last until now still has link 0 and must be made to point to the new
    // one.
    UpdateDataPointers();
    return 1;
}

UINT CCustomData::GetCustom(UINT id, void* buffer, UINT size) const {
    const UINT at = FindRecord(id, size);
    if (at == kNoRecord) return 0;
    std::memcpy(buffer, m_block + at + kDataOffset, size);
    // The caller tells success by a non-zero kind, so a record of kind 0 fills the buffer and yet
    // counts as not found.
    return loadUInt(m_block + at + kKindOffset);
}

// --- typed values ------------------------------------------------------------------------

#define ZENTRIM_BAG_VALUE(Name, Type, Kind)                                   \
    void CCustomData::Set##Name(UINT id, Type value) { SetCustom(id, &value, sizeof(Type), Kind); } \
    int CCustomData::Get##Name(UINT id, Type& value, Type defaultValue) const { \
        Type read;                                                            \
        if (GetCustom(id, &read, sizeof(Type)) != 0) {                        \
            value = read;                                                     \
            return 1;                                                         \
        }                                                                     \
        value = defaultValue;                                                 \
        return 0;                                                             \
    }

// Each use defines a setter and its getter. The getter reads into a local because GetCustom may
// fill the buffer and still report nothing. The lookup goes by id and size alone: after
// SetFloat(7, 1.0f), GetInt(7) gives the raw bits 0x3F800000, which is 1065353216.
ZENTRIM_BAG_VALUE(Int, int, CUSTOMDATA_INT)
ZENTRIM_BAG_VALUE(UInt, UINT, CUSTOMDATA_UINT)
ZENTRIM_BAG_VALUE(Long, LONG, CUSTOMDATA_LONG)
ZENTRIM_BAG_VALUE(ULong, ULONG, CUSTOMDATA_ULONG)
ZENTRIM_BAG_VALUE(Bool, BOOL, CUSTOMDATA_BOOL)
ZENTRIM_BAG_VALUE(Float, float, CUSTOMDATA_FLOAT)
ZENTRIM_BAG_VALUE(LongLong, LONGLONG, CUSTOMDATA_LONGLONG)
ZENTRIM_BAG_VALUE(ULongLong, ULONGLONG, CUSTOMDATA_ULONGLONG)
ZENTRIM_BAG_VALUE(Double, double, CUSTOMDATA_DOUBLE)

#undef ZENTRIM_BAG_VALUE

void CCustomData::SetPtr(UINT id, void* value) { SetCustom(id, &value, sizeof value, CUSTOMDATA_PTR); }

// The record holds the address alone: removing it or freeing the bag does not touch the object it
// points to.
int CCustomData::GetPtr(UINT id, void*& value) const {
    void* read;
    if (GetCustom(id, &read, sizeof read) != 0) {
        value = read;
        return 1;
    }
    value = nullptr;
    return 0;
}

void CCustomData::SetBinary(UINT id, const void* data, UINT size) { SetCustom(id, data, size, CUSTOMDATA_BINARY); }

int CCustomData::GetBinary(UINT id, void* buffer, UINT size) const { return GetCustom(id, buffer, size) != 0 ? 1 : 0; }

// --- texts -------------------------------------------------------------------------------

void CCustomData::SetString(UINT id, const CString& text) {
    const std::u16string& units = text.Units();
    // The terminator is counted, so "abc" takes (3 + 1) * 2 = 8 data bytes. An empty text still
    // takes 2 and is stored as a record, not removed.
    const std::uint64_t size = (std::uint64_t(units.size()) + 1) * 2;
    // The limit is tested before the size is narrowed to UINT; a text over it leaves any earlier
    // record in place.
    if (size > kMaxBlockSize - kRecordHeaderSize) return;
    SetCustom(id, units.c_str(), UINT(size), CUSTOMDATA_UNICODE);
}

void CCustomData::SetStringA(UINT id, const CStringA& text) {
    const std::string& bytes = text.Bytes();
    const std::uint64_t size = std::uint64_t(bytes.size()) + 1;
    if (size > kMaxBlockSize - kRecordHeaderSize) return;
    SetCustom(id, bytes.c_str(), UINT(size), CUSTOMDATA_ANSI);
}

namespace {

// Bytes per character of an untyped record, after the string marker of its bag; 0 in the
// current form, whose untyped records hold no text.
UINT untypedTextWidth(UINT marker) { return marker == 1 ? 2 : marker == 2 ? 1 : 0; }

// Bytes per character of a text record, 0 when the record holds no text this bag can read.
UINT textWidth(UINT kind, UINT marker) {
    switch (kind) {
    case CUSTOMDATA_UNICODE: return 2;
    case CUSTOMDATA_ANSI: return 1;
    case CUSTOMDATA_UNTYPED: return untypedTextWidth(marker);
    default: return 0;
    }
}

// The same for a record of texts.
UINT textListWidth(UINT kind, UINT marker) {
    switch (kind) {
    case CUSTOMDATA_USTRINGS: return 2;
    case CUSTOMDATA_ASTRINGS: return 1;
    case CUSTOMDATA_UNTYPED: return untypedTextWidth(marker);
    default: return 0;
    }
}

}  // namespace

int CCustomData::GetString(UINT id, CString& text, const CString& defaultText) const {
    // The search is by id alone, since the length of a stored text is not known beforehand.
    const UINT at = FindRecord(id);
    if (at == kNoRecord) {
        text = defaultText;
        return 0;
    }
    const BYTE* data = m_block + at + kDataOffset;
    const UINT size = loadUInt(m_block + at + kSizeOffset);
    switch (textWidth(loadUInt(m_block + at + kKindOffset), m_stringMarker)) {
    // Halving the size drops an odd last byte, so a record of 7 bytes is read as 3 units.
    case 2: text = CString(unitsUpToNull(data, size / 2)); break;
    case 1: text = FromAnsi(bytesUpToNull(data, size)); break;
    default: text = defaultText; break;
    }
    return 1;
}

int CCustomData::GetStringA(UINT id, CStringA& text, const CStringA& defaultText) const {
    const UINT at = FindRecord(id);
    if (at == kNoRecord) {
        text = defaultText;
        return 0;
    }
    const BYTE* data = m_block + at + kDataOffset;
    const UINT size = loadUInt(m_block + at + kSizeOffset);
    switch (textWidth(loadUInt(m_block + at + kKindOffset), m_stringMarker)) {
    case 2: text = CStringA(Utf16ToCp1252(unitsUpToNull(data, size / 2))); break;
    case 1: text = CStringA(bytesUpToNull(data, size)); break;
    default: text = defaultText; break;
    }
    return 1;
}

// --- nested bags -------------------------------------------------------------------------

void CCustomData::SetCustomData(UINT id, const CCustomData& nested) {
    UINT size = 0;
    // The image gets its own allocation before this bag is changed, so nested may be this bag
    // itself.
    BYTE* blob = RawFromCustomData(nested, size);
    SetCustom(id, blob, size, CUSTOMDATA_NESTED);  // no blob: the id is removed
    std::free(blob);
}

int CCustomData::GetCustomData(UINT id, CCustomData& nested) const {
    // Built aside, so that nested may be this bag itself.
    CCustomData rebuilt;
    int result = 0;
    const UINT at = FindRecord(id);
    if (at != kNoRecord) {
        const BYTE* data = m_block + at + kDataOffset;
        const UINT size = loadUInt(m_block + at + kSizeOffset);
        const UINT kind = loadUInt(m_block + at + kKindOffset);
        if (kind == CUSTOMDATA_NESTED) {
            result = CustomDataFromRaw(rebuilt, data, size);
        } else if (kind == CUSTOMDATA_UNTYPED) {
            result = ConvertPreviousData(rebuilt, data, size);
            // The converted records are untyped as well, and their texts can be read only with the
            // marker of the bag they came from.
            if (result && rebuilt.HasData()) rebuilt.m_stringMarker = m_stringMarker;
        }
        // A conversion that failed midway must not hand out some of its records.
        if (!result) rebuilt.RemoveAll();
    }
    // Reached on failure too, so the caller's bag is emptied when the record is absent or
    // unreadable.
    nested = std::move(rebuilt);
    return result;
}

void CCustomData::SetCustomClass(UINT id, const CCustomDataClass& object) {
    CCustomData values;
    object.StoreToCustomData(values);
    SetCustomData(id, values);
}

int CCustomData::GetCustomClass(UINT id, CCustomDataClass& object) const {
    CCustomData values;
    // An object that stored nothing left no record, so reading it back ends here with its
    // defaults.
    if (!GetCustomData(id, values)) {
        object.ResetToDefault();
        return 0;
    }
    return object.LoadFromCustomData(values);
}

// --- merging -----------------------------------------------------------------------------

void CCustomData::Copy(const CCustomData* source, UINT mode) {
    if (!source || (mode & (COPY_KEEP_EXISTING | COPY_RECORDS)) == 0) return;
    if (source == this) return;  // every record would be written over itself
    for (UINT at = 0; at < source->m_size;) {
        const BYTE* record = source->m_block + at;
        const UINT id = loadUInt(record + kIdOffset);
        const UINT size = loadUInt(record + kSizeOffset);
        const UINT kind = loadUInt(record + kKindOffset);
        // Advanced before the branches below, since two of them continue with the next record.
        at += kRecordHeaderSize + size;
        // Tests the bag as it is filled: when source repeats an id, its first record stays in this
        // mode, while in plain copy mode each later one replaces it.
        if ((mode & COPY_KEEP_EXISTING) && HasData(id)) continue;
        if (kind != CUSTOMDATA_UNTYPED) {
            SetCustom(id, record + kDataOffset, size, kind);
            continue;
        }
        // An untyped value takes the kind of the value it replaces; without one it can be
        // read only where the text width is the same, and stays untyped there.
        const UINT existing = GetDataKindOf(id);
        // When this bag has no value and the markers differ, neither branch applies and the record
        // is left out.
        if (existing != 0)
            SetCustom(id, record + kDataOffset, size, existing);
        else if (m_stringMarker == source->m_stringMarker)
            SetCustom(id, record + kDataOffset, size, CUSTOMDATA_UNTYPED);
    }
}

void CCustomData::CopyIDList(const CCustomData* source, std::initializer_list<UINT> ids) {
    if (!source || source == this) return;
    for (UINT id : ids) {
        if (id == 0) break;
        const UINT at = source->FindRecord(id);
        if (at == kNoRecord) continue;
        const BYTE* record = source->m_block + at;
        SetCustom(id, record + kDataOffset, loadUInt(record + kSizeOffset), loadUInt(record + kKindOffset));
    }
}

void CCustomData::AddToCustomData(UINT id, const CCustomData& source, int keepExisting) {
    CCustomData nested;
    // The result is not needed: an absent or unreadable record gives an empty bag, and the merge
    // then starts from nothing.
    GetCustomData(id, nested);
    nested.Copy(&source, keepExisting ? (COPY_KEEP_EXISTING | COPY_RECORDS) : COPY_RECORDS);
    SetCustomData(id, nested);
}

// --- text lists --------------------------------------------------------------------------

int CCustomData::GetStrings(UINT id, std::vector<CString>& texts) const {
    const UINT at = FindRecord(id);
    if (at == kNoRecord) return 0;
    const BYTE* data = m_block + at + kDataOffset;
    const UINT size = loadUInt(m_block + at + kSizeOffset);
    const UINT width = textListWidth(loadUInt(m_block + at + kKindOffset), m_stringMarker);
    if (width == 0) return 0;

    // Every terminator completes a text; characters after the last one are dropped.
    const size_t first = texts.size();
    // With 16-bit units a, b, 0, c, 0 the loop finds zeros at 2 and 4 and adds "ab" and "c". Two
    // zeros in a row give an empty text.
    if (width == 2) {
        std::u16string all(size / 2, u'\0');
        std::memcpy(all.data(), data, size_t(size / 2) * 2);
        for (size_t start = 0, zero; (zero = all.find(u'\0', start)) != std::u16string::npos; start = zero + 1)
            texts.emplace_back(std::u16string_view(all).substr(start, zero - start));
    } else {
        const std::string_view all(reinterpret_cast<const char*>(data), size);
        for (size_t start = 0, zero; (zero = all.find('\0', start)) != std::string_view::npos; start = zero + 1)
            texts.push_back(FromAnsi(all.substr(start, zero - start)));
    }
    // Counts just the texts added here, because the vector may have held others before.
    return int(texts.size() - first);
}

void CCustomData::SetStrings(UINT id, const std::vector<CString>& texts) {
    std::uint64_t size = 0;
    // Each text counts at least its terminator, so the total is 0 only for an empty list. The
    // texts "a" and "bc" need (1 + 1) * 2 + (2 + 1) * 2 = 10 bytes.
    for (const CString& text : texts) size += (std::uint64_t(text.GetLength()) + 1) * 2;
    if (size == 0 || size > kMaxBlockSize - kRecordHeaderSize) {
        RemoveCustom(id);
        return;
    }
    std::u16string joined;
    joined.reserve(size / 2);
    for (const CString& text : texts) {
        // The terminators are the sole separators, so a text that contains a 0 itself is read back
        // as two.
        joined += text.Units();
        joined += u'\0';
    }
    SetCustom(id, joined.data(), UINT(size), CUSTOMDATA_USTRINGS);
}

void CCustomData::SetStringArray(UINT id, const CStringArray& texts) {
    std::vector<CString> all;
    all.reserve(size_t(texts.GetSize()));
    for (INT_PTR i = 0; i < texts.GetSize(); ++i) all.push_back(texts.GetAt(i));
    SetStrings(id, all);
}

void CCustomData::SetStringList(UINT id, const CStringList& texts) {
    std::vector<CString> all;
    // GetNext returns the current text and moves pos on; pos becomes null after the tail, which
    // ends the loop.
    for (POSITION pos = texts.GetHeadPosition(); pos;) all.push_back(texts.GetNext(pos));
    SetStrings(id, all);
}

int CCustomData::GetStringArray(UINT id, CStringArray& texts) const {
    std::vector<CString> found;
    GetStrings(id, found);
    // Emptied whether or not a record was found, so old entries never mix with the result.
    texts.RemoveAll();
    for (const CString& text : found) texts.Add(text);
    return int(texts.GetSize());
}

int CCustomData::GetStringList(UINT id, CStringList& texts) const {
    std::vector<CString> found;
    GetStrings(id, found);
    texts.RemoveAll();
    for (const CString& text : found) texts.AddTail(text);
    return int(texts.GetCount());
}
