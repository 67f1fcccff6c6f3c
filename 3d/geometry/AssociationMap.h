#pragma once
// The keyed containers of the 3D library beside the slot pool:
// - CAssociationMap: a key -> variable-length list of values, a hash map from each key to
//   a slot of a value pool; each key owns one slot, numbered in the order keys first came
//   (the edge-to-face graph is one);
// - CAssociationCollector: gathers (key, value) pairs first, so that CAssociationMap::
//   BuildFrom can size every slot exactly once;
// - CHashExMap: a key -> owned set of values;
// - CArrayID: an MFC array with a reserve-and-fill interface.
// Iteration orders come from the hash containers and are part of the behaviour.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "3d/geometry/SimpleCollection.h"
#include "platform/core/Collections.h"
#include "tools/foundation/HashMap.h"

template <typename KEY, typename VALUE, typename COUNT>
class CAssociationMap;

template <typename KEY, typename VALUE>
struct CollectorEntry {
    KEY key;
    VALUE value;
};

// Table size of a map prepared for about n keys: NextPrime(2n), at least 101.
inline UINT AssociationTableSize(UINT n) {
    const std::uint64_t twice = std::uint64_t(n) * 2;
    return std::max<UINT>(NextPrime(UINT(std::min<std::uint64_t>(twice, 0xFFFFFFFFu))), 101);
}

// The key map of an association map: a CHashMap that can look a key up and enter it with
// one probe sequence (Add would otherwise walk the probe path twice for every new key).
template <typename KEY>
class CAssociationKeyMap : public CHashMap<KEY, const KEY&, UINT> {
    using Base = CHashMap<KEY, const KEY&, UINT>;

public:
    explicit CAssociationKeyMap(UINT n) : Base(n) {}

    // The place where the key lives or would go; 1 and its slot when it is live.
    int Locate(const KEY& key, UINT& place, UINT& slot) const {
        place = this->FindPos(key);
        const auto& entry = this->m_slots[place];
        if (entry.state != hash_detail::kLive) return 0;
        slot = entry.value;
        return 1;
    }
    // Asks the cache for the first place the key's probe path visits (bulk builds of tables
    // far larger than the cache, which Add would otherwise wait on for every key).
    void Prefetch(const KEY& key) const {
        __builtin_prefetch(&this->m_slots[CHashKeyTraits<KEY>::Hash(key) % this->GetHashTableSize()]);
    }
    // Enters a new key at the place Locate gave; nothing may change the map in between.
    // Exactly what Insert does for a new key, growth included.
    void InsertAt(UINT place, const KEY& key, UINT slot) {
        auto& entry = this->m_slots[place];
        entry.key = key;
        entry.value = slot;
        entry.state = hash_detail::kLive;
        this->CommitNewEntry();
    }
};

template <typename KEY, typename VALUE, typename COUNT>
class CAssociationCollector {
public:
    explicit CAssociationCollector(UINT expected = 0)
        : m_keyCounts(expected ? AssociationTableSize(expected) : 101) {
        m_entries.SetSize(INT_PTR(expected), expected / 3 >= 1024 ? INT_PTR(expected / 3) : 0);
    }
    CAssociationCollector(const CAssociationCollector&) = delete;
    CAssociationCollector& operator=(const CAssociationCollector&) = delete;

    void Add(const KEY& key, const VALUE& value) {
        UINT count = 0;
        m_keyCounts.Find(key, count);
        m_keyCounts.Insert(key, count + 1);
        m_entries.SetAtGrow(INT_PTR(m_entryCount), CollectorEntry<KEY, VALUE>{key, value});
        ++m_entryCount;
    }
    UINT GetEntryCount() const { return m_entryCount; }
    UINT GetKeyCount() const { return m_keyCounts.GetCount(); }

private:
    friend class CAssociationMap<KEY, VALUE, COUNT>;

    UINT m_entryCount = 0;
    CHashMap<KEY, const KEY&, UINT> m_keyCounts;
    CArray<CollectorEntry<KEY, VALUE>, const CollectorEntry<KEY, VALUE>&> m_entries;
};

template <typename KEY, typename VALUE, typename COUNT>
class CAssociationMap {
public:
    using KeyMap = CAssociationKeyMap<KEY>;
    using ValuePool = CSimpleCollection<VALUE, COUNT>;
    using Collector = CAssociationCollector<KEY, VALUE, COUNT>;

    CAssociationMap() : m_keys(101), m_values(3) {}
    CAssociationMap(const CAssociationMap&) = delete;
    CAssociationMap& operator=(const CAssociationMap&) = delete;

    // Appends value to the key's list; a new key takes the next reserved slot, or a new one.
    void Add(const KEY& key, const VALUE& value);
    // A hint that key is about to be added; changes nothing.
    void Prefetch(const KEY& key) const { m_keys.Prefetch(key); }
    // The key's values; null and 0 when the key is absent or its list is empty.
    const VALUE* GetData(const KEY& key, int& count) const {
        UINT slot = 0;
        if (!m_keys.Find(key, slot)) {
            count = 0;
            return nullptr;
        }
        return m_values.GetData(slot, count);
    }
    void RemoveAll() {
        m_keys.Free();
        m_values.RemoveAll();
    }
    // Key map prepared for `keys` keys; the value pool reserves that many slots.
    void InitHashTable(UINT keys, UINT defaultCapacity, const UINT* capacities = nullptr) {
        m_keys.InitHashTable(keys);
        m_values.SetSize(keys, defaultCapacity, ValuePool::SIZE_RESERVE_SLOTS, capacities);
    }
    void FreeExtra() {
        m_keys.Minimize();
        m_values.FreeExtra(0);
    }
    // Rebuilds the map from the collector's pairs, every slot sized exactly; empties the
    // collector.
    void BuildFrom(Collector& collector, UINT defaultCapacity = 0xFFFFFFFFu);

    UINT GetCount() const { return m_keys.GetCount(); }
    // Iteration in the key map's slot order: pos from GetFirst, 0xFFFFFFFF after the last;
    // GetNext gives the key and its slot, whose values GetValues().GetData gives.
    UINT GetFirst() const { return m_keys.GetFirst(); }
    const KEY& GetNext(UINT& pos, UINT& slot) const { return m_keys.GetNext(pos, slot); }
    const KeyMap& GetKeyMap() const { return m_keys; }
    const ValuePool& GetValues() const { return m_values; }

private:
    KeyMap m_keys;
    ValuePool m_values;
};

template <typename KEY, typename ARG_KEY, typename VALUE>
class CHashExMap : public CHashMap<KEY, ARG_KEY, CHashTable<VALUE>*> {
    using Base = CHashMap<KEY, ARG_KEY, CHashTable<VALUE>*>;

public:
    using Base::Base;
    CHashExMap() = default;
    CHashExMap(const CHashExMap&) = delete;
    CHashExMap& operator=(const CHashExMap&) = delete;
    ~CHashExMap() override { RemoveAll(); }

    // 1 when value was not yet in the key's set; the set is made on first use.
    int Add(ARG_KEY key, const VALUE& value) {
        CHashTable<VALUE>* set = nullptr;
        if (!this->Find(key, set) || !set) {
            set = new CHashTable<VALUE>(101);
            this->Insert(key, set);
        }
        return set->Insert(value);
    }
    // Deletes every set; the map keeps its size with every slot empty.
    void RemoveAll() {
        for (UINT pos = this->GetFirst(); pos != 0xFFFFFFFFu;) {
            CHashTable<VALUE>* set = nullptr;
            this->GetNext(pos, set);
            delete set;
        }
        this->Clear();
    }
};

template <typename TYPE, typename ARG_TYPE = const TYPE&>
class CArrayID : public CArray<TYPE, ARG_TYPE> {
    using Base = CArray<TYPE, ARG_TYPE>;

public:
    CArrayID() = default;
    CArrayID(const CArrayID& other) : Base() { Copy(other); }
    ~CArrayID() override = default;

    // Room for n elements, none in use.
    void Init(int n) {
        Base::SetSize(n);
        Base::RemoveAt(0, Base::GetSize());
    }
    // Appends into the room reserved by Init; grows like Add once that room has run out
    // rather than writing past the block.
    void Set(TYPE v) { Base::Add(v); }
    TYPE* GetData(int& n) {
        n = int(Base::GetSize());
        return Base::GetData();
    }
    const TYPE* GetData(int& n) const {
        n = int(Base::GetSize());
        return Base::GetData();
    }
    void Copy(const CArrayID& other) {
        if (this != &other) Base::Copy(other);
    }
    virtual CArrayID& operator=(const CArrayID& other) {
        Copy(other);
        return *this;
    }
};

// ---------------------------------------------------------------- CAssociationMap

template <typename KEY, typename VALUE, typename COUNT>
void CAssociationMap<KEY, VALUE, COUNT>::Add(const KEY& key, const VALUE& value) {
    const KEY k = key;
    const VALUE v = value;
    UINT place = 0, slot = 0;
    if (!m_keys.Locate(k, place, slot)) {
        const UINT d = m_values.m_defaultCapacity;
        if (m_values.m_slotCount < UINT(m_values.m_offsets.GetSize())) {
            slot = m_values.m_slotCount++;
            m_values.SetSlotSize(slot, d, 0);
        } else {
            m_values.appendSlot(d);
            slot = m_values.m_slotCount++;
        }
        m_keys.InsertAt(place, k, slot);
    }
    const UINT count = m_values.countOf(slot);
    VALUE* data;
    if (count < m_values.capacityOf(slot)) {
        data = m_values.dataOf(slot);
        m_values.setCount(slot, count + 1);
    } else {
        data = m_values.SetSlotSize(slot, count + 1, ValuePool::SLOT_SET_COUNT);
    }
    data[count] = v;
}

template <typename KEY, typename VALUE, typename COUNT>
void CAssociationMap<KEY, VALUE, COUNT>::BuildFrom(Collector& collector, UINT defaultCapacity) {
    RemoveAll();
    const UINT keys = collector.m_keyCounts.GetCount();
    if (keys == 0) return;

    // Capacities in the order of the keys' first appearance.
    std::vector<UINT> capacities;
    capacities.reserve(keys);
    for (UINT i = 0; i < collector.m_entryCount; ++i) {
        const KEY& key = collector.m_entries[INT_PTR(i)].key;
        UINT count = 0;
        if (collector.m_keyCounts.Find(key, count)) {
            capacities.push_back(count);
            collector.m_keyCounts.Remove(key);
        }
    }
    m_keys.InitHashTable(UINT(capacities.size()));
    m_values.SetSize(UINT(capacities.size()), defaultCapacity == 0xFFFFFFFFu ? 1 : defaultCapacity,
                     ValuePool::SIZE_RESERVE_SLOTS, capacities.data());
    collector.m_keyCounts.Free();

    for (UINT i = 0; i < collector.m_entryCount; ++i) {
        const CollectorEntry<KEY, VALUE>& entry = collector.m_entries[INT_PTR(i)];
        Add(entry.key, entry.value);
    }
    collector.m_entries.RemoveAll();
    collector.m_entryCount = 0;

    m_keys.Minimize();
    if (m_values.GetTotalSize() != m_values.GetCapacity()) m_values.FreeExtra(0);
}
