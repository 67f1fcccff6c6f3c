// The cost heap: its order (quality before cost, the older generation on ties, NaN costs
// that compare with nothing) and the slot pointer of every record after every operation.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "engine/simplify/CostHeap.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

CContractionCost record(float cost, int quality, int generation = 0) {
    CContractionCost r;
    r.cost = cost;
    r.flags = static_cast<unsigned short>((generation << 5) | PAIR_AT_OPTIMUM | quality);
    return r;
}

// A heap over an array of records, with a check that every record in the heap names its
// slot and every other record names none.
class HeapFixture : public ::testing::Test {
protected:
    void init(const std::vector<CContractionCost>& all) {
        records = all;
        CContractionCost sentinel;
        sentinel.cost = CostHeap::kSentinelCost;
        heap.Init(sentinel, UINT(records.size()), nullptr);
    }
    void insertAll() {
        for (CContractionCost& r : records) {
            CostHeapSlot* slot = heap.Insert(&r);
            ASSERT_NE(slot, nullptr);
            ASSERT_EQ(r.slot, slot);
            expectSlotsRight();
        }
    }
    void expectSlotsRight() {
        std::vector<int> inHeap(records.size(), 0);
        for (UINT i = 1; i <= heap.GetCount(); ++i) {
            CostHeapSlot* slot = heap.GetSlot(i);
            ASSERT_NE(slot, nullptr);
            CContractionCost* r = slot->record;
            ASSERT_GE(r, records.data());
            ASSERT_LT(r, records.data() + records.size());
            EXPECT_EQ(r->slot, slot) << "slot " << i;
            ++inHeap[size_t(r - records.data())];
        }
        for (size_t k = 0; k < records.size(); ++k) {
            EXPECT_LE(inHeap[k], 1) << "record " << k;
            if (!inHeap[k]) {
                EXPECT_EQ(records[k].slot, nullptr) << "record " << k;
            }
        }
    }
    // Pops everything; the records in pop order.
    std::vector<const CContractionCost*> popAll() {
        std::vector<const CContractionCost*> order;
        CContractionCost* r = nullptr;
        while (heap.PopMin(r)) {
            order.push_back(r);
            expectSlotsRight();
        }
        EXPECT_EQ(r, nullptr);
        return order;
    }
    int index(const CContractionCost* r) const { return int(r - records.data()); }

    std::vector<CContractionCost> records;
    CostHeap heap;
};

}  // namespace

TEST(CostHeapOrder, QualityThenCostThenGeneration) {
    struct Case {
        const char* name;
        CContractionCost x, y;
        int before;  // x comes before y
    };
    const Case cases[] = {
        {"acceptable before poor, whatever the cost", record(100.0f, 1), record(1.0f, 2), 1},
        {"poor after acceptable", record(1.0f, 2), record(100.0f, 1), 0},
        {"poor before a flip", record(50.0f, 2), record(0.0f, 3), 1},
        {"lower cost at equal quality", record(1.0f, 1), record(2.0f, 1), 1},
        {"higher cost at equal quality", record(2.0f, 1), record(1.0f, 1), 0},
        {"older generation on equal costs", record(3.0f, 1, 2), record(3.0f, 1, 5), 1},
        {"younger generation on equal costs", record(3.0f, 1, 5), record(3.0f, 1, 2), 0},
        {"equal generations keep no order", record(3.0f, 1, 4), record(3.0f, 1, 4), 0},
        {"generations compare as unsigned 16 bits", record(3.0f, 1, 1), record(3.0f, 1, 0x7FF), 1},
        {"NaN does not come before", record(kNaN, 1), record(1.0f, 1), 0},
        {"nothing comes before NaN", record(1.0f, 1), record(kNaN, 1), 0},
        {"NaN against NaN", record(kNaN, 1), record(kNaN, 1), 0},
        {"quality still decides against NaN", record(kNaN, 1), record(1.0f, 2), 1},
        {"-0 and +0 are equal costs", record(-0.0f, 1, 1), record(0.0f, 1, 0), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(CostHeap::ComesBefore(c.x, c.y), c.before) << c.name;
}

TEST_F(HeapFixture, SentinelAndEmptyHeap) {
    init({record(1.0f, 1)});
    const CContractionCost* sentinel = heap.GetAt(0);
    ASSERT_NE(sentinel, nullptr);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(sentinel->cost), 0xFF7FFFFFu);
    EXPECT_EQ(sentinel->flags, 0);
    EXPECT_EQ(heap.GetCapacity(), 1u);

    CContractionCost* r = &records[0];
    EXPECT_EQ(heap.PopMin(r), 0);
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(heap.GetMin(), nullptr);
    EXPECT_EQ(heap.Remove(heap.GetSlot(0)), 0);
    EXPECT_EQ(heap.Remove(nullptr), 0);

    CostHeap fresh;
    EXPECT_EQ(fresh.GetCapacity(), 10u);
    EXPECT_EQ(fresh.GetCount(), 0u);
    EXPECT_EQ(fresh.PopMin(r), 0);
}

TEST_F(HeapFixture, PopsInOrderWithSlotsRightAfterEveryStep) {
    // Qualities, costs and generations drawn from few values, so that ties are frequent.
    std::mt19937 random(7);
    std::vector<CContractionCost> all;
    for (int i = 0; i < 300; ++i)
        all.push_back(record(float(random() % 6), int(random() % 3) + 1, int(random() % 4)));
    init(all);
    insertAll();
    EXPECT_TRUE(heap.IsConsistent(1));
    EXPECT_EQ(heap.GetMin(), heap.GetAt(1));
    const std::vector<const CContractionCost*> order = popAll();
    ASSERT_EQ(order.size(), all.size());
    for (size_t i = 1; i < order.size(); ++i)
        EXPECT_FALSE(CostHeap::ComesBefore(*order[i], *order[i - 1])) << "pop " << i;
}

TEST_F(HeapFixture, RemovalFromAnySlot) {
    std::mt19937 random(11);
    std::vector<CContractionCost> all;
    for (int i = 0; i < 200; ++i) all.push_back(record(float(random() % 50), int(random() % 2) + 1, int(random() % 3)));
    init(all);
    insertAll();

    // The last slot: nothing else moves.
    std::vector<CostHeapSlot*> before;
    for (CContractionCost& r : records) before.push_back(r.slot);
    CContractionCost* last = heap.GetAt(heap.GetCount());
    ASSERT_EQ(heap.Remove(last->slot), 1);
    EXPECT_EQ(last->slot, nullptr);
    for (size_t k = 0; k < records.size(); ++k)
        if (&records[k] != last) {
            EXPECT_EQ(records[k].slot, before[k]) << k;
        }
    expectSlotsRight();

    // Then records taken out from slots all over the heap, interleaved with pops and new
    // insertions of the records taken out.
    std::vector<CContractionCost*> out{last};
    for (int step = 0; step < 400; ++step) {
        const int what = int(random() % 4);
        if (what == 0 && !out.empty()) {
            CContractionCost* back = out.back();
            out.pop_back();
            back->cost = float(random() % 50);
            ASSERT_NE(heap.Insert(back), nullptr);
        } else if (what == 1 && heap.GetCount()) {
            CContractionCost* popped = nullptr;
            ASSERT_EQ(heap.PopMin(popped), 1);
            out.push_back(popped);
        } else if (heap.GetCount()) {
            CContractionCost* removed = heap.GetAt(1 + UINT(random() % heap.GetCount()));
            ASSERT_EQ(heap.Remove(removed->slot), 1);
            out.push_back(removed);
        }
        expectSlotsRight();
        ASSERT_TRUE(heap.IsConsistent(1)) << "step " << step;
    }
    const std::vector<const CContractionCost*> order = popAll();
    for (size_t i = 1; i < order.size(); ++i) EXPECT_FALSE(CostHeap::ComesBefore(*order[i], *order[i - 1]));
}

TEST_F(HeapFixture, NaNCostsStopTheSifts) {
    init({record(1.0f, 1), record(kNaN, 1), record(3.0f, 1), record(0.5f, 1)});
    heap.Insert(&records[0]);
    // The NaN record does not rise past its parent.
    heap.Insert(&records[1]);
    EXPECT_EQ(records[1].slot, heap.GetSlot(2));
    heap.Insert(&records[2]);
    // The cheapest record, inserted below the NaN record, stops under it.
    heap.Insert(&records[3]);
    EXPECT_EQ(records[3].slot, heap.GetSlot(4));
    expectSlotsRight();
    // So 1.0 pops first; 0.5 moves to slot 1 and is not pushed down past the NaN record;
    // the NaN record, compared with nothing, comes out last.
    std::vector<int> order;
    for (const CContractionCost* r : popAll()) order.push_back(index(r));
    EXPECT_EQ(order, (std::vector<int>{0, 3, 2, 1}));
}

TEST_F(HeapFixture, APoorPairIsNeverTakenBeforeAnAcceptableOne) {
    init({record(1.0f, 2), record(100.0f, 1), record(0.0f, 3), record(50.0f, 1)});
    insertAll();
    std::vector<int> order;
    for (const CContractionCost* r : popAll()) order.push_back(index(r));
    EXPECT_EQ(order, (std::vector<int>{3, 1, 0, 2}));
}

TEST_F(HeapFixture, EqualCostsPopTheOlderGenerationFirst) {
    init({record(5.0f, 1, 3), record(5.0f, 1, 1), record(5.0f, 1, 2), record(5.0f, 1, 0)});
    insertAll();
    std::vector<int> order;
    for (const CContractionCost* r : popAll()) order.push_back(index(r));
    EXPECT_EQ(order, (std::vector<int>{3, 1, 2, 0}));
}

TEST_F(HeapFixture, ARecordWithoutQualityNeverReachesTheSentinelSlot) {
    // A flag word without quality bits and a cost below the sentinel's would come before the
    // sentinel itself; it stops at slot 1.
    CContractionCost odd = record(-std::numeric_limits<float>::infinity(), 0);
    init({record(1.0f, 1), odd});
    insertAll();
    EXPECT_EQ(records[1].slot, heap.GetSlot(1));
    EXPECT_EQ(heap.GetAt(0)->cost, CostHeap::kSentinelCost);
}

TEST_F(HeapFixture, NoInsertionBeyondTheCapacity) {
    init({record(1.0f, 1), record(2.0f, 1)});
    insertAll();
    CContractionCost extra = record(0.0f, 1);
    EXPECT_DEBUG_DEATH(EXPECT_EQ(heap.Insert(&extra), nullptr), "capacity");
    EXPECT_EQ(heap.GetCount(), 2u);
    expectSlotsRight();
}

TEST_F(HeapFixture, InitEmptiesTheHeap) {
    init({record(1.0f, 1), record(2.0f, 1)});
    insertAll();
    CContractionCost sentinel;
    sentinel.cost = CostHeap::kSentinelCost;
    heap.Init(sentinel, 4, nullptr);
    EXPECT_EQ(heap.GetCount(), 0u);
    EXPECT_EQ(heap.GetCapacity(), 4u);
    heap.Release();
    EXPECT_EQ(heap.GetCapacity(), 10u);
    EXPECT_EQ(heap.GetSlot(0), nullptr);
}

TEST(ContractionCost, RecostedPairsTakeTheNextGenerationInSixteenBits) {
    struct Case { unsigned short popped, fresh, flags; };
    const Case cases[] = {
        {0x0015, 0x0016, 0x0036},  // generation 0 -> 1, quality and placement of the fresh cost
        {0x0075, 0xFFE9, 0x0089},  // the fresh cost's own generation bits are dropped
        {0xFFE1, 0x0015, 0x0015},  // generation 2047 wraps to 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(CInitialCost::NextGenerationFlags(c.popped, c.fresh), c.flags) << std::hex << c.popped << " " << c.fresh;

    CInitialCost initial;
    initial.a = 3;
    initial.b = 9;
    initial.cost = 2.5f;
    initial.flags = PAIR_AT_A | PAIR_POOR_SHAPE;
    const CContractionCost r(initial);
    EXPECT_EQ(r.slot, nullptr);
    EXPECT_EQ(r.GetQuality(), 2);
    EXPECT_EQ(r.GetPlacement(), 4);
    EXPECT_EQ(r.KeepsA(), 1);
    EXPECT_EQ(r.b, 9);
}
