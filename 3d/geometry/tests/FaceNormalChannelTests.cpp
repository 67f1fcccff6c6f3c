// Face-normal channel: when the normals are computed, what invalid and degenerate faces
// get, transforms by the rotation part of a matrix, and the centre of a normal face.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "3d/geometry/FaceNormalChannel.h"
#include "3d/geometry/Matrix.h"
#include "3d/geometry/NormalFaceList.h"
#include "3d/geometry/tests/NormalFixtures.h"

using namespace geometry_test;

namespace {

// The channel stores one vector per face at the face's own index, so i is a face index and the
// result can be set against the expected normal of that face.
XYZ normalAt(const CFaceNormalChannel& channel, int i) { return xyz(*channel.GetNormalVectorList()->ElementAt(i)); }

}  // namespace

TEST(FaceNormalChannel, StartsComputedAndToBeComputed) {
    CFaceNormalChannel channel;
    EXPECT_EQ(channel.GetType(), UINT(CHANNEL_FACE_NORMAL));
    // A new channel already carries the to-compute flag, so its first InitNormals does the work
    // without a Clean before it.
    EXPECT_EQ(channel.GetFlags(), UINT(CHANNEL_COMPUTED | CHANNEL_TO_COMPUTE));
    EXPECT_EQ(channel.GetFaceList(), nullptr);
    EXPECT_EQ(channel.CanBeRecomputed(), 1);
}

TEST(FaceNormalChannel, ComputesOnlyWhenAskedAndCleanAsksAgain) {
    Solid cube(cubePoints(), cubeFaces());
    CFaceNormalChannel channel;
    // The flag is set on all six faces beforehand so that the loop below can show InitNormals
    // clearing it on the faces it computes.
    for (int i = 0; i < 6; ++i) cube.faces[i]->SetFlag(FACE_SMOOTH_BREAK, 1);
    channel.InitNormals(&cube.info);
    // Computing takes the to-compute flag away and adds the derived one. That missing flag is what
    // turns the next InitNormals into a no-op.
    EXPECT_EQ(channel.GetFlags(), UINT(CHANNEL_COMPUTED | CHANNEL_DERIVED));
    ASSERT_EQ(channel.GetNormalVectorList()->GetSize(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(near(normalAt(channel, i), cubeFaceNormals()[size_t(i)])) << i;
        EXPECT_FALSE(cube.faces[i]->IsFlagSet(FACE_SMOOTH_BREAK)) << i;
    }

    // The faces turn over; without flag 1 or 4 nothing is recomputed.
    cube.faces.FlipNormals();
    // The flipped face 0 now points to -z, but the channel still answers {0, 0, 1}: a change of
    // the faces does not reach the stored normals by itself.
    channel.InitNormals(&cube.info);
    EXPECT_TRUE(near(normalAt(channel, 0), {0, 0, 1}));
    // Clean returns 0 and sets the to-compute flag; the new normals appear with the InitNormals
    // that follows.
    EXPECT_EQ(channel.Clean(&cube.info, nullptr, nullptr), 0);
    EXPECT_TRUE(channel.IsFlagSet(CHANNEL_TO_COMPUTE));
    channel.InitNormals(&cube.info);
    EXPECT_TRUE(near(normalAt(channel, 0), {0, 0, -1}));
}

TEST(FaceNormalChannel, InvalidFacesKeepTheirEntryAndFlatFacesGetZero) {
    // Face 2 is invalid, face 3 has no area.
    Solid mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}}, {{0, 1, 2}, {0, 2, 1}, {0, 1, 2}, {0, 1, 3}});
    // Face 2 has the corners of face 0, so a computed normal would be {0, 0, 1}. The zero vector
    // found below therefore shows that the face was skipped.
    mesh.faces[2]->SetFlag(FACE_INVALID, 1);
    mesh.faces[2]->SetFlag(FACE_SMOOTH_BREAK, 1);
    CFaceNormalChannel channel;
    channel.InitNormals(&mesh.info);
    EXPECT_TRUE(near(normalAt(channel, 0), {0, 0, 1}));
    EXPECT_TRUE(near(normalAt(channel, 1), {0, 0, -1}));
    EXPECT_TRUE(near(normalAt(channel, 2), {0, 0, 0}));
    // A skipped face also keeps its smooth-break flag, unlike the computed faces of the cube.
    EXPECT_TRUE(mesh.faces[2]->IsFlagSet(FACE_SMOOTH_BREAK));
    // Points 0, 1 and 3 lie on the x axis at 0, 1 and 2, so the cross product of the sides is
    // zero. The result has to stay a zero vector and not become a division by zero length.
    EXPECT_TRUE(near(normalAt(channel, 3), {0, 0, 0}));

    // A recomputation leaves what an invalid face held.
    channel.GetNormalVectorList()->ElementAt(2)->Init(0.5f, 0.5f, 0.5f);
    // Setting the flag directly is enough to ask for a recomputation.
    channel.SetFlag(CHANNEL_TO_COMPUTE, 1);
    channel.InitNormals(&mesh.info);
    EXPECT_TRUE(near(normalAt(channel, 2), {0.5f, 0.5f, 0.5f}));
}

TEST(FaceNormalChannel, TransformsTurnTheNormalsOnly) {
    // A quarter turn about z taking x to y, scaled by 2.
    const float turnValues[16] = {0, -2, 0, 0, 2, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    // The rows send (1, 0, 0) to (0, 2, 0). The expected {0, 1, 0} shows that the scale is taken
    // out and the normal keeps unit length.
    const C4x4Matrix scaledTurn(turnValues, 0);
    C4x4Matrix shift(1);
    shift.InitTranslation(5, 0, 0);
    struct Case {
        const char* name;
        C4x4Matrix matrix;
        int result;
        XYZ expected;
    };
    // The result tells whether the matrix differs from the identity, not whether a vector changed:
    // the translation gives 1 although the normal stays {1, 0, 0}.
    const Case cases[] = {{"identity", C4x4Matrix(1), 0, {1, 0, 0}},
                          {"turn and scale", scaledTurn, 1, {0, 1, 0}},
                          {"translation", shift, 1, {1, 0, 0}}};
    for (const Case& c : cases) {
        CFaceNormalChannel channel;
        channel.GetNormalVectorList()->SetSize(1);
        channel.GetNormalVectorList()->ElementAt(0)->Init(1.0f, 0.0f, 0.0f);
        EXPECT_EQ(channel.MatrixTransform(c.matrix), c.result) << c.name;
        EXPECT_TRUE(near(normalAt(channel, 0), c.expected)) << c.name;
    }
}

TEST(FaceNormalChannel, CopiesAndEmptyChannelsChooseTheirIds) {
    CFaceNormalChannel channel;
    channel.GetNormalVectorList()->SetSize(3);
    const UINT id = channel.GetChannelID();
    std::unique_ptr<CChannel> same(channel.Copy(CHANNEL_COPY_KEEP_ID));
    std::unique_ptr<CChannel> other(channel.Copy(0));
    // InitFrom keeps the kind and, with this flag, the id, but starts without vectors, where Copy
    // brings all three along.
    std::unique_ptr<CChannel> empty(channel.InitFrom(CHANNEL_COPY_KEEP_ID));
    ASSERT_TRUE(same->IsKindOf(RUNTIME_CLASS(CFaceNormalChannel)));
    EXPECT_EQ(same->GetChannelID(), id);
    EXPECT_EQ(same->GetPointList()->GetSize(), 3);
    EXPECT_NE(other->GetChannelID(), id);
    EXPECT_EQ(empty->GetChannelID(), id);
    EXPECT_EQ(empty->GetPointList()->GetSize(), 0);
}

TEST(NormalFace, CentreIsTheMeanOfItsVectors) {
    C3DVectorList normals;
    normals.SetSize(2);
    normals[0]->Init(1.0f, 0.0f, 0.0f);
    normals[1]->Init(0.0f, 1.0f, 0.0f);
    CNormalFaceList faces;
    buildFaces(faces, {{0, 1}});
    // The normals stand where a geometry face has its points, so the corners 0 and 1 index into
    // the vector list.
    CGeomInfo info(&faces, &normals);
    C4DPoint centre;
    // The mean of (1, 0, 0) and (0, 1, 0) is (0.5, 0.5, 0); it is not brought back to unit length.
    faces[0]->GetCenter(info, centre);
    ASSERT_EQ(centre.GetCount(), 3);
    EXPECT_FLOAT_EQ(centre[0], 0.5f);
    EXPECT_FLOAT_EQ(centre[1], 0.5f);
    EXPECT_FLOAT_EQ(centre[2], 0.0f);
}
