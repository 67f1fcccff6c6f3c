// Coplanar merging: flat patches of one material become single polygons whose channel
// faces follow; patches that are not one simple loop, other materials and frontiers keep
// their faces; progress is reported on the stack with the library's texts and a cancel
// leaves an empty destination.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/GeomInfo.h"
#include "3d/geometry/PointList.h"
#include "3d/geometry/UVWChannel.h"
#include "3d/geometry/tests/ChannelFixtures.h"
#include "3d/geometry/tests/FaceFixtures.h"
#include "3d/geometry/tests/NormalFixtures.h"
#include "3d/scene/BaseObject.h"
#include "platform/core/Language.h"
#include "tools/foundation/Progress.h"

namespace {

using geometry_test::Corners;
using geometry_test::cornersOf;
using geometry_test::XYZ;

constexpr float kPi = 3.14159265f;

// A mesh with a destination face list and channel sets, as the scene object prepares them.
struct MergeMesh {
    MergeMesh(const std::vector<XYZ>& points, const std::vector<Corners>& faces) : solid(points, faces) {
        solid.info.SetFaceList(&solid.faces, &destination);
        solid.info.SetChannels(&solid.channels, &channels);
    }
    // Appends a channel to the source set and an empty twin of the same id to the destination.
    void addChannel(CChannel* channel) {
        solid.channels.AddChannel(channel);
        channels.AddChannel(channel->InitFrom(CHANNEL_COPY_KEEP_ID));
    }
    int Merge(float tolerance) { return solid.faces.MergeCoplanarFaces(&solid.info, tolerance); }

    geometry_test::Solid solid;
    C3DFaceList destination;
    CDependentChannels channels;
};

bool isRotationOf(const Corners& a, const Corners& b) {
    if (a.size() != b.size()) return false;
    for (size_t shift = 0; shift < a.size(); ++shift)
        if (std::equal(a.begin(), a.end() - std::ptrdiff_t(shift), b.begin() + std::ptrdiff_t(shift)) &&
            std::equal(a.end() - std::ptrdiff_t(shift), a.end(), b.begin()))
            return true;
    return a.empty();
}

std::vector<Corners> sortedFaces(CFaceList& faces) {
    std::vector<Corners> out;
    for (int i = 0; i < faces.GetSize(); ++i) out.push_back(cornersOf(faces.ElementAt(i)));
    std::sort(out.begin(), out.end());
    return out;
}

XYZ normalOf(MergeMesh& mesh, int face) {
    C3DVector normal;
    mesh.destination.ElementAt(face)->GetNormal(&mesh.solid.info, normal);
    return geometry_test::xyz(normal);
}

TEST(CoplanarMerge, AFlatGridBecomesOneQuadOfItsCorners) {
    for (float tolerance : {0.0f, 0.1f, 1.0f}) {
        MergeMesh mesh(geometry_test::gridPoints(2, 2), geometry_test::gridFaces(2, 2));
        for (int i = 0; i < 4; ++i) mesh.solid.faces.ElementAt(i)->SetMaterialID(6);
        ASSERT_EQ(mesh.Merge(tolerance), 1) << tolerance;
        ASSERT_EQ(mesh.destination.GetSize(), 1);
        // The border midpoints lie on straight lines: only the grid's corners stay, in the
        // grid's winding.
        EXPECT_TRUE(isRotationOf(cornersOf(mesh.destination.ElementAt(0)), {0, 2, 8, 6}))
            << ::testing::PrintToString(cornersOf(mesh.destination.ElementAt(0)));
        EXPECT_TRUE(geometry_test::near(normalOf(mesh, 0), {0, 0, 1}));
        EXPECT_EQ(mesh.destination.ElementAt(0)->GetMaterialID(), 6u);
        // The source is left as it was, points included.
        EXPECT_EQ(mesh.solid.faces.GetSize(), 4);
        EXPECT_EQ(mesh.solid.points.GetSize(), 9);
    }
}

TEST(CoplanarMerge, PatchesThatAreNotOneFlatLoopKeepTheirFaces) {
    struct Case {
        const char* what;
        std::vector<XYZ> points;
        std::vector<Corners> faces;
        std::vector<UINT> materials;
        float tolerance;
    };
    std::vector<Corners> ring = geometry_test::gridFaces(3, 3);
    ring.erase(ring.begin() + 4);  // the centre quad: a hole
    const Case cases[] = {
        {"two materials", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}}, {1, 2}, 0.1f},
        {"a closed box at 90 degrees", geometry_test::cubePoints(), geometry_test::cubeFaces(), {}, kPi / 2},
        {"a box at 80 degrees", geometry_test::cubePoints(), geometry_test::cubeFaces(), {}, 80 * kPi / 180},
        {"a ring around a hole", geometry_test::gridPoints(3, 3), ring, {}, 0.1f},
    };
    for (const Case& c : cases) {
        MergeMesh mesh(c.points, c.faces);
        for (size_t i = 0; i < c.materials.size(); ++i) mesh.solid.faces.ElementAt(int(i))->SetMaterialID(c.materials[i]);
        EXPECT_EQ(mesh.Merge(c.tolerance), int(c.faces.size())) << c.what;
        EXPECT_EQ(sortedFaces(mesh.destination), sortedFaces(mesh.solid.faces)) << c.what;
    }
}

TEST(CoplanarMerge, InvalidFacesAreLeftOutAndConcavePatchesMerge) {
    MergeMesh mesh(geometry_test::gridPoints(2, 2), geometry_test::gridFaces(2, 2));
    mesh.solid.faces.ElementAt(3)->SetFlag(FACE_INVALID, 1);
    ASSERT_EQ(mesh.Merge(0.0f), 1);
    // The L of the three other quads: its reflex corner 4 stays, the midpoints 1 and 3 go.
    EXPECT_TRUE(isRotationOf(cornersOf(mesh.destination.ElementAt(0)), {0, 2, 5, 4, 7, 6}))
        << ::testing::PrintToString(cornersOf(mesh.destination.ElementAt(0)));
}

TEST(CoplanarMerge, ATextureSeamSplitsThePatchAndTheTextureFollows) {
    // Texture point v for point v of the left column's faces; the right column's faces use
    // v + 9 on the middle column of points (1, 4, 7), a seam down the grid.
    MergeMesh mesh(geometry_test::gridPoints(2, 2), geometry_test::gridFaces(2, 2));
    auto* uv = new CUVWChannel;
    std::vector<geometry_test::UVW> values;
    for (int v = 0; v < 18; ++v) values.push_back({float(v), 0.0f, 0.0f});
    auto textured = [](const Corners& c, bool right) {
        Corners out;
        for (int v : c) out.push_back(right && v % 3 == 1 ? v + 9 : v);
        return out;
    };
    const std::vector<Corners> grid = geometry_test::gridFaces(2, 2);
    geometry_test::fillUVW(*uv, values, {textured(grid[0], false), textured(grid[1], true), textured(grid[2], false),
                                         textured(grid[3], true)});
    mesh.addChannel(uv);

    ASSERT_EQ(mesh.Merge(0.1f), 2);
    CUVWChannel* merged = static_cast<CUVWChannel*>(mesh.channels.GetChannelByIndex(0));
    ASSERT_EQ(merged->GetUVWFaceList()->GetSize(), 2);
    // The final clean keeps the texture points the two polygons use.
    EXPECT_EQ(merged->GetUVWPointList()->GetSize(), 8);
    for (int i = 0; i < 2; ++i) {
        const Corners corners = cornersOf(mesh.destination.ElementAt(i));
        const bool right = std::find(corners.begin(), corners.end(), 2) != corners.end();
        EXPECT_TRUE(isRotationOf(corners, right ? Corners{1, 2, 8, 7} : Corners{0, 1, 7, 6}))
            << ::testing::PrintToString(corners);
        // Each corner has the texture point its side of the seam used (u is its old index).
        Corners used;
        for (int v : cornersOf(merged->GetUVWFaceList()->ElementAt(i))) used.push_back(int((*merged->GetUVWPointList())[v]->u));
        EXPECT_EQ(used, textured(corners, right)) << i;
    }
}

// Records every call of the progress callback; answers `cancelAt` ask-cancel calls with 0
// and the next with 1 (never, with -1).
struct ProgressLog {
    std::vector<UINT> flags;
    CString title;
    CString message;
    int positions = 0;
    int asks = 0;
    int cancelAt = -1;
    int lastPosition = -1;

    static int callback(UINT flags, const ProcessProgressInfo& info, void* data) {
        ProgressLog& log = *static_cast<ProgressLog*>(data);
        log.flags.push_back(flags);
        if (flags == 15) {
            log.title = info.title;
            log.message = info.message;
        }
        if (flags == PROGRESS_POSITION) {
            ++log.positions;
            log.lastPosition = info.position;
        }
        if (flags & PROGRESS_ASK_CANCEL) return log.asks++ == log.cancelAt ? 1 : 0;
        return 0;
    }
};

TEST(CoplanarMerge, ReportsProgressOnEveryFaceBeyondTheFirstPercent) {
    // 200 faces: faces 0 and 1 are at 0 %, the 198 others each report and ask.
    MergeMesh mesh(geometry_test::gridPoints(20, 10), geometry_test::gridFaces(20, 10));
    ProgressLog log;
    progressPushCallback(&ProgressLog::callback, &log);
    const int result = mesh.Merge(0.1f);
    EXPECT_EQ(progressPopCallback(), 0);
    EXPECT_EQ(result, 1);
    ASSERT_FALSE(log.flags.empty());
    EXPECT_EQ(log.flags.front(), 15u);
    EXPECT_EQ(log.flags.back(), UINT(PROGRESS_END));
    EXPECT_EQ(log.title, CString(u"Merging..."));
    EXPECT_EQ(log.message, CString(u"Merging coplanar  faces"));
    EXPECT_EQ(log.positions, 198);
    EXPECT_EQ(log.asks, 198);
    EXPECT_EQ(log.lastPosition, 99);
}

TEST(CoplanarMerge, TheProgressTextsFollowTheThreadLanguage) {
    MergeMesh mesh(geometry_test::gridPoints(2, 1), geometry_test::gridFaces(2, 1));
    ProgressLog log;
    const LANGID before = GetThreadUILanguage();
    SetThreadUILanguage(kLanguageFrench);
    progressPushCallback(&ProgressLog::callback, &log);
    mesh.Merge(0.1f);
    progressPopCallback();
    SetThreadUILanguage(before);
    EXPECT_EQ(log.title, CString(u"Fusion..."));
    EXPECT_EQ(log.message, CString(u"Fusion des  faces coplanaires"));
}

TEST(CoplanarMerge, ACancelEmptiesTheDestination) {
    MergeMesh mesh(geometry_test::gridPoints(20, 10), geometry_test::gridFaces(20, 10));
    ProgressLog log;
    log.cancelAt = 50;
    progressPushCallback(&ProgressLog::callback, &log);
    const int result = mesh.Merge(0.1f);
    EXPECT_EQ(progressPopCallback(), 1);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(mesh.destination.GetSize(), 0);
    EXPECT_EQ(log.asks, 51);
    EXPECT_EQ(log.flags.back(), UINT(PROGRESS_END));
    EXPECT_EQ(mesh.solid.faces.GetSize(), 200);
}

TEST(CoplanarMerge, TheObjectSuppliesTheFaceNormals) {
    auto* points = new C3DPointList;
    auto* faces = new C3DFaceList;
    const std::vector<XYZ> grid = geometry_test::gridPoints(3, 1);
    points->SetSize(int(grid.size()));
    for (size_t i = 0; i < grid.size(); ++i) *(*points)[int(i)] = C3DPoint(grid[i][0], grid[i][1], grid[i][2]);
    geometry_test::buildFaces(*faces, geometry_test::gridFaces(3, 1), 4);
    C3DBaseObject object(points, faces);
    C3DFaceList destination;
    CDependentChannels channels;
    CGeomInfo info(&object);
    info.SetFaceList(faces, &destination);
    info.SetChannels(object.GetChannels(), &channels);
    EXPECT_EQ(faces->MergeCoplanarFaces(&info, 0.1f), 1);
    EXPECT_TRUE(isRotationOf(cornersOf(destination.ElementAt(0)), {0, 3, 7, 4}));
    EXPECT_EQ(object.GetChannels()->GetChannelsNumber(CHANNEL_FACE_NORMAL, 1), 1);
}

}  // namespace
