#pragma once
// The combination rules of the face-graph queries of CFaceList, and CFaceGraphHelper, the
// working set and result array that the array forms of those queries fill. The graphs and
// the queries themselves are members of CFaceList (FaceGraph.cpp).
#include "platform/core/WinTypes.h"
#include "tools/foundation/HashMap.h"

class CFaceList;

// How a query combines two inputs A and B; for the point neighbourhood of p, 2 gives the
// points joined to p by a face side, 3 all other points of the faces around p, and every
// other value the points of those faces not joined to p by a side.
enum _ConnectionInfoType : int {
    CONNECTION_UNION = 1,        // A or B
    CONNECTION_BOTH = 2,         // A and B
    CONNECTION_FIRST_ONLY = 3,   // A less B
    CONNECTION_SECOND_ONLY = 4,  // B less A
    CONNECTION_EXCLUSIVE = 5     // exactly one of A, B
};

// The arrays it returns belong to the helper and stay valid until its next query; it keeps
// its array between queries and only replaces it when a larger result arrives.
class CFaceGraphHelper {
public:
    CFaceGraphHelper() : m_set(101) {}
    CFaceGraphHelper(const CFaceGraphHelper& other) : m_set(other.m_set) {}
    // Copies the working set; each helper keeps its own result array.
    CFaceGraphHelper& operator=(const CFaceGraphHelper& other) {
        if (this != &other) m_set = other.m_set;
        return *this;
    }
    virtual ~CFaceGraphHelper() { delete[] m_array; }

    // Arrays returned by the queries are the helper's own: nothing to release.
    void ReleaseArray(const int* /*array*/) {}

protected:
    // Room for n results; the previous content is not kept.
    int* GetArray(UINT n) {
        if (n > m_capacity || !m_array) {
            int* fresh = new int[n ? n : 1];
            delete[] m_array;
            m_array = fresh;
            m_capacity = n;
        }
        return m_array;
    }

private:
    friend class CFaceList;

    // The set's members in its slot order into the array; null when the set is empty.
    const int* fillFromSet(int& n);

    CHashTable<int> m_set;
    int* m_array = nullptr;
    UINT m_capacity = 0;
};
