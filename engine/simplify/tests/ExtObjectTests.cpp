// The optimizable object: the mode word as the optimizer window and the batch set it, with
// and without the channels its bits need; one option by the rules of its group; the working
// copy's lists; tolerances and their guards; the deferred refresh of a locked object; the
// counts; materials and frozen faces; preparation in place after contractions; the engine's
// object creator and the object's archive record.
#include <gtest/gtest.h>

#include <string>

#include "3d/scene/Curve.h"
#include "3d/scene/Group.h"
#include "3d/scene/Patch.h"
#include "3d/scene/SceneNode.h"
#include "3d/scene/tests/ObjectFixtures.h"
#include "engine/simplify/SceneOptimizer.h"
#include "engine/simplify/ZentrimObjectCreator.h"
#include "engine/simplify/tests/ExtObjectFixtures.h"

namespace {

using engine_test::addSpecNormals;
using engine_test::addUVW;
using engine_test::Corners;
using engine_test::makeGrid;
using engine_test::makeObject;
using engine_test::makeSquare;
using geometry_test::appendBytes;
using geometry_test::Bytes;
using geometry_test::loadBytes;
using geometry_test::loadError;
using geometry_test::newClassTag;

// The tests raise these bits by hand and then compare the whole word, so a stage that a call
// wrongly clears, or wrongly leaves up, shows as a difference.
constexpr UINT kEveryStage = 0xF7F;

// The values are single bits so that they combine: UV | NORMALS is 3, and heldSquare then adds
// both channels.
enum Channels { NONE = 0, UV = 1, NORMALS = 2 };

// A locked square: nothing is recomputed while a test sets bits and reads them back.
std::unique_ptr<C3DExtObject> heldSquare(int channels) {
    auto object = makeSquare();
    if (channels & UV) addUVW(*object, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}});
    if (channels & NORMALS) addSpecNormals(*object);
    // The lock stays on when the object is handed over. Stage flags a test raises by hand
    // therefore change only through the calls under test, not through a refresh that would run
    // behind them.
    object->LockInitialization();
    return object;
}

// Comparing the texts instead of the numbers makes a failed check print both words in hexadecimal,
// where single mode bits can be read off. The text takes ten characters and its terminator, which
// fits the 16 bytes.
std::string hex(UINT v) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", v);
    return text;
}

// Sets a whole word at once and reads back what is left after the group rules and the channel
// checks. For example 0x00500073 holds three border bits, 0x10, 0x20 and 0x40, two symmetry bits
// and both selection bits; one of each group survives, 0x10, 0x100000 and 0x1, which gives
// 0x00100011.
TEST(OptimizeModeWord, TheWholeWordByTheRulesOfEachGroup) {
    struct Case {
        int channels;
        UINT word;
        // With 1, the ends bit 0x20000000 is dropped from an object that has no texture channel;
        // with 0 it stays. The pair of cases starting from 0x20000020 differs only in this
        // argument.
        int keepEndsOnlyWithTextures;
        UINT expected;
        // The return value tells of a change, not of bits that were accepted: 0x00048000 without
        // normals ends as 0 and returns 0, while a word of 0 on an object with textures returns 1.
        int result;
    };
    const Case cases[] = {
        // the batch's defaults, reduced without texture coordinates
        {NONE, kBatchDefaultMode, 1, 0x03800024u, 1},
        {UV, kBatchDefaultMode, 1, kBatchDefaultMode, 1},
        // the optimizer window's word
        {NONE, kOptimizerWindowMode, 1, kOptimizerWindowMode, 1},
        {UV, kOptimizerWindowMode, 1, kOptimizerWindowMode, 1},
        // ends only without textures goes when asked
        {NONE, 0x20000020u, 1, 0x00000020u, 1},
        {NONE, 0x20000020u, 0, 0x20000020u, 1},
        // textures without the seam bit: the seam bit is set, then the option clears it
        {UV, 0x000000A0u, 0, 0x200000A0u, 1},
        // one bit per group: the first border bit, the first symmetry, selected before unselected
        {NONE, 0x00500073u, 0, 0x00100011u, 1},
        // normal bits need the specified normals; protection is the default normal mode
        {NONE, 0x00048000u, 0, 0, 0},
        {NORMALS, 0x00048000u, 0, 0x00048000u, 1},
        {NORMALS, 0x00008000u, 0, 0x00028000u, 1},
        // colours need their channel
        {NONE, 0x00001800u, 0, 0, 0},
        {NONE, 0, 0, 0, 0},
        // a texture channel always counts as a change
        {UV, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        // Each case gets its own object, because the return value depends on the mode that was
        // there before.
        auto object = heldSquare(c.channels);
        EXPECT_EQ(object->SetOptimizeMode(int(c.word), c.keepEndsOnlyWithTextures), c.result) << hex(c.word);
        EXPECT_EQ(hex(object->GetOptimizeMode()), hex(c.expected)) << hex(c.word) << ", channels " << c.channels;
        // The expected word decides, not the requested one, since it is the word that remains in
        // force. Point and face lists have to agree: either both are the object's own or both are
        // the initial ones.
        const int ownLists = (c.expected & OPTIMIZE_WORK_ON_COPY) ? 1 : 0;
        EXPECT_EQ(object->GetOptimizedPointList() != object->GetPointList(), ownLists != 0) << hex(c.word);
        EXPECT_EQ(object->GetOptimizedFaceList() != object->GetInitialFaceList(), ownLists != 0) << hex(c.word);
    }
}

// Changes one bit from a known start and checks three things: the return value, the resulting word
// and the stage flags that fell. Clearing 0x40000 from 0x48000 shows a rule at work: 0x8000 may
// not stand without a normal mode, so protection, 0x20000, joins it and the word becomes 0x28000.
TEST(OptimizeModeWord, OneBitByTheRulesOfItsGroup) {
    struct Case {
        int channels;
        UINT start;  // set as a whole word first
        // The way of setting decides how the bit is treated. OPTIMIZER_OPTION applies the group
        // rules and refuses bits that are no option, OPTIMIZER_REPREPARE leaves the word alone and
        // only drops the cost list, and a value outside the known ones changes nothing and returns
        // 0.
        OptimizerNewState how;
        UINT bit;
        int on;
        int result;
        UINT expected;
        UINT cleared;  // state bits the call clears
    };
    const OptimizerNewState option = OPTIMIZER_OPTION;
    const Case cases[] = {
        // textures: the seam bit and ends only come with them; the costs were placed otherwise
        {UV, 0, option, 0x80, 1, 1, 0x20000180u, 0x6},
        {UV, 0x180, option, 0x80, 0, 1, 0x20000100u, 0x2},
        {NONE, 0, option, 0x80, 1, 0, 0, 0},
        {NONE, 0, option, 0x100, 1, 0, 0, 0},
        // borders: one of three; protection changes the set-up
        {NONE, 0x20, option, 0x20, 1, 0, 0x20, 0},
        {NONE, 0x10, option, 0x20, 1, 1, 0x20, 0x6},
        {NONE, 0x20, option, 0x40, 1, 1, 0x40, 0x6},
        {NONE, 0x10, option, 0x40, 0, 1, 0x40, 0x2},
        // normals: the last normal mode cleared leaves protection
        {NORMALS, 0x48000, option, 0x40000, 0, 1, 0x28000, 0x6},
        {NORMALS, 0x28000, option, 0x10000, 1, 1, 0x18000, 0x6},
        {NONE, 0, option, 0x8000, 1, 0, 0, 0},
        // symmetry: the map is built again (not now: the object is locked)
        {NONE, 0, option, 0x80000, 0, 0, 0, 0},
        {NONE, 0, option, 0x580000, 1, 1, 0x580000, 0x802},
        {NONE, 0x80000, option, 0x100000, 1, 1, 0x100000, 0x802},
        {NONE, 0x80000, option, 0x400000, 0, 1, 0, 0x802},
        // tests of each contraction and ends only change the costs; history the cost list
        {NONE, 0, option, 0x1000000, 1, 1, 0x1000000, 0x6},
        {NONE, 0, option, 0x800000, 1, 1, 0x800000, 0x6},
        {NONE, 0x20000000, option, 0x20000000, 0, 1, 0, 0x6},
        {NONE, 0, option, 0x40000000, 1, 1, 0x40000000, 0x2},
        {NONE, 0, option, 0x2000000, 1, 1, 0x2000000, 0x2},
        {NONE, 0, option, 0x80000000, 1, 1, 0x80000000, 0x2},
        // a bit that is no option
        {NONE, 0, option, 0x10000000, 1, 0, 0, 0},
        // the other ways
        {NONE, 0, OPTIMIZER_WORKING_COPY, 0x10000000, 1, 1, 0x10000000, 0},
        {NONE, 0, OPTIMIZER_FULL_REINIT, 0x4, 1, 1, 0x4, 0x6},
        {NONE, 0x10, OPTIMIZER_REPREPARE, 0x20, 1, 1, 0x10, 0x2},
        {NONE, 0x1, OPTIMIZER_SELECTION, 0x2, 1, 1, 0x2, 0x2},
        {NONE, 0x1, OPTIMIZER_SELECTION, 0x2, 0, 1, 0, 0x2},
        {NONE, 0x10, static_cast<OptimizerNewState>(7), 0x20, 1, 0, 0x10, 0},
    };
    for (const Case& c : cases) {
        auto object = heldSquare(c.channels);
        // The start word passes through the same rules as any other, so it may already differ from
        // c.start: 0x180 on a textured square also gains 0x20000000, which is still there in the
        // expected word.
        object->SetOptimizeMode(int(c.start), 0);
        // The flags go up after the start word, because setting that word may clear some of them.
        object->SetExtFlag(kEveryStage, 1);
        const std::string what = hex(c.start) + " / " + std::to_string(c.how) + " " + hex(c.bit) + " " + std::to_string(c.on);
        EXPECT_EQ(object->SetOptimizeMode(c.how, static_cast<_OPTIMIZE_MODE>(c.bit), c.on), c.result) << what;
        EXPECT_EQ(hex(object->GetOptimizeMode()), hex(c.expected)) << what;
        // The expected flags are all stages less the cleared ones. Moving the border from 0x10 to
        // 0x20 clears 0x6, so 0xF7F becomes 0xF79; a symmetry change clears 0x802 and leaves
        // 0x77D.
        EXPECT_EQ(hex(object->GetExtFlags()), hex(kEveryStage & ~c.cleared)) << what;
    }
}

// Asking for the working copy when there already is one must not build new lists, since pointers
// handed out earlier would then point to released memory. Both ways in are tried, the single bit
// and a whole word that still holds the bit.
TEST(WorkingCopy, SettingItAgainKeepsTheObjectsOwnLists) {
    auto object = heldSquare(NONE);
    EXPECT_EQ(object->SetOptimizeMode(OPTIMIZER_WORKING_COPY, OPTIMIZE_WORK_ON_COPY, 1), 1);
    CExtPointList* points = object->GetOptimizedPointList();
    C3DFaceList* faces = object->GetOptimizedFaceList();
    CDependentChannels* channels = object->GetOptimizedChannels();
    // The lists must be separate from the initial ones first, or the pointer comparisons at the
    // end would hold even if no copy had been made.
    ASSERT_NE(points, object->GetPointList());
    ASSERT_NE(faces, object->GetInitialFaceList());
    ASSERT_NE(channels, object->GetInitialChannels());

    object->SetExtFlag(C3DExtObject::EXT_COST_LIST_READY, 1);
    object->SetOptimizeMode(OPTIMIZER_WORKING_COPY, OPTIMIZE_WORK_ON_COPY, 1);
    // The border bit makes this a different word from the one in force, so the lists have to
    // survive a real change of mode as well as a repeated one.
    object->SetOptimizeMode(int(OPTIMIZE_WORK_ON_COPY | OPTIMIZE_BORDER_PROTECT), 0);
    EXPECT_EQ(object->GetOptimizedPointList(), points);
    EXPECT_EQ(object->GetOptimizedFaceList(), faces);
    EXPECT_EQ(object->GetOptimizedChannels(), channels);
}

// The displayed pointers may refer to the object's own lists. They must move to the initial lists
// before the own ones are released, otherwise GetFaceList would return a deleted list. Each way of
// clearing the bit has to keep that order.
TEST(WorkingCopy, ClearingItShowsTheInitialListsBeforeReleasingItsOwn) {
    struct Case {
        const char* how;
        void (*clear)(C3DExtObject&);
    };
    const Case cases[] = {
        {"one bit", [](C3DExtObject& o) { o.SetOptimizeMode(OPTIMIZER_WORKING_COPY, OPTIMIZE_WORK_ON_COPY, 0); }},
        {"whole word", [](C3DExtObject& o) { o.SetOptimizeMode(int(OPTIMIZE_BORDER_PROTECT), 0); }},
        {"full set-up", [](C3DExtObject& o) { o.SetOptimizeMode(OPTIMIZER_FULL_REINIT, OPTIMIZE_WORK_ON_COPY, 0); }},
    };
    for (const Case& c : cases) {
        auto object = heldSquare(NONE);
        object->SetOptimizeMode(int(OPTIMIZE_WORK_ON_COPY | OPTIMIZE_BORDER_PROTECT), 0);
        // The first call returns 0 and puts the working copy on display; the same call two lines
        // on returns 1 because nothing is left to switch. After the clear it returns 0 again, so
        // the earlier state must not be remembered.
        EXPECT_EQ(object->PrepareDisplayedObject(1), 0) << c.how;
        ASSERT_EQ(object->GetFaceList(), object->GetOptimizedFaceList()) << c.how;
        EXPECT_EQ(object->PrepareDisplayedObject(1), 1) << c.how;
        // Raised by hand, since the locked object computes no cost list; otherwise the check that
        // clearing the copy drops this flag would prove nothing.
        object->SetExtFlag(C3DExtObject::EXT_COST_LIST_READY, 1);

        c.clear(*object);
        EXPECT_FALSE(object->GetOptimizeMode() & OPTIMIZE_WORK_ON_COPY) << c.how;
        EXPECT_FALSE(object->GetExtFlag(C3DExtObject::EXT_COST_LIST_READY)) << c.how;
        EXPECT_EQ(object->GetFaceList(), object->GetInitialFaceList()) << c.how;
        // Asked through the base class, because code that knows the object only as a C3DBaseObject
        // has to see the same points as code that knows its full type.
        EXPECT_EQ(static_cast<C3DBaseObject&>(*object).GetPointList(), object->GetPointList()) << c.how;
        EXPECT_EQ(object->GetChannels(), object->GetInitialChannels()) << c.how;
        EXPECT_EQ(object->GetOptimizedFaceList(), object->GetInitialFaceList()) << c.how;
        EXPECT_EQ(object->GetOptimizedChannels(), object->GetInitialChannels()) << c.how;
        // The displayed lists are alive.
        EXPECT_EQ(object->GetFaceList()->GetSize(), 2) << c.how;
        EXPECT_EQ(object->PrepareDisplayedObject(1), 0) << c.how;
    }
}

// A tolerance counts only while its mode bit is set. Without the bit the setter returns 0 and the
// getter gives -1, which callers can tell from a real tolerance because 0 is a valid value.
TEST(ExtObjectSettings, TolerancesReadMinusOneWhileTheirModeIsOff) {
    auto object = heldSquare(UV | NORMALS);
    EXPECT_EQ(object->SetUVWTolerance(0.25f), 0);
    object->SetOptimizeMode(OPTIMIZER_OPTION, OPTIMIZE_KEEP_UVW, 1);
    EXPECT_EQ(object->SetUVWTolerance(0.25f), 1);
    EXPECT_EQ(object->GetUVWTolerance(), 0.25f);
    object->SetOptimizeMode(OPTIMIZER_OPTION, OPTIMIZE_KEEP_UVW, 0);
    EXPECT_EQ(object->GetUVWTolerance(), -1.0f);

    // No colour channel: the bits cannot be set, the tolerance stays off.
    EXPECT_EQ(object->SetOptimizeMode(OPTIMIZER_OPTION, OPTIMIZE_FREEZE_VC_FRONTIERS, 1), 0);
    EXPECT_EQ(object->SetVCTolerance(3), 0);
    EXPECT_EQ(object->GetVCTolerance(), -1);

    // The normal channel is present here, yet the threshold is off: the channel only allows the
    // normal modes, and one of them still has to be set.
    EXPECT_EQ(object->GetNormalThreshold(), -1.0f);
    object->SetOptimizeMode(OPTIMIZER_OPTION, OPTIMIZE_KEEP_NORMALS, 1);
    EXPECT_EQ(object->GetNormalThreshold(), C3DExtObject::kDefaultNormalThreshold);
    // Normal modes exclude each other, so reducing replaces keeping, and the threshold goes off
    // although a normal mode is still set.
    object->SetOptimizeMode(OPTIMIZER_OPTION, OPTIMIZE_NORMAL_REDUCE, 1);
    EXPECT_EQ(object->GetNormalThreshold(), -1.0f);
    EXPECT_EQ(object->SetNormalThreshold(0.5f), 0);

    EXPECT_EQ(object->SetSymetryTolerance(0.1f), 0);
    // No ratio has been set on this object, and -1 stands for that.
    EXPECT_EQ(object->GetConstraintRatio(), -1.0f);
}

// A setter given the value already stored may skip its work only if the preparation has run with
// that value. Before that it has to return 1 and clear the stages that depend on it, even though
// the number is the same.
TEST(ExtObjectSettings, TheStoredValueCountsAsNoChangeOnceThePreparationRan) {
    auto object = heldSquare(UV | NORMALS);
    object->SetOptimizeMode(int(OPTIMIZE_KEEP_UVW | OPTIMIZE_SYMMETRY_XY | OPTIMIZE_KEEP_NORMALS), 0);
    struct Case {
        const char* setting;
        int (*set)(C3DExtObject&);
        UINT cleared;
    };
    const Case cases[] = {
        {"texture tolerance", [](C3DExtObject& o) { return o.SetUVWTolerance(0.0f); }, 0x102},
        {"symmetry tolerance", [](C3DExtObject& o) { return o.SetSymetryTolerance(0.0f); }, 0x802},
        {"protected normal threshold", [](C3DExtObject& o) { return o.SetNormalThreshold(C3DExtObject::kDefaultNormalThreshold); },
         0x404},
    };
    for (const Case& c : cases) {
        object->SetExtFlag(kEveryStage & ~UINT(C3DExtObject::EXT_OBJECT_PREPARED), 1);
        // A separate call is needed because the one above touches only the bits in its mask. From
        // the second case on the flag is still up from the end of the round before.
        object->SetExtFlag(C3DExtObject::EXT_OBJECT_PREPARED, 0);
        EXPECT_EQ(c.set(*object), 1) << c.setting;
        EXPECT_EQ(hex(object->GetExtFlags()), hex(kEveryStage & ~UINT(C3DExtObject::EXT_OBJECT_PREPARED) & ~c.cleared))
            << c.setting;
        object->SetExtFlag(kEveryStage, 1);
        // The same call with the same value now finds the preparation done, so it returns 0 and
        // must leave the flags untouched.
        EXPECT_EQ(c.set(*object), 0) << c.setting;
        EXPECT_EQ(hex(object->GetExtFlags()), hex(kEveryStage)) << c.setting;
    }
    // Frozen normal breaks are a selection matter: the set-up stays.
    object->SetOptimizeMode(OPTIMIZER_OPTION, OPTIMIZE_NORMAL_FREEZE, 1);
    object->SetExtFlag(kEveryStage, 1);
    EXPECT_EQ(object->SetNormalThreshold(0.5f), 1);
    // Of 0xF7F the bits 0x402 fall, which leaves 0xB7D. Under the protected mode above, the
    // threshold cleared 0x404 instead, so the effect of this setter depends on the normal mode in
    // force.
    EXPECT_EQ(hex(object->GetExtFlags()), hex(kEveryStage & ~0x402u));

    // -1 is the value an object starts with, so setting it changes nothing and returns 0.
    EXPECT_EQ(object->SetConstraintRatio(-1.0f), 0);
    EXPECT_EQ(object->SetConstraintRatio(0.5f), 1);
    EXPECT_EQ(object->GetConstraintRatio(), 0.5f);
    EXPECT_FALSE(object->GetExtFlag(C3DExtObject::EXT_COST_LIST_READY));
}

// Locks are counted, and settings made under a lock only clear stage flags. The refresh that
// raises them again runs once the last lock is gone: two locks here, so the first unlock leaves
// 0x6 down and the second brings it back.
TEST(ExtObjectRefresh, ALockedObjectWaitsForItsUnlock) {
    auto object = makeGrid(3);
    object->SetOptimizeMode(int(OPTIMIZE_BORDER_PROTECT), 0);
    // This grid is not locked, so setting the mode has already run the preparation. The test needs
    // both bits up to see them fall later.
    ASSERT_EQ(object->GetExtFlags() & 0x6, 0x6u);

    object->LockInitialization();
    object->LockInitialization();
    object->SetConstraintRatio(1.0f);
    object->SetOptimizeMode(OPTIMIZER_OPTION, OPTIMIZE_FLIP_TEST, 1);
    EXPECT_EQ(object->GetExtFlags() & 0x6, 0u);
    object->UnlockInitialization();
    EXPECT_EQ(object->GetExtFlags() & 0x6, 0u);
    object->UnlockInitialization();
    EXPECT_EQ(object->GetExtFlags() & 0x6, 0x6u);

    // An unlock without its lock keeps later refreshes running.
    object->UnlockInitialization();
    // The ratio differs from the 1.0 set before, so the call really invalidates something. The
    // flags can only be up afterwards if the refresh ran at once.
    object->SetConstraintRatio(2.0f);
    EXPECT_EQ(object->GetExtFlags() & 0x6, 0x6u);
}

// While the input is being changed, the working copy no longer matches it. The initial lists are
// therefore shown from BeginModifyInitialObject on, and a request to prepare the display in
// between returns 0 and does not switch back.
TEST(ExtObjectRefresh, TheInitialListsStayShownWhileTheInputIsModified) {
    auto object = makeGrid(2);
    object->SetOptimizeMode(int(OPTIMIZE_WORK_ON_COPY | OPTIMIZE_BORDER_PROTECT), 0);
    ASSERT_EQ(object->GetFaceList(), object->GetOptimizedFaceList());
    object->BeginModifyInitialObject();
    EXPECT_EQ(object->GetFaceList(), object->GetInitialFaceList());
    EXPECT_EQ(object->PrepareDisplayedObject(1), 0);
    EXPECT_EQ(object->GetFaceList(), object->GetInitialFaceList());
    // Ending the change runs the preparation again, after which the copy is on display and all
    // bits of 0x46 are up.
    object->EndModifyInitialObject(1);
    EXPECT_EQ(object->GetFaceList(), object->GetOptimizedFaceList());
    EXPECT_EQ(object->GetExtFlags() & 0x46, 0x46u);
}

// Point 0 to 4 make a pentagon, 5 to 7 a triangle, 8 to 10 a removed triangle.
std::unique_ptr<C3DExtObject> heldPolygons() {
    auto object = makeObject({{0, 0, 0}, {2, 0, 0}, {3, 2, 0}, {1, 3, 0}, {-1, 2, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0},
                              {8, 0, 0}, {9, 0, 0}, {8, 1, 0}},
                             {{0, 1, 2, 3, 4}, {5, 6, 7}, {8, 9, 10}});
    // The lock comes before the flags below, so that no preparation can replace the hand-made
    // selection with one of its own.
    object->LockInitialization();
    // Five points are marked, and 8 and 9 among them belong to the removed triangle. The point
    // count of 5 in the test below shows that points are counted by their own flag, whatever the
    // state of their faces.
    for (int p : {0, 2, 5, 8, 9}) object->GetPointList()->ElementAt(p)->SetFlag(POINT_OPTIMIZABLE, 1);
    object->GetInitialFaceList()->SetFacesFlags(FACE_PARTLY_OPTIMIZABLE, 1);
    // The removed face keeps the optimizable flag set just above, so a count that looked at that
    // flag alone would wrongly include it.
    object->GetInitialFaceList()->ElementAt(2)->SetFlag(FACE_INVALID, 1);
    return object;
}

// The number of removable faces depends on how far the object has come: 0 until the selection is
// marked, then an estimate by triangles, and another count once the cost list is ready. The flags
// are raised by hand to reach each state without running the stages.
TEST(ExtObjectCounts, APolygonCountsItsTrianglesUntilTheCostListIsReady) {
    auto object = heldPolygons();
    EXPECT_EQ(object->GetRemovableFacesNumber(), 0u);
    object->SetExtFlag(C3DExtObject::EXT_SELECTION_MARKED, 1);
    EXPECT_EQ(object->GetRemovableFacesNumber(), 3u);
    EXPECT_EQ(object->GetInitialRemovablePointsNumber(), 5u);
    object->SetExtFlag(C3DExtObject::EXT_COST_LIST_READY, 1);
    EXPECT_EQ(object->GetRemovableFacesNumber(), 1u);

    // A hidden node is not optimized: every count is 0.
    CSceneOptimizer optimizer;
    C3DSceneNode node;
    object->SetOptimizer(optimizer, &node);
    // Attaching a visible node leaves the count as it was, so the zeros below come from hiding the
    // node and not from having one.
    EXPECT_EQ(object->GetRemovableFacesNumber(), 1u);
    node.SetFlag(SCENE_NODE_HIDDEN, 1);
    EXPECT_EQ(object->IsOptimizable(), 0);
    EXPECT_EQ(object->GetRemovableFacesNumber(), 0u);
    EXPECT_EQ(object->GetInitialRemovablePointsNumber(), 0u);
    EXPECT_EQ(object->GetInitialRemovableFacesNumber(), 0u);
    EXPECT_EQ(object->GetRemovedPointsNumber(), 0u);
}

// Passing 0 to SelectMaterial excludes a material and 1 takes it back. The calls return 1 only
// when the set of excluded materials changed, so including 8 at the start and excluding it a
// second time both return 0.
TEST(ExtObjectMaterials, ExcludedMaterialsFreezeTheirFacesOnDisplay) {
    auto object = heldPolygons();
    C3DFaceList& faces = *object->GetInitialFaceList();
    faces.ElementAt(0)->SetMaterialID(7);
    faces.ElementAt(1)->SetMaterialID(8);
    // Face 2 has no excluded material; it stands for faces that are hidden because they are not
    // part of the selection.
    faces.ElementAt(2)->SetFlag(FACE_PARTLY_OPTIMIZABLE, 0);

    EXPECT_EQ(object->SelectAllMaterials(), 0);
    EXPECT_EQ(object->SelectMaterial(8, 1), 0);
    EXPECT_EQ(object->SelectMaterial(8, 0), 1);
    EXPECT_EQ(object->SelectMaterial(8, 0), 0);
    EXPECT_EQ(object->GetExcludedMaterials().GetCount(), 1u);

    // Showing the selection hides the rest: face 1 by its material 8, face 2 without the
    // optimizable flag. Face 0, with material 7, stays visible.
    object->ShowSelectedFaces(1);
    EXPECT_TRUE(object->GetExtFlag(C3DExtObject::EXT_FACES_SHOWN));
    EXPECT_FALSE(faces.ElementAt(0)->IsFlagSet(FACE_HIDDEN));
    EXPECT_TRUE(faces.ElementAt(1)->IsFlagSet(FACE_HIDDEN));
    EXPECT_TRUE(faces.ElementAt(2)->IsFlagSet(FACE_HIDDEN));
    object->ShowSelectedFaces(0);
    EXPECT_FALSE(object->GetExtFlag(C3DExtObject::EXT_FACES_SHOWN));
    // Switching the view off has to clear the hidden flag on all three faces, including those
    // hidden for another reason than their material.
    for (int f = 0; f < 3; ++f) EXPECT_FALSE(faces.ElementAt(f)->IsFlagSet(FACE_HIDDEN)) << f;

    object->SetExtFlag(C3DExtObject::EXT_COST_LIST_READY, 1);
    // This time there is an exclusion to remove, so the call returns 1 and drops the cost list,
    // which was built for another selection. With nothing excluded the same call returned 0 above.
    EXPECT_EQ(object->SelectAllMaterials(), 1);
    EXPECT_EQ(object->GetExcludedMaterials().GetCount(), 0u);
    EXPECT_FALSE(object->GetExtFlag(C3DExtObject::EXT_COST_LIST_READY));
}

TEST(InPlacePreparation, ASettingAfterContractionsPreparesTheCurrentGeometry) {
    // Without the working copy the contractions changed the input: a setting made after them
    // cleans what they left and counts it as the new whole. With the copy, the initial
    // lists are still there to start from.
    struct Trigger {
        const char* what;
        void (*apply)(C3DExtObject&);
    };
    // Four different settings that all make the cost list out of date. Material 3 must not occur
    // on the grid, or excluding it would freeze faces and the removable count would fall below the
    // number of faces.
    const Trigger triggers[] = {
        {"maximum cost", [](C3DExtObject& o) { o.SetConstraintRatio(1e30f); }},
        {"material", [](C3DExtObject& o) { o.SelectMaterial(3, 0); }},
        {"mode word", [](C3DExtObject& o) { o.SetOptimizeMode(OPTIMIZER_REPREPARE, OPTIMIZE_NONE, 0); }},
        {"invalidation", [](C3DExtObject& o) { o.InvalidateOptimization(); }},
    };
    for (UINT copy : {0u, UINT(OPTIMIZE_WORK_ON_COPY)}) {
        for (const Trigger& t : triggers) {
            const std::string what = std::string(t.what) + (copy ? ", working copy" : ", in place");
            auto object = makeGrid(8);
            object->SetOptimizeMode(int(OPTIMIZE_BORDER_REDUCE | copy), 0);
            // An 8 x 8 grid has 64 cells of two triangles, hence 128 faces. All of them count as
            // removable because the border may be reduced too.
            ASSERT_EQ(object->GetInitialRemovableFacesNumber(), 128u) << what;
            // Starts at 1 so that the check for 0 below proves that Optimize wrote the value.
            int cancelled = 1;
            const int removed = object->Optimize(0.5, cancelled);
            // Half of 128 faces is 64. More may go, because one contraction can remove several
            // faces at once.
            ASSERT_GE(removed, 64) << what;
            ASSERT_EQ(cancelled, 0);
            // Contracted faces stay in the list marked FACE_INVALID, so the list's size is not the
            // number of faces left. This must be read before the trigger, whose preparation cleans
            // the list.
            const int left = object->GetOptimizedFaceList()->GetNumberOfFaces(FACE_INVALID, 0);

            // The lock separates the two halves of the work: the flags can be read after the
            // setting has cleared them and before the unlock raises them again.
            object->LockInitialization();
            t.apply(*object);
            // In place the cleaning and the set-up go with the cost list.
            EXPECT_EQ(hex(object->GetExtFlags() & 0x46u), hex(copy ? 0x44u : 0u)) << what;
            object->UnlockInitialization();
            if (copy) {
                EXPECT_EQ(object->GetInitialRemovableFacesNumber(), 128u) << what;
                EXPECT_EQ(object->GetInitialFaceList()->GetSize(), 128) << what;
            } else {
                // Both numbers have to equal what the contractions left. If 64 faces remain, the
                // cleaned list holds 64 entries, none of them invalid, and the next ratio is taken
                // from 64 instead of 128.
                EXPECT_EQ(object->GetInitialRemovableFacesNumber(), UINT(left)) << what;
                EXPECT_EQ(object->GetInitialFaceList()->GetSize(), left) << what;
                EXPECT_GT(object->Optimize(0.5, cancelled), 0) << what;
            }
        }
    }
}

// The creator chooses by the kind of the source. Polygon objects and patches both become
// C3DExtObject with kind OBJECT_KIND_POLYGON, while curves and groups keep their own kind and are
// not optimizable.
TEST(ZentrimObjectCreator, MeshesAndPatchesBecomeOptimizableObjects) {
    C3DZentrimObjectCreator creator;
    C3DObject polygon;
    C3DPatch patch;
    C3DCurve curve;
    C3DGroup group;
    struct Case {
        const C3DBaseObject* source;
        int optimizable;
        UINT kind;
    };
    const Case cases[] = {{&polygon, 1, OBJECT_KIND_POLYGON},
                          {&patch, 1, OBJECT_KIND_POLYGON},
                          {&curve, 0, OBJECT_KIND_CURVE},
                          {&group, 0, OBJECT_KIND_GROUP}};
    for (const Case& c : cases) {
        std::unique_ptr<C3DBaseObject> made(creator.GetNewObjectFrom(c.source));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetKindOf(), c.kind);
        EXPECT_EQ(made->IsKindOf(RUNTIME_CLASS(C3DExtObject)) != 0, c.optimizable != 0) << c.kind;
        // Curves and groups stop here, because the cast below is only valid for a C3DExtObject.
        if (!c.optimizable) continue;
        C3DExtObject& object = static_cast<C3DExtObject&>(*made);
        ASSERT_NE(object.GetPointList(), nullptr);
        // A new object must already own a CExtPointList, even though it holds no points yet, since
        // code working on it expects points of that class.
        EXPECT_TRUE(object.GetPointList()->IsKindOf(RUNTIME_CLASS(CExtPointList)));
        EXPECT_EQ(object.GetFaceList(), object.GetInitialFaceList());
        EXPECT_NE(object.GetInitialFaceList(), nullptr);
    }
    EXPECT_EQ(creator.GetNewPatchObject(), nullptr);
}

// The copy takes over the geometry but none of the optimization state: mode and stage flags start
// at 0, so the object has to be set up before it can be optimized.
TEST(ZentrimObjectCreator, ACopyIsAFreshObjectHoldingTheGeometry) {
    C3DObject source;
    scene_test::fillObject(source, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    C3DZentrimObjectCreator creator;
    std::unique_ptr<C3DBaseObject> copy(source.Copy(0, &creator));
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->IsKindOf(RUNTIME_CLASS(C3DExtObject)));
    C3DExtObject& object = static_cast<C3DExtObject&>(*copy);
    ASSERT_EQ(object.GetPointList()->GetSize(), 3);
    EXPECT_EQ(object.GetPointList()->ElementAt(1)->x, 1.0f);
    EXPECT_EQ(object.GetInitialFaceList()->GetSize(), 1);
    EXPECT_EQ(object.GetOptimizeMode(), 0u);
    EXPECT_EQ(object.GetExtFlags(), 0u);

    // A creator that hands out plain point lists still gives points with quadrics.
    struct PlainPoints : C3DZentrimObjectCreator {
        // This creator breaks the expectation on purpose by returning the base list class. The
        // copied object must still end up with a CExtPointList.
        C3DPointList* GetNewPointList() const override { return new C3DPointList; }
    };
    PlainPoints plain;
    std::unique_ptr<C3DBaseObject> other(source.Copy(0, &plain));
    ASSERT_TRUE(other->IsKindOf(RUNTIME_CLASS(C3DExtObject)));
    EXPECT_TRUE(static_cast<C3DExtObject&>(*other).GetPointList()->IsKindOf(RUNTIME_CLASS(CExtPointList)));
}

// The polygon object's record of one triangle, written out by hand.
Bytes triangleRecord(UINT facesPresent = 1) {
    Bytes b;
    b.u32(0).f32(-1.0f).u32(0);
    b.u32(facesPresent);
    if (facesPresent) appendBytes(newClassTag(b, "C3DFaceList"), scene_test::faceList3DRecord({{0, 1, 2}}, {4}));
    b.u32(1);
    appendBytes(newClassTag(b, "C3DPointList"), scene_test::pointList3DRecord({{0, 0, 0}, {1, 0, 0}, {0, 2, 0}}));
    b.u32(0xFFFFFFFFu).u32(0xFFFFFFFFu).f32(1.0f);
    b.u16(0);  // no channel
    return scene_test::emptyBag(b);
}

TEST(ExtObjectRecord, TheClassIsMadeByNameAndLoadsTheListsAsItsInitialOnes) {
    // Archives name the class of a stored object in text, so loading needs the class to be found
    // and created by that name.
    std::unique_ptr<CObject> made(CRuntimeClass::CreateObject("C3DExtObject"));
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->IsKindOf(RUNTIME_CLASS(C3DExtObject)));
    EXPECT_EQ(RUNTIME_CLASS(C3DExtObject)->m_wSchema, 1u);
    C3DExtObject& object = static_cast<C3DExtObject&>(*made);

    // Loading over an object with lists of its own replaces them.
    loadBytes(triangleRecord().vec(), [&](CArchive& ar) { object.Serialize(ar); });
    // The second load meets the lists of the first one. They have to be replaced, not added to, so
    // the checks below still find three points and one face.
    loadBytes(triangleRecord().vec(), [&](CArchive& ar) { object.Serialize(ar); });
    ASSERT_NE(object.GetPointList(), nullptr);
    // The record names C3DPointList as the class, yet the object must hold a CExtPointList
    // afterwards, so loading has to convert the points.
    EXPECT_TRUE(object.GetPointList()->IsKindOf(RUNTIME_CLASS(CExtPointList)));
    EXPECT_EQ(object.GetPointList()->GetSize(), 3);
    EXPECT_EQ(object.GetPointList()->ElementAt(2)->y, 2.0f);
    EXPECT_EQ(static_cast<C3DBaseObject&>(object).GetPointList(), object.GetPointList());
    EXPECT_EQ(object.GetFaceList(), object.GetInitialFaceList());
    EXPECT_EQ(object.GetInitialFaceList()->ElementAt(0)->GetMaterialID(), 4u);
    EXPECT_EQ(object.GetChannels(), object.GetInitialChannels());
}

// loadError gives -1 when nothing was raised, so each check asks for any archive exception,
// whatever its cause.
TEST(ExtObjectRecord, TruncatedAndDamagedRecordsRaiseTheArchiveException) {
    const Bytes good = triangleRecord();
    // Cuts fall after 1, 6, 11 and so on bytes, which ends the record inside fields, tags and list
    // bodies without trying every length. Each cut gets a new object, whose destructor then also
    // runs on half-loaded lists.
    for (size_t cut = 1; cut < good.vec().size(); cut += 5) {
        C3DExtObject object;
        EXPECT_NE(loadError(good.cut(cut), [&](CArchive& ar) { object.Serialize(ar); }), -1) << cut;
        // What was read before the end belongs to the object.
        EXPECT_EQ(object.GetFaceList(), object.GetInitialFaceList()) << cut;
    }
    C3DExtObject object;
    EXPECT_NE(loadError(triangleRecord(2).vec(), [&](CArchive& ar) { object.Serialize(ar); }), -1);
    // The face list's class becomes "C3DXaceList", which no class has: four fields of the
    // object, the new-class tag and schema, the name's length, then "C3D".
    Bytes foreign = triangleRecord();
    // The fields take 4 * 4 = 16 bytes, the tag, schema and length 2 + 2 + 2 = 6, and C3D takes 3,
    // so index 25 is the F. The length stays right, and only the lookup of the class can fail.
    foreign.vec()[16 + 6 + 3] = BYTE('X');
    EXPECT_NE(loadError(foreign.vec(), [&](CArchive& ar) { object.Serialize(ar); }), -1);
}

}  // namespace
