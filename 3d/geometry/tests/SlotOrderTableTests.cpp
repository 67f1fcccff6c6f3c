// The slot-order tables against the hash containers they stand in for: after the same
// insertions, removals, growth and rebuilds, both walk their keys in the same order, and a
// table emptied by Reset behaves like a fresh one.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "3d/geometry/Edge.h"
#include "3d/geometry/SlotOrderTable.h"
#include "tools/foundation/HashMap.h"

namespace {

template <typename KEY, typename VALUE>
std::vector<std::pair<KEY, VALUE>> walk(const CHashMap<KEY, const KEY&, VALUE>& map) {
    std::vector<std::pair<KEY, VALUE>> out;
    for (UINT pos = map.GetFirst(); pos != 0xFFFFFFFFu;) {
        VALUE value{};
        const KEY key = map.GetNext(pos, value);
        out.emplace_back(key, value);
    }
    return out;
}

template <typename KEY, typename VALUE>
std::vector<std::pair<KEY, VALUE>> walk(CSlotOrderTable<KEY, VALUE>& table) {
    std::vector<std::pair<KEY, VALUE>> out;
    for (UINT pos : table.SlotOrder())
        if (table.IsLiveAt(pos)) out.emplace_back(table.KeyAt(pos), table.ValueAt(pos));
    return out;
}

std::vector<int> walk(const CHashTable<int>& set) {
    std::vector<int> out;
    for (UINT pos = set.GetFirst(); pos != 0xFFFFFFFFu;) out.push_back(set.GetNext(pos));
    return out;
}

// One random run of insertions and removals over keys 0..range-1, checked after every step
// of a phase; the table is reused from run to run through Reset.
void compareRun(CSlotOrderTable<int, int>& table, UINT slots, int operations, int range, unsigned seed) {
    std::mt19937 random(seed);
    CHashMap<int, const int&, int> reference(slots);
    table.Reset(reference.GetHashTableSize());
    for (int i = 0; i < operations; ++i) {
        const int key = int(random() % unsigned(range));
        if (random() % 4 == 0) {
            EXPECT_EQ(table.Remove(key), reference.Remove(key)) << "seed " << seed << " step " << i;
        } else {
            EXPECT_EQ(table.Insert(key, i), reference.Insert(key, i)) << "seed " << seed << " step " << i;
        }
        ASSERT_EQ(table.GetHashTableSize(), reference.GetHashTableSize()) << "seed " << seed << " step " << i;
    }
    ASSERT_EQ(walk(table), walk(reference)) << "seed " << seed;
    table.Minimize();
    reference.Minimize();
    ASSERT_EQ(table.GetHashTableSize(), reference.GetHashTableSize()) << "seed " << seed;
    ASSERT_EQ(walk(table), walk(reference)) << "seed " << seed;
    for (int key = 0; key < range; ++key) EXPECT_EQ(table.IsFound(key), reference.IsFound(key)) << key;
}

TEST(SlotOrderTable, WalksLikeTheHashMapThroughGrowthRemovalAndMinimize) {
    CSlotOrderTable<int, int> table;
    struct Case { UINT slots; int operations; int range; };
    // Small sets in a large table, sets that grow many times, dense removal, keys that
    // collide on one slot (multiples of the size).
    const Case cases[] = {{101, 30, 1000}, {101, 3000, 100000}, {431, 2000, 300}, {101, 500, 60}, {4001, 900, 50000}};
    unsigned seed = 1;
    for (const Case& c : cases)
        for (int run = 0; run < 4; ++run) compareRun(table, c.slots, c.operations, c.range, seed++);
}

TEST(SlotOrderTable, EdgeKeysWalkLikeTheBorderMap) {
    std::mt19937 random(7);
    CSlotOrderTable<C3DEdge, int> table;
    for (int run = 0; run < 3; ++run) {
        const UINT slots = NextPrime(2 * 5000);
        CHashMap<C3DEdge, const C3DEdge&, int> reference(slots);
        table.Reset(reference.GetHashTableSize());
        for (int i = 0; i < 4000; ++i) {
            const C3DEdge edge(int(random() % 3000), int(random() % 3000));
            int owner = 0;
            const int value = reference.Find(edge, owner) ? -1 : i;
            reference.Insert(edge, value);
            table.Insert(edge, value);
        }
        ASSERT_EQ(walk(table), walk(reference)) << run;
    }
}

TEST(SlotOrderTable, ResetForgetsEverythingAndPositionsFollowRebuilds) {
    CSlotOrderTable<int, int> table(101);
    for (int key = 0; key < 49; ++key) table.Insert(key * 101, key);  // one probe path
    const UINT before = table.GetRebuildCount();
    UINT position = 0;
    table.Insert(7, 7, &position);
    EXPECT_EQ(table.GetRebuildCount(), before + 1);  // the 50th entry grows the table
    EXPECT_EQ(table.GetHashTableSize(), NextPrime(202));
    ASSERT_NE(table.PositionOf(7), (CSlotOrderTable<int, int>::kNone));
    EXPECT_EQ(table.KeyAt(table.PositionOf(7)), 7);

    table.Reset(101);
    EXPECT_EQ(table.GetCount(), 0u);
    EXPECT_TRUE(table.SlotOrder().empty());
    for (int key = 0; key < 49; ++key) EXPECT_FALSE(table.IsFound(key * 101)) << key;
    CHashMap<int, const int&, int> fresh(101);
    for (int key : {202, 0, 101, 5}) {
        table.Insert(key, key);
        fresh.Insert(key, key);
    }
    EXPECT_EQ(walk(table), walk(fresh));
}

TEST(SmallSlotSet, OrdersLikeAFresh101SlotSet) {
    std::mt19937 random(3);
    CSmallSlotSet small;
    for (int run = 0; run < 200; ++run) {
        small.Reset();
        CHashTable<int> reference(101);
        const int operations = run < 190 ? int(random() % 8) + 1 : 120;  // a few grow past 50
        for (int i = 0; i < operations; ++i) {
            const int key = int(random() % (run % 2 ? 400u : 2000000u));
            if (random() % 5 == 0) {
                EXPECT_EQ(small.Remove(key), reference.Remove(key));
            } else {
                EXPECT_EQ(small.Insert(key), reference.Insert(key));
            }
        }
        std::vector<int> order;
        small.AppendInSlotOrder(order);
        ASSERT_EQ(order, walk(reference)) << run;
        if (!order.empty()) {
            EXPECT_EQ(small.First(), order.front());
        }
        EXPECT_EQ(small.GetCount(), reference.GetCount());
    }
}

}  // namespace
