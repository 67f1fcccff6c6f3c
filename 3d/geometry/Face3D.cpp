// Geometry faces: centre, plane, Newell normal, convexity, the plane-frame projection, the
// compactness of the first triangle, and ear clipping in the plane frame (a corner with
// the smallest interior angle is cut first; reflex corners inside the candidate ear block
// it).
#include "3d/geometry/Face3D.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/GeomInfo.h"
#include "3d/geometry/PointList.h"
#include "platform/core/Archive.h"

namespace {

// The plane frame of a face: origin at corner 0, u along the first edge, v = normal × u.
struct PlaneFrame {
    C3DPoint origin;
    C3DVector u;
    C3DVector v;
};

// A corner of the working ring of the ear clipping.
struct RingNode {
    float x;
    float y;
    int point;   // index into the point list
    int corner;  // corner number in the face
    int prev;
    int next;
    float angle;  // in (-pi, pi]: the interior angle of a convex corner, negative when reflex
    bool convex;
};

// Faces up to this size are clipped without touching the heap.
constexpr int kRingOnStack = 32;

// The ear-clipping angle limit: a candidate wider than this gives way to the sharpest ear.
constexpr double kWideEar = 1.58;

void computeAngle(RingNode* ring, int c) {
    const RingNode& p = ring[ring[c].prev];
    const RingNode& q = ring[ring[c].next];
    const double ax = double(p.x) - ring[c].x, ay = double(p.y) - ring[c].y;
    const double bx = double(q.x) - ring[c].x, by = double(q.y) - ring[c].y;
    ring[c].angle = static_cast<float>(std::atan2(ay * bx - ax * by, ax * bx + ay * by));
    ring[c].convex = ring[c].angle >= 0.0f;
}

// (b - a) × (x - a) > 0: x lies strictly to the left of the directed edge a -> b.
bool leftOf(const RingNode& a, const RingNode& b, const RingNode& x) {
    const double cross = (double(b.x) - a.x) * (double(x.y) - a.y) - (double(b.y) - a.y) * (double(x.x) - a.x);
    return cross > 0.0;
}

// A reflex corner strictly inside the triangle (ear, q, p) and its bounding box.
bool blocksEar(const RingNode& ear, const RingNode& q, const RingNode& p, const RingNode& x) {
    if (!(x.angle < 0.0f)) return false;
    const float minX = std::fmin(ear.x, std::fmin(q.x, p.x)), maxX = std::fmax(ear.x, std::fmax(q.x, p.x));
    const float minY = std::fmin(ear.y, std::fmin(q.y, p.y)), maxY = std::fmax(ear.y, std::fmax(q.y, p.y));
    if (!(x.x > minX && x.x < maxX && x.y > minY && x.y < maxY)) return false;
    return leftOf(ear, q, x) && leftOf(q, p, x) && leftOf(p, ear, x);
}

// The next candidate after an ear was cut or refused: q when it is convex and sharper
// than p, else p.
int nextCandidate(const RingNode* ring, int q, int p) {
    return ring[q].convex && ring[q].angle < ring[p].angle ? q : p;
}

// The channel face lists that follow a triangulation: channel i of the source set with its
// twin at position i of the destination set, for the channels that have faces.
struct ChannelFaces {
    CFaceList* source;
    CFaceList* destination;
};

int collectChannelFaces(const CGeomInfo* info, ChannelFaces* onStack, int room, std::vector<ChannelFaces>& onHeap,
                        ChannelFaces*& out) {
    out = onStack;
    const CDependentChannels* sources = info->GetSrcChannels();
    const CDependentChannels* destinations = info->GetDstChannels();
    if (!sources || !destinations) return 0;
    const int count = std::min(sources->GetCount(), destinations->GetCount());
    if (count > room) {
        onHeap.resize(static_cast<size_t>(count));
        out = onHeap.data();
    }
    int n = 0;
    for (int i = 0; i < count; ++i) {
        CFaceList* source = sources->GetChannelByIndex(i)->GetFaceList();
        CFaceList* destination = destinations->GetChannelByIndex(i)->GetFaceList();
        if (source && destination) out[n++] = {source, destination};
    }
    return n;
}

constexpr int kChannelsOnStack = 8;

}  // namespace

// ---------------------------------------------------------------- copies and record

C3DFace::C3DFace(const C3DFace& other) : CFace(other), m_materialID(other.m_materialID) {}

C3DFace::~C3DFace() = default;

C3DFace& C3DFace::operator=(const C3DFace& other) {
    CopyBase(other);
    m_materialID = other.m_materialID;
    return *this;
}

CFace& C3DFace::operator=(const CFace& other) {
    CopyBase(other);
    if (const C3DFace* face = dynamic_cast<const C3DFace*>(&other)) m_materialID = face->m_materialID;
    return *this;
}

void C3DFace::InheritFlags(const CFace& other) {
    CFace::InheritFlags(other);
    if (const C3DFace* face = dynamic_cast<const C3DFace*>(&other)) m_materialID = face->m_materialID;
}

void C3DFace::Serialize(CArchive& ar) {
    CFace::Serialize(ar);
    if (ar.IsStoring())
        ar << m_materialID;
    else
        ar >> m_materialID;
}

void C3DFace::SetInvalidFlag(int invalid) {
    SetFlag(FACE_INVALID, invalid);
}

// ---------------------------------------------------------------- geometry

C3DPointList* C3DFace::CornerPoints(const CGeomInfo* info) const {
    C3DPointList* points = info ? info->GetSrc3DPointList() : nullptr;
    if (!points) return nullptr;
    const int count = GetSize();
    const int pointCount = points->GetSize();
    for (int k = 0; k < count; ++k) {
        const int index = GetAt(k);
        if (index < 0 || index >= pointCount) return nullptr;
    }
    return points;
}

void C3DFace::GetCenter(const CGeomInfo& info, C3DPoint& out) const {
    out.Init();
    C3DPointList* points = CornerPoints(&info);
    const int count = GetSize();
    if (!points || count == 0) return;
    for (int k = 0; k < count; ++k) out += *(*points)[GetAt(k)];
    out /= count;
}

void C3DFace::GetCenter(const CGeomInfo& info, C4DPoint& out) const {
    C3DPoint centre;
    GetCenter(info, centre);
    centre.To4DPoint(out);
}

C4DVector C3DFace::GetPlane(CGeomInfo* info) const {
    C4DVector plane(0.0, 0.0, 0.0, 0.0);
    C3DPointList* points = CornerPoints(info);
    if (!points || GetSize() < 3) return plane;
    const C3DPoint& p0 = *(*points)[GetAt(0)];
    plane.Normal(C4DVector(p0, *(*points)[GetAt(1)]), C4DVector(p0, *(*points)[GetAt(2)]));
    plane.Normalize();
    plane.d = -(p0.x * plane.a + p0.y * plane.b + p0.z * plane.c);
    return plane;
}

void C3DFace::GetNormal(CGeomInfo* info, C3DVector& out) const {
    C3DPointList* points = CornerPoints(info);
    const int count = GetSize();
    if (!points || count < 3) return;
    // Newell's method over every edge, the closing one first.
    float nx = 0.0f, ny = 0.0f, nz = 0.0f;
    const C3DPoint* i = (*points)[GetAt(count - 1)];
    for (int k = 0; k < count; ++k) {
        const C3DPoint* j = (*points)[GetAt(k)];
        nx += (i->y - j->y) * (i->z + j->z);
        ny += (i->z - j->z) * (i->x + j->x);
        nz += (i->x - j->x) * (i->y + j->y);
        i = j;
    }
    C3DVector normal(nx, ny, nz);
    normal.Normalize();
    out.Init(normal.x, normal.y, normal.z);
}

int C3DFace::IsConvex(CGeomInfo* info) const {
    const int count = GetSize();
    if (count <= 3) return 1;
    C3DPointList* points = CornerPoints(info);
    if (!points) return 0;
    auto at = [&](int k) -> const C3DPoint& { return *(*points)[GetAt(k % count)]; };
    const C3DVector reference = C3DVector(at(0), at(1)) ^ C3DVector(at(1), at(2));
    for (int k = 1; k < count; ++k) {
        const C3DVector turn = C3DVector(at(k), at(k + 1)) ^ C3DVector(at(k + 1), at(k + 2));
        if (turn * reference < 0.0) return 0;
    }
    return 1;
}

namespace {

// Frame of a face whose corners all address points; the normal is the face's own.
PlaneFrame planeFrame(const C3DPoint& p0, const C3DPoint& p1, const C3DVector& normal) {
    PlaneFrame frame;
    frame.origin = p0;
    frame.u.InitFromPoints(p0, p1);
    frame.v = normal ^ frame.u;
    frame.u.Normalize();
    frame.v.Normalize();
    return frame;
}

void project(const PlaneFrame& frame, const C3DPoint& p, float& x, float& y) {
    const C3DVector offset(frame.origin, p);
    x = static_cast<float>(offset * frame.u);
    y = static_cast<float>(offset * frame.v);
}

}  // namespace

void C3DFace::Get2DCoordinates(CGeomInfo* info, C2DPointList& out) const {
    C3DPointList* points = CornerPoints(info);
    const int count = GetSize();
    if (!points || count == 0) {
        out.SetSize(0);
        return;
    }
    out.SetSize(count);
    C3DVector normal;
    GetNormal(info, normal);
    const C3DPoint& p0 = *(*points)[GetAt(0)];
    const PlaneFrame frame = planeFrame(p0, count > 1 ? *(*points)[GetAt(1)] : p0, normal);
    for (int k = 0; k < count; ++k) {
        C2DPoint* corner = out[k];
        project(frame, *(*points)[GetAt(k)], corner->x, corner->y);
    }
}

float C3DFace::GetCompacityFactor(CGeomInfo* info) const {
    C3DPointList* points = CornerPoints(info);
    if (!points || GetSize() < 3) return 0.0f;
    const C3DPoint& p0 = *(*points)[GetAt(0)];
    const C3DPoint& p1 = *(*points)[GetAt(1)];
    const C3DPoint& p2 = *(*points)[GetAt(2)];
    const double e1[3] = {double(p1.x) - p0.x, double(p1.y) - p0.y, double(p1.z) - p0.z};
    const double e2[3] = {double(p2.x) - p0.x, double(p2.y) - p0.y, double(p2.z) - p0.z};
    const double e3[3] = {double(p2.x) - p1.x, double(p2.y) - p1.y, double(p2.z) - p1.z};
    const double cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const double area = std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]) / 2.0;
    auto length2 = [](const double* e) { return e[0] * e[0] + e[1] * e[1] + e[2] * e[2]; };
    const double sum = length2(e1) + length2(e2) + length2(e3);
    if (sum == 0.0) return 0.0f;  // all three corners on one point
    return static_cast<float>(6.928203230275509 * area / sum);
}

// ---------------------------------------------------------------- triangulation

int C3DFace::Triangulate(CGeomInfo* info, int faceIndex, int destIndex) {
    C3DFaceList* destination = info ? info->GetDst3DFaceList() : nullptr;
    if (!destination) return 0;
    const int count = GetSize();
    const bool sized = destIndex == -1;

    // Channel face faceIndex of every channel follows this face into the same slots.
    ChannelFaces channelsOnStack[kChannelsOnStack];
    std::vector<ChannelFaces> channelsOnHeap;
    ChannelFaces* channels = nullptr;
    const int channelCount = collectChannelFaces(info, channelsOnStack, kChannelsOnStack, channelsOnHeap, channels);
    auto sizeAll = [&](int faces) {
        destination->SetSize(faces, 3, -1);
        for (int c = 0; c < channelCount; ++c) channels[c].destination->SetSize(faces, 3, -1);
    };
    if (sized) {
        sizeAll(count > 3 ? count - 2 : 1);
        destIndex = 0;
    }

    if (count <= 3) {
        C3DFace* target = destination->ElementAt(destIndex);
        if (!target) return 0;
        target->Copy(*this, 1);
        for (int c = 0; c < channelCount; ++c) {
            const CFace* from = channels[c].source->ElementAt(faceIndex);
            CFace* to = channels[c].destination->ElementAt(destIndex);
            if (from && to) to->Copy(*from, 1);
        }
        return 1;
    }

    C3DPointList* points = CornerPoints(info);
    if (!points) {
        if (sized) sizeAll(0);
        return 0;
    }

    // The ring of corners in the face's plane frame, in corner order.
    RingNode onStack[kRingOnStack];
    std::vector<RingNode> onHeap;
    RingNode* ring = onStack;
    if (count > kRingOnStack) {
        onHeap.resize(static_cast<size_t>(count));
        ring = onHeap.data();
    }
    C3DVector normal;
    GetNormal(info, normal);
    const PlaneFrame frame = planeFrame(*(*points)[GetAt(0)], *(*points)[GetAt(1)], normal);
    for (int k = 0; k < count; ++k) {
        RingNode& node = ring[k];
        node.point = GetAt(k);
        node.corner = k;
        node.prev = (k + count - 1) % count;
        node.next = (k + 1) % count;
        project(frame, *(*points)[node.point], node.x, node.y);
    }
    for (int k = 0; k < count; ++k) computeAngle(ring, k);

    // The first candidate: the sharpest convex corner after corner 0.
    int candidate = -1;
    for (int k = 1; k < count; ++k) {
        if (ring[k].convex && (candidate < 0 || ring[k].angle < ring[candidate].angle)) candidate = k;
    }

    int written = 0;
    int remaining = candidate < 0 ? 0 : count;
    while (remaining >= 3) {
        int ear = candidate;
        if (!ring[candidate].convex || ring[candidate].angle > kWideEar) {
            ear = -1;
            for (int x = ring[candidate].next; x != candidate; x = ring[x].next) {
                if (ring[x].convex && (ear < 0 || ring[x].angle < ring[ear].angle)) ear = x;
            }
            if (ear < 0 || ring[ear].angle <= 0.0f) break;
        }
        const int q = ring[ear].next;
        const int p = ring[ear].prev;

        bool blocked = false;
        for (int x = ring[q].next; x != p && !blocked; x = ring[x].next)
            blocked = blocksEar(ring[ear], ring[q], ring[p], ring[x]);
        if (blocked) {
            ring[ear].convex = false;
            candidate = nextCandidate(ring, q, p);
            continue;
        }

        const int a = ring[ear].point, b = ring[q].point, c = ring[p].point;
        if (a != b && b != c && a != c) {
            C3DFace* target = destination->ElementAt(destIndex);
            if (!target) break;  // the caller's list has no room left
            target->InheritFlags(*this);
            target->SetTriangle(a, b, c);
            for (int k = 0; k < channelCount; ++k) {
                const CFace* from = channels[k].source->ElementAt(faceIndex);
                CFace* to = channels[k].destination->ElementAt(destIndex);
                if (!from || !to) continue;
                to->InheritFlags(*from);
                if (!from->IsValid()) continue;
                // Corner numbers of the geometry face address the channel face only when
                // both have the same corners.
                if (from->GetSize() == count)
                    to->SetTriangle(from->GetAt(ring[ear].corner), from->GetAt(ring[q].corner), from->GetAt(ring[p].corner));
                else
                    to->SetFlag(FACE_CHANNEL_INVALID, 1);
            }
            ++destIndex;
            ++written;
        }
        ring[p].next = q;
        ring[q].prev = p;
        computeAngle(ring, p);
        computeAngle(ring, q);
        --remaining;
        candidate = nextCandidate(ring, q, p);
    }

    if (sized && written < count - 2) sizeAll(written);
    return written;
}
