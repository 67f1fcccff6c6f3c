// Element arrays: the block management of CElementArray (growth rule, byte moves, element
// operations run exactly once per place) and the plain integer array CIntArrayID, with
// their archive forms.
#include "tools/foundation/ElementArray.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>

#include "platform/core/Archive.h"
#include "platform/core/Exceptions.h"

// Manages two growable arrays: one of fixed-size elements handled through a derived class's
// virtual operations, and one of plain integers. Changes of size go through SetSize, reserveFor or
// openPlacesAt, which move the block first and construct new places afterwards; the count is
// raised last, because the moves rely on the old one. Growth can free the old block, so arguments
// that may point into the array are turned into offsets or indexes beforehand. Both Serialize
// methods check a stored count before allocating for it. The counter here hands out array ids;
// constinit sets it before any dynamic initializer runs, so arrays built as globals get proper ids
// too.
constinit UINT _lastObjectID = 1;

namespace {

// Values per raw read or write of an integer array: the byte count must fit in a UINT.
constexpr int kIntChunk = 0x1FFFFFFF;

// The automatic growth step of both arrays.
int automaticStep(int count) { return std::clamp(count / 8, 4, 1024); }

// A new capacity for newCount elements: at least one step beyond the current one.
int grownCapacity(int newCount, int capacity, long long step) {
    // The sum is made in long long so that a capacity near INT_MAX cannot overflow, and the result
    // is then cut to INT_MAX. With 100 elements in a full block of 100, the automatic step is 100
    // / 8 = 12, so adding one element gives room for 112. A large request wins over the step: 500
    // wanted gives exactly 500.
    const long long wanted = std::max<long long>(newCount, (long long)capacity + step);
    return int(std::min<long long>(wanted, INT_MAX));
}

[[noreturn]] void throwEndOfFile(CArchive& ar) {
    AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
}

}  // namespace

// Run-time type information without creation from an archive: the class has pure virtual
// operations and cannot be instantiated. CIntArrayID below is concrete and uses the serial form.
IMPLEMENT_DYNAMIC(CElementArray, CObject)

// ---------------------------------------------------------------- CElementArray

CElementArray::CElementArray(int elementSize) { InitElement(elementSize); }

CElementArray::CElementArray() { InitElement(0); }

CElementArray::~CElementArray() { delete[] m_elements; }

void CElementArray::InitElement(int elementSize) {
    // The first array made takes id 1. Copy later replaces the id with that of its source, so ids
    // are not unique after a copy.
    m_id = _lastObjectID++;
    m_elements = nullptr;
    m_elementSize = elementSize > 0 ? UINT(elementSize) : 0;
    m_count = 0;
    m_capacity = 0;
    m_grow = 0;
}

// An array with stride 0 still gets one byte, so a non-null m_elements means that a block exists.
BYTE* CElementArray::allocateBlock(int n) const { return new BYTE[std::max<size_t>(bytes(n), 1)]; }

void CElementArray::reserveFor(int newCount) {
    // The first block has exactly the size asked for; spare room comes with the first growth after
    // it.
    if (!m_elements) {
        m_elements = allocateBlock(newCount);
        m_capacity = newCount;
        return;
    }
    if (newCount <= m_capacity) return;
    const int capacity = grownCapacity(newCount, m_capacity, m_grow != 0 ? m_grow : automaticStep(m_count));
    // The new block is allocated before the old one is touched, so a failed allocation leaves the
    // array as it was. Only the counted elements are copied, as raw bytes, and their destructors
    // must not run on the old block.
    BYTE* fresh = allocateBlock(capacity);
    std::memcpy(fresh, m_elements, bytes(m_count));
    delete[] m_elements;
    m_elements = fresh;
    m_capacity = capacity;
}

std::ptrdiff_t CElementArray::offsetOf(const void* p) const {
    if (!m_elements || !p) return -1;
    // std::less orders pointers into unrelated blocks reliably, which the built-in comparison does
    // not promise.
    const std::less<const BYTE*> before;
    const BYTE* b = static_cast<const BYTE*>(p);
    if (before(b, m_elements) || !before(b, m_elements + bytes(m_count))) return -1;
    return b - m_elements;
}

void CElementArray::MyConstructElements(BYTE* elements, int n) {
    for (int i = 0; i < n; ++i) ConstructElement(elements + size_t(i) * m_elementSize);
}

void CElementArray::MyDestructElements(BYTE* elements, int n) {
    for (int i = 0; i < n; ++i) DestructElement(elements + size_t(i) * m_elementSize);
}

void CElementArray::MyCopyElements(BYTE* destination, const BYTE* source, int n) {
    for (int i = 0; i < n; ++i)
        CopyElement(destination + size_t(i) * m_elementSize, source + size_t(i) * m_elementSize);
}

void CElementArray::SetSize(int newCount, int grow) {
    if (grow != -1) m_grow = grow;
    if (newCount < 0) AfxThrowInvalidArgException();
    if (newCount == 0) {
        // The block is an array of bytes, so delete[] runs no element destructors; they have to
        // run here first. The growth step survives emptying.
        if (m_elements) MyDestructElements(m_elements, m_count);
        delete[] m_elements;
        m_elements = nullptr;
        m_count = 0;
        m_capacity = 0;
        return;
    }
    // Room is made before construction because the block may move. When shrinking, the surplus
    // elements are destroyed but the capacity stays.
    reserveFor(newCount);
    if (newCount > m_count)
        MyConstructElements(at(m_count), newCount - m_count);
    else
        MyDestructElements(at(newCount), m_count - newCount);
    m_count = newCount;
}

int CElementArray::SetGrowFactor(int grow) {
    // A negative grow changes nothing, so it can be used to ask for the current step.
    const int previous = m_grow;
    if (grow >= 0) m_grow = grow;
    return previous;
}

void CElementArray::RemoveAll() { SetSize(0); }

void CElementArray::SetAt(int i, const void* element) {
    if (i >= 0 && i < m_count) CopyElement(at(i), element);
}

void CElementArray::SetAtGrow(int i, const void* element) {
    if (i < 0) AfxThrowInvalidArgException();
    if (i >= m_count) {
        // The offset must be taken before SetSize, which may free the block that element points
        // into. Growth at the end leaves the offsets of existing elements unchanged, so adding it
        // to the new block finds the source again.
        const std::ptrdiff_t own = offsetOf(element);
        SetSize(i + 1);
        if (own >= 0) element = m_elements + own;
    }
    CopyElement(at(i), element);
}

int CElementArray::Add(const void* element) {
    const int i = m_count;
    SetAtGrow(i, element);
    return i;
}

int CElementArray::Append(const CElementArray& other) {
    const int first = m_count;
    // n is read before SetSize because other may be this array. Three elements appended to
    // themselves give count 6, and places 3 to 5 are copied from 0 to 2 in the block as it is
    // after the move.
    const int n = other.m_count;
    if (n == 0) return first;
    SetSize(first + n);
    for (int k = 0; k < n; ++k) CopyElement(at(first + k), other.at(k));
    return first;
}

void CElementArray::Copy(const CElementArray& other) {
    if (this == &other) return;
    m_id = other.m_id;
    // Places that already hold an element are kept and assigned over; CopyElement therefore writes
    // to constructed elements here.
    SetSize(other.m_count);
    for (int k = 0; k < other.m_count; ++k) CopyElement(at(k), other.at(k));
}

// Callers have checked that i is not negative and n is positive. With 5 elements, i = 2 and n = 3,
// the elements at 2 to 4 move to 5 to 7 and places 2 to 4 are constructed. With i at or past the
// end, SetSize constructs the gap as well as the new places.
void CElementArray::openPlacesAt(int i, int n) {
    if (i >= m_count) {
        SetSize(i + n);
        return;
    }
    const int oldCount = m_count;
    reserveFor(oldCount + n);
    // Move the tail up by n places; the places opened at i are constructed afresh, so that
    // no place ends with two elements or none.
    std::memmove(at(i + n), at(i), bytes(oldCount - i));
    MyConstructElements(at(i), n);
    m_count = oldCount + n;
}

void CElementArray::InsertAt(int i, const void* element, int n) {
    if (i < 0) AfxThrowInvalidArgException();
    if (n <= 0) return;
    std::ptrdiff_t own = offsetOf(element);
    openPlacesAt(i, n);
    // An element of the array's own tail now lies n places higher.
    if (own >= std::ptrdiff_t(bytes(i))) own += std::ptrdiff_t(bytes(n));
    // With a stride of 8, i = 1 and n = 2, a source at offset 24 (element 3) is found again at
    // offset 40 (element 5). A source in front of i keeps its offset.
    if (own >= 0) element = m_elements + own;
    for (int k = 0; k < n; ++k) CopyElement(at(i + k), element);
}

void CElementArray::InsertAt(int i, const CElementArray* other) {
    if (!other || other->m_count == 0) return;
    if (i < 0) AfxThrowInvalidArgException();
    const int n = other->m_count;
    // For an array A B C inserted into itself at 1, place 1 takes A from index 0, and places 2 and
    // 3 take B and C from indexes 4 and 5, giving A A B C B C.
    const bool self = other == this;
    openPlacesAt(i, n);
    // Inserting an array into itself: its elements from i on now lie n places higher.
    for (int k = 0; k < n; ++k) CopyElement(at(i + k), self ? at(k < i ? k : k + n) : other->at(k));
}

void CElementArray::RemoveAt(int i, int n) {
    // Comparing n with m_count - i avoids the overflow that i + n could have. An i beyond the
    // count makes the difference negative and raises even for n = 0.
    if (i < 0 || n < 0 || n > m_count - i) AfxThrowInvalidArgException();
    if (n == 0) return;
    // The removed elements are destroyed before the tail's bytes overwrite them. The places left
    // over at the end are raw bytes whose elements now live lower, so they are not destroyed. The
    // capacity stays until FreeExtra or emptying.
    MyDestructElements(at(i), n);
    std::memmove(at(i), at(i + n), bytes(m_count - i - n));
    m_count -= n;
}

void CElementArray::FreeExtra() {
    if (m_capacity == m_count) return;
    // With no elements left the block is dropped altogether, and the next growth starts with an
    // exact block again.
    BYTE* fresh = m_count ? allocateBlock(m_count) : nullptr;
    if (fresh) std::memcpy(fresh, m_elements, bytes(m_count));
    delete[] m_elements;
    m_elements = fresh;
    m_capacity = m_count;
}

void CElementArray::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteCount(DWORD_PTR(m_count));
        ar << UINT(GetStoredElementSize());
        ar << m_grow;
        for (int i = 0; i < m_count; ++i) SerializeElement(ar, at(i));
        return;
    }

    // The count must fit the bytes that follow it: the element size, the growth step and a
    // record of at least GetMinimumRecordSize bytes per element.
    const DWORD_PTR count = ar.ReadCount();
    // The 8 below stands for the two 4-byte values after the count, the element size and the
    // growth step. Testing left < 8 first keeps the subtraction from wrapping, and dividing avoids
    // an overflowing product. With 100 bytes left and records of at least 10 bytes, (100 - 8) / 10
    // = 9 elements are accepted and 10 are refused.
    const ULONGLONG left = ar.GetBytesLeftToLoad();
    const ULONGLONG perRecord = std::max<UINT>(GetMinimumRecordSize(), 1);
    if (count > DWORD_PTR(INT_MAX) || left < 8 || count > (left - 8) / perRecord) throwEndOfFile(ar);
    SetSize(int(count));

    UINT storedElementSize = 0;  // another build's layout; the block keeps its own stride
    ar >> storedElementSize;
    // A negative step becomes 0, the automatic rule. The upper limit is 1024 for small arrays and
    // the count itself for larger ones, such as 5000 for 5000 elements.
    int grow = 0;
    ar >> grow;
    // A damaged step must not make the next growth allocate far beyond the data.
    m_grow = std::clamp(grow, 0, std::max(1024, int(count)));

    // One element to read into, destroyed however the load ends.
    struct Scratch {
        CElementArray& array;
        std::unique_ptr<BYTE[]> bytes;
        // Set only after ConstructElement has returned, so an element whose construction threw is
        // not destroyed. The bytes are released after the destructor's body, while noexcept(false)
        // lets an exception from DestructElement reach the caller on a normal exit.
        bool constructed = false;
        ~Scratch() noexcept(false) {
            if (constructed) array.DestructElement(bytes.get());
        }
    };
    Scratch scratch{*this, std::unique_ptr<BYTE[]>(new BYTE[std::max<UINT>(m_elementSize, 1)])};
    ConstructElement(scratch.bytes.get());
    scratch.constructed = true;
    // One scratch element serves all records, so a field that SerializeElement leaves unset keeps
    // its value from the record before.
    for (int i = 0; i < m_count; ++i) {
        SerializeElement(ar, scratch.bytes.get());
        CopyElement(at(i), scratch.bytes.get());
    }
}

// ---------------------------------------------------------------- CIntArrayID

IMPLEMENT_SERIAL(CIntArrayID, CObject, 1)

CIntArrayID::CIntArrayID() : m_data(nullptr), m_count(0), m_capacity(0) {}

CIntArrayID::CIntArrayID(int n, int keepCount) : CIntArrayID() {
    // SetSize allocates the room, and resetting the count afterwards leaves the block in place for
    // Set to fill. With n = 0 there is no block, and the first Set goes through Add.
    SetSize(n);
    if (!keepCount) m_count = 0;
}

CIntArrayID::CIntArrayID(const CIntArrayID& other) : CObject(), m_data(nullptr), m_count(0), m_capacity(0) {
    Copy(other);
}

CIntArrayID::~CIntArrayID() { delete[] m_data; }

void CIntArrayID::Init(int n) {
    SetSize(n);
    m_count = 0;
}

void CIntArrayID::SetSize(int n) {
    if (n < 0) AfxThrowInvalidArgException();
    if (n == 0) {
        RemoveAll();
        return;
    }
    if (!m_data) {
        m_data = new int[size_t(n)];
        m_capacity = n;
    } else if (n > m_capacity) {
        const int capacity = grownCapacity(n, m_capacity, automaticStep(m_count));
        int* fresh = new int[size_t(capacity)];
        std::memcpy(fresh, m_data, size_t(m_count) * sizeof(int));
        delete[] m_data;
        m_data = fresh;
        m_capacity = capacity;
    }
    // new int[] leaves its values indeterminate, and a shrunken array still holds old values
    // behind its count. Both are cleared here, so shrinking from 5 to 2 and growing back to 5
    // gives zeros at 2 to 4.
    if (n > m_count) std::fill(m_data + m_count, m_data + n, 0);
    m_count = n;
}

void CIntArrayID::Set(int value) {
    if (m_count >= m_capacity) {
        Add(value);
        return;
    }
    m_data[m_count++] = value;
}

int CIntArrayID::Add(int value) {
    const int i = m_count;
    SetSize(i + 1);
    m_data[i] = value;
    return i;
}

void CIntArrayID::SetAtGrow(int i, int value) {
    if (i < 0) AfxThrowInvalidArgException();
    if (i >= m_count) SetSize(i + 1);
    m_data[i] = value;
}

int CIntArrayID::Append(const CIntArrayID& other) {
    const int first = m_count;
    const int n = other.m_count;
    if (n == 0) return first;
    SetSize(first + n);
    // When other is this array, its m_data is already the moved block, and the source 0 to n-1 and
    // target n to 2n-1 do not overlap.
    std::memcpy(m_data + first, other.m_data, size_t(n) * sizeof(int));
    return first;
}

void CIntArrayID::Copy(const CIntArrayID& other) {
    if (this == &other) return;
    SetSize(other.m_count);
    // For an empty source SetSize has freed the block, and memcpy must not be given a null
    // pointer.
    if (m_count) std::memcpy(m_data, other.m_data, size_t(m_count) * sizeof(int));
}

CIntArrayID& CIntArrayID::operator=(const CIntArrayID& other) {
    Copy(other);
    return *this;
}

void CIntArrayID::InsertAt(int i, int value, int n) {
    if (i < 0) AfxThrowInvalidArgException();
    if (n <= 0) return;
    const int oldCount = m_count;
    if (i < oldCount) {
        SetSize(oldCount + n);
        std::memmove(m_data + i + n, m_data + i, size_t(oldCount - i) * sizeof(int));
    } else {
        // Past the end the gap is filled with zeros by SetSize: 1 2 with two 9s inserted at 4
        // becomes 1 2 0 0 9 9.
        SetSize(i + n);
    }
    std::fill(m_data + i, m_data + i + n, value);
}

void CIntArrayID::InsertAt(int i, const CIntArrayID* other) {
    if (!other || other->m_count == 0) return;
    if (other == this) {
        // Opening the gap would shift the values being read, so inserting an array into itself
        // works from a copy.
        const CIntArrayID copy(*this);
        InsertAt(i, &copy);
        return;
    }
    const int n = other->m_count;
    InsertAt(i, 0, n);
    std::memcpy(m_data + i, other->m_data, size_t(n) * sizeof(int));
}

void CIntArrayID::RemoveAt(int i, int n) {
    if (i < 0 || n < 0 || n > m_count - i) AfxThrowInvalidArgException();
    const int after = m_count - i - n;
    if (after > 0) std::memmove(m_data + i, m_data + i + n, size_t(after) * sizeof(int));
    m_count -= n;
}

void CIntArrayID::RemoveAll() {
    delete[] m_data;
    m_data = nullptr;
    m_count = 0;
    m_capacity = 0;
}

void CIntArrayID::FreeExtra() {
    if (m_capacity == m_count) return;
    int* fresh = m_count ? new int[size_t(m_count)] : nullptr;
    if (fresh) std::memcpy(fresh, m_data, size_t(m_count) * sizeof(int));
    delete[] m_data;
    m_data = fresh;
    m_capacity = m_count;
}

void CIntArrayID::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteCount(DWORD_PTR(m_count));
        for (int done = 0; done < m_count;) {
            // A full piece is 0x1FFFFFFF values, or 0x7FFFFFFC bytes. The pieces follow each other
            // without any mark, so the loader's piece size does not have to match the writer's.
            const int piece = std::min(m_count - done, kIntChunk);
            ar.Write(m_data + done, UINT(piece * sizeof(int)));
            done += piece;
        }
        return;
    }

    const DWORD_PTR count = ar.ReadCountChecked(sizeof(int));
    // SetSize takes an int, so a larger count is refused before the cast could change it.
    if (count > DWORD_PTR(INT_MAX)) throwEndOfFile(ar);
    SetSize(int(count));
    for (int done = 0; done < m_count;) {
        const int piece = std::min(m_count - done, kIntChunk);
        const UINT want = UINT(piece * sizeof(int));
        if (ar.Read(m_data + done, want) != want) throwEndOfFile(ar);
        done += piece;
    }
}
