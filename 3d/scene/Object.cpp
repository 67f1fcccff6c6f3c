// The polygon object and the making of its lists.
#include "3d/scene/Object.h"

#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/PointList.h"
#include "3d/geometry/UVWChannel.h"

IMPLEMENT_SERIAL(C3DObject, C3DBaseObject, 1)

C3DObject::C3DObject() { m_kind = OBJECT_KIND_POLYGON; }

C3DObject::~C3DObject() = default;

int C3DObject::Init(int points, int faces, int cornersPerFace, int withUVW, int uvwPoints) {
    // The object owns what it held; nothing else may keep it.
    delete m_pFaceList;
    delete m_pPointList;
    m_pFaceList = new C3DFaceList(int(sizeof(C3DFace)));
    m_pPointList = new C3DPointList(int(sizeof(C3DPoint)));
    m_pFaceList->SetSize(faces, cornersPerFace, -1);
    m_pPointList->SetSize(points, -1);
    if (withUVW && uvwPoints) {
        CUVWChannel* channel = new CUVWChannel(CChannel::kNewID);
        channel->GetUVWPointList()->SetSize(uvwPoints, -1);
        channel->GetUVWFaceList()->SetSize(faces, cornersPerFace, -1);
        AddChannel(channel);
    }
    return 1;
}
