// The geometry bundle: sources taken from an object, a node or two lists, and the copies
// that hand an algorithm's results on as the next one's sources.
#include <gtest/gtest.h>

#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/GeomInfo.h"
#include "3d/geometry/PointList.h"
#include "3d/scene/BaseObject.h"
#include "3d/scene/SceneNode.h"

namespace {

TEST(GeomInfo, SourcesOfAnObjectAndOfANode) {
    C3DPointList* points = new C3DPointList;
    C3DFaceList* faces = new C3DFaceList;
    C3DBaseObject object(points, faces);
    const CGeomInfo fromObject(&object);
    EXPECT_EQ(fromObject.GetObject(), &object);
    EXPECT_EQ(fromObject.GetSrcPointList(), points);
    EXPECT_EQ(fromObject.GetSrc3DPointList(), points);
    EXPECT_EQ(fromObject.GetSrcFaceList(), faces);
    EXPECT_EQ(fromObject.GetSrc3DFaceList(), faces);
    EXPECT_EQ(fromObject.GetSrcChannels(), object.GetChannels());
    EXPECT_NE(fromObject.GetSrcChannels(), nullptr);
    EXPECT_EQ(fromObject.GetDstPointList(), nullptr);
    EXPECT_EQ(fromObject.GetNode(), nullptr);
    EXPECT_EQ(fromObject.GetScene(), nullptr);

    C3DSceneNode clone(&object, 0);  // a probe: never deletes the object
    const CGeomInfo fromNode(&clone);
    EXPECT_EQ(fromNode.GetNode(), &clone);
    EXPECT_EQ(fromNode.GetObject(), &object);
    EXPECT_EQ(fromNode.GetSrcFaceList(), faces);

    // An object without faces gives no source face list; a node without object none at all.
    C3DBaseObject bare;
    EXPECT_EQ(CGeomInfo(&bare).GetSrcFaceList(), nullptr);
    C3DSceneNode empty;
    const CGeomInfo fromEmpty(&empty);
    EXPECT_EQ(fromEmpty.GetObject(), nullptr);
    EXPECT_EQ(fromEmpty.GetSrcPointList(), nullptr);
}

TEST(GeomInfo, CopyModes) {
    C3DPointList srcPoints, dstPoints;
    C3DFaceList srcFaces, dstFaces;
    CDependentChannels srcChannels, dstChannels;
    C3DBaseObject object;
    CGeomInfo info(&object);
    info.SetPointList(&srcPoints, nullptr);
    info.SetFaceList(&srcFaces, &dstFaces);
    info.SetChannels(&srcChannels, &dstChannels);
    C3DScene* scene = reinterpret_cast<C3DScene*>(&object);  // carried, never read
    info.SetScene(scene);

    const CGeomInfo all = info.Copy(CGeomInfo::COPY_ALL);
    EXPECT_EQ(all.GetDstFaceList(), &dstFaces);
    EXPECT_EQ(all.GetDstChannels(), &dstChannels);
    EXPECT_EQ(all.GetScene(), scene);

    const CGeomInfo sources = info.Copy(CGeomInfo::COPY_SOURCES);
    EXPECT_EQ(sources.GetSrcFaceList(), &srcFaces);
    EXPECT_EQ(sources.GetDstFaceList(), nullptr);
    EXPECT_EQ(sources.GetDstChannels(), nullptr);
    EXPECT_EQ(sources.GetObject(), &object);

    // The results become the sources; where there is no result the source stays.
    const CGeomInfo results = info.Copy(CGeomInfo::COPY_RESULTS);
    EXPECT_EQ(results.GetSrcFaceList(), &dstFaces);
    EXPECT_EQ(results.GetSrcPointList(), &srcPoints);
    EXPECT_EQ(results.GetSrcChannels(), &dstChannels);
    EXPECT_EQ(results.GetDstFaceList(), nullptr);
    EXPECT_EQ(results.GetDstPointList(), nullptr);
    EXPECT_EQ(results.GetScene(), scene);
    EXPECT_EQ(info.Copy(static_cast<CGeomInfo::_CopyMode>(7)).GetSrcFaceList(), &dstFaces);

    info.SetPointList(&srcPoints, &dstPoints);
    EXPECT_EQ(info.Copy(CGeomInfo::COPY_RESULTS).GetSrc3DPointList(), &dstPoints);
}

TEST(GeomInfo, ChannelCount) {
    C3DPointList points;
    C3DFaceList faces;
    EXPECT_EQ(CGeomInfo(&faces, &points).GetChannelSize(), 0);
    EXPECT_EQ(CGeomInfo().GetChannelSize(), 0);
    C3DBaseObject object;
    EXPECT_EQ(CGeomInfo(&object).GetChannelSize(), 0);
}

}  // namespace
