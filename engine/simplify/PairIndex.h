#pragma once
// CPairIndex: finds the contraction record of a pair of points. The contraction loop asks
// it for the records around a merged point (to take them out of the heap) and whether a
// pair around the kept point is already costed.
//
// Open addressing over a prime number of slots: a pair (a, b), a < b, starts at
// (b·16 + a·4) mod size and probes +1, +3, +5, ... Each slot holds the record's position
// in the owner's record array and a 32-bit tag of the pair, so that a probe past another
// pair costs no visit to its record. Nothing iterates the index in a way that decides a
// result, so its layout is free: it starts at three slots per record, reuses the slots
// of removed pairs, and when the used slots reach half the size it compacts in place
// (no allocation) unless a quarter of the slots hold live pairs, when it doubles.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/simplify/ContractionCost.h"
#include "platform/core/WinTypes.h"

class CPairIndex {
public:
    CPairIndex();
    ~CPairIndex();
    CPairIndex(const CPairIndex&) = delete;
    CPairIndex& operator=(const CPairIndex&) = delete;

    // Empty, over the given record array (only its records can be entered), sized for
    // recordCount pairs.
    void Init(CContractionCost* records, UINT recordCount);
    // Empty, 101 slots, no record array.
    void RemoveAll();

    // The record of the pair (either order), or null.
    CContractionCost* Lookup(int a, int b) const;
    int IsFound(int a, int b) const { return Lookup(a, b) ? 1 : 0; }
    // Start loading what a lookup of the pair reads: the first slot of its probe path, or
    // the record of the first slot on it whose tag matches (once the slots are at hand).
    void PrefetchSlot(int a, int b) const {
        if (a > b) std::swap(a, b);
        __builtin_prefetch(&m_slots[startOf(UINT(a), UINT(b))]);
    }
    void PrefetchRecord(int a, int b) const;
    // Enters the record under its pair: 1 when entered, 0 when the pair is already there
    // (or the record is not one of the array's).
    int Insert(CContractionCost* record);
    // Takes the pair out; its record, or null when it was not there.
    CContractionCost* Remove(int a, int b);

    UINT GetCount() const { return m_count; }
    UINT GetHashTableSize() const { return UINT(m_slots.size()); }
    size_t GetMemorySize() const { return m_slots.capacity() * sizeof(Slot); }
    const void* GetMemory() const { return m_slots.data(); }

    // Calls f(CContractionCost*) for every live record, in slot order (for checks).
    template <typename F>
    void ForEach(F&& f) const {
        for (const Slot& s : m_slots)
            if (s.record < kRemoved) f(m_records + s.record);
    }

private:
    struct Slot {
        UINT tag;
        UINT record;  // position in the record array, or kEmpty, kRemoved
    };
    static constexpr UINT kEmpty = 0xFFFFFFFFu;
    static constexpr UINT kRemoved = 0xFFFFFFFEu;

    static UINT tagOf(UINT a, UINT b) { return a * 0x9E3779B1u ^ (b * 0x85EBCA77u + 0x165667B1u); }
    UINT startOf(UINT a, UINT b) const {
        const UINT h = b * 16u + a * 4u;
        return UINT((static_cast<unsigned __int128>(m_reciprocal * h) * m_slots.size()) >> 64);
    }
    UINT next(UINT pos, UINT& step) const {
        pos += step;
        step += 2;
        const UINT size = UINT(m_slots.size());
        while (pos >= size) pos -= size;
        return pos;
    }
    int matches(const Slot& s, UINT tag, int a, int b) const {
        if (s.record >= kRemoved || s.tag != tag) return 0;
        const CContractionCost& r = m_records[s.record];
        return (r.a == a && r.b == b) || (r.a == b && r.b == a);
    }
    // The slot holding the pair (a < b), or kEmpty when it is not there.
    UINT find(int a, int b) const;
    // The first slot of the probe path of the pair of the record at that position.
    UINT startOfRecord(UINT record) const;
    void resize(UINT slots);
    // Puts every live pair back on its probe path, in place, dropping removed slots.
    void compact();
    // The entry into the first empty slot of its pair's probe path.
    void place(const Slot& entry);

    std::vector<Slot> m_slots;
    std::uint64_t m_reciprocal = 0;  // for the modulo by the size
    CContractionCost* m_records = nullptr;
    UINT m_recordCount = 0;
    UINT m_count = 0;  // live pairs
    UINT m_used = 0;   // live and removed slots
};
