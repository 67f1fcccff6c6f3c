#pragma once
// The MFC collections the system uses: growable arrays (CArray and its named instances),
// doubly linked lists walked by POSITION (CList, CStringList, CPtrList) and the pointer map
// CMapPtrToPtr. Arrays keep MFC's growth rule, because callers size them with a grow step
// and expect the allocation to follow it. A bad index or position raises
// CInvalidArgException, as MFC does in its release builds, instead of touching memory.
#include <algorithm>
#include <iterator>
#include <list>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/String.h"
#include "platform/core/WinTypes.h"

// An opaque place in a list or map; null before the first and after the last entry.
struct CollectionPosition;
using POSITION = CollectionPosition*;

namespace collections_detail {
[[noreturn]] void throwInvalidArgument();
}

template <typename TYPE, typename ARG_TYPE = const TYPE&>
class CArray : public CObject {
    static_assert(!std::is_same_v<TYPE, bool>, "CArray<bool> would not hold addressable elements");

public:
    CArray() = default;
    CArray(const CArray& other) : CObject(), m_growBy(other.m_growBy) { Copy(other); }
    CArray& operator=(const CArray& other) {
        Copy(other);
        return *this;
    }
    ~CArray() override = default;

    INT_PTR GetSize() const { return INT_PTR(m_data.size()); }
    INT_PTR GetCount() const { return INT_PTR(m_data.size()); }
    BOOL IsEmpty() const { return m_data.empty(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    // Elements the allocation holds (ours: MFC keeps it private).
    INT_PTR GetAllocSize() const { return INT_PTR(m_data.capacity()); }

    // Resizes to newSize elements (new ones value-initialised). growBy -1 keeps the step,
    // 0 means automatic: size / 8, clamped to 4..1024, whenever the allocation must grow.
    void SetSize(INT_PTR newSize, INT_PTR growBy = -1) {
        if (newSize < 0) collections_detail::throwInvalidArgument();
        if (growBy >= 0) m_growBy = growBy;
        if (newSize == 0) {
            std::vector<TYPE>().swap(m_data);
            return;
        }
        const INT_PTR allocated = GetAllocSize();
        if (allocated == 0) {
            m_data.reserve(size_t(std::max(newSize, m_growBy)));
        } else if (newSize > allocated) {
            INT_PTR step = m_growBy;
            if (step == 0) step = std::clamp<INT_PTR>(GetSize() / 8, 4, 1024);
            m_data.reserve(size_t(std::max(newSize, allocated + step)));
        }
        m_data.resize(size_t(newSize));
    }

    void FreeExtra() {
        if (m_data.capacity() == m_data.size()) return;
        std::vector<TYPE> exact;
        exact.reserve(m_data.size());
        std::move(m_data.begin(), m_data.end(), std::back_inserter(exact));
        m_data.swap(exact);
    }
    void RemoveAll() { SetSize(0); }

    const TYPE& GetAt(INT_PTR i) const { return m_data[checked(i)]; }
    TYPE& GetAt(INT_PTR i) { return m_data[checked(i)]; }
    void SetAt(INT_PTR i, ARG_TYPE element) { m_data[checked(i)] = element; }
    const TYPE& ElementAt(INT_PTR i) const { return m_data[checked(i)]; }
    TYPE& ElementAt(INT_PTR i) { return m_data[checked(i)]; }
    const TYPE& operator[](INT_PTR i) const { return m_data[checked(i)]; }
    TYPE& operator[](INT_PTR i) { return m_data[checked(i)]; }
    const TYPE* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }
    TYPE* GetData() { return m_data.empty() ? nullptr : m_data.data(); }

    void SetAtGrow(INT_PTR i, ARG_TYPE element) {
        if (i < 0) collections_detail::throwInvalidArgument();
        if (i >= GetSize()) {
            TYPE copy(element);  // the element may be one of ours, and the block may move
            SetSize(i + 1);
            m_data[size_t(i)] = std::move(copy);
            return;
        }
        m_data[size_t(i)] = element;
    }
    INT_PTR Add(ARG_TYPE element) {
        const INT_PTR i = GetSize();
        SetAtGrow(i, element);
        return i;
    }

    // Appends a copy of other; returns the index of its first element.
    INT_PTR Append(const CArray& other) {
        const INT_PTR first = GetSize();
        const INT_PTR n = other.GetSize();
        SetSize(first + n);
        for (INT_PTR i = 0; i < n; ++i) m_data[size_t(first + i)] = other.m_data[size_t(i)];
        return first;
    }
    void Copy(const CArray& other) {
        if (this == &other) return;
        SetSize(other.GetSize());
        std::copy(other.m_data.begin(), other.m_data.end(), m_data.begin());
    }

    // Inserts count copies of element at i; past the end the array first grows to i.
    void InsertAt(INT_PTR i, ARG_TYPE element, INT_PTR count = 1) {
        if (i < 0 || count < 0) collections_detail::throwInvalidArgument();
        if (count == 0) return;
        TYPE copy(element);
        OpenGap(i, count);
        std::fill_n(m_data.begin() + i, count, copy);
    }
    void InsertAt(INT_PTR start, const CArray* other) {
        if (!other || other->IsEmpty()) return;
        if (start < 0) collections_detail::throwInvalidArgument();
        const std::vector<TYPE> copies(other->m_data);
        OpenGap(start, INT_PTR(copies.size()));
        std::copy(copies.begin(), copies.end(), m_data.begin() + start);
    }
    void RemoveAt(INT_PTR i, INT_PTR count = 1) {
        if (i < 0 || count < 0 || i + count > GetSize()) collections_detail::throwInvalidArgument();
        m_data.erase(m_data.begin() + i, m_data.begin() + i + count);
    }

private:
    size_t checked(INT_PTR i) const {
        if (i < 0 || i >= GetSize()) collections_detail::throwInvalidArgument();
        return size_t(i);
    }
    // Makes room for count elements at i, moving the later ones up.
    void OpenGap(INT_PTR i, INT_PTR count) {
        const INT_PTR oldSize = GetSize();
        if (i >= oldSize) {
            SetSize(i + count);
            return;
        }
        SetSize(oldSize + count);
        std::move_backward(m_data.begin() + i, m_data.begin() + oldSize, m_data.begin() + oldSize + count);
    }

    std::vector<TYPE> m_data;
    INT_PTR m_growBy = 0;
};

// The archive forms of the two serialisable arrays: the count (WriteCount), then each
// element (CString records, or little-endian DWORDs).
class CStringArray : public CArray<CString, const CString&> {
    DECLARE_SERIAL(CStringArray)
public:
    void Serialize(CArchive& ar) override;
};

class CPtrArray : public CArray<void*, void*> {};

class CDWordArray : public CArray<DWORD, DWORD> {
    DECLARE_SERIAL(CDWordArray)
public:
    void Serialize(CArchive& ar) override;
};

class CUIntArray : public CArray<UINT, UINT> {};
class CWordArray : public CArray<WORD, WORD> {};
class CByteArray : public CArray<BYTE, BYTE> {};

// A doubly linked list whose entries stay where they are while others come and go, so that
// a POSITION stays valid until its own entry is removed.
template <typename TYPE, typename ARG_TYPE = const TYPE&>
class CList : public CObject {
    struct Node;
    using Nodes = std::list<std::unique_ptr<Node>>;
    struct Node {
        TYPE value;
        typename Nodes::iterator self;
    };

public:
    CList() = default;
    explicit CList(INT_PTR /*blockSize: MFC's allocation granularity, no meaning here*/) {}
    CList(const CList& other) : CObject() { AddTail(&other); }
    CList& operator=(const CList& other) {
        if (this != &other) {
            RemoveAll();
            AddTail(&other);
        }
        return *this;
    }
    ~CList() override = default;

    INT_PTR GetCount() const { return INT_PTR(m_nodes.size()); }
    INT_PTR GetSize() const { return GetCount(); }
    BOOL IsEmpty() const { return m_nodes.empty(); }

    TYPE& GetHead() { return front().value; }
    const TYPE& GetHead() const { return front().value; }
    TYPE& GetTail() { return back().value; }
    const TYPE& GetTail() const { return back().value; }

    POSITION AddHead(ARG_TYPE value) { return insert(m_nodes.begin(), value); }
    POSITION AddTail(ARG_TYPE value) { return insert(m_nodes.end(), value); }
    // Adds copies of every entry of other (the whole list even when other is this one).
    void AddHead(const CList* other) {
        if (!other) return;
        const std::vector<TYPE> values = other->values();
        for (auto it = values.rbegin(); it != values.rend(); ++it) AddHead(*it);
    }
    void AddTail(const CList* other) {
        if (!other) return;
        for (const TYPE& value : other->values()) AddTail(value);
    }

    TYPE RemoveHead() {
        TYPE value = std::move(front().value);
        m_nodes.pop_front();
        return value;
    }
    TYPE RemoveTail() {
        TYPE value = std::move(back().value);
        m_nodes.pop_back();
        return value;
    }
    void RemoveAll() { m_nodes.clear(); }

    POSITION GetHeadPosition() const { return m_nodes.empty() ? nullptr : toPosition(m_nodes.front().get()); }
    POSITION GetTailPosition() const { return m_nodes.empty() ? nullptr : toPosition(m_nodes.back().get()); }

    // The entry at pos; pos moves to the next (previous) entry, null past the end.
    TYPE& GetNext(POSITION& pos) { return step(pos, true).value; }
    const TYPE& GetNext(POSITION& pos) const { return step(pos, true).value; }
    TYPE& GetPrev(POSITION& pos) { return step(pos, false).value; }
    const TYPE& GetPrev(POSITION& pos) const { return step(pos, false).value; }

    TYPE& GetAt(POSITION pos) { return node(pos).value; }
    const TYPE& GetAt(POSITION pos) const { return node(pos).value; }
    void SetAt(POSITION pos, ARG_TYPE value) { node(pos).value = value; }
    void RemoveAt(POSITION pos) { m_nodes.erase(node(pos).self); }

    // A null position inserts at the head (InsertBefore) or the tail (InsertAfter).
    POSITION InsertBefore(POSITION pos, ARG_TYPE value) {
        return pos ? insert(node(pos).self, value) : AddHead(value);
    }
    POSITION InsertAfter(POSITION pos, ARG_TYPE value) {
        return pos ? insert(std::next(node(pos).self), value) : AddTail(value);
    }

    // The first entry equal to value after startAfter (from the head when null).
    POSITION Find(ARG_TYPE value, POSITION startAfter = nullptr) const {
        auto it = startAfter ? std::next(node(startAfter).self) : m_nodes.begin();
        for (; it != m_nodes.end(); ++it)
            if ((*it)->value == value) return toPosition(it->get());
        return nullptr;
    }
    // The entry at a zero-based index; null when out of range.
    POSITION FindIndex(INT_PTR index) const {
        if (index < 0 || index >= GetCount()) return nullptr;
        auto it = m_nodes.begin();
        std::advance(it, index);
        return toPosition(it->get());
    }

private:
    static POSITION toPosition(Node* n) { return reinterpret_cast<POSITION>(n); }
    static Node& node(POSITION pos) {
        if (!pos) collections_detail::throwInvalidArgument();
        return *reinterpret_cast<Node*>(pos);
    }
    Node& front() const {
        if (m_nodes.empty()) collections_detail::throwInvalidArgument();
        return *m_nodes.front();
    }
    Node& back() const {
        if (m_nodes.empty()) collections_detail::throwInvalidArgument();
        return *m_nodes.back();
    }
    POSITION insert(typename Nodes::iterator before, ARG_TYPE value) {
        auto it = m_nodes.insert(before, std::make_unique<Node>(Node{TYPE(value), {}}));
        (*it)->self = it;
        return toPosition(it->get());
    }
    Node& step(POSITION& pos, bool forward) const {
        Node& current = node(pos);
        auto it = current.self;
        if (forward) {
            ++it;
            pos = it == m_nodes.end() ? nullptr : toPosition(it->get());
        } else {
            pos = it == m_nodes.begin() ? nullptr : toPosition(std::prev(it)->get());
        }
        return current;
    }
    std::vector<TYPE> values() const {
        std::vector<TYPE> all;
        all.reserve(m_nodes.size());
        for (const auto& n : m_nodes) all.push_back(n->value);
        return all;
    }

    Nodes m_nodes;
};

class CStringList : public CList<CString, const CString&> {
public:
    using CList<CString, const CString&>::CList;
};

class CPtrList : public CList<void*, void*> {
public:
    using CList<void*, void*>::CList;
};

// Pointer to pointer. Walks run in the order the keys were first added, so that the same
// sequence of calls always walks the same way.
class CMapPtrToPtr : public CObject {
public:
    explicit CMapPtrToPtr(INT_PTR blockSize = 10);
    CMapPtrToPtr(const CMapPtrToPtr&) = delete;
    CMapPtrToPtr& operator=(const CMapPtrToPtr&) = delete;
    ~CMapPtrToPtr() override;

    INT_PTR GetCount() const { return m_entries.GetCount(); }
    INT_PTR GetSize() const { return m_entries.GetCount(); }
    BOOL IsEmpty() const { return m_entries.IsEmpty(); }

    BOOL Lookup(void* key, void*& value) const;
    // The value of key, added as null when the key is new.
    void*& operator[](void* key);
    void SetAt(void* key, void* value) { (*this)[key] = value; }
    BOOL RemoveKey(void* key);
    void RemoveAll();

    POSITION GetStartPosition() const { return m_entries.GetHeadPosition(); }
    void GetNextAssoc(POSITION& pos, void*& key, void*& value) const;

private:
    struct Assoc {
        void* key;
        void* value;
    };
    CList<Assoc> m_entries;
    std::unordered_map<void*, POSITION> m_index;
};
