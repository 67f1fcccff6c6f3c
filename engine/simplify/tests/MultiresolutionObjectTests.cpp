// The multiresolution object: its extraction from a reduction recorded with the history,
// the levels its replay shows against those the reduction went through, the cursor at
// either end of the history, freezing, copying, cancel and refusal.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <memory>
#include <vector>

#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/PointList.h"
#include "3d/geometry/UserNormalChannel.h"
#include "3d/geometry/UVWChannel.h"
#include "3d/scene/SceneNode.h"
#include "engine/simplify/MultiresolutionObject.h"
#include "engine/simplify/SceneOptimizer.h"
#include "engine/simplify/TrackContractions.h"
#include "engine/simplify/tests/ReducedMeshFixtures.h"

namespace {

using namespace engine_test;

// Carries a face count and a point count together, because the object's size getters hand both
// back through reference parameters; the three helpers below turn them into values that can be
// compared in one expression.
struct Sizes {
    int faces = 0;
    int points = 0;
};

Sizes current(const CMultiresolutionObject& m) {
    Sizes s;
    m.GetCurrentSize(s.faces, s.points);
    return s;
}
Sizes minimum(const CMultiresolutionObject& m) {
    Sizes s;
    m.GetMinSize(s.faces, s.points);
    return s;
}
Sizes maximum(const CMultiresolutionObject& m) {
    Sizes s;
    m.GetMaxSize(s.faces, s.points);
    return s;
}

// Whatever the level: the lists hold the maximum counts, the faces shown are the prefix
// and use only the points of the prefix, the others carry the removed flag.
void expectPrefixLayout(CMultiresolutionObject& m) {
    // An ASSERT that fails here returns from this helper alone, so the calling test goes on with
    // its next statement.
    const Sizes now = current(m);
    const Sizes most = maximum(m);
    C3DFaceList& faces = *m.GetFaceList();
    ASSERT_EQ(faces.GetSize(), most.faces);
    ASSERT_EQ(m.GetPointList()->GetSize(), most.points);
    for (int f = 0; f < faces.GetSize(); ++f) {
        const C3DFace* face = faces.ElementAt(f);
        // The flag has to match on both sides of the boundary: with 150 of 200 faces shown, faces
        // 0 to 149 must have it clear and 150 to 199 must have it set. A flag left over from an
        // earlier level fails just as a missing one does.
        ASSERT_EQ(face->IsFlagSet(FACE_INVALID), f >= now.faces ? 1 : 0) << "face " << f << " of " << now.faces;
        // The point limit is asked of shown faces alone; the corners of removed faces are not
        // looked at.
        if (f >= now.faces) continue;
        for (int k = 0; k < face->GetSize(); ++k) ASSERT_LT(face->GetAt(k), now.points) << "face " << f;
    }
}

// The corner indices of the faces shown, in the geometry and in the channels it carries.
std::vector<int> shownIndices(CMultiresolutionObject& m) {
    // The pointers start null and are tested below, so a channel whose face list stays null adds
    // no indices instead of being dereferenced.
    CUVWFaceList* uvFaces = nullptr;
    CUVWPointList* uvPoints = nullptr;
    CNormalFaceList* normalFaces = nullptr;
    C3DVectorList* normals = nullptr;
    m.GetChannels()->GetUVWChannelByIndex(0, uvFaces, uvPoints);
    m.GetChannels()->GetSpecNormalChannel(normalFaces, normals);
    std::vector<int> indices;
    // The walk covers the shown prefix alone, so the length of the result reflects the level: with
    // both channels present a face adds 3 x 3 = 9 indices, or 1800 for 200 faces. Vectors from
    // levels of different face counts therefore never compare equal.
    const int shown = current(m).faces;
    for (int f = 0; f < shown; ++f)
        for (int k = 0; k < 3; ++k) {
            indices.push_back(m.GetFaceList()->ElementAt(f)->GetAt(k));
            if (uvFaces) indices.push_back(uvFaces->ElementAt(f)->GetAt(k));
            if (normalFaces) indices.push_back(normalFaces->ElementAt(f)->GetAt(k));
        }
    return indices;
}

// The second argument is the flag state to count, so 0 selects the faces that are not marked
// removed.
int liveFaces(C3DFaceList& faces) { return faces.GetNumberOfFaces(FACE_INVALID, 0); }

// A grid reduced all the way in stages with the history recorded, the level after each
// stage noted by its face count, and the multiresolution object extracted while the
// initial lists are displayed. Kept texture coordinates make every contraction keep one of
// its ends; without them the kept points move, and a point moved by one contraction may be
// removed by a later one.
class RecordedGrid : public ::testing::TestWithParam<UINT> {
protected:
    // Runs before each test, which therefore gets its own object, history and levels. A fatal
    // failure in here keeps the test body from running, so the bodies can dereference
    // multiresolution without testing it.
    void SetUp() override {
        object = makeTexturedGrid(10);
        ASSERT_TRUE(object->SetOptimizeMode(int(GetParam()), 0));
        // The untouched grid is the top entry. It is read from the object's own lists, whereas the
        // entries of the stages below come from the optimized lists.
        levels[liveFaces(*object->GetFaceList())] = levelOf(*object);
        // The last ratio, 0.0, takes the reduction to its end, which makes the first key of the
        // map the minimum the replay can reach. Two stages that ended on one face count would
        // share an entry.
        for (double ratio : {0.8, 0.6, 0.4, 0.25, 0.1, 0.0}) {
            int cancelled = 0;
            object->Optimize(ratio, cancelled);
            ASSERT_EQ(cancelled, 0);
            levels[liveFaces(*object->GetOptimizedFaceList())] = optimizedLevelOf(*object);
        }
        // Taken before the extraction, because the history then leaves this object and
        // GetTrackContractions returns null.
        contractions = int(object->GetTrackContractions()->GetContractionCount());
        ASSERT_GT(contractions, 50);
        // The extraction must read every point from the lists the reduction changed, not
        // from those on display: only the changed lists carry this mark.
        object->GetOptimizedPointList()->SetPointsFlags(POINT_SELECTED, 1);
        object->PrepareDisplayedObject(0);
        // Starts at 1 so that the check for 0 proves the extraction writes the value itself.
        int cancelled = 1;
        multiresolution.reset(object->GetMultiresolutionObject(cancelled));
        ASSERT_EQ(cancelled, 0);
        ASSERT_TRUE(multiresolution);
    }

    // Declared before multiresolution and so destroyed after it: the extracted object points back
    // to this one through GetSourceObject.
    std::unique_ptr<C3DExtObject> object;
    std::unique_ptr<CMultiresolutionObject> multiresolution;
    std::map<int, Level> levels;  // by face count
    int contractions = 0;
};

TEST_P(RecordedGrid, ExtractionShowsTheFullFormAndTakesTheHistoryOver) {
    CMultiresolutionObject& m = *multiresolution;
    // The history changes hands instead of being copied: the source is left with none, and the new
    // object holds all the contractions counted in SetUp.
    EXPECT_EQ(object->GetTrackContractions(), nullptr);
    EXPECT_EQ(object->GetExtFlag(C3DExtObject::EXT_COST_LIST_READY), 0);
    ASSERT_NE(m.GetTrackInfo(), nullptr);
    EXPECT_EQ(int(m.GetTrackInfo()->GetContractionCount()), contractions);
    EXPECT_EQ(m.GetSourceObject(), object.get());

    // Every point of the grid is used, so the full form is the maximum on both counts.
    EXPECT_EQ(current(m).faces, 200);
    // The grid has 10 x 10 cells of two faces each, hence 200 faces, and 11 x 11 = 121 points.
    EXPECT_EQ(current(m).points, 121);
    EXPECT_EQ(maximum(m).faces, 200);
    EXPECT_EQ(maximum(m).points, 121);
    EXPECT_EQ(minimum(m).faces, levels.begin()->first);
    EXPECT_FLOAT_EQ(m.GetCurrentRatio(), 1.0f);
    EXPECT_EQ(levelOf(m), levels.at(200));
    expectPrefixLayout(m);
    // Counts the points without the mark set in SetUp. Zero means that all 121 were read from the
    // lists the reduction changed, including those removed along the way.
    EXPECT_EQ(m.GetPointList()->GetNumberOfPoints(POINT_SELECTED, 0), 0);
}

TEST_P(RecordedGrid, EveryLevelOfTheReductionComesBackDownAndUp) {
    CMultiresolutionObject& m = *multiresolution;
    for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
        // In the count modes the target is the second argument, and the ratio is passed as 0.0.
        // The recorded counts lie between contractions, so the replay can hit each of them
        // exactly. The first step asks for the 200 faces already shown.
        m.SetObjectRatio(0.0, it->first, OPTIMIZE_TO_FACE_COUNT);
        EXPECT_EQ(current(m).faces, it->first);
        EXPECT_EQ(levelOf(m), it->second) << "down to " << it->first << " faces";
        expectPrefixLayout(m);
    }
    for (const auto& [faces, level] : levels) {
        m.SetObjectRatio(0.0, faces, OPTIMIZE_TO_FACE_COUNT);
        EXPECT_EQ(current(m).faces, faces);
        EXPECT_EQ(levelOf(m), level) << "up to " << faces << " faces";
        expectPrefixLayout(m);
    }
}

TEST_P(RecordedGrid, RatioZeroShowsTheMinimumAndRatioOneTheMaximum) {
    CMultiresolutionObject& m = *multiresolution;
    // The return value tells whether the level changed: 1 here, 0 when there is nothing to do.
    EXPECT_EQ(m.SetObjectRatio(0.0, 0, OPTIMIZE_TO_FACE_RATIO), 1);
    EXPECT_EQ(current(m).faces, minimum(m).faces);
    EXPECT_EQ(current(m).points, minimum(m).points);
    // Ratio 0 aims exactly at the minimum, so the walk stops on the last contraction, index
    // contractions - 1. A count below the minimum runs one further, as the test of the cursor at
    // either end shows.
    EXPECT_EQ(m.GetCursor(), contractions - 1);
    // Direction 0 is what a walk down leaves; a newly made object starts with 1.
    EXPECT_EQ(m.GetDirection(), 0);
    EXPECT_FLOAT_EQ(m.GetCurrentRatio(), 0.0f);
    EXPECT_EQ(levelOf(m), levels.begin()->second);

    EXPECT_EQ(m.SetObjectRatio(1.0, 0, OPTIMIZE_TO_POINT_RATIO), 1);
    EXPECT_EQ(current(m).points, maximum(m).points);
    EXPECT_EQ(current(m).faces, maximum(m).faces);
    // The mirror case: the target equals the maximum, so the cursor stops on the first contraction
    // and does not reach -1.
    EXPECT_EQ(m.GetCursor(), 0);
    EXPECT_EQ(levelOf(m), levels.at(200));
}

TEST_P(RecordedGrid, AnEqualTargetChangesNothing) {
    CMultiresolutionObject& m = *multiresolution;
    m.SetObjectRatio(0.5, 0, OPTIMIZE_TO_FACE_RATIO);
    const Sizes before = current(m);
    const std::vector<int> indices = shownIndices(m);
    const int cursor = m.GetCursor();
    const int direction = m.GetDirection();
    struct Case {
        double ratio;
        int count;
        optimizeToMode mode;
    };
    // The targets are the counts really shown, not the ratio again: a ratio can fall inside a
    // contraction, and the level then ends below it, so repeating it need not be an equal target.
    const Case cases[] = {{0.0, before.faces, OPTIMIZE_TO_FACE_COUNT}, {0.0, before.points, OPTIMIZE_TO_POINT_COUNT}};
    for (const Case& c : cases) {
        EXPECT_EQ(m.SetObjectRatio(c.ratio, c.count, c.mode), 0) << c.mode;
        EXPECT_EQ(current(m).faces, before.faces);
        EXPECT_EQ(m.GetCursor(), cursor);
        EXPECT_EQ(m.GetDirection(), direction);
        EXPECT_EQ(shownIndices(m), indices);
    }
}

// Going up by one face at a time: a contraction that brings back two faces is passed over
// (the object ends one contraction below, at or under the target) until the target allows
// both.
TEST_P(RecordedGrid, AFaceTargetInsideAContractionEndsOneContractionBelowIt) {
    CMultiresolutionObject& m = *multiresolution;
    // Starts from the minimum so that each later target can only bring faces back.
    m.SetObjectRatio(0.0, 0, OPTIMIZE_TO_FACE_RATIO);
    int passedOver = 0;
    int previous = current(m).faces;
    for (int target = minimum(m).faces + 1; target <= maximum(m).faces; ++target) {
        m.SetObjectRatio(0.0, target, OPTIMIZE_TO_FACE_COUNT);
        const int now = current(m).faces;
        ASSERT_LE(now, target);
        ASSERT_GE(now, previous);
        // Say 10 faces are shown and the next contraction restores two. Target 11 cannot be met
        // and must leave 10; target 12 then gives 12. Just the first of these counts as passed
        // over.
        if (now < target) {
            ++passedOver;
            ASSERT_EQ(now, previous) << "a target inside a contraction stays below it";
        }
        expectPrefixLayout(m);
        previous = now;
    }
    EXPECT_EQ(previous, maximum(m).faces);
    // Makes sure the grid really holds enough contractions of more than one face; without them the
    // branch above would prove nothing.
    EXPECT_GT(passedOver, 10);
    EXPECT_EQ(levelOf(m), levels.at(200));
}

TEST_P(RecordedGrid, WalksBackAndForthRestoreEveryIndexExactly) {
    CMultiresolutionObject& m = *multiresolution;
    std::map<int, std::vector<int>> byFaces;
    for (int faces = maximum(m).faces; faces >= minimum(m).faces; faces -= 7) {
        m.SetObjectRatio(0.0, faces, OPTIMIZE_TO_FACE_COUNT);
        // Keyed by the count reached, not the one asked for, which may fall inside a contraction.
        // Each key is thus a level that can be hit exactly, as the random walk below demands.
        byFaces.emplace(current(m).faces, shownIndices(m));
    }
    // A fixed seed repeats the same sequence of jumps on each run. The index is taken from the
    // bits above the lowest eight, since the low bits of such a generator repeat after very few
    // steps.
    unsigned seed = 12345;
    for (int step = 0; step < 60; ++step) {
        seed = seed * 1103515245u + 12345u;
        auto it = byFaces.begin();
        std::advance(it, (seed >> 8) % byFaces.size());
        m.SetObjectRatio(0.0, it->first, OPTIMIZE_TO_FACE_COUNT);
        ASSERT_EQ(current(m).faces, it->first);
        // The reference was recorded on the way down, but a jump may arrive from either side, so
        // undoing and redoing contractions must give the same indices in the geometry and in the
        // channels.
        ASSERT_EQ(shownIndices(m), it->second) << "step " << step << " at " << it->first << " faces";
    }
}

// A count beyond the history leaves the cursor outside it; the next walk back moves at
// once, and the counts and the layout hold throughout.
TEST_P(RecordedGrid, TheCursorAtEitherEndOfTheHistory) {
    CMultiresolutionObject& m = *multiresolution;
    EXPECT_EQ(m.SetObjectRatio(0.0, 0, OPTIMIZE_TO_FACE_COUNT), 1);
    EXPECT_EQ(current(m).faces, minimum(m).faces);
    // Zero faces cannot be reached, so the walk uses up the history and the cursor ends one past
    // the last contraction. Asking again returns 0, although the target still differs from the
    // count shown.
    EXPECT_EQ(m.GetCursor(), contractions);
    EXPECT_EQ(m.SetObjectRatio(0.0, 0, OPTIMIZE_TO_FACE_COUNT), 0);
    // Two more faces, not one, because the last contraction may restore two at once and a target
    // of one would then leave the level as it is.
    EXPECT_EQ(m.SetObjectRatio(0.0, minimum(m).faces + 2, OPTIMIZE_TO_FACE_COUNT), 1);
    EXPECT_GT(current(m).faces, minimum(m).faces);
    expectPrefixLayout(m);

    EXPECT_EQ(m.SetObjectRatio(0.0, 1000000, OPTIMIZE_TO_POINT_COUNT), 1);
    EXPECT_EQ(current(m).points, maximum(m).points);
    EXPECT_EQ(m.GetCursor(), -1);
    EXPECT_EQ(m.SetObjectRatio(0.0, 1000001, OPTIMIZE_TO_POINT_COUNT), 0);
    // From cursor -1 the first contraction must be applied at once. It may remove two faces, so
    // the check below asks for fewer than the maximum and not for exactly one less.
    EXPECT_EQ(m.SetObjectRatio(0.0, maximum(m).faces - 1, OPTIMIZE_TO_FACE_COUNT), 1);
    EXPECT_LT(current(m).faces, maximum(m).faces);
    expectPrefixLayout(m);
}

TEST_P(RecordedGrid, FreezingAtFortyPercentKeepsThatLevelAsAPlainMesh) {
    CMultiresolutionObject& m = *multiresolution;
    m.SetObjectRatio(0.4, 0, OPTIMIZE_TO_FACE_RATIO);
    const Sizes shown = current(m);
    const Level level = levelOf(m);
    // A ratio spans the range from minimum to maximum and does not start at zero, and the fraction
    // is cut off. With a minimum of 2 and a maximum of 200, 0.4 gives 2 + int(79.2) = 81 faces.
    const int target = minimum(m).faces + int((maximum(m).faces - minimum(m).faces) * 0.4);
    EXPECT_LE(shown.faces, target);

    m.FreezeObject();
    EXPECT_EQ(current(m).faces, shown.faces);
    EXPECT_EQ(current(m).points, shown.points);
    EXPECT_EQ(minimum(m).faces, shown.faces);
    EXPECT_EQ(maximum(m).faces, shown.faces);
    EXPECT_EQ(minimum(m).points, shown.points);
    EXPECT_EQ(maximum(m).points, shown.points);
    EXPECT_EQ(m.GetFaceList()->GetSize(), shown.faces);
    EXPECT_EQ(m.GetPointList()->GetSize(), shown.points);
    EXPECT_EQ(m.GetFaceList()->GetNumberOfFaces(FACE_INVALID, 1), 0);
    EXPECT_EQ(m.GetPointList()->GetNumberOfPoints(POINT_OPTIMIZABLE, 1), 0);
    // The track info object stays in place after freezing, just without contractions, so it can
    // still be dereferenced.
    EXPECT_EQ(m.GetTrackInfo()->GetContractionCount(), 0u);
    EXPECT_EQ(levelOf(m), level);
    // Minimum and maximum are now equal and the range is empty; the ratio then reads 1.
    EXPECT_FLOAT_EQ(m.GetCurrentRatio(), 1.0f);

    // Targets below and above the frozen level alike return 0, since no contraction is left to
    // walk.
    EXPECT_EQ(m.SetObjectRatio(0.0, 0, OPTIMIZE_TO_FACE_RATIO), 0);
    EXPECT_EQ(m.SetObjectRatio(0.0, 3, OPTIMIZE_TO_FACE_COUNT), 0);
    EXPECT_EQ(m.SetObjectRatio(0.0, 1000, OPTIMIZE_TO_FACE_COUNT), 0);
    EXPECT_EQ(levelOf(m), level);
}

TEST_P(RecordedGrid, ACopyIsAPlainPolygonObjectOfTheLevelShown) {
    CMultiresolutionObject& m = *multiresolution;
    m.SetObjectRatio(0.3, 0, OPTIMIZE_TO_FACE_RATIO);
    const Sizes shown = current(m);
    std::unique_ptr<C3DBaseObject> copy(m.Copy(0, nullptr));
    ASSERT_TRUE(copy);
    // Compares the exact class, where IsKindOf would also accept a CMultiresolutionObject. The
    // copy is meant to have no replay of its own.
    EXPECT_EQ(copy->GetRuntimeClass(), RUNTIME_CLASS(C3DObject));
    EXPECT_EQ(copy->GetFaceNbr(), shown.faces);
    EXPECT_EQ(copy->GetPointNbr(), shown.points);
    EXPECT_EQ(levelOf(*static_cast<C3DObject*>(copy.get())), levelOf(m));
    // The original still replays.
    EXPECT_EQ(m.SetObjectRatio(1.0, 0, OPTIMIZE_TO_FACE_RATIO), 1);
    EXPECT_EQ(current(m).faces, maximum(m).faces);
}

INSTANTIATE_TEST_SUITE_P(Modes, RecordedGrid,
                         ::testing::Values(kRecordingMode, kOptimizerWindowMode | OPTIMIZE_KEEP_NORMALS),
                         [](const ::testing::TestParamInfo<UINT>& info) {
                             // The suffix becomes part of the test name, so it must be unique
                             // among the modes and hold letters, digits or underscores only.
                             return (info.param & OPTIMIZE_KEEP_UVW) ? std::string("EndsKept") : std::string("PointsMoved");
                         });

// The reduction moved points that it removed later: their positions at removal differ from
// those of the initial lists.
TEST(MultiresolutionObject, PointsMovedThenRemovedComeBackWhereTheyWereRemoved) {
    std::unique_ptr<C3DExtObject> object = makeTexturedGrid(10);
    ASSERT_TRUE(object->SetOptimizeMode(int(kOptimizerWindowMode | OPTIMIZE_KEEP_NORMALS), 0));
    int cancelled = 0;
    object->Optimize(0.0, cancelled);
    CTrackContractions& history = *object->GetTrackContractions();
    // One slot for each of the 11 x 11 points, set once the point has been the kept end of a
    // contraction.
    std::vector<int> keptBefore(121, 0);
    int movedThenRemoved = 0;
    for (UINT i = 0; i < history.GetContractionCount(); ++i) {
        int removed = 0;
        int kept = 0;
        history.GetContraction(int(i))->GetEdgeContraction(removed, kept);
        // With 5 removed into 6 and later 6 removed into 7, the second contraction finds slot 6
        // set and counts one. Such points show that the mode without kept texture coordinates
        // exercises this case in the RecordedGrid tests.
        if (keptBefore[size_t(removed)]) ++movedThenRemoved;
        keptBefore[size_t(kept)] = 1;
    }
    EXPECT_GT(movedThenRemoved, 10);
}

TEST(MultiresolutionObject, AnObjectWithoutHistoryHasNothingToReplay) {
    std::unique_ptr<C3DExtObject> object = makeTexturedGrid(4);
    ASSERT_TRUE(object->SetOptimizeMode(int(kRecordingMode & ~OPTIMIZE_RECORD_HISTORY), 0));
    int cancelled = 0;
    object->Optimize(0.5, cancelled);
    ASSERT_EQ(object->GetTrackContractions(), nullptr);
    const Level reduced = optimizedLevelOf(*object);

    std::unique_ptr<CMultiresolutionObject> m(object->GetMultiresolutionObject(cancelled));
    ASSERT_TRUE(m);
    EXPECT_EQ(cancelled, 0);
    // Without a recorded history the extraction still succeeds and supplies an empty track info,
    // not a null one; the reduced mesh is then minimum, maximum and current level in one.
    ASSERT_NE(m->GetTrackInfo(), nullptr);
    EXPECT_EQ(m->GetTrackInfo()->GetContractionCount(), 0u);
    EXPECT_EQ(minimum(*m).faces, maximum(*m).faces);
    EXPECT_EQ(current(*m).faces, minimum(*m).faces);
    // A Level has one entry per face, so its size is the face count.
    EXPECT_EQ(current(*m).faces, int(reduced.size()));
    EXPECT_FLOAT_EQ(m->GetCurrentRatio(), 1.0f);
    EXPECT_EQ(levelOf(*m), reduced);
    EXPECT_EQ(m->SetObjectRatio(0.0, 0, OPTIMIZE_TO_FACE_RATIO), 0);
}

int cancelAtOnce(_ZentrimProgress what, const _ZentrimProgressInfo&, void* data) {
    // The caller's data pointer is the poll counter. Other kinds of progress are neither counted
    // nor cancelled.
    if (what == ZENTRIM_PROGRESS_CHECK_CANCEL) ++*static_cast<int*>(data);
    return what == ZENTRIM_PROGRESS_CHECK_CANCEL ? 1 : 0;
}

TEST(MultiresolutionObject, ACancelledExtractionLeavesTheHistoryWithItsObject) {
    std::unique_ptr<C3DExtObject> object = makeTexturedGrid(6);
    ASSERT_TRUE(object->SetOptimizeMode(int(kRecordingMode), 0));
    int cancelled = 0;
    object->Optimize(0.0, cancelled);
    const Level reduced = optimizedLevelOf(*object);
    CTrackContractions* history = object->GetTrackContractions();
    ASSERT_NE(history, nullptr);
    const UINT contractions = history->GetContractionCount();

    CSceneOptimizer optimizer;
    int polls = 0;
    optimizer.SetProgressCallback(cancelAtOnce, &polls);
    object->SetOptimizer(optimizer, nullptr);
    EXPECT_EQ(object->GetMultiresolutionObject(cancelled), nullptr);
    EXPECT_EQ(cancelled, 1);
    // A single poll means that the extraction gives up at the first request to cancel and does not
    // ask again.
    EXPECT_EQ(polls, 1);
    // The same pointer with the same count: the history is neither handed over nor rebuilt when
    // the extraction is cancelled, which is what lets the second attempt below succeed.
    EXPECT_EQ(object->GetTrackContractions(), history);
    EXPECT_EQ(history->GetContractionCount(), contractions);
    EXPECT_EQ(optimizedLevelOf(*object), reduced);

    // Asked again without the cancel, it extracts.
    optimizer.SetProgressCallback(nullptr, nullptr);
    std::unique_ptr<CMultiresolutionObject> m(object->GetMultiresolutionObject(cancelled));
    ASSERT_TRUE(m);
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(m->GetTrackInfo()->GetContractionCount(), contractions);
}

TEST(MultiresolutionObject, AHiddenNodeYieldsNothingAndKeepsItsObject) {
    std::unique_ptr<C3DExtObject> object = makeTexturedGrid(4);
    ASSERT_TRUE(object->SetOptimizeMode(int(kRecordingMode), 0));
    int cancelled = 0;
    object->Optimize(0.0, cancelled);
    CTrackContractions* history = object->GetTrackContractions();
    ASSERT_NE(history, nullptr);

    CSceneOptimizer optimizer;
    C3DSceneNode node(object.get(), 1);
    node.SetFlag(SCENE_NODE_HIDDEN, 1);
    object->SetOptimizer(optimizer, &node);
    // Preset to 1 so that the 0 below must come from the call. A null result with 0 means there
    // was nothing to extract; with 1 it means the user cancelled.
    cancelled = 1;
    EXPECT_EQ(object->GetMultiresolutionObject(cancelled), nullptr);
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(object->GetTrackContractions(), history);
}

TEST(MultiresolutionObject, TheClassIsRegisteredAndStartsEmpty) {
    CRuntimeClass* runtime = CRuntimeClass::FromName("CMultiresolutionObject");
    ASSERT_EQ(runtime, RUNTIME_CLASS(CMultiresolutionObject));
    EXPECT_EQ(runtime->m_wSchema, 1u);
    std::unique_ptr<CObject> made(runtime->CreateObject());
    ASSERT_TRUE(made);
    // The cast relies on the ASSERT above that the class found by name is CMultiresolutionObject.
    CMultiresolutionObject& m = *static_cast<CMultiresolutionObject*>(made.get());
    EXPECT_TRUE(m.IsKindOf(RUNTIME_CLASS(C3DObject)));
    EXPECT_EQ(m.GetKindOf(), OBJECT_KIND_POLYGON);
    // Null here, unlike an object extracted without a history, which carries an empty track info.
    // The ratio must still read 1 with all counts at zero.
    EXPECT_EQ(m.GetTrackInfo(), nullptr);
    EXPECT_EQ(m.GetCursor(), 0);
    EXPECT_EQ(m.GetDirection(), 1);
    EXPECT_EQ(current(m).faces, 0);
    EXPECT_FLOAT_EQ(m.GetCurrentRatio(), 1.0f);
}

}  // namespace
