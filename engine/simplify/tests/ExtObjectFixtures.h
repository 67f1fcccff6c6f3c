#pragma once
// Helpers of the optimizable-object tests: objects made from point and corner tables, the
// attribute channels their mode bits need, and small meshes with known borders.
#include <array>
#include <memory>
#include <vector>

#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/UserNormalChannel.h"
#include "3d/geometry/UVWChannel.h"
#include "3d/geometry/tests/ChannelFixtures.h"
#include "3d/geometry/tests/FaceFixtures.h"
#include "engine/simplify/ExtObject.h"

namespace engine_test {

using geometry_test::Corners;
using geometry_test::UVW;
using XYZ = std::array<float, 3>;

inline std::unique_ptr<C3DExtObject> makeObject(const std::vector<XYZ>& points, const std::vector<Corners>& faces) {
    CExtPointList* list = new CExtPointList;
    list->SetSize(int(points.size()));
    for (size_t i = 0; i < points.size(); ++i) {
        C3DExtPoint* p = list->ElementAt(int(i));
        p->x = points[i][0];
        p->y = points[i][1];
        p->z = points[i][2];
    }
    C3DFaceList* faceList = new C3DFaceList;
    geometry_test::buildFaces(*faceList, faces, 4);
    return std::make_unique<C3DExtObject>(list, faceList);
}

// A texture channel over the object's faces, one texture point per corner index.
inline void addUVW(C3DExtObject& object, const std::vector<UVW>& values, const std::vector<Corners>& faces) {
    CUVWChannel* channel = new CUVWChannel;
    geometry_test::fillUVW(*channel, values, faces);
    object.AddChannel(channel);
}

// A specified-normal channel: what the normal bits of the mode word ask for.
inline void addSpecNormals(C3DExtObject& object) { object.AddChannel(new CSpecNormalChannel); }

// The unit square in z = 0 split along its diagonal 0-2.
inline std::unique_ptr<C3DExtObject> makeSquare() {
    return makeObject({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}});
}

// The faces of an n x n grid of cells whose (n + 1)² points go row by row: two triangles
// per cell, split along the diagonal from its first corner.
inline std::vector<Corners> gridFaces(int n) {
    std::vector<Corners> faces;
    const int row = n + 1;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int p = y * row + x;
            faces.push_back({p, p + 1, p + row + 1});
            faces.push_back({p, p + row + 1, p + row});
        }
    return faces;
}

// An n x n grid of unit cells in z = 0, two triangles per cell, points row by row.
inline std::unique_ptr<C3DExtObject> makeGrid(int n) {
    std::vector<XYZ> points;
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x) points.push_back({float(x), float(y), 0.0f});
    return makeObject(points, gridFaces(n));
}

inline UINT flagsOf(C3DExtObject& object, int point) { return object.GetPointList()->ElementAt(point)->GetFlags(); }

}  // namespace engine_test
