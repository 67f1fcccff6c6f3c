#pragma once
// Helpers of the replay and scene-optimizer tests: a noisy grid that carries texture
// coordinates and specified normals, reduced with the history recorded, and the level a
// set of lists shows, written as a sorted list of faces whose corners carry their point,
// texture point and normal. Two levels are equal when they show the same faces with the
// same values, whatever the numbering of points and faces.
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/PointList.h"
#include "3d/geometry/UserNormalChannel.h"
#include "3d/geometry/UVWChannel.h"
#include "3d/geometry/tests/NormalFixtures.h"
#include "engine/simplify/ExtObject.h"
#include "engine/simplify/tests/ExtObjectFixtures.h"

namespace engine_test {

// The mode word of the optimizer window with texture coordinates and normals kept.
inline constexpr UINT kRecordingMode = kOptimizerWindowMode | OPTIMIZE_KEEP_UVW | OPTIMIZE_KEEP_NORMALS;

// A small deterministic roughness, so that costs differ and points move.
inline float bump(int x, int y) {
    const unsigned h = unsigned(x * 73856093) ^ unsigned(y * 19349663);
    return float(h % 1000) / 4000.0f;
}

// An n x n grid of unit cells over a rough surface, two triangles per cell; one texture
// point and one normal per point, the texture faces and normal faces naming the same
// indices as the faces.
inline std::unique_ptr<C3DExtObject> makeTexturedGrid(int n) {
    std::vector<XYZ> points;
    std::vector<UVW> uvs;
    std::vector<XYZ> normals;
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x) {
            points.push_back({float(x), float(y), bump(x, y)});
            uvs.push_back({float(x) / float(n), float(y) / float(n), 0.0f});
            normals.push_back({bump(y, x) / 4.0f, bump(x + 1, y) / 4.0f, 1.0f});
        }
    const std::vector<Corners> faces = gridFaces(n);
    std::unique_ptr<C3DExtObject> object = makeObject(points, faces);
    addUVW(*object, uvs, faces);
    CSpecNormalChannel* channel = new CSpecNormalChannel;
    geometry_test::fillNormals(*channel, normals, faces);
    object->AddChannel(channel);
    return object;
}

// One corner: point, texture point, normal.
using CornerValues = std::array<float, 9>;
using FaceValues = std::vector<CornerValues>;
using Level = std::vector<FaceValues>;

// The live faces of the lists (face flag 1 clear), each rotated to start at its smallest
// corner so that the orientation is kept, sorted.
inline Level levelOf(C3DPointList& points, C3DFaceList& faces, const CDependentChannels* channels) {
    CUVWFaceList* uvFaces = nullptr;
    CUVWPointList* uvPoints = nullptr;
    CNormalFaceList* normalFaces = nullptr;
    C3DVectorList* normals = nullptr;
    if (channels) {
        channels->GetUVWChannelByIndex(0, uvFaces, uvPoints);
        channels->GetSpecNormalChannel(normalFaces, normals);
    }
    Level level;
    for (int f = 0; f < faces.GetSize(); ++f) {
        const C3DFace* face = faces.ElementAt(f);
        if (face->IsFlagSet(FACE_INVALID)) continue;
        FaceValues values;
        for (int k = 0; k < face->GetSize(); ++k) {
            CornerValues c{};
            const C3DPoint* p = points.ElementAt(face->GetAt(k));
            c[0] = p->x;
            c[1] = p->y;
            c[2] = p->z;
            if (uvFaces) {
                const CUVWPoint* uv = uvPoints->ElementAt(uvFaces->ElementAt(f)->GetAt(k));
                c[3] = uv->u;
                c[4] = uv->v;
                c[5] = uv->w;
            }
            if (normalFaces) {
                const C3DVector* v = normals->ElementAt(normalFaces->ElementAt(f)->GetAt(k));
                c[6] = v->x;
                c[7] = v->y;
                c[8] = v->z;
            }
            values.push_back(c);
        }
        std::rotate(values.begin(), std::min_element(values.begin(), values.end()), values.end());
        level.push_back(values);
    }
    std::sort(level.begin(), level.end());
    return level;
}

inline Level levelOf(C3DObject& object) { return levelOf(*object.GetPointList(), *object.GetFaceList(), object.GetChannels()); }

// What the reduction works on, as it stands.
inline Level optimizedLevelOf(C3DExtObject& object) {
    return levelOf(*object.GetOptimizedPointList(), *object.GetOptimizedFaceList(), object.GetOptimizedChannels());
}

}  // namespace engine_test
