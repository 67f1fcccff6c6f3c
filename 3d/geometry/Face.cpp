// CFace: corner edits on the pooled store (with the invalid-flag rule), the face record,
// flags and property bag.
#include "3d/geometry/Face.h"

#include <utility>

#include "3d/geometry/GeomInfo.h"
#include "3d/geometry/PointList.h"
#include "platform/core/Archive.h"
#include "tools/foundation/CustomData.h"

namespace {

// Does no range check of its own: both callers test the corner index against the list size first.
const CPt* pointAt(const CPointList& points, int i) {
    return static_cast<const CPt*>(static_cast<const CElementArray&>(points).ElementAt(i));
}

}  // namespace

CFace::CFace() = default;

// The handle is shared, the bag is not: each face deletes its own bag in the destructor, so a
// copied pointer would be freed twice.
CFace::CFace(const CFace& other) : Corners(other), m_flags(other.m_flags) {
    if (other.m_pCustomData) m_pCustomData = new CCustomData(*other.m_pCustomData);
}

CFace::~CFace() { delete m_pCustomData; }

// Assigning into an existing bag keeps the pointer that GetCustomData handed out earlier usable.
void CFace::CopyBase(const CFace& other) {
    if (this == &other) return;
    m_flags = other.m_flags;
    if (other.m_pCustomData) {
        if (m_pCustomData)
            *m_pCustomData = *other.m_pCustomData;
        else
            m_pCustomData = new CCustomData(*other.m_pCustomData);
    }
}

CFace& CFace::operator=(const CFace& other) {
    CopyBase(other);
    return *this;
}

// Corners and bag are not part of this record. Derived faces write their fields after the flags,
// so reading must keep that order.
void CFace::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        ar << m_flags;
    else
        ar >> m_flags;
}

void CFace::SetInvalidFlag(int invalid) { SetFlags(FACE_CHANNEL_INVALID, invalid); }

void CFace::InheritFlags(const CFace& other) { CopyBase(other); }

// The face keeps ownership of the returned bag.
CCustomData* CFace::GetCustomData(int create) {
    if (!m_pCustomData && create) m_pCustomData = new CCustomData;
    return m_pCustomData;
}

// Corner numbers change too: 0 1 2 3 becomes 3 2 1 0. C3DFace::Triangulate pairs geometry and
// channel corners by number, so flipping only one of the two breaks that pairing.
void CFace::Flip() {
    int n = 0;
    int* corners = GetData(n);
    for (int i = 0, j = n - 1; i < j; ++i, --j) std::swap(corners[i], corners[j]);
}

int CFace::IsFacePoint(int point) const {
    int n = 0;
    const int* corners = GetData(n);
    for (int i = 0; i < n; ++i)
        if (corners[i] == point) return i;
    return -1;
}

int CFace::IsFaceEdge(int a, int b, int oriented) const {
    int n = 0;
    const int* corners = GetData(n);
    for (int k = 0; k < n; ++k) {
        const int p = corners[k];
        // The last corner wraps to the first: with corners 7, 4, 9 the side (9, 7) is found at 2,
        // and (7, 9) only when oriented is 0.
        const int q = corners[k + 1 < n ? k + 1 : 0];
        if ((p == a && q == b) || (!oriented && p == b && q == a)) return k;
    }
    return -1;
}

FLAGRESULT CFace::IsPointFlagSet(const CGeomInfo& geometry, _POINT_PROPERTIES flag) const {
    if (!IsValid()) return FLAG_NONE;
    int n = 0;
    const int* corners = GetData(n);
    if (n == 0) return FLAG_ALL;
    const CPointList* points = geometry.GetSrcPointList();
    const int pointCount = points ? points->GetSize() : 0;
    int set = 0;
    for (int k = 0; k < n; ++k)
        if (corners[k] >= 0 && corners[k] < pointCount && pointAt(*points, corners[k])->IsFlagSet(flag)) ++set;
    // A corner outside the list still counts in n, so three set corners plus one stray index give
    // FLAG_SOME.
    return set == n ? FLAG_ALL : set > 0 ? FLAG_SOME : FLAG_NONE;
}

// The flag lands on the shared points, so other faces using them see it as well.
void CFace::SetPointFlag(const CGeomInfo& geometry, _POINT_PROPERTIES flag, int on) const {
    CPointList* points = geometry.GetSrcPointList();
    if (!points) return;
    int n = 0;
    const int* corners = GetData(n);
    for (int k = 0; k < n; ++k)
        if (corners[k] >= 0 && corners[k] < points->GetSize()) static_cast<CPt*>(points->ElementAt(corners[k]))->SetFlag(flag, on);
}

void CFace::SetSize(int n) {
    Corners::SetSize(n);
    SetInvalidFlag(GetSize() < 3);
}

void CFace::SetTriangle(int a, int b, int c) {
    if (GetSize() != 3) Corners::SetSize(3);
    SetInvalidFlag(0);
    if (GetSize() != 3) return;  // a handle outside its store holds nothing
    // Fetched only after the resize, which may move the store.
    int n = 0;
    int* corners = GetData(n);
    corners[0] = a;
    corners[1] = b;
    corners[2] = c;
}

void CFace::SetQuadrangle(int a, int b, int c, int d) {
    if (GetSize() != 4) Corners::SetSize(4);
    SetInvalidFlag(0);
    if (GetSize() != 4) return;
    int n = 0;
    int* corners = GetData(n);
    corners[0] = a;
    corners[1] = b;
    corners[2] = c;
    corners[3] = d;
}

int CFace::AddIndex(int index) {
    const int count = Corners::Add(index);
    // Recomputed both ways: the third corner makes the face valid again.
    SetInvalidFlag(count < 3);
    return count;
}

int CFace::RemoveIndex(int index) {
    int n = 0;
    const int* corners = GetData(n);
    for (int i = n - 1; i >= 0; --i) {
        if (corners[i] != index) continue;
        // The corners pointer may be stale after this, hence the immediate return.
        Corners::RemoveAt(i);
        if (GetSize() < 3) SetInvalidFlag(1);
        return 1;
    }
    return 0;
}

int CFace::ReplaceIndex(int oldIndex, int newIndex, int& position) {
    if (oldIndex == newIndex) return REPLACE_NONE;
    position = IsFacePoint(oldIndex);
    if (position < 0) return REPLACE_NONE;
    if (IsFacePoint(newIndex) < 0) {
        SetAt(position, newIndex);
        return REPLACE_DONE;
    }
    // Keeps the new index from appearing twice: replacing 7 by 9 in 4, 7, 9, 2 leaves 4, 9, 2,
    // while the triangle 4, 7, 9 drops to two corners and is invalidated.
    Corners::RemoveAt(position);
    if (GetSize() >= 3) return REPLACE_REMOVED;
    SetInvalidFlag(1);
    return REPLACE_INVALIDATED;
}

void CFace::RemoveAll() {
    Corners::SetSize(0);
    SetInvalidFlag(1);
}

void CFace::Copy(const CFace& other, int withIndices) {
    if (withIndices) Corners::Copy(other);
    // The invalid bits come along even when the corners do not, so a caller that then sets its own
    // corners relies on SetTriangle to clear its class's bit.
    InheritFlags(other);
}
