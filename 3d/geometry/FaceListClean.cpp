// Face-list cleaning: repairs faces that repeat corners, removes the degenerate and invalid
// ones (compacting the list in order, with the map of old to new face indices), removes
// the points no face uses and renumbers the corners, and brings every channel into line.
#include <vector>

#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/GeomInfo.h"
#include "3d/geometry/PointList.h"

namespace {

// Channels whose faces follow the geometry corner for corner: texture coordinates, vertex
// colours and specified normals. A specified-normal face that kept a corner its geometry
// face lost would give every later corner the normal of the one before it.
constexpr UINT kRepairedChannelTypes = CHANNEL_UVW | CHANNEL_VC | CHANNEL_SPEC_NORMAL;

void markDegenerate(CFace* face, int index, const std::vector<CFaceList*>& channelFaces) {
    face->SetFlag(FACE_INVALID, 1);
    for (CFaceList* faces : channelFaces)
        if (CFace* channelFace = faces->ElementAt(index)) channelFace->SetFlag(FACE_INVALID, 1);
}

}  // namespace

void C3DFaceList::CleanPointsIndex(CGeomInfo* geometry) {
    std::vector<CFaceList*> channelFaces;
    if (CDependentChannels* channels = geometry ? geometry->GetSrcChannels() : nullptr) {
        // Faces of a channel that no longer runs parallel to these are not this face's.
        channels->InvalidateMismatched(geometry);
        for (int i = 0; i < channels->GetCount(); ++i) {
            const CChannel* channel = channels->GetChannelByIndex(i);
            if ((channel->GetType() & kRepairedChannelTypes) == 0 || channel->IsFlagSet(CHANNEL_OUT_OF_DATE)) continue;
            if (CFaceList* faces = channel->GetFaceList()) channelFaces.push_back(faces);
        }
    }

    for (int i = 0; i < GetSize(); ++i) {
        C3DFace* face = ElementAt(i);
        if (!face->IsValid()) continue;
        int c = face->GetSize();
        if (c == 3) {
            const int a = face->GetAt(0), b = face->GetAt(1), d = face->GetAt(2);
            if (a == b || b == d || a == d) markDegenerate(face, i, channelFaces);
            continue;
        }
        if (c > 3) {
            // A corner equal to the next one (a doubled corner) or to the one after (a
            // spike A, B, A) goes; the same position is tested again.
            for (int k = 0; k < c;) {
                const int corner = face->GetAt(k);
                if (corner != face->GetAt((k + 1) % c) && corner != face->GetAt((k + 2) % c)) {
                    ++k;
                    continue;
                }
                face->RemoveAt(k);
                --c;
                for (CFaceList* faces : channelFaces) {
                    CFace* channelFace = faces->ElementAt(i);
                    if (channelFace && channelFace->IsValid() && channelFace->GetSize() > k) channelFace->RemoveAt(k);
                }
            }
        }
        if (c < 3) markDegenerate(face, i, channelFaces);
    }
}

int C3DFaceList::Clean(CGeomInfo* geometry, int repairCorners, CIntMap* faceMap) {
    if (repairCorners) CleanPointsIndex(geometry);
    const int count = GetSize();
    int kept = 0;
    for (int i = 0; i < count; ++i)
        if (!static_cast<const CFace*>(CElementArray::ElementAt(i))->IsOneFlagSet(FACE_INVALID)) ++kept;
    if (faceMap) faceMap->Free();
    if (kept == count) return 0;

    SetFlag(FACELIST_CHANGED, 1);
    if (kept == 0) {
        RemoveAll();
        return 1;
    }
    if (faceMap) faceMap->InitHashTable(UINT(kept));

    int write = 0;
    for (int i = 0; i < count; ++i) {
        if (static_cast<const CFace*>(CElementArray::ElementAt(i))->IsOneFlagSet(FACE_INVALID)) continue;
        if (faceMap) faceMap->Insert(i, write);
        if (i != write) MoveFace(i, write);
        ++write;
    }
    SetSize(kept, 3);
    FreeExtra();
    return 1;
}

int C3DFaceList::Clean(CGeomInfo* geometry) {
    CIntMap faceMap;
    CIntMap pointMap;
    const int facesRemoved = Clean(geometry, 1, &faceMap);

    int pointsRemoved = 0;
    if (CPointList* points = geometry ? geometry->GetSrcPointList() : nullptr) {
        pointsRemoved = points->Clean(this, &pointMap);
        if (pointsRemoved) {
            UpdateIndex(&pointMap);
            points->SetFlag(POINTLIST_CHANGED, 1);
            // The corners now name other points: graphs built on the old numbers are stale.
            SetFlag(FACELIST_CHANGED, 1);
        }
    }
    if (facesRemoved) SetFlag(FACELIST_CHANGED, 1);

    if (CDependentChannels* channels = geometry ? geometry->GetSrcChannels() : nullptr)
        channels->CleanChannels(geometry, facesRemoved ? &faceMap : nullptr, pointsRemoved ? &pointMap : nullptr);

    // Either removal changes the object: its boxes and update bits follow this result.
    return facesRemoved || pointsRemoved ? 1 : 0;
}
