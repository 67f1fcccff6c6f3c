#pragma once
// Helpers of the face tests: a channel-like face class (its invalid bit is CFace's bit 2)
// with its list, and lists built from corner tables.
#include <algorithm>
#include <initializer_list>
#include <new>
#include <vector>

#include "3d/geometry/FaceList.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/GeomInfo.h"
#include "3d/geometry/PointList.h"
#include "platform/core/Archive.h"

namespace geometry_test {

// A face of a channel: CFace's own invalid bit, no fields of its own.
class CTestChannelFace : public CFace {
public:
    CFace& operator=(const CFace& other) override {
        CFace::operator=(other);
        return *this;
    }
    void GetCenter(const CGeomInfo&, C4DPoint& center) const override { center = C4DPoint(); }
};

class CTestChannelFaceList : public CFaceList {
    DECLARE_DYNAMIC(CTestChannelFaceList)
public:
    CTestChannelFaceList() : CFaceList(int(sizeof(CTestChannelFace))) {}
    ~CTestChannelFaceList() override { CFaceList::RemoveAll(); }
    using CFaceList::operator=;
    void ConstructElement(void* e) override { new (e) CTestChannelFace; }
    void DestructElement(void* e) override { static_cast<CTestChannelFace*>(e)->~CTestChannelFace(); }
    void CopyElement(void* d, const void* s) override {
        *static_cast<CTestChannelFace*>(d) = *static_cast<const CTestChannelFace*>(s);
    }
    void SerializeElement(CArchive& ar, void* e) override { static_cast<CTestChannelFace*>(e)->Serialize(ar); }
};

using Corners = std::vector<int>;

inline Corners cornersOf(const CFace* face) {
    int n = 0;
    const int* data = face->GetData(n);
    return data ? Corners(data, data + n) : Corners();
}

// The corners of every face of the list, in list order.
inline std::vector<Corners> allCorners(CFaceList& faces) {
    std::vector<Corners> out;
    for (int i = 0; i < faces.GetSize(); ++i) out.push_back(cornersOf(faces.ElementAt(i)));
    return out;
}

inline void setCorners(CFace* face, const Corners& corners) {
    face->SetSize(int(corners.size()));
    for (size_t k = 0; k < corners.size(); ++k) face->SetAt(int(k), corners[k]);
}

// Fills the list with one face per corner table (sized first, as bulk callers do).
inline void buildFaces(CFaceList& faces, const std::vector<Corners>& table, int corners = 3) {
    faces.SetSize(int(table.size()), corners);
    for (size_t i = 0; i < table.size(); ++i) setCorners(faces.ElementAt(int(i)), table[i]);
}

// A mesh: points and a 3D face list, with the bundle the graph operations take.
struct Mesh {
    explicit Mesh(int pointCount, const std::vector<Corners>& table) {
        points.SetSize(pointCount);
        buildFaces(faces, table);
        info = CGeomInfo(&faces, &points);
    }
    C3DPointList points;
    C3DFaceList faces;
    CGeomInfo info;
};

// The members of a set, sorted, for comparisons that do not depend on its order.
inline std::vector<int> sorted(const CHashTable<int>& set) {
    std::vector<int> out;
    for (UINT pos = set.GetFirst(); pos != 0xFFFFFFFFu;) out.push_back(set.GetNext(pos));
    std::sort(out.begin(), out.end());
    return out;
}

inline std::vector<int> sorted(const int* data, int n) {
    std::vector<int> out = data ? std::vector<int>(data, data + n) : std::vector<int>();
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace geometry_test
