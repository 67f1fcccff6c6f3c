// Specified-normal channel: the normals a mesh came with, their repair (Normalize,
// ComputeNormals, GenerateNormals) and the places where they split (normal frontiers on
// edges, the normal-break flag on points).
#include "3d/geometry/UserNormalChannel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

#include "3d/geometry/Edge.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/FaceNormalChannel.h"
#include "3d/geometry/GeomInfo.h"
#include "platform/core/Archive.h"

// Repairs a mesh's stored normals and finds where they break. Faces name vectors by index, so one
// vector can serve many corners; the repair therefore appends new vectors and repoints corners
// instead of overwriting a null that others may share. Normalize sets unit lengths and null flags,
// which the later steps rely on. GenerateNormals refreshes the computed vectors, has repairFaces
// replace the unusable ones, then cleans up. The frontier and break tests both compare through
// AreNormalsDifferent. A graph built on the old corner indices is dropped before or after they
// change.
IMPLEMENT_SERIAL(CSpecNormalChannel, CChannel, 1)

namespace {

// Vector flags of this channel beside the system's point flags.
constexpr UINT kComputedNormal = 32;  // derived from the faces that use it
// A mark for the length of one repair: repairFaces sets it when a corner gives up the vector, and
// GenerateNormals takes it back where a valid face still names that vector.
constexpr UINT kReplacedNull = 8;     // a null normal GenerateNormals replaced

// In C++ the remainder keeps the sign of the dividend, so -1 % 3 is -1 and becomes 2 here: the
// corner before corner 0 is the last one. n must be above 0.
int positiveModulo(int i, int n) {
    const int r = i % n;
    return r < 0 ? r + n : r;
}

// The normals of the geometry faces, each computed on first request. Flat arrays over the
// face count: the smoothed repair asks for the faces around every repaired corner.
class FaceNormalCache {
public:
    // Sized once, so the face list must not grow while the cache lives, and a change to the mesh
    // points would leave stored normals stale.
    FaceNormalCache(CGeomInfo* geometry, C3DFaceList& faces)
        : m_geometry(geometry), m_faces(faces), m_normals(size_t(faces.GetSize())), m_known(size_t(faces.GetSize()), 0) {}

    // Known faces are tracked apart from the values, because a degenerate face may have a zero
    // normal, which could not be told from one not yet computed.
    C3DVector Get(int face) {
        Normal& n = m_normals[size_t(face)];
        if (!m_known[size_t(face)]) {
            C3DVector v;
            m_faces.ElementAt(face)->GetNormal(m_geometry, v);
            n = {v.x, v.y, v.z};
            m_known[size_t(face)] = 1;
        }
        return C3DVector(n.x, n.y, n.z);
    }

private:
    // Bare floats, 12 bytes a face, without the flags a C3DVector carries.
    struct Normal {
        float x = 0.0f, y = 0.0f, z = 0.0f;
    };
    CGeomInfo* m_geometry;
    C3DFaceList& m_faces;
    std::vector<Normal> m_normals;
    std::vector<unsigned char> m_known;
};

}  // namespace

CSpecNormalChannel::CSpecNormalChannel(UINT id) : CChannel(id) {
    SetType(CHANNEL_SPEC_NORMAL);
    SetPointList(CHANNEL_SPEC_NORMAL, new C3DVectorList, nullptr, 1);
    SetFaceList(CHANNEL_SPEC_NORMAL, new CNormalFaceList, 1);
    // CHANNEL_TO_COMPUTE lets the first ComputeNormals run. That call clears it, so later calls
    // return at once unless the flag is set again or the channel is out of date.
    SetFlag(CHANNEL_COMPUTED | CHANNEL_TO_COMPUTE | CHANNEL_SKIP_NULL, 1);
}

CChannel* CSpecNormalChannel::Copy(UINT flags) const {
    CSpecNormalChannel* copy = new CSpecNormalChannel(kNewID);
    copy->CopyFrom(*this, flags);
    return copy;
}

CChannel* CSpecNormalChannel::InitFrom(UINT flags) const {
    return new CSpecNormalChannel((flags & CHANNEL_COPY_KEEP_ID) ? GetChannelID() : kNewID);
}

int CSpecNormalChannel::MatrixTransform(const C4x4Matrix& matrix) {
    return CFaceNormalChannel::RotateNormals(GetNormalVectorList(), matrix);
}

const C3DVector* CSpecNormalChannel::vectorAt(int i) const { return GetNormalVectorList()->ElementAt(i); }

// Reads the flag, not the coordinates, so a zero vector counts as null only once it has been
// flagged. An index without a vector counts as null too, which lets callers pass corner values
// unchecked.
int CSpecNormalChannel::isNullAt(int i) const {
    const C3DVector* v = vectorAt(i);
    return !v || v->IsFlagSet(POINT_NULL_VALUE) ? 1 : 0;
}

int CSpecNormalChannel::AreNormalsDifferent(int a, int b, float cosine) const {
    if (a == b) return 0;
    const int nullA = isNullAt(a);
    // Null against usable is a difference, null against null is not. After these two tests both
    // vectors are known to exist, so they can be dereferenced.
    if (nullA != isNullAt(b)) return 1;
    if (nullA) return 0;
    // The dot product is a cosine only for unit vectors. The small slack keeps equal normals alike
    // despite rounding: with cosine 1 the limit is 0.999999, so a dot of 0.9999999 is no
    // difference, while 0.5 is.
    const double dot = *vectorAt(a) * *vectorAt(b);
    return dot <= double(cosine) - 0.000001 ? 1 : 0;
}

// ---------------------------------------------------------------- repair

int CSpecNormalChannel::Normalize() {
    // Works in two passes: first the vectors get unit length or the null flag, then faces left
    // with nothing but null normals lose their corners. The answer is 0 when the second pass
    // leaves the whole channel without a valid face.
    C3DVectorList& vectors = *GetNormalVectorList();
    const int count = vectors.GetSize();
    int nulls = 0;
    for (int i = 0; i < count; ++i) {
        C3DVector* v = vectors.ElementAt(i);
        if (v->IsNull())
            v->SetFlag(POINT_NULL_VALUE, 1);
        else
            v->Normalize();
        // Counting by the flag also takes in a vector that carries it while its coordinates are
        // not zero.
        if (v->IsFlagSet(POINT_NULL_VALUE)) ++nulls;
    }
    if (nulls == 0) return 1;

    CNormalFaceList& faces = *GetNormalFaceList();
    const int faceCount = faces.GetSize();
    int emptied = 0;
    for (int i = 0; i < faceCount; ++i) {
        CNormalFace* face = faces.ElementAt(i);
        if (face->IsOneFlagSet(FACE_INVALID)) continue;
        int n = 0;
        const int* corners = face->GetData(n);
        bool allNull = true;
        for (int k = 0; k < n && allNull; ++k) allNull = isNullAt(corners[k]) != 0;
        // One usable normal is enough to keep the face; its null corners are left for
        // GenerateNormals. A face without corners passes as all null and is counted as emptied.
        if (!allNull) continue;
        face->RemoveAll();
        ++emptied;
    }
    if (emptied == 0) return 1;
    // The graph was built from corners that are now gone.
    DeleteGraph();
    faces.SetFlag(FACELIST_CHANGED, 1);
    faces.FreeExtra();
    if (faces.GetNumberOfFaces(FACE_CHANNEL_INVALID, 1) == faceCount) {
        SetFlag(CHANNEL_OUT_OF_DATE, 1);
        return 0;
    }
    return 1;
}

void CSpecNormalChannel::ComputeNormals(CGeomInfo* geometry) {
    if (!IsOneFlagSet(CHANNEL_OUT_OF_DATE | CHANNEL_TO_COMPUTE)) return;
    SetFlag(CHANNEL_TO_COMPUTE, 0);
    // Faces that no longer run parallel to the geometry's cannot be read.
    if (!CheckFaceCount(geometry)) return;

    C3DVectorList& vectors = *GetNormalVectorList();
    const int count = vectors.GetSize();
    int computed = 0;
    // Vectors without the computed flag came with the mesh and stay as they are; the flagged ones
    // restart from zero, or the old normal would be added into the new sum.
    for (int i = 0; i < count; ++i) {
        C3DVector* v = vectors.ElementAt(i);
        if (!v->IsFlagSet(kComputedNormal)) continue;
        v->Init(0.0f, 0.0f, 0.0f);
        ++computed;
    }
    if (computed == 0) return;

    C3DFaceList* faces = geometry ? geometry->GetSrc3DFaceList() : nullptr;
    CNormalFaceList& normalFaces = *GetNormalFaceList();
    const int faceCount = faces ? std::min(faces->GetSize(), normalFaces.GetSize()) : 0;
    for (int i = 0; i < faceCount; ++i) {
        const C3DFace* face = faces->ElementAt(i);
        if (face->IsOneFlagSet(FACE_INVALID)) continue;
        const CNormalFace* normalFace = normalFaces.ElementAt(i);
        if (!normalFace->IsValid()) continue;
        int n = 0;
        const int* corners = normalFace->GetData(n);
        C3DVector faceNormal;
        bool known = false;
        // Adds the face normal once per corner, so a vector shared by faces with normals (0, 0, 1)
        // and (1, 0, 0) sums to (1, 0, 1) and ends as about (0.707, 0, 0.707). The face normal is
        // worked out when the first computed corner asks for it.
        for (int k = 0; k < n; ++k) {
            C3DVector* v = vectors.ElementAt(corners[k]);
            if (!v || !v->IsFlagSet(kComputedNormal)) continue;
            if (!known) {
                face->GetNormal(geometry, faceNormal);
                known = true;
            }
            *v += faceNormal;
        }
    }
    for (int i = 0; i < count; ++i) {
        C3DVector* v = vectors.ElementAt(i);
        if (v->IsFlagSet(kComputedNormal)) v->Normalize();
    }
}

void CSpecNormalChannel::GenerateNormals(CGeomInfo* geometry, UINT mode, float angle) {
    // Runs whatever the mode, so a call without repair bits still refreshes the computed normals.
    // It must come before the counts below, which describe the vectors as they are after it.
    ComputeNormals(geometry);
    if ((mode & (GENERATE_REBUILD_INVALID | GENERATE_ONLY_WITH_NULLS)) == 0) return;

    C3DVectorList& vectors = *GetNormalVectorList();
    CNormalFaceList& normalFaces = *GetNormalFaceList();
    const int nulls = vectors.GetNumberOfPoints(POINT_NULL_VALUE, 1);
    const int bad = normalFaces.GetNumberOfFaces(UINT(FACE_ANY_INVALID), 1);
    // In this mode invalid faces alone do not start a repair; at least one null vector must exist.
    if ((mode & GENERATE_ONLY_WITH_NULLS) && nulls == 0) return;
    if (nulls == 0 && bad == 0) return;
    C3DFaceList* faces = geometry ? geometry->GetSrc3DFaceList() : nullptr;
    if (!faces || !CheckFaceCount(geometry)) return;

    const bool rebuildInvalid = (mode & GENERATE_REBUILD_INVALID) != 0;
    const bool flat = (mode & GENERATE_FLAT) != 0;
    const int faceCount = faces->GetSize();

    // The most vectors the repair can add.
    long long extra = 0;
    for (int i = 0; i < faceCount; ++i) {
        const C3DFace* face = faces->ElementAt(i);
        if (face->IsOneFlagSet(FACE_INVALID)) continue;
        const CNormalFace* normalFace = normalFaces.ElementAt(i);
        int replaced = 0;
        if (!normalFace->IsValid()) {
            if (rebuildInvalid) replaced = face->GetSize();
        } else {
            int n = 0;
            const int* corners = normalFace->GetData(n);
            for (int k = 0; k < n; ++k) replaced += isNullAt(corners[k]);
        }
        // Follows the choices of repairFaces: a rebuilt quad and a triangle with one null corner
        // give 4 + 1 = 5 smoothed or 2 flat vectors. Sharing between faces can only lower the
        // smoothed number.
        if (replaced) extra += flat ? 1 : replaced;
    }
    if (extra > 0) repairFaces(geometry, mode, angle, extra, bad + nulls);

    if (nulls == 0) return;
    // A replaced null that a face the repair did not visit still names (one on a removed
    // geometry face) must survive the cleaning, or that face would name another vector.
    const int normalFaceCount = normalFaces.GetSize();
    for (int i = 0; i < normalFaceCount; ++i) {
        const CNormalFace* normalFace = normalFaces.ElementAt(i);
        if (!normalFace->IsValid()) continue;
        int m = 0;
        const int* corners = normalFace->GetData(m);
        for (int k = 0; k < m; ++k)
            if (C3DVector* v = vectors.ElementAt(corners[k])) v->SetFlags(kReplacedNull, 0);
    }
    Clean(geometry, nullptr, nullptr);
}

// The caller has made sure that the 3D face list exists, that the channel faces run parallel to it
// and that extra is above 0; none of this is tested again here.
void CSpecNormalChannel::repairFaces(CGeomInfo* geometry, UINT mode, float angle, long long extra, long long room) {
    C3DVectorList& vectors = *GetNormalVectorList();
    CNormalFaceList& normalFaces = *GetNormalFaceList();
    C3DFaceList* faces = geometry->GetSrc3DFaceList();
    const bool rebuildInvalid = (mode & GENERATE_REBUILD_INVALID) != 0;
    const bool flat = (mode & GENERATE_FLAT) != 0;
    const int faceCount = faces->GetSize();

    DeleteGraph();
    // Flat normals need neither the faces around the points nor a normal twice.
    CPointList* points = geometry->GetSrcPointList();
    const int pointCount = points && !flat ? points->GetSize() : 0;
    // smoothAt reads the faces around a point from this graph, so it must be built before the
    // loop.
    if (!flat) faces->InitPointToFaceGraph(geometry);
    // Mesh point -> the new vector every face around it shares; -1 when there is none.
    std::vector<int> sharedAt(size_t(pointCount), -1);
    std::unique_ptr<FaceNormalCache> faceNormals(flat ? nullptr : new FaceNormalCache(geometry, *faces));
    // Rounded to single precision as in InitNormalBreakFlag, so the same angle gives the same
    // cosine in both.
    const double cosine = double(float(std::cos(angle)));

    // Room for one new vector per invalid face and null vector; beyond it the list grows in
    // steps of a quarter of the most it can take, so that it moves a few times at most.
    int next = vectors.GetSize();
    // Vector indices are int, so next + most must stay within INT_MAX. With next 1000, extra 10000
    // and room 400, the list starts at size 1400 and grows in steps of 2500.
    const long long most = std::min<long long>(extra, INT_MAX - next);
    const int oldGrow = vectors.SetGrowFactor(int(std::max<long long>(1024, most / 4)));
    vectors.SetSize(next + int(std::max<long long>(1, std::min(most, room))));
    // Here next is the true number of vectors, while the list may be longer until it is trimmed at
    // the end. Growing can move the elements, so v must not lie in the list and no element pointer
    // may be held across a call.
    const auto append = [&](const C3DVector& v) {
        if (next == vectors.GetSize()) vectors.SetSize(next + 1);
        vectors.ElementAt(next)->Init(v.x, v.y, v.z);
        return next++;
    };
    // The unit sum of the face's normal and those of the faces around p within the angle;
    // shared when every face around p is within it.
    const auto smoothAt = [&](int face, int p, const C3DVector& nf, bool& shared) {
        C3DVector sum(nf.x, nf.y, nf.z);
        shared = true;
        int m = 0;
        const int* around = faces->GetFacesConnectedToPoint(p, m);
        for (int j = 0; j < m; ++j) {
            // The sum already starts with this face's own normal.
            if (around[j] == face) continue;
            const C3DVector ng = faceNormals->Get(around[j]);
            // With an angle of 60 degrees the limit is 0.5: a neighbour at 45 degrees (0.707)
            // joins the sum, one at 90 degrees (0) does not and makes the result private to this
            // face.
            if (nf.NormalizedDot(ng) >= cosine)
                sum += ng;
            else
                shared = false;
        }
        sum.Normalize();
        return sum;
    };

    for (int i = 0; i < faceCount; ++i) {
        const C3DFace* face = faces->ElementAt(i);
        if (face->IsOneFlagSet(FACE_INVALID)) continue;
        CNormalFace* normalFace = normalFaces.ElementAt(i);
        const int geometryCorners = face->GetSize();
        // Read before the flags are cleared below, since the face looks valid afterwards.
        const bool rebuild = !normalFace->IsValid();
        if (rebuild) {
            if (!rebuildInvalid) continue;
            normalFace->SetFlag(FACE_ANY_INVALID, 0);
            // Resizing makes the corners parallel to the geometry face again. Their values mean
            // nothing yet, so in a rebuilt face the loop below replaces each corner without a null
            // test.
            normalFace->SetSize(geometryCorners);
        }
        const int n = normalFace->GetSize();
        if (!rebuild) {
            bool anyNull = false;
            for (int k = 0; k < n && !anyNull; ++k) anyNull = isNullAt(normalFace->GetAt(k)) != 0;
            if (!anyNull) continue;
        }
        C3DVector nf;
        if (flat)
            face->GetNormal(geometry, nf);
        else
            nf = faceNormals->Get(i);
        // Stays -1 until a corner needs the flat normal; later corners reuse that vector, which
        // keeps to the one per face counted in extra.
        int flatIndex = -1;
        for (int k = 0; k < n; ++k) {
            const int old = normalFace->GetAt(k);
            if (!rebuild) {
                // A usable normal in a partly null face is kept.
                if (!isNullAt(old)) continue;
                if (C3DVector* v = vectors.ElementAt(old)) v->SetFlags(kReplacedNull, 1);
            }
            if (flat) {
                if (flatIndex < 0) flatIndex = append(nf);
                normalFace->SetAt(k, flatIndex);
                continue;
            }
            // A normal face may have more corners than its geometry face. Those have no mesh point
            // to smooth around and get the plain face normal.
            const int p = k < geometryCorners ? face->GetAt(k) : -1;
            const bool known = p >= 0 && p < pointCount;
            if (known && sharedAt[size_t(p)] >= 0) {
                normalFace->SetAt(k, sharedAt[size_t(p)]);
                continue;
            }
            bool shared = false;
            const int index = append(known ? smoothAt(i, p, nf, shared) : nf);
            normalFace->SetAt(k, index);
            // A vector that some face around p lies outside of is not offered to the others; the
            // next face there works out its own.
            if (known && shared) sharedAt[size_t(p)] = index;
        }
    }
    vectors.SetSize(next);
    // Gives memory back when the unused part exceeds an eighth: with 8000 vectors in use, when
    // more than 9000 are allocated.
    if (vectors.GetAllocSize() - next > next / 8) vectors.FreeExtra();
    vectors.SetGrowFactor(oldGrow);
    normalFaces.SetFlag(FACELIST_CHANGED, 1);
}

// ---------------------------------------------------------------- splits

int CSpecNormalChannel::IsNormalFrontier(CGeomInfo* geometry, float cosine, const C3DEdge& edge, int face1, int face2) {
    if (!CheckFaceCount(geometry)) return 0;
    CNormalFaceList& normalFaces = *GetNormalFaceList();
    const CNormalFace* n1 = normalFaces.ElementAt(face1);
    const CNormalFace* n2 = normalFaces.ElementAt(face2);
    CFaceList* faces = geometry ? geometry->GetSrcFaceList() : nullptr;
    if (!n1 || !n2 || !faces) return 1;
    // A removed face has no side to keep apart, so this comes before the test for a missing normal
    // on just one side.
    if (n1->IsOneFlagSet(FACE_INVALID) || n2->IsOneFlagSet(FACE_INVALID)) return 0;
    const bool invalid1 = n1->IsOneFlagSet(FACE_CHANNEL_INVALID) != 0;
    const bool invalid2 = n2->IsOneFlagSet(FACE_CHANNEL_INVALID) != 0;
    if (invalid1 != invalid2) return 1;
    if (invalid1) return 0;

    const CFace* g1 = faces->ElementAt(face1);
    const CFace* g2 = faces->ElementAt(face2);
    if (!g1 || !g2) return 1;
    const int a1 = g1->IsFacePoint(edge.a), b1 = g1->IsFacePoint(edge.b);
    const int a2 = g2->IsFacePoint(edge.a), b2 = g2->IsFacePoint(edge.b);
    if (a1 < 0 || b1 < 0 || a2 < 0 || b2 < 0) return 1;
    // A normal face whose corners do not follow its geometry face's cannot show a match.
    const int c1 = n1->GetSize(), c2 = n2->GetSize();
    // Corner positions found in the geometry faces are used as positions in the normal faces,
    // which needs equal sizes. It also means c1 and c2 are above 0 for the modulo below.
    if (c1 != g1->GetSize() || c2 != g2->GetSize()) return 1;

    // Across the edge: at both ends the two faces must agree.
    if (AreNormalsDifferent(n1->GetAt(a1), n2->GetAt(a2), cosine)) return 1;
    if (AreNormalsDifferent(n1->GetAt(b1), n2->GetAt(b2), cosine)) return 1;
    // The three consecutive corner pairs around the edge, inside each face.
    for (int j = 0; j < 3; ++j) {
        // Steps both positions together from one before to one after. In a quad with the edge at
        // corners 0 and 1 the pairs are (3, 0), (0, 1) and (1, 2); in a triangle they cover its
        // three sides. A bend inside either face thus counts as a frontier too.
        if (AreNormalsDifferent(n1->GetAt(positiveModulo(a1 - 1 + j, c1)), n1->GetAt(positiveModulo(b1 - 1 + j, c1)),
                                cosine))
            return 1;
        if (AreNormalsDifferent(n2->GetAt(positiveModulo(a2 - 1 + j, c2)), n2->GetAt(positiveModulo(b2 - 1 + j, c2)),
                                cosine))
            return 1;
    }
    return 0;
}

void CSpecNormalChannel::InitNormalBreakFlag(CGeomInfo* geometry, float angle, int clearPoints) {
    const float cosine = float(std::cos(angle));
    ComputeNormals(geometry);
    C3DVectorList& vectors = *GetNormalVectorList();
    // Old marks go before the early return, so a channel that cannot be tested has none. The mesh
    // points are cleared on request, which lets several channels add their breaks to the same
    // points.
    vectors.SetPointsFlags(POINT_NORMAL_BREAK, 0);
    CPointList* points = geometry ? geometry->GetSrcPointList() : nullptr;
    if (clearPoints && points) points->SetPointsFlags(POINT_NORMAL_BREAK, 0);
    C3DFaceList* faces = geometry ? geometry->GetSrc3DFaceList() : nullptr;
    if (!points || !faces || !CheckFaceCount(geometry)) return;

    const auto mark = [&](int p, int v) {
        if (CPt* point = static_cast<CPt*>(points->ElementAt(p))) point->SetFlag(POINT_NORMAL_BREAK, 1);
        if (C3DVector* vector = vectors.ElementAt(v)) vector->SetFlag(POINT_NORMAL_BREAK, 1);
    };

    // Around each point: a corner without a usable normal, or two normals apart.
    CreateGraph(geometry);
    const int pointCount = points->GetSize();
    for (int p = 0; p < pointCount; ++p) {
        int n = 0, uses = 0;
        const _ChannelConnectionInfo* entries = GetChannelPointsConnectedToPoint(p, n, uses);
        if (n == 0) continue;
        // Unequal counts already mean a split, so the normals need no comparing.
        bool split = n != uses;
        for (int k = 1; k < n && !split; ++k) split = AreNormalsDifferent(entries[k].value, entries[0].value, cosine) != 0;
        if (!split) continue;
        for (int k = 0; k < n; ++k) mark(p, entries[k].value);
    }
    DeleteGraph();

    // Along the sides of each face.
    CNormalFaceList& normalFaces = *GetNormalFaceList();
    // The pass above compares normals at one point and cannot see a bend within a face. Corner
    // normals (0, 0, 1) and (1, 0, 0) on one side have a dot of 0, so a 60 degree limit marks both
    // ends of that side.
    const int faceCount = std::min(faces->GetSize(), normalFaces.GetSize());
    for (int i = 0; i < faceCount; ++i) {
        const C3DFace* face = faces->ElementAt(i);
        if (face->IsOneFlagSet(FACE_INVALID)) continue;
        const CNormalFace* normalFace = normalFaces.ElementAt(i);
        if (normalFace->IsOneFlagSet(FACE_CHANNEL_INVALID)) continue;
        const int n = std::min(normalFace->GetSize(), face->GetSize());
        for (int k = 0; k < n; ++k) {
            // The last corner is paired with the first, which closes the outline.
            const int next = k + 1 < n ? k + 1 : 0;
            const int v = normalFace->GetAt(k), w = normalFace->GetAt(next);
            if (!AreNormalsDifferent(v, w, cosine)) continue;
            mark(face->GetAt(k), v);
            mark(face->GetAt(next), w);
        }
    }
}
