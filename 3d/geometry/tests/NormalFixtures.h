#pragma once
// Meshes of the normal and spatial tests: a unit cube of outward quads, flat grids and a
// latitude-longitude sphere, each with a channel set, and specified-normal channels
// filled from vector and corner tables.
#include <array>
#include <cmath>
#include <vector>

#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/GeomInfo.h"
#include "3d/geometry/PointList.h"
#include "3d/geometry/UserNormalChannel.h"
#include "3d/geometry/tests/FaceFixtures.h"

namespace geometry_test {

using XYZ = std::array<float, 3>;

// Points, faces and a channel set, with the bundle every operation takes.
struct Solid {
    Solid(const std::vector<XYZ>& coordinates, const std::vector<Corners>& table) {
        points.SetSize(int(coordinates.size()));
        for (size_t i = 0; i < coordinates.size(); ++i)
            *points[int(i)] = C3DPoint(coordinates[i][0], coordinates[i][1], coordinates[i][2]);
        buildFaces(faces, table, 4);
        info = CGeomInfo(&faces, &points);
        info.SetChannels(&channels, nullptr);
    }
    Solid(const Solid&) = delete;

    C3DPointList points;
    C3DFaceList faces;
    CDependentChannels channels;
    CGeomInfo info;
};

// The unit cube, point i = (i & 1, i >> 1 & 1, i >> 2 & 1); faces +z, -z, +x, -x, +y, -y,
// wound outward.
inline std::vector<XYZ> cubePoints() {
    std::vector<XYZ> p;
    for (int i = 0; i < 8; ++i) p.push_back({float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
    return p;
}
inline std::vector<Corners> cubeFaces() {
    return {{4, 5, 7, 6}, {0, 2, 3, 1}, {1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3}, {0, 1, 5, 4}};
}
inline const std::vector<XYZ>& cubeFaceNormals() {
    static const std::vector<XYZ> n = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    return n;
}

// w x h unit quads in the plane z = 0, points row by row.
inline std::vector<XYZ> gridPoints(int w, int h) {
    std::vector<XYZ> p;
    for (int y = 0; y <= h; ++y)
        for (int x = 0; x <= w; ++x) p.push_back({float(x), float(y), 0.0f});
    return p;
}
inline std::vector<Corners> gridFaces(int w, int h) {
    std::vector<Corners> f;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int p = y * (w + 1) + x;
            f.push_back({p, p + 1, p + w + 2, p + w + 1});
        }
    return f;
}

// A unit sphere of `rings` latitude bands and `segments` longitudes: the two poles, then
// the inner rings; quads between rings, triangle fans at the poles, wound outward.
struct SphereTables {
    std::vector<XYZ> points;
    std::vector<Corners> faces;
};
inline SphereTables sphere(int rings, int segments) {
    SphereTables s;
    const double pi = 3.14159265358979323846;
    s.points.push_back({0, 0, 1});
    s.points.push_back({0, 0, -1});
    for (int r = 1; r < rings; ++r) {
        const double theta = pi * r / rings;
        for (int k = 0; k < segments; ++k) {
            const double phi = 2 * pi * k / segments;
            s.points.push_back({float(std::sin(theta) * std::cos(phi)), float(std::sin(theta) * std::sin(phi)),
                                float(std::cos(theta))});
        }
    }
    const auto at = [&](int r, int k) { return 2 + (r - 1) * segments + (k % segments); };
    for (int k = 0; k < segments; ++k) s.faces.push_back({0, at(1, k), at(1, k + 1)});
    for (int r = 1; r + 1 < rings; ++r)
        for (int k = 0; k < segments; ++k) s.faces.push_back({at(r, k), at(r + 1, k), at(r + 1, k + 1), at(r, k + 1)});
    for (int k = 0; k < segments; ++k) s.faces.push_back({1, at(rings - 1, k + 1), at(rings - 1, k)});
    return s;
}

// Fills a specified-normal channel: the vectors (with their flags) and the normal faces.
inline void fillNormals(CSpecNormalChannel& channel, const std::vector<XYZ>& vectors, const std::vector<Corners>& faces,
                        const std::vector<UINT>& vectorFlags = {}, const std::vector<UINT>& faceFlags = {}) {
    C3DVectorList& list = *channel.GetNormalVectorList();
    list.SetSize(int(vectors.size()));
    for (size_t i = 0; i < vectors.size(); ++i) {
        list[int(i)]->Init(vectors[i][0], vectors[i][1], vectors[i][2]);
        if (i < vectorFlags.size()) list[int(i)]->SetFlags(vectorFlags[i], 1);
    }
    buildFaces(*channel.GetNormalFaceList(), faces, 4);
    for (size_t i = 0; i < faceFlags.size() && i < faces.size(); ++i)
        channel.GetNormalFaceList()->ElementAt(int(i))->SetFlag(faceFlags[i], 1);
}

inline XYZ xyz(const C3DVector& v) { return {v.x, v.y, v.z}; }
inline XYZ xyz(const C3DPoint& p) { return {p.x, p.y, p.z}; }

// Component by component within tol.
inline bool near(const XYZ& a, const XYZ& b, float tol = 1e-5f) {
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a[size_t(i)] - b[size_t(i)]) <= tol)) return false;
    return true;
}

}  // namespace geometry_test
