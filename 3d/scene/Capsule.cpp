// The capsule mesh: a cylinder closed by two half-spheres, built as a new node of a scene,
// and the map from an object's points to the vertices of one of its texture channels.
//
// Point order: the top pole, the rings of the upper cap from the pole down to its equator,
// the bottom pole, the rings of the lower cap from the pole up to its equator, then the
// rings that divide the cylinder from top to bottom. Faces run round each band and close
// it with one face across the seam of the ring.
#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/PointList.h"
#include "3d/geometry/UVWChannel.h"
#include "3d/geometry/UVWFaceList.h"
#include "3d/scene/Object.h"
#include "3d/scene/Scene.h"
#include "3d/scene/SceneNode.h"

namespace {

constexpr float kHalfPi = 1.5707958f;
constexpr float kTwoPi = 6.283183f;

// Writes the faces of a capsule in order.
class CapsuleFaces {
public:
    CapsuleFaces(C3DFaceList& faces, int segments) : m_faces(faces), m_s(segments) {}

    // The cap around pole p whose first ring starts at first; top caps turn one way, bottom
    // caps the other, so that both face outward.
    void Cap(int pole, int first, bool top) {
        for (int i = 0; i < m_s - 1; ++i) {
            const int a = first + i, b = first + i + 1;
            if (top)
                next().SetTriangle(b, a, pole);
            else
                next().SetTriangle(a, b, pole);
        }
        if (top)
            next().SetTriangle(first, first + m_s - 1, pole);
        else
            next().SetTriangle(first + m_s - 1, first, pole);
    }

    // Quads between the ring b and the ring b + S below it on the upper cap.
    void UpperBand(int b) {
        const int s = m_s;
        for (int j = 0; j < s - 1; ++j) next().SetQuadrangle(b + s + j + 1, b + s + j, b + j, b + j + 1);
        next().SetQuadrangle(b + s, b + 2 * s - 1, b + s - 1, b);
    }

    // Quads between the ring b and the ring b + S above it on the lower cap.
    void LowerBand(int b) {
        const int s = m_s;
        for (int j = 0; j < s - 1; ++j) next().SetQuadrangle(b + s + j, b + s + j + 1, b + j + 1, b + j);
        next().SetQuadrangle(b + 2 * s - 1, b + s, b, b + s - 1);
    }

    // Quads between the ring q and the ring p above it on the cylinder.
    void CylinderBand(int q, int p) {
        const int s = m_s;
        for (int j = 0; j < s - 1; ++j) next().SetQuadrangle(q + j + 1, q + j, p + j, p + j + 1);
        next().SetQuadrangle(q, q + s - 1, p + s - 1, p);
    }

    int Written() const { return m_next; }

private:
    CFace& next() { return *m_faces.ElementAt(m_next++); }

    C3DFaceList& m_faces;
    int m_s;
    int m_next = 0;
};

}  // namespace

C3DSceneNode* CreateCapsule(C3DScene* scene, const C3DPoint& centre, float r, float h, UINT segments, UINT rings,
                            UINT divisions, _AXIS_INFO axis, int uvw) {
    // Fewer segments, rings or divisions leave no room for the bands the faces are written
    // for; a flat capsule has no shape. Neither adds anything.
    if (!scene || segments < 3 || rings < 1 || divisions < 1 || h == 0.0f) return nullptr;
    if (axis < AXIS_X || axis > AXIS_Z) return nullptr;
    const long long points64 = (2LL * rings + divisions - 1) * segments + 2;
    const long long faces64 = (2LL * rings + divisions) * segments;
    if (faces64 + 2 > INT_MAX || points64 > INT_MAX) return nullptr;
    const int S = int(segments), R = int(rings), C = int(divisions);
    const int pointCount = int(points64), faceCount = int(faces64);

    auto object = std::make_unique<C3DObject>();
    object->Init(pointCount, faceCount, 4, uvw, faceCount + 2);

    static constexpr int kU[3] = {1, 2, 0};
    static constexpr int kV[3] = {2, 0, 1};
    const int A = int(axis), U = kU[A], V = kV[A];
    const float cA = centre[A], cU = centre[U], cV = centre[V];
    const float d = h / 2.0f - r;
    const float step = kHalfPi / float(R);

    C3DPointList& points = *object->GetPointList();
    int index = 0;
    auto put = [&](float a, float u, float v) {
        C3DPoint& p = *points.ElementAt(index++);
        p = centre;
        p[A] = a;
        p[U] = u;
        p[V] = v;
    };
    auto capRings = [&](float sign) {
        for (int k = 1; k <= R; ++k) {
            const float phi = kHalfPi - float(k) * step;
            const float height = cA + sign * (d + r * std::sin(phi));
            const float radius = r * std::cos(phi);
            for (int j = 0; j < S; ++j) {
                const float theta = float(j) * kTwoPi / float(S);
                put(height, cU + radius * std::cos(theta), cV + radius * std::sin(theta));
            }
        }
    };
    put(cA + h / 2.0f, cU, cV);
    capRings(1.0f);
    put(cA - h / 2.0f, cU, cV);
    capRings(-1.0f);
    for (int i = 1; i <= C - 1; ++i) {
        const float height = cA + d - float(i) * 2.0f * d / float(C);
        for (int j = 0; j < S; ++j) {
            const float theta = float(j) * kTwoPi / float(S);
            put(height, cU + r * std::cos(theta), cV + r * std::sin(theta));
        }
    }

    const int topPole = 0;
    const int upperFirst = 1;
    const int upperEquator = upperFirst + (R - 1) * S;
    const int bottomPole = 1 + R * S;
    const int lowerFirst = bottomPole + 1;
    const int lowerEquator = lowerFirst + (R - 1) * S;
    const int cylinderFirst = 2 + 2 * R * S;

    CapsuleFaces faces(*object->GetFaceList(), S);
    faces.Cap(topPole, upperFirst, true);
    for (int k = 0; k < R - 1; ++k) faces.UpperBand(upperFirst + k * S);
    faces.Cap(bottomPole, lowerFirst, false);
    for (int k = 0; k < R - 1; ++k) faces.LowerBand(lowerFirst + k * S);
    int above = upperEquator;
    for (int i = 0; i < C - 1; ++i) {
        const int ring = cylinderFirst + i * S;
        faces.CylinderBand(ring, above);
        above = ring;
    }
    faces.CylinderBand(lowerEquator, above);

    object->GetPointList()->FreeExtra();
    object->GetFaceList()->FreeExtra();

    C3DSceneNode* node = new C3DSceneNode;
    node->SetName(u"Capsule");
    node->SetObject(object.release());
    scene->AddNode(nullptr, node);
    return node;
}

int* GetUVVertexFromUVFace(C3DBaseObject* object, UINT channelID, int& count) {
    count = 0;
    if (!object) return nullptr;
    CUVWFaceList* uvFaces = nullptr;
    CUVWPointList* uvPoints = nullptr;
    if (!object->GetChannels()->GetUVWChannelByID(channelID, uvFaces, uvPoints)) return nullptr;
    count = object->GetPointNbr();
    int* result = new int[size_t(count)]();
    C3DFaceList* faces = object->GetFaceList();
    if (!faces || !uvFaces) return result;
    const int pairs = std::min(faces->GetSize(), uvFaces->GetSize());
    for (int f = 0; f < pairs; ++f) {
        const CFace* uvFace = uvFaces->ElementAt(f);
        if (!uvFace->IsValid()) continue;
        int uvCorners = 0, corners = 0;
        const int* uv = uvFace->GetData(uvCorners);
        const int* point = faces->ElementAt(f)->GetData(corners);
        // Corners that name no point of the object are passed over.
        for (int k = 0; k < std::min(uvCorners, corners); ++k)
            if (point[k] >= 0 && point[k] < count) result[point[k]] = uv[k];
    }
    return result;
}
