// Face-list triangulation: the selected polygons become triangles in place, the others are
// copied, and every channel's faces follow with the values of the same corners.
#include <gtest/gtest.h>

#include <vector>

#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/GeomInfo.h"
#include "3d/geometry/PointList.h"
#include "3d/geometry/UserNormalChannel.h"
#include "3d/geometry/UVWChannel.h"
#include "3d/geometry/tests/ChannelFixtures.h"
#include "3d/geometry/tests/FaceFixtures.h"
#include "3d/geometry/tests/NormalFixtures.h"

namespace {

using geometry_test::Corners;
using geometry_test::cornersOf;
using geometry_test::XYZ;

// A quad (points 0-3) and a pentagon (points 4-8) side by side in z = 0, with a texture and
// a specified-normal channel whose corner k of face i holds value 10 * i + k, copied into
// a destination set as the scene object does.
struct PolygonMesh {
    PolygonMesh(const std::vector<Corners>& faces)
        : solid({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {3, 0, 0}, {3.5f, 1, 0}, {2.5f, 2, 0}, {1.5f, 1, 0}},
                faces) {
        std::vector<Corners> values;
        for (size_t i = 0; i < faces.size(); ++i) {
            Corners c;
            for (size_t k = 0; k < faces[i].size(); ++k) c.push_back(int(10 * i + k));
            values.push_back(c);
        }
        const int count = int(10 * faces.size());
        uv = new CUVWChannel;
        geometry_test::fillUVW(*uv, std::vector<geometry_test::UVW>(size_t(count)), values);
        normals = new CSpecNormalChannel;
        geometry_test::fillNormals(*normals, std::vector<XYZ>(size_t(count), {0, 0, 1}), values);
        solid.channels.AddChannel(uv);
        solid.channels.AddChannel(normals);
        channels.CopyChannels(solid.channels, int(CHANNEL_ALL_TYPES), CHANNEL_COPY_KEEP_ID);
        solid.info.SetFaceList(&solid.faces, &destination);
        solid.info.SetChannels(&solid.channels, &channels);
    }
    int Triangulate(UINT bits, int selection) {
        return solid.faces.Triangulate(&solid.info, static_cast<_FACE_PROPERTIES>(bits), selection);
    }
    CFaceList* channelFaces(int i) { return channels.GetChannelByIndex(i)->GetFaceList(); }

    // Every output face i of source face `from`: each channel corner holds the value of a
    // source corner that has the same point, 10 * from + (that corner's position).
    void expectChannelsFollow(int i, int from) {
        const Corners source = cornersOf(solid.faces.ElementAt(from));
        const Corners corners = cornersOf(destination.ElementAt(i));
        for (int c = 0; c < 2; ++c) {
            const Corners values = cornersOf(channelFaces(c)->ElementAt(i));
            ASSERT_EQ(values.size(), corners.size()) << "face " << i << " channel " << c;
            for (size_t k = 0; k < corners.size(); ++k) {
                const int position = values[k] - 10 * from;
                ASSERT_TRUE(position >= 0 && position < int(source.size())) << "face " << i << " channel " << c;
                EXPECT_EQ(source[size_t(position)], corners[k]) << "face " << i << " channel " << c << " corner " << k;
            }
        }
    }

    geometry_test::Solid solid;
    CUVWChannel* uv;
    CSpecNormalChannel* normals;
    C3DFaceList destination;
    CDependentChannels channels;
};

TEST(FaceListTriangulate, AQuadAndAPentagonGiveFiveTrianglesWithTheirChannels) {
    PolygonMesh mesh({{0, 1, 2, 3}, {4, 5, 6, 7, 8}});
    mesh.solid.faces.ElementAt(1)->SetMaterialID(4);
    ASSERT_EQ(mesh.Triangulate(0, 1), 5);
    ASSERT_EQ(mesh.destination.GetSize(), 5);
    for (int c = 0; c < 2; ++c) EXPECT_EQ(mesh.channelFaces(c)->GetSize(), 5) << c;
    EXPECT_TRUE(mesh.destination.IsFlagSet(FACELIST_CHANGED));
    for (int i = 0; i < 5; ++i) {
        const int from = i < 2 ? 0 : 1;  // the quad's triangles first
        EXPECT_EQ(mesh.destination.ElementAt(i)->GetSize(), 3);
        EXPECT_EQ(mesh.destination.ElementAt(i)->GetMaterialID(), from ? 4u : 0u);
        for (int v : cornersOf(mesh.destination.ElementAt(i))) EXPECT_EQ(v < 4, from == 0) << i;
        mesh.expectChannelsFollow(i, from);
        C3DVector normal;
        mesh.destination.ElementAt(i)->GetNormal(&mesh.solid.info, normal);
        EXPECT_TRUE(geometry_test::near(geometry_test::xyz(normal), {0, 0, 1})) << i;
    }
}

TEST(FaceListTriangulate, TheSelectionFlagAndBitsChooseTheFaces) {
    // Flag 1 selects the faces with all the bits, flag 0 those that lack one of them.
    struct Case { const char* what; UINT bits; int selection; std::vector<UINT> marks; int faces; };
    const Case cases[] = {
        {"no face has the bits", FACE_TO_TRIANGULATE, 1, {0, 0, 0}, 3},
        {"every face has the bits, flag 0", FACE_TO_TRIANGULATE, 0, {128, 128, 128}, 3},
        {"bits 0, flag 0", 0, 0, {0, 0, 0}, 3},
        {"the marked pentagon", FACE_TO_TRIANGULATE, 1, {0, 128, 0}, 5},
        {"the unmarked pentagon, flag 0", FACE_TO_TRIANGULATE, 0, {128, 0, 128}, 5},
    };
    for (const Case& c : cases) {
        PolygonMesh mesh({{0, 1, 2, 3}, {4, 5, 6, 7, 8}, {0, 1, 2}});
        for (int i = 0; i < 3; ++i) mesh.solid.faces.ElementAt(i)->SetFlag(c.marks[size_t(i)], 1);
        ASSERT_EQ(mesh.Triangulate(c.bits, c.selection), c.faces) << c.what;
        // The quad before the pentagon and the triangle after it are plain copies.
        EXPECT_EQ(cornersOf(mesh.destination.ElementAt(0)), (Corners{0, 1, 2, 3})) << c.what;
        EXPECT_EQ(cornersOf(mesh.destination.ElementAt(c.faces - 1)), (Corners{0, 1, 2})) << c.what;
        for (int i = 0; i < c.faces; ++i) mesh.expectChannelsFollow(i, i == 0 ? 0 : i == c.faces - 1 ? 2 : 1);
        if (c.faces == 3) {
            EXPECT_EQ(cornersOf(mesh.destination.ElementAt(1)), (Corners{4, 5, 6, 7, 8})) << c.what;
        }
    }
}

TEST(FaceListTriangulate, TrianglesOnlyGiveTheSameList) {
    PolygonMesh mesh({{0, 1, 2}, {0, 2, 3}, {4, 5, 8}});
    ASSERT_EQ(mesh.Triangulate(0, 1), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cornersOf(mesh.destination.ElementAt(i)), cornersOf(mesh.solid.faces.ElementAt(i)));
        mesh.expectChannelsFollow(i, i);
    }
}

TEST(FaceListTriangulate, FewerTrianglesMoveTheFollowingFacesUp) {
    // A pentagon with a doubled point gives two triangles instead of three; a two-corner
    // face is copied as it is.
    PolygonMesh mesh({{0, 1, 1, 2, 3}, {4, 5}, {4, 5, 8}});
    ASSERT_EQ(mesh.Triangulate(0, 1), 4);
    EXPECT_EQ(mesh.channelFaces(0)->GetSize(), 4);
    EXPECT_EQ(mesh.channelFaces(1)->GetSize(), 4);
    EXPECT_EQ(cornersOf(mesh.destination.ElementAt(2)), (Corners{4, 5}));
    EXPECT_EQ(cornersOf(mesh.destination.ElementAt(3)), (Corners{4, 5, 8}));
    mesh.expectChannelsFollow(3, 2);
}

TEST(FaceListTriangulate, AChannelFaceOfOtherCornersMakesInvalidTriangles) {
    PolygonMesh mesh({{0, 1, 2, 3}});
    // The texture face of the quad holds three corners only.
    mesh.uv->GetUVWFaceList()->ElementAt(0)->SetSize(3);
    ASSERT_EQ(mesh.Triangulate(0, 1), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(mesh.channelFaces(0)->ElementAt(i)->IsFlagSet(FACE_CHANNEL_INVALID)) << i;
        EXPECT_FALSE(mesh.channelFaces(1)->ElementAt(i)->IsFlagSet(FACE_CHANNEL_INVALID)) << i;
    }
}

TEST(FaceListTriangulate, OneFaceIntoFreshListsSizesAndTrimsTheChannelsToo) {
    // The viewer's form: the face writes its triangles from the start of lists it sizes
    // itself, and trims them to what it wrote.
    PolygonMesh mesh({{0, 1, 1, 2, 3}});
    EXPECT_EQ(mesh.solid.faces.ElementAt(0)->Triangulate(&mesh.solid.info, 0, -1), 2);
    EXPECT_EQ(mesh.destination.GetSize(), 2);
    for (int c = 0; c < 2; ++c) EXPECT_EQ(mesh.channelFaces(c)->GetSize(), 2) << c;
    for (int i = 0; i < 2; ++i) mesh.expectChannelsFollow(i, 0);
}

}  // namespace
