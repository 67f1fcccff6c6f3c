// Texture-coordinate channels: texture points (planar coordinates, hash, record), the seam
// test across an edge and the seam marks, with the tolerance rules of both.
#include <gtest/gtest.h>

#include <vector>

#include "3d/geometry/Edge.h"
#include "3d/geometry/GeomInfo.h"
#include "3d/geometry/UVWChannel.h"
#include "3d/geometry/tests/ArchiveBytes.h"
#include "3d/geometry/tests/ChannelFixtures.h"
#include "3d/geometry/tests/FaceFixtures.h"

namespace {

using geometry_test::Bytes;
using geometry_test::Corners;
using geometry_test::Mesh;
using geometry_test::UVW;

// A zero in x leaves (y, z), a zero in y leaves (x, z), and without a zero the third coordinate is
// dropped, so (0.2, 0.3, 0.7) gives (0.2, 0.3).
TEST(UVWPoint, PlanarCoordinatesDropTheZeroAxis) {
    struct Case { UVW p; float s, t; };
    const Case cases[] = {{{0, 0.3f, 0.7f}, 0.3f, 0.7f}, {{0.2f, 0, 0.7f}, 0.2f, 0.7f}, {{0.2f, 0.3f, 0.7f}, 0.2f, 0.3f}};
    for (const Case& c : cases) {
        // No case expects -1, so an output left unwritten shows up as a failure.
        float s = -1, t = -1;
        CUVWPoint(c.p[0], c.p[1], c.p[2]).GetUVCoordinate(s, t);
        EXPECT_EQ(s, c.s);
        EXPECT_EQ(t, c.t);
    }
}

TEST(UVWPoint, HashTruncatesTheSum) {
    struct Case { UVW p; unsigned int hash; };
    // The coordinates are added before truncation: 2.5 + 1 + 0.75 = 4.25 gives 4, where truncating
    // each one first would give 3. A sum of -1.5 truncates towards zero to -1, which wraps to
    // 0xFFFFFFFF, and a sum beyond the integer range hashes to 0.
    const Case cases[] = {{{0.6f, 0.6f, 0}, 1}, {{0.4f, 0.4f, 0}, 0}, {{2.5f, 1, 0.75f}, 4},
                          {{-1.5f, 0, 0}, 0xFFFFFFFFu}, {{3e30f, 0, 0}, 0}};
    for (const Case& c : cases) EXPECT_EQ(static_cast<unsigned int>(CUVWPoint(c.p[0], c.p[1], c.p[2])), c.hash) << c.p[0];
}

TEST(UVWPoint, RecordAndGenericValues) {
    CUVWPoint p(0.5f, -2, 8);
    p.SetFlag(POINT_UV_SEAM, 1);
    // The flags come first, then the three coordinates; the seam flag set above is the 32.
    const Bytes expected = Bytes().u32(32).f32(0.5f).f32(-2).f32(8);
    EXPECT_EQ(geometry_test::storeBytes([&](CArchive& ar) { p.Serialize(ar); }), expected.vec());
    CUVWPoint loaded;
    geometry_test::loadBytes(expected.vec(), [&](CArchive& ar) { loaded.Serialize(ar); });
    EXPECT_TRUE(loaded == p);
    EXPECT_EQ(loaded.GetFlags(), 32u);
    // A short record leaves the point as it was.
    EXPECT_EQ(geometry_test::loadError(expected.cut(2), [&](CArchive& ar) { loaded.Serialize(ar); }),
              CArchiveException::endOfFile);
    EXPECT_TRUE(loaded == p);

    C4DPoint values;
    p.To4DPoint(values);
    ASSERT_EQ(values.GetCount(), 3);
    EXPECT_EQ(values[1], -2);
    CUVWPoint other;
    // The assignment goes through base references, yet the coordinates have to arrive along with
    // the flags.
    static_cast<CPt&>(other) = static_cast<const CPt&>(p);
    EXPECT_TRUE(other == p);
    EXPECT_EQ(other.GetFlags(), 32u);
}

// Two triangles over the shared mesh edge (1, 2): (0, 1, 2) and (2, 1, 3). The texture face
// of the second triangle uses values of its own for the shared points.
struct TwoTriangles {
    // Mesh point 2 has equal coordinates in both texture faces (values 2 and 4), so a split can
    // come from point 1 alone, whose values 1 and 5 are the two arguments. With the defaults the
    // faces differ in indices but not in coordinates along the edge.
    explicit TwoTriangles(UVW shared1 = {0, 0, 0}, UVW other1 = {0, 0, 0})
        : mesh(4, {{0, 1, 2}, {2, 1, 3}}) {
        // Values: 0..3 of the first face (point 1 uses value 1), 4..6 of the second.
        geometry_test::fillUVW(uvw, {{9, 9, 9}, shared1, {0, 1, 0}, {5, 5, 5}, {0, 1, 0}, other1, {7, 7, 7}},
                               {{0, 1, 2}, {4, 5, 6}});
    }
    int frontier(float tolerance) { return uvw.IsUVFrontier(&mesh.info, tolerance, C3DEdge(1, 2), 0, 1); }
    Mesh mesh;
    CUVWChannel uvw;
};

TEST(UVWFrontier, SplitWhenTheTexturePointsOfAnEndAreApart) {
    struct Case { const char* name; UVW a, b; float tolerance; int split; };
    // A distance equal to the tolerance still counts as joined: 0.5 apart is split at 0.4 but not
    // at 0.5. The third coordinate takes part in the distance as well.
    const Case cases[] = {
        {"equal values", {0, 0, 0}, {0, 0, 0}, 0, 0},
        {"equal values, tolerance", {0.3f, 0.2f, 0}, {0.3f, 0.2f, 0}, 0.6f, 0},
        {"0.5 apart, tolerance 0", {0, 0, 0}, {0.5f, 0, 0}, 0, 1},
        {"0.5 apart, tolerance 0.4", {0, 0, 0}, {0.5f, 0, 0}, 0.4f, 1},
        {"0.5 apart, tolerance 0.5", {0, 0, 0}, {0.5f, 0, 0}, 0.5f, 0},
        {"0.5 apart, tolerance 0.6", {0, 0, 0}, {0.5f, 0, 0}, 0.6f, 0},
        {"w differs", {0, 0, 0}, {0, 0, 1e-6f}, 0, 1},
    };
    for (const Case& c : cases) {
        TwoTriangles t(c.a, c.b);
        EXPECT_EQ(t.frontier(c.tolerance), c.split) << c.name;
    }
}

TEST(UVWFrontier, SharedTexturePointsAreNeverSplit) {
    TwoTriangles t;
    // The second face now names values 2 and 1 for mesh points 2 and 1, the same entries as the
    // first face, so no tolerance can separate them.
    geometry_test::setCorners(t.uvw.GetUVWFaceList()->ElementAt(1), {2, 1, 6});
    for (float tolerance : {0.0f, 0.5f, 10.0f}) EXPECT_EQ(t.frontier(tolerance), 0) << tolerance;
}

TEST(UVWFrontier, InvalidFacesAndForeignEdges) {
    struct Case { const char* name; UINT flags0, flags1; C3DEdge edge; int split; };
    // The coordinates agree along the edge, so each 1 here comes from validity or from a missing
    // end. One unusable face makes a frontier, two make none, and either invalid flag counts.
    const Case cases[] = {
        {"one texture face invalid", FACE_CHANNEL_INVALID, 0, C3DEdge(1, 2), 1},
        {"the other one", 0, FACE_CHANNEL_INVALID, C3DEdge(1, 2), 1},
        {"both invalid", FACE_CHANNEL_INVALID, FACE_INVALID, C3DEdge(1, 2), 0},
        {"edge not in the second face", 0, 0, C3DEdge(0, 1), 1},
        {"point not in either face", 0, 0, C3DEdge(1, 9), 1},
    };
    for (const Case& c : cases) {
        TwoTriangles t;
        t.uvw.GetUVWFaceList()->ElementAt(0)->SetFlag(c.flags0, 1);
        t.uvw.GetUVWFaceList()->ElementAt(1)->SetFlag(c.flags1, 1);
        EXPECT_EQ(t.uvw.IsUVFrontier(&t.mesh.info, 0, c.edge, 0, 1), c.split) << c.name;
    }
}

TEST(UVWFrontier, AChannelOutOfStepWithTheMeshIsOutOfDate) {
    // Point 1 is 1 apart at tolerance 0 and would be split. Once the mesh has three faces against
    // the channel's two, the answer is 0 and the channel is flagged, so 0 does not prove that the
    // edge is joined.
    TwoTriangles t({0, 0, 0}, {1, 0, 0});
    t.mesh.faces.SetSize(3, 3);
    EXPECT_EQ(t.frontier(0), 0);
    EXPECT_TRUE(t.uvw.IsFlagSet(CHANNEL_OUT_OF_DATE));
    t.uvw.InitShareUVFlag(&t.mesh.info, 0, 1);
    EXPECT_EQ(t.mesh.points.GetNumberOfPoints(POINT_UV_SEAM, 1), 0);
}

// Reads the flag through the CPt base, so it serves mesh points and texture points alike; the
// indices come out ascending, as the expected lists are written.
std::vector<int> seamPoints(CPointList& points) {
    std::vector<int> out;
    for (int i = 0; i < points.GetSize(); ++i)
        if (static_cast<CPt*>(points.ElementAt(i))->IsFlagSet(POINT_UV_SEAM)) out.push_back(i);
    return out;
}

TEST(UVWSeams, MarkedWhenTheDistanceReachesTheTolerance) {
    struct Case { const char* name; UVW a, b; float tolerance; std::vector<int> seams; std::vector<int> values; };
    // Unlike the frontier test, a distance equal to the tolerance is marked here: 0.5 at 0.5 marks
    // mesh point 1 and both of its texture values, 1 and 5. Equal values stay unmarked even at
    // tolerance 0.
    const Case cases[] = {
        {"equal", {0, 0, 0}, {0, 0, 0}, 0, {}, {}},
        {"0.5 apart at tolerance 0.5", {0, 0, 0}, {0.5f, 0, 0}, 0.5f, {1}, {1, 5}},
        {"0.5 apart at tolerance 0.6", {0, 0, 0}, {0.5f, 0, 0}, 0.6f, {}, {}},
        {"any difference at tolerance 0", {0, 0, 0}, {0, 1e-6f, 0}, 0, {1}, {1, 5}},
    };
    for (const Case& c : cases) {
        TwoTriangles t(c.a, c.b);
        t.uvw.InitShareUVFlag(&t.mesh.info, c.tolerance, 1);
        EXPECT_EQ(seamPoints(t.mesh.points), c.seams) << c.name;
        EXPECT_EQ(seamPoints(*t.uvw.GetUVWPointList()), c.values) << c.name;
        // The marking must not leave a graph built on the channel.
        EXPECT_FALSE(t.uvw.IsGraphBuilt()) << c.name;
    }
}

TEST(UVWSeams, AnInvalidTextureFaceBesideValidMeshFacesMakesSeams) {
    TwoTriangles t;
    // With shared texture values the coordinates give no reason for a seam, so the marks below
    // stem from the invalid face.
    geometry_test::setCorners(t.uvw.GetUVWFaceList()->ElementAt(1), {2, 1, 6});
    t.uvw.GetUVWFaceList()->ElementAt(1)->SetFlag(FACE_CHANNEL_INVALID, 1);
    t.uvw.InitShareUVFlag(&t.mesh.info, 0, 1);
    // Points 1 and 2 have a corner without texture; point 3 has no texture at all.
    EXPECT_EQ(seamPoints(t.mesh.points), (std::vector<int>{1, 2}));
}

TEST(UVWSeams, ChannelsGatherTheirSeamsOnTheMesh) {
    TwoTriangles first({0, 0, 0}, {1, 0, 0});  // splits point 1
    CUVWChannel second;
    geometry_test::fillUVW(second, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 3}},
                           {{0, 1, 2}, {5, 1, 3}});  // splits point 2
    first.mesh.points.SetPointsFlags(POINT_UV_SEAM, 1);  // marks of an earlier run
    first.uvw.InitShareUVFlag(&first.mesh.info, 0, 1);
    // The last argument decides whether earlier marks are cleared. The first channel clears the
    // stale ones and marks point 1; the second passes 0 and adds point 2, where a 1 would have
    // wiped out the first channel's seam.
    second.InitShareUVFlag(&first.mesh.info, 0, 0);
    EXPECT_EQ(seamPoints(first.mesh.points), (std::vector<int>{1, 2}));
    EXPECT_EQ(seamPoints(*second.GetUVWPointList()), (std::vector<int>{2, 5}));
}

TEST(UVWFace, CenterIsTheMeanOfItsTexturePoints) {
    CUVWChannel channel;
    geometry_test::fillUVW(channel, {{0, 0, 0}, {1, 0, 2}, {0, 1, 4}, {3, 3, 3}}, {{0, 1, 2, 3}});
    // The info is built from the texture lists, so the face's corners are looked up among texture
    // points instead of mesh points.
    CGeomInfo info(channel.GetUVWFaceList(), channel.GetUVWPointList());
    C4DPoint center;
    channel.GetUVWFaceList()->ElementAt(0)->GetCenter(info, center);
    ASSERT_EQ(center.GetCount(), 3);
    // x is (0 + 1 + 0 + 3) / 4 = 1 and z is (0 + 2 + 4 + 3) / 4 = 2.25; these values are exact in
    // binary, which allows the exact comparison.
    EXPECT_EQ(center[0], 1.0f);
    EXPECT_EQ(center[1], 1.0f);
    EXPECT_EQ(center[2], 2.25f);
}

}  // namespace
