// MFC collections: the array growth rule, inserting and removing, elements that alias the
// array, list walks by POSITION, the pointer map, and the errors of bad indices.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Archive.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/testing/ArchiveBytes.h"

namespace {

using Bytes = std::vector<BYTE>;

using testing_support::loaded;
using testing_support::stored;

// Turns any numeric array with GetSize and operator[] into a vector that gtest can compare and
// print. Each element is cast to int, so expected values have to fit an int.
template <typename ARRAY>
std::vector<int> contents(const ARRAY& array) {
    std::vector<int> values;
    for (INT_PTR i = 0; i < array.GetSize(); ++i) values.push_back(int(array[i]));
    return values;
}

// GetNext returns the entry at pos and moves pos on through the reference, so the loop header has
// no step of its own. Pos becomes null after the last entry, and an empty list starts out null.
std::vector<CString> forward(const CStringList& list) {
    std::vector<CString> values;
    for (POSITION pos = list.GetHeadPosition(); pos;) values.push_back(list.GetNext(pos));
    return values;
}

// The same walk over the backward links. Comparing it with forward() shows a list whose two link
// directions disagree.
std::vector<CString> backward(const CStringList& list) {
    std::vector<CString> values;
    for (POSITION pos = list.GetTailPosition(); pos;) values.push_back(list.GetPrev(pos));
    return values;
}

// A growth takes the larger of the requested size and the old allocation plus one step. With
// growBy 0 the step is size / 8 held between 4 and 1024: from 100 it is 12, giving 112. For 500
// that sum is too small, so the allocation is exactly 500.
TEST(CArray, GrowsTheAllocationByMfcsRule) {
    struct Case {
        INT_PTR first;     // SetSize(first, growBy)
        INT_PTR growBy;
        INT_PTR next;      // then SetSize(next)
        INT_PTR allocated;
    };
    const Case cases[] = {
        {100, 0, 101, 112},        // step 100 / 8
        {10, 0, 11, 14},           // at least 4
        {20000, 0, 20001, 21024},  // at most 1024
        {100, 0, 500, 500},        // a jump past the step takes the size asked for
        {100, 0, 60, 100},         // shrinking keeps the allocation
        {1, 10, 2, 10},            // the first allocation holds at least one step
        {10, 10, 11, 20},
        {10, 10, 35, 35},
        {10, 3000, 3001, 6000},    // an explicit step is not clamped
    };
    for (const Case& c : cases) {
        // A fresh array for each case, because both the allocation and the step carry over from
        // one SetSize to the next.
        CArray<int, int> array;
        array.SetSize(c.first, c.growBy);
        array.SetSize(c.next);
        EXPECT_EQ(array.GetAllocSize(), c.allocated) << c.first << " -> " << c.next;
        EXPECT_EQ(array.GetSize(), c.next);
    }
}

TEST(CArray, StepChangesOnlyWhenGiven) {
    CDWordArray array;
    // The first allocation is the larger of size and step, so 8 elements get 16 slots.
    array.SetSize(8, 16);
    array.SetSize(20, -1);  // keeps 16: 16 + 16
    EXPECT_EQ(array.GetAllocSize(), 32);
    // The automatic step comes from the size, 20, and not from the allocation of 32. It is then
    // added to the allocation: 32 + 4.
    array.SetSize(33, 0);   // automatic again: 20 / 8 -> 4, so 36
    EXPECT_EQ(array.GetAllocSize(), 36);
    // Size 0 is the exception to keeping the allocation on a shrink: the block itself is released.
    array.SetSize(0);
    EXPECT_EQ(array.GetAllocSize(), 0);
    EXPECT_EQ(array.GetData(), nullptr);
}

TEST(CArray, AddGrowsOneStepAtATime) {
    CUIntArray array;
    std::vector<INT_PTR> allocations;
    for (UINT i = 0; i < 50; ++i) {
        // Add returns the index of the new element, which is the size before the call.
        EXPECT_EQ(array.Add(i * 3), INT_PTR(i));
        // Records the allocation only when it changes, so the list holds one entry per growth. The
        // step passes 4 once the size reaches 40: 41 / 8 is 5, giving 46 and then 51.
        if (allocations.empty() || allocations.back() != array.GetAllocSize()) allocations.push_back(array.GetAllocSize());
    }
    // 1, then steps of max(4, size / 8).
    EXPECT_EQ(allocations, (std::vector<INT_PTR>{1, 5, 9, 13, 17, 21, 25, 29, 33, 37, 41, 46, 51}));
    EXPECT_EQ(array.GetAt(49), 147u);
    EXPECT_EQ(array.GetUpperBound(), 49);
    // Trims the 51 slots to the 50 in use; the values have to survive the move.
    array.FreeExtra();
    EXPECT_EQ(array.GetAllocSize(), 50);
    EXPECT_EQ(array.GetAt(49), 147u);
}

TEST(CArray, NewElementsAreZero) {
    CByteArray bytes;
    bytes.SetSize(3);
    bytes[1] = 7;
    // The shrink keeps the block, so the 7 may still lie in it. Growing back to 3 needs no new
    // allocation and must clear the slots it takes in again.
    bytes.SetSize(1);
    bytes.SetSize(3);
    EXPECT_EQ(contents(bytes), (std::vector<int>{0, 0, 0}));
    CPtrArray pointers;
    // Setting index 2 of an empty array makes its size 3, with null pointers in the gap.
    pointers.SetAtGrow(2, &bytes);
    EXPECT_EQ(pointers[0], nullptr);
    EXPECT_EQ(pointers[2], &bytes);
}

TEST(CArray, InsertAndRemove) {
    struct Case {
        std::vector<int> start;
        int at;
        int value;
        int count;
        std::vector<int> after;
    };
    const Case inserts[] = {
        {{1, 2, 3}, 0, 9, 1, {9, 1, 2, 3}},
        {{1, 2, 3}, 1, 9, 2, {1, 9, 9, 2, 3}},
        {{1, 2, 3}, 3, 9, 1, {1, 2, 3, 9}},
        {{1, 2, 3}, 5, 9, 2, {1, 2, 3, 0, 0, 9, 9}},  // past the end: grows, gap zeroed
        {{}, 0, 4, 3, {4, 4, 4}},
        {{1}, 0, 9, 0, {1}},
    };
    for (const Case& c : inserts) {
        CWordArray array;
        for (int v : c.start) array.Add(WORD(v));
        // Later elements move up by count. An index past the end first extends the array: at 5
        // with count 2, size 3 becomes 7 and slots 3 and 4 are zero. Count 0 changes nothing.
        array.InsertAt(c.at, WORD(c.value), c.count);
        EXPECT_EQ(contents(array), c.after) << c.at << "," << c.count;
    }

    CUIntArray array;
    for (UINT v : {1u, 2u, 3u, 4u, 5u}) array.Add(v);
    // The arguments are start index and count, so this takes out the 2 and the 3. Without a count,
    // one element goes.
    array.RemoveAt(1, 2);
    EXPECT_EQ(contents(array), (std::vector<int>{1, 4, 5}));
    array.RemoveAt(2);
    EXPECT_EQ(contents(array), (std::vector<int>{1, 4}));
    array.RemoveAt(0, 2);
    EXPECT_TRUE(array.IsEmpty());
}

TEST(CArray, AppendCopyAndInsertArrays) {
    CDWordArray a;
    CDWordArray b;
    for (DWORD v : {1u, 2u}) a.Add(v);
    for (DWORD v : {7u, 8u, 9u}) b.Add(v);
    // Append returns the index of the first appended element, that is, the old size.
    EXPECT_EQ(a.Append(b), 2);
    EXPECT_EQ(contents(a), (std::vector<int>{1, 2, 7, 8, 9}));
    EXPECT_EQ(a.Append(a), 5);  // itself: its five elements once
    EXPECT_EQ(contents(a), (std::vector<int>{1, 2, 7, 8, 9, 1, 2, 7, 8, 9}));

    // Copy replaces the contents, so the ten elements shrink to b's three.
    a.Copy(b);
    EXPECT_EQ(contents(a), (std::vector<int>{7, 8, 9}));
    a.InsertAt(1, &b);
    EXPECT_EQ(contents(a), (std::vector<int>{7, 7, 8, 9, 8, 9}));
    // Source and target are the same array, so the values inserted must be those from before the
    // shift: 7 8, then 7 8 9, then the old 9.
    b.InsertAt(2, &b);
    EXPECT_EQ(contents(b), (std::vector<int>{7, 8, 7, 8, 9, 9}));
    // The cast gives the null its array-pointer type. A null array inserts nothing.
    b.InsertAt(0, static_cast<const CDWordArray*>(nullptr));
    EXPECT_EQ(b.GetSize(), 6);

    // The copy has its own elements, so writing to it leaves b alone.
    CDWordArray copy(b);
    copy[0] = 100;
    EXPECT_EQ(b[0], 7u);
}

// Strings long enough to live on the heap, so that a read of a freed block shows.
TEST(CArray, ElementsOfTheArrayItselfSurviveAGrowth) {
    const CString text(u"an element that is copied while its own block moves");
    CStringArray strings;
    strings.Add(text);
    // The argument is an element of the array that has to grow. Its value must be secured before
    // the old block goes away.
    strings.Add(strings[0]);  // allocation 1 -> 5
    for (int i = 0; i < 3; ++i) strings.Add(strings[i]);
    strings.Add(strings[4]);  // 5 -> 9
    // Two hazards at once: ten elements do not fit the nine slots, and the source element itself
    // moves from index 5 to 9.
    strings.InsertAt(0, strings[5], 4);
    // The size jumps from 10 to 21, which moves the block again and leaves indices 10 to 19 as
    // empty strings.
    strings.SetAtGrow(20, strings[0]);
    EXPECT_EQ(strings.GetSize(), 21);
    for (INT_PTR i : {0, 5, 9, 20}) EXPECT_EQ(strings[i], text) << i;
    EXPECT_TRUE(strings[15].IsEmpty());
    strings.Add(u"literal");
    EXPECT_EQ(strings.GetAt(21), CString(u"literal"));
}

TEST(CArray, BadIndicesThrowInsteadOfTouchingMemory) {
    CUIntArray array;
    array.Add(1);
    // MFC throws exceptions by pointer, so the expected type is a pointer too.
    EXPECT_THROW(array.GetAt(1), CInvalidArgException*);
    EXPECT_THROW(array[-1], CInvalidArgException*);
    EXPECT_THROW(array.SetAt(1, 5), CInvalidArgException*);
    EXPECT_THROW(array.ElementAt(2), CInvalidArgException*);
    // The start index is valid here, but the range runs past the end.
    EXPECT_THROW(array.RemoveAt(0, 2), CInvalidArgException*);
    EXPECT_THROW(array.RemoveAt(-1), CInvalidArgException*);
    EXPECT_THROW(array.InsertAt(-1, 3u), CInvalidArgException*);
    EXPECT_THROW(array.SetAtGrow(-1, 3u), CInvalidArgException*);
    EXPECT_THROW(array.SetSize(-2), CInvalidArgException*);
    // None of the refused calls may have changed the array.
    EXPECT_EQ(contents(array), (std::vector<int>{1}));
}

TEST(CStringArray, ArchivesCountThenStrings) {
    CStringArray strings;
    strings.Add(u"ab");
    strings.Add(u"");
    // The count is a little-endian WORD. Each string is the Unicode marker FF FE FF, a length byte
    // in characters, and the UTF-16 units, low byte first.
    const Bytes bytes = {0x02, 0x00,                                            // count
                         0xFF, 0xFE, 0xFF, 0x02, 0x61, 0x00, 0x62, 0x00,        // "ab"
                         0xFF, 0xFE, 0xFF, 0x00};                               // ""
    EXPECT_EQ(stored(strings), bytes);

    CStringArray back;
    // Three old entries against two in the archive: loading must replace the contents and also
    // shrink the array.
    back.Add(u"to be replaced");
    back.Add(u"");
    back.Add(u"");
    // The helper gives -1 when loading raises no archive error, and otherwise the cause of the
    // exception.
    EXPECT_EQ(loaded(back, bytes), -1);
    ASSERT_EQ(back.GetSize(), 2);
    EXPECT_EQ(back[0], CString(u"ab"));
    EXPECT_TRUE(back[1].IsEmpty());
}

TEST(CStringArray, RefusesTruncatedAndDamagedArchives) {
    // A count WORD of 0xFFFF means that a 32-bit count follows, here 0x7FFFFFFF. The last case
    // ends inside the count WORD itself.
    const Bytes cases[] = {
        {0x03, 0x00, 0xFF, 0xFE, 0xFF, 0x01, 0x61, 0x00},        // three announced, one there
        {0x01, 0x00, 0xFF, 0xFE, 0xFF, 0x05, 0x61, 0x00},        // a string cut short
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFE, 0xFF},  // a count the bytes cannot hold
        {0x02},
    };
    for (const Bytes& bytes : cases) {
        CStringArray strings;
        EXPECT_EQ(loaded(strings, bytes), CArchiveException::endOfFile) << bytes.size();
    }
}

TEST(CDWordArray, ArchivesCountThenValues) {
    CDWordArray values;
    values.Add(1);
    values.Add(0x12345678);
    const Bytes bytes = {0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(stored(values), bytes);
    CDWordArray back;
    EXPECT_EQ(loaded(back, bytes), -1);
    EXPECT_EQ(contents(back), (std::vector<int>{1, 0x12345678}));

    // An empty array still writes its count, so a reader always finds one.
    CDWordArray empty;
    EXPECT_EQ(stored(empty), (Bytes{0x00, 0x00}));
}

TEST(CDWordArray, RefusesTruncatedAndDamagedArchives) {
    // In the third case the 32-bit count is all ones as well, which in 64-bit MFC announces a
    // 64-bit count, here 0x0000FFFFFFFFFFFF.
    const Bytes cases[] = {
        {0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x78, 0x56},              // second value cut
        {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x40, 0x01, 0x00, 0x00, 0x00},  // 0x40000000 announced
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00},
        {},
    };
    for (const Bytes& bytes : cases) {
        CDWordArray values;
        EXPECT_EQ(loaded(values, bytes), CArchiveException::endOfFile) << bytes.size();
        // The announced count must not be trusted for the allocation: 0x40000000 DWORDs would take
        // 4 GB. Two slots are allowed because the first case really announces two.
        EXPECT_LE(values.GetAllocSize(), 2);
    }
}

TEST(CStringList, AddsAndWalksBothWays) {
    CStringList list;
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    list.AddTail(u"b");
    list.AddHead(u"a");
    // AddTail returns the position of the new entry, which then serves to read and replace it in
    // place.
    const POSITION c = list.AddTail(u"c");
    EXPECT_EQ(forward(list), (std::vector<CString>{u"a", u"b", u"c"}));
    EXPECT_EQ(backward(list), (std::vector<CString>{u"c", u"b", u"a"}));
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetHead(), CString(u"a"));
    EXPECT_EQ(list.GetTail(), CString(u"c"));
    EXPECT_EQ(list.GetAt(c), CString(u"c"));
    list.SetAt(c, u"C");
    EXPECT_EQ(list.GetTail(), CString(u"C"));
}

TEST(CStringList, InsertsAroundPositions) {
    CStringList list;
    const POSITION b = list.AddTail(u"b");
    list.InsertBefore(b, u"a");
    list.InsertAfter(b, u"c");
    // A null position means the end of the list on that side: InsertBefore adds at the head,
    // InsertAfter at the tail.
    list.InsertBefore(nullptr, u"head");
    list.InsertAfter(nullptr, u"tail");
    EXPECT_EQ(forward(list), (std::vector<CString>{u"head", u"a", u"b", u"c", u"tail"}));
    EXPECT_EQ(list.GetAt(b), CString(u"b"));  // positions survive other insertions
}

TEST(CStringList, FindsByValueAndIndex) {
    CStringList list;
    for (const char16_t* s : {u"x", u"y", u"x", u"z"}) list.AddTail(s);
    const POSITION first = list.Find(u"x");
    ASSERT_NE(first, nullptr);
    // The search starts after the given position, so passing the last hit finds the next one
    // instead of the same entry again.
    const POSITION second = list.Find(u"x", first);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(list.Find(u"x", second), nullptr);
    EXPECT_EQ(list.Find(u"X"), nullptr);  // case-sensitive
    EXPECT_EQ(list.FindIndex(0), first);
    EXPECT_EQ(list.FindIndex(2), second);
    // Index 4 equals the count, one past the last entry. Bad indices give null here instead of
    // throwing.
    EXPECT_EQ(list.FindIndex(4), nullptr);
    EXPECT_EQ(list.FindIndex(-1), nullptr);
}

TEST(CStringList, RemovesEntries) {
    CStringList list;
    for (const char16_t* s : {u"a", u"b", u"c", u"d", u"e"}) list.AddTail(s);
    // Removing the entry just walked past is the usual pattern.
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        // GetNext moves pos to the following entry, so the current one must be saved first.
        // Removing it then leaves pos valid.
        const POSITION current = pos;
        if (list.GetNext(pos) == CString(u"c")) list.RemoveAt(current);
    }
    EXPECT_EQ(list.RemoveHead(), CString(u"a"));
    EXPECT_EQ(list.RemoveTail(), CString(u"e"));
    EXPECT_EQ(forward(list), (std::vector<CString>{u"b", u"d"}));
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_THROW(list.RemoveHead(), CInvalidArgException*);
    EXPECT_THROW(list.RemoveTail(), CInvalidArgException*);
    EXPECT_THROW(list.GetHead(), CInvalidArgException*);
    // GetNext takes its position by reference, so the null has to be in a variable.
    POSITION none = nullptr;
    EXPECT_THROW(list.GetNext(none), CInvalidArgException*);
    EXPECT_THROW(list.RemoveAt(nullptr), CInvalidArgException*);
}

TEST(CStringList, CopiesAndAppendsLists) {
    CStringList list;
    list.AddTail(u"1");
    list.AddTail(u"2");
    // Appending a list to itself must stop at the entries it had at the start, or it would never
    // end: 2 entries become 4, and the next line makes them 8.
    list.AddTail(&list);
    // The inserted entries keep their order; adding them to the head one by one from the front
    // would reverse them.
    list.AddHead(&list);
    EXPECT_EQ(forward(list), (std::vector<CString>{u"1", u"2", u"1", u"2", u"1", u"2", u"1", u"2"}));
    CStringList copy(list);
    copy.RemoveAll();
    EXPECT_EQ(list.GetCount(), 8);
    copy = list;
    EXPECT_EQ(forward(copy), forward(list));
}

TEST(CPtrList, HoldsPointers) {
    int a = 0;
    int b = 0;
    CPtrList list;
    list.AddTail(&a);
    list.AddTail(&b);
    // Find compares the stored addresses, not the ints behind them, which are both 0.
    EXPECT_EQ(list.Find(&b), list.GetTailPosition());
    EXPECT_EQ(list.RemoveHead(), &a);
    EXPECT_EQ(list.GetCount(), 1);
}

TEST(CMapPtrToPtr, StoresLooksUpAndRemoves) {
    int k[4] = {};
    CMapPtrToPtr map(10);
    void* value = nullptr;
    EXPECT_FALSE(map.Lookup(&k[0], value));
    map.SetAt(&k[2], &k[0]);
    map.SetAt(&k[0], &k[1]);
    map.SetAt(&k[1], nullptr);
    map.SetAt(&k[2], &k[3]);  // replaces, keeps its place
    EXPECT_EQ(map.GetCount(), 3);
    EXPECT_TRUE(map.Lookup(&k[2], value));
    EXPECT_EQ(value, &k[3]);
    // A stored null is still an entry. Only the return value of Lookup tells it from a missing
    // key.
    EXPECT_TRUE(map.Lookup(&k[1], value));
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(map[&k[3]], nullptr);  // operator[] adds the key
    EXPECT_EQ(map.GetCount(), 4);

    EXPECT_TRUE(map.RemoveKey(&k[0]));
    EXPECT_FALSE(map.RemoveKey(&k[0]));
    std::vector<std::pair<void*, void*>> walked;
    for (POSITION pos = map.GetStartPosition(); pos;) {
        void* key = nullptr;
        map.GetNextAssoc(pos, key, value);
        walked.emplace_back(key, value);
    }
    // The walk follows insertion order: k[2], k[0], k[1], k[3], less the removed k[0]. Replacing
    // the value of k[2] did not move it, and the last entry is the one operator[] added.
    EXPECT_EQ(walked, (std::vector<std::pair<void*, void*>>{{&k[2], &k[3]}, {&k[1], nullptr}, {&k[3], nullptr}}));

    map.RemoveAll();
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.GetStartPosition(), nullptr);
    EXPECT_FALSE(map.Lookup(&k[2], value));
}

TEST(CMapPtrToPtr, RemovingTheEntryJustWalkedIsSafe) {
    int k[5] = {};
    CMapPtrToPtr map;
    for (int& key : k) map.SetAt(&key, &key);
    int visited = 0;
    for (POSITION pos = map.GetStartPosition(); pos; ++visited) {
        void* key = nullptr;
        void* value = nullptr;
        // GetNextAssoc fetches the pair and advances pos before RemoveKey drops the entry, so the
        // walk never stands on a removed one. All five keys must still be visited.
        map.GetNextAssoc(pos, key, value);
        map.RemoveKey(key);
    }
    EXPECT_EQ(visited, 5);
    EXPECT_TRUE(map.IsEmpty());
}

}  // namespace
