// Face-normal channel: one Newell normal per geometry face, recomputed on demand.
#include "3d/geometry/FaceNormalChannel.h"

#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/GeomInfo.h"
#include "3d/geometry/Matrix.h"
#include "platform/core/Archive.h"

// Holds face normals as derived data that is filled lazily. The constructor and Clean raise the
// to-compute flag, and InitNormals does its work only when a flag asks for it, so callers run it
// before they read the list. A transform turns the stored normals in place through RotateNormals,
// which is static so that other normal channels can share it.
IMPLEMENT_SERIAL(CFaceNormalChannel, CChannel, 1)

CFaceNormalChannel::CFaceNormalChannel(UINT id) : CChannel(id) {
    SetType(CHANNEL_FACE_NORMAL);
    SetPointList(CHANNEL_FACE_NORMAL, new C3DVectorList, nullptr, 1);
    SetFlag(CHANNEL_COMPUTED | CHANNEL_TO_COMPUTE, 1);
}

CChannel* CFaceNormalChannel::Copy(UINT flags) const {
    CFaceNormalChannel* copy = new CFaceNormalChannel(kNewID);
    copy->CopyFrom(*this, flags);
    return copy;
}

CChannel* CFaceNormalChannel::InitFrom(UINT flags) const {
    // Nothing but the id can carry over; the new channel starts flagged, so its normals come from
    // its own geometry.
    return new CFaceNormalChannel((flags & CHANNEL_COPY_KEEP_ID) ? GetChannelID() : kNewID);
}

int CFaceNormalChannel::Clean(CGeomInfo*, CIntMap*, CIntMap*) {
    DeleteGraph();
    SetFlag(CHANNEL_TO_COMPUTE, 1);
    return 0;
}

void CFaceNormalChannel::InitNormals(CGeomInfo* geometry) {
    if (!IsOneFlagSet(CHANNEL_OUT_OF_DATE | CHANNEL_TO_COMPUTE)) return;
    SetFlag(CHANNEL_TO_COMPUTE, 0);
    SetFlag(CHANNEL_DERIVED, 1);
    C3DFaceList* faces = geometry ? geometry->GetSrc3DFaceList() : nullptr;
    if (!faces) return;

    C3DVectorList* normals = GetNormalVectorList();
    const int count = faces->GetSize();
    // Sized before the loop because entry i is written by face index; skipping an invalid face
    // must not shift later entries.
    normals->SetSize(count);
    for (int i = 0; i < count; ++i) {
        C3DFace* face = faces->ElementAt(i);
        if (!face->IsValid()) continue;
        // The point normals set the mark afresh from these normals.
        face->SetFlag(FACE_SMOOTH_BREAK, 0);
        face->GetNormal(geometry, *normals->ElementAt(i));
    }
}

int CFaceNormalChannel::MatrixTransform(const C4x4Matrix& matrix) { return RotateNormals(GetNormalVectorList(), matrix); }

int CFaceNormalChannel::RotateNormals(C3DVectorList* normals, const C4x4Matrix& matrix) {
    if (matrix.IsIdentity()) return 0;
    // Works on a copy because the vector product adds the translation and a scale would change the
    // normals' length.
    C4x4Matrix rotation(matrix);
    rotation.NoScale();
    rotation.NoTranslation();
    if (normals) normals->MatrixTransform(rotation);
    return 1;
}
