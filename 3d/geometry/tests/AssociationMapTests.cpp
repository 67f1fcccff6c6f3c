// Association maps (slots numbered by first appearance, reserved slots taken in order,
// exact sizing through the collector), the key -> set map and the reserve-and-fill array.
#include <gtest/gtest.h>

#include <vector>

#include "3d/geometry/AssociationMap.h"
#include "3d/geometry/Edge.h"
#include "platform/core/Exceptions.h"

namespace {

using IntMap = CAssociationMap<int, int, unsigned int>;
using EdgeMap = CAssociationMap<C3DEdge, int, unsigned short>;

// A null pointer from GetData becomes an empty vector, so a key the map does not hold compares
// equal to an empty list. The values are copied out, and the result stays usable after the map
// changes.
template <typename MAP, typename KEY>
std::vector<int> valuesOf(const MAP& map, const KEY& key) {
    int n = 0;
    const int* data = map.GetData(key, n);
    return data ? std::vector<int>(data, data + n) : std::vector<int>();
}

// Starts from 0xFFFFFFFF, which no test expects as a slot, so a key for which Find writes nothing
// cannot pass for slot 0.
template <typename MAP, typename KEY>
UINT slotOf(const MAP& map, const KEY& key) {
    UINT slot = 0xFFFFFFFFu;
    map.GetKeyMap().Find(key, slot);
    return slot;
}

TEST(AssociationMap, KeysTakeSlotsInOrderOfFirstAppearance) {
    IntMap map;
    map.Add(40, 1);
    map.Add(7, 2);
    map.Add(40, 3);
    map.Add(40, 4);
    map.Add(40, 5);  // beyond the default room of 3: the slot grows
    EXPECT_EQ(slotOf(map, 40), 0u);
    EXPECT_EQ(slotOf(map, 7), 1u);
    EXPECT_EQ(valuesOf(map, 40), (std::vector<int>{1, 3, 4, 5}));
    EXPECT_EQ(valuesOf(map, 7), std::vector<int>{2});
    EXPECT_EQ(valuesOf(map, 8), std::vector<int>{});
    EXPECT_EQ(map.GetCount(), 2u);

    map.RemoveAll();
    EXPECT_EQ(map.GetCount(), 0u);
    EXPECT_EQ(map.GetKeyMap().GetHashTableSize(), 101u);
    EXPECT_EQ(map.GetValues().GetCapacity(), 0u);
}

TEST(AssociationMap, ReservedSlotsAreTakenFirstThenNewOnesAppended) {
    EdgeMap map;
    // Room for one value in slot 0 and two in slot 1. The slots are reserved without a key, hence
    // a slot count of 0 beside a reserved count of 2.
    const UINT capacities[] = {1, 2};
    map.InitHashTable(2, 1, capacities);
    EXPECT_EQ(map.GetValues().GetSlotCount(), 0u);
    EXPECT_EQ(map.GetValues().GetReservedCount(), 2u);
    const UINT used = map.GetValues().GetUsedSize();
    map.Add(C3DEdge(5, 3), 10);
    map.Add(C3DEdge(1, 2), 11);
    // Same key as (1, 2) with the corners swapped, so 12 joins 11 in slot 1 and fills its room of
    // two.
    map.Add(C3DEdge(2, 1), 12);
    EXPECT_EQ(map.GetValues().GetUsedSize(), used);  // both fitted their reserved room
    map.Add(C3DEdge(9, 8), 13);
    EXPECT_EQ(map.GetValues().GetSlotCount(), 3u);
    EXPECT_EQ(slotOf(map, C3DEdge(3, 5)), 0u);
    EXPECT_EQ(slotOf(map, C3DEdge(8, 9)), 2u);
    EXPECT_EQ(valuesOf(map, C3DEdge(1, 2)), (std::vector<int>{11, 12}));
    EXPECT_EQ(valuesOf(map, C3DEdge(8, 9)), std::vector<int>{13});
}

TEST(AssociationMap, BuildFromSizesEverySlotOnce) {
    CAssociationCollector<int, int, unsigned int> collector(3);
    // Key 5 comes first with two values and key 2 follows with one, so three entries make two
    // slots, of 2 and 1 values.
    collector.Add(5, 100);
    collector.Add(2, 200);
    collector.Add(5, 300);
    EXPECT_EQ(collector.GetEntryCount(), 3u);
    EXPECT_EQ(collector.GetKeyCount(), 2u);

    IntMap map;
    map.Add(99, 1);  // dropped by the build
    map.BuildFrom(collector);
    EXPECT_EQ(map.GetCount(), 2u);
    EXPECT_EQ(slotOf(map, 5), 0u);
    EXPECT_EQ(slotOf(map, 2), 1u);
    EXPECT_EQ(valuesOf(map, 5), (std::vector<int>{100, 300}));
    EXPECT_EQ(valuesOf(map, 2), std::vector<int>{200});
    EXPECT_EQ(valuesOf(map, 99), std::vector<int>{});
    // Exactly sized: 8-byte headers, no slack.
    EXPECT_EQ(map.GetValues().GetCapacity(), (8u + 8) + (8u + 4));
    EXPECT_EQ(map.GetValues().GetSlotCapacity(0), 2u);
    // The collector is spent.
    EXPECT_EQ(collector.GetEntryCount(), 0u);
    EXPECT_EQ(collector.GetKeyCount(), 0u);

    // Building from the spent collector must still drop the two keys the map holds.
    map.BuildFrom(collector);
    EXPECT_EQ(map.GetCount(), 0u);
}

TEST(AssociationMap, IterationGivesEveryKeyWithItsSlot) {
    EdgeMap map;
    for (int i = 0; i < 50; ++i) map.Add(C3DEdge(i, i + 1), i);
    int seen = 0;
    // GetNext moves pos on and hands back the slot; 0xFFFFFFFF ends the walk. No order is assumed:
    // face i was filed under edge (i, i + 1), so each value is checked against the smaller corner
    // of its own edge.
    for (UINT pos = map.GetFirst(); pos != 0xFFFFFFFFu; ++seen) {
        UINT slot = 0;
        const C3DEdge& edge = map.GetNext(pos, slot);
        int n = 0;
        const int* faces = map.GetValues().GetData(slot, n);
        ASSERT_EQ(n, 1);
        EXPECT_EQ(faces[0], edge.a);
    }
    EXPECT_EQ(seen, 50);
}

TEST(Edge, EitherOrderGivesOneKeyAndDistinctEdgesNeverMeet) {
    EXPECT_EQ(C3DEdge(5, 3), C3DEdge(3, 5));
    EXPECT_EQ(C3DEdge(5, 3).a, 3);
    EXPECT_EQ(C3DEdge(3, 5).GetHashValue(), 3u * 256 + 5);
    // Beyond 256 points different edges share a hash value; they must stay apart.
    const C3DEdge first(1, 256 + 2), second(2, 2);
    // 1 * 256 + 258 and 2 * 256 + 2 are both 514. The test stops here if the hashes differ,
    // because the lookups below would then prove nothing about collisions.
    ASSERT_EQ(first.GetHashValue(), second.GetHashValue());
    EXPECT_NE(first, second);
    EdgeMap map;
    map.Add(first, 1);
    map.Add(second, 2);
    EXPECT_EQ(valuesOf(map, first), std::vector<int>{1});
    EXPECT_EQ(valuesOf(map, second), std::vector<int>{2});
}

TEST(HashExMap, AddKeepsOneSetPerKey) {
    CHashExMap<int, int, int> map;
    // Add answers 1 when the value is new to the key's set and 0 when it is already there. Value 9
    // is new again under key 5, as the sets are separate.
    EXPECT_EQ(map.Add(4, 9), 1);
    EXPECT_EQ(map.Add(4, 9), 0);
    EXPECT_EQ(map.Add(4, 10), 1);
    EXPECT_EQ(map.Add(5, 9), 1);
    CHashTable<int>* set = nullptr;
    ASSERT_TRUE(map.Find(4, set));
    EXPECT_EQ(set->GetCount(), 2u);
    EXPECT_EQ(set->GetHashTableSize(), 101u);
    const UINT size = map.GetHashTableSize();
    map.RemoveAll();
    EXPECT_EQ(map.GetCount(), 0u);
    EXPECT_EQ(map.GetHashTableSize(), size);
    EXPECT_EQ(map.Add(4, 9), 1);
}

TEST(ArrayID, InitReservesRoomThatSetFills) {
    CArrayID<int*, int*> array;
    array.Init(4);
    EXPECT_EQ(array.GetSize(), 0);
    int values[5] = {};
    int n = 0;
    array.Set(&values[0]);
    // Address after the first Set; it must be the same after the fourth, which fills the room Init
    // reserved.
    const int* const* block = array.GetData(n);
    for (int i = 1; i < 4; ++i) array.Set(&values[i]);
    EXPECT_EQ(array.GetData(n), block);  // no reallocation
    EXPECT_EQ(n, 4);
    array.Set(&values[4]);  // past the room: grows instead of writing past the block
    EXPECT_EQ(array.GetSize(), 5);
    EXPECT_EQ(array.ElementAt(4), &values[4]);

    CArrayID<int*, int*> copy;
    copy = array;
    EXPECT_EQ(copy.GetSize(), 5);
    // Self-assignment must not lose the elements by clearing the target before reading the source.
    copy = copy;
    EXPECT_EQ(copy.ElementAt(2), &values[2]);
    // The exception is thrown as a pointer, so it is caught as one and released with Delete. With
    // five elements, index 5 is the first out of range.
    try {
        array.ElementAt(5);
        FAIL() << "an index past the end";
    } catch (CInvalidArgException* e) {
        e->Delete();
    }
}

}  // namespace
