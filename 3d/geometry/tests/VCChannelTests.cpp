// Vertex-colour channels: colour points (default colour, byte wrapping, record), the colour
// frontier test across and along an edge, and the frontier marks.
#include <gtest/gtest.h>

#include <vector>

#include "3d/geometry/Edge.h"
#include "3d/geometry/GeomInfo.h"
#include "3d/geometry/VCChannel.h"
#include "3d/geometry/tests/ArchiveBytes.h"
#include "3d/geometry/tests/ChannelFixtures.h"
#include "3d/geometry/tests/FaceFixtures.h"

namespace {

using geometry_test::Bytes;
using geometry_test::Corners;
using geometry_test::Mesh;

// Gathers the four components as ints, so that one comparison covers the whole colour and a
// failure prints numbers.
std::vector<int> bytesOf(const CVCPoint& p) { return {p[0], p[1], p[2], p[3]}; }

TEST(VCPoint, DefaultColourIsOpaqueBlack) {
    CVCPoint p;
    EXPECT_EQ(bytesOf(p), (std::vector<int>{0, 0, 0, 255}));
    // Points that come into being through SetSize must start with the same colour as one built
    // alone.
    CVCPointList list;
    list.SetSize(2);
    EXPECT_EQ(bytesOf(*list[1]), (std::vector<int>{0, 0, 0, 255}));
}

TEST(VCPoint, GenericValuesKeepTheLowByteOfTheTruncatedValue) {
    struct Case { float values[4]; std::vector<int> bytes; };
    // The value is cut toward zero first, then its low byte is kept: 255.9 gives 255, 256 (0x100)
    // gives 0, 511 (0x1FF) gives 255, -1 (0xFFFFFFFF) gives 255 and -256.5 becomes -256
    // (0xFFFFFF00), so 0. Values far outside the int range, of either sign, are expected as 0.
    const Case cases[] = {{{255.9f, 256, -1, 3}, {255, 0, 255, 3}},
                          {{0.99f, 511, -256.5f, 128}, {0, 255, 0, 128}},
                          {{1e30f, -1e30f, 7, 8}, {0, 0, 7, 8}}};
    for (const Case& c : cases) {
        C4DPoint values(4, 0);
        for (int i = 0; i < 4; ++i) values[i] = c.values[i];
        CVCPoint p;
        p = values;
        EXPECT_EQ(bytesOf(p), c.bytes) << c.values[0];
    }
    // On the way back the bytes become floats of the same size, with no scaling to 0..1: alpha 4
    // comes out as 4.0.
    CVCPoint p(CRGBColor(1, 2, 3, 4));
    C4DPoint out;
    p.To4DPoint(out);
    ASSERT_EQ(out.GetCount(), 4);
    EXPECT_EQ(out[3], 4.0f);
}

TEST(VCPoint, RecordIsFlagsThenTheFourBytes) {
    CVCPoint p(CRGBColor(10, 20, 30, 40));
    p.SetFlag(POINT_VC_FRONTIER, 1);
    // The expected record starts with the flag word, which is 64 when just the frontier bit is
    // set; the colour bytes follow in red, green, blue, alpha order.
    Bytes expected = Bytes().u32(64);
    for (BYTE b : {10, 20, 30, 40}) expected.vec().push_back(b);
    EXPECT_EQ(geometry_test::storeBytes([&](CArchive& ar) { p.Serialize(ar); }), expected.vec());
    CVCPoint loaded;
    geometry_test::loadBytes(expected.vec(), [&](CArchive& ar) { loaded.Serialize(ar); });
    EXPECT_TRUE(loaded == p);
    EXPECT_EQ(loaded.GetFlags(), 64u);
    // A record cut short must end in an endOfFile archive exception, with the point still equal to
    // p.
    EXPECT_EQ(geometry_test::loadError(expected.cut(1), [&](CArchive& ar) { loaded.Serialize(ar); }),
              CArchiveException::endOfFile);
    EXPECT_TRUE(loaded == p);
}

TEST(VCPoint, ColoursDifferBeyondTheToleranceInRedGreenOrBlue) {
    struct Case { CRGBColor p, q; int tolerance; int differ; };
    // The tolerance is inclusive: red 100 against 110 differs at 9 but not at 10. One component
    // beyond it is enough.
    const Case cases[] = {
        {{100, 0, 0}, {110, 0, 0}, 9, 1},   {{100, 0, 0}, {110, 0, 0}, 10, 0},
        {{0, 5, 0}, {0, 6, 0}, 0, 1},       {{0, 0, 200}, {0, 0, 0}, 199, 1},
        {{1, 2, 3, 0}, {1, 2, 3, 255}, 0, 0},  // alpha is never compared
    };
    for (const Case& c : cases) {
        CVCPoint p(c.p), q(c.q);
        EXPECT_EQ(CVCChannel::IsColorDifferent(0, &p, 1, &q, c.tolerance), c.differ) << c.tolerance;
        // Equal point indices settle the answer before colours count: p and q still hold different
        // colours in the first case, yet the result is 0.
        EXPECT_EQ(CVCChannel::IsColorDifferent(3, &p, 3, &q, c.tolerance), 0);  // the same point
    }
}

// Two quads over the shared mesh edge (1, 2): (0, 1, 2, 3) and (1, 4, 5, 2).
struct TwoQuads {
    TwoQuads() : mesh(6, {{0, 1, 2, 3}, {1, 4, 5, 2}}) {}
    // The last two arguments are the indices of the faces on either side of the edge.
    int frontier(int tolerance) { return vc.IsVCFrontier(&mesh.info, tolerance, C3DEdge(1, 2), 0, 1); }
    // Returns the indices of the marked points in ascending order. It serves mesh points and
    // colour points alike, as both lists hold CPt elements.
    std::vector<int> marked(CPointList& points) {
        std::vector<int> out;
        for (int i = 0; i < points.GetSize(); ++i)
            if (static_cast<CPt*>(points.ElementAt(i))->IsFlagSet(POINT_VC_FRONTIER)) out.push_back(i);
        return out;
    }
    Mesh mesh;
    CVCChannel vc;
};

TEST(VCFrontier, ColoursAlongTheEdgeCountToo) {
    // The faces share their colour points 1 and 2 at the edge; the first face holds red 10
    // at one end and 30 at the other.
    struct Case { int tolerance; int frontier; };
    // Red 10 and 30 are 20 apart, so tolerance 15 reports a frontier and 20 does not. Across the
    // edge both faces use the same colour points, so the difference can come from nowhere but
    // along it.
    for (const Case& c : {Case{15, 1}, Case{20, 0}}) {
        TwoQuads q;
        geometry_test::fillVC(q.vc, {{20, 0, 0}, {10, 0, 0}, {30, 0, 0}, {20, 0, 0}, {20, 0, 0}, {20, 0, 0}},
                              {{0, 1, 2, 3}, {1, 4, 5, 2}});
        EXPECT_EQ(q.frontier(c.tolerance), c.frontier) << c.tolerance;
    }
}

TEST(VCFrontier, AcrossTheEdge) {
    struct Case { const char* name; CRGBColor second; int tolerance; int frontier; };
    const Case cases[] = {
        {"same colour, other points", {100, 0, 0}, 0, 0},
        {"alpha only", {100, 0, 0, 7}, 0, 0},
        {"ten apart, tolerance 9", {110, 0, 0}, 9, 1},
        {"ten apart, tolerance 10", {110, 0, 0}, 10, 0},
    };
    for (const Case& c : cases) {
        // Each face uniform in colour, with a colour point of its own.
        TwoQuads q;
        // The faces have no colour point in common, so equal indices cannot decide the result and
        // the colours must be compared. A uniform colour per face rules out a difference along the
        // edge.
        geometry_test::fillVC(q.vc, {{100, 0, 0}, c.second}, {{0, 0, 0, 0}, {1, 1, 1, 1}});
        EXPECT_EQ(q.frontier(c.tolerance), c.frontier) << c.name;
    }
}

TEST(VCFrontier, InvalidFacesForeignEdgesAndChannelsOutOfStep) {
    TwoQuads q;
    geometry_test::fillVC(q.vc, {{1, 1, 1}}, {{0, 0, 0, 0}, {0, 0, 0, 0}});
    EXPECT_EQ(q.frontier(0), 0);
    // The second quad has no corner at mesh point 0, so edge (0, 1) is not shared. That counts as
    // a frontier even though there is just one colour.
    EXPECT_EQ(q.vc.IsVCFrontier(&q.mesh.info, 0, C3DEdge(0, 1), 0, 1), 1);
    // One invalid face against a valid one is a frontier whatever the colours; once both are
    // invalid there is none.
    q.vc.GetVCFaceList()->ElementAt(1)->SetFlag(FACE_CHANNEL_INVALID, 1);
    EXPECT_EQ(q.frontier(0), 1);
    q.vc.GetVCFaceList()->ElementAt(0)->SetFlag(FACE_CHANNEL_INVALID, 1);
    EXPECT_EQ(q.frontier(0), 0);

    TwoQuads shorter;
    geometry_test::fillVC(shorter.vc, {{1, 1, 1}, {9, 9, 9}}, {{0, 0, 0, 0}, {1, 1, 1, 1}});
    // The mesh now has three faces and the channel two. The colours 1 and 9 would differ at
    // tolerance 0, but the mismatch makes the test answer 0 and mark the channel out of date.
    shorter.mesh.faces.SetSize(3, 3);
    EXPECT_EQ(shorter.frontier(0), 0);
    EXPECT_TRUE(shorter.vc.IsFlagSet(CHANNEL_OUT_OF_DATE));
}

TEST(VCFrontierFlag, SharedColourKeepsNoMarks) {
    struct Case { const char* name; CRGBColor second; std::vector<int> mesh; std::vector<int> values; };
    const Case cases[] = {
        {"same colour", {50, 60, 70}, {}, {}},
        {"green one apart", {50, 61, 70}, {1, 2}, {0, 1}},
    };
    for (const Case& c : cases) {
        TwoQuads q;
        // The first quad's corners share colour point 0; the second quad uses point 1.
        geometry_test::fillVC(q.vc, {{50, 60, 70}, c.second}, {{0, 0, 0, 0}, {1, 1, 1, 1}});
        // Marks are set on both lists beforehand, so the empty result for equal colours shows that
        // the call clears old marks as well as setting new ones.
        q.mesh.points.SetPointsFlags(POINT_VC_FRONTIER, 1);
        q.vc.GetVCPointList()->SetPointsFlags(POINT_VC_FRONTIER, 1);
        // Tolerance 0, with clearing. When green differs by one, the ends of the shared edge, mesh
        // points 1 and 2, are marked, together with the colour points 0 and 1 used there.
        q.vc.InitVCFrontierFlag(&q.mesh.info, 0, 1);
        EXPECT_EQ(q.marked(q.mesh.points), c.mesh) << c.name;
        EXPECT_EQ(q.marked(*q.vc.GetVCPointList()), c.values) << c.name;
        EXPECT_FALSE(q.vc.IsGraphBuilt());
    }
}

TEST(VCFrontierFlag, ColoursChangingAlongAFaceMarkItsCorners) {
    Mesh mesh(3, {{0, 1, 2}});
    CVCChannel vc;
    // Edges (1, 2) and (2, 0) each span a difference of 50 and between them touch the three
    // corners, so point 1 is marked although its colour equals that of point 0.
    geometry_test::fillVC(vc, {{0, 0, 0}, {0, 0, 0}, {50, 0, 0}}, {{0, 1, 2}});
    vc.InitVCFrontierFlag(&mesh.info, 10, 1);
    EXPECT_EQ(mesh.points.GetNumberOfPoints(POINT_VC_FRONTIER, 1), 3);
    EXPECT_EQ(vc.GetVCPointList()->GetNumberOfPoints(POINT_VC_FRONTIER, 1), 3);

    // The same face at tolerance 50: nothing differs beyond it.
    vc.InitVCFrontierFlag(&mesh.info, 50, 1);
    EXPECT_EQ(mesh.points.GetNumberOfPoints(POINT_VC_FRONTIER, 1), 0);
}

TEST(VCFrontierFlag, MeshMarksOfEarlierChannelsStayWithoutClearing) {
    TwoQuads q;
    geometry_test::fillVC(q.vc, {{1, 1, 1}}, {{0, 0, 0, 0}, {0, 0, 0, 0}});
    // Point 5 lies off the shared edge, so its mark can only be the one set here. With 0 as the
    // last argument the call must leave it alone.
    static_cast<CPt*>(q.mesh.points.ElementAt(5))->SetFlag(POINT_VC_FRONTIER, 1);
    q.vc.InitVCFrontierFlag(&q.mesh.info, 0, 0);
    EXPECT_EQ(q.marked(q.mesh.points), (std::vector<int>{5}));
}

TEST(VCFace, CenterIsTheMeanColour) {
    CVCChannel channel;
    geometry_test::fillVC(channel, {{0, 10, 20, 255}, {100, 30, 40, 55}}, {{0, 1, 1, 0}});
    // Built from the channel's own lists, the info makes GetCenter average colours instead of mesh
    // positions.
    CGeomInfo info(channel.GetVCFaceList(), channel.GetVCPointList());
    C4DPoint center;
    channel.GetVCFaceList()->ElementAt(0)->GetCenter(info, center);
    ASSERT_EQ(center.GetCount(), 4);
    // Each corner counts once: red is (0 + 100 + 100 + 0) / 4 = 50 and alpha (255 + 55 + 55 + 255)
    // / 4 = 155.
    EXPECT_EQ(center[0], 50.0f);
    EXPECT_EQ(center[1], 20.0f);
    EXPECT_EQ(center[2], 30.0f);
    EXPECT_EQ(center[3], 155.0f);
}

}  // namespace
