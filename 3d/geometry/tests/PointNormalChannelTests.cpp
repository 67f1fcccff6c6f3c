// Point-normal channel: smooth point normals within a smoothing angle, the faces left out
// of them, and the per-corner normals with and without specified normals.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "3d/geometry/FaceNormalChannel.h"
#include "3d/geometry/Matrix.h"
#include "3d/geometry/PointNormalChannel.h"
#include "3d/geometry/UserNormalChannel.h"
#include "3d/geometry/tests/NormalFixtures.h"

using namespace geometry_test;

namespace {

const float kDegree = float(std::acos(-1.0) / 180);

XYZ pointNormal(const CPointNormalChannel& channel, int p) { return xyz(*channel.GetNormalVectorList()->ElementAt(p)); }

}  // namespace

TEST(PointNormalChannel, CubeAtThirtyDegreesTakesTheFirstFaceAndMarksTheOthers) {
    Solid cube(cubePoints(), cubeFaces());
    CPointNormalChannel channel;
    channel.InitNormals(&cube.info, 30 * kDegree);
    EXPECT_TRUE(channel.IsFlagSet(CHANNEL_DERIVED));
    EXPECT_FALSE(channel.IsFlagSet(CHANNEL_TO_COMPUTE));
    // The face normals were made in the object's channel set.
    EXPECT_NE(cube.channels.GetChannelByIndex(0, CHANNEL_FACE_NORMAL, 1), nullptr);

    // Points 0..3 lie first on face 1 (-z), points 4..7 on face 0 (+z); every other face
    // meets them at 90 degrees.
    for (int p = 0; p < 8; ++p) EXPECT_TRUE(near(pointNormal(channel, p), {0, 0, p < 4 ? -1.0f : 1.0f})) << p;
    for (int f = 0; f < 6; ++f) EXPECT_EQ(cube.faces[f]->IsFlagSet(FACE_SMOOTH_BREAK), f >= 2 ? 1 : 0) << f;

    // A marked face at one of its corners keeps its own normal.
    C3DVector out;
    channel.PrepareSmoothing(&cube.info, nullptr, cube.channels.GetFaceNormalChannel(), &out, 30 * kDegree);
    struct Case {
        int face, point;
        XYZ expected;
    };
    const Case cases[] = {{2, 1, {1, 0, 0}}, {5, 0, {0, -1, 0}}, {0, 7, {0, 0, 1}}, {1, 3, {0, 0, -1}}};
    for (const Case& c : cases) {
        EXPECT_EQ(channel.ComputeSmoothNormalByIndex(c.face, c.point), UINT(NORMAL_SMOOTHED));
        EXPECT_TRUE(near(xyz(out), c.expected)) << c.face << " at " << c.point;
    }
}

TEST(PointNormalChannel, WideAngleAveragesTheCubeCorners) {
    Solid cube(cubePoints(), cubeFaces());
    CPointNormalChannel channel;
    channel.InitNormals(&cube.info, 100 * kDegree);
    const float third = 1.0f / std::sqrt(3.0f);
    EXPECT_TRUE(near(pointNormal(channel, 7), {third, third, third}));
    EXPECT_TRUE(near(pointNormal(channel, 0), {-third, -third, -third}));
    for (int f = 0; f < 6; ++f) EXPECT_FALSE(cube.faces[f]->IsFlagSet(FACE_SMOOTH_BREAK)) << f;
}

TEST(PointNormalChannel, FlatGridKeepsTheFaceNormalEverywhere) {
    // A bundle without a channel set: the face normals are made for the call only.
    Solid grid(gridPoints(3, 2), gridFaces(3, 2));
    CGeomInfo bare(&grid.faces, &grid.points);
    CPointNormalChannel channel;
    channel.InitNormals(&bare, 0.0f);
    EXPECT_EQ(grid.channels.GetCount(), 0);
    for (int p = 0; p < grid.points.GetSize(); ++p) EXPECT_TRUE(near(pointNormal(channel, p), {0, 0, 1})) << p;
    for (int f = 0; f < grid.faces.GetSize(); ++f) EXPECT_FALSE(grid.faces[f]->IsFlagSet(FACE_SMOOTH_BREAK)) << f;
}

TEST(PointNormalChannel, NothingHappensUnlessAskedToCompute) {
    Solid grid(gridPoints(1, 1), gridFaces(1, 1));
    CPointNormalChannel channel;
    channel.SetFlag(CHANNEL_TO_COMPUTE, 0);
    channel.InitNormals(&grid.info, 0.5f);
    EXPECT_EQ(channel.GetNormalVectorList()->GetSize(), 0);
    EXPECT_FALSE(channel.IsFlagSet(CHANNEL_DERIVED));
    EXPECT_EQ(grid.channels.GetCount(), 0);
}

TEST(PointNormalChannel, CornersPreferTheSpecifiedNormals) {
    // One quad (points 0, 1, 3, 2 in the plane z = 0); its specified corners name an
    // explicit normal, a computed one (to be made from the face), a null one and the first
    // again.
    Solid quad(gridPoints(1, 1), gridFaces(1, 1));
    CPointNormalChannel points;
    points.InitNormals(&quad.info, 0.5f);
    CSpecNormalChannel specified;
    fillNormals(specified, {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}}, {{0, 1, 2, 0}}, {0, 32, POINT_NULL_VALUE});
    C3DVector out;
    points.PrepareSmoothing(&quad.info, &specified, quad.channels.GetFaceNormalChannel(), &out, 0.5f);

    struct Case {
        const char* name;
        bool byCorner;
        int at;
        UINT result;
        XYZ expected;
    };
    const Case cases[] = {
        {"explicit corner", true, 0, NORMAL_SPECIFIED, {1, 0, 0}},
        {"computed corner", true, 1, NORMAL_SPECIFIED_COMPUTED, {0, 0, 1}},
        {"null corner falls back", true, 2, NORMAL_SMOOTHED, {0, 0, 1}},
        {"corner beyond the face", true, 7, NORMAL_SPECIFIED, {1, 0, 0}},
        {"point of a computed corner", false, 1, NORMAL_SPECIFIED_BY_POINT, {0, 0, 1}},
        {"point of a null corner", false, 3, NORMAL_SMOOTHED, {0, 0, 1}},
        {"point not on the face", false, 9, NORMAL_SMOOTHED, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        out.Init(9.0f, 9.0f, 9.0f);
        const UINT result = c.byCorner ? points.GetSmoothNormalByCorner(0, c.at) : points.GetSmoothNormalByIndex(0, c.at);
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_TRUE(near(xyz(out), c.expected)) << c.name;
    }

    // An invalid normal face is passed over.
    specified.GetNormalFaceList()->ElementAt(0)->SetFlag(FACE_CHANNEL_INVALID, 1);
    EXPECT_EQ(points.GetSmoothNormalByCorner(0, 0), UINT(NORMAL_SMOOTHED));
    EXPECT_TRUE(near(xyz(out), {0, 0, 1}));
}

TEST(PointNormalChannel, TransformsAndCopies) {
    CPointNormalChannel channel;
    channel.GetNormalVectorList()->SetSize(1);
    channel.GetNormalVectorList()->ElementAt(0)->Init(1.0f, 0.0f, 0.0f);
    // A quarter turn about z taking x to y.
    const float turnValues[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const C4x4Matrix turn(turnValues, 0);
    EXPECT_EQ(channel.MatrixTransform(C4x4Matrix(1)), 0);
    EXPECT_EQ(channel.MatrixTransform(turn), 1);
    EXPECT_TRUE(near(pointNormal(channel, 0), {0, 1, 0}));
    EXPECT_EQ(channel.Clean(nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(channel.IsFlagSet(CHANNEL_TO_COMPUTE));

    std::unique_ptr<CChannel> copy(channel.Copy(CHANNEL_COPY_KEEP_ID));
    ASSERT_TRUE(copy->IsKindOf(RUNTIME_CLASS(CPointNormalChannel)));
    EXPECT_EQ(copy->GetChannelID(), channel.GetChannelID());
    EXPECT_EQ(copy->GetPointList()->GetSize(), 1);
    std::unique_ptr<CChannel> empty(channel.InitFrom(0));
    EXPECT_NE(empty->GetChannelID(), channel.GetChannelID());
    EXPECT_EQ(empty->GetPointList()->GetSize(), 0);
}
