#pragma once
// The hash containers of every library: CHashMap (key -> value) and CHashTable (keys only),
// open addressing with prime table sizes and quadratic probing, slots stored inline in one
// array. Their iteration order is the slot order and callers rely on it (registration
// orders, copy orders, the engine's tie-breaking), so the probing, growth and rebuild rules
// below are part of the behaviour and must not change.
#include <concepts>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "platform/core/String.h"
#include "platform/core/WinTypes.h"

// The table sizes: the smallest prime at or above n, with the few small exceptions of the
// original rule (0 gives 1, 1 gives 2). Above the largest 32-bit prime it gives that prime.
UINT NextPrime(UINT n);

// Hash value and equality of a key type, before the reduction modulo the table size.
// Integers, enumerations and pointers hash as their low 32 bits shifted left by 4; CString
// (and classes derived from it) with the string hash below, case-sensitively. A key class
// brings its own hash, either as a member `UINT GetHashValue() const` or as a conversion to
// unsigned int, and its operator==; or its owner specialises CHashKeyTraits.
template <typename KEY, typename = void>
struct CHashKeyTraits {
    static UINT Hash(const KEY& key) {
        if constexpr (std::is_pointer_v<KEY>) {
            return static_cast<UINT>(reinterpret_cast<std::uintptr_t>(key)) << 4;
        } else if constexpr (std::is_enum_v<KEY> || std::is_integral_v<KEY>) {
            return static_cast<UINT>(static_cast<std::uint64_t>(key)) << 4;
        } else if constexpr (requires { { key.GetHashValue() } -> std::convertible_to<UINT>; }) {
            return static_cast<UINT>(key.GetHashValue());
        } else {
            static_assert(requires { static_cast<UINT>(key); },
                          "a key class needs GetHashValue(), a conversion to unsigned int or a CHashKeyTraits specialisation");
            return static_cast<UINT>(key);
        }
    }
    static bool Equal(const KEY& a, const KEY& b) { return a == b; }
};

template <typename KEY>
struct CHashKeyTraits<KEY, std::enable_if_t<std::is_base_of_v<CString, KEY>>> {
    // From the last character to the first: h = h ^ c ^ (h << 5).
    static UINT Hash(const CString& key) {
        const std::u16string& units = key.Units();
        UINT h = 0;
        for (size_t i = units.size(); i > 0; --i)
            h = h ^ static_cast<UINT>(units[i - 1]) ^ (h << 5);
        return h;
    }
    static bool Equal(const CString& a, const CString& b) { return a.Units() == b.Units(); }
};

namespace hash_detail {

enum SlotState : UINT { kLive = 0, kEmpty = 1, kRemoved = 2 };

constexpr UINT kDefaultSize = 101;
constexpr UINT kNoPosition = 0xFFFFFFFF;

template <typename KEY, typename VALUE>
struct MapSlot {
    KEY key{};
    VALUE value{};
    UINT state = kEmpty;
};

template <typename KEY>
struct SetSlot {
    KEY key{};
    UINT state = kEmpty;
};

// The table shared by the map and the set: sizes, counters, probing, rebuilds and walks.
// SLOT is one of the slot records above; the map and the set add what they store.
template <typename KEY, typename SLOT>
class HashCore {
public:
    UINT GetFirst() const { return FindActiveElement(0); }
    UINT GetCount() const { return m_count; }
    BOOL IsEmpty() const { return m_count == 0; }
    UINT GetHashTableSize() const { return m_size; }

    BOOL IsFound(const KEY& key) const { return m_slots[FindPos(key)].state == kLive; }

    int Remove(const KEY& key) {
        SLOT& slot = m_slots[FindPos(key)];
        if (slot.state != kLive) return 0;
        slot.state = kRemoved;
        --m_count;
        return 1;
    }

    // Every slot becomes empty; the size stays.
    void Clear() {
        for (UINT i = 0; i < m_size; ++i) m_slots[i] = SLOT();
        m_used = 0;
        m_count = 0;
    }

    void Free() {
        Replace(kDefaultSize);
        m_initialSize = kDefaultSize;
    }

    // Prepares for about n entries: an empty table of NextPrime(2n) slots (at least 101),
    // unless that is the size the table was created or last prepared with.
    void InitHashTable(UINT n) {
        const std::uint64_t twice = std::uint64_t(n) * 2;
        UINT target = NextPrime(twice > 0xFFFFFFFFu ? 0xFFFFFFFFu : UINT(twice));
        if (target < kDefaultSize) target = kDefaultSize;
        if (target == m_initialSize) return;
        Replace(target);
        m_initialSize = target;
    }

    // Rebuilds a sparse table for its live entries (never below 101 slots).
    void Minimize() {
        if (static_cast<UINT>(m_count * 2.5) < m_size) ReHash(m_count * 2);
    }

protected:
    explicit HashCore(UINT size) : m_initialSize(size), m_size(size) { m_slots = AllocateArray(size); }
    HashCore(const HashCore& other) : m_initialSize(kDefaultSize) { CopyFrom(other); }
    HashCore& operator=(const HashCore& other) {
        if (this != &other) {
            SLOT* old = m_slots;
            m_slots = nullptr;
            delete[] old;
            CopyFrom(other);
        }
        return *this;
    }
    ~HashCore() { delete[] m_slots; }

    // The slot where the key lives, lies removed, or would go: the first slot on the key's
    // probe path (p, p+1, p+4, p+9, ...) that is empty or holds this key in any state.
    UINT FindPos(const KEY& key) const {
        UINT pos = CHashKeyTraits<KEY>::Hash(key) % m_size;
        UINT step = 1;
        for (;;) {
            const SLOT& slot = m_slots[pos];
            if (slot.state == kEmpty || CHashKeyTraits<KEY>::Equal(slot.key, key)) return pos;
            pos += step;
            if (pos >= m_size) pos -= m_size;
            step += 2;
        }
    }

    // The first live slot at or after i, kNoPosition when there is none.
    UINT FindActiveElement(UINT i) const {
        for (; i < m_size; ++i)
            if (m_slots[i].state == kLive) return i;
        return kNoPosition;
    }

    static SLOT* AllocateArray(UINT size) { return new SLOT[size]; }

    // Counts a new entry just written at its slot and grows the table when it is half full.
    void CommitNewEntry() {
        ++m_count;
        ++m_used;
        if (m_used >= m_size / 2) ReHash(m_size * 2);
    }

    // Moves every live entry, in slot order, into a table of NextPrime(n) slots (at least
    // 101). Each move is an insertion with its growth test, so a rebuild into a table that
    // is too small for the entries rebuilds again, larger, part-way through.
    void ReHash(UINT n) {
        const UINT target = n < kDefaultSize ? kDefaultSize : NextPrime(n);
        if (target == m_size) return;
        SLOT* old = m_slots;
        const UINT oldSize = m_size;
        m_slots = AllocateArray(target);
        m_size = target;
        m_used = 0;
        m_count = 0;
        for (UINT i = 0; i < oldSize; ++i) {
            if (old[i].state != kLive) continue;
            SLOT& slot = m_slots[FindPos(old[i].key)];
            slot = std::move(old[i]);
            slot.state = kLive;
            CommitNewEntry();
        }
        delete[] old;
    }

    SLOT* m_slots = nullptr;

private:
    // An empty table of the given size, entries dropped.
    void Replace(UINT size) {
        SLOT* fresh = AllocateArray(size);
        delete[] m_slots;
        m_slots = fresh;
        m_size = size;
        m_used = 0;
        m_count = 0;
    }

    // Slot for slot, so that the copy walks in the same order; the initial size stays.
    void CopyFrom(const HashCore& other) {
        m_slots = AllocateArray(other.m_size);
        m_size = other.m_size;
        for (UINT i = 0; i < m_size; ++i) m_slots[i] = other.m_slots[i];
        m_used = other.m_used;
        m_count = other.m_count;
    }

    UINT m_initialSize = kDefaultSize;  // consulted only by InitHashTable
    UINT m_size = 0;                    // slots
    UINT m_used = 0;                    // entries written into free slots since the last build
    UINT m_count = 0;                   // live entries
};

}  // namespace hash_detail

template <typename KEY, typename ARG_KEY, typename VALUE>
class CHashMap : public hash_detail::HashCore<KEY, hash_detail::MapSlot<KEY, VALUE>> {
    using Core = hash_detail::HashCore<KEY, hash_detail::MapSlot<KEY, VALUE>>;

public:
    explicit CHashMap(UINT n) : Core(NextPrime(n)) {}
    CHashMap() : Core(hash_detail::kDefaultSize) {}
    CHashMap(const CHashMap& other) = default;
    CHashMap& operator=(const CHashMap& other) = default;
    virtual ~CHashMap() = default;

    // 1 when the key was new, 0 when a live entry's value was replaced.
    int Insert(ARG_KEY key, const VALUE& value) {
        auto& slot = this->m_slots[this->FindPos(key)];
        if (slot.state == hash_detail::kLive) {
            slot.value = value;
            return 0;
        }
        slot.key = key;
        slot.value = value;
        slot.state = hash_detail::kLive;
        this->CommitNewEntry();
        return 1;
    }
    int Insert2(ARG_KEY key, VALUE value) { return Insert(key, value); }

    // 1 and the value when the key is live; else 0 and the value untouched.
    int Find(ARG_KEY key, VALUE& value) const {
        const auto& slot = this->m_slots[this->FindPos(key)];
        if (slot.state != hash_detail::kLive) return 0;
        value = slot.value;
        return 1;
    }

    int IsFound(ARG_KEY key) const { return Core::IsFound(key); }
    int Remove(ARG_KEY key) { return Core::Remove(key); }

    // The entry at pos (a live position from GetFirst or GetNext); pos moves to the next
    // live slot, 0xFFFFFFFF after the last.
    const KEY& GetNext(UINT& pos, VALUE& value) const {
        const auto& slot = this->m_slots[pos];
        value = slot.value;
        pos = this->FindActiveElement(pos + 1);
        return slot.key;
    }
    void GetNext(UINT& pos, KEY& key, VALUE& value) const {
        const auto& slot = this->m_slots[pos];
        key = slot.key;
        value = slot.value;
        pos = this->FindActiveElement(pos + 1);
    }
};

template <typename KEY>
class CHashTable : public hash_detail::HashCore<KEY, hash_detail::SetSlot<KEY>> {
    using Core = hash_detail::HashCore<KEY, hash_detail::SetSlot<KEY>>;

public:
    explicit CHashTable(UINT n) : Core(NextPrime(n)) {}
    CHashTable() : Core(hash_detail::kDefaultSize) {}
    CHashTable(const CHashTable& other) = default;
    CHashTable& operator=(const CHashTable& other) = default;
    virtual ~CHashTable() = default;

    // 1 when the key was new, 0 when it was already live.
    int Insert(const KEY& key) {
        auto& slot = this->m_slots[this->FindPos(key)];
        if (slot.state == hash_detail::kLive) return 0;
        slot.key = key;
        slot.state = hash_detail::kLive;
        this->CommitNewEntry();
        return 1;
    }

    const KEY& GetNext(UINT& pos) const {
        const auto& slot = this->m_slots[pos];
        pos = this->FindActiveElement(pos + 1);
        return slot.key;
    }
};

// The int instance is compiled once, into OrvTools.
extern template class hash_detail::HashCore<int, hash_detail::MapSlot<int, int>>;
extern template class CHashMap<int, int, int>;

// The int-to-int map of the geometry's index remapping.
class CIntMap : public CHashMap<int, int, int> {
public:
    using CHashMap<int, int, int>::CHashMap;
    CIntMap() = default;
    CIntMap(const CIntMap&) = default;
    CIntMap& operator=(const CIntMap&) = default;
    ~CIntMap() override;
};
