#pragma once
// The cost records of candidate pairs. A CInitialCost is one edge (a, b) of the mesh with
// the quadric error of its contraction, the position the merged point takes and a 16-bit
// flag word; a CContractionCost adds the heap slot that holds it, so that the cost heap
// can take any record out without a search.
//
// Flag word:
//   bits 0-1   quality: 1 acceptable, 2 poor triangle shape, 3 a face would turn over
//   bits 2-4   placement (as the value of the field): 4 at a, 8 at b, 12 the midpoint,
//              16 the best point of the segment, 20 the point of least error
//   bits 5-15  generation: 0 for an initial cost, +1 per re-costing, wrapping at 16 bits
// With placement 4 the point a is kept and b removed; with any other, b is kept (moved to
// the position) and a removed.
#include <type_traits>

#include "platform/core/WinTypes.h"

enum _PAIR_COST_FLAGS : unsigned short {
    PAIR_QUALITY_MASK = 0x3,
    PAIR_ACCEPTABLE = 1,
    PAIR_POOR_SHAPE = 2,
    PAIR_FLIPS = 3,
    PAIR_PLACEMENT_MASK = 0x1C,
    PAIR_AT_A = 4,
    PAIR_AT_B = 8,
    PAIR_AT_MIDPOINT = 12,
    PAIR_ON_SEGMENT = 16,
    PAIR_AT_OPTIMUM = 20,
    PAIR_QUALITY_AND_PLACEMENT = 0x1F,
    PAIR_GENERATION_MASK = 0xFFE0,
    PAIR_GENERATION_STEP = 32
};

class CInitialCost {
public:
    int GetQuality() const { return flags & PAIR_QUALITY_MASK; }
    int GetPlacement() const { return flags & PAIR_PLACEMENT_MASK; }
    int GetGeneration() const { return flags >> 5; }
    int KeepsA() const { return GetPlacement() == PAIR_AT_A ? 1 : 0; }

    // The flag word of a re-costed pair: the generation of the record popped last plus
    // one, with the quality and placement of the fresh cost, in 16 bits.
    static unsigned short NextGenerationFlags(unsigned short popped, unsigned short fresh) {
        return static_cast<unsigned short>((((popped >> 5) + 1) << 5) + (fresh & PAIR_QUALITY_AND_PLACEMENT));
    }

    int a = 0;
    int b = 0;
    float cost = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    unsigned short flags = 0;
};

struct CostHeapSlot;

class CContractionCost : public CInitialCost {
public:
    CContractionCost() = default;
    // The pair, cost, position and flag word; not in any heap slot.
    explicit CContractionCost(const CInitialCost& initial) : CInitialCost(initial) {}
    CContractionCost& operator=(const CInitialCost& initial) {
        CInitialCost::operator=(initial);
        return *this;
    }

    // The heap slot that holds the record; null while it is in none. The cost and flag
    // word must not change while the record is in the heap.
    CostHeapSlot* slot = nullptr;
};

// The record arrays are sized once and their memory counted per pair.
static_assert(std::is_trivially_copyable_v<CContractionCost>, "records move as bytes");
static_assert(sizeof(CInitialCost) == 28 && sizeof(CContractionCost) == 40, "pair records stay compact");
