#pragma once
// CostHeap: the 1-based binary min-heap of contraction records that the contraction loop
// pops the cheapest acceptable pair from. Slot 0 holds a sentinel that comes before every
// record, so sifting up needs no bound test; slot i has children 2i and 2i + 1. Every
// record's slot pointer names the slot that holds it, so any record can be taken out with
// one sift; a record that leaves the heap has its slot pointer set to null.
//
// Order, x before y: a better quality (flag word & 3) first; at equal quality the lower
// cost; at equal quality and equal cost the older generation (flag word & 0xFFE0, as
// unsigned 16-bit values). A NaN cost compares with nothing at equal quality, so a record
// with a NaN cost stops a sift wherever it meets one.
//
// The heap holds pointers into the owner's record array, which is sized once per
// preparation; it never allocates after Init.
#include "engine/simplify/ContractionCost.h"
#include "platform/core/WinTypes.h"

class C3DExtObject;

class CostHeap {
public:
    CostHeap();
    virtual ~CostHeap();
    CostHeap(const CostHeap&) = delete;
    CostHeap& operator=(const CostHeap&) = delete;

    // A fresh slot array for `capacity` records (slot 0 the given sentinel) and the owner;
    // the heap is then empty.
    void Init(const CContractionCost& sentinel, UINT capacity, C3DExtObject* owner);
    // The slot array released; capacity back to 10, empty.
    void Release();

    // Adds the record and returns the slot where it ended (also stored in the record). A
    // full heap takes nothing and returns null.
    CContractionCost** Insert(CContractionCost* record);
    // The record of slot 1, taken out; 0 and null when the heap is empty.
    int PopMin(CContractionCost*& record);
    // Takes out the record held in `slot` (a slot of this heap, 1..count), wherever it is;
    // 0 when the slot is not one of the heap's live slots.
    int Remove(CContractionCost** slot);
    // Restores the order below slot i for the record that is in it.
    void SiftDown(UINT i);

    // The record of slot 1 without taking it out; null when empty.
    CContractionCost* GetMin() const { return m_count ? m_slots[1] : nullptr; }
    UINT GetCount() const { return m_count; }
    UINT GetCapacity() const { return m_capacity; }
    int IsEmpty() const { return m_count == 0 ? 1 : 0; }
    C3DExtObject* GetOwner() const { return m_owner; }
    // Slot i (0 the sentinel, 1..count the heap); null outside.
    CContractionCost** GetSlot(UINT i) const { return m_slots && i <= m_count ? m_slots + i : nullptr; }
    // Bytes of the slot array.
    size_t GetMemorySize() const { return m_slots ? (size_t(m_capacity) + 1) * sizeof(CContractionCost*) : 0; }

    // 1 when x comes before y (the order above).
    static int ComesBefore(const CContractionCost& x, const CContractionCost& y) {
        const int qx = x.flags & PAIR_QUALITY_MASK;
        const int qy = y.flags & PAIR_QUALITY_MASK;
        if (qx != qy) return qx < qy ? 1 : 0;
        if (x.cost < y.cost) return 1;
        if (x.cost == y.cost) return (x.flags & PAIR_GENERATION_MASK) < (y.flags & PAIR_GENERATION_MASK) ? 1 : 0;
        return 0;
    }

    // 1 when every slot pointer names its slot and, with checkOrder, no record comes before
    // its parent. NaN costs make the order partial, so sifts past them need not keep it.
    int IsConsistent(int checkOrder) const;

    // The sentinel's cost: the most negative finite float (bits 0xFF7FFFFF).
    static const float kSentinelCost;

private:
    // Moves parents down while r comes before them, from slot i; the slot r belongs in.
    UINT siftUpFrom(UINT i, const CContractionCost* r);
    void place(UINT i, CContractionCost* r) {
        m_slots[i] = r;
        r->slot = m_slots + i;
    }

    UINT m_capacity;
    UINT m_count;
    CContractionCost** m_slots;
    C3DExtObject* m_owner;
    CContractionCost m_sentinel;
};
