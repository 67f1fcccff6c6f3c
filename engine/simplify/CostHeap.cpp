// The cost heap: sifts that keep every record's slot pointer right, so that removal from
// any slot is one sift and the contraction loop never searches the heap.
#include "engine/simplify/CostHeap.h"

#include <bit>
#include <cassert>
#include <cstdint>

const float CostHeap::kSentinelCost = std::bit_cast<float>(std::uint32_t(0xFF7FFFFFu));

CostHeap::CostHeap() : m_capacity(10), m_count(0), m_slots(nullptr), m_owner(nullptr) {
    m_sentinel.cost = kSentinelCost;
}

CostHeap::~CostHeap() { delete[] m_slots; }

void CostHeap::Init(const CContractionCost& sentinel, UINT capacity, C3DExtObject* owner) {
    delete[] m_slots;
    m_slots = nullptr;
    // A count left from the former array would name records of a released array.
    m_count = 0;
    m_capacity = capacity;
    m_slots = new CostHeapSlot[size_t(capacity) + 1];
    m_sentinel = sentinel;
    m_slots[0] = CostHeapSlot{m_sentinel.cost, m_sentinel.flags, &m_sentinel};
    m_sentinel.slot = m_slots;
    m_owner = owner;
}

void CostHeap::Release() {
    delete[] m_slots;
    m_slots = nullptr;
    m_capacity = 10;
    m_count = 0;
}

UINT CostHeap::siftUpFrom(UINT i, const CostHeapSlot& e) {
    // Slot 0's sentinel comes before every record of quality 1 to 3; the bound also keeps
    // a record of a flag word without quality (quality 0) out of slot 0.
    while (i > 1 && comesBefore(e, m_slots[i >> 1])) {
        place(i, m_slots[i >> 1]);
        i >>= 1;
    }
    return i;
}

CostHeapSlot* CostHeap::Insert(CContractionCost* record) {
    if (!record || !m_slots || m_count >= m_capacity) {
        assert(!"cost heap: insertion beyond the capacity it was sized for");
        return nullptr;
    }
    const CostHeapSlot entry{record->cost, record->flags, record};
    place(siftUpFrom(++m_count, entry), entry);
    return record->slot;
}

int CostHeap::PopMin(CContractionCost*& record) {
    if (m_count == 0) {
        record = nullptr;
        return 0;
    }
    record = m_slots[1].record;
    record->slot = nullptr;
    const CostHeapSlot last = m_slots[m_count--];
    if (m_count > 0) {
        m_slots[1] = last;
        SiftDown(1);
    }
    return 1;
}

int CostHeap::Remove(CostHeapSlot* slot) {
    if (!m_slots || !slot || slot <= m_slots || slot > m_slots + m_count) return 0;
    const UINT i = UINT(slot - m_slots);
    CContractionCost* removed = slot->record;
    const CostHeapSlot last = m_slots[m_count--];
    removed->slot = nullptr;
    if (i > m_count) return 1;  // it was the last slot: nothing else moves
    const UINT at = siftUpFrom(i, last);
    m_slots[at] = last;
    SiftDown(at);
    return 1;
}

void CostHeap::SiftDown(UINT i) {
    const CostHeapSlot r = m_slots[i];
    for (;;) {
        UINT child = 2 * i;
        if (child > m_count) break;
        if (child < m_count && comesBefore(m_slots[child + 1], m_slots[child])) ++child;
        if (!comesBefore(m_slots[child], r)) break;
        place(i, m_slots[child]);
        i = child;
    }
    place(i, r);
}

int CostHeap::IsConsistent(int checkOrder) const {
    if (m_count == 0) return 1;
    if (!m_slots || m_count > m_capacity || m_slots[0].record != &m_sentinel) return 0;
    for (UINT i = 1; i <= m_count; ++i) {
        const CostHeapSlot& s = m_slots[i];
        if (!s.record || s.record->slot != m_slots + i) return 0;
        if (std::bit_cast<std::uint32_t>(s.cost) != std::bit_cast<std::uint32_t>(s.record->cost)) return 0;
        if (s.flags != s.record->flags) return 0;
        if (checkOrder && i > 1 && comesBefore(s, m_slots[i / 2])) return 0;
    }
    return 1;
}
