// The patch: a control mesh shown subdivided. Triangles follow Loop's rules (Loop 1987),
// quadrilaterals those of Catmull and Clark (1978); the two parts are subdivided apart and
// each sees a border where they meet, larger polygons are carried over unchanged. Each
// step numbers its new points in the order the input faces first need them, finds vertex,
// edge and face points again through maps, and subdivides the texture, colour and
// specified-normal channels in parallel: corner values copied, edge and face values the
// means of the values they join.
#include "3d/scene/Patch.h"

#include <climits>
#include <memory>
#include <vector>

#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/Edge.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/GeomInfo.h"
#include "3d/geometry/PointList.h"
#include "3d/scene/MeshObjectCreator.h"
#include "3d/scene/Object.h"
#include "tools/foundation/HashMap.h"

IMPLEMENT_SERIAL(C3DPatch, C3DBaseObject, 1)

namespace {

// The most faces a mesh may have: face indices are int.
constexpr long long kMaxFaces = INT_MAX;

// Channel copy of a step: empty channels of the same classes and ids, no derived or normal
// channels.
constexpr UINT kEmptyChannelCopy = CHANNEL_COPY_KEEP_ID | CHANNEL_COPY_EMPTY | CHANNEL_COPY_SKIP_DERIVED;

// 4^level in double precision by repeated squaring.
double powerOfFour(UINT level) {
    double result = 1.0;
    double base = 4.0;
    for (UINT e = level; e; e >>= 1) {
        if (e & 1) result *= base;
        base *= base;
    }
    return result;
}

// Faces of a list that subdividing to the level gives (faces of 3 or 4 corners not flagged
// removed count 4^level each), and the polygons of more corners that are carried over.
void countSubdividedFaces(const C3DFaceList* faces, UINT level, long long& subdivided, long long& carried) {
    subdivided = 0;
    carried = 0;
    if (!faces) return;
    if (level == 0) {
        subdivided = faces->GetSize();
        return;
    }
    const long long each = static_cast<long long>(powerOfFour(level));
    for (int i = 0; i < faces->GetSize(); ++i) {
        const C3DFace* face = faces->ElementAt(i);
        const int corners = face->GetSize();
        if (corners > 4) ++carried;
        if (face->IsFlagSet(FACE_INVALID) || (corners != 3 && corners != 4)) continue;
        subdivided += each;
    }
}

CPt* valueAt(CPointList* values, int i) { return static_cast<CPt*>(values->ElementAt(i)); }

// The new values of one channel in one step: corner values copied once per channel point,
// edge values (means of two) once per channel edge, face values (means of the corners) once
// per face. A channel edge is keyed by the channel's own point indices, so a seam stays one.
class ChannelStep {
public:
    ChannelStep(const CChannel& input, CChannel& output, int inputFaces, int corners)
        : m_inFaces(input.GetFaceList()), m_inValues(input.GetPointList()), m_outFaces(output.GetFaceList()),
          m_outValues(output.GetPointList()) {
        const int values = m_inValues ? m_inValues->GetSize() : 0;
        m_corner.assign(size_t(values), -1);
        m_edges.InitHashTable(UINT(inputFaces) * 2);
        // Each face adds at most one value per side and one in its middle.
        m_outValues->SetSize(values + inputFaces * (corners + 1), -1);
        m_outFaces->SetSize(4 * inputFaces, corners, -1);
    }

    // The input channel face of geometry face i when it has data matching the face's n
    // corners; its corner value indices in `corners`.
    const CFace* usableFace(int i, int n, const int*& corners) const {
        if (!m_inFaces || i >= m_inFaces->GetSize()) return nullptr;
        const CFace* face = m_inFaces->ElementAt(i);
        int count = 0;
        corners = face->GetData(count);
        if (!face->IsValid() || count != n) return nullptr;
        for (int k = 0; k < n; ++k)
            if (corners[k] < 0 || corners[k] >= int(m_corner.size())) return nullptr;
        return face;
    }

    // Four empty output faces for an input face without usable data, with its flags.
    void emptyFaces(int i, int first, int count) {
        const CFace* in = (m_inFaces && i < m_inFaces->GetSize()) ? m_inFaces->ElementAt(i) : nullptr;
        for (int k = 0; k < count; ++k) {
            CFace* out = m_outFaces->ElementAt(first + k);
            out->SetSize(0);
            if (in) out->InheritFlags(*in);
            if (out->IsValid()) out->SetFlag(FACE_CHANNEL_INVALID, 1);
        }
    }

    int corner(int value) {
        int& made = m_corner[size_t(value)];
        if (made < 0) {
            made = m_next++;
            *valueAt(m_outValues, made) = *valueAt(m_inValues, value);
        }
        return made;
    }

    int edge(int p, int q) {
        const C3DEdge key(p, q);
        int made = -1;
        if (m_edges.Find(key, made)) return made;
        made = m_next++;
        C4DPoint a, b;
        valueAt(m_inValues, p)->To4DPoint(a);
        valueAt(m_inValues, q)->To4DPoint(b);
        *valueAt(m_outValues, made) = (a + b) / 2.0f;
        m_edges.Insert(key, made);
        return made;
    }

    int centre(const int* corners, int n) {
        const int made = m_next++;
        C4DPoint sum, value;
        valueAt(m_inValues, corners[0])->To4DPoint(sum);
        for (int k = 1; k < n; ++k) {
            valueAt(m_inValues, corners[k])->To4DPoint(value);
            sum += value;
        }
        *valueAt(m_outValues, made) = sum / float(n);
        return made;
    }

    CFaceList& OutFaces() { return *m_outFaces; }

    void finish(int faces) {
        m_outFaces->SetSize(faces, 0, -1);
        m_outValues->SetSize(m_next, -1);
        m_outValues->FreeExtra();
        m_outFaces->FreeExtra();
    }

private:
    CFaceList* m_inFaces;
    CPointList* m_inValues;
    CFaceList* m_outFaces;
    CPointList* m_outValues;
    std::vector<int> m_corner;
    CHashMap<C3DEdge, const C3DEdge&, int> m_edges;
    int m_next = 0;
};

// One subdivision step of a mesh of triangles or of quadrilaterals: reads the input lists
// and channels, builds the output ones. The caller owns both.
class SubdivisionStep {
public:
    SubdivisionStep(C3DPointList& points, C3DFaceList& faces, CDependentChannels& channels, int corners)
        : m_points(points), m_faces(faces), m_channels(channels), m_corners(corners), m_info(&faces, &points) {
        m_info.SetChannels(&channels, nullptr);
        m_vertex.assign(size_t(points.GetSize()), -1);
        m_facePoint.assign(size_t(faces.GetSize()), -1);
        m_edges.InitHashTable(UINT(faces.GetSize()) * 2);
        prepareGraphs();
    }

    // Runs the step; the new lists belong to the caller.
    void run(C3DPointList*& outPoints, C3DFaceList*& outFaces, CDependentChannels*& outChannels) {
        const int inputFaces = m_faces.GetSize();
        m_out = new C3DPointList(int(sizeof(C3DPoint)));
        m_outFaces = new C3DFaceList(int(sizeof(C3DFace)));
        m_outChannels = new CDependentChannels;
        const int reserve = m_corners == 3 ? 4 * m_points.GetSize() : inputFaces + 5 * m_points.GetSize();
        m_out->SetSize(reserve, -1);
        m_outFaces->SetSize(4 * inputFaces, m_corners, -1);
        m_outChannels->CopyChannels(m_channels, int(CHANNEL_ALL_TYPES), kEmptyChannelCopy);

        std::vector<std::unique_ptr<ChannelStep>> steps;
        std::vector<CChannel*> outputs;
        for (int c = 0; c < m_outChannels->GetCount(); ++c) {
            CChannel* output = m_outChannels->GetChannelByIndex(c);
            const CChannel* input = m_channels.GetChannelByID(output->GetChannelID());
            // Values without faces cannot follow the corners.
            if (!input || !input->GetFaceList() || !input->GetPointList() || !output->GetFaceList() ||
                !output->GetPointList())
                continue;
            steps.push_back(std::make_unique<ChannelStep>(*input, *output, inputFaces, m_corners));
            outputs.push_back(output);
        }

        int written = 0;
        for (int f = 0; f < inputFaces; ++f) {
            const C3DFace* face = m_faces.ElementAt(f);
            if (face->GetSize() != m_corners || !cornersInside(*face)) continue;
            if (m_corners == 3)
                splitTriangle(f, written, steps);
            else
                splitQuadrangle(f, written, steps);
            written += 4;
        }

        m_outFaces->SetSize(written, 0, -1);
        m_outFaces->FreeExtra();
        m_out->SetSize(m_next, -1);
        m_out->FreeExtra();
        for (const std::unique_ptr<ChannelStep>& step : steps) step->finish(written);
        // Channels that could not follow are not carried.
        for (int c = m_outChannels->GetCount() - 1; c >= 0; --c) {
            CChannel* channel = m_outChannels->GetChannelByIndex(c);
            bool followed = false;
            for (CChannel* output : outputs) followed = followed || output == channel;
            if (!followed) m_outChannels->RemoveChannelByIndex(c);
        }
        outPoints = m_out;
        outFaces = m_outFaces;
        outChannels = m_outChannels;
    }

private:
    void prepareGraphs() {
        // Border marks are this step's own: stale ones would pin inner points.
        m_points.SetPointsFlags(POINT_BORDER | POINT_INNER_EDGE, 0);
        m_faces.InitPointToFaceGraph(&m_info);
        m_faces.InitEdgeToFaceGraph(&m_info);
        m_faces.SetBorderFacesStatus();
        m_points.SetBorderPointsStatus(m_faces.GetEdgeGraph());
    }

    const C3DPoint& in(int i) { return *m_points.ElementAt(i); }

    bool cornersInside(const C3DFace& face) const {
        int count = 0;
        const int* c = face.GetData(count);
        for (int k = 0; k < count; ++k)
            if (c[k] < 0 || c[k] >= int(m_vertex.size())) return false;
        return true;
    }

    int newPoint(float x, float y, float z) {
        const int made = m_next++;
        // The reserve covers every manifold mesh; crowded fans may need more.
        if (made >= m_out->GetSize()) m_out->SetSize(2 * made + 1, -1);
        C3DPoint* p = m_out->ElementAt(made);
        p->x = x;
        p->y = y;
        p->z = z;
        return made;
    }

    // Loop's vertex rule; a border point stays.
    int loopVertex(int v) {
        int& made = m_vertex[size_t(v)];
        if (made >= 0) return made;
        const C3DPoint& p = in(v);
        int n = 0;
        const int* around = p.IsFlagSet(POINT_BORDER) ? nullptr : m_faces.GetPointsNeighbourg(m_helper, v, n, CONNECTION_BOTH);
        if (!around || n == 0) return made = newPoint(p.x, p.y, p.z);
        float sx = 0.0f, sy = 0.0f, sz = 0.0f;
        for (int i = 0; i < n; ++i) {
            const C3DPoint& q = in(around[i]);
            sx += q.x;
            sy += q.y;
            sz += q.z;
        }
        const float beta = n == 3 ? 3.0f / 16.0f : 0.375f / float(n);
        const float keep = 1.0f - float(n) * beta;
        return made = newPoint(keep * p.x + beta * sx, keep * p.y + beta * sy, keep * p.z + beta * sz);
    }

    // Loop's edge rule: 3/8 of the ends and 1/8 of the two opposite points, or the midpoint.
    int loopEdge(int a, int b) {
        const C3DEdge key(a, b);
        int made = -1;
        if (m_edges.Find(key, made)) return made;
        const C3DPoint& p = in(a);
        const C3DPoint& q = in(b);
        int n = 0;
        const int* opposite = m_faces.GetPointsConnectedToEdge(m_helper, a, b, n, 1);
        if (opposite && n == 2) {
            const C3DPoint& c = in(opposite[0]);
            const C3DPoint& d = in(opposite[1]);
            made = newPoint(0.375f * (p.x + q.x) + 0.125f * (c.x + d.x), 0.375f * (p.y + q.y) + 0.125f * (c.y + d.y),
                            0.375f * (p.z + q.z) + 0.125f * (c.z + d.z));
        } else {
            made = newPoint((p.x + q.x) / 2.0f, (p.y + q.y) / 2.0f, (p.z + q.z) / 2.0f);
        }
        m_edges.Insert(key, made);
        return made;
    }

    // Catmull and Clark's face point: the centre of the face.
    int facePoint(int f) {
        int& made = m_facePoint[size_t(f)];
        if (made >= 0) return made;
        C3DPoint centre;
        m_faces.ElementAt(f)->GetCenter(m_info, centre);
        return made = newPoint(centre.x, centre.y, centre.z);
    }

    // Catmull and Clark's vertex rule; a border point, or one whose edge and diagonal
    // neighbours differ in number, stays.
    int clarkVertex(int v) {
        int& made = m_vertex[size_t(v)];
        if (made >= 0) return made;
        const C3DPoint& p = in(v);
        if (p.IsFlagSet(POINT_BORDER)) return made = newPoint(p.x, p.y, p.z);
        int n = 0, m = 0;
        const int* edges = m_faces.GetPointsNeighbourg(m_helper, v, n, CONNECTION_BOTH);
        float s1x = 0.0f, s1y = 0.0f, s1z = 0.0f;
        for (int i = 0; i < n; ++i) {
            const C3DPoint& q = in(edges[i]);
            s1x += q.x;
            s1y += q.y;
            s1z += q.z;
        }
        const int* diagonals = m_faces.GetPointsNeighbourg(m_helper, v, m, CONNECTION_SECOND_ONLY);
        if (n == 0 || n != m) return made = newPoint(p.x, p.y, p.z);
        float s2x = 0.0f, s2y = 0.0f, s2z = 0.0f;
        for (int i = 0; i < m; ++i) {
            const C3DPoint& q = in(diagonals[i]);
            s2x += q.x;
            s2y += q.y;
            s2z += q.z;
        }
        const float beta = 1.5f / float(n);
        const float gamma = 0.25f / float(n);
        const float keep = 1.0f - beta - gamma;
        const float b = beta / float(n);
        const float g = gamma / float(n);
        return made = newPoint(keep * p.x + b * s1x + g * s2x, keep * p.y + b * s1y + g * s2y,
                               keep * p.z + b * s1z + g * s2z);
    }

    // Catmull and Clark's edge rule: the mean of the ends and the two face points, or the
    // midpoint.
    int clarkEdge(int a, int b) {
        const C3DEdge key(a, b);
        int made = -1;
        if (m_edges.Find(key, made)) return made;
        const C3DPoint& p = in(a);
        const C3DPoint& q = in(b);
        int n = 0;
        const int* faces = m_faces.GetFacesConnectedToEdge(key, n);
        if (faces && n == 2) {
            const int f1 = facePoint(faces[0]);
            const int f2 = facePoint(faces[1]);
            const C3DPoint c = *m_out->ElementAt(f1);
            const C3DPoint d = *m_out->ElementAt(f2);
            made = newPoint((p.x + q.x + c.x + d.x) / 4.0f, (p.y + q.y + c.y + d.y) / 4.0f,
                            (p.z + q.z + c.z + d.z) / 4.0f);
        } else {
            made = newPoint((p.x + q.x) / 2.0f, (p.y + q.y) / 2.0f, (p.z + q.z) / 2.0f);
        }
        m_edges.Insert(key, made);
        return made;
    }

    void splitTriangle(int f, int first, std::vector<std::unique_ptr<ChannelStep>>& steps) {
        const C3DFace* face = m_faces.ElementAt(f);
        int count = 0;
        const int* c = face->GetData(count);
        const int v0 = c[0], v1 = c[1], v2 = c[2];
        const int p0 = loopVertex(v0), p1 = loopVertex(v1), p2 = loopVertex(v2);
        const int e01 = loopEdge(v0, v1), e12 = loopEdge(v1, v2), e20 = loopEdge(v2, v0);
        const int pattern[4][3] = {{p0, e01, e20}, {p1, e12, e01}, {p2, e20, e12}, {e01, e12, e20}};
        for (int k = 0; k < 4; ++k) {
            C3DFace* out = m_outFaces->ElementAt(first + k);
            out->SetTriangle(pattern[k][0], pattern[k][1], pattern[k][2]);
            out->InheritFlags(*m_faces.ElementAt(f));
        }
        for (const std::unique_ptr<ChannelStep>& owned : steps) {
            ChannelStep* step = owned.get();
            const int* t = nullptr;
            if (!step->usableFace(f, 3, t)) {
                step->emptyFaces(f, first, 4);
                continue;
            }
            const int t0 = t[0], t1 = t[1], t2 = t[2];
            const int q0 = step->corner(t0), q1 = step->corner(t1), q2 = step->corner(t2);
            const int d01 = step->edge(t0, t1), d12 = step->edge(t1, t2), d20 = step->edge(t2, t0);
            const int values[4][3] = {{q0, d01, d20}, {q1, d12, d01}, {q2, d20, d12}, {d01, d12, d20}};
            const CFace* in = channelFaceOf(step, f);
            for (int k = 0; k < 4; ++k) {
                CFace* out = step->OutFaces().ElementAt(first + k);
                out->SetTriangle(values[k][0], values[k][1], values[k][2]);
                if (in) out->InheritFlags(*in);
            }
        }
    }

    void splitQuadrangle(int f, int first, std::vector<std::unique_ptr<ChannelStep>>& steps) {
        int count = 0;
        const int* data = m_faces.ElementAt(f)->GetData(count);
        const int c[4] = {data[0], data[1], data[2], data[3]};
        int p[4], e[4];
        for (int k = 0; k < 4; ++k) p[k] = clarkVertex(c[k]);
        for (int k = 0; k < 4; ++k) e[k] = clarkEdge(c[k], c[(k + 1) % 4]);
        const int centre = facePoint(f);
        for (int k = 0; k < 4; ++k) {
            C3DFace* out = m_outFaces->ElementAt(first + k);
            out->SetQuadrangle(p[k], e[k], centre, e[(k + 3) % 4]);
            out->InheritFlags(*m_faces.ElementAt(f));
        }
        for (const std::unique_ptr<ChannelStep>& owned : steps) {
            ChannelStep* step = owned.get();
            const int* t = nullptr;
            if (!step->usableFace(f, 4, t)) {
                step->emptyFaces(f, first, 4);
                continue;
            }
            const int tc[4] = {t[0], t[1], t[2], t[3]};
            int q[4], d[4];
            for (int k = 0; k < 4; ++k) q[k] = step->corner(tc[k]);
            for (int k = 0; k < 4; ++k) d[k] = step->edge(tc[k], tc[(k + 1) % 4]);
            const int middle = step->centre(tc, 4);
            const CFace* in = channelFaceOf(step, f);
            for (int k = 0; k < 4; ++k) {
                CFace* out = step->OutFaces().ElementAt(first + k);
                out->SetQuadrangle(q[k], d[k], middle, d[(k + 3) % 4]);
                if (in) out->InheritFlags(*in);
            }
        }
    }

    const CFace* channelFaceOf(ChannelStep* step, int f) {
        const int* unused = nullptr;
        return step->usableFace(f, m_corners, unused);
    }

    C3DPointList& m_points;
    C3DFaceList& m_faces;
    CDependentChannels& m_channels;
    const int m_corners;
    CGeomInfo m_info;
    CFaceGraphHelper m_helper;
    std::vector<int> m_vertex;
    std::vector<int> m_facePoint;
    CHashMap<C3DEdge, const C3DEdge&, int> m_edges;
    C3DPointList* m_out = nullptr;
    C3DFaceList* m_outFaces = nullptr;
    CDependentChannels* m_outChannels = nullptr;
    int m_next = 0;
};

// Repeats the step `level` times on the object's lists, each result the input of the next.
void subdivideObject(C3DObject* object, int level, int corners) {
    if (!object || level < 1) return;
    for (int step = 0; step < level; ++step) {
        C3DPointList* points = object->GetPointList();
        C3DFaceList* faces = object->GetFaceList();
        CDependentChannels* channels = object->GetChannels();
        if (!points || !faces) return;
        C3DPointList* newPoints = nullptr;
        C3DFaceList* newFaces = nullptr;
        CDependentChannels* newChannels = nullptr;
        {
            SubdivisionStep run(*points, *faces, *channels, corners);
            run.run(newPoints, newFaces, newChannels);
        }
        object->SetPointList(newPoints);
        object->SetFaceList(newFaces);
        object->SetChannels(newChannels);
        delete points;
        delete faces;
        delete channels;
    }
}

}  // namespace

C3DPatch::C3DPatch() { m_kind = OBJECT_KIND_PATCH; }

C3DPatch::~C3DPatch() {
    if (m_level > 0) {
        delete m_pSourceFaces;
        delete m_pSourcePoints;
        delete m_pSourceChannels;
    }
}

long long C3DPatch::EstimateLevel(const C3DBaseObject* object, UINT level) {
    long long subdivided = 0, carried = 0;
    countSubdividedFaces(object ? object->GetFaceList() : nullptr, level, subdivided, carried);
    return subdivided;
}

int C3DPatch::CanSubdivide(int level) const {
    if (level > kMaxLevel) level = kMaxLevel;
    if (level <= 0) return 1;
    const C3DFaceList* control = m_level == -1 ? m_pFaceList : m_pSourceFaces;
    long long subdivided = 0, carried = 0;
    countSubdividedFaces(control, UINT(level), subdivided, carried);
    return subdivided + carried <= kMaxFaces ? 1 : 0;
}

int C3DPatch::SetLevel(int level) {
    if (level > kMaxLevel) level = kMaxLevel;
    // A negative level shows the control mesh, as level 0 does.
    if (level < 0) level = 0;
    if (!CanSubdivide(level)) return 0;
    if (m_level == -1) InitPatch();
    if (level == m_level) return 1;
    if (m_level > 0) {
        delete m_pPointList;
        delete m_pFaceList;
        delete m_pChannels;
    }
    m_pPointList = nullptr;
    m_pFaceList = nullptr;
    m_pChannels = nullptr;
    m_level = level;
    Subdivide(level);
    Invalidate(OBJECT_CHANGED_POINTS | OBJECT_CHANGED_FACES, 1);
    return 1;
}

void C3DPatch::InitPatch() {
    m_pSourcePoints = m_pPointList;
    m_pSourceFaces = m_pFaceList;
    m_pSourceChannels = m_pChannels;
    m_pPointList = nullptr;
    m_pFaceList = nullptr;
    m_pChannels = nullptr;
    // The set is never null on an object; a control mesh without one gets an empty one.
    if (!m_pSourceChannels) m_pSourceChannels = new CDependentChannels;
}

void C3DPatch::ReleasePatch() {
    if (m_level > 0) {
        delete m_pSourceFaces;
        delete m_pSourcePoints;
        delete m_pSourceChannels;
    }
    m_level = -1;
    m_pSourceFaces = nullptr;
    m_pSourcePoints = nullptr;
    m_pSourceChannels = nullptr;
}

void C3DPatch::Serialize(CArchive& ar) {
    if (ar.IsLoading() && m_level != -1) {
        // The record replaces the shown lists; none of them may stay behind as a source.
        ReleasePatch();
    }
    C3DBaseObject::Serialize(ar);
}

void C3DPatch::Subdivide(int level) {
    m_pPointList = m_pSourcePoints;
    m_pFaceList = m_pSourceFaces;
    m_pChannels = m_pSourceChannels;
    // Derived channels belong to the mesh shown before; the parts must not carry them.
    RemoveDerivedChannels();
    if (level == 0) return;

    C3DObject* triangles = SubObject(3, SUBOBJECT_EQUAL);
    C3DObject* quadrangles = SubObject(4, SUBOBJECT_EQUAL);
    C3DObject* polygons = SubObject(4, SUBOBJECT_MORE_THAN);
    Subdivide3(triangles);
    Subdivide4(quadrangles);

    m_pPointList = new C3DPointList(int(sizeof(C3DPoint)));
    m_pFaceList = new C3DFaceList(int(sizeof(C3DFace)));
    m_pChannels = new CDependentChannels;
    Concatenate(triangles, 1);
    Concatenate(quadrangles, 0);
    Concatenate(polygons, 0);
    delete triangles;
    delete quadrangles;
    delete polygons;
}

void C3DPatch::Subdivide3(C3DObject* triangles) { subdivideObject(triangles, m_level, 3); }

void C3DPatch::Subdivide4(C3DObject* quadrangles) { subdivideObject(quadrangles, m_level, 4); }

C3DObject* C3DPatch::GetSourceObject() {
    const bool swap = m_level > 0;
    C3DPointList* points = m_pPointList;
    C3DFaceList* faces = m_pFaceList;
    CDependentChannels* channels = m_pChannels;
    if (swap) {
        m_pPointList = m_pSourcePoints;
        m_pFaceList = m_pSourceFaces;
        m_pChannels = m_pSourceChannels;
    }
    C3DMeshObjectCreator creator;
    C3DBaseObject* copy = nullptr;
    try {
        copy = C3DBaseObject::Copy(0, &creator);
    } catch (...) {
        m_pPointList = points;
        m_pFaceList = faces;
        m_pChannels = channels;
        throw;
    }
    m_pPointList = points;
    m_pFaceList = faces;
    m_pChannels = channels;
    // The cached boxes it inherited are those of the subdivided mesh.
    if (copy) copy->Invalidate(OBJECT_CHANGED_POINTS | OBJECT_CHANGED_FACES, 1);
    return static_cast<C3DObject*>(copy);
}

int C3DPatch::Copy(C3DBaseObject*& destination, int flags, C3DObjectCreator* creator) const {
    if (!C3DBaseObject::Copy(destination, flags, creator)) return 0;
    if (destination->GetKindOf() != OBJECT_KIND_PATCH) return 1;
    C3DPatch& target = *static_cast<C3DPatch*>(destination);
    target.ReleasePatch();
    target.m_level = m_level;
    if (m_level == 0) {
        // The control mesh is what the copy shows.
        target.m_pSourcePoints = target.m_pPointList;
        target.m_pSourceFaces = target.m_pFaceList;
        target.m_pSourceChannels = target.m_pChannels;
    } else if (m_level > 0) {
        if (m_pSourceFaces) {
            target.m_pSourceFaces = new C3DFaceList(int(sizeof(C3DFace)));
            *target.m_pSourceFaces = *m_pSourceFaces;
        }
        if (m_pSourcePoints) {
            target.m_pSourcePoints = new C3DPointList(int(sizeof(C3DPoint)));
            *target.m_pSourcePoints = *m_pSourcePoints;
        }
        if (m_pSourceChannels) {
            target.m_pSourceChannels = new CDependentChannels;
            *target.m_pSourceChannels = *m_pSourceChannels;
        }
    }
    return 1;
}
