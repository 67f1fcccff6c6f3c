// Spatial operations of the mesh points: bounding boxes, transforms, the wave displacement,
// the triangle test, and the point-material graph (which materials meet at each point) that
// the simplification reads to keep material borders.
#include <algorithm>
#include <cmath>
#include <vector>

#include "3d/geometry/AssociationMap.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/GeomInfo.h"
#include "3d/geometry/Matrix.h"
#include "3d/geometry/PointList.h"

namespace {

// 2 pi as the single-precision value the wave has always used.
constexpr double kTwoPi = 6.2831854820251465;

// Sign pattern of a cross product for the triangle test.
int sideCode(const C3DVector& r) {
    // Reports only the first negative component, tried in the order x, y, z, and zero counts as
    // not negative: (0, -1, -1) gives 2 and (0, 0, -1) gives 1.
    if (r.x < 0.0f) return 4;
    if (r.y < 0.0f) return 2;
    if (r.z < 0.0f) return 1;
    return 0;
}

float wave(float value, double a, double offset, double frequency, double component, double phase) {
    // The bracket counts in full turns, so phase 0.25 at offset 0 adds exactly a. A larger
    // component stretches the wave; it is a divisor, so callers skip zero.
    return float(double(value) + a * std::sin(kTwoPi * (offset * frequency / component + phase)));
}

}  // namespace

// ---------------------------------------------------------------- C3DPoint

void C3DPoint::NoisyWaveFunc(const C3DPoint& origin, const C3DVector& dir, double amplitude, double frequency,
                             double phase) {
    // The whole direction's length scales the amplitude on each axis: (3, 4, 0) with amplitude 0.5
    // gives 2.5.
    const double a = double(float(dir.Length())) * amplitude;
    // The order of the three steps shapes the result: z moves by x, x by y, and y by the z just
    // changed here, so swapping them gives another surface.
    if (dir.x != 0.0f) z = wave(z, a, double(x) - double(origin.x), frequency, dir.x, phase);
    if (dir.y != 0.0f) x = wave(x, a, double(y) - double(origin.y), frequency, dir.y, phase);
    if (dir.z != 0.0f) y = wave(y, a, double(z) - double(origin.z), frequency, dir.z, phase);
}

int C3DPoint::IsInTriangle(const C3DPoint& a, const C3DPoint& b, const C3DPoint& c) const {
    // A point beyond the triangle's box on any axis is rejected before the cross products; one
    // exactly on the limit goes on.
    for (int axis = 0; axis < 3; ++axis)
        if ((*this)[axis] > std::max({a[axis], b[axis], c[axis]})) return 0;
    for (int axis = 0; axis < 3; ++axis)
        if ((*this)[axis] < std::min({a[axis], b[axis], c[axis]})) return 0;
    // Each product pairs an edge with the vector from its start to the point. For (0,0,0),
    // (4,0,0), (0,4,0), the point (1,1,0) gives z values 4, 8, 4, so the codes agree; (3,3,0)
    // passes the box but gives 12, -8, 12, so they differ.
    const int r1 = sideCode(C3DVector(a, b) ^ C3DVector(a, *this));
    const int r2 = sideCode(C3DVector(b, c) ^ C3DVector(b, *this));
    const int r3 = sideCode(C3DVector(c, a) ^ C3DVector(c, *this));
    return r1 == r2 && r2 == r3 ? 1 : 0;
}

// ---------------------------------------------------------------- boxes and transforms

void C3DPointList::GetBoundingBox(C3DPoint& min, C3DPoint& max, UINT bits, int has) const {
    const int count = GetSize();
    if (count == 0) return;
    min.x = min.y = min.z = 0.0f;
    max.x = max.y = max.z = 0.0f;
    const bool wanted = has != 0;
    bool first = true;
    for (int i = 0; i < count; ++i) {
        const C3DPoint& p = *PointAt3D(i);
        // The default mask of 0 counts as set on every point, so a call without a mask takes them
        // all.
        if ((p.IsFlagSet(bits) != 0) != wanted) continue;
        for (int axis = 0; axis < 3; ++axis) {
            // The first qualifying point replaces the zeros set above; otherwise points with x
            // from 5 to 9 would get a minimum of 0.
            if (first || p[axis] < min[axis]) min[axis] = p[axis];
            if (first || p[axis] > max[axis]) max[axis] = p[axis];
        }
        first = false;
    }
}

C3DPoint C3DPointList::GetCenterOfBoudingBox() const {
    C3DPoint min, max;
    GetBoundingBox(min, max);
    return (min + max) / 2.0;
}

void C3DPointList::MatrixTransform(const C4x4Matrix& matrix) {
    if (matrix.IsIdentity()) return;
    const int count = GetSize();
    // Indices and materials stay the same, so the point-material graph needs no rebuild.
    for (int i = 0; i < count; ++i) *static_cast<C3DPoint*>(PointAt(i)) *= matrix;
}

void C3DVectorList::MatrixTransform(const C4x4Matrix& matrix) {
    if (matrix.IsIdentity()) return;
    const int count = GetSize();
    for (int i = 0; i < count; ++i) *ElementAt(i) *= matrix;
}

void C3DPointList::NoisyWaveFunc(const C3DPoint& origin, const C3DVector& dir, float amplitude, float frequency,
                                 float phase, UINT bits, int has) {
    const int count = GetSize();
    for (int i = 0; i < count; ++i) {
        C3DPoint* p = static_cast<C3DPoint*>(PointAt(i));
        // has is compared as a number here, so pass 0 or 1; GetBoundingBox accepts any nonzero
        // value.
        if (p->IsFlagSet(bits) == has) p->NoisyWaveFunc(origin, dir, amplitude, frequency, phase);
    }
}

// ---------------------------------------------------------------- point-material graph

CPointList& C3DPointList::operator=(const CPointList& other) {
    if (&other == this) return *this;
    CPointList::operator=(other);
    // The base assignment clears the points through the element array and bypasses this class's
    // RemoveAll, so the graph of the old points has to be dropped here.
    DeletePointMaterialGraph();
    return *this;
}

void C3DPointList::RemoveAll() {
    DeletePointMaterialGraph();
    CPointList::RemoveAll();
}

int C3DPointList::UpdateList(CGeomInfo* info) {
    const int changed = CPointList::UpdateList(info);
    // Only a graph that was already asked for is rebuilt. The base call has consumed the changed
    // flag, so its result must be used now.
    if (changed && m_materialGraphBuilt) CreatePointMaterialGraph(info);
    return changed;
}

void C3DPointList::InitPointMaterialGraph(CGeomInfo* info) {
    // Running this first means one build at most: a stale graph is rebuilt inside it, and the test
    // below then catches only a graph not yet built.
    UpdateList(info);
    if (!m_materialGraphBuilt) CreatePointMaterialGraph(info);
}

void C3DPointList::DeletePointMaterialGraph() {
    m_pMaterialGraph.reset();
    m_materialGraphBuilt = 0;
}

void C3DPointList::CreatePointMaterialGraph(CGeomInfo* info) {
    DeletePointMaterialGraph();
    // Set before the early returns, so an empty result also counts as built and is not searched
    // for again on the next request.
    m_materialGraphBuilt = 1;
    C3DFaceList* faces = info ? info->GetSrc3DFaceList() : nullptr;
    const int faceCount = faces ? faces->GetSize() : 0;
    const int pointCount = GetSize();
    if (faceCount == 0 || pointCount == 0) return;

    // States only move forward: the first pass takes a point from unseen to one material to
    // several, the second from several to slot placed.
    enum : unsigned char { kUnseen = 0, kOneMaterial = 1, kSeveral = 2, kSlotPlaced = 3 };
    std::vector<UINT> material(size_t(pointCount), 0);
    std::vector<unsigned char> state(size_t(pointCount), kUnseen);
    // Corners naming each point in valid faces: the exact length of its list.
    std::vector<UINT> uses(size_t(pointCount), 0);
    const CFaceList::IndexStore& store = faces->GetIndexStore();
    // Corners of the valid faces, in order; corners naming no point of the list are left out.
    const auto forEachCorner = [&](auto&& visit) {
        // All three passes walk the same corners in the same order, which is what makes the
        // counts, capacities and additions agree.
        for (int f = 0; f < faceCount; ++f) {
            const C3DFace* face = faces->ElementAt(f);
            if (face->IsOneFlagSet(FACE_ANY_INVALID)) continue;
            const UINT m = face->GetMaterialID();
            int n = 0;
            const int* corners = store.GetData(UINT(f), n);
            for (int k = 0; k < n; ++k)
                if (corners[k] >= 0 && corners[k] < pointCount) visit(size_t(corners[k]), m);
        }
    };

    UINT several = 0;
    forEachCorner([&](size_t p, UINT m) {
        // Every corner is counted, even before a second material shows up, because the list keeps
        // repeats: materials 5, 5, 8 need three places.
        ++uses[p];
        if (state[p] == kUnseen) {
            material[p] = m;
            state[p] = kOneMaterial;
        } else if (state[p] == kOneMaterial && material[p] != m) {
            state[p] = kSeveral;
            ++several;
        }
    });
    // No material border anywhere: the graph stays null and each point reports one material.
    if (several == 0) return;

    // Keys take their slots in the order of their first corner: capacities in that order.
    std::vector<UINT> capacities;
    capacities.reserve(several);
    forEachCorner([&](size_t p, UINT) {
        if (state[p] != kSeveral) return;
        // The new state lets each point push one capacity only, however many corners name it.
        state[p] = kSlotPlaced;
        // A slot holds at most the 16-bit count; a busier point keeps its first ids.
        uses[p] = std::min<UINT>(uses[p], MaterialGraph::ValuePool::kMaxSlotValues);
        capacities.push_back(uses[p]);
    });
    m_pMaterialGraph = std::make_unique<MaterialGraph>();
    m_pMaterialGraph->InitHashTable(several, 1, capacities.data());
    forEachCorner([&](size_t p, UINT m) {
        // uses now counts the places left, so a capped list stops taking ids when full. Points of
        // a single material never reached this state and are passed over.
        if (state[p] != kSlotPlaced || uses[p] == 0) return;
        --uses[p];
        m_pMaterialGraph->Add(int(p), m);
    });
    m_pMaterialGraph->FreeExtra();
}

int C3DPointList::GetNumberOfMaterialsConnectedToPoint(int i) const {
    int n = 0;
    GetMaterialsConnectedToPoint(i, n);
    // Repeats count, so a list of 5, 5, 8 gives 3, not 2.
    return n > 0 ? n : 1;
}

const unsigned int* C3DPointList::GetMaterialsConnectedToPoint(int i, int& n) const {
    n = 0;
    if (!m_pMaterialGraph) return nullptr;
    return m_pMaterialGraph->GetData(i, n);
}
