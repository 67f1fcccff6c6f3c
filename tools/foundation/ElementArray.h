#pragma once
// The growable arrays of the geometry: CElementArray keeps fixed-size elements back to back
// in one block and leaves construction, destruction, copying and archiving of an element to
// four virtual operations of the derived list; CIntArrayID is a plain array of 32-bit
// integers with the same growth rule and a raw archive form.
//
// Elements are relocated by byte moves (growth, insertion, removal, FreeExtra), so an
// element type must stay valid when its bytes move. Places between the count and the
// capacity hold no constructed element.
#include <cstddef>

#include "platform/core/Object.h"
#include "platform/core/WinTypes.h"

// Id counter of the element arrays: 1 at load, one id taken by every array made.
extern UINT _lastObjectID;

class CElementArray : public CObject {
    DECLARE_DYNAMIC(CElementArray)
public:
    // elementSize is the in-memory stride: the size of the derived list's element class.
    explicit CElementArray(int elementSize);
    CElementArray();
    // The derived list empties itself in its own destructor (RemoveAll), while its element
    // operations still exist; this one only releases a block that is still there.
    ~CElementArray() override;
    CElementArray(const CElementArray&) = delete;
    CElementArray& operator=(const CElementArray&) = delete;

    UINT GetID() const { return m_id; }
    UINT GetSizeOfElement() const { return m_elementSize; }
    int GetSize() const { return m_count; }
    int GetUpperBound() const { return m_count - 1; }
    // Elements the block holds (ours, for callers that watch memory).
    int GetAllocSize() const { return m_capacity; }

    // New count; grow -1 keeps the growth step, any other value replaces it (0: automatic,
    // count / 8 clamped to 4..1024). A negative count raises CInvalidArgException.
    void SetSize(int newCount, int grow = -1);
    // Stores grow when it is at least 0; returns the previous step.
    int SetGrowFactor(int grow);
    virtual void RemoveAll();

    // Element i; null outside 0..count-1.
    void* ElementAt(int i) { return i >= 0 && i < m_count ? at(i) : nullptr; }
    const void* ElementAt(int i) const { return i >= 0 && i < m_count ? at(i) : nullptr; }
    void* operator[](int i) { return ElementAt(i); }
    const void* operator[](int i) const { return ElementAt(i); }
    // The block, and the element after p (no end test: callers walk GetSize() elements).
    void* GetFirst() { return m_elements; }
    const void* GetFirst() const { return m_elements; }
    void* GetNext(void* p) const { return static_cast<BYTE*>(p) + m_elementSize; }
    const void* GetNext(const void* p) const { return static_cast<const BYTE*>(p) + m_elementSize; }

    // The element operations below may be given one of this array's own elements even when
    // the block moves: the source is followed to its new place.
    void SetAt(int i, const void* element);   // nothing when i is not an element
    void SetAtGrow(int i, const void* element);
    int Add(const void* element);
    // Copies other's elements behind ours; returns the index of the first one.
    int Append(const CElementArray& other);
    // Takes other's id and a copy of every element.
    void Copy(const CElementArray& other);
    // n copies of element at i; past the end the array first grows to i (new elements
    // between stay as constructed).
    void InsertAt(int i, const void* element, int n = 1);
    void InsertAt(int i, const CElementArray* other);
    // Removes n elements at i; a range outside the array raises CInvalidArgException.
    void RemoveAt(int i, int n = 1);
    void FreeExtra();

    // Count (archive count encoding), uint32 element size, int32 growth step, then every
    // element through SerializeElement. The element size written is GetStoredElementSize;
    // the one read is never used: the block keeps the stride it was allocated with.
    void Serialize(CArchive& ar) override;

    virtual void ConstructElement(void* element) = 0;
    virtual void DestructElement(void* element) = 0;
    virtual void CopyElement(void* destination, const void* source) = 0;
    virtual void SerializeElement(CArchive& ar, void* element) = 0;

protected:
    // The element size that archives hold for this list: a constant of the class (40 for
    // points, 56 for faces), never sizeof of this build's layout, so that files stay
    // readable by every build.
    virtual UINT GetStoredElementSize() const = 0;
    // The fewest bytes SerializeElement reads for one element; a stored count that the
    // remaining bytes cannot hold is refused before anything is allocated for it.
    virtual UINT GetMinimumRecordSize() const { return 1; }

    void MyConstructElements(BYTE* elements, int n);
    void MyDestructElements(BYTE* elements, int n);
    void MyCopyElements(BYTE* destination, const BYTE* source, int n);

private:
    void InitElement(int elementSize);
    BYTE* at(int i) const { return m_elements + size_t(i) * m_elementSize; }
    size_t bytes(int n) const { return size_t(n) * m_elementSize; }
    BYTE* allocateBlock(int n) const;
    // Makes the capacity hold newCount elements by the growth rule, moving the block.
    void reserveFor(int newCount);
    // Makes n fresh places at i: the tail from i moves up, or the array grows to i + n.
    void openPlacesAt(int i, int n);
    // Offset of p in the block when it is one of our elements, else -1.
    std::ptrdiff_t offsetOf(const void* p) const;

    UINT m_id;
    BYTE* m_elements;
    UINT m_elementSize;
    int m_count;
    int m_capacity;
    int m_grow;
};

class CIntArrayID : public CObject {
    DECLARE_SERIAL(CIntArrayID)
public:
    CIntArrayID();
    // Room for n values; with keepCount 0 the array is then empty.
    CIntArrayID(int n, int keepCount);
    CIntArrayID(const CIntArrayID& other);
    ~CIntArrayID() override;

    // Room for n values, empty.
    void Init(int n);
    // New count; new values are 0. Shrinking only lowers the count; 0 frees the block.
    void SetSize(int n);
    int GetSize() const { return m_count; }
    int GetUpperBound() const { return m_count - 1; }
    int GetAllocSize() const { return m_capacity; }

    // Unchecked: callers index within 0..count-1.
    int GetAt(int i) const { return m_data[i]; }
    void SetAt(int i, int value) { m_data[i] = value; }
    int& ElementAt(int i) { return m_data[i]; }
    int& operator[](int i) { return m_data[i]; }
    int operator[](int i) const { return m_data[i]; }
    int* GetData(int& count) {
        count = m_count;
        return m_data;
    }

    // Appends into room reserved by Init or the reserving constructor; grows like Add when
    // the room has run out rather than writing past the block.
    void Set(int value);
    int Add(int value);
    void SetAtGrow(int i, int value);
    // Returns the old count.
    int Append(const CIntArrayID& other);
    void Copy(const CIntArrayID& other);
    virtual CIntArrayID& operator=(const CIntArrayID& other);
    void InsertAt(int i, int value, int n = 1);
    void InsertAt(int i, const CIntArrayID* other);
    void RemoveAt(int i, int n = 1);
    void RemoveAll();
    void FreeExtra();

    // The count (archive count encoding), then the values as raw little-endian int32.
    void Serialize(CArchive& ar) override;

private:
    int* m_data;
    int m_count;
    int m_capacity;
};
