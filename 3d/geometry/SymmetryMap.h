#pragma once
// C3DPointSymetryMap: which point mirrors which across a symmetry plane of a mesh, point
// index -> mirror index, each pair stored in both directions (a point on the plane may map
// to itself). Made by C3DPointList::InitSymetryMap and owned by the caller; the
// simplification uses it to reduce both halves of a symmetric mesh alike.
#include "3d/geometry/Edge.h"
#include "tools/foundation/HashMap.h"

class CFaceList;

// The axis across whose plane (through the bounding-box centre) points are mirrored. Other
// values take the x axis for the tolerance and the grid but mirror nothing.
enum _AXIS_INFO : int {
    AXIS_X = 0,
    AXIS_Y = 1,
    AXIS_Z = 2,
};

enum SymetricEdgeInfo : int {
    SYMETRIC_EDGE_NONE = 0,  // the edge has no mirror edge
    SYMETRIC_EDGE_FOUND = 1, // its mirror edge exists
    SYMETRIC_EDGE_SELF = 2,  // the edge is its own mirror
};

class C3DPointSymetryMap : public CIntMap {
public:
    C3DPointSymetryMap() = default;
    C3DPointSymetryMap(const C3DPointSymetryMap& other) = default;
    C3DPointSymetryMap& operator=(const C3DPointSymetryMap& other) = default;
    ~C3DPointSymetryMap() override;

    // The mirror of edge e: 0 when an end has no mirror or the mirrored pair is no edge of
    // any face (the list's point-to-face graph must be built); 2 when it is e itself; else
    // 1, out holding (smaller, larger), or with keepOrder the mirrors in e's order.
    SymetricEdgeInfo GetSymetricEdge(const CFaceList* faces, const C3DEdge& e, C3DEdge& out, int keepOrder) const;
};
