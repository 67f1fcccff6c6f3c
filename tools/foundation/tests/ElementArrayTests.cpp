// Element arrays: ids, the growth rule, insertion and removal running every element
// operation exactly once per place, elements of the array handed back to it, and the archive
// forms against hand-written bytes, truncated and damaged.
#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "platform/core/Archive.h"
#include "platform/core/Exceptions.h"
#include "platform/testing/ArchiveBytes.h"
#include "tools/foundation/ElementArray.h"

namespace {

using Bytes = std::vector<BYTE>;

// An element that owns heap memory, so that a place constructed twice, destructed twice or
// never leaks or faults under the sanitizers; `live` counts the constructed places.
struct Tracked {
    int value;
    // Belongs to the place in the array, not to the value: made by ConstructElement, freed by
    // DestructElement and left alone by CopyElement.
    int* heap;
};

// Supplies the element operations that CElementArray calls on raw memory, and counts constructed
// places, so that a test can compare `live` with GetSize.
class TrackedArray : public CElementArray {
public:
    // A fixed number instead of sizeof(Tracked), which depends on the pointer size, so the
    // expected archive bytes are the same on 32-bit and 64-bit builds.
    static constexpr UINT kStoredElementSize = 40;

    TrackedArray() : CElementArray(sizeof(Tracked)) {}
    // The elements must go while this class still exists: once the base destructor runs, virtual
    // calls no longer reach DestructElement here, and the heap blocks would leak.
    ~TrackedArray() override { RemoveAll(); }

    // The memory holds no object yet, so placement new builds one there. The value starts at 0,
    // which is what the tests expect in gaps.
    void ConstructElement(void* element) override {
        new (element) Tracked{0, new int(0)};
        ++live;
    }
    void DestructElement(void* element) override {
        delete static_cast<Tracked*>(element)->heap;
        --live;
    }
    // Copies the value alone. Copying the pointer as well would leave two places owning one heap
    // block, freed twice later, and would lose the destination's own block.
    void CopyElement(void* destination, const void* source) override {
        static_cast<Tracked*>(destination)->value = static_cast<const Tracked*>(source)->value;
    }
    void SerializeElement(CArchive& ar, void* element) override {
        int& value = static_cast<Tracked*>(element)->value;
        if (ar.IsStoring())
            ar << value;
        else
            ar >> value;
    }

    int Push(int value) {
        // A null heap pointer will do for a source element, because CopyElement reads nothing but
        // its value.
        Tracked t{value, nullptr};
        return Add(&t);
    }
    Tracked* At(int i) { return static_cast<Tracked*>(ElementAt(i)); }
    std::vector<int> Values() {
        std::vector<int> values;
        for (int i = 0; i < GetSize(); ++i) values.push_back(At(i)->value);
        return values;
    }

    int live = 0;
    // The smallest number of archive bytes a record may take, as told to the base class through
    // GetMinimumRecordSize. A test raises it to have an impossible count refused earlier.
    UINT minimumRecord = 1;

protected:
    UINT GetStoredElementSize() const override { return kStoredElementSize; }
    UINT GetMinimumRecordSize() const override { return minimumRecord; }
};

TrackedArray& fill(TrackedArray& array, const std::vector<int>& values) {
    for (int v : values) array.Push(v);
    return array;
}

std::vector<int> values(const CIntArrayID& array) {
    std::vector<int> all;
    for (int i = 0; i < array.GetSize(); ++i) all.push_back(array[i]);
    return all;
}

using testing_support::loaded;
using testing_support::stored;

TEST(ElementArray, IdsComeFromTheCounter) {
    TrackedArray first;
    TrackedArray second;
    EXPECT_EQ(second.GetID(), first.GetID() + 1);
    // The counter holds the next id to be given out, hence one more than the newest array's.
    EXPECT_EQ(_lastObjectID, second.GetID() + 1);
    fill(first, {1, 2});
    second.Copy(first);
    // Copy takes over the source's id along with its elements, so ids are not unique after it.
    EXPECT_EQ(second.GetID(), first.GetID());
    EXPECT_EQ(second.Values(), (std::vector<int>{1, 2}));
    EXPECT_EQ(first.GetSizeOfElement(), sizeof(Tracked));
}

TEST(ElementArray, GrowsByTheStep) {
    struct Case {
        int count;
        int grow;
        int capacityAfterOneMore;
    };
    // With a step of 0 the block grows by an eighth of the count, kept within 4 and 1024: 100 / 8
    // gives 12, 10 / 8 gives 1 and becomes 4, 20000 / 8 gives 2500 and becomes 1024. The last row
    // ends at 11 and not 14, so -5 is really taken as the step.
    const Case cases[] = {
        {100, 0, 112},      // 100 / 8
        {10, 0, 14},        // at least 4
        {20000, 0, 21024},  // at most 1024
        {10, 3, 13},
        {10, 50, 60},
        {10, -5, 11},       // a negative step only ever gives what is asked
    };
    for (const Case& c : cases) {
        TrackedArray array;
        array.SetSize(c.count, c.grow);
        EXPECT_EQ(array.GetAllocSize(), c.count) << c.count;  // a first block holds exactly the count
        // The block is exactly full here, so one more element forces it to grow and shows the
        // step.
        array.Push(1);
        EXPECT_EQ(array.GetAllocSize(), c.capacityAfterOneMore) << c.count << "," << c.grow;
        EXPECT_EQ(array.live, c.count + 1);
    }
}

TEST(ElementArray, GrowthStepIsKeptOrReplaced) {
    TrackedArray array;
    // SetGrowFactor answers with the step that was in force before the call, so the next line's 20
    // proves that this one was stored.
    EXPECT_EQ(array.SetGrowFactor(20), 0);
    EXPECT_EQ(array.SetGrowFactor(-1), 20);  // ignored
    array.SetSize(10);
    // Place 11 does not fit into the block of 10, which grows by the kept step to 10 + 20 = 30.
    array.SetSize(11, -1);  // keeps 20
    EXPECT_EQ(array.GetAllocSize(), 30);
    // One more than the 30 places there are. The automatic step is worked out from the old count
    // of 11, giving 30 + 4 = 34.
    array.SetSize(31, 0);  // automatic: 11 / 8 -> 4
    EXPECT_EQ(array.GetAllocSize(), 34);
    EXPECT_EQ(array.SetGrowFactor(7), 0);
    // Shrinking destructs the elements beyond the fifth but keeps the block; giving the room back
    // takes FreeExtra, or a size of 0 as below.
    array.SetSize(5);
    EXPECT_EQ(array.GetAllocSize(), 34);
    EXPECT_EQ(array.live, 5);
    array.FreeExtra();
    EXPECT_EQ(array.GetAllocSize(), 5);
    array.SetSize(0);
    EXPECT_EQ(array.GetFirst(), nullptr);
    EXPECT_EQ(array.GetAllocSize(), 0);
    EXPECT_EQ(array.live, 0);
    EXPECT_THROW(array.SetSize(-1), CInvalidArgException*);
}

TEST(ElementArray, AccessStopsAtTheCount) {
    TrackedArray array;
    fill(array, {5, 6, 7});
    EXPECT_EQ(array.ElementAt(3), nullptr);
    EXPECT_EQ(array.ElementAt(-1), nullptr);
    Tracked nine{9, nullptr};
    // An index equal to the count is ignored: SetAt neither grows the array nor writes into spare
    // room. SetAtGrow below is the call that extends it.
    array.SetAt(3, &nine);
    EXPECT_EQ(array.GetSize(), 3);
    array.SetAt(1, &nine);
    EXPECT_EQ(array.Values(), (std::vector<int>{5, 9, 7}));
    // A walk by GetFirst/GetNext steps by the element size.
    std::vector<int> walked;
    void* p = array.GetFirst();
    // The index ends the walk, not the pointer, because GetNext is also called on the last element
    // and its result there must not be read.
    for (int i = 0; i < array.GetSize(); ++i, p = array.GetNext(p)) walked.push_back(static_cast<Tracked*>(p)->value);
    EXPECT_EQ(walked, array.Values());
    EXPECT_EQ(array.GetUpperBound(), 2);
    // Writing at place 5 of three elements makes the count 6; places 3 and 4 are constructed with
    // the value 0.
    array.SetAtGrow(5, &nine);
    EXPECT_EQ(array.Values(), (std::vector<int>{5, 9, 7, 0, 0, 9}));
    EXPECT_EQ(array.live, 6);
}

TEST(ElementArray, InsertAndRemoveConstructEachPlaceOnce) {
    struct Case {
        std::vector<int> start;
        int at;
        int count;
        std::vector<int> after;
    };
    // In the second row the tail 2, 3 moves from places 1 and 2 to 5 and 6. Places 3 and 4 lie
    // beyond the old end and have not been constructed before, unlike 1 and 2, which the tail
    // leaves behind.
    const Case cases[] = {
        {{1, 2, 3}, 0, 1, {8, 1, 2, 3}},
        {{1, 2, 3}, 1, 4, {1, 8, 8, 8, 8, 2, 3}},  // more places than the tail moves
        {{1, 2, 3}, 3, 2, {1, 2, 3, 8, 8}},
        {{1, 2, 3}, 5, 1, {1, 2, 3, 0, 0, 8}},     // past the end: the gap stays constructed
        {{}, 0, 2, {8, 8}},
        {{1, 2}, 1, 0, {1, 2}},
    };
    for (const Case& c : cases) {
        TrackedArray array;
        fill(array, c.start);
        Tracked eight{8, nullptr};
        array.InsertAt(c.at, &eight, c.count);
        EXPECT_EQ(array.Values(), c.after) << c.at << "," << c.count;
        // A place constructed twice or forgotten makes the two numbers differ, even when the
        // values look right.
        EXPECT_EQ(array.live, array.GetSize());
    }

    TrackedArray array;
    fill(array, {1, 2, 3, 4, 5, 6});
    array.RemoveAt(1, 2);
    EXPECT_EQ(array.Values(), (std::vector<int>{1, 4, 5, 6}));
    array.RemoveAt(3);
    array.RemoveAt(0, 0);
    EXPECT_EQ(array.Values(), (std::vector<int>{1, 4, 5}));
    EXPECT_EQ(array.live, 3);
    // Places 2 and 3 are asked for, but the count is 3. The range is refused as a whole instead of
    // being cut to fit, and the check after the three throws shows that the array is unchanged.
    EXPECT_THROW(array.RemoveAt(2, 2), CInvalidArgException*);
    EXPECT_THROW(array.RemoveAt(-1), CInvalidArgException*);
    EXPECT_THROW(array.InsertAt(-1, array.ElementAt(0)), CInvalidArgException*);
    EXPECT_EQ(array.Values(), (std::vector<int>{1, 4, 5}));
}

TEST(ElementArray, InsertsAndAppendsArrays) {
    TrackedArray a;
    TrackedArray b;
    fill(a, {1, 2, 3});
    fill(b, {7, 8});
    a.InsertAt(1, &b);
    EXPECT_EQ(a.Values(), (std::vector<int>{1, 7, 8, 2, 3}));
    // The array has five elements, so inserting at 7 first makes places 5 and 6 with the value 0.
    a.InsertAt(7, &b);
    EXPECT_EQ(a.Values(), (std::vector<int>{1, 7, 8, 2, 3, 0, 0, 7, 8}));
    // Append answers with the index of the first element added, which is the old count. Appending
    // an array to itself must stop at that count, not at the growing one.
    EXPECT_EQ(b.Append(b), 2);
    EXPECT_EQ(b.Values(), (std::vector<int>{7, 8, 7, 8}));
    // The result is the head 7, then the old 7, 8, 7, 8, then the tail 8, 7, 8. Reading the source
    // while the tail moves would pick up shifted elements.
    b.InsertAt(1, &b);  // into itself: its four elements once, in order
    EXPECT_EQ(b.Values(), (std::vector<int>{7, 7, 8, 7, 8, 8, 7, 8}));
    TrackedArray empty;
    b.InsertAt(0, &empty);
    // The cast picks the overload that takes an array. A null array is treated like an empty one
    // and inserts nothing.
    b.InsertAt(0, static_cast<const CElementArray*>(nullptr));
    EXPECT_EQ(b.GetSize(), 8);
    EXPECT_EQ(b.Append(empty), 8);
    EXPECT_EQ(a.live, a.GetSize());
    EXPECT_EQ(b.live, b.GetSize());
}

// The source lies in the block that moves; it must be read at its new place.
TEST(ElementArray, OwnElementsSurviveTheBlockMoving) {
    TrackedArray array;
    fill(array, {1, 2, 3, 4});
    // Drops the spare room so that the next insertion has to move the block; with room left, the
    // case under test would not arise.
    array.FreeExtra();
    ASSERT_EQ(array.GetAllocSize(), 4);
    array.Add(array.ElementAt(2));
    EXPECT_EQ(array.Values(), (std::vector<int>{1, 2, 3, 4, 3}));
    array.FreeExtra();
    array.InsertAt(0, array.ElementAt(3), 2);  // grows, and the source moves up two places
    EXPECT_EQ(array.Values(), (std::vector<int>{4, 4, 1, 2, 3, 4, 3}));
    array.FreeExtra();
    // The source is the 3 at place 4. Growing from seven to ten elements moves it with the block
    // before it is copied to place 9.
    array.SetAtGrow(9, array.ElementAt(4));
    EXPECT_EQ(array.Values(), (std::vector<int>{4, 4, 1, 2, 3, 4, 3, 0, 0, 3}));
    EXPECT_EQ(array.live, 10);
}

TEST(ElementArray, StoresCountElementSizeStepAndRecords) {
    TrackedArray array;
    fill(array, {7, -2});
    array.SetGrowFactor(5);
    const Bytes bytes = {0x02, 0x00,               // count
                         0x28, 0x00, 0x00, 0x00,   // the class's element size, 40
                         0x05, 0x00, 0x00, 0x00,   // growth step
                         0x07, 0x00, 0x00, 0x00, 0xFE, 0xFF, 0xFF, 0xFF};
    // The size written is the one from GetStoredElementSize, not sizeof(Tracked), and the records
    // are what SerializeElement writes, 4 bytes per value.
    EXPECT_EQ(stored(array), bytes);

    TrackedArray empty;
    EXPECT_EQ(stored(empty), (Bytes{0x00, 0x00, 0x28, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
}

TEST(ElementArray, LoadsWhateverElementSizeWasStored) {
    struct Case {
        Bytes bytes;
        std::vector<int> values;
        int capacityAfterOneMore;  // shows the growth step taken from the archive
    };
    const Case cases[] = {
        // Another build's element size (99) and a step of 5.
        {{0x02, 0x00, 0x63, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00,
          0x07, 0x00, 0x00, 0x00, 0xFE, 0xFF, 0xFF, 0xFF},
         {7, -2}, 7},
        // A huge step is clamped to max(1024, count), a negative one to automatic.
        {{0x01, 0x00, 0x28, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 0x03, 0x00, 0x00, 0x00}, {3}, 1025},
        {{0x01, 0x00, 0x08, 0x00, 0x00, 0x00, 0xF9, 0xFF, 0xFF, 0xFF, 0x03, 0x00, 0x00, 0x00}, {3}, 5},
        {{0x00, 0x00, 0x28, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {}, 1},
    };
    for (const Case& c : cases) {
        TrackedArray array;
        fill(array, {1, 2, 3, 4, 5});  // replaced by the load
        // `loaded` gives -1 when the load succeeds and otherwise the cause of the archive
        // exception, as the tests for damaged archives use it.
        ASSERT_EQ(loaded(array, c.bytes), -1);
        EXPECT_EQ(array.Values(), c.values);
        // The element size in the archive does not replace the one in memory; taking over the 99
        // would spoil the addressing of the elements.
        EXPECT_EQ(array.GetSizeOfElement(), sizeof(Tracked));
        EXPECT_EQ(array.live, array.GetSize());
        // With the block cut to the count, the next Push grows it by the loaded step: 2 + 5 = 7, 1
        // + 1024 = 1025, and 1 + 4 = 5 for the automatic step.
        array.FreeExtra();
        array.Push(1);
        EXPECT_EQ(array.GetAllocSize(), c.capacityAfterOneMore) << c.bytes.size();
    }
}

TEST(ElementArray, RefusesTruncatedAndDamagedArchives) {
    const Bytes cases[] = {
        // Three records announced, two there.
        {0x03, 0x00, 0x28, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
         0x07, 0x00, 0x00, 0x00, 0xFE, 0xFF, 0xFF, 0xFF},
        // A record cut short.
        {0x01, 0x00, 0x28, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00},
        // The header cut short.
        {0x00, 0x00, 0x28, 0x00, 0x00},
        {0x01},
        {},
        // Counts far beyond the bytes: refused before anything is allocated.
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x28, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
         0x28, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    };
    for (const Bytes& bytes : cases) {
        TrackedArray array;
        EXPECT_EQ(loaded(array, bytes), CArchiveException::endOfFile) << bytes.size();
        // The first case announces three records and has bytes for two, which a minimum of 1 byte
        // per record cannot rule out beforehand, so room for three may exist when the reading
        // fails.
        EXPECT_LE(array.GetAllocSize(), 3) << bytes.size();
        // Even after a load that broke off in the middle, the count covers exactly the constructed
        // places, so the destructor frees them correctly.
        EXPECT_EQ(array.live, array.GetSize());
    }

    // A list that knows its records take at least 4 bytes refuses three in 8 bytes at once.
    TrackedArray strict;
    // Three records of at least 4 bytes need 12, and 8 are left after the header, so no room is
    // allocated.
    strict.minimumRecord = 4;
    EXPECT_EQ(loaded(strict, cases[0]), CArchiveException::endOfFile);
    EXPECT_EQ(strict.GetAllocSize(), 0);
}

TEST(IntArrayID, ReservesRoomThenFillsIt) {
    // With 0 as the second argument the ten places are mere room and the count stays 0; with 1, as
    // for `kept` below, they count as elements and are zeroed.
    CIntArrayID array(10, 0);
    EXPECT_EQ(array.GetSize(), 0);
    EXPECT_EQ(array.GetAllocSize(), 10);
    for (int i = 0; i < 10; ++i) array.Set(i * i);
    EXPECT_EQ(array.GetAllocSize(), 10);
    array.Set(100);  // beyond the room: grows instead of writing past it
    EXPECT_EQ(array.GetAllocSize(), 14);
    EXPECT_EQ(array[10], 100);
    EXPECT_EQ(array[9], 81);

    CIntArrayID kept(3, 1);
    EXPECT_EQ(values(kept), (std::vector<int>{0, 0, 0}));
    // Init empties the array and makes sure of room for six: the block grows from 3 by the
    // smallest automatic step of 4.
    kept.Init(6);
    EXPECT_EQ(kept.GetSize(), 0);
    EXPECT_EQ(kept.GetAllocSize(), 7);  // 3 + the step of 4

    CIntArrayID empty;
    empty.Set(4);
    EXPECT_EQ(values(empty), (std::vector<int>{4}));
}

TEST(IntArrayID, GrowsShrinksAndZeroes) {
    CIntArrayID array;
    array.SetSize(100);
    EXPECT_EQ(array.GetAllocSize(), 100);
    array.Add(1);
    EXPECT_EQ(array.GetAllocSize(), 112);
    array[50] = 9;
    // The 9 at place 50 now lies beyond the count but still in the block. Growing again to 60 must
    // zero it, or the old value would come back.
    array.SetSize(20);  // only the count goes down
    EXPECT_EQ(array.GetAllocSize(), 112);
    array.SetSize(60);
    EXPECT_EQ(array[50], 0);
    array.SetSize(0);
    EXPECT_EQ(array.GetAllocSize(), 0);
    // Starts at -1 so that the 0 below shows that GetData writes the count even when there is no
    // data.
    int count = -1;
    EXPECT_EQ(array.GetData(count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST(IntArrayID, InsertsAppendsAndRemoves) {
    CIntArrayID array;
    for (int v : {1, 2, 3}) array.Add(v);
    array.InsertAt(1, 7, 2);
    EXPECT_EQ(values(array), (std::vector<int>{1, 7, 7, 2, 3}));
    array.InsertAt(7, 9);
    EXPECT_EQ(values(array), (std::vector<int>{1, 7, 7, 2, 3, 0, 0, 9}));
    array.RemoveAt(5, 3);  // the last ones: only the count changes
    EXPECT_EQ(values(array), (std::vector<int>{1, 7, 7, 2, 3}));
    array.RemoveAt(0, 2);
    EXPECT_EQ(values(array), (std::vector<int>{7, 2, 3}));
    EXPECT_THROW(array.RemoveAt(2, 2), CInvalidArgException*);

    CIntArrayID other;
    other.Add(5);
    other.Add(6);
    array.InsertAt(1, &other);
    EXPECT_EQ(values(array), (std::vector<int>{7, 5, 6, 2, 3}));
    EXPECT_EQ(other.Append(other), 2);
    EXPECT_EQ(values(other), (std::vector<int>{5, 6, 5, 6}));
    // Inserting at the middle of itself: 5, 6 stay in front, the old four elements follow once,
    // and the tail 5, 6 comes last.
    other.InsertAt(2, &other);
    EXPECT_EQ(values(other), (std::vector<int>{5, 6, 5, 6, 5, 6, 5, 6}));
    other.SetAtGrow(9, 1);
    EXPECT_EQ(other.GetSize(), 10);

    CIntArrayID copy(array);
    // Changing the original must not show in the copy, which has its own memory.
    array[0] = -1;
    EXPECT_EQ(copy[0], 7);
    copy = other;
    EXPECT_EQ(values(copy), values(other));
    copy.FreeExtra();
    EXPECT_EQ(copy.GetAllocSize(), 10);
    copy.RemoveAll();
    EXPECT_EQ(copy.GetAllocSize(), 0);
}

TEST(IntArrayID, ArchivesCountThenRawValues) {
    CIntArrayID array;
    for (int v : {1, 2, 3}) array.Add(v);
    // Unlike CElementArray, no element size and no growth step are written: 2 bytes of count and 3
    // * 4 bytes of values.
    const Bytes bytes = {0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00};
    EXPECT_EQ(stored(array), bytes);

    CIntArrayID back;
    back.Add(99);
    EXPECT_EQ(loaded(back, bytes), -1);
    EXPECT_EQ(values(back), (std::vector<int>{1, 2, 3}));
    // A second load into the same array replaces the three values with one instead of adding to
    // them.
    EXPECT_EQ(loaded(back, Bytes{0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}), -1);
    EXPECT_EQ(values(back), (std::vector<int>{-1}));
}

TEST(IntArrayID, RefusesTruncatedAndDamagedArchives) {
    // In the first case three values need 12 bytes after the count, and 10 are there.
    const Bytes cases[] = {
        {0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0x00},
        {0x01},
        {},
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x3F, 0x01, 0x00, 0x00, 0x00},
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00},
    };
    for (const Bytes& bytes : cases) {
        CIntArrayID array;
        EXPECT_EQ(loaded(array, bytes), CArchiveException::endOfFile) << bytes.size();
        EXPECT_LE(array.GetAllocSize(), 3);
    }
}

}  // namespace
