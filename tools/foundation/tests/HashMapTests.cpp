// Hash containers: table sizes, probing and slot order, growth, Minimize and its rebuild
// inside a rebuild, InitHashTable, copies, and the key hashes.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tools/foundation/HashMap.h"

namespace {

constexpr UINT kNone = 0xFFFFFFFF;

// (slot, key) of every live entry, in walking order.
template <typename MAP>
std::vector<std::pair<UINT, int>> walk(const MAP& map) {
    std::vector<std::pair<UINT, int>> seen;
    int value = 0;
    for (UINT pos = map.GetFirst(); pos != kNone;) {
        const UINT slot = pos;
        seen.emplace_back(slot, map.GetNext(pos, value));
    }
    return seen;
}

// A map of `count` entries keyed 1000, 1001, ... (value = key * 2), built in a table of
// `slots` slots.
CIntMap filledMap(UINT slots, int count) {
    CIntMap map(slots);
    for (int i = 0; i < count; ++i) map.Insert(1000 + i, (1000 + i) * 2);
    return map;
}

void expectHolds(const CIntMap& map, int count) {
    EXPECT_EQ(map.GetCount(), UINT(count));
    for (int i = 0; i < count; ++i) {
        int value = 0;
        ASSERT_EQ(map.Find(1000 + i, value), 1) << 1000 + i;
        EXPECT_EQ(value, (1000 + i) * 2);
    }
}

TEST(NextPrime, GivesTheTableSizes) {
    const std::pair<UINT, UINT> cases[] = {
        {0, 1},     {1, 2},     {2, 2},     {3, 3},     {4, 5},     {6, 7},     {7, 7},
        {8, 11},    {9, 11},    {25, 29},   {49, 53},   {101, 101}, {106, 107}, {160, 163},
        {202, 211}, {214, 223}, {422, 431}, {65536, 65537},
        {4294967290u, 4294967291u}, {4294967292u, 4294967291u}, {0xFFFFFFFFu, 4294967291u}};
    for (const auto& [n, prime] : cases) EXPECT_EQ(NextPrime(n), prime) << n;
}

TEST(HashMap, InsertFindAndRemoveReportWhatChanged) {
    CIntMap map;
    EXPECT_EQ(map.Insert(7, 70), 1);
    EXPECT_EQ(map.Insert(7, 71), 0);
    EXPECT_EQ(map.GetCount(), 1u);
    int value = 0;
    EXPECT_EQ(map.Find(7, value), 1);
    EXPECT_EQ(value, 71);

    value = -5;
    EXPECT_EQ(map.Find(8, value), 0);
    EXPECT_EQ(value, -5);
    EXPECT_EQ(map.Remove(8), 0);
    EXPECT_EQ(map.Remove(7), 1);
    EXPECT_EQ(map.Remove(7), 0);
    EXPECT_EQ(map.IsFound(7), 0);
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.GetFirst(), kNone);

    EXPECT_EQ(map.Insert2(7, 72), 1);
    EXPECT_EQ(map.Find(7, value), 1);
    EXPECT_EQ(value, 72);
}

// Keys k * 101 all hash to slot 0 of a 101-slot table (hash = key << 4), so they follow the
// probe path 0, 1, 4, 9, 16; keys 82 + k * 101 start at slot 100 and wrap: 100, 0, 3, 8.
TEST(HashMap, ProbesQuadraticallyAndWalksInSlotOrder) {
    struct Case {
        std::vector<int> keys;
        std::vector<std::pair<UINT, int>> walk;
    };
    const Case cases[] = {
        {{0, 101, 202, 303, 404}, {{0, 0}, {1, 101}, {4, 202}, {9, 303}, {16, 404}}},
        {{82, 183, 284, 385}, {{0, 183}, {3, 284}, {8, 385}, {100, 82}}},
        {{0, 0x10000000}, {{0, 0}, {1, 0x10000000}}},
        {{-1}, {{(0xFFFFFFF0u % 101), -1}}},
    };
    for (const Case& c : cases) {
        CIntMap map;
        for (int key : c.keys) map.Insert(key, key + 1);
        EXPECT_EQ(walk(map), c.walk) << c.keys.front();
        for (int key : c.keys) EXPECT_EQ(map.IsFound(key), 1) << key;
    }
}

TEST(HashMap, RemovedSlotBelongsToItsKey) {
    CIntMap map;
    for (int key : {0, 101, 202}) map.Insert(key, key);  // slots 0, 1, 4
    ASSERT_EQ(map.Remove(0), 1);
    // The removed slot does not hide the keys behind it on the probe path...
    EXPECT_EQ(map.IsFound(101), 1);
    EXPECT_EQ(map.IsFound(202), 1);
    // ...and is not taken by another key: 303 goes to the first empty slot of its path.
    map.Insert(303, 303);
    EXPECT_EQ(walk(map), (std::vector<std::pair<UINT, int>>{{1, 101}, {4, 202}, {9, 303}}));
    // Its own key takes it back.
    EXPECT_EQ(map.Insert(0, 5), 1);
    EXPECT_EQ(walk(map).front(), (std::pair<UINT, int>{0, 0}));
    EXPECT_EQ(map.GetCount(), 4u);
}

TEST(HashMap, GrowsWhenHalfTheSlotsHaveBeenUsed) {
    CIntMap map;
    for (int i = 1; i <= 110; ++i) {
        map.Insert(1000 + i - 1, 0);
        const UINT expected = i < 50 ? 101 : (i < 105 ? 211 : 431);
        ASSERT_EQ(map.GetHashTableSize(), expected) << i << " insertions";
    }
    for (int i = 0; i < 110; ++i) ASSERT_EQ(map.IsFound(1000 + i), 1);
}

TEST(HashMap, RemovalsDoNotGiveBackUsedSlots) {
    CIntMap map;
    for (int i = 0; i < 49; ++i) map.Insert(1000 + i, 0);
    map.Remove(1000);
    map.Remove(1001);
    EXPECT_EQ(map.GetHashTableSize(), 101u);
    map.Insert(1000, 0);  // its own removed slot, used again: 50 of 101
    EXPECT_EQ(map.GetHashTableSize(), 211u);
    EXPECT_EQ(map.GetCount(), 48u);
    EXPECT_EQ(map.IsFound(1001), 0);
}

TEST(HashMap, TinyTablesGrowOnTheirFirstInsertion) {
    for (UINT n : {0u, 1u, 2u}) {
        CIntMap map(n);
        EXPECT_EQ(map.GetHashTableSize(), NextPrime(n)) << n;
        map.Insert(5, 50);
        EXPECT_EQ(map.GetHashTableSize(), 101u) << n;
        EXPECT_EQ(map.IsFound(5), 1) << n;
    }
}

TEST(HashMap, MinimizeRebuildsSparseTables) {
    struct Case {
        int entries;
        UINT sizeAfter;
    };
    const Case cases[] = {
        {80, 163},  // 200 < 211: NextPrime(160)
        {90, 211},  // 225 >= 211: unchanged
        {10, 101},  // never below 101
        {0, 101},
        // NextPrime(106) = 107 fills to 53 = 107 / 2 on the last entry moved and rebuilds
        // again, to NextPrime(214), ending larger than it started.
        {53, 223},
    };
    for (const Case& c : cases) {
        CIntMap map = filledMap(211, c.entries);
        ASSERT_EQ(map.GetHashTableSize(), 211u);
        map.Minimize();
        EXPECT_EQ(map.GetHashTableSize(), c.sizeAfter) << c.entries;
        expectHolds(map, c.entries);
    }
}

TEST(HashMap, NestedRebuildPlacesEveryEntryAsAFreshInsertionWould) {
    CIntMap minimized = filledMap(211, 53);
    minimized.Minimize();
    CIntMap fresh(223);
    // Entries end where inserting them, in the 211-slot order, into a 223-slot table puts
    // them, and the table counts them once.
    CIntMap source = filledMap(211, 53);
    int value = 0;
    for (UINT pos = source.GetFirst(); pos != kNone;) {
        const int key = source.GetNext(pos, value);
        fresh.Insert(key, value);
    }
    EXPECT_EQ(walk(minimized), walk(fresh));
    EXPECT_EQ(minimized.GetCount(), 53u);
    // Used was reset to the live count: 57 more insertions stay below 223 / 2 = 111, the
    // 58th reaches it.
    for (int i = 0; i < 57; ++i) minimized.Insert(5000 + i, 0);
    EXPECT_EQ(minimized.GetHashTableSize(), 223u);
    minimized.Insert(6000, 0);
    EXPECT_EQ(minimized.GetHashTableSize(), 449u);  // NextPrime(446)
}

TEST(HashMap, InitHashTableComparesWithTheInitialSize) {
    CIntMap map = filledMap(101, 20);
    map.InitHashTable(50);  // NextPrime(100) -> 101, the initial size: nothing happens
    EXPECT_EQ(map.GetCount(), 20u);
    map.InitHashTable(100);  // 211: a new empty table
    EXPECT_EQ(map.GetHashTableSize(), 211u);
    EXPECT_EQ(map.GetCount(), 0u);
    EXPECT_EQ(map.IsFound(1000), 0);

    // A table that grew past its initial size is not reset by asking for that size again.
    CIntMap grown = filledMap(101, 60);
    ASSERT_EQ(grown.GetHashTableSize(), 211u);
    grown.InitHashTable(20);
    EXPECT_EQ(grown.GetHashTableSize(), 211u);
    expectHolds(grown, 60);
    grown.Free();
    EXPECT_EQ(grown.GetHashTableSize(), 101u);
}

TEST(HashMap, ClearAndFreeEmptyTheTable) {
    CIntMap map = filledMap(101, 60);
    map.Clear();
    EXPECT_EQ(map.GetHashTableSize(), 211u);
    EXPECT_EQ(map.GetCount(), 0u);
    EXPECT_EQ(map.GetFirst(), kNone);
    // Used went back to 0 too: 104 insertions fit in 211 slots.
    for (int i = 0; i < 104; ++i) map.Insert(i, i);
    EXPECT_EQ(map.GetHashTableSize(), 211u);

    map.Free();
    EXPECT_EQ(map.GetHashTableSize(), 101u);
    EXPECT_TRUE(map.IsEmpty());
    map.InitHashTable(50);  // the initial size is 101 again
    EXPECT_EQ(map.GetHashTableSize(), 101u);
}

TEST(HashMap, CopiesAreDeepAndKeepSlotPositions) {
    CIntMap source;
    for (int key : {82, 183, 284, 0, 101}) source.Insert(key, key * 3);
    source.Remove(183);

    CIntMap copy(500);
    copy = source;
    EXPECT_EQ(walk(copy), walk(source));
    EXPECT_EQ(copy.GetHashTableSize(), source.GetHashTableSize());
    // The removed slot came along: 183 is absent and 284 still found behind it.
    EXPECT_EQ(copy.IsFound(183), 0);
    EXPECT_EQ(copy.IsFound(284), 1);

    copy.Insert(82, -1);
    int value = 0;
    source.Find(82, value);
    EXPECT_EQ(value, 82 * 3);

    // The copy keeps its own initial size (NextPrime(500)): asking for 101 slots resets it.
    copy.InitHashTable(50);
    EXPECT_EQ(copy.GetCount(), 0u);

    copy = copy;
    CIntMap constructed(source);
    EXPECT_EQ(walk(constructed), walk(source));
}

TEST(HashMap, RemovingDuringAWalkIsSafe) {
    CIntMap map = filledMap(101, 30);
    int value = 0;
    int visited = 0;
    for (UINT pos = map.GetFirst(); pos != kNone; ++visited) {
        const int key = map.GetNext(pos, value);
        map.Remove(key);
    }
    EXPECT_EQ(visited, 30);
    EXPECT_TRUE(map.IsEmpty());
}

TEST(HashMap, GetNextWithKeyAndValue) {
    CHashMap<int, int, CString> map;
    map.Insert(3, u"three");
    map.Insert(1, u"one");
    std::vector<std::pair<int, CString>> seen;
    for (UINT pos = map.GetFirst(); pos != kNone;) {
        int key = 0;
        CString value;
        map.GetNext(pos, key, value);
        seen.emplace_back(key, value);
    }
    EXPECT_EQ(seen, (std::vector<std::pair<int, CString>>{{1, u"one"}, {3, u"three"}}));
}

// h = h ^ c ^ (h << 5) from the last character to the first: "ab" hashes to 3139 (slot 8
// of 101), "ba" to 3107 (slot 77), "AB" to 2115 (slot 95).
TEST(HashMap, StringKeysHashBackwardsAndCompareWithCase) {
    CHashMap<CString, const CString&, int> map;
    map.Insert(u"ab", 1);
    map.Insert(u"ba", 2);
    map.Insert(u"AB", 3);
    std::vector<std::pair<UINT, CString>> seen;
    int value = 0;
    for (UINT pos = map.GetFirst(); pos != kNone;) {
        const UINT slot = pos;
        seen.emplace_back(slot, map.GetNext(pos, value));
    }
    EXPECT_EQ(seen, (std::vector<std::pair<UINT, CString>>{{8, u"ab"}, {77, u"ba"}, {95, u"AB"}}));
    EXPECT_EQ(map.IsFound(u"Ab"), 0);
    EXPECT_EQ(map.Find(u"AB", value), 1);
    EXPECT_EQ(value, 3);
}

struct Edge {
    int a;
    int b;
    UINT GetHashValue() const { return UINT(a) * 256 + UINT(b); }
    bool operator==(const Edge&) const = default;
};

struct Coordinate {
    int x;
    explicit operator unsigned int() const { return UINT(x); }
    bool operator==(const Coordinate&) const = default;
};

TEST(HashMap, KeyClassesBringTheirOwnHash) {
    CHashMap<Edge, Edge&, int> edges;
    Edge e{0, 5};  // 5
    Edge f{1, 0};  // 256 % 101 = 54
    edges.Insert(f, 1);
    edges.Insert(e, 2);
    EXPECT_EQ(edges.GetFirst(), 5u);

    CHashTable<Coordinate> cells;
    cells.Insert(Coordinate{3});
    EXPECT_EQ(cells.GetFirst(), 3u);  // no shift by 4 for key classes

    int dummy = 0;
    CHashTable<const int*> pointers;
    pointers.Insert(&dummy);
    const UINT low = UINT(reinterpret_cast<std::uintptr_t>(&dummy));
    EXPECT_EQ(pointers.GetFirst(), (low << 4) % 101);
}

TEST(HashTable, HoldsKeysInSlotOrder) {
    CHashTable<unsigned int> set;
    EXPECT_EQ(set.GetFirst(), kNone);
    EXPECT_EQ(set.Insert(202u), 1);
    EXPECT_EQ(set.Insert(0u), 1);
    EXPECT_EQ(set.Insert(101u), 1);
    EXPECT_EQ(set.Insert(0u), 0);
    EXPECT_EQ(set.GetCount(), 3u);
    // 202 took slot 0 first; 0 and 101 follow its path to slots 1 and 4.
    std::vector<std::pair<UINT, unsigned int>> seen;
    for (UINT pos = set.GetFirst(); pos != kNone;) {
        const UINT slot = pos;
        seen.emplace_back(slot, set.GetNext(pos));
    }
    EXPECT_EQ(seen, (std::vector<std::pair<UINT, unsigned int>>{{0, 202}, {1, 0}, {4, 101}}));

    EXPECT_EQ(set.Remove(0u), 1);
    EXPECT_EQ(set.IsFound(101u), 1);
    CHashTable<unsigned int> copy(set);
    EXPECT_EQ(copy.GetCount(), 2u);
    for (unsigned int i = 0; i < 60; ++i) set.Insert(1000 + i);
    EXPECT_EQ(set.GetHashTableSize(), 211u);
    set.Minimize();  // 62 * 2.5 = 155 < 211
    EXPECT_EQ(set.GetHashTableSize(), 127u);  // NextPrime(124)
    EXPECT_EQ(set.GetCount(), 62u);
}

}  // namespace
