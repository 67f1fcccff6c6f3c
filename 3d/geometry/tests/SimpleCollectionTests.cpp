// The slot pool: sizing and slack, slot growth by relocation, packing, copies, handles, and
// the packed archive form against bytes written by hand, with damaged records refused.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "3d/geometry/SimpleCollection.h"
#include "3d/geometry/tests/ArchiveBytes.h"
#include "platform/core/Exceptions.h"

namespace {

using geometry_test::Bytes;
using Pool = CSimpleCollection<int, unsigned short>;

// Copies the values out, so the result stays usable after a later call moves the pool's buffer. A
// null from GetData becomes an empty vector, which is how an empty slot compares equal to an empty
// list.
std::vector<int> valuesOf(const Pool& pool, UINT slot) {
    int n = 0;
    const int* data = pool.GetData(slot, n);
    return data ? std::vector<int>(data, data + n) : std::vector<int>();
}

// SLOT_SET_COUNT makes the slot's count equal to the number of values, so a slot that was longer
// is cut and one that is too small is moved. The assertion returns only from this function; the
// calling test goes on after a failure.
void fill(Pool& pool, UINT slot, const std::vector<int>& values) {
    int* data = pool.SetSlotSize(slot, UINT(values.size()), Pool::SLOT_SET_COUNT);
    ASSERT_NE(data, nullptr);
    for (size_t i = 0; i < values.size(); ++i) data[i] = values[i];
}

// A handle that a test may bind to any slot.
class Handle : public CCollectionElement<int, unsigned short> {
public:
    // The handle gets the pool's address and later edits the pool through it, so the pool must
    // outlive the handle.
    Handle(Pool& pool, UINT slot) {
        Init(&pool, int(slot), 0, nullptr);
        Rebind();
    }
};

TEST(SimpleCollection, DefaultCapacityIsThreeWhenZero) {
    EXPECT_EQ(Pool(0).GetDefaultCapacity(), 3u);
    EXPECT_EQ(Pool(7).GetDefaultCapacity(), 7u);
}

TEST(SimpleCollection, FreshSizingLaysOutSlotsWithSlack) {
    // 3 slots of header 4 + 4 values of 4 bytes = 60 bytes used, slack max(60 / 4, 20) = 20.
    struct Case {
        // Flag 1 starts the counts at 0. Flag 2 only reserves the slots, and GetSlotCount stays 0.
        // With no flag each count starts equal to the capacity, here 4.
        UINT flags;
        UINT slotCount;
        UINT firstCount;
    };
    const Case cases[] = {{1 | 4, 3, 0}, {2, 0, 0}, {0, 3, 4}};
    for (const Case& c : cases) {
        Pool pool;
        pool.SetSize(3, 4, c.flags);
        EXPECT_EQ(pool.GetSlotCount(), c.slotCount) << c.flags;
        EXPECT_EQ(pool.GetReservedCount(), 3u) << c.flags;
        EXPECT_EQ(pool.GetUsedSize(), 60u) << c.flags;
        EXPECT_EQ(pool.GetCapacity(), 80u) << c.flags;
        // With flag 2 this loop reads slots beyond GetSlotCount: offset, capacity and size must
        // answer for reserved slots too.
        for (UINT i = 0; i < 3; ++i) {
            EXPECT_EQ(pool.GetSlotOffset(i), 20 * i) << c.flags;
            EXPECT_EQ(pool.GetSlotCapacity(i), 4u) << c.flags;
            EXPECT_EQ(pool.GetSlotSize(i), c.firstCount) << c.flags;
        }
    }
}

TEST(SimpleCollection, GivenCapacitiesAreExactWithoutSlack) {
    Pool pool;
    // Offsets follow from the capacities: slot 0 takes 4 + 4 = 8 bytes, slot 1 is a bare header of
    // 4, so slot 2 starts at 12. No slack means the first slot that outgrows its room also grows
    // the buffer.
    const UINT capacities[] = {1, 0, 5};
    // A capacity of 0xFFFFFFFF keeps the pool's current default, 3 here, instead of setting a new
    // one.
    pool.SetSize(3, 0xFFFFFFFFu, 1, capacities);
    EXPECT_EQ(pool.GetDefaultCapacity(), 3u);
    EXPECT_EQ(pool.GetUsedSize(), 4u + 4 + 4 + 4 * 6);
    EXPECT_EQ(pool.GetCapacity(), pool.GetUsedSize());
    EXPECT_EQ(pool.GetSlotOffset(2), 12u);
    EXPECT_EQ(pool.GetSlotCapacity(2), 5u);
}

TEST(SimpleCollection, SlotGrowsInPlaceThenRelocatesToTheEnd) {
    Pool pool;
    pool.SetSize(3, 4, 1 | 4);
    int* data = pool.SetSlotSize(0, 2, Pool::SLOT_SET_COUNT);
    data[0] = 7;
    data[1] = 8;
    EXPECT_EQ(pool.GetSlotOffset(0), 0u);
    EXPECT_EQ(pool.GetSlotSize(0), 2u);

    // Six values exceed the room for 4, so the slot moves to the end of the used part, at 60. Its
    // old 20 bytes stay behind as a gap that still counts as used, until the pool is packed.
    pool.SetSlotSize(0, 6, Pool::SLOT_SET_COUNT);
    EXPECT_EQ(pool.GetSlotOffset(0), 60u);
    EXPECT_EQ(pool.GetSlotCapacity(0), 6u);
    EXPECT_EQ(pool.GetSlotSize(0), 6u);
    EXPECT_EQ(pool.GetUsedSize(), 60u + 4 + 24);
    // 88 bytes did not fit 80: the buffer grew to 88 + max(22, 20).
    EXPECT_EQ(pool.GetCapacity(), 110u);
    EXPECT_EQ(valuesOf(pool, 0)[0], 7);
    EXPECT_EQ(valuesOf(pool, 0)[1], 8);

    // Shrinking always sets the count, and frees nothing.
    pool.SetSlotSize(0, 1, 0);
    EXPECT_EQ(valuesOf(pool, 0), std::vector<int>{7});
    EXPECT_EQ(pool.GetSlotCapacity(0), 6u);
}

TEST(SimpleCollection, RelocationWithoutCountFlagOnlyMakesRoom) {
    Pool pool;
    pool.SetSize(2, 4, 1);
    fill(pool, 1, {1, 2});
    // Slot 1 is already the last one, at offset 20, yet it is moved to 40 instead of being
    // stretched. Without SLOT_SET_COUNT the count stays 2 while the room becomes 6.
    EXPECT_NE(pool.SetSlotSize(1, 6, 0), nullptr);
    EXPECT_EQ(pool.GetSlotOffset(1), 40u);
    EXPECT_EQ(pool.GetSlotCapacity(1), 6u);
    EXPECT_EQ(valuesOf(pool, 1), (std::vector<int>{1, 2}));
    // Slot 2 does not exist: the result is null, and no slot is created.
    EXPECT_EQ(pool.SetSlotSize(2, 1, 0), nullptr);
}

TEST(SimpleCollection, CompactFirstPacksBeforeGrowing) {
    Pool pool;
    pool.SetSize(2, 1, 1);  // 2 x 8 bytes used, capacity 16 + 8
    fill(pool, 0, {5});
    fill(pool, 1, {6});
    // The buffer grows to 28 + max(7, 8) = 36 bytes, with the 8 bytes of the old slot 0 unused at
    // its start.
    pool.SetSlotSize(0, 2, Pool::SLOT_SET_COUNT);  // 16 + 12 = 28 > 24: grows, leaves a gap
    const UINT capacity = pool.GetCapacity();
    // Without packing, 28 + 12 = 40 bytes would exceed 36. Packing first brings the used part down
    // to 12 + 8 = 20, and the moved slot then ends at 32, so the buffer can stay as it is.
    pool.SetSlotSize(1, 2, Pool::SLOT_SET_COUNT | Pool::SLOT_COMPACT_FIRST);
    EXPECT_EQ(pool.GetCapacity(), capacity);  // the gap was reclaimed instead
    EXPECT_EQ(valuesOf(pool, 0)[0], 5);
    EXPECT_EQ(valuesOf(pool, 1)[0], 6);
    EXPECT_EQ(pool.GetSlotOffset(0), 0u);
}

TEST(SimpleCollection, AddAndRemoveAt) {
    Pool pool;
    pool.SetSize(1, 1, 1);
    // Add returns the new count of the slot, and 0 when the slot does not exist. Its last argument
    // is the room to add when the slot is full, and the new value takes part of it.
    EXPECT_EQ(pool.Add(0, 1, 0), 1);
    EXPECT_EQ(pool.Add(0, 2, 3), 2);  // full: room for 1 + 3
    EXPECT_EQ(pool.GetSlotCapacity(0), 4u);
    EXPECT_EQ(pool.Add(0, 3, 3), 3);
    EXPECT_EQ(pool.Add(5, 3, 3), 0);
    EXPECT_EQ(valuesOf(pool, 0), (std::vector<int>{1, 2, 3}));

    EXPECT_EQ(pool.RemoveAt(0, 0), 2);
    EXPECT_EQ(valuesOf(pool, 0), (std::vector<int>{2, 3}));
    // RemoveAt returns the count that is left, but also 0 for an index past the end. A result of 0
    // therefore does not prove that the slot is empty: here two values remain.
    EXPECT_EQ(pool.RemoveAt(0, 5), 0);
    EXPECT_EQ(pool.RemoveAt(0, 1), 1);
    EXPECT_EQ(pool.RemoveAt(0, 0), 0);
    EXPECT_EQ(pool.GetSlotCount(), 1u);
    // Starts at 9 to show that GetData overwrites the count with 0 when it returns null.
    int n = 9;
    EXPECT_EQ(pool.GetData(0, n), nullptr);
    EXPECT_EQ(n, 0);
}

TEST(SimpleCollection, AddOfOwnValueSurvivesTheMove) {
    Pool pool;
    pool.SetSize(1, 1, 1);
    pool.Add(0, 42, 1);
    int n = 0;
    const int* data = pool.GetData(0, n);
    // The argument names a value inside the buffer that this call moves, so Add must have the
    // value before the old storage goes away.
    pool.Add(0, data[0], 1);  // relocates the slot and grows the buffer
    EXPECT_EQ(valuesOf(pool, 0), (std::vector<int>{42, 42}));
}

TEST(SimpleCollection, SlotsBeyondTheCountFormatRaise) {
    Pool pool;
    pool.SetSize(1, 1, 1);
    try {
        pool.SetSlotSize(0, 70000, Pool::SLOT_SET_COUNT);
        FAIL() << "a 16-bit header cannot count 70000 values";
    } catch (CInvalidArgException* e) {
        e->Delete();
    }
    // The size is refused before the slot is touched: its room is still 1.
    EXPECT_EQ(pool.GetSlotCapacity(0), 1u);
}

TEST(SimpleCollection, ResizingAnExistingPoolPacksIt) {
    Pool pool;
    pool.SetSize(2, 3, 1 | 4);
    fill(pool, 0, {1, 2, 3});
    fill(pool, 1, {4});
    // The two new slots are bare headers of 4 bytes, although a capacity of 3 is given. The free
    // room is max(32 / 4, 16) = 16, where 16 is the size of one slot of 3 values.
    pool.SetSize(4, 3, 1 | 4);
    // Packed in slot order, every capacity cut to its count, free room at the end.
    EXPECT_EQ(pool.GetSlotCount(), 4u);
    EXPECT_EQ(pool.GetUsedSize(), 16u + 8 + 4 + 4);
    EXPECT_EQ(pool.GetCapacity(), 32u + 16);
    EXPECT_EQ(pool.GetSlotOffset(1), 16u);
    EXPECT_EQ(valuesOf(pool, 0), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(valuesOf(pool, 1), std::vector<int>{4});
    EXPECT_EQ(pool.GetSlotSize(3), 0u);

    // Shrinking drops slots 1 to 3 with their values and keeps slot 0 as it was.
    pool.SetSize(1, 0xFFFFFFFFu, 1 | 4);
    EXPECT_EQ(pool.GetSlotCount(), 1u);
    EXPECT_EQ(pool.GetUsedSize(), 16u);
    EXPECT_EQ(valuesOf(pool, 0), (std::vector<int>{1, 2, 3}));
}

TEST(SimpleCollection, FreeExtraPacksExactlyOrWithSlack) {
    Pool pool;
    pool.SetSize(2, 4, 1);
    fill(pool, 0, {1});
    fill(pool, 1, {2, 3});
    // Packed, the slots take 8 + 12 = 20 bytes. The slack is max(20 / 4, 20), the second term
    // being one slot of the default capacity 4; an argument of 0 leaves no slack at all.
    pool.FreeExtra(1);
    EXPECT_EQ(pool.GetUsedSize(), 20u);
    EXPECT_EQ(pool.GetCapacity(), 20u + 20);
    pool.FreeExtra(0);
    EXPECT_EQ(pool.GetCapacity(), 20u);
    EXPECT_EQ(pool.GetTotalSize(), 20u);
    EXPECT_EQ(valuesOf(pool, 1), (std::vector<int>{2, 3}));
}

TEST(SimpleCollection, CopyTakesLayoutWithOrWithoutValues) {
    Pool source(5);
    source.SetSize(2, 0xFFFFFFFFu, 1);
    fill(source, 0, {1, 2, 3});
    fill(source, 1, {9});

    Pool full;
    full.Copy(source, 0);
    EXPECT_EQ(full.GetDefaultCapacity(), 5u);
    EXPECT_EQ(valuesOf(full, 0), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(valuesOf(full, 1), std::vector<int>{9});

    Pool empty;
    // With 1 the copy has the slots but no values. The room of each slot is the source's count,
    // not its capacity: slot 0 was laid out for 5 values and gets 3.
    empty.Copy(source, 1);
    EXPECT_EQ(empty.GetSlotCount(), 2u);
    EXPECT_EQ(empty.GetSlotSize(0), 0u);
    EXPECT_EQ(empty.GetSlotCapacity(0), 3u);
    EXPECT_EQ(empty.GetSlotCapacity(1), 1u);
    const UINT offset = empty.GetSlotOffset(0);
    // Writing as many values as the source held fits the copied room, so the slot must not move.
    fill(empty, 0, {4, 5, 6});
    EXPECT_EQ(empty.GetSlotOffset(0), offset);
}

TEST(SimpleCollection, HandleReadsWritesAndCopiesWithinOnePool) {
    Pool pool;
    const UINT capacities[] = {3, 1};
    pool.SetSize(2, 3, 1, capacities);  // no room to spare: slot 1 must move to grow
    fill(pool, 0, {4, 5, 6});
    Handle first(pool, 0);
    EXPECT_EQ(first.GetSize(), 3);
    EXPECT_EQ(first.GetAt(7), 4);  // beyond the count: the first value
    EXPECT_EQ(first[-1], 4);
    // A write beyond the count is ignored, while a read there falls back to the first value.
    first.SetAt(9, 1);
    EXPECT_EQ(valuesOf(pool, 0), (std::vector<int>{4, 5, 6}));

    Handle second(pool, 1);
    EXPECT_EQ(second.Add(1), 1);
    // Growing slot 1 moves the buffer: the copy must read slot 0 where it is now.
    second.Copy(first);
    second.Add(7);
    // A new handle looks the slot up afresh, so the checks see what the pool holds and not what
    // the editing handle remembers.
    Handle reread(pool, 1);
    EXPECT_EQ(reread.GetSize(), 4);
    EXPECT_EQ(reread[0], 4);
    EXPECT_EQ(reread[2], 6);
    EXPECT_EQ(reread[3], 7);
    second.RemoveAt(0);
    EXPECT_EQ(second.GetSize(), 3);
    EXPECT_EQ(second[0], 5);

    // A handle on a slot that does not exist stays empty, and edits through it do nothing.
    Handle outside(pool, 5);
    outside.SetSize(2);
    EXPECT_EQ(outside.GetSize(), 0);
    outside.Copy(first);
    EXPECT_EQ(outside.GetSize(), 0);
}

// Every slot lies inside the used part, the used part inside the buffer, counts within room.
void expectConsistent(const Pool& pool) {
    EXPECT_LE(pool.GetUsedSize(), pool.GetCapacity());
    for (UINT i = 0; i < pool.GetSlotCount(); ++i) {
        EXPECT_LE(pool.GetSlotSize(i), pool.GetSlotCapacity(i));
        // A slot takes a header of two 16-bit numbers, 4 bytes, and 4 bytes for each int of its
        // capacity. The formula holds only for pools with 16-bit counts.
        EXPECT_LE(pool.GetSlotOffset(i) + 4 + 4 * pool.GetSlotCapacity(i), pool.GetUsedSize());
    }
}

TEST(SimpleCollection, RandomEditsKeepEverySlotsValues) {
    // A fixed seed and plain remainders give the same sequence of edits on every run, so a failing
    // step can be reproduced.
    std::mt19937 random(7);
    Pool pool;
    // The model holds what each slot should contain. Every edit is made on both sides, and the
    // pool must match it at the end whatever moves and packings came between.
    std::vector<std::vector<int>> model(40);
    pool.SetSize(40, 2, 1);
    for (int step = 0; step < 4000; ++step) {
        const UINT slot = random() % 40;
        std::vector<int>& values = model[slot];
        switch (random() % 6) {
        case 0:
        case 1: {
            const int v = int(random() % 1000);
            // The extra room may be 0, and a full slot must still take the value.
            ASSERT_EQ(pool.Add(slot, v, random() % 3), int(values.size() + 1));
            values.push_back(v);
            break;
        }
        case 2:
            if (!values.empty()) {
                const UINT at = random() % values.size();
                pool.RemoveAt(slot, at);
                values.erase(values.begin() + at);
            }
            break;
        case 3: {
            const UINT n = random() % 9;
            int* data = pool.SetSlotSize(slot, n, Pool::SLOT_SET_COUNT | (random() % 2 ? UINT(Pool::SLOT_COMPACT_FIRST) : 0u));
            const size_t old = values.size();
            values.resize(n);
            // Only the values past the old count are written. The older ones must survive the
            // resize by themselves, and with n at 0 the pointer is not used.
            for (size_t k = old; k < n; ++k) values[k] = data[k] = int(slot * 100 + k);
            break;
        }
        case 4:
            pool.FreeExtra(int(random() % 2));
            break;
        case 5:
            if (random() % 10 == 0) {
                // Grows to between 40 and 43 slots and returns to 40. Both calls pack the pool,
                // and the slots that come and go are empty, so the model loses nothing.
                const UINT more = 40 + random() % 4;
                pool.SetSize(more, 0xFFFFFFFFu, 1 | 4);
                model.resize(more);
                pool.SetSize(40, 0xFFFFFFFFu, 1 | 4);
                model.resize(40);
            }
            break;
        }
        if (step % 97 == 0) expectConsistent(pool);
    }
    // The last check inside the loop is at step 3977, so this one covers the 22 steps after it.
    expectConsistent(pool);
    for (UINT i = 0; i < 40; ++i) EXPECT_EQ(valuesOf(pool, i), model[i]) << i;

    const std::vector<BYTE> stored = geometry_test::storeBytes([&](CArchive& ar) { pool.Serialize(ar); });
    Pool loaded;
    geometry_test::loadBytes(stored, [&](CArchive& ar) { loaded.Serialize(ar); });
    for (UINT i = 0; i < 40; ++i) EXPECT_EQ(valuesOf(loaded, i), model[i]) << i;
}

// The pool of the archive tests: three slots, the last one relocated.
void buildRelocatedPool(Pool& pool) {
    pool.SetSize(3, 4, 1 | 4);
    fill(pool, 0, {10, 11});
    pool.Add(1, 20, 1);
    // Six values do not fit the room for 4, so slot 2 moves from 40 to 60 and leaves a gap that
    // storing has to remove.
    fill(pool, 2, {30, 31, 32, 33, 34, 35});
}

// The record is the slot count, the used size, the capacity, the used bytes, then a 16-bit number
// of offsets and the offsets. In each slot the count comes before the capacity.
Bytes packedPoolBytes() {
    Bytes b;
    b.u32(3).u32(48).u32(48);
    b.u16(2).u16(2).i32(10).i32(11);
    b.u16(1).u16(1).i32(20);
    b.u16(6).u16(6).i32(30).i32(31).i32(32).i32(33).i32(34).i32(35);
    // The slots take 4 + 8, 4 + 4 and 4 + 24 bytes, so they start at 0, 12 and 20 and end at 48.
    b.u16(3).u32(0).u32(12).u32(20);
    return b;
}

TEST(SimpleCollectionArchive, StoresPackedInSlotOrder) {
    Pool pool;
    buildRelocatedPool(pool);
    ASSERT_EQ(pool.GetSlotOffset(2), 60u);
    const std::vector<BYTE> stored = geometry_test::storeBytes([&](CArchive& ar) { pool.Serialize(ar); });
    EXPECT_EQ(stored, packedPoolBytes().vec());
    // Storing packs the pool itself, not a copy: its buffer shrinks to the 48 bytes written, and
    // slots may have moved.
    EXPECT_EQ(pool.GetCapacity(), 48u);
}

TEST(SimpleCollectionArchive, EmptyPoolIsOneZero) {
    Pool pool;
    // Reserved slots do not count, so the record ends after the slot count, with no sizes and no
    // offsets.
    pool.SetSize(4, 3, 2);  // reserved slots only
    const std::vector<BYTE> stored = geometry_test::storeBytes([&](CArchive& ar) { pool.Serialize(ar); });
    EXPECT_EQ(stored, Bytes().u32(0).vec());
}

TEST(SimpleCollectionArchive, LoadsWhatWasStored) {
    Pool pool;
    pool.SetSize(1, 1, 0);  // replaced by the load
    geometry_test::loadBytes(packedPoolBytes().vec(), [&](CArchive& ar) { pool.Serialize(ar); });
    EXPECT_EQ(pool.GetSlotCount(), 3u);
    EXPECT_EQ(pool.GetUsedSize(), 48u);
    EXPECT_EQ(valuesOf(pool, 0), (std::vector<int>{10, 11}));
    EXPECT_EQ(valuesOf(pool, 1), std::vector<int>{20});
    EXPECT_EQ(valuesOf(pool, 2), (std::vector<int>{30, 31, 32, 33, 34, 35}));
    // A loaded pool grows like any other.
    EXPECT_EQ(pool.Add(1, 21, 1), 2);
    EXPECT_EQ(valuesOf(pool, 1), (std::vector<int>{20, 21}));
}

TEST(SimpleCollectionArchive, TruncatedRecordsAreRefused) {
    const Bytes good = packedPoolBytes();
    // The whole record is 74 bytes: sizes up to 12, slots up to 60, the offset count up to 62,
    // then the offsets. The cuts fall in the sizes, the slots and the offsets, and each must leave
    // the pool empty.
    for (size_t cut : {1, 4, 10, 11, 30, 44, 48, 56, 66, 70, 72}) {
        Pool pool;
        EXPECT_EQ(geometry_test::loadError(good.cut(cut), [&](CArchive& ar) { pool.Serialize(ar); }),
                  CArchiveException::endOfFile)
            << cut;
        EXPECT_EQ(pool.GetSlotCount(), 0u) << cut;
        EXPECT_EQ(pool.GetCapacity(), 0u) << cut;
    }
}

TEST(SimpleCollectionArchive, DamagedRecordsAreRefused) {
    struct Case {
        const char* what;
        Bytes bytes;
        int cause;
    };
    // Slots that are sound in themselves, with offsets chosen by the case. At 46 a header would
    // end at 50, past 48. At 40 it would be read from the value 34, as count 34 with capacity 0.
    // At 2 it would read count 2 and capacity 10, which end at 46 and so fit: only the alignment
    // is wrong.
    const auto withOffsets = [](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        Bytes bytes;
        bytes.u32(3).u32(48).u32(48);
        bytes.u16(2).u16(2).i32(10).i32(11).u16(1).u16(1).i32(20);
        bytes.u16(6).u16(6).i32(30).i32(31).i32(32).i32(33).i32(34).i32(35);
        bytes.u16(3).u32(a).u32(b).u32(c);
        return bytes;
    };
    Bytes countOverCapacity;
    countOverCapacity.u32(1).u32(8).u32(8).u16(2).u16(1).i32(5).u16(1).u32(0);
    // A capacity of 5 needs 4 + 20 = 24 bytes, where the used part has 8.
    Bytes capacityPastUsed;
    capacityPastUsed.u32(1).u32(8).u32(8).u16(1).u16(5).i32(5).u16(1).u32(0);
    Bytes usedOverCapacity;
    usedOverCapacity.u32(1).u32(12).u32(8).u16(1).u16(1).i32(5).u16(1).u32(0);
    // The sizes agree with each other, but only 8 bytes of slots follow, so the load must run into
    // the end of the data.
    Bytes hugeCapacity;
    hugeCapacity.u32(1).u32(0xFFFFFF00u).u32(0xFFFFFF00u).u16(1).u16(1).i32(5);
    Bytes tooFewOffsets;
    tooFewOffsets.u32(2).u32(16).u32(16).u16(1).u16(1).i32(5).u16(1).u16(1).i32(6).u16(1).u32(0);
    // At 4 bytes a header, 0x40000000 slots need 2^32 bytes, which is 0 in 32-bit arithmetic. The
    // check must not depend on that product.
    Bytes tooManySlots;
    tooManySlots.u32(0x40000000u).u32(8).u32(8).u16(1).u16(1).i32(5).u16(1).u32(0);
    // 0xFFFF announces that the real count follows in 32 bits, the MFC form for large counts. The
    // offsets it promises are not there.
    Bytes hugeOffsetCount;
    hugeOffsetCount.u32(1).u32(8).u32(8).u16(1).u16(1).i32(5).u16(0xFFFF).u32(0x10000000u);

    const Case cases[] = {
        {"header past the used part", withOffsets(0, 12, 46), CArchiveException::badIndex},
        {"header read from values", withOffsets(0, 12, 40), CArchiveException::badIndex},
        {"room past the used part", capacityPastUsed, CArchiveException::badIndex},
        {"offset far outside", withOffsets(0, 12, 0x7FFFFFF0u), CArchiveException::badIndex},
        {"misaligned values", withOffsets(0, 2, 20), CArchiveException::badIndex},
        {"count above capacity", countOverCapacity, CArchiveException::badIndex},
        {"used size above capacity", usedOverCapacity, CArchiveException::badIndex},
        {"capacity not present", hugeCapacity, CArchiveException::endOfFile},
        {"fewer offsets than slots", tooFewOffsets, CArchiveException::badIndex},
        {"more slots than headers fit", tooManySlots, CArchiveException::badIndex},
        {"offset count not present", hugeOffsetCount, CArchiveException::endOfFile},
    };
    for (const Case& c : cases) {
        Pool pool;
        EXPECT_EQ(geometry_test::loadError(c.bytes.vec(), [&](CArchive& ar) { pool.Serialize(ar); }), c.cause)
            << c.what;
        // A refused record must leave no slots behind, neither counted nor reserved.
        EXPECT_EQ(pool.GetSlotCount(), 0u) << c.what;
        EXPECT_EQ(pool.GetReservedCount(), 0u) << c.what;
    }
}

TEST(SimpleCollectionArchive, WideCountsUseEightByteHeaders) {
    CSimpleCollection<int, unsigned int> pool;
    // Flag 0 sets the count to 2 at once, so both values can be written straight through GetData.
    pool.SetSize(1, 2, 0);
    int n = 0;
    int* data = pool.GetData(0, n);
    ASSERT_EQ(n, 2);
    data[0] = -1;
    data[1] = 3;
    Bytes expected;
    // The header is two 32-bit numbers, so the slot takes 8 + 8 = 16 bytes. The number of offsets
    // is still written in 16 bits: its width does not follow the count type.
    expected.u32(1).u32(16).u32(16).u32(2).u32(2).i32(-1).i32(3).u16(1).u32(0);
    EXPECT_EQ(geometry_test::storeBytes([&](CArchive& ar) { pool.Serialize(ar); }), expected.vec());
}

}  // namespace
