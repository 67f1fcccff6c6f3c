#pragma once
// Tables that place their keys exactly where the hash containers of HashMap.h would (same
// hash, probe path, growth and rebuild rules), so that walks in slot order give the order
// those containers give, while costing only what they hold:
// - CSlotOrderTable remembers the slots it wrote, so emptying it clears those slots only and
//   a table sized for a whole mesh is filled and emptied again and again without a rescan;
// - CSmallSlotSet is a fresh 101-slot CHashTable<int> for a handful of members, kept as the
//   members and their slot numbers rather than as 101 slots.
// The mesh walks (patches, border loops, pending faces) use them where a hash order reaches
// the output; the tests hold them against the containers themselves.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/core/WinTypes.h"
#include "tools/foundation/HashMap.h"

template <typename KEY, typename VALUE = unsigned char>
class CSlotOrderTable {
public:
    static constexpr UINT kNone = 0xFFFFFFFFu;

    // An empty table of exactly `slots` slots.
    explicit CSlotOrderTable(UINT slots = 101) { Reset(slots); }
    CSlotOrderTable(const CSlotOrderTable&) = delete;
    CSlotOrderTable& operator=(const CSlotOrderTable&) = delete;

    // Empty again, with exactly `slots` slots: what a fresh container of that size holds.
    void Reset(UINT slots) {
        clearTouched(m_slots, m_touched);
        if (m_slots.size() < slots) m_slots.resize(slots);
        m_size = slots;
        m_used = 0;
        m_count = 0;
        m_orderValid = false;
    }

    UINT GetCount() const { return m_count; }
    UINT GetHashTableSize() const { return m_size; }
    // Raised by every rebuild: positions taken before it are stale.
    UINT GetRebuildCount() const { return m_rebuilds; }

    // 1 when the key is new, 0 when a live key got the value. position: where the key lives
    // now (before any rebuild that the insertion set off; see GetRebuildCount).
    int Insert(const KEY& key, const VALUE& value, UINT* position = nullptr) {
        const UINT pos = findPos(key);
        Slot& slot = m_slots[pos];
        if (position) *position = pos;
        if (slot.state == hash_detail::kLive) {
            slot.value = value;
            return 0;
        }
        if (slot.state == hash_detail::kEmpty) m_touched.push_back(pos);
        slot.key = key;
        slot.value = value;
        slot.state = hash_detail::kLive;
        m_orderValid = false;
        commitNewEntry();
        return 1;
    }

    int Find(const KEY& key, VALUE& value) const {
        const Slot& slot = m_slots[findPos(key)];
        if (slot.state != hash_detail::kLive) return 0;
        value = slot.value;
        return 1;
    }
    int IsFound(const KEY& key) const { return m_slots[findPos(key)].state == hash_detail::kLive ? 1 : 0; }
    // The live key's position, kNone when absent.
    UINT PositionOf(const KEY& key) const {
        const UINT pos = findPos(key);
        return m_slots[pos].state == hash_detail::kLive ? pos : kNone;
    }

    // The slot keeps the key as removed, as the containers do.
    int Remove(const KEY& key) {
        Slot& slot = m_slots[findPos(key)];
        if (slot.state != hash_detail::kLive) return 0;
        slot.state = hash_detail::kRemoved;
        --m_count;
        return 1;
    }

    // The containers' Minimize: a sparse table is rebuilt for its live keys.
    void Minimize() {
        if (static_cast<UINT>(m_count * 2.5) < m_size) rehash(m_count * 2);
    }

    // The positions of the live keys in ascending order, the containers' walk. Valid until
    // the next insertion or rebuild; a removal leaves it in place (test IsLiveAt).
    const std::vector<UINT>& SlotOrder() {
        if (!m_orderValid) {
            m_order.clear();
            for (UINT pos : m_touched)
                if (m_slots[pos].state == hash_detail::kLive) m_order.push_back(pos);
            std::sort(m_order.begin(), m_order.end());
            m_orderValid = true;
        }
        return m_order;
    }
    int IsLiveAt(UINT pos) const { return pos < m_size && m_slots[pos].state == hash_detail::kLive ? 1 : 0; }
    const KEY& KeyAt(UINT pos) const { return m_slots[pos].key; }
    VALUE& ValueAt(UINT pos) { return m_slots[pos].value; }
    const VALUE& ValueAt(UINT pos) const { return m_slots[pos].value; }

private:
    struct Slot {
        KEY key{};
        VALUE value{};
        UINT state = hash_detail::kEmpty;
    };

    static void clearTouched(std::vector<Slot>& slots, std::vector<UINT>& touched) {
        for (UINT pos : touched) slots[pos] = Slot();
        touched.clear();
    }

    // The first slot on the key's probe path that is empty or holds this key in any state.
    UINT findPos(const KEY& key) const {
        UINT pos = CHashKeyTraits<KEY>::Hash(key) % m_size;
        UINT step = 1;
        for (;;) {
            const Slot& slot = m_slots[pos];
            if (slot.state == hash_detail::kEmpty || CHashKeyTraits<KEY>::Equal(slot.key, key)) return pos;
            pos += step;
            if (pos >= m_size) pos -= m_size;
            step += 2;
        }
    }

    void commitNewEntry() {
        ++m_count;
        ++m_used;
        if (m_used >= m_size / 2) rehash(m_size * 2);
    }

    // The live keys, in slot order, into a table of NextPrime(n) slots (at least 101). Each
    // move counts as an insertion with its growth test, so a table too small for the keys
    // (a Minimize can make one) rebuilds again, larger, part-way through, as the containers do.
    void rehash(UINT n) {
        const UINT target = n < 101 ? 101 : NextPrime(n);
        if (target == m_size) return;
        std::vector<Slot> moving;
        moving.swap(m_moveBuffer);  // a rebuild inside this one makes its own
        moving.clear();
        std::sort(m_touched.begin(), m_touched.end());
        for (UINT pos : m_touched)
            if (m_slots[pos].state == hash_detail::kLive) moving.push_back(std::move(m_slots[pos]));
        clearTouched(m_slots, m_touched);
        if (m_slots.size() < target) m_slots.resize(target);
        m_size = target;
        m_used = 0;
        m_count = 0;
        m_orderValid = false;
        ++m_rebuilds;
        for (Slot& entry : moving) {
            const UINT pos = findPos(entry.key);
            if (m_slots[pos].state == hash_detail::kEmpty) m_touched.push_back(pos);
            m_slots[pos] = std::move(entry);
            commitNewEntry();
        }
        moving.clear();
        if (moving.capacity() > m_moveBuffer.capacity()) m_moveBuffer.swap(moving);
    }

    // Every slot not listed in m_touched is empty.
    std::vector<Slot> m_slots;
    std::vector<UINT> m_touched;
    std::vector<Slot> m_moveBuffer;
    std::vector<UINT> m_order;
    bool m_orderValid = false;
    UINT m_size = 0;
    UINT m_used = 0;
    UINT m_count = 0;
    UINT m_rebuilds = 0;
};

// A CHashTable<int> made with 101 slots, for sets of a few members: each member keeps the
// slot it would occupy there. Finding a slot looks through the members, so it suits sets of
// a handful; larger ones stay exact, only slower.
class CSmallSlotSet {
public:
    struct Member {
        int key;
        UINT pos;
        UINT state;
    };

    CSmallSlotSet() = default;

    void Reset() {
        m_members.clear();
        m_size = 101;
        m_used = 0;
        m_count = 0;
    }

    UINT GetCount() const { return m_count; }
    int IsEmpty() const { return m_count == 0 ? 1 : 0; }

    // 1 when the key is new.
    int Insert(int key) {
        Member* member = nullptr;
        const UINT pos = findPos(key, member);
        if (member && member->state == hash_detail::kLive) return 0;
        if (member)
            member->state = hash_detail::kLive;
        else
            m_members.push_back({key, pos, hash_detail::kLive});
        ++m_count;
        ++m_used;
        if (m_used >= m_size / 2) rehash(m_size * 2);
        return 1;
    }

    int IsFound(int key) const {
        for (const Member& m : m_members)
            if (m.key == key) return m.state == hash_detail::kLive ? 1 : 0;
        return 0;
    }

    int Remove(int key) {
        for (Member& m : m_members) {
            if (m.key != key) continue;
            if (m.state != hash_detail::kLive) return 0;
            m.state = hash_detail::kRemoved;
            --m_count;
            return 1;
        }
        return 0;
    }

    // The live member in the lowest slot: the container's GetFirst. Only on a non-empty set.
    int First() const {
        const Member* best = nullptr;
        for (const Member& m : m_members)
            if (m.state == hash_detail::kLive && (!best || m.pos < best->pos)) best = &m;
        return best ? best->key : 0;
    }

    // The live members in slot order, appended to out.
    void AppendInSlotOrder(std::vector<int>& out) {
        std::sort(m_members.begin(), m_members.end(), [](const Member& a, const Member& b) { return a.pos < b.pos; });
        for (const Member& m : m_members)
            if (m.state == hash_detail::kLive) out.push_back(m.key);
    }

private:
    // The slot the key lives in or would go to; member: the member holding that slot with
    // this key (in any state), else null.
    UINT findPos(int key, Member*& member) {
        UINT pos = CHashKeyTraits<int>::Hash(key) % m_size;
        UINT step = 1;
        for (;;) {
            Member* holder = nullptr;
            for (Member& m : m_members)
                if (m.pos == pos) holder = &m;
            if (!holder || holder->key == key) {
                member = holder;
                return pos;
            }
            pos += step;
            if (pos >= m_size) pos -= m_size;
            step += 2;
        }
    }

    void rehash(UINT n) {
        const UINT target = n < 101 ? 101 : NextPrime(n);
        if (target == m_size) return;
        std::sort(m_members.begin(), m_members.end(), [](const Member& a, const Member& b) { return a.pos < b.pos; });
        std::vector<Member> old;
        old.swap(m_members);
        m_size = target;
        m_used = 0;
        m_count = 0;
        for (const Member& m : old) {
            if (m.state != hash_detail::kLive) continue;
            Member* none = nullptr;
            m_members.push_back({m.key, findPos(m.key, none), hash_detail::kLive});
            ++m_count;
            ++m_used;
        }
    }

    std::vector<Member> m_members;
    UINT m_size = 101;
    UINT m_used = 0;
    UINT m_count = 0;
};
