// Welding of close points and the split of seam points: chains of neighbouring cells, the
// relative distance, seam protection, channels that follow the joins, progress cadence,
// texts and cancel; the grouping against a literal walk of the neighbour lists and on a
// pile of duplicates; DisconnectBorderFaces with one and several seam channels.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/PointList.h"
#include "3d/geometry/ProximityGrid.h"
#include "3d/scene/BaseObject.h"
#include "3d/scene/Object.h"
#include "3d/scene/WeldGrid.h"
#include "3d/scene/tests/ObjectOpsFixtures.h"
#include "platform/core/Language.h"
#include "tools/foundation/Stack.h"

namespace {

using objops_test::addVC;
using objops_test::channelFaces;
using objops_test::ProgressRecorder;
using objops_test::uvOfFace;
using scene_test::addUVW;
using scene_test::allFaces;
using scene_test::Corners;
using scene_test::fillObject;
using scene_test::pointOf;
using scene_test::UVW;
using scene_test::XYZ;

// Points inside the box (0, 0, 0) - (60, 80, 0), whose diagonal is 100, so that a weld
// distance d gives cells of d units. Points 0 to 2 span the box; 3 to 6 are a chain one
// cell apart (cells 30, 31, 32, 33 along x); 7 lies on point 8, far from the rest; the
// others stand alone.
const std::vector<XYZ> kChainPoints = {
    {0, 0, 0},       {60, 80, 0},     {0, 80, 0},                                          // box
    {30.5f, 40.5f, 0}, {31.5f, 40.5f, 0}, {32.5f, 40.5f, 0}, {33.5f, 40.5f, 0},           // chain
    {10, 10, 0},     {10, 10, 0},                                                          // duplicate pair
    {10, 30, 0},     {20, 30, 0},     {10, 50, 0},     {20, 50, 0},     {10, 70, 0},
    {20, 70, 0},     {45, 10, 0},     {50, 20, 0},     {45, 60, 0},     {50, 70, 0},     {20, 10, 0}};
const std::vector<Corners> kChainFaces = {{0, 1, 2},  {3, 9, 10},  {4, 11, 12}, {5, 13, 14},
                                          {6, 15, 16}, {7, 17, 18}, {8, 19, 15}};

TEST(ObjectWeld, JoinsChainsOfNeighbouringCellsAtTheRelativeDistance) {
    struct Case {
        float distance;
        int removedPoints;
        bool chainJoined;
    };
    const Case cases[] = {
        {1.0f, 4, true},    // cells of 1: the chain is one group, ends three cells apart
        {0.5f, 1, false},   // cells of 0.5: chain points two cells apart stay
        {0.0f, 1, false},   // taken as 0.001: only the coinciding pair
    };
    for (const Case& c : cases) {
        C3DObject object;
        fillObject(object, kChainPoints, kChainFaces);
        int points = -1, faces = -1;
        ASSERT_EQ(object.Weld3DPoints(c.distance, points, faces, 0), 1) << c.distance;
        EXPECT_EQ(points, c.removedPoints) << c.distance;
        EXPECT_EQ(faces, 0) << c.distance;
        EXPECT_EQ(object.GetPointNbr(), int(kChainPoints.size()) - c.removedPoints);
        const std::vector<Corners> welded = allFaces(object);
        for (int f = 1; f <= 4; ++f) {
            const XYZ first = pointOf(object, welded[size_t(f)][0]);
            EXPECT_EQ(first == kChainPoints[3], c.chainJoined || f == 1) << c.distance << " face " << f;
        }
        // The duplicate joins its seed, the lower index.
        EXPECT_EQ(welded[5][0], welded[6][0]) << c.distance;
        EXPECT_TRUE(object.IsInvalidate(0x10070000));
    }
}

// Point 4 lies on point 0. Faces 0 uses point 0; faces 1 and 2 use point 4, with other
// texture coordinates at point 4 each: point 4 is on a seam.
void fillSeam(C3DBaseObject& object) {
    fillObject(object, {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {-10, 0, 0}, {0, 0, 0}, {0, -10, 0}, {10, -10, 0}},
               {{0, 1, 2}, {4, 3, 5}, {4, 5, 6}});
    addUVW(object, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.5f, 0, 0}, {0.7f, 0, 0}, {0, 0.2f, 0}, {0, 0.3f, 0}},
           {{0, 1, 2}, {3, 5, 6}, {4, 6, 5}});
}

TEST(ObjectWeld, PointsOnASeamOfAProtectedChannelStay) {
    struct Case {
        UINT channelTypes;
        int removedPoints;
    };
    const Case cases[] = {{CHANNEL_UVW, 0}, {0xFFFF, 0}, {0, 1}, {CHANNEL_VC | CHANNEL_SPEC_NORMAL, 1}};
    for (const Case& c : cases) {
        C3DObject object;
        fillSeam(object);
        int points = -1, faces = -1;
        ASSERT_EQ(object.Weld3DPoints(0.0f, points, faces, c.channelTypes), 1) << c.channelTypes;
        EXPECT_EQ(points, c.removedPoints) << c.channelTypes;
        EXPECT_EQ(faces, 0) << c.channelTypes;
        // The seams were marked on copies: the object's texture points carry no mark.
        const CUVWChannel& uv = static_cast<const CUVWChannel&>(*object.GetChannels()->GetChannelByIndex(0));
        EXPECT_EQ(uv.GetUVWPointList()->GetNumberOfPoints(POINT_UV_SEAM, 1), 0) << c.channelTypes;
    }
}

TEST(ObjectWeld, TheObjectsChannelsLoseTheSameCornersAndFaces) {
    C3DObject object;
    // A quad two of whose corners coincide (1 and 2), a triangle two of whose corners
    // coincide (5 and 6), and a triangle that stays.
    fillObject(object,
               {{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {0, 10, 0}, {30, 0, 0}, {40, 0, 0}, {40, 0, 0}, {0, 40, 0},
                {5, 40, 0}, {0, 45, 0}},
               {{0, 1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    std::vector<UVW> values;
    for (int i = 0; i < 10; ++i) values.push_back({float(i), 0, 0});
    addUVW(object, values, {{0, 1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    addVC(object, {CRGBColor(1, 0, 0, 255), CRGBColor(2, 0, 0, 255), CRGBColor(3, 0, 0, 255), CRGBColor(4, 0, 0, 255)},
          {{0, 1, 2, 3}, {0, 1, 2}, {3, 2, 1}});
    int points = -1, faces = -1;
    ASSERT_EQ(object.Weld3DPoints(0.0f, points, faces, 0), 1);
    EXPECT_EQ(faces, 1);
    EXPECT_EQ(points, 4);  // the two joined points and the two that only the removed triangle used
    const std::vector<Corners> geometry = allFaces(object);
    ASSERT_EQ(geometry.size(), 2u);
    EXPECT_EQ(geometry[0].size(), 3u);

    const CDependentChannels& channels = *object.GetChannels();
    ASSERT_EQ(channels.GetCount(), 2);
    const CChannel& uv = *channels.GetChannelByIndex(0);
    ASSERT_EQ(channelFaces(uv).size(), 2u);
    // The quad's texture face lost the corner of its point 2 with it; the triangle kept all.
    EXPECT_EQ(uvOfFace(uv, 0), (std::vector<std::array<float, 2>>{{0, 0}, {1, 0}, {3, 0}}));
    EXPECT_EQ(uvOfFace(uv, 1), (std::vector<std::array<float, 2>>{{7, 0}, {8, 0}, {9, 0}}));
    const CChannel& colours = *channels.GetChannelByIndex(1);
    EXPECT_EQ(channelFaces(colours).size(), 2u);
    EXPECT_EQ(channelFaces(colours)[0].size(), 3u);
    // Nothing is left for the clean-up of channels to throw away.
    object.CleanChannels(0xFFFFFFFFu, 1);
    EXPECT_EQ(object.GetChannels()->GetCount(), 2);
}

TEST(ObjectWeld, NothingToJoinLeavesTheObjectAsItWas) {
    C3DObject apart;
    fillObject(apart, {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {{0, 1, 2}});
    int points = -1, faces = -1;
    EXPECT_EQ(apart.Weld3DPoints(0.0f, points, faces, 0), 0);
    EXPECT_EQ(points, 0);
    EXPECT_EQ(faces, 0);
    EXPECT_EQ(apart.GetPointNbr(), 3);

    C3DObject empty;
    EXPECT_EQ(empty.Weld3DPoints(1.0f, points, faces, 0), 0);
    empty.SetPointList(new C3DPointList);
    empty.SetFaceList(new C3DFaceList);
    EXPECT_EQ(empty.Weld3DPoints(1.0f, points, faces, 0), 0);
}

// 250 points in a row, each pair (2k, 2k + 1) coinciding, the pairs ten units apart.
void fillRow(C3DBaseObject& object) {
    std::vector<XYZ> points;
    std::vector<Corners> faces;
    for (int i = 0; i < 250; ++i) points.push_back({float(i / 2) * 10.0f, 0, 0});
    for (int i = 0; i + 2 < 250; i += 3) faces.push_back({i, i + 1, i + 2});
    fillObject(object, points, faces);
}

TEST(ObjectWeld, ReportsEveryPointButEachHundredth) {
    C3DObject object;
    fillRow(object);
    ProgressRecorder recorder;
    int points = 0, faces = 0;
    ASSERT_EQ(object.Weld3DPoints(0.0f, points, faces, 0), 1);
    const auto& reports = recorder.Reports();
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports.front().flags, UINT(PROGRESS_TITLE | PROGRESS_MESSAGE));
    EXPECT_EQ(reports.front().maximum, 100);
    EXPECT_EQ(reports.front().title, CString(u"Merging..."));
    EXPECT_EQ(reports.front().message, CString(u"Merging confused points"));
    EXPECT_EQ(reports[1].flags, UINT(PROGRESS_RANGE));
    EXPECT_EQ(reports[1].maximum, 250);
    EXPECT_EQ(reports.back().flags, UINT(PROGRESS_END));
    std::vector<int> expected;
    for (int i = 0; i < 250; ++i)
        if (i % 100 != 0) expected.push_back(i);
    EXPECT_EQ(recorder.Positions(), expected);
    int questions = 0;
    for (const auto& r : reports) questions += r.flags == UINT(PROGRESS_ASK_CANCEL | PROGRESS_POSITION);
    EXPECT_EQ(questions, int(expected.size()));
}

TEST(ObjectWeld, TheProgressTextsFollowTheThreadLanguage) {
    const LANGID before = GetThreadUILanguage();
    SetThreadUILanguage(kLanguageFrench);
    C3DObject object;
    fillRow(object);
    ProgressRecorder recorder;
    int points = 0, faces = 0;
    object.Weld3DPoints(0.0f, points, faces, 0);
    SetThreadUILanguage(before);
    ASSERT_FALSE(recorder.Reports().empty());
    EXPECT_EQ(recorder.Reports().front().title, CString(u"Fusion..."));
    EXPECT_EQ(recorder.Reports().front().message, CString(u"Fusion des points confondus"));
}

TEST(ObjectWeld, ACancelLeavesTheObjectAndTheCountsUntouched) {
    C3DObject object;
    fillRow(object);
    addUVW(object, {{0, 0, 0}}, std::vector<Corners>(83, Corners{0, 0, 0}));
    const std::vector<Corners> before = allFaces(object);
    ProgressRecorder recorder(150);
    int points = -1, faces = -1;
    EXPECT_EQ(object.Weld3DPoints(0.0f, points, faces, 0xFFFF), 0);
    EXPECT_EQ(points, 0);
    EXPECT_EQ(faces, 0);
    EXPECT_EQ(object.GetPointNbr(), 250);
    EXPECT_EQ(allFaces(object), before);
    EXPECT_EQ(recorder.Positions().back(), 150);
    EXPECT_EQ(recorder.Reports().back().flags, UINT(PROGRESS_END));
}

// ---------------------------------------------------------------- grouping

// The groups of the weld as the neighbour lists give them: from each unvisited seed in
// index order, a stack walk over Get3DProximityPoints.
std::vector<std::vector<int>> referenceGroups(const C3DPointList& points, CIntCoordMap& grid) {
    std::vector<std::vector<int>> groups;
    std::vector<char> visited(size_t(points.GetSize()), 0);
    for (int i = 0; i < points.GetSize(); ++i) {
        if (visited[size_t(i)]) continue;
        visited[size_t(i)] = 1;
        std::vector<int> group{i};
        CStack<int> stack;
        stack.Push(i);
        while (!stack.IsEmpty()) {
            int j = 0;
            stack.Pop(j);
            int n = 0;
            const int* around = points.Get3DProximityPoints(j, &grid, n);
            const std::vector<int> candidates(around, around + n);
            for (int q : candidates) {
                if (visited[size_t(q)]) continue;
                visited[size_t(q)] = 1;
                group.push_back(q);
                stack.Push(q);
            }
        }
        if (group.size() > 1) groups.push_back(group);
    }
    return groups;
}

std::vector<std::vector<int>> weldGroups(const C3DPointList& points, const CIntCoordMap& grid) {
    CWeldGrouping grouping(points, grid);
    for (int i = 0; i < points.GetSize(); ++i) grouping.GroupFrom(i);
    std::vector<std::vector<int>> groups;
    for (int g = 0; g < grouping.GetGroupCount(); ++g) {
        int n = 0;
        const int* members = grouping.GetMembers(g, n);
        std::vector<int> group{grouping.GetSeed(g)};
        group.insert(group.end(), members, members + n);
        groups.push_back(group);
    }
    return groups;
}

TEST(WeldGrouping, GivesTheGroupsAndMemberOrderOfTheNeighbourWalk) {
    // Clusters of a few points scattered over a box, and stragglers between them.
    C3DPointList points;
    points.SetSize(3000);
    UINT state = 12345;
    auto next = [&state]() {
        state = state * 1103515245u + 12345u;
        return float((state >> 8) & 0xFFFF) / 65536.0f;
    };
    for (int i = 0; i < points.GetSize(); ++i) {
        C3DPoint* p = points.ElementAt(i);
        const int cluster = int(next() * 200.0f);
        p->x = float(cluster % 20) * 5.0f + next() * 0.4f;
        p->y = float(cluster / 20) * 5.0f + next() * 0.4f;
        p->z = next() * (i % 7 == 0 ? 50.0f : 0.4f);
    }
    for (float distance : {0.0f, 0.2f, 0.5f, 1.0f, 3.0f}) {
        std::unique_ptr<CIntCoordMap> grid(points.InitIntCoordMap(distance));
        ASSERT_NE(grid, nullptr);
        const auto expected = referenceGroups(points, *grid);
        EXPECT_EQ(weldGroups(points, *grid), expected) << distance;
    }
}

TEST(WeldGrouping, APileOfDuplicatesIsOneGroupInIndexOrder) {
    C3DPointList points;
    const int count = 40000;
    points.SetSize(count);
    points.ElementAt(0)->x = 100.0f;  // the box: a pile at the origin and one point apart
    std::unique_ptr<CIntCoordMap> grid(points.InitIntCoordMap(0.0f));
    const auto groups = weldGroups(points, *grid);
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].size(), size_t(count - 1));
    for (int k = 0; k < count - 1; ++k) ASSERT_EQ(groups[0][size_t(k)], k + 1);
}

// ---------------------------------------------------------------- DisconnectBorderFaces

// Four triangles around point 0 (faces 0 to 3 in the order of the point graph); the rim
// points 1 to 4 have one texture point each.
void fillFan(C3DBaseObject& object) {
    fillObject(object, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}},
               {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}});
}

// Texture faces of the fan whose corner at the centre takes centre[f] (an index among the
// values after the four rim values).
std::vector<Corners> fanUVFaces(const std::vector<int>& centre) {
    return {{4 + centre[0], 0, 1}, {4 + centre[1], 1, 2}, {4 + centre[2], 2, 3}, {4 + centre[3], 3, 0}};
}

TEST(ObjectDisconnectBorderFaces, TwoPairsOfTextureCoordinatesGiveTwoPoints) {
    C3DObject object;
    fillFan(object);
    addUVW(object, {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {0.5f, 0.5f, 0}, {0.25f, 0.75f, 0}},
           fanUVFaces({0, 1, 0, 1}));
    const std::vector<Corners> uvBefore = channelFaces(*object.GetChannels()->GetChannelByIndex(0));
    object.GetPointList()->ElementAt(0)->SetFlag(POINT_SELECTED, 1);
    ASSERT_EQ(object.DisconnectBorderFaces(), 1);
    EXPECT_EQ(object.GetPointNbr(), 6);
    EXPECT_EQ(allFaces(object), (std::vector<Corners>{{0, 1, 2}, {5, 2, 3}, {0, 3, 4}, {5, 4, 1}}));
    EXPECT_EQ(pointOf(object, 5), (XYZ{0, 0, 0}));
    EXPECT_TRUE(object.GetPointList()->ElementAt(5)->IsFlagSet(POINT_SELECTED));
    // The channel's faces index texture points and stay as they were.
    EXPECT_EQ(channelFaces(*object.GetChannels()->GetChannelByIndex(0)), uvBefore);
    EXPECT_TRUE(object.IsInvalidate(0x10070000));
}

TEST(ObjectDisconnectBorderFaces, ValuesAreComparedComponentByComponent) {
    struct Case {
        const char* what;
        std::vector<UVW> centre;  // the values faces 0 to 3 take at the centre
        int points;
    };
    const Case cases[] = {
        {"swapped u and v", {{0.25f, 0.5f, 0}, {0.5f, 0.25f, 0}, {0.25f, 0.5f, 0}, {0.25f, 0.5f, 0}}, 6},
        {"all equal", {{0.25f, 0.5f, 0}, {0.25f, 0.5f, 0}, {0.25f, 0.5f, 0}, {0.25f, 0.5f, 0}}, 5},
        {"four values", {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}}, 8},
        // At a seam point, -0 and +0 are different values.
        {"signed zero", {{0, 0, 0}, {-0.0f, 0, 0}, {1, 0, 0}, {0, 0, 0}}, 7},
    };
    for (const Case& c : cases) {
        C3DObject object;
        fillFan(object);
        std::vector<UVW> values = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
        values.insert(values.end(), c.centre.begin(), c.centre.end());
        addUVW(object, values, fanUVFaces({0, 1, 2, 3}));
        EXPECT_EQ(object.DisconnectBorderFaces(), c.points > 5 ? 1 : 0) << c.what;
        EXPECT_EQ(object.GetPointNbr(), c.points) << c.what;
    }
}

TEST(ObjectDisconnectBorderFaces, FacesWithoutDataShareOnePoint) {
    C3DObject object;
    fillFan(object);
    addUVW(object, {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {0.5f, 0.5f, 0}}, fanUVFaces({0, 0, 0, 0}));
    CFaceList& uv = *object.GetChannels()->GetChannelByIndex(0)->GetFaceList();
    uv.ElementAt(1)->SetFlag(FACE_CHANNEL_INVALID, 1);
    uv.ElementAt(3)->SetFlag(FACE_INVALID, 1);
    ASSERT_EQ(object.DisconnectBorderFaces(), 1);
    const std::vector<Corners> faces = allFaces(object);
    EXPECT_EQ(faces[0][0], 0);
    EXPECT_EQ(faces[2][0], 0);
    EXPECT_GE(faces[1][0], 5);
    EXPECT_EQ(faces[3][0], faces[1][0]);
}

TEST(ObjectDisconnectBorderFaces, FacesShareAPointOnlyWhenTheyAgreeOnEveryChannel) {
    // Around the centre: texture values x, y, x, x on faces 0 to 3 and colours s, t, t, s.
    // Faces 1 and 2 agree in colour but not in texture; faces 0 and 3 agree in both.
    C3DObject object;
    fillFan(object);
    addUVW(object, {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {0.1f, 0, 0}, {0.2f, 0, 0}},
           fanUVFaces({0, 1, 0, 0}));
    addVC(object, {CRGBColor(0, 0, 0, 255), CRGBColor(9, 9, 9, 255), CRGBColor(50, 0, 0, 255)},
          {{2, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    ASSERT_EQ(object.DisconnectBorderFaces(), 1);
    const std::vector<Corners> faces = allFaces(object);
    ASSERT_EQ(object.GetPointNbr(), 7);
    EXPECT_EQ(faces[0][0], 0);
    EXPECT_EQ(faces[3][0], 0);
    EXPECT_EQ(faces[1][0], 5);
    EXPECT_EQ(faces[2][0], 6);
}

TEST(ObjectDisconnectBorderFaces, WithoutSplittingChannelsOrSeamsNothingHappens) {
    C3DObject bare;
    fillFan(bare);
    EXPECT_EQ(bare.DisconnectBorderFaces(), 0);

    C3DObject agreeing;
    fillFan(agreeing);
    addUVW(agreeing, {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 0}}, fanUVFaces({0, 0, 0, 0}));
    EXPECT_EQ(agreeing.DisconnectBorderFaces(), 0);
    EXPECT_EQ(agreeing.GetPointNbr(), 5);

    // Out-of-date and derived channels split nothing.
    C3DObject stale;
    fillFan(stale);
    const std::vector<UVW> split = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 0}, {1, 1, 0}};
    addUVW(stale, split, fanUVFaces({0, 1, 0, 1}), CHANNEL_OUT_OF_DATE);
    addUVW(stale, split, fanUVFaces({0, 1, 0, 1}), CHANNEL_DERIVED);
    EXPECT_EQ(stale.DisconnectBorderFaces(), 0);
    EXPECT_EQ(stale.GetPointNbr(), 5);
}

}  // namespace
