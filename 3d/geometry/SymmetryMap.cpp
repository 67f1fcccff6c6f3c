// The symmetry map of a point list: every point paired with the nearest point to its
// mirror image across the plane through the bounding-box centre, searched in the mirror's
// own cell of a proximity grid. Cells with many points get a k-d tree over their members
// (built on first use), so that a dense cell costs a logarithmic search per point instead
// of a scan of the whole cell; the tree gives exactly what the scan in index order gives.
#include "3d/geometry/SymmetryMap.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "3d/geometry/FaceList.h"
#include "3d/geometry/PointList.h"
#include "3d/geometry/ProximityGrid.h"

namespace {

// Cells up to this size are scanned; larger ones are searched through their tree.
constexpr int kScanLimit = 32;
constexpr int kLeafSize = 8;

float distanceOf(const C3DPoint& m, const C3DPoint& q) { return float(C3DVector(q, m).Length()); }

bool isFinite(const C3DPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The best candidate for one mirror image: the lowest distance within the tolerance, the
// lowest index among equal distances, candidates on the point's own side left out when it
// lies on the plane.
struct Query {
    C3DPoint mirror;
    float tolerance;
    bool onPlane;
    int axis;
    float centre;
    float side;  // c - p(i) on the axis

    bool skips(const C3DPoint& q) const { return onPlane && (centre - q[axis]) * side > 1e-6; }
};

class CellSearch {
public:
    CellSearch(const C3DPointList& points, const CIntCoordMap& grid)
        : m_points(points), m_grid(grid), m_treeOfSlot(grid.GetCount(), kUnbuilt) {}

    // The chosen candidate in the mirror's cell, -1 when none qualifies.
    int Find(const Query& query) {
        UINT slot = 0;
        if (!m_grid.GetKeyMap().Find(m_grid.GetCell(query.mirror), slot)) return -1;
        int n = 0;
        const int* members = m_grid.GetValues().GetData(slot, n);
        // A tree prunes by distance, which needs finite values; the scan needs nothing.
        if (n <= kScanLimit || !std::isfinite(query.tolerance)) return scan(query, members, n);
        if (!isFinite(query.mirror)) return -1;
        if (m_treeOfSlot[slot] == kUnbuilt) m_treeOfSlot[slot] = build(members, n);
        return m_treeOfSlot[slot] < 0 ? -1 : searchTree(query, m_treeOfSlot[slot]);
    }

private:
    static constexpr int kUnbuilt = -2;

    struct Node {
        float lo[3];
        float hi[3];
        int begin;
        int end;
        int left = -1;  // both children, or none for a leaf
        int right = -1;
        int minIndex;
    };

    const C3DPoint& at(int i) const {
        return *static_cast<const C3DPoint*>(static_cast<const CElementArray&>(m_points).ElementAt(i));
    }

    int scan(const Query& query, const int* members, int n) const {
        int best = -1;
        float bestDistance = 0.0f;
        for (int k = 0; k < n; ++k) {
            const C3DPoint& q = at(members[k]);
            if (query.skips(q)) continue;
            const float d = distanceOf(query.mirror, q);
            if (!(d <= query.tolerance) || (best >= 0 && !(d < bestDistance))) continue;
            best = members[k];
            bestDistance = d;
            if (d == 0.0f) break;
        }
        return best;
    }

    // A tree over the finite members; -1 when there are none.
    int build(const int* members, int n) {
        const size_t begin = m_items.size();
        for (int k = 0; k < n; ++k)
            if (isFinite(at(members[k]))) m_items.push_back(members[k]);
        if (m_items.size() == begin) return -1;
        return buildNode(int(begin), int(m_items.size()));
    }

    int buildNode(int begin, int end) {
        Node node;
        node.begin = begin;
        node.end = end;
        node.minIndex = std::numeric_limits<int>::max();
        for (int axis = 0; axis < 3; ++axis) {
            node.lo[axis] = std::numeric_limits<float>::infinity();
            node.hi[axis] = -std::numeric_limits<float>::infinity();
        }
        for (int k = begin; k < end; ++k) {
            const C3DPoint& p = at(m_items[size_t(k)]);
            node.minIndex = std::min(node.minIndex, m_items[size_t(k)]);
            for (int axis = 0; axis < 3; ++axis) {
                node.lo[axis] = std::min(node.lo[axis], p[axis]);
                node.hi[axis] = std::max(node.hi[axis], p[axis]);
            }
        }
        const int id = int(m_nodes.size());
        m_nodes.push_back(node);
        if (end - begin <= kLeafSize) return id;

        int axis = 0;
        for (int a = 1; a < 3; ++a)
            if (double(node.hi[a]) - node.lo[a] > double(node.hi[axis]) - node.lo[axis]) axis = a;
        const auto first = m_items.begin() + begin, last = m_items.begin() + end, middle = first + (end - begin) / 2;
        // Equal coordinates split by index, so that coinciding points stay grouped by index
        // and the lowest one is found before the others are looked at.
        std::nth_element(first, middle, last, [this, axis](int a, int b) {
            const float pa = at(a)[axis], pb = at(b)[axis];
            return pa < pb || (pa == pb && a < b);
        });
        const int mid = begin + (end - begin) / 2;
        const int left = buildNode(begin, mid);
        const int right = buildNode(mid, end);
        m_nodes[size_t(id)].left = left;
        m_nodes[size_t(id)].right = right;
        return id;
    }

    // A value no computed distance of a point inside the node falls below: the exact
    // distance to the box, less the rounding of the single-precision distance (and never
    // below 0, so that a best at distance 0 still shuts out the higher indices).
    static double lowerBound(const Node& node, const C3DPoint& m) {
        double sum = 0.0;
        for (int axis = 0; axis < 3; ++axis) {
            const double v = m[axis];
            const double d = v < node.lo[axis] ? node.lo[axis] - v : (v > node.hi[axis] ? v - node.hi[axis] : 0.0);
            sum += d * d;
        }
        return std::max(0.0, std::sqrt(sum) * (1.0 - 1e-5) - 1e-20);
    }

    int searchTree(const Query& query, int root) {
        int best = -1;
        float bestDistance = 0.0f;
        m_stack.clear();
        m_stack.push_back(root);
        while (!m_stack.empty()) {
            const Node& node = m_nodes[size_t(m_stack.back())];
            m_stack.pop_back();
            const double bound = lowerBound(node, query.mirror);
            if (bound > double(query.tolerance)) continue;
            if (best >= 0 && (bound > double(bestDistance) || (bound >= double(bestDistance) && node.minIndex > best)))
                continue;
            if (node.left < 0) {
                for (int k = node.begin; k < node.end; ++k) {
                    const int j = m_items[size_t(k)];
                    const C3DPoint& q = at(j);
                    if (query.skips(q)) continue;
                    const float d = distanceOf(query.mirror, q);
                    if (!(d <= query.tolerance)) continue;
                    if (best < 0 || d < bestDistance || (d == bestDistance && j < best)) {
                        best = j;
                        bestDistance = d;
                    }
                }
                continue;
            }
            // The nearer child is searched first (pushed last).
            const Node& l = m_nodes[size_t(node.left)];
            const Node& r = m_nodes[size_t(node.right)];
            const bool leftFirst = lowerBound(l, query.mirror) <= lowerBound(r, query.mirror);
            m_stack.push_back(leftFirst ? node.right : node.left);
            m_stack.push_back(leftFirst ? node.left : node.right);
        }
        return best;
    }

    const C3DPointList& m_points;
    const CIntCoordMap& m_grid;
    std::vector<int> m_treeOfSlot;
    std::vector<int> m_items;
    std::vector<Node> m_nodes;
    std::vector<int> m_stack;
};

}  // namespace

C3DPointSymetryMap::~C3DPointSymetryMap() = default;

SymetricEdgeInfo C3DPointSymetryMap::GetSymetricEdge(const CFaceList* faces, const C3DEdge& e, C3DEdge& out,
                                                     int keepOrder) const {
    int ma = 0, mb = 0;
    if (!Find(e.a, ma) || !Find(e.b, mb)) return SYMETRIC_EDGE_NONE;
    out = C3DEdge(ma, mb);
    if (!faces || !faces->DoesEdgeExists(out, -1)) return SYMETRIC_EDGE_NONE;
    if (out == e) return SYMETRIC_EDGE_SELF;
    if (keepOrder) {
        out.a = ma;
        out.b = mb;
    }
    return SYMETRIC_EDGE_FOUND;
}

C3DPointSymetryMap* C3DPointList::InitSymetryMap(_AXIS_INFO axis, float tolerance) const {
    const int count = GetSize();
    if (count == 0) return nullptr;
    C3DPoint min, max;
    GetBoundingBox(min, max);
    const C3DPoint size = max - min;
    const C3DPoint centre = (min + max) / 2.0;
    const std::unique_ptr<CIntCoordMap> grid(InitIntCoordMap(0.5f));

    const bool mirrored = axis == AXIS_X || axis == AXIS_Y || axis == AXIS_Z;
    const int a = axis == AXIS_Y || axis == AXIS_Z ? int(axis) : 0;
    const float c = centre[a];
    const float working = tolerance * size[a] / 20.0f;
    const int centreCell = CIntCoordMap::ToCell(c, grid->GetCellSize());

    auto map = std::make_unique<C3DPointSymetryMap>();
    map->InitHashTable(UINT(count / 6));
    CellSearch search(*this, *grid);
    for (int i = 0; i < count; ++i) {
        if (map->IsFound(i)) continue;
        const C3DPoint& p = *PointAt3D(i);
        Query query{C3DPoint(p), working, false, a, c, c - p[a]};
        if (mirrored) {
            query.mirror[a] = c - p[a] + c;
            query.onPlane = CIntCoordMap::ToCell(query.mirror[a], grid->GetCellSize()) == centreCell;
        }
        const int j = search.Find(query);
        if (j < 0 || map->IsFound(j)) continue;
        map->Insert(i, j);
        map->Insert(j, i);
    }
    return map.release();
}
