// The scene optimizer over whole scenes: scenes without optimizable objects, hidden nodes,
// the status texts of the reduction, the progress callback's codes, the progress dialog and
// the information box through the dialog hook, the multiresolution scene and the scenes
// GetScene hands out, replacing the scene, locking.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "3d/scene/Group.h"
#include "3d/scene/Object.h"
#include "3d/scene/Scene.h"
#include "3d/scene/SceneNode.h"
#include "engine/simplify/MultiresolutionObject.h"
#include "engine/simplify/SceneOptimizer.h"
#include "engine/simplify/TrackContractions.h"
#include "engine/simplify/tests/ReducedMeshFixtures.h"
#include "platform/core/Language.h"
#include "platform/core/UserPrompt.h"
#include "tools/foundation/ResourceText.h"

namespace {

using namespace engine_test;

// One callback call, copied out of the info structure so that it can be checked after the call has
// returned. The node is a plain pointer into the scene and is valid as long as the scene is.
struct Report {
    _ZentrimProgress what;
    CString status;
    C3DSceneNode* node;
    UINT pos;
    UINT rangeMax;
    int newObject;
};

// Records every call; answers the cancel poll with 1 from the cancelAt-th poll on.
struct Recorder {
    std::vector<Report> reports;
    // Clearing the reports leaves this count as it is. A test that reuses the recorder for a
    // second cancel has to set it back to 0 itself.
    int polls = 0;
    int cancelAt = 0;  // 0: never

    // Static, so that its address can be passed as a plain function pointer; the recorder comes
    // back through the data pointer given to SetProgressCallback. With cancelAt 2 the first poll
    // gets 0, the second and later ones get 1.
    static int callback(_ZentrimProgress what, const _ZentrimProgressInfo& info, void* data) {
        Recorder& r = *static_cast<Recorder*>(data);
        r.reports.push_back({what, info.status, info.node, info.pos, info.rangeMax, info.newObject});
        // Other codes are recorded and answered with 0 before the poll count is touched, so
        // cancelAt counts polls and not calls.
        if (what != ZENTRIM_PROGRESS_CHECK_CANCEL) return 0;
        ++r.polls;
        return r.cancelAt && r.polls >= r.cancelAt ? 1 : 0;
    }
    // Returns copies in the order of arrival, so front() and back() of the result are the first
    // and last calls with that code.
    std::vector<Report> of(_ZentrimProgress what) const {
        std::vector<Report> found;
        for (const Report& r : reports)
            if (r.what == what) found.push_back(r);
        return found;
    }
};

// Puts the object on a new node at the top level of the scene. The object must come from new and
// is given up by the caller: deleting the scene deletes it with its node, so the returned pointer
// is good until then.
C3DSceneNode* addNode(C3DScene& scene, C3DBaseObject* object, const char16_t* name) {
    C3DSceneNode* node = new C3DSceneNode;
    node->SetObject(object);
    node->SetName(name);
    scene.AddNode(nullptr, node);
    return node;
}

// The cast is unchecked and holds just for nodes made with a C3DExtObject. The plain object and
// the group of the first test must not go through it.
C3DExtObject* objectOf(C3DSceneNode* node) { return static_cast<C3DExtObject*>(node->GetObject()); }

// Faces removed so far, as the difference of two unsigned counts; it relies on the current count
// not exceeding the initial one.
UINT removedFaces(C3DExtObject& o) { return o.GetInitialRemovableFacesNumber() - o.GetRemovableFacesNumber(); }

// Three textured grids, "Alpha", "Beta" and "Gamma", under one optimizer that records.
class ThreeGrids : public ::testing::Test {
protected:
    // A grid of n cells a side has 2n² faces and (n + 1)² points: 72, 128 and 200 faces, 49, 81
    // and 121 points. The tests below add up these numbers. Setting the mode may already report to
    // the recorder, so the reports are cleared last and each test starts with an empty list.
    void SetUp() override {
        scene = new C3DScene;
        nodes[0] = addNode(*scene, makeTexturedGrid(6).release(), u"Alpha");
        nodes[1] = addNode(*scene, makeTexturedGrid(8).release(), u"Beta");
        nodes[2] = addNode(*scene, makeTexturedGrid(10).release(), u"Gamma");
        optimizer.SetScene(*scene);
        optimizer.SetProgressCallback(&Recorder::callback, &recorder);
        optimizer.SetOptimizeMode(int(kRecordingMode), 0);
        recorder.reports.clear();
    }
    // The first scene an optimizer is given stays with the caller, so the fixture deletes it. A
    // test that replaced the scene through SetScene would have it deleted there and would have to
    // change this too.
    void TearDown() override { delete scene; }

    C3DScene* scene = nullptr;
    C3DSceneNode* nodes[3] = {};
    CSceneOptimizer optimizer;
    Recorder recorder;
};

TEST(SceneOptimizer, ASceneWithoutOptimizableObjectsReducesNothing) {
    C3DScene scene;
    C3DObject* plain = new C3DObject;
    plain->Init(3, 1, 3, 0, 0);
    addNode(scene, plain, u"Plain");
    addNode(scene, new C3DGroup, u"Group");
    CSceneOptimizer optimizer;
    optimizer.SetScene(scene);
    std::vector<CString> asked;
    // No callback is set on this optimizer, so its progress arrives here as dialog requests.
    // Answering IDOK lets the run go on.
    CDialogHookScope hook([&](DIALOG_REQUEST& r) {
        asked.push_back(r.dialog);
        return IDOK;
    });
    // Starts at 1 so that the check for 0 proves that Optimize writes the result even when it
    // finds no object.
    int cancelled = 1;
    EXPECT_EQ(optimizer.Optimize(0.5, cancelled), 0);
    // The dialog is opened and closed around an empty run, with no status or position request
    // between, since those belong to an object being reduced.
    EXPECT_EQ(asked, (std::vector<CString>{u"ProgressDlg.Create", u"ProgressDlg.Destroy"}));
    EXPECT_EQ(cancelled, 0);
    // The requested ratio is kept although nothing was reduced. The settings below have no object
    // to be read from and give their defaults, which is -1 for the constraint ratio and 0 for the
    // tolerances.
    EXPECT_DOUBLE_EQ(optimizer.GetOptimisationRatio(), 0.5);
    EXPECT_EQ(optimizer.GetInitialRemovableFacesNumber(), 0u);
    EXPECT_EQ(optimizer.GetRemovedFacesNumber(), 0u);
    EXPECT_EQ(optimizer.GetInitialRemovablePointsNumber(), 0u);
    EXPECT_EQ(optimizer.GetObjectToOptimize(), 0);
    EXPECT_FLOAT_EQ(optimizer.GetConstraintRatio(), -1.0f);
    EXPECT_FLOAT_EQ(optimizer.GetSymetryTolerance(), 0.0f);
    EXPECT_FLOAT_EQ(optimizer.GetUVWTolerance(), 0.0f);
    EXPECT_EQ(optimizer.GetSceneOptimizeMode(), 0u);
    EXPECT_EQ(optimizer.GetScene(GET_SCENE_MULTIRESOLUTION), nullptr);
    EXPECT_EQ(optimizer.HasMultiresolutionScene(), 0);
    EXPECT_EQ(optimizer.GetScene(GET_SCENE_FROZEN), nullptr);
    EXPECT_EQ(optimizer.SetMultiresolutionRatio(0.5, 0, OPTIMIZE_TO_FACE_RATIO), 0);
    EXPECT_EQ(optimizer.GetMultiresolutionInfo(MULTIRESOLUTION_MAX_FACES), 0);
}

TEST_F(ThreeGrids, AHiddenNodeIsNeitherCountedNorReducedNorReplayed) {
    // Hidden after SetScene and before the counts are read, so the counts have to follow the flag
    // as it is now: 72 + 200 without the 128 faces of Beta.
    nodes[1]->SetFlag(SCENE_NODE_HIDDEN, 1);
    EXPECT_EQ(optimizer.GetObjectToOptimize(), 2);
    EXPECT_EQ(optimizer.GetInitialRemovableFacesNumber(), 72u + 200u);
    int cancelled = 0;
    optimizer.Optimize(0.0, cancelled);
    // The hidden object does have its working lists, but no face in them is marked invalid and no
    // contractions were recorded. It was prepared and then left out of the reduction.
    ASSERT_NE(objectOf(nodes[1])->GetOptimizedFaceList(), nullptr);
    EXPECT_EQ(objectOf(nodes[1])->GetOptimizedFaceList()->GetNumberOfFaces(FACE_INVALID, 1), 0);
    EXPECT_EQ(objectOf(nodes[1])->GetTrackContractions(), nullptr);
    EXPECT_GT(removedFaces(*objectOf(nodes[0])), 0u);

    C3DScene* multiresolution = optimizer.GetScene(GET_SCENE_MULTIRESOLUTION);
    ASSERT_NE(multiresolution, nullptr);
    std::vector<std::u16string> names;
    // Walks the first top-level node and its right neighbours until there is none. Children would
    // not be visited, which is why each node's depth is checked as well.
    for (C3DSceneNode* n = multiresolution->GetFirstNode(nullptr); n; n = multiresolution->GetRightNode(n)) {
        names.push_back(n->GetName().Units());
        EXPECT_TRUE(n->GetObject()->IsKindOf(RUNTIME_CLASS(CMultiresolutionObject)));
        EXPECT_EQ(multiresolution->GetNodeDepth(n), 0);
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Alpha", u"Gamma"}));
    EXPECT_EQ(optimizer.GetMultiresolutionInfo(MULTIRESOLUTION_MAX_FACES), 72 + 200);
}

// The status of each object names it; from the second on it also gives what the objects
// before it removed.
TEST_F(ThreeGrids, TheStatusOfEachObjectGivesTheTotalRemovedBeforeIt) {
    struct Case {
        UINT mode;
        LANGID language;
        const char16_t* format;  // the second line
    };
    const Case cases[] = {
        {kRecordingMode, kLanguageEnglish, u"%d faces have been removed."},
        {kRecordingMode | OPTIMIZE_POINT_TARGET, kLanguageEnglish, u"%d points have been removed."},
        {kRecordingMode, kLanguageFrench, u"%d faces ont été supprimées."},
    };
    // The language belongs to the thread and would leak into other tests. It is put back right
    // after Optimize, before the first ASSERT, because a failing ASSERT leaves the test at once.
    const LANGID before = GetThreadUILanguage();
    for (const Case& c : cases) {
        // The cases share the fixture's objects, so the reduction made by the case before is
        // discarded before the next one starts.
        for (C3DSceneNode* node : nodes) objectOf(node)->InvalidateOptimization();
        optimizer.SetOptimizeMode(int(c.mode), 0);
        SetThreadUILanguage(c.language);
        // Cleared after the mode is set, so that what follows holds the reports of Optimize alone.
        recorder.reports.clear();
        int cancelled = 0;
        const int total = optimizer.Optimize(0.3, cancelled);
        SetThreadUILanguage(before);

        const std::vector<Report> statuses = recorder.of(ZENTRIM_PROGRESS_OBJECT);
        ASSERT_EQ(statuses.size(), 3u);
        // Raised after each object's check, so it holds the sum of the objects before the one
        // being checked: nothing for Alpha, Alpha's count for Beta, Alpha's plus Beta's for Gamma.
        // After the loop it is the sum of all three, which must equal what Optimize returned.
        int removedBefore = 0;
        const char16_t* names[] = {u"Alpha", u"Beta", u"Gamma"};
        for (int i = 0; i < 3; ++i) {
            CString expected = c.language == kLanguageFrench ? FormatString(u"L'objet %s est en cours d'optimisation...", names[i])
                                                             : FormatString(u"Object %s is currently optimized...", names[i]);
            if (i > 0) expected += CString(u"\n") + FormatString(c.format, removedBefore);
            EXPECT_EQ(statuses[i].status, expected) << i;
            EXPECT_EQ(statuses[i].node, nodes[i]);
            EXPECT_EQ(statuses[i].newObject, 1);
            C3DExtObject& o = *objectOf(nodes[i]);
            // The unit follows the mode: with a point target the status text and the return value
            // count points, otherwise faces.
            removedBefore += (c.mode & OPTIMIZE_POINT_TARGET) ? int(o.GetRemovedPointsNumber()) : int(removedFaces(o));
        }
        EXPECT_EQ(total, removedBefore);
        EXPECT_DOUBLE_EQ(optimizer.GetOptimisationRatio(), 0.3);
    }
}

TEST_F(ThreeGrids, TheCallbackHearsEveryCodeInItsPlace) {
    int cancelled = 0;
    optimizer.Optimize(0.5, cancelled);
    // Each object: its status, then its range, then positions and polls.
    ASSERT_FALSE(recorder.reports.empty());
    EXPECT_EQ(recorder.reports.front().what, ZENTRIM_PROGRESS_OBJECT);
    EXPECT_EQ(recorder.of(ZENTRIM_PROGRESS_OBJECT).size(), 3u);
    EXPECT_EQ(recorder.of(ZENTRIM_PROGRESS_RANGE).size(), 3u);
    EXPECT_FALSE(recorder.of(ZENTRIM_PROGRESS_POSITION).empty());
    EXPECT_FALSE(recorder.of(ZENTRIM_PROGRESS_CHECK_CANCEL).empty());
    // Counts the positions since the last status. A status sets it to 0, the first position makes
    // it 1 and is not checked, the second makes it 2 and must have newObject at 0. The increment
    // stands after the && so that other codes do not advance it.
    int sinceStatus = -1;
    for (const Report& r : recorder.reports) {
        if (r.what == ZENTRIM_PROGRESS_OBJECT) sinceStatus = 0;
        if (r.what == ZENTRIM_PROGRESS_POSITION && ++sinceStatus > 1) {
            EXPECT_EQ(r.newObject, 0) << "only the first position is new";
        }
    }

    // The counts below are to cover the building of the multiresolution scene alone, without the
    // reports of the reduction.
    recorder.reports.clear();
    ASSERT_NE(optimizer.GetScene(GET_SCENE_MULTIRESOLUTION), nullptr);
    const std::vector<Report> multiresolution = recorder.of(ZENTRIM_PROGRESS_MULTIRESOLUTION);
    ASSERT_FALSE(multiresolution.empty());
    EXPECT_EQ(multiresolution.front().status, CString(u"Initializing dynamic optimization on Alpha"));
    EXPECT_EQ(multiresolution.back().status, CString(u"Initializing dynamic optimization on Gamma"));
    EXPECT_EQ(recorder.of(ZENTRIM_PROGRESS_RANGE).size(), 3u);
    // Three polls for three objects. The cancel test relies on this when it stops the build at the
    // second poll.
    EXPECT_EQ(recorder.of(ZENTRIM_PROGRESS_CHECK_CANCEL).size(), 3u);

    struct Case {
        const char* what;
        std::function<void()> call;
        std::vector<_ZentrimProgress> notices;
        const char16_t* text;
    };
    const Case cases[] = {
        {"constraint", [&] { optimizer.SetConstraintRatio(0.5f); }, {ZENTRIM_PROGRESS_INITIALIZING}, u"Initializing optimization..."},
        {"material", [&] { optimizer.SelectMaterial(nullptr, 0, 0); }, {ZENTRIM_PROGRESS_MATERIALS},
         u"Updating material optimisation information..."},
        {"locked", [&] {
             // The lock is left in place for the next case, so the order of the table matters.
             // While it holds, neither setting gives a notice; the unlock after it then gives a
             // single initializing notice.
             optimizer.LockInitialization();
             optimizer.SetConstraintRatio(0.25f);
             optimizer.SelectMaterial(nullptr, 0, 1);
         }, {}, nullptr},
        {"unlock", [&] { optimizer.UnlockInitialization(); }, {ZENTRIM_PROGRESS_INITIALIZING}, u"Initializing optimization..."},
        {"information", [&] { optimizer.ShowInformation(ZENTRIM_PROGRESS_INITIALIZING, CSceneOptimizer::kNoText); }, {}, nullptr},
    };
    for (const Case& c : cases) {
        recorder.reports.clear();
        c.call();
        std::vector<_ZentrimProgress> notices;
        // The codes are compared by their numeric value: those below ZENTRIM_PROGRESS_OBJECT are
        // left out, so a case lists its notices without them.
        for (const Report& r : recorder.reports)
            if (r.what >= ZENTRIM_PROGRESS_OBJECT) notices.push_back(r.what);
        EXPECT_EQ(notices, c.notices) << c.what;
        // A case without a text expects no notices, and its report list may be empty, so front()
        // is not touched for it.
        if (c.text) {
            ASSERT_FALSE(recorder.reports.empty());
            EXPECT_EQ(recorder.reports.front().status, CString(c.text)) << c.what;
        }
    }
    EXPECT_EQ(optimizer.GetLockCount(), 0);
}

TEST_F(ThreeGrids, ACancelStopsAtTheObjectThatSawItAndTheRatioReadsOne) {
    // The very first poll is answered with 1. It comes while Alpha is being reduced, so Beta and
    // Gamma never get a status.
    recorder.cancelAt = 1;
    int cancelled = 0;
    optimizer.Optimize(0.2, cancelled);
    EXPECT_EQ(cancelled, 1);
    EXPECT_DOUBLE_EQ(optimizer.GetOptimisationRatio(), 1.0);
    EXPECT_EQ(recorder.of(ZENTRIM_PROGRESS_OBJECT).size(), 1u);

    // A cancel during the build of the multiresolution scene leaves none.
    recorder.cancelAt = 0;
    // A complete run is needed first, because the multiresolution scene is built from the
    // contractions recorded by the reduction.
    optimizer.Optimize(0.0, cancelled);
    ASSERT_EQ(cancelled, 0);
    // The earlier runs have polled already. Without this reset the count would be past 2 at once
    // and the build would stop at its first poll instead of its second.
    recorder.polls = 0;
    recorder.cancelAt = 2;
    EXPECT_EQ(optimizer.GetScene(GET_SCENE_MULTIRESOLUTION), nullptr);
    EXPECT_EQ(optimizer.HasMultiresolutionScene(), 0);
    // The abandoned build leaves the recorded contractions on the objects it had not finished.
    // Nothing is checked for Alpha, which was past its poll.
    EXPECT_NE(objectOf(nodes[1])->GetTrackContractions(), nullptr);
    EXPECT_NE(objectOf(nodes[2])->GetTrackContractions(), nullptr);
}

TEST_F(ThreeGrids, GetSceneFlagCombinations) {
    int cancelled = 0;
    optimizer.Optimize(0.0, cancelled);
    EXPECT_EQ(optimizer.GetScene(GET_SCENE_SOURCE), scene);
    // Freezing works on a multiresolution scene that exists and does not build one, so the flag
    // alone gives null here.
    EXPECT_EQ(optimizer.GetScene(GET_SCENE_FROZEN), nullptr) << "no multiresolution scene yet";

    // A scene asked for with the copy flag belongs to the caller, hence the unique_ptr. Without
    // that flag the pointer is held plainly, as with kept below.
    std::unique_ptr<C3DScene> copy(optimizer.GetScene(GET_SCENE_SOURCE | GET_SCENE_COPY));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), scene);
    EXPECT_EQ(copy->GetNodeNbr(1), 3);
    // The copy carries plain C3DObject instances in place of the optimizer's extended objects.
    EXPECT_EQ(copy->GetFirstNode(nullptr)->GetObject()->GetRuntimeClass(), RUNTIME_CLASS(C3DObject));

    C3DScene* kept = optimizer.GetScene(GET_SCENE_MULTIRESOLUTION);
    ASSERT_NE(kept, nullptr);
    // The scene is built at the first request and handed out again afterwards.
    EXPECT_EQ(optimizer.GetScene(GET_SCENE_MULTIRESOLUTION), kept);
    // With both flags the scene comes back without being frozen; the ratio changes further down
    // need its history.
    EXPECT_EQ(optimizer.GetScene(GET_SCENE_MULTIRESOLUTION | GET_SCENE_FROZEN), kept) << "16 comes before 32";
    EXPECT_EQ(kept->GetMaterialNumber(), scene->GetMaterialNumber());
    const int maxFaces = optimizer.GetMultiresolutionInfo(MULTIRESOLUTION_MAX_FACES);
    EXPECT_EQ(maxFaces, 72 + 128 + 200);
    EXPECT_EQ(optimizer.GetMultiresolutionInfo(MULTIRESOLUTION_CURRENT_FACES), maxFaces);
    EXPECT_EQ(optimizer.GetMultiresolutionInfo(MULTIRESOLUTION_MAX_POINTS), 49 + 81 + 121);
    // The scene starts at full detail, 400 faces. The level reached here must lie strictly between
    // the smallest and the largest, so that both directions of replay can be seen later.
    EXPECT_EQ(optimizer.SetMultiresolutionRatio(0.5, 0, OPTIMIZE_TO_FACE_RATIO), 1);
    const int half = optimizer.GetMultiresolutionInfo(MULTIRESOLUTION_CURRENT_FACES);
    EXPECT_LT(half, maxFaces);
    EXPECT_GT(half, optimizer.GetMultiresolutionInfo(MULTIRESOLUTION_MIN_FACES));

    std::unique_ptr<C3DScene> multiresolutionCopy(optimizer.GetScene(GET_SCENE_MULTIRESOLUTION | GET_SCENE_COPY));
    ASSERT_TRUE(multiresolutionCopy);
    EXPECT_NE(multiresolutionCopy.get(), kept);
    EXPECT_EQ(multiresolutionCopy->GetFaceNbr(), half);

    // A frozen copy holds plain objects of the levels shown; the kept scene still replays.
    std::unique_ptr<C3DScene> frozenCopy(optimizer.GetScene(GET_SCENE_FROZEN | GET_SCENE_COPY));
    ASSERT_TRUE(frozenCopy);
    EXPECT_EQ(frozenCopy->GetFaceNbr(), half);
    EXPECT_EQ(frozenCopy->GetFirstNode(nullptr)->GetObject()->GetRuntimeClass(), RUNTIME_CLASS(C3DObject));
    // The smallest level is still below the one shown, so making the frozen copy took no history
    // from the kept scene. Going back up to the full face count confirms it.
    EXPECT_LT(optimizer.GetMultiresolutionInfo(MULTIRESOLUTION_MIN_FACES), half);
    EXPECT_EQ(optimizer.SetMultiresolutionRatio(1.0, 0, OPTIMIZE_TO_FACE_RATIO), 1);
    EXPECT_EQ(optimizer.GetMultiresolutionInfo(MULTIRESOLUTION_CURRENT_FACES), maxFaces);
    // Returns to the level of half, because freezing in place fixes whatever level is shown at
    // that moment.
    optimizer.SetMultiresolutionRatio(0.5, 0, OPTIMIZE_TO_FACE_RATIO);

    // Frozen in place: nothing is left to replay.
    EXPECT_EQ(optimizer.GetScene(GET_SCENE_FROZEN), kept);
    EXPECT_EQ(optimizer.GetMultiresolutionInfo(MULTIRESOLUTION_MIN_FACES), half);
    EXPECT_EQ(optimizer.GetMultiresolutionInfo(MULTIRESOLUTION_MAX_FACES), half);
    EXPECT_EQ(kept->GetFaceNbr(), half);
    // The full ratio is asked for again, and the face count stays at half because the range has
    // shrunk to a single level.
    optimizer.SetMultiresolutionRatio(1.0, 0, OPTIMIZE_TO_FACE_RATIO);
    EXPECT_EQ(optimizer.GetMultiresolutionInfo(MULTIRESOLUTION_CURRENT_FACES), half);

    optimizer.CleanMultiresolutionScene();
    EXPECT_EQ(optimizer.HasMultiresolutionScene(), 0);
    EXPECT_EQ(optimizer.GetMultiresolutionInfo(MULTIRESOLUTION_CURRENT_FACES), 0);
}

TEST_F(ThreeGrids, GetSceneWithoutASceneFlagShowsOrFinalizesTheReducedObjects) {
    int cancelled = 0;
    optimizer.Optimize(0.4, cancelled);
    C3DExtObject& first = *objectOf(nodes[0]);
    // Faces not marked invalid, counted before finalizing. The finalized list has to hold exactly
    // this many.
    const int live = first.GetOptimizedFaceList()->GetNumberOfFaces(FACE_INVALID, 0);
    // The same object seen through its base class, whose GetFaceList gives the list currently
    // displayed. PrepareDisplayedObject(1) makes that the optimized list and 0 the initial one.
    C3DBaseObject& shown = first;

    // Flag 1 shows the initial lists for the call only; the display is put back after.
    first.PrepareDisplayedObject(1);
    // Each call is made with the display set opposite to what the call itself shows: optimized
    // lists before the initial display, initial lists before GetScene(0). A display that was not
    // put back would therefore be noticed.
    EXPECT_EQ(optimizer.GetScene(GET_SCENE_INITIAL_DISPLAY), scene);
    EXPECT_EQ(shown.GetFaceList(), first.GetOptimizedFaceList());
    first.PrepareDisplayedObject(0);
    EXPECT_EQ(optimizer.GetScene(0), scene);
    EXPECT_EQ(shown.GetFaceList(), first.GetInitialFaceList());

    EXPECT_EQ(optimizer.GetScene(GET_SCENE_FINALIZE), scene);
    ASSERT_EQ(shown.GetFaceList(), first.GetInitialFaceList()) << "the display is put back";
    // The optimized lists are displayed again to inspect what finalizing did: the invalid faces
    // are gone from the list and not merely marked, no point carries the optimizable flag, and the
    // cost list no longer counts as ready.
    first.PrepareDisplayedObject(1);
    EXPECT_EQ(shown.GetFaceNbr(), live);
    EXPECT_EQ(shown.GetFaceList()->GetNumberOfFaces(FACE_INVALID, 1), 0);
    EXPECT_EQ(shown.GetPointList()->GetNumberOfPoints(POINT_OPTIMIZABLE, 1), 0);
    EXPECT_EQ(first.GetExtFlag(C3DExtObject::EXT_COST_LIST_READY), 0);
}

// Without a callback the reports go to the progress dialog and the information box, which
// are requests of the dialog hook until the window framework exists.
TEST_F(ThreeGrids, WithoutACallbackTheWindowsAreAskedAndTheirCancelButtonStops) {
    optimizer.SetProgressCallback(nullptr, nullptr);
    std::vector<DIALOG_REQUEST> asked;
    // The hook captures this by reference, so setting it later in the test changes the answers of
    // the hook already installed.
    int cancelOnPosition = 0;
    CDialogHookScope hook([&](DIALOG_REQUEST& r) {
        asked.push_back(r);
        // Position 0 is still accepted, so the cancel comes from a run that has made some
        // progress. Other requests get IDOK even while cancelling.
        return cancelOnPosition && r.dialog == CString(u"ProgressDlg.SetPos") && r.values[0] > 0 ? IDCANCEL : IDOK;
    });
    int cancelled = 0;
    optimizer.Optimize(0.3, cancelled);
    ASSERT_EQ(cancelled, 0);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front().dialog, CString(u"ProgressDlg.Create"));
    EXPECT_EQ(asked.back().dialog, CString(u"ProgressDlg.Destroy"));
    int statuses = 0;
    int positions = 0;
    for (const DIALOG_REQUEST& r : asked) {
        if (r.dialog == CString(u"ProgressDlg.SetStatus")) ++statuses;
        if (r.dialog == CString(u"ProgressDlg.SetPos")) ++positions;
    }
    EXPECT_EQ(statuses, 3);
    // More than three in total means that at least one object reported more than once. The upper
    // bound is 101 for each object, for the percents 0 to 100.
    EXPECT_GT(positions, 3);
    EXPECT_LE(positions, 3 * 101) << "whole percents only";

    asked.clear();
    // A setting change is a short task: it shows the information box and hides it again, and does
    // not open the progress dialog.
    optimizer.SetConstraintRatio(0.75f);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].dialog, CString(u"InfoBox.Show"));
    EXPECT_EQ(asked[0].text, CString(u"Initializing optimization..."));
    EXPECT_EQ(asked[1].dialog, CString(u"InfoBox.Hide"));

    asked.clear();
    cancelOnPosition = 1;
    // Puts back the value the constraint ratio has by default. The box requests this makes are
    // recorded too, which does no harm because only the last request is checked afterwards.
    optimizer.SetConstraintRatio(-1.0f);
    optimizer.Optimize(0.0, cancelled);
    EXPECT_EQ(cancelled, 1);
    EXPECT_DOUBLE_EQ(optimizer.GetOptimisationRatio(), 1.0);
    // A cancelled run closes its dialog as a finished one does.
    EXPECT_EQ(asked.back().dialog, CString(u"ProgressDlg.Destroy"));
}

// Reports the deletion of the object: its scene went.
class WatchedObject : public C3DExtObject {
public:
    // Keeps a reference to the caller's flag, which must outlive the object because the destructor
    // writes to it.
    explicit WatchedObject(bool& gone) : C3DExtObject(new CExtPointList, new C3DFaceList), m_gone(gone) {}
    ~WatchedObject() override { m_gone = true; }

private:
    bool& m_gone;
};

TEST(SceneOptimizer, ReplacingTheSceneDeletesTheFirstAndTheOptimizerOwnsTheSecond) {
    // Both flags stand outside the block below, so they still exist when the optimizer goes and
    // its scene's object writes to them.
    bool firstGone = false;
    bool secondGone = false;
    C3DScene* first = new C3DScene;
    addNode(*first, new WatchedObject(firstGone), u"First");
    {
        CSceneOptimizer optimizer;
        optimizer.SetScene(*first);
        // Setting the same scene twice must not delete it, although setting a different one
        // deletes the scene before it.
        optimizer.SetScene(*first);
        EXPECT_EQ(optimizer.IsNewScene(), 0) << "the same scene again is no replacement";
        EXPECT_FALSE(firstGone);

        C3DScene* second = new C3DScene;
        C3DSceneNode* node = addNode(*second, new WatchedObject(secondGone), u"Second");
        optimizer.SetScene(*second);
        EXPECT_TRUE(firstGone);
        EXPECT_EQ(optimizer.IsNewScene(), 1);
        EXPECT_EQ(optimizer.GetSourceScene(), second);
        // SetScene links the new scene's objects back to the optimizer and to their nodes.
        EXPECT_EQ(objectOf(node)->GetOptimizer(), &optimizer);
        EXPECT_EQ(objectOf(node)->GetNode(), node);
        // The second scene is still alive here. The test has no delete for it: leaving the block
        // destroys the optimizer, and that has to delete the scene.
        EXPECT_FALSE(secondGone);
    }
    EXPECT_TRUE(secondGone);
}

TEST_F(ThreeGrids, SettingsGoToEveryObjectAndReadBackFromTheFirst) {
    // The expected word has both added flags set, whether or not kRecordingMode holds them, and
    // its lowest four bits cleared by the mask.
    EXPECT_EQ(optimizer.GetSceneOptimizeMode(), (kRecordingMode | OPTIMIZE_ENDS_ONLY | OPTIMIZE_NORMAL_PROTECT) & ~0xFu);
    EXPECT_EQ(optimizer.ContainUVWInfo(), 1);
    EXPECT_EQ(optimizer.ContainNormalInfo(), 1);
    EXPECT_EQ(optimizer.ContainVCInfo(), 0);
    EXPECT_EQ(optimizer.SetConstraintRatio(0.5f), 1);
    // The return value tells whether a setting changed anything, so repeating the same value gives
    // 0.
    EXPECT_EQ(optimizer.SetConstraintRatio(0.5f), 0) << "no object changed";
    for (C3DSceneNode* node : nodes) EXPECT_FLOAT_EQ(objectOf(node)->GetConstraintRatio(), 0.5f);
    EXPECT_FLOAT_EQ(optimizer.GetConstraintRatio(), 0.5f);
    EXPECT_EQ(optimizer.SetUVWTolerance(0.125f), 1);
    EXPECT_FLOAT_EQ(optimizer.GetUVWTolerance(), 0.125f);
    EXPECT_EQ(optimizer.GetVCTolerance(), 0) << "no object keeps colours";
    // With 0 as the last argument the material is put on the excluded list, and naming an object
    // limits this to that object: material 7 is excluded on Beta and not on Alpha.
    EXPECT_EQ(optimizer.SelectMaterial(objectOf(nodes[1]), 7, 0), 1);
    EXPECT_TRUE(objectOf(nodes[1])->GetExcludedMaterials().IsFound(7));
    EXPECT_FALSE(objectOf(nodes[0])->GetExcludedMaterials().IsFound(7));

    optimizer.LockInitialization();
    for (C3DSceneNode* node : nodes) EXPECT_EQ(objectOf(node)->GetLockCount(), 1);
    optimizer.UnlockInitialization();
    // One unlock more than there were locks. The counts must stay at 0, since a count of -1 would
    // swallow the next lock.
    optimizer.UnlockInitialization();
    for (C3DSceneNode* node : nodes) EXPECT_EQ(objectOf(node)->GetLockCount(), 0) << "an unlock without a lock is ignored";
}

}  // namespace
