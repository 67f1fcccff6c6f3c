#pragma once
// CStack: the small growable array stack of the base library (the tag engine's condition
// stack, the depth-first walks of the face graphs, command and drawing-context stacks).
// Elements are copied by value; the array doubles when full and never shrinks by itself.
#include <algorithm>
#include <utility>

#include "platform/core/WinTypes.h"

template <typename T>
class AbsStack {
public:
    virtual ~AbsStack() = default;
    virtual void Push(const T& value) = 0;
    virtual void Pop(T& top) = 0;
    virtual void Pop() = 0;
    virtual T* Top() = 0;
    virtual int IsEmpty() const = 0;
    virtual int IsFull() const = 0;
    virtual void RemoveAll() = 0;
};

template <typename T>
class CStack : public AbsStack<T> {
public:
    CStack() : m_capacity(kMinCapacity), m_top(-1), m_elements(new T[kMinCapacity]) {}
    CStack(const CStack& other)
        : m_capacity(other.m_capacity), m_top(other.m_top), m_elements(new T[other.m_capacity]) {
        std::copy(other.m_elements, other.m_elements + other.GetCount(), m_elements);
    }
    CStack& operator=(const CStack& other) {
        if (this != &other) {
            CStack copy(other);
            std::swap(m_capacity, copy.m_capacity);
            std::swap(m_top, copy.m_top);
            std::swap(m_elements, copy.m_elements);
        }
        return *this;
    }
    ~CStack() override { delete[] m_elements; }

    void Push(const T& value) override {
        if (UINT(m_top + 1) == m_capacity) {
            const T copy(value);  // value may be one of our own elements
            Reallocate(m_capacity * 2);
            m_elements[++m_top] = copy;
            return;
        }
        m_elements[++m_top] = value;
    }

    // Popping or reading an empty stack is the caller's mistake (callers test IsEmpty
    // first); it leaves the stack as it is, leaves `top` untouched and Top gives null,
    // rather than walking below the array.
    void Pop(T& top) override {
        if (m_top < 0) return;
        top = m_elements[m_top--];
    }
    void Pop() override {
        if (m_top >= 0) --m_top;
    }
    T* Top() override { return m_top < 0 ? nullptr : &m_elements[m_top]; }

    int IsEmpty() const override { return m_top == -1 ? 1 : 0; }
    int IsFull() const override { return 0; }
    // Empties the stack; the array and its capacity stay.
    void RemoveAll() override { m_top = -1; }

    int GetCount() const { return m_top + 1; }
    UINT GetCapacity() const { return m_capacity; }

    // An empty stack with room for max(5, n) elements; nothing happens when the array
    // already has exactly that capacity (its elements then stay).
    void Reset(int n) {
        const UINT wanted = UINT(std::max(int(kMinCapacity), n));
        if (m_elements && m_capacity == wanted) return;
        T* fresh = new T[wanted];
        delete[] m_elements;
        m_elements = fresh;
        m_capacity = wanted;
        m_top = -1;
    }

private:
    static constexpr UINT kMinCapacity = 5;

    void Reallocate(UINT capacity) {
        T* fresh = new T[capacity];
        std::move(m_elements, m_elements + GetCount(), fresh);
        delete[] m_elements;
        m_elements = fresh;
        m_capacity = capacity;
    }

    UINT m_capacity;
    int m_top;  // -1 when empty
    T* m_elements;
};
