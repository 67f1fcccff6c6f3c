#pragma once
// CSimpleCollection: a pool of many small arrays ("slots") packed into one byte buffer, the
// storage behind the corner indices of every face list and behind the face graphs; and
// CCollectionElement, a handle onto one slot of such a pool (the base of CFace).
//
// Slot format in the buffer, also the archive format (little-endian): a header of two COUNT
// values {count, capacity}, then room for capacity values of KEY. Slots lie anywhere in the
// buffer; a slot that outgrows its room moves to the end of the used part and leaves its old
// place abandoned until the next packing. The offsets array may hold more entries than the
// slot count: those are reserved slots, laid out but not yet in use (CAssociationMap takes
// them in order).
//
// A slot's data pointer is valid only until the next operation that may relocate a slot or
// move the buffer: any growth, FreeExtra, Copy, SetSize, Serialize when storing.
//
// Values are plain bytes for every instance in the system: the buffer moves with realloc.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

#include "platform/core/Archive.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/WinTypes.h"

class CFaceList;

template <typename KEY, typename COUNT>
class CCollectionElement;

template <typename KEY, typename COUNT>
class CSimpleCollection {
    static_assert(std::is_trivially_copyable_v<KEY>, "pooled values move as bytes");
    static_assert(std::is_unsigned_v<COUNT>, "slot headers hold unsigned counts");

public:
    // Bytes of a slot header {count, capacity}.
    static constexpr UINT kHeaderSize = UINT(2 * sizeof(COUNT));
    static constexpr UINT kValueSize = UINT(sizeof(KEY));
    // The most values one slot can hold: its header stores counts as COUNT.
    static constexpr UINT kMaxSlotValues = UINT(std::numeric_limits<COUNT>::max());

    // SetSize flags.
    enum SizeFlags : UINT {
        SIZE_EMPTY_SLOTS = 1,     // new slots start with count 0
        SIZE_RESERVE_SLOTS = 2,   // discard all slots first and leave the new ones reserved
        SIZE_COUNT_NEW_ONLY = 4,  // estimate the room needed from the new slots only
        SIZE_RESIZE_KEPT = 8,     // resize every kept slot to the default capacity
    };
    // SetSlotSize flags.
    enum SlotFlags : UINT {
        SLOT_SET_COUNT = 1,       // a growing slot takes the new count
        SLOT_COMPACT_FIRST = 2,   // pack the buffer first when the growth would not fit
    };

    explicit CSimpleCollection(UINT defaultCapacity = 0) : m_defaultCapacity(defaultCapacity ? defaultCapacity : 3) {}
    CSimpleCollection(const CSimpleCollection&) = delete;
    CSimpleCollection& operator=(const CSimpleCollection&) = delete;
    virtual ~CSimpleCollection() { RemoveAll(); }

    // Construction hooks for value types that need them; plain values need none.
    virtual void DestructElements(KEY* /*values*/, int /*n*/) {}
    virtual void ConstructElements(KEY* /*values*/, int /*n*/) {}
    virtual void DestructSlots(int /*first*/, int /*n*/) {}
    virtual void ConstructSlots(int /*first*/, int /*n*/) {}
    virtual void CopyElements(KEY* destination, const KEY* source, int n) {
        if (n > 0) std::memmove(destination, source, size_t(n) * sizeof(KEY));
    }
    // Slot i receives other's values of slot i; the layouts already match (as after Copy).
    virtual void CopySlots(const CSimpleCollection& other) {
        const UINT n = std::min(m_slotCount, other.m_slotCount);
        for (UINT i = 0; i < n; ++i) {
            const UINT count = std::min(other.countOf(i), capacityOf(i));
            CopyElements(dataOf(i), other.dataOf(i), int(count));
            setCount(i, count);
        }
    }

    // Resizes the pool to `slots` slots (see SizeFlags). A default capacity of 0xFFFFFFFF
    // keeps the current one; capacities, when given, holds one capacity per new slot of a
    // fresh pool.
    void SetSize(UINT slots, UINT defaultCapacity, UINT flags, const UINT* capacities = nullptr);
    // The slot's data pointer after resizing it to n values; null when slot >= slot count.
    // A smaller n always sets the count; a larger one only makes room unless SLOT_SET_COUNT.
    KEY* SetSlotSize(UINT slot, UINT n, UINT flags);
    // Appends a value; a full slot grows by step (0 counts as 1). The new count, or 0 when
    // slot >= slot count.
    int Add(UINT slot, const KEY& value, UINT step);
    // Removes one value, moving the later ones down; the new count, 0 when nothing changed.
    int RemoveAt(UINT slot, UINT position);
    // Data pointer and count; null and 0 when the slot is empty or beyond the slot count.
    // Inline: the engine asks for the corners of a face and the faces of a point in its
    // innermost loops.
    const KEY* GetData(UINT slot, int& count) const {
        count = 0;
        if (slot >= m_slotCount) return nullptr;
        const UINT n = countOf(slot);
        if (n == 0) return nullptr;
        count = int(n);
        return dataOf(slot);
    }
    KEY* GetData(UINT slot, int& count) {
        return const_cast<KEY*>(static_cast<const CSimpleCollection*>(this)->GetData(slot, count));
    }
    // Bytes the slots need when packed; 0 without buffer.
    UINT GetTotalSize() const;
    // Packs the slots: exactly (keepSlack 0) or keeping the growth slack at the end.
    void FreeExtra(int keepSlack);
    // Takes other's layout; with empty = 0 its values too, else every slot keeps its room
    // with count 0.
    void Copy(const CSimpleCollection& other, int empty);
    // Slot count (uint32); when not 0: used size, capacity, the packed buffer, the offsets.
    // Loading checks every header and offset against the buffer read and raises
    // CArchiveException on a damaged record, leaving the pool empty.
    void Serialize(CArchive& ar);
    void RemoveAll();

    UINT GetSlotCount() const { return m_slotCount; }
    // Slots laid out, including reserved ones.
    UINT GetReservedCount() const { return UINT(m_offsets.GetSize()); }
    UINT GetUsedSize() const { return m_usedSize; }
    UINT GetCapacity() const { return m_capacity; }
    UINT GetDefaultCapacity() const { return m_defaultCapacity; }
    // Start loading a slot's offset entry, or (once that is at hand) its header and first
    // values, ahead of GetData: for walks that visit many slots spread over the pool.
    void PrefetchOffset(UINT slot) const {
        if (slot < m_slotCount) __builtin_prefetch(m_offsets.GetData() + slot);
    }
    void PrefetchSlot(UINT slot) const {
        if (slot < m_slotCount) __builtin_prefetch(headerOf(slot));
    }
    // The packed slots and the slot offsets, as memory (for paging hints).
    const void* GetBuffer() const { return m_buffer; }
    const void* GetOffsets() const { return m_offsets.GetData(); }
    // Count, capacity and header offset of a slot laid out (reserved ones included); an
    // index beyond the offsets raises CInvalidArgException.
    UINT GetSlotSize(UINT slot) const { return countOf(slot); }
    UINT GetSlotCapacity(UINT slot) const { return capacityOf(slot); }
    UINT GetSlotOffset(UINT slot) const { return m_offsets[INT_PTR(slot)]; }

    // Slack kept behind b bytes when growing: a quarter, at least one default slot.
    UINT GetSlack(UINT b) const;

private:
    friend class CCollectionElement<KEY, COUNT>;

    BYTE* headerOf(UINT slot) const { return m_buffer + m_offsets[INT_PTR(slot)]; }
    UINT countOf(UINT slot) const {
        COUNT c;
        std::memcpy(&c, headerOf(slot), sizeof(COUNT));
        return c;
    }
    UINT capacityOf(UINT slot) const {
        COUNT c;
        std::memcpy(&c, headerOf(slot) + sizeof(COUNT), sizeof(COUNT));
        return c;
    }
    KEY* dataOf(UINT slot) const { return reinterpret_cast<KEY*>(headerOf(slot) + kHeaderSize); }
    void setCount(UINT slot, UINT count) {
        const COUNT c = COUNT(count);
        std::memcpy(headerOf(slot), &c, sizeof(COUNT));
    }
    static void writeHeader(BYTE* at, UINT count, UINT capacity) {
        const COUNT h[2] = {COUNT(count), COUNT(capacity)};
        std::memcpy(at, h, sizeof(h));
    }
    // Bytes of a slot with room for n values, checked against the 32-bit sizes.
    static std::uint64_t slotBytes(std::uint64_t n) { return kHeaderSize + n * kValueSize; }
    static UINT checkedSize(std::uint64_t bytes) {
        if (bytes > 0xFFFFFFFFu) AfxThrowMemoryException();
        return UINT(bytes);
    }
    static void checkSlotValues(std::uint64_t n) {
        if (n > kMaxSlotValues) AfxThrowInvalidArgException();
    }

    // Makes the capacity hold b bytes (plus slack when asked), keeping the bytes held.
    void reserve(std::uint64_t b, bool withSlack);
    // A new buffer of b bytes with the slots packed in slot order, each slot's capacity cut
    // to its count; b = 0 frees everything.
    void reallocate(UINT b);
    // Packs the slots at the front of a buffer of unchanged size.
    void compact();
    // Moves the slot to the end of the used part with room for capacity values.
    KEY* relocate(UINT slot, UINT capacity, UINT count, bool compactFirst);
    // Appends one more laid-out slot with room for capacity values behind the used part.
    void appendSlot(UINT capacity);
    void freeAll();

    BYTE* m_buffer = nullptr;
    UINT m_usedSize = 0;
    UINT m_capacity = 0;
    UINT m_slotCount = 0;
    UINT m_defaultCapacity;
    CArray<unsigned int, unsigned int> m_offsets;

    template <typename K, typename V, typename C>
    friend class CAssociationMap;
};

// A handle onto one slot of a pool. It caches the slot's count and data pointer; the pool
// is the truth, and the owner re-binds the handle before each use.
template <typename KEY, typename COUNT>
class CCollectionElement {
public:
    using Pool = CSimpleCollection<KEY, COUNT>;

    CCollectionElement(const CCollectionElement&) = default;
    // Both handles then name the same slot.
    CCollectionElement& operator=(const CCollectionElement&) = default;

    int GetEntryIndex() const { return int(m_slot); }
    int GetSize() const { return int(m_count); }
    KEY* GetData(int& count) const {
        count = int(m_count);
        return m_data;
    }
    // Value i; a position outside the values gives the first one (callers never ask an
    // empty handle; if one does, it reads a scratch value instead of memory it does not own).
    KEY& GetAt(int i) const { return UINT(i) < m_count ? m_data[i] : first(); }
    KEY& operator[](int i) const { return GetAt(i); }
    void SetAt(int i, const KEY& v) {
        if (UINT(i) < m_count) m_data[i] = v;
    }
    void RemoveAt(int i);
    void SetSize(int n);
    int Add(const KEY& v);
    // This slot becomes a copy of other's values; other may live in the same pool.
    void Copy(const CCollectionElement& other);

protected:
    CCollectionElement() = default;
    ~CCollectionElement() = default;

    // Binds the handle (the owning list, or a stand-alone face over its own store).
    void Init(Pool* pool, int slot, int count, KEY* data) {
        m_pool = pool;
        m_slot = UINT(slot);
        m_count = UINT(count);
        m_data = data;
    }
    // Re-binds to the handle's own slot as the pool holds it now.
    void Rebind();

private:
    friend class CFaceList;

    KEY& first() const {
        if (m_count && m_data) return m_data[0];
        static thread_local KEY scratch{};
        scratch = KEY{};
        return scratch;
    }

    Pool* m_pool = nullptr;
    UINT m_slot = 0;
    UINT m_count = 0;
    KEY* m_data = nullptr;
};


// ---------------------------------------------------------------- CSimpleCollection

template <typename KEY, typename COUNT>
UINT CSimpleCollection<KEY, COUNT>::GetSlack(UINT b) const {
    const std::uint64_t slack = std::max<std::uint64_t>(b / 4, slotBytes(m_defaultCapacity));
    return UINT(std::min<std::uint64_t>(slack, 0xFFFFFFFFu));
}

template <typename KEY, typename COUNT>
void CSimpleCollection<KEY, COUNT>::freeAll() {
    std::free(m_buffer);
    m_buffer = nullptr;
    m_usedSize = 0;
    m_capacity = 0;
    m_slotCount = 0;
    m_offsets.RemoveAll();
}

template <typename KEY, typename COUNT>
void CSimpleCollection<KEY, COUNT>::reserve(std::uint64_t b, bool withSlack) {
    if (b <= m_capacity) return;
    const UINT needed = checkedSize(b);
    const std::uint64_t size = std::min<std::uint64_t>(withSlack ? std::uint64_t(needed) + GetSlack(needed) : needed,
                                                       0xFFFFFFFFu);
    void* grown = std::realloc(m_buffer, size_t(size));
    if (!grown) AfxThrowMemoryException();
    m_buffer = static_cast<BYTE*>(grown);
    m_capacity = UINT(size);
}

template <typename KEY, typename COUNT>
UINT CSimpleCollection<KEY, COUNT>::GetTotalSize() const {
    if (!m_buffer) return 0;
    std::uint64_t total = 0;
    for (UINT i = 0; i < m_slotCount; ++i) total += slotBytes(countOf(i));
    return UINT(total);  // never more than the used size
}

template <typename KEY, typename COUNT>
void CSimpleCollection<KEY, COUNT>::reallocate(UINT b) {
    if (b == 0 && m_slotCount == 0) {
        freeAll();
        return;
    }
    b = std::max(b, GetTotalSize());
    BYTE* packed = static_cast<BYTE*>(std::malloc(b));
    if (!packed) AfxThrowMemoryException();
    UINT at = 0;
    for (UINT i = 0; i < m_slotCount; ++i) {
        const UINT count = countOf(i);
        writeHeader(packed + at, count, count);
        std::memcpy(packed + at + kHeaderSize, dataOf(i), size_t(count) * kValueSize);
        m_offsets[INT_PTR(i)] = at;
        at += UINT(slotBytes(count));
    }
    // Reserved slots pointed into the old buffer: they are gone with it.
    m_offsets.SetSize(INT_PTR(m_slotCount));
    std::free(m_buffer);
    m_buffer = packed;
    m_usedSize = at;
    m_capacity = b;
}

template <typename KEY, typename COUNT>
void CSimpleCollection<KEY, COUNT>::compact() {
    if (GetTotalSize() != m_usedSize) reallocate(m_capacity);
}

template <typename KEY, typename COUNT>
KEY* CSimpleCollection<KEY, COUNT>::relocate(UINT slot, UINT capacity, UINT count, bool compactFirst) {
    checkSlotValues(capacity);
    if (compactFirst && std::uint64_t(m_usedSize) + slotBytes(capacity) > m_capacity) compact();
    reserve(std::uint64_t(m_usedSize) + slotBytes(capacity), true);
    const UINT oldCount = countOf(slot);
    BYTE* target = m_buffer + m_usedSize;
    writeHeader(target, count, capacity);
    KEY* data = reinterpret_cast<KEY*>(target + kHeaderSize);
    std::memcpy(data, dataOf(slot), size_t(oldCount) * kValueSize);
    m_offsets[INT_PTR(slot)] = m_usedSize;
    m_usedSize += UINT(slotBytes(capacity));
    if (count > oldCount) ConstructElements(data + oldCount, int(count - oldCount));
    return data;
}

template <typename KEY, typename COUNT>
void CSimpleCollection<KEY, COUNT>::appendSlot(UINT capacity) {
    checkSlotValues(capacity);
    reserve(std::uint64_t(m_usedSize) + slotBytes(capacity), true);
    const INT_PTR n = m_offsets.GetSize();
    // Geometric growth: the MFC step alone would copy the offsets quadratically.
    if (n == m_offsets.GetAllocSize()) m_offsets.SetSize(n + 1, std::max<INT_PTR>(4, n / 4));
    else m_offsets.SetSize(n + 1);
    writeHeader(m_buffer + m_usedSize, 0, capacity);
    m_offsets[n] = m_usedSize;
    m_usedSize += UINT(slotBytes(capacity));
}

template <typename KEY, typename COUNT>
KEY* CSimpleCollection<KEY, COUNT>::SetSlotSize(UINT slot, UINT n, UINT flags) {
    if (slot >= m_slotCount) return nullptr;
    const UINT count = countOf(slot);
    const UINT capacity = capacityOf(slot);
    KEY* data = dataOf(slot);
    if (n == count) return data;
    if (n < count) {
        setCount(slot, n);
        DestructElements(data + n, int(count - n));
        return data;
    }
    if (n <= capacity) {
        if (flags & SLOT_SET_COUNT) {
            setCount(slot, n);
            ConstructElements(data + count, int(n - count));
        }
        return data;
    }
    return relocate(slot, n, (flags & SLOT_SET_COUNT) ? n : count, (flags & SLOT_COMPACT_FIRST) != 0);
}

template <typename KEY, typename COUNT>
int CSimpleCollection<KEY, COUNT>::Add(UINT slot, const KEY& value, UINT step) {
    if (slot >= m_slotCount) return 0;
    const KEY copy = value;  // the value may lie in our own buffer, which may move
    const UINT count = countOf(slot);
    KEY* data;
    if (count < capacityOf(slot)) {
        data = dataOf(slot);
    } else {
        checkSlotValues(std::uint64_t(count) + 1);
        const std::uint64_t grown = std::uint64_t(count) + (step ? step : 1);
        data = relocate(slot, UINT(std::min<std::uint64_t>(grown, kMaxSlotValues)), count, false);
    }
    setCount(slot, count + 1);
    ConstructElements(data + count, 1);
    data[count] = copy;
    return int(count + 1);
}

template <typename KEY, typename COUNT>
int CSimpleCollection<KEY, COUNT>::RemoveAt(UINT slot, UINT position) {
    if (slot >= m_slotCount) return 0;
    const UINT count = countOf(slot);
    if (position >= count) return 0;
    KEY* data = dataOf(slot);
    DestructElements(data + position, 1);
    std::memmove(data + position, data + position + 1, size_t(count - position - 1) * kValueSize);
    setCount(slot, count - 1);
    return int(count - 1);
}

template <typename KEY, typename COUNT>
void CSimpleCollection<KEY, COUNT>::SetSize(UINT slots, UINT defaultCapacity, UINT flags, const UINT* capacities) {
    if (defaultCapacity != 0xFFFFFFFFu) m_defaultCapacity = defaultCapacity;
    const UINT d = m_defaultCapacity;
    checkSlotValues(d);
    if (slots == 0 || (flags & SIZE_RESERVE_SLOTS)) {
        DestructSlots(0, int(m_slotCount));
        freeAll();
        if (slots == 0) return;
    }
    const bool emptyNew = (flags & (SIZE_EMPTY_SLOTS | SIZE_RESERVE_SLOTS)) != 0;

    if (!m_buffer) {
        std::uint64_t total = 0;
        for (UINT i = 0; i < slots; ++i) {
            const UINT capacity = capacities ? capacities[i] : d;
            checkSlotValues(capacity);
            total += slotBytes(capacity);
        }
        const UINT used = checkedSize(total);
        const std::uint64_t size =
            capacities ? used : std::min<std::uint64_t>(std::uint64_t(used) + GetSlack(used), 0xFFFFFFFFu);
        m_buffer = static_cast<BYTE*>(std::malloc(size_t(size)));
        if (!m_buffer) AfxThrowMemoryException();
        m_capacity = UINT(size);
        m_offsets.SetSize(INT_PTR(slots));
        UINT at = 0;
        for (UINT i = 0; i < slots; ++i) {
            const UINT capacity = capacities ? capacities[i] : d;
            writeHeader(m_buffer + at, emptyNew ? 0 : capacity, capacity);
            m_offsets[INT_PTR(i)] = at;
            at += UINT(slotBytes(capacity));
        }
        m_usedSize = used;
        m_slotCount = slots;
        if (d != 0) ConstructSlots(0, int(slots));
        if (flags & SIZE_RESERVE_SLOTS) m_slotCount = 0;
        return;
    }

    const UINT old = m_slotCount;
    const std::uint64_t slotD = slotBytes(d);
    std::uint64_t needed;
    if (flags & SIZE_COUNT_NEW_ONLY) {
        needed = slots > old ? std::uint64_t(m_usedSize) + std::uint64_t(slots - old) * slotD : m_capacity;
    } else {
        needed = std::uint64_t(m_usedSize) + std::uint64_t(slots) * slotD;
        const UINT kept = std::min(slots, old);
        for (UINT i = 0; i < kept; ++i)
            if (capacityOf(i) >= d) needed -= slotD;
    }
    if (needed > m_capacity) reserve(needed, true);

    if (slots <= old) {
        DestructSlots(int(slots), int(old - slots));
        m_offsets.SetSize(INT_PTR(slots));
    } else {
        reserve(std::uint64_t(m_usedSize) + std::uint64_t(slots - old) * slotD, true);
        m_offsets.SetSize(INT_PTR(slots));
        for (UINT i = old; i < slots; ++i) {
            writeHeader(m_buffer + m_usedSize, emptyNew ? 0 : d, d);
            m_offsets[INT_PTR(i)] = m_usedSize;
            m_usedSize += UINT(slotD);
        }
    }
    m_slotCount = slots;
    if (flags & SIZE_RESIZE_KEPT) {
        const UINT kept = std::min(slots, old);
        for (UINT i = 0; i < kept; ++i) SetSlotSize(i, d, (flags & SIZE_EMPTY_SLOTS) ? 0u : UINT(SLOT_SET_COUNT));
    }
    if (d != 0 && slots > old) ConstructSlots(int(old), int(slots - old));

    const UINT packed = GetTotalSize();
    if (packed != m_usedSize) reallocate(UINT(std::min<std::uint64_t>(std::uint64_t(packed) + GetSlack(packed), 0xFFFFFFFFu)));
}

template <typename KEY, typename COUNT>
void CSimpleCollection<KEY, COUNT>::FreeExtra(int keepSlack) {
    const UINT packed = GetTotalSize();
    if (!keepSlack) {
        if (packed != m_capacity) reallocate(packed);
    } else if (packed != m_usedSize) {
        reallocate(UINT(std::min<std::uint64_t>(std::uint64_t(packed) + GetSlack(packed), 0xFFFFFFFFu)));
    }
}

template <typename KEY, typename COUNT>
void CSimpleCollection<KEY, COUNT>::Copy(const CSimpleCollection& other, int empty) {
    if (&other == this) {
        if (empty)
            for (UINT i = 0; i < m_slotCount; ++i) setCount(i, 0);
        return;
    }
    DestructSlots(0, int(m_slotCount));
    freeAll();
    m_defaultCapacity = other.m_defaultCapacity;
    if (other.m_slotCount == 0) return;
    const UINT total = other.GetTotalSize();
    const std::uint64_t size = std::min<std::uint64_t>(std::uint64_t(total) + GetSlack(total), 0xFFFFFFFFu);
    m_buffer = static_cast<BYTE*>(std::malloc(size_t(size)));
    if (!m_buffer) AfxThrowMemoryException();
    m_capacity = UINT(size);
    m_offsets.SetSize(INT_PTR(other.m_slotCount));
    UINT at = 0;
    for (UINT i = 0; i < other.m_slotCount; ++i) {
        const UINT count = other.countOf(i);
        writeHeader(m_buffer + at, count, count);
        m_offsets[INT_PTR(i)] = at;
        at += UINT(slotBytes(count));
    }
    m_usedSize = total;
    m_slotCount = other.m_slotCount;
    if (!empty)
        CopySlots(other);
    else
        for (UINT i = 0; i < m_slotCount; ++i) setCount(i, 0);
}

template <typename KEY, typename COUNT>
void CSimpleCollection<KEY, COUNT>::RemoveAll() {
    DestructSlots(0, int(m_slotCount));
    freeAll();
}

template <typename KEY, typename COUNT>
void CSimpleCollection<KEY, COUNT>::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        const UINT packed = GetTotalSize();
        if (packed != m_capacity) reallocate(packed);
        ar << m_slotCount;
        if (m_slotCount == 0) return;
        ar << m_usedSize << m_capacity;
        ar.Write(m_buffer, m_capacity);
        ar.WriteCount(DWORD_PTR(m_offsets.GetSize()));
        for (INT_PTR i = 0; i < m_offsets.GetSize(); ++i) ar << UINT(m_offsets[i]);
        return;
    }

    RemoveAll();
    const auto refuse = [&ar](int cause) { AfxThrowArchiveException(cause, ar.m_strFileName); };
    UINT slots = 0;
    ar >> slots;
    if (slots == 0) return;
    UINT used = 0, capacity = 0;
    ar >> used >> capacity;
    if (used > capacity || std::uint64_t(slots) * kHeaderSize > used) refuse(CArchiveException::badIndex);
    if (ar.GetBytesLeftToLoad() < capacity) refuse(CArchiveException::endOfFile);

    BYTE* buffer = static_cast<BYTE*>(std::malloc(std::max<size_t>(capacity, 1)));
    if (!buffer) AfxThrowMemoryException();
    try {
        if (ar.Read(buffer, capacity) != capacity) refuse(CArchiveException::endOfFile);
        const DWORD_PTR entries = ar.ReadCountChecked(4);
        if (entries < slots) refuse(CArchiveException::badIndex);
        m_offsets.SetSize(INT_PTR(entries));
        for (DWORD_PTR i = 0; i < entries; ++i) {
            UINT offset = 0;
            ar >> offset;
            // Every slot laid out, reserved ones too, must lie inside the used part.
            if (std::uint64_t(offset) + kHeaderSize > used || (offset + kHeaderSize) % alignof(KEY) != 0)
                refuse(CArchiveException::badIndex);
            COUNT header[2];
            std::memcpy(header, buffer + offset, sizeof(header));
            if (header[0] > header[1] || std::uint64_t(offset) + slotBytes(header[1]) > used)
                refuse(CArchiveException::badIndex);
            m_offsets[INT_PTR(i)] = offset;
        }
    } catch (...) {
        std::free(buffer);
        m_offsets.RemoveAll();
        throw;
    }
    m_buffer = buffer;
    m_usedSize = used;
    m_capacity = capacity;
    m_slotCount = slots;
}

// ---------------------------------------------------------------- CCollectionElement

template <typename KEY, typename COUNT>
void CCollectionElement<KEY, COUNT>::Rebind() {
    if (m_pool && m_slot < m_pool->m_slotCount) {
        m_count = m_pool->countOf(m_slot);
        m_data = m_pool->dataOf(m_slot);
    } else {
        m_count = 0;
        m_data = nullptr;
    }
}

template <typename KEY, typename COUNT>
void CCollectionElement<KEY, COUNT>::RemoveAt(int i) {
    if (UINT(i) >= m_count || !m_pool) return;
    m_count = UINT(m_pool->RemoveAt(m_slot, UINT(i)));
}

template <typename KEY, typename COUNT>
void CCollectionElement<KEY, COUNT>::SetSize(int n) {
    if (n < 0) n = 0;
    if (UINT(n) == m_count || !m_pool) return;
    KEY* data = m_pool->SetSlotSize(m_slot, UINT(n), Pool::SLOT_SET_COUNT);
    // A handle whose slot is not in the pool holds nothing rather than a count over null.
    m_count = data ? UINT(n) : 0;
    m_data = data;
}

template <typename KEY, typename COUNT>
int CCollectionElement<KEY, COUNT>::Add(const KEY& v) {
    const KEY copy = v;
    const UINT old = m_count;
    SetSize(int(old + 1));
    if (m_count == old + 1) m_data[old] = copy;
    return int(m_count);
}

template <typename KEY, typename COUNT>
void CCollectionElement<KEY, COUNT>::Copy(const CCollectionElement& other) {
    if (!m_pool) return;
    UINT n = other.m_count;
    KEY* data = m_pool->SetSlotSize(m_slot, n, Pool::SLOT_SET_COUNT);
    if (!data) {
        m_data = nullptr;
        m_count = 0;
        return;
    }
    const KEY* source = other.m_data;
    if (other.m_pool == m_pool) {
        // The resize may have moved the buffer: find other's values again.
        if (other.m_slot < m_pool->m_slotCount) {
            source = m_pool->dataOf(other.m_slot);
            n = std::min(n, m_pool->countOf(other.m_slot));
        } else {
            source = nullptr;
        }
    }
    if (source && n) m_pool->CopyElements(data, source, int(n));
    m_data = data;
    m_count = other.m_count;
}

extern template class CSimpleCollection<int, unsigned short>;
extern template class CSimpleCollection<int, unsigned int>;
extern template class CCollectionElement<int, unsigned short>;
