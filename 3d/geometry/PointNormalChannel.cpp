// Point-normal channel: smooth normals per mesh point within a smoothing angle, and the
// per-corner normals the viewer draws, preferring the mesh's specified normals.
#include "3d/geometry/PointNormalChannel.h"

#include <cmath>

#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/FaceNormalChannel.h"
#include "3d/geometry/GeomInfo.h"
#include "3d/geometry/UserNormalChannel.h"
#include "platform/core/Archive.h"

// Turns face normals into smooth shading normals in two stages. InitNormals averages, for each
// mesh point, the face normals that lie within the smoothing angle of the first one, and marks the
// faces it leaves out. PrepareSmoothing then stores the lists, the output vector and the cosine
// that the corner queries share, so it has to run before them. A query prefers a specified normal,
// then the point average, and on a marked face that departs too far from the average it builds a
// normal for that face alone. The vector goes to the output, while the return value tells its
// source.
IMPLEMENT_SERIAL(CPointNormalChannel, CChannel, 1)

CPointNormalChannel::CPointNormalChannel(UINT id) : CChannel(id) {
    SetType(CHANNEL_POINT_NORMAL);
    SetPointList(CHANNEL_POINT_NORMAL, new C3DVectorList, nullptr, 1);
    // Starting with the to-compute flag set lets the first InitNormals pass its guard.
    SetFlag(CHANNEL_COMPUTED | CHANNEL_TO_COMPUTE, 1);
}

CChannel* CPointNormalChannel::Copy(UINT flags) const {
    CPointNormalChannel* copy = new CPointNormalChannel(kNewID);
    copy->CopyFrom(*this, flags);
    return copy;
}

CChannel* CPointNormalChannel::InitFrom(UINT flags) const {
    return new CPointNormalChannel((flags & CHANNEL_COPY_KEEP_ID) ? GetChannelID() : kNewID);
}

int CPointNormalChannel::Clean(CGeomInfo*, CIntMap*, CIntMap*) {
    // Both index maps are ignored: rather than being renumbered, the normals are computed again
    // from the cleaned mesh by the next InitNormals.
    DeleteGraph();
    SetFlag(CHANNEL_TO_COMPUTE, 1);
    return 0;
}

int CPointNormalChannel::MatrixTransform(const C4x4Matrix& matrix) {
    return CFaceNormalChannel::RotateNormals(GetNormalVectorList(), matrix);
}

// ---------------------------------------------------------------- point normals

void CPointNormalChannel::InitNormals(CGeomInfo* geometry, float angle) {
    // Later calls end here whatever their angle; a new angle takes effect only once one of these
    // flags is set again.
    if (!IsOneFlagSet(CHANNEL_OUT_OF_DATE | CHANNEL_TO_COMPUTE)) return;
    SetFlag(CHANNEL_TO_COMPUTE, 0);
    SetFlag(CHANNEL_DERIVED, 1);

    C3DFaceList* faces = geometry ? geometry->GetSrc3DFaceList() : nullptr;
    // Without a channel set the face normals are computed for this call only.
    // Id 0: a scratch channel that never joins a set takes no id from the counter.
    CFaceNormalChannel local(0);
    CDependentChannels* channels = geometry ? geometry->GetSrcChannels() : nullptr;
    // faceNormals below refers into whichever channel is chosen, so local has to live until the
    // end of the function.
    CFaceNormalChannel* faceChannel = channels ? channels->GetFaceNormalChannel() : &local;
    faceChannel->InitNormals(geometry);
    const C3DVectorList& faceNormals = *faceChannel->GetNormalVectorList();
    // The angle is in radians, and a wider angle has a smaller cosine: 60 degrees, about 1.047,
    // gives 0.5.
    const float cosine = float(std::cos(angle));

    C3DPointList* points = geometry ? geometry->GetSrc3DPointList() : nullptr;
    if (!points || !faces) return;
    C3DVectorList& normals = *GetNormalVectorList();
    const int pointCount = points->GetSize();
    normals.SetSize(pointCount);
    faces->InitPointToFaceGraph(geometry);

    const int normalCount = faceNormals.GetSize();
    const auto normalOf = [&](int f) -> const C3DVector* {
        // The cast reaches the element array's const ElementAt, which the list's own non-const
        // version hides.
        return f < normalCount ? static_cast<const C3DVector*>(static_cast<const CElementArray&>(faceNormals).ElementAt(f))
                               : nullptr;
    };
    for (int p = 0; p < pointCount; ++p) {
        int m = 0;
        const int* around = faces->GetFacesConnectedToPoint(p, m);
        if (m == 0) continue;
        // Faces are compared with the first one around the point, not with each other or the
        // running sum. With a limit of 60 degrees, a face at 40 from it joins and one at 80 does
        // not.
        const C3DVector* reference = normalOf(around[0]);
        if (!reference) continue;
        C3DVector sum(reference->x, reference->y, reference->z);
        for (int j = 1; j < m; ++j) {
            C3DFace* face = faces->ElementAt(around[j]);
            const C3DVector* n = normalOf(around[j]);
            if (!face->IsValid() || !n) continue;
            if (double(cosine) > n->NormalizedDot(*reference)) {
                // The mark covers the whole face, not just this point, so
                // ComputeSmoothNormalByIndex tests each of its corners more closely.
                face->SetFlag(FACE_SMOOTH_BREAK, 1);
                continue;
            }
            sum += *n;
        }
        sum.Normalize();
        normals.ElementAt(p)->Init(sum.x, sum.y, sum.z);
    }
}

// ---------------------------------------------------------------- per-corner normals

void CPointNormalChannel::PrepareSmoothing(CGeomInfo* geometry, CSpecNormalChannel* specified,
                                           CFaceNormalChannel* faceNormals, C3DVector* output, float angle) {
    // The queries read through these pointers, so the lists and the output vector must outlive the
    // last query.
    m_pFaces = geometry ? geometry->GetSrc3DFaceList() : nullptr;
    m_pFaceNormals = faceNormals ? faceNormals->GetNormalVectorList() : nullptr;
    m_pSpecified = specified;
    m_pOutput = output;
    m_smoothCosine = float(std::cos(angle));
    // The specified normals have to be ready before the first query, because those read them
    // directly.
    if (specified) specified->ComputeNormals(geometry);
}

C3DVector CPointNormalChannel::faceNormal(int face) const {
    const C3DVector* n = m_pFaceNormals ? m_pFaceNormals->ElementAt(face) : nullptr;
    // Only the coordinates are passed on, without the stored vector's flags or bag; a face with no
    // normal gives a default vector.
    return n ? C3DVector(n->x, n->y, n->z) : C3DVector();
}

C3DVector CPointNormalChannel::pointNormal(int point) const {
    const C3DVector* n = GetNormalVectorList()->ElementAt(point);
    return n ? C3DVector(n->x, n->y, n->z) : C3DVector();
}

void CPointNormalChannel::smoothAroundPoint(int face, int point, const C3DVector& nf) {
    int m = 0;
    // Relies on the graph that InitNormals builds. Without faces or neighbours m stays 0 and the
    // point average is used.
    const int* around = m_pFaces ? m_pFaces->GetFacesConnectedToPoint(point, m) : nullptr;
    if (m == 0) {
        setOutput(pointNormal(point));
        return;
    }
    // The sum begins with the face's own normal, so the loop skips that face to avoid counting it
    // twice.
    C3DVector sum(nf.x, nf.y, nf.z);
    for (int j = 0; j < m; ++j) {
        const int g = around[j];
        if (g == face || !m_pFaces->ElementAt(g)->IsValid()) continue;
        const C3DVector ng = faceNormal(g);
        // Here the measure is this face, not the first around the point. At a cube corner with a
        // limit of 60 degrees, the neighbours' dot product of 0 is below 0.5, so the face keeps
        // its flat normal.
        if (nf.NormalizedDot(ng) >= double(m_smoothCosine)) sum += ng;
    }
    sum.Normalize();
    setOutput(sum);
}

UINT CPointNormalChannel::ComputeSmoothNormalByIndex(int face, int point) {
    if (!m_pOutput) return NORMAL_SMOOTHED;
    const C3DFace* f = m_pFaces ? m_pFaces->ElementAt(face) : nullptr;
    const C3DVector np = pointNormal(point);
    if (!f || !f->IsFlagSet(FACE_SMOOTH_BREAK)) {
        setOutput(np);
        return NORMAL_SMOOTHED;
    }
    const C3DVector nf = faceNormal(face);
    // A face marked because of one point may still agree with the average at another, and then
    // needs no sum of its own.
    if (nf.NormalizedDot(np) >= double(m_smoothCosine)) {
        setOutput(np);
        return NORMAL_SMOOTHED;
    }
    smoothAroundPoint(face, point, nf);
    return NORMAL_SMOOTHED;
}

UINT CPointNormalChannel::GetSmoothNormalByCorner(int face, int corner) {
    if (m_pSpecified && m_pOutput) {
        const CNormalFace* nface = m_pSpecified->GetNormalFaceList()->ElementAt(face);
        if (nface && !nface->IsOneFlagSet(FACE_CHANNEL_INVALID) && nface->GetSize() > 0) {
            // A corner past the end takes the first normal, so a normal face with a single entry
            // serves every corner.
            const int k = corner < nface->GetSize() ? corner : 0;
            const C3DVector* v = m_pSpecified->GetNormalVectorList()->ElementAt(nface->GetAt(k));
            // A null value means no normal was specified here, and the computed one is used
            // instead.
            if (v && !v->IsFlagSet(POINT_NULL_VALUE)) {
                setOutput(*v);
                return v->IsFlagSet(32) ? NORMAL_SPECIFIED_COMPUTED : NORMAL_SPECIFIED;
            }
        }
    }
    const C3DFace* f = m_pFaces ? m_pFaces->ElementAt(face) : nullptr;
    // Index -1 names no point, so the point lookup yields a default vector.
    if (!f || f->GetSize() == 0) return ComputeSmoothNormalByIndex(face, -1);
    const int k = corner < f->GetSize() ? corner : 0;
    return ComputeSmoothNormalByIndex(face, f->GetAt(k));
}

UINT CPointNormalChannel::GetSmoothNormalByIndex(int face, int point) {
    if (m_pSpecified && m_pOutput) {
        const CNormalFace* nface = m_pSpecified->GetNormalFaceList()->ElementAt(face);
        const C3DFace* f = m_pFaces ? m_pFaces->ElementAt(face) : nullptr;
        // Normal faces hold their own indices, so the point is first turned into a corner
        // position: point 12 in face (7, 12, 30) is position 1 and takes the second normal.
        const int position = f ? f->IsFacePoint(point) : -1;
        if (nface && !nface->IsOneFlagSet(FACE_CHANNEL_INVALID) && position >= 0 && nface->GetSize() > 0) {
            const int k = position < nface->GetSize() ? position : 0;
            const C3DVector* v = m_pSpecified->GetNormalVectorList()->ElementAt(nface->GetAt(k));
            if (v && !v->IsFlagSet(POINT_NULL_VALUE)) {
                setOutput(*v);
                // Unlike the corner query, this one returns a single code for specified normals,
                // whatever their flags.
                return NORMAL_SPECIFIED_BY_POINT;
            }
        }
    }
    return ComputeSmoothNormalByIndex(face, point);
}
