// Specified-normal channel: normalising, computed normals, normal frontiers on edges, the
// normal-break flag, the repair of invalid faces and null normals, and the archive record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "3d/geometry/Edge.h"
#include "3d/geometry/FaceNormalChannel.h"
#include "3d/geometry/UserNormalChannel.h"
#include "3d/geometry/tests/ArchiveBytes.h"
#include "3d/geometry/tests/ChannelFixtures.h"
#include "3d/geometry/tests/NormalFixtures.h"

using namespace geometry_test;

namespace {

// Radians per degree. The break and repair calls take their angle in radians, while
// IsNormalFrontier takes the cosine of the angle.
const float kDegree = float(std::acos(-1.0) / 180);

XYZ vectorAt(const CSpecNormalChannel& channel, int i) { return xyz(*channel.GetNormalVectorList()->ElementAt(i)); }
UINT vectorFlags(const CSpecNormalChannel& channel, int i) { return channel.GetNormalVectorList()->ElementAt(i)->GetFlags(); }
Corners normalCorners(const CSpecNormalChannel& channel, int face) {
    return cornersOf(channel.GetNormalFaceList()->ElementAt(face));
}
// The vector a corner of a normal face names.
XYZ cornerVector(const CSpecNormalChannel& channel, int face, int corner) {
    // Two lookups: the corner gives an index, the index gives the vector. The face must have that
    // corner, since neither index is checked here; a face emptied by Normalize has none.
    return vectorAt(channel, normalCorners(channel, face)[size_t(corner)]);
}

}  // namespace

TEST(SpecNormalChannel, StartsComputedToBeComputedAndSkippingNulls) {
    CSpecNormalChannel channel;
    EXPECT_EQ(channel.GetType(), UINT(CHANNEL_SPEC_NORMAL));
    EXPECT_EQ(channel.GetFlags(), UINT(CHANNEL_COMPUTED | CHANNEL_TO_COMPUTE | CHANNEL_SKIP_NULL));
    // The computed flag does not imply this: the channel answers 0 although it carries
    // CHANNEL_COMPUTED.
    EXPECT_EQ(channel.CanBeRecomputed(), 0);
    ASSERT_NE(channel.GetNormalFaceList(), nullptr);
    EXPECT_TRUE(channel.GetNormalFaceList()->IsKindOf(RUNTIME_CLASS(CNormalFaceList)));
}

// ---------------------------------------------------------------- Normalize

TEST(SpecNormalChannel, NormalizeMarksZeroVectorsNullAndEmptiesFacesOfNullsOnly) {
    // The result is 0 when no face with a usable normal remains, and emptied lists the faces that
    // lose their corners. An empty faceFlags leaves the faces without special flags.
    struct Case {
        const char* name;
        std::vector<Corners> faces;
        std::vector<UINT> faceFlags;
        int result;
        std::vector<int> emptied;
    };
    // Vector 0 is zero and vector 1 has length 2. A face with one usable corner is kept whole,
    // null corner included, and a face flagged FACE_INVALID keeps its corners even when all of
    // them are null.
    const Case cases[] = {
        {"one face all null", {{0, 0, 0}, {0, 1, 1}}, {}, 1, {0}},
        {"every face all null", {{0, 0, 0}}, {}, 0, {0}},
        {"no face all null", {{0, 1, 1}}, {}, 1, {}},
        {"a face to be removed stays", {{0, 0, 0}, {1, 1, 1}}, {FACE_INVALID, 0}, 1, {}},
    };
    for (const Case& c : cases) {
        CSpecNormalChannel channel;
        fillNormals(channel, {{0, 0, 0}, {0, 2, 0}}, c.faces, {}, c.faceFlags);
        // Cleared first, so that the flag read below can be put down to Normalize, which sets it
        // together with a result of 0.
        channel.SetFlag(CHANNEL_OUT_OF_DATE, 0);
        EXPECT_EQ(channel.Normalize(), c.result) << c.name;
        EXPECT_TRUE(channel.GetNormalVectorList()->ElementAt(0)->IsFlagSet(POINT_NULL_VALUE)) << c.name;
        EXPECT_FALSE(channel.GetNormalVectorList()->ElementAt(1)->IsFlagSet(POINT_NULL_VALUE)) << c.name;
        EXPECT_TRUE(near(vectorAt(channel, 1), {0, 1, 0})) << c.name;
        EXPECT_EQ(channel.IsFlagSet(CHANNEL_OUT_OF_DATE), c.result == 0 ? 1 : 0) << c.name;
        for (size_t f = 0; f < c.faces.size(); ++f) {
            const bool emptied = std::find(c.emptied.begin(), c.emptied.end(), int(f)) != c.emptied.end();
            const CNormalFace* face = channel.GetNormalFaceList()->ElementAt(int(f));
            // An emptied face stays in the list with no corners and an invalid mark, so the face
            // indices still match those of the mesh.
            EXPECT_EQ(face->GetSize(), emptied ? 0 : int(c.faces[f].size())) << c.name << " face " << f;
            if (emptied) {
                EXPECT_TRUE(face->IsFlagSet(FACE_CHANNEL_INVALID)) << c.name << " face " << f;
            }
        }
    }
}

// ---------------------------------------------------------------- ComputeNormals

TEST(SpecNormalChannel, ComputedNormalsSumTheFacesThatUseThem) {
    // Face 0 lies in z = 0 (normal +z), face 1 in x = 0 (normal +x); they share points 0 and
    // 2, whose corners name the computed vector 0. Face 2 names it too but is invalid.
    Solid mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 2}, {0, 2, 3}, {0, 2, 1}});
    CSpecNormalChannel channel;
    // Vector 0 starts as (0, 1, 0), which neither face normal resembles, so leaving it unchanged
    // would show. Both valid faces name it at points 0 and 2.
    fillNormals(channel, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, 1, 0}, {0, 0, 2}, {0, 0, 0}}, {32}, {0, 0, FACE_CHANNEL_INVALID});
    channel.ComputeNormals(&mesh.info);
    const float half = std::sqrt(0.5f);
    // The sum of +z and +x, normalised, is (0.707, 0, 0.707). Had the invalid face 2 been counted,
    // its -z would have cancelled face 0 and tilted the result towards +x.
    EXPECT_TRUE(near(vectorAt(channel, 0), {half, 0, half}));
    EXPECT_TRUE(near(vectorAt(channel, 1), {0, 0, 1}));
    EXPECT_FALSE(channel.IsFlagSet(CHANNEL_TO_COMPUTE));

    // Computed once; a later call without flag 1 or 4 changes nothing.
    channel.GetNormalVectorList()->ElementAt(0)->Init(0.0f, 1.0f, 0.0f);
    // The vector was overwritten by hand, so a second computation would bring back (0.707, 0,
    // 0.707); with CHANNEL_TO_COMPUTE cleared, the hand-made value has to stay.
    channel.ComputeNormals(&mesh.info);
    EXPECT_TRUE(near(vectorAt(channel, 0), {0, 1, 0}));
}

// ---------------------------------------------------------------- frontiers

TEST(SpecNormalChannel, NormalFrontierAcrossAndAlongTheEdge) {
    // Two triangles sharing the edge (1, 2): face 0 (0, 1, 2), face 1 (1, 3, 2).
    const std::vector<XYZ> vectors = {{0, 0, 1}, {0, 0, 1}, {1, 0, 0}, {0, 0, 0}, {0, 0.8660254f, 0.5f}};
    const float cos30 = std::cos(30 * kDegree);
    struct Case {
        const char* name;
        Corners first, second;
        std::vector<UINT> faceFlags;
        // The threshold is a cosine, so a larger value is the stricter one.
        float cosine;
        C3DEdge edge;
        int result;
    };
    // Vectors are compared by direction and not by index. At point 1 the corners are 1 of the
    // first face and 0 of the second; at point 2 both are corner 2. In the case split along the
    // edge the faces agree at each end, but the normal turns from +z to +x between the ends.
    // Vector 4 has a dot product of 0.5 with +z: below cos 30 = 0.866 it splits, above 0.3 it does
    // not. A face to be removed gives 0 even with normals 90 degrees apart.
    const Case cases[] = {
        {"same normals", {0, 0, 0}, {0, 0, 0}, {}, cos30, C3DEdge(1, 2), 0},
        {"equal normals of other entries", {0, 0, 0}, {1, 1, 1}, {}, cos30, C3DEdge(1, 2), 0},
        {"split at an end", {0, 0, 0}, {2, 0, 0}, {}, cos30, C3DEdge(1, 2), 1},
        {"null at an end", {0, 0, 0}, {3, 0, 0}, {}, cos30, C3DEdge(1, 2), 1},
        {"split along the edge", {0, 0, 2}, {0, 0, 2}, {}, cos30, C3DEdge(1, 2), 1},
        {"60 degrees beyond a 30 degree threshold", {0, 0, 0}, {4, 4, 4}, {}, cos30, C3DEdge(1, 2), 1},
        {"60 degrees within a wider threshold", {0, 0, 0}, {4, 4, 4}, {}, 0.3f, C3DEdge(1, 2), 0},
        {"one normal face invalid", {0, 0, 0}, {0, 0, 0}, {FACE_CHANNEL_INVALID, 0}, cos30, C3DEdge(1, 2), 1},
        {"both normal faces invalid", {0, 0, 0}, {2, 2, 2}, {FACE_CHANNEL_INVALID, FACE_CHANNEL_INVALID}, cos30,
         C3DEdge(1, 2), 0},
        {"a normal face to be removed", {0, 0, 0}, {2, 2, 2}, {FACE_INVALID, 0}, cos30, C3DEdge(1, 2), 0},
        {"an end missing from a face", {0, 0, 0}, {0, 0, 0}, {}, cos30, C3DEdge(0, 2), 1},
    };
    for (const Case& c : cases) {
        Solid mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {1, 3, 2}});
        CSpecNormalChannel channel;
        // The null mark on vector 3 is given by hand, because Normalize, which would set it, is
        // not called here.
        fillNormals(channel, vectors, {c.first, c.second}, {0, 0, 0, POINT_NULL_VALUE, 0}, c.faceFlags);
        EXPECT_EQ(channel.IsNormalFrontier(&mesh.info, c.cosine, c.edge, 0, 1), c.result) << c.name;
    }
}

TEST(SpecNormalChannel, ChannelOfAnotherFaceCountIsOutOfDateBeforeItIsRead) {
    Solid mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {1, 3, 2}});
    CSpecNormalChannel channel;
    // Three normal faces against two mesh faces. Faces 0 and 1 have normals 90 degrees apart,
    // beyond the 60 degrees that a cosine of 0.5 allows, so a result of 1 would mean that the
    // mismatched faces had been read.
    fillNormals(channel, {{0, 0, 1}, {1, 0, 0}}, {{0, 0, 0}, {1, 1, 1}, {0, 0, 0}});
    channel.SetFlag(CHANNEL_TO_COMPUTE, 0);
    EXPECT_EQ(channel.IsNormalFrontier(&mesh.info, 0.5f, C3DEdge(1, 2), 0, 1), 0);
    EXPECT_TRUE(channel.IsFlagSet(CHANNEL_OUT_OF_DATE));

    // Nor are breaks marked from it.
    CSpecNormalChannel breaks;
    // One normal face is too few, where the channel above had one too many; either mismatch puts
    // the channel out of date.
    fillNormals(breaks, {{0, 0, 1}, {1, 0, 0}}, {{0, 0, 0}});
    breaks.InitNormalBreakFlag(&mesh.info, 10 * kDegree, 1);
    EXPECT_TRUE(breaks.IsFlagSet(CHANNEL_OUT_OF_DATE));
    EXPECT_EQ(mesh.points.GetNumberOfPoints(POINT_NORMAL_BREAK, 1), 0);
}

// ---------------------------------------------------------------- normal breaks

TEST(SpecNormalChannel, BoxWithNormalsPerFaceBreaksAtEveryCorner) {
    Solid cube(cubePoints(), cubeFaces());
    CSpecNormalChannel channel;
    // Each face names one vector of its own at all four corners, so the three faces meeting at a
    // cube corner bring normals 90 degrees apart, well beyond the 10 degree limit.
    fillNormals(channel, cubeFaceNormals(), {{0, 0, 0, 0}, {1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}, {4, 4, 4, 4}, {5, 5, 5, 5}});
    channel.InitNormalBreakFlag(&cube.info, 10 * kDegree, 1);
    EXPECT_EQ(cube.points.GetNumberOfPoints(POINT_NORMAL_BREAK, 1), 8);
    // The marks go on the vectors as well as on the points: each of the six normals is used at a
    // break.
    EXPECT_EQ(channel.GetNormalVectorList()->GetNumberOfPoints(POINT_NORMAL_BREAK, 1), 6);
    EXPECT_FALSE(channel.IsGraphBuilt());
}

TEST(SpecNormalChannel, SmoothSphereWithSharedNormalsHasNoBreak) {
    const SphereTables tables = sphere(36, 72);
    Solid ball(tables.points, tables.faces);
    CSpecNormalChannel channel;
    // Normal i is point i seen from the centre, and every corner names its point's normal.
    fillNormals(channel, tables.points, tables.faces);
    // A mark set by hand stands in for an earlier run. The call without the clear flag has to come
    // first, since the clearing call removes it.
    ball.points[0]->SetFlag(POINT_NORMAL_BREAK, 1);
    channel.InitNormalBreakFlag(&ball.info, 10 * kDegree, 0);
    // Marks made before are kept without the clear flag, and none is added.
    EXPECT_EQ(ball.points.GetNumberOfPoints(POINT_NORMAL_BREAK, 1), 1);
    channel.InitNormalBreakFlag(&ball.info, 10 * kDegree, 1);
    // The two ends of a side have different normals here, so the zero also requires the turn along
    // each side to stay within 10 degrees.
    EXPECT_EQ(ball.points.GetNumberOfPoints(POINT_NORMAL_BREAK, 1), 0);
    EXPECT_EQ(channel.GetNormalVectorList()->GetNumberOfPoints(POINT_NORMAL_BREAK, 1), 0);
}

TEST(SpecNormalChannel, BreaksAtCornersWithoutUsableNormalsAndAlongSides) {
    // Two quads of a flat grid, points 0..5, faces (0, 1, 4, 3) and (1, 2, 5, 4).
    struct Case {
        const char* name;
        std::vector<Corners> faces;
        std::vector<UINT> faceFlags;
        // Expected point indices in ascending order, the order in which the loop below collects
        // them.
        std::vector<int> broken;
    };
    // A null at corner 0 of face 1 breaks its sides 1-2 and 4-1, hence points 1, 2 and 4, while
    // the opposite point 5 stays clear. An invalid face breaks just the side it shares with the
    // valid one, 1-4. A different normal at point 2 breaks sides 1-2 and 2-5.
    const Case cases[] = {
        {"shared normals", {{0, 0, 0, 0}, {0, 0, 0, 0}}, {}, {}},
        // Point 1 has no usable normal on face 1, whose sides at its corner change normal.
        {"a null corner", {{0, 0, 0, 0}, {2, 0, 0, 0}}, {}, {1, 2, 4}},
        {"an invalid normal face", {{0, 0, 0, 0}, {0, 0, 0, 0}}, {0, FACE_CHANNEL_INVALID}, {1, 4}},
        {"sides with two normals", {{0, 0, 0, 0}, {0, 1, 0, 0}}, {}, {1, 2, 5}},
    };
    for (const Case& c : cases) {
        Solid grid(gridPoints(2, 1), gridFaces(2, 1));
        CSpecNormalChannel channel;
        fillNormals(channel, {{0, 0, 1}, {1, 0, 0}, {0, 0, 0}}, c.faces, {0, 0, POINT_NULL_VALUE}, c.faceFlags);
        channel.InitNormalBreakFlag(&grid.info, 10 * kDegree, 1);
        std::vector<int> broken;
        for (int p = 0; p < grid.points.GetSize(); ++p)
            if (grid.points[p]->IsFlagSet(POINT_NORMAL_BREAK)) broken.push_back(p);
        EXPECT_EQ(broken, c.broken) << c.name;
    }
}

// ---------------------------------------------------------------- repair

TEST(SpecNormalChannel, RepairWaitsForNullsWhenAskedTo) {
    Solid cube(cubePoints(), cubeFaces());
    CSpecNormalChannel channel;
    fillNormals(channel, {{0, 0, 1}}, {{0, 0, 0, 0}, {}, {}, {}, {}, {}});
    // A face without corners counts as invalid, so five of the six faces are candidates for
    // repair.
    for (int f = 1; f < 6; ++f) EXPECT_FALSE(channel.GetNormalFaceList()->ElementAt(f)->IsValid());
    // The single vector is not null, so GENERATE_ONLY_WITH_NULLS holds the whole repair back, even
    // though GENERATE_REBUILD_INVALID is set and five faces are invalid. This call has to precede
    // the one that repairs them.
    channel.GenerateNormals(&cube.info, GENERATE_REBUILD_INVALID | GENERATE_ONLY_WITH_NULLS, 30 * kDegree);
    EXPECT_EQ(channel.GetNormalVectorList()->GetSize(), 1);
    EXPECT_EQ(channel.GetNormalFaceList()->GetNumberOfFaces(FACE_CHANNEL_INVALID, 1), 5);

    channel.GenerateNormals(&cube.info, GENERATE_REBUILD_INVALID, 30 * kDegree);
    EXPECT_EQ(channel.GetNormalFaceList()->GetNumberOfFaces(UINT(FACE_ANY_INVALID), 1), 0);
    // Beyond the angle every corner gets its own face's normal, none shared.
    EXPECT_EQ(channel.GetNormalVectorList()->GetSize(), 1 + 5 * 4);
    for (int f = 1; f < 6; ++f)
        for (int k = 0; k < 4; ++k) EXPECT_TRUE(near(cornerVector(channel, f, k), cubeFaceNormals()[size_t(f)])) << f << "," << k;
    // The valid face is left alone: its corners still name vector 0, and the 20 new vectors were
    // added behind it.
    EXPECT_EQ(normalCorners(channel, 0), (Corners{0, 0, 0, 0}));
}

TEST(SpecNormalChannel, RepairShapes) {
    struct Case {
        const char* name;
        UINT mode;
        float angle;
        int vectors;
        XYZ first;
    };
    const float third = 1.0f / std::sqrt(3.0f);
    // Cube faces meet at 90 degrees, so 30 keeps them apart and 100 joins them. Flat mode needs 6
    // vectors, one per face. Smoothing needs 8, one per point, and at point 7 the three face
    // normals average to (1, 1, 1) / sqrt(3).
    const Case cases[] = {
        {"flat: one normal per face", GENERATE_REBUILD_INVALID | GENERATE_FLAT, 30 * kDegree, 6, {0, 0, 1}},
        {"smoothed within a wide angle: one shared normal per point", GENERATE_REBUILD_INVALID, 100 * kDegree, 8,
         {third, third, third}},
    };
    for (const Case& c : cases) {
        Solid cube(cubePoints(), cubeFaces());
        CSpecNormalChannel channel;
        // With no vectors and six empty faces, everything found afterwards was made by the repair.
        fillNormals(channel, {}, {{}, {}, {}, {}, {}, {}});
        channel.GenerateNormals(&cube.info, c.mode, c.angle);
        EXPECT_EQ(channel.GetNormalVectorList()->GetSize(), c.vectors) << c.name;
        // Corner 0 of face 0 lies at point 4 = (0, 0, 1); corner 2 at point 7.
        const XYZ at7 = cornerVector(channel, 0, 2);
        EXPECT_TRUE(near(at7, c.first)) << c.name;
        // Faces meeting at point 7 share its vector when smoothed.
        if (!(c.mode & GENERATE_FLAT)) {
            // The indices are compared because two separate entries with equal values would pass a
            // comparison of vectors without being shared.
            EXPECT_EQ(normalCorners(channel, 0)[2], normalCorners(channel, 2)[2]) << c.name;
        }
    }
}

TEST(SpecNormalChannel, NullNormalsAreReplacedAndDropped) {
    // Two quads (0, 1, 4, 3) and (1, 2, 5, 4); face 1 names the null vector 1 at its corners
    // 1 and 2 (points 2 and 5).
    Solid grid(gridPoints(2, 1), gridFaces(2, 1));
    CSpecNormalChannel channel;
    fillNormals(channel, {{0, 0, 1}, {0, 0, 0}}, {{0, 0, 0, 0}, {0, 1, 1, 0}}, {0, POINT_NULL_VALUE});
    // GENERATE_REBUILD_INVALID is not passed: null corners on valid faces are replaced without it.
    channel.GenerateNormals(&grid.info, GENERATE_ONLY_WITH_NULLS, 30 * kDegree);
    EXPECT_EQ(channel.GetNormalVectorList()->GetNumberOfPoints(POINT_NULL_VALUE, 1), 0);
    // Two vectors at the start, plus one new vector for each of points 2 and 5, minus the dropped
    // null, makes 3.
    EXPECT_EQ(channel.GetNormalVectorList()->GetSize(), 3);
    EXPECT_EQ(normalCorners(channel, 0), (Corners{0, 0, 0, 0}));
    const Corners repaired = normalCorners(channel, 1);
    // The corners that had a usable normal keep naming vector 0; the null ones are checked by
    // direction below, which leaves the order of the new entries open.
    EXPECT_EQ(repaired[0], 0);
    EXPECT_EQ(repaired[3], 0);
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(near(cornerVector(channel, 1, k), {0, 0, 1})) << k;
}

TEST(SpecNormalChannel, UnusedNullNormalsAreDroppedWithNothingToRepair) {
    Solid grid(gridPoints(2, 1), gridFaces(2, 1));
    CSpecNormalChannel channel;
    // The null comes first in the list on purpose: dropping entry 0 moves the usable vector from 1
    // to 0, so every corner has to be renumbered.
    fillNormals(channel, {{0, 0, 0}, {0, 0, 1}}, {{1, 1, 1, 1}, {1, 1, 1, 1}}, {POINT_NULL_VALUE, 0});
    channel.GenerateNormals(&grid.info, GENERATE_ONLY_WITH_NULLS, 30 * kDegree);
    ASSERT_EQ(channel.GetNormalVectorList()->GetSize(), 1);
    EXPECT_TRUE(near(vectorAt(channel, 0), {0, 0, 1}));
    // Corners still holding 1 would point past the end of the shortened list.
    EXPECT_EQ(normalCorners(channel, 1), (Corners{0, 0, 0, 0}));
}

TEST(SpecNormalChannel, ANullStillNamedByAnUnvisitedFaceSurvivesTheRepair) {
    // The geometry face 0 is to be removed, so its normal face is not repaired; it names the
    // same null vector as face 1, which is.
    Solid grid(gridPoints(2, 1), gridFaces(2, 1));
    grid.faces[0]->SetFlag(FACE_INVALID, 1);
    CSpecNormalChannel channel;
    // Face 1 has its null corners replaced, but face 0 goes on naming the null at all four
    // corners, so the entry cannot be dropped as unused.
    fillNormals(channel, {{0, 0, 1}, {0, 0, 0}}, {{1, 1, 1, 1}, {0, 1, 1, 0}}, {0, POINT_NULL_VALUE});
    channel.GenerateNormals(&grid.info, GENERATE_ONLY_WITH_NULLS, 30 * kDegree);
    for (int k = 0; k < 4; ++k) {
        const int v = normalCorners(channel, 0)[size_t(k)];
        // The null may have moved within the list, so it is found through the corners of face 0.
        // The bound is asserted first because a stale index would make the flag lookup read past
        // the list.
        ASSERT_LT(v, channel.GetNormalVectorList()->GetSize());
        EXPECT_TRUE(vectorFlags(channel, v) & POINT_NULL_VALUE) << k;
    }
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(near(cornerVector(channel, 1, k), {0, 0, 1})) << k;
}

// ---------------------------------------------------------------- archive

namespace {

// The record of a specified-normal channel: one triangle naming two vectors.
Bytes specRecord(UINT type = CHANNEL_SPEC_NORMAL, const Corners& corners = {0, 1, 1}) {
    Bytes b;
    // Type, flags and channel id lead the record; the faces follow, then the vectors, each written
    // as its flags and three floats. CHANNEL_TO_COMPUTE is absent from these flags.
    b.u32(type).u32(CHANNEL_COMPUTED | CHANNEL_SKIP_NULL).u32(7);
    b.u32(1);
    appendBytes(b, faceListRecord({corners}));
    b.u32(1);
    b.u16(2).u32(40).i32(0);
    b.u32(0).f32(0).f32(0).f32(1);
    b.u32(POINT_NULL_VALUE).f32(0).f32(0).f32(0);
    return b;
}

}  // namespace

TEST(SpecNormalChannelArchive, StoresAndLoadsTheRecord) {
    CSpecNormalChannel channel(7);
    fillNormals(channel, {{0, 0, 1}, {0, 0, 0}}, {{0, 1, 1}}, {0, POINT_NULL_VALUE});
    // This flag and the face's invalid mark are cleared to match the expected record, which is
    // compared byte for byte.
    channel.SetFlag(CHANNEL_TO_COMPUTE, 0);
    channel.GetNormalFaceList()->ElementAt(0)->SetFlag(FACE_CHANNEL_INVALID, 0);
    EXPECT_EQ(storeBytes([&](CArchive& ar) { channel.Serialize(ar); }), specRecord().vec());

    CSpecNormalChannel loaded;
    loadBytes(specRecord().vec(), [&](CArchive& ar) { loaded.Serialize(ar); });
    EXPECT_EQ(loaded.GetChannelID(), 7u);
    // The record lacks CHANNEL_TO_COMPUTE, yet the loaded channel has it, so its computed normals
    // count as still to be worked out.
    EXPECT_EQ(loaded.GetFlags(), UINT(CHANNEL_COMPUTED | CHANNEL_TO_COMPUTE | CHANNEL_SKIP_NULL));
    EXPECT_EQ(normalCorners(loaded, 0), (Corners{0, 1, 1}));
    EXPECT_TRUE(near(vectorAt(loaded, 0), {0, 0, 1}));
    EXPECT_EQ(vectorFlags(loaded, 1), UINT(POINT_NULL_VALUE));
}

TEST(SpecNormalChannelArchive, TruncatedAndDamagedRecordsAreRefused) {
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
        int cause;
    };
    std::vector<Case> cases;
    // The cuts end the record at different depths, and each has to raise the same end-of-file
    // cause.
    for (size_t cut : {1, 4, 20, 40, 60}) cases.push_back({"truncated", specRecord().cut(cut), CArchiveException::endOfFile});
    // The record holds vectors 0 and 1, so corner index 2 is one too many. The faces precede the
    // vectors in the record, so this shows only once the vector count is known.
    cases.push_back({"corner beyond the vectors", specRecord(CHANNEL_SPEC_NORMAL, {0, 1, 2}).vec(), CArchiveException::badIndex});
    cases.push_back({"record of point normals", specRecord(CHANNEL_POINT_NORMAL).vec(), CArchiveException::badClass});
    for (const Case& c : cases) {
        CSpecNormalChannel channel;
        EXPECT_EQ(loadError(c.bytes, [&](CArchive& ar) { channel.Serialize(ar); }), c.cause) << c.name;
        // A refusal leaves both lists empty, whichever part of the record had been read before it,
        // so no face is left naming vectors that did not arrive.
        EXPECT_EQ(channel.GetNormalFaceList()->GetSize(), 0) << c.name;
        EXPECT_EQ(channel.GetNormalVectorList()->GetSize(), 0) << c.name;
    }
    // The face normals have no face list to read one into.
    CFaceNormalChannel faceNormals;
    // The type matches the channel this time, so the refusal comes from the face list inside the
    // record and not from the type check exercised above.
    Bytes withFaces = specRecord(CHANNEL_FACE_NORMAL);
    EXPECT_EQ(loadError(withFaces.vec(), [&](CArchive& ar) { faceNormals.Serialize(ar); }), CArchiveException::badClass);
}
