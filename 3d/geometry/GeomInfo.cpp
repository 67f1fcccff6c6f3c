// The geometry bundle handed to every geometry algorithm.
#include "3d/geometry/GeomInfo.h"

#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/NormalFaceList.h"
#include "3d/geometry/PointList.h"
#include "3d/geometry/UVWFaceList.h"
#include "3d/geometry/UVWPointList.h"
#include "3d/geometry/VCFaceList.h"
#include "3d/geometry/VCPointList.h"
#include "3d/scene/BaseObject.h"
#include "3d/scene/SceneNode.h"
#include "platform/core/Exceptions.h"

namespace {

// Channel i of the source set and its twin at i in the destination set; both sets and both
// channels must be there.
void channelPairAt(const CDependentChannels* sources, const CDependentChannels* destinations, int i,
                   const CChannel*& from, const CChannel*& to) {
    // Both sets are tested before either is indexed, so a bundle without destinations fails here
    // and not inside the lookup.
    if (!sources || !destinations) AfxThrowInvalidArgException();
    from = sources->GetChannelByIndex(i);
    to = destinations->GetChannelByIndex(i);
    if (!from || !to) AfxThrowInvalidArgException();
}

}  // namespace

CGeomInfo::CGeomInfo(C3DSceneNode* node) : m_pNode(node) {
    // A null node leaves all sources null. The scene is not taken from the node; it stays null
    // until SetScene is called.
    TakeSourcesOf(node ? node->GetObject(0) : nullptr);
}

CGeomInfo::CGeomInfo(C3DBaseObject* object) {
    TakeSourcesOf(object);
}

CGeomInfo::CGeomInfo(CFaceList* faces, CPointList* points) : m_pSrcPoints(points), m_pSrcFaces(faces) {}

// Borrows the object's own lists, so an algorithm that changes a source changes the object itself.
// Destinations are not touched and stay null until the caller sets them.
void CGeomInfo::TakeSourcesOf(C3DBaseObject* object) {
    m_pObject = object;
    if (!object) return;
    m_pSrcPoints = object->GetPointList();
    m_pSrcFaces = object->GetFaceList();
    m_pSrcChannels = object->GetChannels();
}

// COPY_RESULTS lets one operation follow another: the second reads what the first wrote. With
// points P0 to P1 and faces F0 without a destination, the copy has sources P1 and F0 and no
// destinations.
CGeomInfo CGeomInfo::Copy(_CopyMode mode) const {
    CGeomInfo copy(*this);
    if (mode == COPY_ALL) return copy;
    if (mode != COPY_SOURCES) {
        // Each kind is replaced on its own, so a step that produced only new points still passes
        // on the old faces and channels.
        if (m_pDstPoints) copy.m_pSrcPoints = m_pDstPoints;
        if (m_pDstFaces) copy.m_pSrcFaces = m_pDstFaces;
        if (m_pDstChannels) copy.m_pSrcChannels = m_pDstChannels;
    }
    // Cleared so that the next step cannot write into the lists it now reads; its caller must set
    // new destinations.
    copy.m_pDstPoints = nullptr;
    copy.m_pDstFaces = nullptr;
    copy.m_pDstChannels = nullptr;
    return copy;
}

// The casts are defined here because a static_cast down to a list class needs the full class,
// which the header only declares. A wrong list type is not detected, so the caller must know what
// it stored.
C3DPointList* CGeomInfo::GetSrc3DPointList() const { return static_cast<C3DPointList*>(m_pSrcPoints); }
C3DPointList* CGeomInfo::GetDst3DPointList() const { return static_cast<C3DPointList*>(m_pDstPoints); }
C3DFaceList* CGeomInfo::GetSrc3DFaceList() const { return static_cast<C3DFaceList*>(m_pSrcFaces); }
C3DFaceList* CGeomInfo::GetDst3DFaceList() const { return static_cast<C3DFaceList*>(m_pDstFaces); }

// These read the same two source and two destination fields as the 3D forms. To work on a channel,
// its lists are first put in place with SetPointList and SetFaceList; CNormalFace::GetCenter, for
// example, expects the normals where geometry points would otherwise be.
CUVWPointList* CGeomInfo::GetSrcUVWPointList() const { return static_cast<CUVWPointList*>(m_pSrcPoints); }
CUVWPointList* CGeomInfo::GetDstUVWPointList() const { return static_cast<CUVWPointList*>(m_pDstPoints); }
CUVWFaceList* CGeomInfo::GetSrcUVWFaceList() const { return static_cast<CUVWFaceList*>(m_pSrcFaces); }
CUVWFaceList* CGeomInfo::GetDstUVWFaceList() const { return static_cast<CUVWFaceList*>(m_pDstFaces); }
CVCPointList* CGeomInfo::GetSrcVCPointList() const { return static_cast<CVCPointList*>(m_pSrcPoints); }
CVCPointList* CGeomInfo::GetDstVCPointList() const { return static_cast<CVCPointList*>(m_pDstPoints); }
CVCFaceList* CGeomInfo::GetSrcVCFaceList() const { return static_cast<CVCFaceList*>(m_pSrcFaces); }
CVCFaceList* CGeomInfo::GetDstVCFaceList() const { return static_cast<CVCFaceList*>(m_pDstFaces); }
C3DVectorList* CGeomInfo::GetSrcNormalPointList() const { return static_cast<C3DVectorList*>(m_pSrcPoints); }
C3DVectorList* CGeomInfo::GetDstNormalPointList() const { return static_cast<C3DVectorList*>(m_pDstPoints); }
CNormalFaceList* CGeomInfo::GetSrcNormalFaceList() const { return static_cast<CNormalFaceList*>(m_pSrcFaces); }
CNormalFaceList* CGeomInfo::GetDstNormalFaceList() const { return static_cast<CNormalFaceList*>(m_pDstFaces); }

int CGeomInfo::GetChannelSize() const {
    return m_pSrcChannels ? static_cast<int>(m_pSrcChannels->GetSize()) : 0;
}

// The pair is resolved before either reference is assigned, so both keep their values when the
// lookup throws. The lists are passed on without a null test, since a channel such as
// CFaceNormalChannel has no face list.
void CGeomInfo::GetChannelFaceList(int i, CFaceList*& source, CFaceList*& destination) const {
    const CChannel *from = nullptr, *to = nullptr;
    channelPairAt(m_pSrcChannels, m_pDstChannels, i, from, to);
    source = from->GetFaceList();
    destination = to->GetFaceList();
}

void CGeomInfo::GetChannelPointList(int i, CPointList*& source, CPointList*& destination) const {
    const CChannel *from = nullptr, *to = nullptr;
    channelPairAt(m_pSrcChannels, m_pDstChannels, i, from, to);
    source = from->GetPointList();
    destination = to->GetPointList();
}
