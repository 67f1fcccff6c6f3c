// CStack: growth by doubling, RemoveAll and Reset keeping or replacing the array, copies,
// and the guarded reads of an empty stack.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/String.h"
#include "tools/foundation/Stack.h"

namespace {

// Pops until the stack is empty, so the result runs from the newest element to the oldest and the
// caller's stack is used up.
std::vector<int> drain(CStack<int>& stack) {
    std::vector<int> popped;
    int value = 0;
    while (!stack.IsEmpty()) {
        stack.Pop(value);
        popped.push_back(value);
    }
    return popped;
}

// One stack grows through all rows, because pushed carries on from row to row. The array doubles
// on the push that finds it full, not on the one that fills it: 10 elements still fit in 10, and
// the eleventh makes it 20.
TEST(Stack, DoublesWhenFullAndKeepsTheOrder) {
    CStack<int> stack;
    EXPECT_EQ(stack.IsEmpty(), 1);
    EXPECT_EQ(stack.GetCapacity(), 5u);
    const std::pair<int, UINT> capacityAfter[] = {{5, 5}, {6, 10}, {10, 10}, {11, 20}, {21, 40}};
    int pushed = 0;
    for (const auto& [count, capacity] : capacityAfter) {
        while (pushed < count) stack.Push(pushed++);
        EXPECT_EQ(stack.GetCapacity(), capacity) << count;
        EXPECT_EQ(stack.GetCount(), count);
        // Reads 0 even with 5 of 5 places used, since the next push makes its own room.
        EXPECT_EQ(stack.IsFull(), 0);
    }
    EXPECT_EQ(*stack.Top(), 20);
    std::vector<int> expected;
    for (int i = 20; i >= 0; --i) expected.push_back(i);
    EXPECT_EQ(drain(stack), expected);
}

// Five elements fill the first array, so the sixth push must grow it. The argument refers to an
// element of the old array and has to be copied before that array goes. The texts are long so that
// each owns heap memory, which makes a late copy visible.
TEST(Stack, PushingAnOwnElementAcrossAGrowthCopiesIt) {
    CStack<CString> stack;
    for (int i = 0; i < 5; ++i) stack.Push(CString(u"long enough to live on the heap #") + CString(char16_t(u'0' + i)));
    stack.Push(*stack.Top());  // the array moves while the argument points into it
    EXPECT_EQ(stack.GetCount(), 6);
    EXPECT_EQ(*stack.Top(), CString(u"long enough to live on the heap #4"));
}

// Pop() drops the top and Pop(value) hands it out, so 3 is dropped and 2 returned. Top() points at
// the element itself, which is why the 9 written through it is what the next Pop gives.
TEST(Stack, PopForms) {
    CStack<int> stack;
    stack.Push(1);
    stack.Push(2);
    stack.Push(3);
    stack.Pop();
    int top = 0;
    stack.Pop(top);
    EXPECT_EQ(top, 2);
    EXPECT_EQ(*stack.Top(), 1);
    *stack.Top() = 9;
    stack.Pop(top);
    EXPECT_EQ(top, 9);

    // An empty stack stays empty: no walk below the array, the out value untouched.
    top = -4;
    stack.Pop(top);
    stack.Pop();
    EXPECT_EQ(top, -4);
    EXPECT_EQ(stack.Top(), nullptr);
    EXPECT_EQ(stack.GetCount(), 0);
    stack.Push(5);
    EXPECT_EQ(*stack.Top(), 5);
    EXPECT_EQ(stack.GetCount(), 1);
}

// Twelve pushes take the capacity from 5 through 10 to 20, and removing the elements leaves it
// there.
TEST(Stack, RemoveAllKeepsTheArray) {
    CStack<int> stack;
    for (int i = 0; i < 12; ++i) stack.Push(i);
    stack.RemoveAll();
    EXPECT_EQ(stack.GetCapacity(), 20u);
    EXPECT_EQ(stack.GetCount(), 0);
    EXPECT_EQ(stack.IsEmpty(), 1);
}

// The wanted capacity is the larger of 5 and n. If the array already has it, Reset leaves the
// elements alone; otherwise a new empty array replaces it. Seven pushes give capacity 10, so
// Reset(10) keeps all seven while Reset(-1) goes to 5 and drops them.
TEST(Stack, ResetReplacesTheArrayOnlyForAnotherCapacity) {
    struct Case {
        int pushed;
        int n;
        UINT capacity;
        int countAfter;
    };
    const Case cases[] = {
        {0, 3, 5, 0},    // already max(5, 3)
        {2, 5, 5, 2},    // same capacity: nothing happens, the elements stay
        {2, 8, 8, 0},
        {7, -1, 5, 0},   // capacity 10 -> 5
        {7, 10, 10, 7},
    };
    for (const Case& c : cases) {
        CStack<int> stack;
        for (int i = 0; i < c.pushed; ++i) stack.Push(i);
        stack.Reset(c.n);
        EXPECT_EQ(stack.GetCapacity(), c.capacity) << c.pushed << "," << c.n;
        EXPECT_EQ(stack.GetCount(), c.countAfter) << c.pushed << "," << c.n;
    }
}

// The source changes after both copies are made, so shared storage would show 100 in them.
// Assignment replaces the 42 already held, and a copy takes over the capacity of 10 as well as the
// elements.
TEST(Stack, CopiesAreIndependent) {
    CStack<int> source;
    for (int i = 0; i < 7; ++i) source.Push(i);
    CStack<int> copy(source);
    CStack<int> assigned;
    assigned.Push(42);
    assigned = source;
    source.Pop();
    source.Push(100);
    for (CStack<int>* stack : {&copy, &assigned}) {
        EXPECT_EQ(stack->GetCapacity(), 10u);
        EXPECT_EQ(drain(*stack), (std::vector<int>{6, 5, 4, 3, 2, 1, 0}));
    }
    EXPECT_EQ(*source.Top(), 100);
}

// The sixth push grows the array, so growth too is reached through the base's interface.
TEST(Stack, WorksThroughItsAbstractBase) {
    CStack<int> stack;
    AbsStack<int>& base = stack;
    for (int i = 0; i < 6; ++i) base.Push(i * i);
    EXPECT_EQ(*base.Top(), 25);
    base.RemoveAll();
    EXPECT_EQ(base.IsEmpty(), 1);
}

}  // namespace
