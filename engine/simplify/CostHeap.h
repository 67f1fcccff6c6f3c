#pragma once
// CostHeap: the 1-based binary min-heap of contraction records that the contraction loop
// pops the cheapest acceptable pair from. Slot 0 holds a sentinel that comes before every
// record; slot i has children 2i and 2i + 1. Every record's slot pointer names the slot
// that holds it, so any record can be taken out with one sift; a record that leaves the
// heap has its slot pointer set to null.
//
// Order, x before y: a better quality (flag word & 3) first; at equal quality the lower
// cost; at equal quality and equal cost the older generation (flag word & 0xFFE0, as
// unsigned 16-bit values). A NaN cost compares with nothing at equal quality, so a record
// with a NaN cost stops a sift wherever it meets one. Ties that the order leaves open
// fall to the sift rules below, which therefore decide the reduced mesh too.
//
// A slot holds the record's pointer and a copy of its cost and flag word, taken when the
// record goes in: the sifts compare within the slot array and touch a record only to
// update its slot pointer. The heap never allocates after Init.
#include <cstddef>

#include "engine/simplify/ContractionCost.h"
#include "platform/core/WinTypes.h"

class C3DExtObject;

struct CostHeapSlot {
    float cost;
    unsigned short flags;
    CContractionCost* record;
};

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
    CostHeapSlot* Insert(CContractionCost* record);
    // The record of slot 1, taken out; 0 and null when the heap is empty. The record of the
    // last slot moves to slot 1 and sifts down.
    int PopMin(CContractionCost*& record);
    // Takes out the record held in `slot` (one of slots 1..count), wherever it is: the
    // record of the last slot sifts up from there, then down. 0 for any other slot.
    int Remove(CostHeapSlot* slot);
    // Restores the order below slot i for the record that is in it: it swaps with the
    // child that comes strictly before it (the right child only when it comes strictly
    // before the left one) until none does.
    void SiftDown(UINT i);

    // The record of slot 1 without taking it out; null when empty.
    CContractionCost* GetMin() const { return m_count ? m_slots[1].record : nullptr; }
    UINT GetCount() const { return m_count; }
    UINT GetCapacity() const { return m_capacity; }
    int IsEmpty() const { return m_count == 0 ? 1 : 0; }
    C3DExtObject* GetOwner() const { return m_owner; }
    // Slot i (0 the sentinel, 1..count the heap); null outside.
    CostHeapSlot* GetSlot(UINT i) const { return m_slots && i <= m_count ? m_slots + i : nullptr; }
    // The record of slot i (0 the sentinel); null outside.
    CContractionCost* GetAt(UINT i) const { return m_slots && i <= m_count ? m_slots[i].record : nullptr; }
    // Bytes of the slot array.
    size_t GetMemorySize() const { return m_slots ? (size_t(m_capacity) + 1) * sizeof(CostHeapSlot) : 0; }
    const void* GetMemory() const { return m_slots; }

    // 1 when x comes before y (the order above).
    static int ComesBefore(const CInitialCost& x, const CInitialCost& y) { return comesBefore(x.cost, x.flags, y.cost, y.flags); }

    // 1 when every slot holds its record's cost and flag word and the record's slot pointer
    // names it; with checkOrder also when no record comes before its parent. NaN costs make
    // the order partial, so sifts past them need not keep it.
    int IsConsistent(int checkOrder) const;

    // The sentinel's cost: the most negative finite float (bits 0xFF7FFFFF).
    static const float kSentinelCost;

private:
    static int comesBefore(float xCost, unsigned short xFlags, float yCost, unsigned short yFlags) {
        const int qx = xFlags & PAIR_QUALITY_MASK;
        const int qy = yFlags & PAIR_QUALITY_MASK;
        if (qx != qy) return qx < qy ? 1 : 0;
        if (xCost < yCost) return 1;
        if (xCost == yCost) return (xFlags & PAIR_GENERATION_MASK) < (yFlags & PAIR_GENERATION_MASK) ? 1 : 0;
        return 0;
    }
    static int comesBefore(const CostHeapSlot& x, const CostHeapSlot& y) {
        return comesBefore(x.cost, x.flags, y.cost, y.flags);
    }
    // Moves parents down while e comes before them, from slot i; the slot e belongs in.
    UINT siftUpFrom(UINT i, const CostHeapSlot& e);
    void place(UINT i, const CostHeapSlot& e) {
        m_slots[i] = e;
        e.record->slot = m_slots + i;
    }

    UINT m_capacity;
    UINT m_count;
    CostHeapSlot* m_slots;
    C3DExtObject* m_owner;
    CContractionCost m_sentinel;
};
