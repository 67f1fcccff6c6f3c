// Scene nodes: ids, copies, clones and who deletes the object, the local and world
// transforms the keys give, baking matrices and axis swaps, world boxes and centres, the
// node record against bytes written out by hand with damaged input, the capsule and the
// point-to-texture-vertex map.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/PointList.h"
#include "3d/geometry/UVWChannel.h"
#include "3d/scene/Keys.h"
#include "3d/scene/tests/KeyRecordBytes.h"
#include "3d/scene/tests/SceneFixtures.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Language.h"

namespace {

using geometry_test::loadBytes;
using geometry_test::loadError;
using geometry_test::storeBytes;
using scene_test::addNode;
using scene_test::allFaces;
using scene_test::Bytes;
using scene_test::CCountedObject;
using scene_test::Corners;
using scene_test::fillObject;
using scene_test::groupNodeRecord;
using scene_test::newTriangle;
using scene_test::pointOf;
using scene_test::XYZ;

// Pi / 2 rounded to float, so the cosine of this angle is a tiny number rather than exactly 0.
// Results of a quarter turn therefore have to be compared with a tolerance.
constexpr float kHalfPi = 1.5707964f;

// This helper and the two below return a raw pointer that the tests pass straight to AddKey and
// never delete themselves.
C3DTranslateKey* translation(float x, float y, float z) {
    auto* key = new C3DTranslateKey;
    key->SetVector(C3DVector(x, y, z));
    return key;
}

C3DScaleKey* scaling(float x, float y, float z) {
    auto* key = new C3DScaleKey;
    key->SetVector(C3DVector(x, y, z));
    return key;
}

C3DPivotKey* pivot(float x, float y, float z) {
    auto* key = new C3DPivotKey;
    key->SetVector(C3DVector(x, y, z));
    return key;
}

// Applies the matrix to a probe point, so the tests state where points end up and do not depend on
// how the matrix lays out its elements.
XYZ transformed(const C4x4Matrix& m, float x, float y, float z) {
    C3DPoint p(x, y, z);
    p *= m;
    return {p.x, p.y, p.z};
}

// The tolerance is absolute, 1e-5 per coordinate, which suits the small values used here but would
// be too tight for coordinates in the thousands.
void expectNear(const XYZ& actual, const XYZ& expected) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "coordinate " << i;
}

// ---------------------------------------------------------------- ids, names, ownership

TEST(SceneNode, EveryNodeMadeTakesTheNextId) {
    // The ids are compared with each other, not with fixed numbers, because nodes made by earlier
    // tests have already moved the counter on.
    C3DSceneNode first;
    C3DSceneNode second;
    EXPECT_EQ(second.GetID(), first.GetID() + 1);

    // Copy returns null for a node without an object, so the node needs one before it is copied.
    first.SetObject(newTriangle());
    std::unique_ptr<CTreeNode> copy(first.Copy());
    std::unique_ptr<CTreeNode> clone(first.Clone());
    ASSERT_NE(copy, nullptr);
    // The copy was made before the clone and each takes exactly one id, so the order of the two
    // calls above fixes which gets +1 and which gets +2.
    EXPECT_EQ(static_cast<C3DSceneNode*>(copy.get())->GetID(), second.GetID() + 1);
    EXPECT_EQ(static_cast<C3DSceneNode*>(clone.get())->GetID(), second.GetID() + 2);

    // A loaded node takes a new id too; the stored record has none.
    C3DSceneNode loaded;
    // Loading must neither change the id the node got when it was made nor use up another one: the
    // next node made is exactly one further on.
    const UINT before = loaded.GetID();
    loadBytes(storeBytes([&](CArchive& ar) { first.Serialize(ar); }), [&](CArchive& ar) { loaded.Serialize(ar); });
    EXPECT_EQ(loaded.GetID(), before);
    C3DSceneNode after;
    EXPECT_EQ(after.GetID(), before + 1);
}

TEST(SceneNode, DefaultNameInEnglishAndFrench) {
    EXPECT_EQ(C3DSceneNode().GetName(), CString(u"Unnamed object"));
    // The language belongs to the thread and outlives the test, so it is saved here and put back
    // at the end. Otherwise later tests on this thread would get French default names. The first
    // check relies on the language the thread starts with.
    const LANGID before = GetThreadUILanguage();
    SetThreadUILanguage(1036);
    EXPECT_EQ(C3DSceneNode().GetName(), CString(u"Objet sans nom"));
    SetThreadUILanguage(before);
}

TEST(SceneNode, OnlyTheOwnerDeletesTheObject) {
    // The counter is static and shared by the whole process, so deletions from earlier tests have
    // to be cleared first.
    CCountedObject::Deleted() = 0;
    auto* original = new C3DSceneNode;
    original->SetObject(new CCountedObject);
    std::unique_ptr<CTreeNode> clone(original->Clone());
    { C3DSceneNode probe(original->GetObject(), 0); }
    // The probe on the line above has already been destroyed at its closing brace. Reading the
    // count after both borrowers are gone, and again after the original is deleted, pins the
    // single deletion on the original.
    clone.reset();
    EXPECT_EQ(CCountedObject::Deleted(), 0) << "a clone and a probe leave the object alive";
    delete original;
    EXPECT_EQ(CCountedObject::Deleted(), 1);
}

TEST(SceneNode, CopyTakesEverythingButTheCloneBitCloneSharesTheObjectWithoutKeys) {
    C3DSceneNode source;
    source.SetObject(newTriangle());
    source.SetName(u"body");
    source.SetExtraValue(77);
    // The clone bit is set on a node that really made its object, only to show that Copy drops it:
    // the copy has an object of its own and must delete it. The bit is cleared again at the end so
    // that the source does the same.
    source.SetFlag(SCENE_NODE_HIDDEN | SCENE_NODE_CLONE, 1);
    source.GetCustomData().SetUInt('TEST', 5);
    source.AddKey(10, translation(1, 2, 3));
    C3DScene scene;
    source.SetScene(&scene);

    std::unique_ptr<C3DSceneNode> copy(source.Copy(0, nullptr));
    ASSERT_NE(copy, nullptr);
    // The copy is deep: a different object with the same three points.
    EXPECT_NE(copy->GetObject(), source.GetObject());
    EXPECT_EQ(copy->GetObject()->GetPointNbr(), 3);
    EXPECT_EQ(copy->GetFlags(), UINT(SCENE_NODE_HIDDEN));
    EXPECT_EQ(copy->GetName(), CString(u"body"));
    EXPECT_EQ(copy->GetExtraValue(), 77u);
    EXPECT_EQ(copy->GetScene(), &scene);
    EXPECT_EQ(copy->GetKeyNbr(KEY_CLASS_TRANSLATION), 1);
    UINT value = 0;
    EXPECT_EQ(copy->GetCustomData().GetUInt('TEST', value), 1);

    std::unique_ptr<C3DSceneNode> clone(static_cast<C3DSceneNode*>(source.Clone()));
    EXPECT_EQ(clone->GetObject(), source.GetObject());
    EXPECT_TRUE(clone->IsClone());
    EXPECT_EQ(clone->GetKeyNbr(KEY_CLASS_NONE), 0);
    EXPECT_EQ(clone->GetName(), CString(u"body"));
    // Equality does not mean equal contents or identity: the clone compares equal although it has
    // no keys and an id of its own, while the copy, which has the same name, extra value and key
    // but another object, does not.
    EXPECT_TRUE(*clone == source);
    EXPECT_FALSE(*copy == source);
    source.SetFlag(SCENE_NODE_CLONE, 0);  // the source owns its object after all
    clone.reset();
}

// Null is a normal result of Copy, so callers have to check it before using the node.
TEST(SceneNode, CopyWithoutObjectGivesNothing) {
    C3DSceneNode empty;
    EXPECT_EQ(empty.Copy(0, nullptr), nullptr);
}

// Inherit fills a node that already exists: the name, the extra value and the flags come over,
// while the key given to the source does not and the target keeps the id it was made with.
TEST(SceneNode, InheritLeavesKeysObjectAndId) {
    C3DSceneNode source, target;
    source.SetName(u"a");
    source.SetExtraValue(3);
    source.SetFlag(SCENE_NODE_HIDDEN, 1);
    source.AddKey(0, translation(1, 0, 0));
    target.Inherit(source);
    EXPECT_EQ(target.GetName(), CString(u"a"));
    EXPECT_EQ(target.GetExtraValue(), 3u);
    EXPECT_TRUE(target.IsFlagSet(SCENE_NODE_HIDDEN));
    EXPECT_EQ(target.GetKeyNbr(KEY_CLASS_NONE), 0);
    EXPECT_NE(target.GetID(), source.GetID());
}

// The first argument chooses what is marked and the second sets (1) or clears (0) the mark. A
// first argument of 2 leaves the flags untouched.
TEST(SceneNode, InvalidateTakesOnlyWhatOne) {
    C3DSceneNode node;
    node.Invalidate(2, 1);
    EXPECT_EQ(node.GetInvalidateFlags(), 0u);
    node.Invalidate(1, 1);
    EXPECT_EQ(node.GetInvalidateFlags(), UINT(SCENE_NODE_CHANGED));
    node.Invalidate(1, 0);
    EXPECT_EQ(node.GetInvalidateFlags(), 0u);
}

// ---------------------------------------------------------------- transforms

TEST(SceneNode, LocalTransformIsTranslationTimesRotationTimesScale) {
    C3DSceneNode node;
    C4x4Matrix matrix(1);
    matrix.InitTranslation(100, 100, 100);
    node.AddKey(0, new C3DMatrixKey(matrix));
    node.AddKey(0, translation(1, 2, 3));
    node.AddKey(0, new C3DRotateKey(kHalfPi, C3DVector(0.0f, 0.0f, 1.0f)));
    node.AddKey(0, scaling(2, 2, 2));
    C4x4Matrix local;
    // The point (1, 0, 0) is scaled to (2, 0, 0), turned to (0, -2, 0) and moved to (1, 0, 3).
    // Moving before scaling would double the offset as well, and turning last would turn the
    // offset too.
    node.GetLocalTM(0, local);
    // Scaled first, turned about z (a quarter turn takes x to -y), then moved; the matrix
    // key counts for nothing.
    expectNear(transformed(local, 1, 0, 0), {1, 0, 3});
    // The turn about z leaves z alone, so only the scale and the move show: 1 * 2 + 3 = 5.
    expectNear(transformed(local, 0, 0, 1), {1, 2, 5});

    // With no translation, rotation or scale key beside it, the matrix key does give the local
    // transform.
    C3DSceneNode matrixOnly;
    matrixOnly.AddKey(0, new C3DMatrixKey(matrix));
    matrixOnly.GetLocalTM(0, local);
    expectNear(transformed(local, 0, 0, 0), {100, 100, 100});

    C3DSceneNode none;
    // The matrix still holds the translation by 100 from the check above, so a node without keys
    // has to write the identity and not just leave the argument alone.
    none.GetLocalTM(0, local);
    EXPECT_TRUE(local.IsIdentity());
}

TEST(SceneNode, WorldTransformPutsAncestorsOnTheLeft) {
    C3DScene scene;
    scene.GetRoot()->AddKey(0, translation(100, 0, 0));
    // Nodes without an object are enough here, since a transform depends on keys and ancestors
    // only.
    C3DSceneNode* parent = addNode(scene, nullptr, u"parent", nullptr);
    parent->AddKey(0, new C3DRotateKey(kHalfPi, C3DVector(0.0f, 0.0f, 1.0f)));
    C3DSceneNode* child = addNode(scene, parent, u"child", nullptr);
    child->AddKey(0, translation(1, 0, 0));

    C4x4Matrix world;
    child->GetNodeTM(0, world, 0);
    // Moved along x, then turned with its parent: the root's key is left out.
    expectNear(transformed(world, 0, 0, 0), {0, -1, 0});
    // With 1 as the last argument the root's move is applied after the parent's turn: (1, 0, 0)
    // turns to (0, -1, 0) and then gains 100 in x. Applied before the turn it would give (0, -101,
    // 0).
    child->GetNodeTM(0, world, 1);
    expectNear(transformed(world, 0, 0, 0), {100, -1, 0});

    // The root gives its local transform whatever it is asked.
    scene.GetRoot()->GetNodeTM(0, world, 0);
    expectNear(transformed(world, 0, 0, 0), {100, 0, 0});
}

TEST(SceneNode, PivotCarriedByTheWorldMatrixBecomesItsTranslation) {
    C3DScene scene;
    C3DSceneNode* node = addNode(scene, nullptr, u"n", nullptr);
    node->AddKey(0, translation(5, 0, 0));
    node->AddKey(0, new C3DRotateKey(kHalfPi, C3DVector(0.0f, 0.0f, 1.0f)));
    node->AddKey(0, pivot(1, 0, 0));
    C4x4Matrix world;
    node->GetNodeTM(0, world, 1);
    // The pivot is an offset added before the turn: the origin goes to (1, 0, 0), turns to (0, -1,
    // 0) and moves to (5, -1, 0). Added after the turn it would give (6, 0, 0). The next point
    // starts at (2, 0, 0) and so ends one further along -y.
    expectNear(transformed(world, 0, 0, 0), {5, -1, 0});
    expectNear(transformed(world, 1, 0, 0), {5, -2, 0});
}

TEST(SceneNode, MatrixTransformBakesIntoPointsAndChannelsNotKeys) {
    C3DSceneNode node;
    C3DObject* object = newTriangle();
    node.SetObject(object);
    node.AddKey(0, translation(1, 1, 1));
    C3DPoint low, high;
    // Asking for the box now makes the object compute it before its points move, so the later
    // query would show a stale one.
    ASSERT_TRUE(object->GetBoundingBox(low, high, 0));

    C4x4Matrix identity(1);
    node.MatrixTransform(identity);
    expectNear(pointOf(*object, 1), {1, 0, 0});

    C4x4Matrix move(1);
    move.InitTranslation(0, 0, 10);
    node.MatrixTransform(move);
    // The z is 10 and not 11: the node's own translation key of (1, 1, 1) is not baked into the
    // points, and it still reads 1 in z at the end.
    expectNear(pointOf(*object, 1), {1, 0, 10});
    // The object's cached box follows its points.
    ASSERT_TRUE(object->GetBoundingBox(low, high, 0));
    EXPECT_EQ(low.z, 10.0f);
    EXPECT_EQ(node.GetKeyNbr(KEY_CLASS_TRANSLATION), 1);
    auto* key = static_cast<C3DTranslateKey*>(node.GetKeyByIndex(0, nullptr, KEY_CLASS_TRANSLATION));
    EXPECT_EQ(key->GetVector().z, 1.0f);
}

TEST(SceneNode, SwapCoordinatesTurnsRotationKeys) {
    struct Case { UINT mode; float angle; XYZ axis; };
    // Modes 1, 2 and 4 exchange x with y, x with z and y with z; 8, 16 and 32 mirror x, y and z.
    // An exchange swaps two axis components and negates the angle. A mirror keeps the angle and
    // negates the other two components. Combined, the exchange comes first: for 4 | 32, (1, 2, 3)
    // becomes (1, 3, 2) and then (-1, -3, 2).
    const Case cases[] = {
        {4, -0.5f, {1, 3, 2}},        {4 | 32, -0.5f, {-1, -3, 2}}, {1, -0.5f, {2, 1, 3}},
        {2, -0.5f, {3, 2, 1}},        {8, 0.5f, {1, -2, -3}},       {16, 0.5f, {-1, 2, -3}},
        {32, 0.5f, {-1, -2, 3}},      {1 | 8, -0.5f, {2, -1, -3}},
    };
    for (const Case& c : cases) {
        C3DSceneNode node;
        // Without an object SwapCoordinates leaves the keys alone, so the node needs one even
        // though only its key is checked.
        node.SetObject(newTriangle());
        node.AddKey(0, new C3DRotateKey(0.5f, C3DVector(1.0f, 2.0f, 3.0f)));
        node.SwapCoordinates(c.mode);
        float angle = 0.0f;
        const C3DVector axis = static_cast<C3DRotateKey*>(node.GetKeyByIndex(0, nullptr, 0))->GetRotation(angle);
        EXPECT_FLOAT_EQ(angle, c.angle) << c.mode;
        expectNear({axis.x, axis.y, axis.z}, c.axis);
    }
}

TEST(SceneNode, SwapCoordinatesCarriesPointsAndVectorKeys) {
    C3DSceneNode node;
    C3DObject* object = new C3DObject;
    fillObject(*object, {{1, 2, 3}, {0, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    node.SetObject(object);
    node.AddKey(0, translation(1, 2, 3));
    node.AddKey(0, pivot(1, 2, 3));
    node.AddKey(0, scaling(1, 2, 3));
    // Mirror z after exchanging y and z: the swap and mirror for positions, the swap alone
    // for scales.
    node.SwapCoordinates(4 | 32);
    // (1, 2, 3) becomes (1, 3, 2) by the exchange and (1, 3, -2) by the mirror. Mirroring first
    // would negate the old z and leave -3 in y instead.
    expectNear(pointOf(*object, 0), {1, 3, -2});
    // Each class has one key on this node, so index 0 within the class finds it. The cast relies
    // on translation, pivot and scale keys sharing the vector key as base.
    auto vectorOf = [&](UINT classID) {
        const C3DVector v = static_cast<C3DVectorKey*>(node.GetKeyByIndex(0, nullptr, classID))->GetVector();
        return XYZ{v.x, v.y, v.z};
    };
    expectNear(vectorOf(KEY_CLASS_TRANSLATION), {1, 3, -2});
    expectNear(vectorOf(KEY_CLASS_PIVOT), {1, 3, -2});
    // A scale factor has no side to be on: mirroring the axis before and after a scale gives the
    // same scale, so only the exchange affects it.
    expectNear(vectorOf(KEY_CLASS_SCALE), {1, 3, 2});

    // A mirror alone leaves scales as they are.
    node.SwapCoordinates(32);
    expectNear(vectorOf(KEY_CLASS_SCALE), {1, 3, 2});
    // The second call works on what the first one left, so mirroring z again takes -2 back to 2.
    expectNear(vectorOf(KEY_CLASS_TRANSLATION), {1, 3, 2});
}

TEST(SceneNode, SwapCoordinatesRebuildsMatrixKeysFromTranslationAndScale) {
    C3DSceneNode node;
    node.SetObject(newTriangle());
    C4x4Matrix matrix(1);
    matrix.Scale(2, 3, 4);
    matrix.InitTranslation(1, 2, 3);
    node.AddKey(0, new C3DMatrixKey(matrix));
    node.SwapCoordinates(4);
    const C4x4Matrix& swapped = static_cast<C3DMatrixKey*>(node.GetKeyByIndex(0, nullptr, 0))->ToMatrix();
    // The rotation part times the swap, the swapped scale before it, the swapped
    // translation after it.
    expectNear(transformed(swapped, 0, 0, 0), {1, 3, 2});
    expectNear(transformed(swapped, 1, 0, 0), {3, 3, 2});
    // The scale (2, 3, 4) becomes (2, 4, 3) and the translation (1, 2, 3) becomes (1, 3, 2). So
    // (0, 1, 0) is scaled to (0, 4, 0), exchanged to (0, 0, 4) and moved to (1, 3, 6).
    expectNear(transformed(swapped, 0, 1, 0), {1, 3, 6});
    expectNear(transformed(swapped, 0, 0, 1), {1, 6, 2});
}

TEST(SceneNode, SwapCoordinatesWithModeZeroOrWithoutObjectChangesNothing) {
    C3DSceneNode bare;
    bare.AddKey(0, new C3DRotateKey(0.5f, C3DVector(1.0f, 2.0f, 3.0f)));
    bare.SwapCoordinates(4);
    float angle = 0.0f;
    // An exchange of y and z would have put 3 here.
    EXPECT_EQ(static_cast<C3DRotateKey*>(bare.GetKeyByIndex(0, nullptr, 0))->GetRotation(angle).y, 2.0f);

    C3DSceneNode node;
    C3DObject* object = newTriangle();
    node.SetObject(object);
    node.SwapCoordinates(0);
    expectNear(pointOf(*object, 2), {0, 1, 0});
}

// ---------------------------------------------------------------- boxes and centres

TEST(SceneNode, BoundingBoxCoversTheSubtreeInWorldCoordinates) {
    C3DScene scene;
    C3DSceneNode* top = addNode(scene, nullptr, u"top", newTriangle());
    C3DSceneNode* moved = addNode(scene, top, u"moved", newTriangle());
    moved->AddKey(0, translation(0, 0, 5));
    // This node hangs below the moved one, so its world z is 5 - 20 = -15; the box reaches that
    // only if the transforms are chained through the parent.
    C3DSceneNode* hidden = addNode(scene, moved, u"hidden", newTriangle());
    hidden->AddKey(0, translation(0, 0, -20));
    hidden->SetFlag(SCENE_NODE_HIDDEN, 1);

    C3DPoint low, high;
    ASSERT_EQ(top->GetBoundingBox(0, low, high, 0), 1);
    expectNear({low.x, low.y, low.z}, {0, 0, -15});
    expectNear({high.x, high.y, high.z}, {1, 1, 5});
    // Used-only leaves hidden descendants out but not the start node.
    ASSERT_EQ(top->GetBoundingBox(0, low, high, 1), 1);
    expectNear({low.x, low.y, low.z}, {0, 0, 0});
    ASSERT_EQ(hidden->GetBoundingBox(0, low, high, 1), 1);
    expectNear({low.x, low.y, low.z}, {0, 0, -15});
}

TEST(SceneNode, BoundingBoxCornersAreOrderedAfterTheTransform) {
    C3DScene scene;
    C3DSceneNode* node = addNode(scene, nullptr, u"turned", newTriangle());
    node->AddKey(0, new C3DRotateKey(kHalfPi, C3DVector(0.0f, 0.0f, 1.0f)));
    C3DPoint low, high;
    ASSERT_EQ(node->GetBoundingBox(0, low, high, 0), 1);
    // The turn takes x to -y and y to x, so the corners (0, 0) and (1, 1) land on (0, 0) and (1,
    // -1). Low and high have to be sorted again per coordinate, or low.y would be greater than
    // high.y.
    expectNear({low.x, low.y, low.z}, {0, -1, 0});
    expectNear({high.x, high.y, high.z}, {1, 0, 0});
}

TEST(SceneNode, NoBoxGivesZeroPoints) {
    C3DSceneNode node;
    // The corners start away from zero so that the check shows they are written even when the call
    // returns 0.
    C3DPoint low(5.0f, 5.0f, 5.0f), high(6.0f, 6.0f, 6.0f);
    EXPECT_EQ(node.GetBoundingBox(0, low, high, 0), 0);
    expectNear({low.x, low.y, low.z}, {0, 0, 0});
    expectNear({high.x, high.y, high.z}, {0, 0, 0});
}

TEST(SceneNode, CentreIsThePlainMeanOfTheWorldCentres) {
    C3DScene scene;
    C3DSceneNode* top = addNode(scene, nullptr, u"top", newTriangle());
    C3DSceneNode* child = addNode(scene, top, u"child", new C3DObject);
    fillObject(*child->GetObject(), {{10, 0, 0}, {12, 0, 0}, {10, 2, 0}, {12, 2, 0}}, {{0, 1, 2}, {1, 3, 2}});
    // A hidden child still counts towards the centre, as GetCG has no argument to leave it out.
    child->SetFlag(SCENE_NODE_HIDDEN, 1);
    addNode(scene, top, u"group", new C3DGroup);
    C3DPoint centre;
    // The x is (0.5 + 11) / 2 = 5.75; weighting by the 3 and 4 points would give 6.5. The 0.5 is
    // the middle of the triangle's box, as the mean of its points would be 1/3. Counting the group
    // as a third centre would also pull the result down.
    ASSERT_EQ(top->GetCG(0, centre), 1);
    // (0.5, 0.5) and (11, 1), not weighted by their point counts; the group has none.
    expectNear({centre.x, centre.y, centre.z}, {5.75f, 0.75f, 0});
    C3DSceneNode bare;
    EXPECT_EQ(bare.GetCG(0, centre), 0);
}

// ---------------------------------------------------------------- node record

TEST(SceneNodeRecord, FieldsInTheirOrder) {
    C3DSceneNode node;
    node.SetObject(new C3DGroup);
    node.SetFlag(SCENE_NODE_HIDDEN, 1);
    node.Invalidate(1, 1);
    node.SetName(u"Box");
    node.SetExtraValue(9);
    node.GetCustomData().SetUInt('TEST', 1);  // not saved
    Bytes expected;
    // The flag values are written as plain numbers on purpose of the format: changing
    // SCENE_NODE_HIDDEN from 1 or SCENE_NODE_CHANGED from 0x10000000 would change the stored bytes
    // and fail here.
    groupNodeRecord(expected, 1, 0x10000000, u"Box", 9);
    EXPECT_EQ(storeBytes([&](CArchive& ar) { node.Serialize(ar); }), expected.vec());
}

TEST(SceneNodeRecord, KeysComeFirst) {
    C3DSceneNode node;
    node.SetObject(new C3DGroup);
    node.SetName(u"K");
    node.AddKey(7, translation(1, 2, 3));
    Bytes expected;
    // The 64-bit key count comes first, then for each key its time and class, followed by the
    // key's own record, which begins with the class again.
    key_test::i64(expected, 1).u32(7).u32('POSI');
    key_test::emptyBag(expected.u32('POSI')).u32(0);  // key record: class, bag, no curve
    key_test::vector3(expected, 0, 1, 2, 3);
    // Both flag words are 0: setting the object and the name and adding a key do not mark the node
    // as changed.
    expected.u32(0).u32(0);
    scene_test::wideString(expected, u"K").u32(0);
    geometry_test::newClassTag(expected, "C3DGroup");
    scene_test::groupRecord(expected);
    EXPECT_EQ(storeBytes([&](CArchive& ar) { node.Serialize(ar); }), expected.vec());
}

TEST(SceneNodeRecord, LoadTakesTheFieldsAndOwnsTheObject) {
    Bytes record;
    groupNodeRecord(record, SCENE_NODE_HIDDEN | SCENE_NODE_CLONE, 0x10000000, u"Loaded", 4);
    C3DSceneNode node;
    loadBytes(record.vec(), [&](CArchive& ar) { node.Serialize(ar); });
    EXPECT_EQ(node.GetName(), CString(u"Loaded"));
    EXPECT_EQ(node.GetExtraValue(), 4u);
    // The update flags come back as stored; loading does not clear them.
    EXPECT_EQ(node.GetInvalidateFlags(), 0x10000000u);
    // The object read is the node's own, whatever the node was when it was saved.
    EXPECT_EQ(node.GetFlags(), UINT(SCENE_NODE_HIDDEN));
    ASSERT_NE(node.GetObject(), nullptr);
    EXPECT_EQ(node.GetObject()->GetKindOf(), OBJECT_KIND_GROUP);
}

TEST(SceneNodeRecord, NarrowNamesOfOlderFilesAreWidened) {
    Bytes record;
    // These are the same sixteen bytes a wide record without keys or flags starts with, so the
    // reader can tell the two forms apart only by the name string itself.
    record.u32(0).u32(0).u32(0).u32(0);
    scene_test::narrowString(record, "Old").u32(0);
    geometry_test::newClassTag(record, "C3DGroup");
    scene_test::groupRecord(record);
    C3DSceneNode node;
    loadBytes(record.vec(), [&](CArchive& ar) { node.Serialize(ar); });
    EXPECT_EQ(node.GetName(), CString(u"Old"));
}

TEST(SceneNodeRecord, DamagedRecordsRaiseAndLeaveTheNode) {
    Bytes good;
    groupNodeRecord(good, 0, 0, u"N", 0);
    Bytes foreign;  // a class that is not a 3D object
    foreign.u32(0).u32(0).u32(0).u32(0);
    scene_test::wideString(foreign, u"N").u32(0);
    // CTreeNode is a known class but not one a node can hold, so the load has to check the class
    // before it takes the object.
    geometry_test::newClassTag(foreign, "CTreeNode", 2);
    Bytes reference;  // an object reference where the node's own object must be
    reference.u32(0).u32(0).u32(0).u32(0);
    scene_test::wideString(reference, u"N").u32(0).u16(1);
    Bytes manyKeys;  // far more keys than bytes
    // The record ends right after the count. The expected cause is the end of the file, so the
    // loader may not fail earlier by trying to make room for 2^40 keys.
    key_test::i64(manyKeys, 1LL << 40);

    struct Case { const char* what; std::vector<BYTE> bytes; int cause; };
    const Case cases[] = {
        // Keys 8 bytes, flags 8, the name 6, the extra value 4, the class reference 14.
        {"cut in the name", good.cut(good.vec().size() - 21), CArchiveException::endOfFile},
        {"cut in the class reference", good.cut(good.vec().size() - 30), CArchiveException::endOfFile},
        {"foreign object class", foreign.vec(), CArchiveException::badClass},
        {"object reference", reference.vec(), CArchiveException::badIndex},
        {"key count", manyKeys.vec(), CArchiveException::endOfFile},
    };
    for (const Case& c : cases) {
        C3DSceneNode node;
        node.SetName(u"before");
        EXPECT_EQ(loadError(c.bytes, [&](CArchive& ar) { node.Serialize(ar); }), c.cause) << c.what;
        // In the two cases with a bad object the name "N" has already been read when the load
        // fails. The old name must still be there, so fields read before the failure may not stay
        // behind in the node.
        EXPECT_EQ(node.GetName(), CString(u"before")) << c.what;
        EXPECT_EQ(node.GetObject(), nullptr) << c.what;
    }
    // Every shorter image is refused.
    for (size_t n = 1; n < good.vec().size(); ++n) {
        C3DSceneNode node;
        // Any cause will do here; what counts is that no cut, wherever it falls, loads as a
        // complete node.
        EXPECT_GE(loadError(good.cut(n), [&](CArchive& ar) { node.Serialize(ar); }), 0) << n;
    }
}

TEST(SceneNodeRecord, NodeWithoutObjectReadsBackWithoutOne) {
    C3DSceneNode node;
    node.SetName(u"empty");
    const std::vector<BYTE> bytes = storeBytes([&](CArchive& ar) { node.Serialize(ar); });
    // The record of a node without an object ends in a 16-bit zero where the class reference would
    // stand, and that reads back as null.
    EXPECT_EQ(bytes.back(), 0);
    EXPECT_EQ(bytes[bytes.size() - 2], 0);
    C3DSceneNode loaded;
    loadBytes(bytes, [&](CArchive& ar) { loaded.Serialize(ar); });
    EXPECT_EQ(loaded.GetName(), CString(u"empty"));
    EXPECT_EQ(loaded.GetObject(), nullptr);
}

// ---------------------------------------------------------------- capsule

TEST(Capsule, EightSegmentsTwoRingsOneDivision) {
    C3DScene scene;
    C3DPoint centre(1.0f, 2.0f, 3.0f);
    // The flag is set on the centre only, yet the last check expects it on all 34 points: they are
    // derived from the centre and keep its flags.
    centre.SetFlags(0x1, 1);
    C3DSceneNode* node = CreateCapsule(&scene, centre, 1.0f, 4.0f, 8, 2, 1, AXIS_Y, 0);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetName(), CString(u"Capsule"));
    EXPECT_EQ(scene.GetChildNode(nullptr), node);
    C3DBaseObject& object = *node->GetObject();
    // Each half has a pole and two rings of 8, so 2 * (1 + 16) = 34 points, the lower half
    // starting at 17. Each half has 8 triangles and 8 quads, and the single division adds 8 quads:
    // 2 * 16 + 8 = 40 faces.
    ASSERT_EQ(object.GetPointNbr(), 34);
    ASSERT_EQ(object.GetFaceNbr(), 40);

    struct FaceCase { int index; Corners corners; };
    // The first and last face of each band are checked, because the last one has to close the
    // ring: after point 8 comes 1 again, after 16 comes 9. The bottom cap runs 18, 19 where the
    // top runs 2, 1, since the halves mirror each other and the winding has to be reversed to
    // match.
    const FaceCase faces[] = {
        {0, {2, 1, 0}},          {7, {1, 8, 0}},            // top cap
        {8, {10, 9, 1, 2}},      {15, {9, 16, 8, 1}},       // upper band
        {16, {18, 19, 17}},      {23, {25, 18, 17}},        // bottom cap
        {24, {26, 27, 19, 18}},  {31, {33, 26, 18, 25}},    // lower band
        {32, {27, 26, 9, 10}},   {39, {26, 33, 16, 9}},     // the equators joined
    };
    const std::vector<Corners> all = allFaces(object);
    for (const FaceCase& f : faces) EXPECT_EQ(all[size_t(f.index)], f.corners) << f.index;

    // Along y: poles at the centre plus and minus h/2, equators r off the axis at h/2 - r.
    struct PointCase { int index; XYZ at; };
    // With h / 2 = 2 and r = 1 the poles lie at y = 2 + 2 and 2 - 2, and the equators at y = 2 + 1
    // and 2 - 1. Point 11 is two of eight segments past point 9, a quarter turn, so its offset of
    // 1 has gone from z to x.
    const PointCase points[] = {{0, {1, 4, 3}}, {9, {1, 3, 4}}, {17, {1, 0, 3}}, {26, {1, 1, 4}}, {11, {2, 3, 3}}};
    for (const PointCase& p : points) expectNear(pointOf(object, p.index), p.at);
    for (int i = 0; i < 34; ++i) EXPECT_TRUE(object.GetPointList()->ElementAt(i)->IsFlagSet(0x1)) << i;
}

TEST(Capsule, CylinderDivisionsAddRingsBetweenTheEquators) {
    C3DScene scene;
    C3DSceneNode* node = CreateCapsule(&scene, C3DPoint(0.0f, 0.0f, 0.0f), 1.0f, 8.0f, 8, 2, 3, AXIS_Z, 0);
    ASSERT_NE(node, nullptr);
    C3DBaseObject& object = *node->GetObject();
    // Two rings of 8 more than with one division: 34 + 16 = 50 points, and 32 + 3 * 8 = 56 faces.
    ASSERT_EQ(object.GetPointNbr(), 50);
    ASSERT_EQ(object.GetFaceNbr(), 56);
    const std::vector<Corners> all = allFaces(object);
    // The added rings are numbered from 34, after both halves, so the numbers of the caps do not
    // change. The bands go from the upper equator (9) to ring 34, on to ring 42 and then to the
    // lower equator (26), which is why the corner numbers jump.
    EXPECT_EQ(all[32], (Corners{35, 34, 9, 10}));
    EXPECT_EQ(all[40], (Corners{43, 42, 34, 35}));
    EXPECT_EQ(all[48], (Corners{27, 26, 42, 43}));
    EXPECT_EQ(all[55], (Corners{26, 33, 49, 42}));
    // d = 3: the divisions at 3 - 2, 3 - 4 along z.
    expectNear(pointOf(object, 34), {1, 0, 1});
    expectNear(pointOf(object, 42), {1, 0, -1});
    for (const Corners& face : all)
        for (int corner : face) EXPECT_LT(corner, 50);
}

TEST(Capsule, ShapesWithoutRoomForTheirFacesAddNothing) {
    struct Case { UINT segments, rings, divisions; float height; };
    // Each row spoils one argument of a shape with 3 segments, 1 ring, 1 division and height 2.
    const Case cases[] = {{2, 1, 1, 2}, {0, 1, 1, 2}, {3, 0, 1, 2}, {3, 1, 0, 2}, {3, 1, 1, 0}};
    for (const Case& c : cases) {
        C3DScene scene;
        EXPECT_EQ(CreateCapsule(&scene, C3DPoint(), 1.0f, c.height, c.segments, c.rings, c.divisions, AXIS_X, 0),
                  nullptr)
            << c.segments << " " << c.rings << " " << c.divisions << " " << c.height;
        // A refusal must leave the scene empty, with no half-made node in the tree.
        EXPECT_EQ(scene.GetNodeNbr(0), 0);
    }
    EXPECT_EQ(CreateCapsule(nullptr, C3DPoint(), 1.0f, 2.0f, 8, 2, 1, AXIS_X, 0), nullptr);
    C3DScene scene;
    // An axis value outside the three known ones is refused as well, not treated as one of them.
    EXPECT_EQ(CreateCapsule(&scene, C3DPoint(), 1.0f, 2.0f, 8, 2, 1, static_cast<_AXIS_INFO>(3), 0), nullptr);
}

TEST(Capsule, TextureChannelShapedLikeTheFaces) {
    C3DScene scene;
    C3DSceneNode* node = CreateCapsule(&scene, C3DPoint(), 1.0f, 4.0f, 8, 2, 1, AXIS_X, 1);
    ASSERT_NE(node, nullptr);
    CUVWFaceList* faces = nullptr;
    CUVWPointList* values = nullptr;
    ASSERT_NE(node->GetObject()->GetChannels()->GetUVWChannelByIndex(0, faces, values), nullptr);
    EXPECT_EQ(faces->GetSize(), 40);
    // There are 42 values for 34 points, so a point number cannot be used as an index into them;
    // the way from a point to its value goes through the two face lists.
    EXPECT_EQ(values->GetSize(), 42);
}

// ---------------------------------------------------------------- texture vertices of points

TEST(UVVertexFromUVFace, LaterFacesOverwriteAndInvalidFacesAreSkipped) {
    C3DObject object;
    fillObject(object, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}});
    const UINT id = scene_test::addUVW(object, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 1}, {1, 1, 1}, {0, 1, 1}},
                                       {{0, 1, 2}, {3, 4, 5}});
    int count = -1;
    // The caller owns the returned array and frees it with delete[]. It has one entry per point of
    // the object.
    std::unique_ptr<int[]> map(GetUVVertexFromUVFace(&object, id, count));
    ASSERT_EQ(count, 4);
    // The first face gives points 0, 1, 2 the values 0, 1, 2; the second then gives points 0, 2, 3
    // the values 3, 4, 5. Points 0 and 2 keep the later ones.
    EXPECT_EQ(std::vector<int>(map.get(), map.get() + 4), (std::vector<int>{3, 1, 4, 5}));

    CUVWFaceList* faces = nullptr;
    CUVWPointList* values = nullptr;
    object.GetChannels()->GetUVWChannelByID(id, faces, values);
    faces->ElementAt(1)->SetFlag(FACE_INVALID, 1);
    map.reset(GetUVVertexFromUVFace(&object, id, count));
    // Only the first face counts now. Point 3 is in no valid face and gets 0, which looks the same
    // as a real reference to value 0.
    EXPECT_EQ(std::vector<int>(map.get(), map.get() + 4), (std::vector<int>{0, 1, 2, 0}));

    // An unknown channel gives null and also resets the count, which still held 4 from the call
    // before.
    EXPECT_EQ(GetUVVertexFromUVFace(&object, id + 1000, count), nullptr);
    EXPECT_EQ(count, 0);
}

}  // namespace
