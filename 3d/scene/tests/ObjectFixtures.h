#pragma once
// Helpers of the object tests: objects built from point and corner tables, texture
// channels over them, and the pieces of hand-written object records.
#include <array>
#include <string>
#include <vector>

#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/PointList.h"
#include "3d/geometry/UVWChannel.h"
#include "3d/geometry/tests/ArchiveBytes.h"
#include "3d/geometry/tests/ChannelFixtures.h"
#include "3d/geometry/tests/FaceFixtures.h"
#include "3d/scene/Object.h"

namespace scene_test {

using geometry_test::Bytes;
using geometry_test::Corners;
using geometry_test::UVW;
using XYZ = std::array<float, 3>;

// Fresh lists of the given points and faces (materials by face, 0 when not given) into the
// object; the object owns them.
inline void fillObject(C3DBaseObject& object, const std::vector<XYZ>& points, const std::vector<Corners>& faces,
                       const std::vector<UINT>& materials = {}) {
    C3DPointList* list = new C3DPointList;
    list->SetSize(int(points.size()));
    for (size_t i = 0; i < points.size(); ++i) {
        C3DPoint* p = list->ElementAt(int(i));
        p->x = points[i][0];
        p->y = points[i][1];
        p->z = points[i][2];
    }
    C3DFaceList* faceList = new C3DFaceList;
    geometry_test::buildFaces(*faceList, faces, 4);
    for (size_t i = 0; i < materials.size() && i < faces.size(); ++i) faceList->ElementAt(int(i))->SetMaterialID(materials[i]);
    object.SetPointList(list);
    object.SetFaceList(faceList);
}

// A texture channel with the given values and corners, appended to the object; its id.
inline UINT addUVW(C3DBaseObject& object, const std::vector<UVW>& values, const std::vector<Corners>& faces,
                   UINT flags = 0) {
    CUVWChannel* channel = new CUVWChannel;
    geometry_test::fillUVW(*channel, values, faces);
    channel->SetFlag(flags, 1);
    object.AddChannel(channel);
    return channel->GetChannelID();
}

inline std::vector<Corners> allFaces(const C3DBaseObject& object) {
    std::vector<Corners> out;
    C3DFaceList* faces = object.GetFaceList();
    for (int i = 0; faces && i < faces->GetSize(); ++i) out.push_back(geometry_test::cornersOf(faces->ElementAt(i)));
    return out;
}

inline XYZ pointOf(const C3DBaseObject& object, int i) {
    const C3DPoint* p = object.GetPointList()->ElementAt(i);
    return {p->x, p->y, p->z};
}

// The record of a 3D face list of the given faces: flags 0 and the given materials.
inline Bytes faceList3DRecord(const std::vector<Corners>& faces, const std::vector<UINT>& materials) {
    Bytes b;
    b.u16(std::uint16_t(faces.size())).u32(56).i32(0);
    for (size_t i = 0; i < faces.size(); ++i) b.u32(0).u32(i < materials.size() ? materials[i] : 0);
    return appendCornerPool(b, faces);
}

// The record of a 3D point list: count, element size 40, growth step, flags and x, y, z.
inline Bytes pointList3DRecord(const std::vector<XYZ>& points, int grow = 0) {
    Bytes b;
    b.u16(std::uint16_t(points.size())).u32(40).i32(grow);
    for (const XYZ& p : points) b.u32(0).f32(p[0]).f32(p[1]).f32(p[2]);
    return b;
}

// An empty property-bag archive.
inline Bytes& emptyBag(Bytes& b) { return b.u32('CUS4').u32(0); }

}  // namespace scene_test
