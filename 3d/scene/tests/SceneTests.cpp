// The scene: a new scene, tree access, time and keys over the nodes, the material look-ups,
// the copy family under its flags, source-node references, collapsing and removing groups
// (the one-pass removal against the walk as its rules read, on random trees), joining,
// axis swaps of maps, the import check-out with its names, repairs and sorting, and the
// global smooth angle and patch level in the profile.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/PointList.h"
#include "3d/geometry/PointNormalChannel.h"
#include "3d/scene/Keys.h"
#include "3d/scene/Material.h"
#include "3d/scene/MaterialMap.h"
#include "3d/scene/Patch.h"
#include "3d/scene/SceneData.h"
#include "3d/scene/SceneOptions.h"
#include "3d/scene/tests/SceneFixtures.h"
#include "platform/core/App.h"
#include "platform/core/Language.h"

namespace {

using scene_test::addNode;
using scene_test::allFaces;
using scene_test::Corners;
using scene_test::fillObject;
using scene_test::newCurve;
using scene_test::newTriangle;
using scene_test::pointOf;
using scene_test::text;
using scene_test::treeShape;
using scene_test::XYZ;
using Names = std::vector<std::u16string>;

// Gives each key its own x, so that a look-up test can tell which key came back even where only
// the times would look right.
C3DTranslateKey* translation(float x) {
    auto* key = new C3DTranslateKey;
    key->SetVector(C3DVector(x, 0.0f, 0.0f));
    return key;
}

// One flat triangle as a patch. At level 2 the same patch reports 16 faces, so tests that count
// faces rely on the level staying as it starts.
C3DPatch* newPatch() {
    C3DPatch* patch = new C3DPatch;
    fillObject(*patch, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    return patch;
}

// mesh, curve, patch, a group holding a mesh, and a hidden mesh.
struct EveryKind {
    // The two pointers below lead into this scene's tree. They stay usable after a move to another
    // scene, but not once their node has been removed.
    C3DScene scene;
    C3DSceneNode* group;
    C3DSceneNode* mesh;
    // The order of the calls is the order of the walk that the tests expect: mesh, curve, patch,
    // group, inner, hidden. Adding a node here changes the counts and shapes in several tests.
    EveryKind() {
        mesh = addNode(scene, nullptr, u"mesh", newTriangle());
        addNode(scene, nullptr, u"curve", newCurve());
        addNode(scene, nullptr, u"patch", newPatch());
        group = addNode(scene, nullptr, u"group", new C3DGroup);
        addNode(scene, group, u"inner", newTriangle());
        // Hidden is a flag on the node, not a kind of object. The object is an ordinary triangle,
        // so leaving out polygons drops this node as well.
        addNode(scene, nullptr, u"hidden", newTriangle())->SetFlag(SCENE_NODE_HIDDEN, 1);
    }
};

// ---------------------------------------------------------------- a new scene and its tree

TEST(Scene, NewSceneHasOnlyItsRoot) {
    C3DScene scene;
    ASSERT_NE(scene.GetRoot(), nullptr);
    EXPECT_EQ(scene.GetRoot()->GetName(), CString(u"Scene"));
    ASSERT_NE(scene.GetRoot()->GetObject(), nullptr);
    EXPECT_EQ(scene.GetRoot()->GetObject()->GetKindOf(), OBJECT_KIND_GROUP);
    EXPECT_EQ(scene.GetRoot()->GetScene(), &scene);
    // The root is not counted and not handed out by a walk, so a scene that has only its root
    // counts as empty.
    EXPECT_EQ(scene.GetNodeNbr(0), 0);
    EXPECT_EQ(scene.GetFirstNode(nullptr), nullptr);
    EXPECT_EQ(scene.GetTickCount(), 0);
    EXPECT_EQ(scene.GetMaterialNumber(), 0);
    // 0xFFFFFFFF stands for "no material"; GetMaterialID gives the same value for a name it can't
    // find.
    EXPECT_EQ(scene.GetFirstMaterial(), 0xFFFFFFFFu);
}

TEST(Scene, TreeAccess) {
    EveryKind k;
    C3DScene& scene = k.scene;
    EXPECT_EQ(scene.GetNodeNbr(0), 6);
    EXPECT_EQ(scene.GetNodeNbr(1), 5);
    // The hidden mesh counts here like the others: mesh, inner, hidden and patch bring 3 points
    // each and the curve 2, which makes 14. The curve adds no face, hence 4 faces.
    EXPECT_EQ(scene.GetPointNbr(), 3 * 4 + 2);  // three triangles, the patch, the curve
    EXPECT_EQ(scene.GetFaceNbr(), 4);
    // Depth starts at 0 for the nodes directly under the root. The root itself and null share -1,
    // so the result alone can't tell them apart.
    EXPECT_EQ(scene.GetNodeDepth(nullptr), -1);
    EXPECT_EQ(scene.GetNodeDepth(scene.GetRoot()), -1);
    EXPECT_EQ(scene.GetNodeDepth(k.group), 0);
    EXPECT_EQ(scene.GetNodeDepth(scene.GetChildNode(k.group)), 1);
    EXPECT_EQ(scene.GetChildNode(k.group)->GetScene(), &scene);
    EXPECT_EQ(C3DScene::GetParent(scene.GetChildNode(k.group)), k.group);

    // The walk with its cursor hands out each node with its object.
    Names walked;
    C3DBaseObject* object = nullptr;
    // GetNextNode returns the node the cursor stood on and moves the cursor forward, which is why
    // "mesh", the first node, is in the list. The loop ends when it returns null.
    for (C3DSceneNode* cursor = scene.GetFirstNode(nullptr); C3DSceneNode* node = scene.GetNextNode(object, cursor, nullptr);) {
        EXPECT_EQ(object, node->GetObject());
        walked.push_back(text(node->GetName()));
    }
    EXPECT_EQ(walked, (Names{u"mesh", u"curve", u"patch", u"group", u"inner", u"hidden"}));
    // The start node bounds the walk: it begins at the group's first child, leaves out the group
    // itself, and stops before "hidden", which follows the group in the tree.
    C3DSceneNode* cursor = scene.GetFirstNode(k.group);
    walked.clear();
    while (C3DSceneNode* node = scene.GetNextNode(object, cursor, k.group)) walked.push_back(text(node->GetName()));
    EXPECT_EQ(walked, (Names{u"inner"}));

    EXPECT_TRUE(scene.IsObjectInScene(k.mesh->GetObject()));
    C3DObject stranger;
    EXPECT_FALSE(scene.IsObjectInScene(&stranger));
    // The probe is a second node on the mesh's object and was not added to the tree. It still
    // counts as in the scene, so the test can't be a comparison of node addresses.
    C3DSceneNode probe(k.mesh->GetObject(), 0);
    EXPECT_TRUE(scene.IsNodeInScene(&probe));

    // Removing gives back where a walk goes on; the root and null are refused.
    C3DSceneNode* curve = C3DScene::GetRightNode(k.mesh);
    // The curve has a left neighbour, so that is returned; the mesh is then the first child and
    // its parent, the root, comes back. Stepping on from either result reaches the node after the
    // removed one.
    EXPECT_EQ(scene.RemoveNode(curve, 1), k.mesh);
    EXPECT_EQ(scene.RemoveNode(k.mesh, 1), scene.GetRoot());
    EXPECT_EQ(scene.RemoveNode(scene.GetRoot(), 1), nullptr);
    EXPECT_EQ(scene.RemoveNode(nullptr, 1), nullptr);
    // Two of the six nodes are gone; the two refused calls changed nothing.
    EXPECT_EQ(scene.GetNodeNbr(0), 4);
    scene.RemoveAllNodes();
    EXPECT_EQ(scene.GetNodeNbr(0), 0);
    // Emptying the tree leaves the root in place, so nodes can be added again without building a
    // new scene.
    EXPECT_NE(scene.GetRoot(), nullptr);
}

TEST(Scene, FileIdentityInTheBag) {
    C3DScene scene;
    EXPECT_TRUE(scene.GetFilename().GetFileName().IsEmpty());
    EXPECT_EQ(scene.GetFilename().GetClass(), 0u);
    // The name goes in together with its class code, and both come back. GetFilepath cuts the file
    // name off but keeps the closing slash.
    scene.SetFilename(CFileNameSpec(u"/data/cars/car.max", '3MAX'));
    EXPECT_EQ(scene.GetFilename().GetFileName(), CString(u"/data/cars/car.max"));
    EXPECT_EQ(scene.GetFilename().GetClass(), UINT('3MAX'));
    EXPECT_EQ(scene.GetFilepath(), CString(u"/data/cars/"));
}

// ---------------------------------------------------------------- time and keys

TEST(Scene, TimeRangeAndKeysOverAllNodes) {
    C3DScene scene;
    C3DSceneNode* a = addNode(scene, nullptr, u"a", nullptr);
    C3DSceneNode* b = addNode(scene, nullptr, u"b", nullptr);
    a->AddKey(0, translation(1));
    a->AddKey(10, translation(2));
    b->AddKey(5, translation(3));
    b->AddKey(20, translation(4));
    // The range spans all nodes: the earliest key is a's at 0 and the latest is b's at 20, though
    // neither node covers both ends with its own keys.
    EXPECT_EQ(scene.GetTimeRange(), CTimeRange(0, 20));
    // Both 30 and 25 lie past the last key at 20. The first call reports a change and the second
    // does not, as fits a time held to the range.
    EXPECT_EQ(scene.SetCurrentTime(30), 1);
    EXPECT_EQ(scene.GetTickCount(), 20);
    EXPECT_EQ(scene.SetCurrentTime(25), 0);

    // The expected x names the key: 1 and 2 belong to node a, 3 and 4 to node b.
    struct Case { int time; UINT mode; int keyTime; float x; };
    // Each node is asked for its own key and the one nearest to the asked time wins: the latest
    // candidate when looking back, the earliest when looking ahead.
    const Case cases[] = {
        {7, KEY_LOOKUP_BEFORE, 5, 3},   // a gives 0, b the later 5
        {7, KEY_LOOKUP_AFTER, 10, 2},   // a gives 10, b's 20 is not earlier
        {5, KEY_LOOKUP_AT, 5, 3},       // only b has a key at 5
        {10, KEY_LOOKUP_AT_OR_BEFORE, 10, 2},
        {5, KEY_LOOKUP_AT_OR_BEFORE, 5, 3},  // a's 0 first, then b's key at the time itself
    };
    for (const Case& c : cases) {
        // No key lies at -2, so the check on keyTime also shows that the look-up wrote its result.
        int keyTime = -2;
        const C3DKeyframe* key = scene.GetConstKey(c.time, c.mode, KEY_CLASS_TRANSLATION, &keyTime);
        ASSERT_NE(key, nullptr) << c.time << " " << c.mode;
        EXPECT_EQ(keyTime, c.keyTime) << c.time << " " << c.mode;
        EXPECT_EQ(static_cast<const C3DTranslateKey*>(key)->GetVector().x, c.x) << c.time << " " << c.mode;
    }
    // An exact look-up doesn't fall back to a neighbouring key, and keys of another class don't
    // stand in for a missing one. The pointer for the key's time may be null.
    EXPECT_EQ(scene.GetConstKey(7, KEY_LOOKUP_AT, KEY_CLASS_TRANSLATION, nullptr), nullptr);
    EXPECT_EQ(scene.GetConstKey(7, KEY_LOOKUP_BEFORE, KEY_CLASS_ROTATION, nullptr), nullptr);

    scene.DeleteAllKeys();
    EXPECT_EQ(a->GetKeyNbr(KEY_CLASS_NONE) + b->GetKeyNbr(KEY_CLASS_NONE), 0);
}

// ---------------------------------------------------------------- materials

TEST(Scene, MaterialLookups) {
    C3DScene scene;
    // Wood and copper carry the same map and differ in name only, while steel has no map. The
    // searches below depend on that likeness.
    C3DMaterial* wood = scene.GetMaterialTable().CreateNewMaterial(1);
    wood->SetName(u"wood");
    wood->AddMaterialMap(u"wood.png", 0xFFFFFFFF, DIFFUSE_MAP, PROJECTION_CHANNEL);
    C3DMaterial* steel = scene.GetMaterialTable().CreateNewMaterial(2);
    steel->SetName(u"steel");
    steel->SetDiffuseFactor(0.5f);
    C3DMaterial* copper = scene.GetMaterialTable().CreateNewMaterial(3);
    copper->SetName(u"copper");
    copper->AddMaterialMap(u"wood.png", 0xFFFFFFFF, DIFFUSE_MAP, PROJECTION_CHANNEL);

    EXPECT_EQ(scene.GetMaterial(2), steel);
    EXPECT_EQ(scene.GetMaterial(7), nullptr);
    EXPECT_EQ(scene.GetMaterialID(u"copper"), 3u);
    // Names are compared with case, so "Copper" is not "copper".
    EXPECT_EQ(scene.GetMaterialID(u"Copper"), 0xFFFFFFFFu);
    EXPECT_EQ(scene.GetMaterialNumber(), 3);
    CStringArray files;
    // The list holds one entry for each map, not for each file: "wood.png" is used by two
    // materials and appears twice.
    EXPECT_EQ(scene.GetLinkedFiles(files), 2);
    EXPECT_EQ(files[0], CString(u"wood.png"));
    EXPECT_EQ(files[1], CString(u"wood.png"));

    C3DMaterial probe;
    probe.SetName(u"other");
    probe.AddMaterialMap(u"wood.png", 0xFFFFFFFF, DIFFUSE_MAP, PROJECTION_CHANNEL);
    // With 1 the name must match as well as the content, and no material is called "other". With 0
    // the content decides, and wood is met before copper.
    EXPECT_EQ(scene.FindMaterial(probe, 1), nullptr);
    EXPECT_EQ(scene.FindMaterial(probe, 0), wood);
    probe.SetName(u"copper");
    // Wood has the same content and comes first, but the name now rules it out.
    EXPECT_EQ(scene.FindMaterial(probe, 1), copper);

    C3DObject* object = new C3DObject;
    // The last list gives each face its material id, so this one object uses both 1 and 3.
    fillObject(*object, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 1}}, {1, 3});
    addNode(scene, nullptr, u"a", object);
    addNode(scene, nullptr, u"b", newTriangle());
    CArray<C3DSceneNode*, C3DSceneNode*> nodes;
    EXPECT_EQ(scene.GetNodesByMaterial(3, nodes, 1), 1);
    EXPECT_EQ(scene.GetNodesByMaterial(0, nodes, 0), 2);
    CHashTable<UINT> ids;
    // Null starts at the root, so the whole scene is gathered. The ids come from the faces, not
    // the table: steel, id 2, is in the table but on no face and is missing, while 0 comes from
    // the plain triangle.
    scene.GetMaterials(nullptr, ids, 1);
    EXPECT_EQ(ids.GetCount(), 3u);
    EXPECT_TRUE(ids.IsFound(1) && ids.IsFound(3) && ids.IsFound(0));
}

TEST(Scene, ObjectChannelOperationsReadTheScenesMaterials) {
    C3DScene scene;
    C3DMaterial* material = scene.GetMaterialTable().CreateNewMaterial(5);
    // The face knows its material by the id 5 only, so the scene is needed to get from the face to
    // this planar map.
    material->AddMaterialMap(u"wood.png", 0xFFFFFFFFu, DIFFUSE_MAP, PROJECTION_PLANAR)->SetAxis(MAP_AXIS_Z);
    C3DObject object;
    fillObject(object, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, {5});
    EXPECT_EQ(object.GenerateUVW(&scene, 1), 1);
    // The call changes the material too: once the object holds its coordinates in a channel, the
    // map must read them from there instead of projecting. Code that calls GenerateUVW must expect
    // the scene's materials to change.
    EXPECT_EQ(material->GetDiffuseMaps()->GetProjection(), PROJECTION_CHANNEL);
    // Without a scene the ids lead to no material, and the call reports 0.
    EXPECT_EQ(object.GenerateUVW(static_cast<C3DScene*>(nullptr), 1), 0);
}

// ---------------------------------------------------------------- copies

TEST(SceneCopy, SkipBitsAndHierarchyFlags) {
    // In a shape each slash before a name is one level of depth, so "/inner" is a child of the
    // node listed above it.
    struct Case { UINT flags; Names shape; };
    // Three rows treat the group differently. Skipping groups loses "inner" with its parent,
    // copying children only keeps the group but empties it, and flattening drops the group but
    // lifts "inner" to the top. Skipping polygons also leaves the group standing without children.
    const Case cases[] = {
        {0, {u"mesh", u"curve", u"patch", u"group", u"/inner", u"hidden"}},
        {SCENE_COPY_SKIP_HIDDEN, {u"mesh", u"curve", u"patch", u"group", u"/inner"}},
        {SCENE_COPY_SKIP_CURVES, {u"mesh", u"patch", u"group", u"/inner", u"hidden"}},
        {SCENE_COPY_SKIP_PATCHES, {u"mesh", u"curve", u"group", u"/inner", u"hidden"}},
        {SCENE_COPY_SKIP_POLYGONS, {u"curve", u"patch", u"group"}},
        // The children of a node left out go with it.
        {SCENE_COPY_SKIP_GROUPS, {u"mesh", u"curve", u"patch", u"hidden"}},
        {SCENE_COPY_CHILDREN_ONLY, {u"mesh", u"curve", u"patch", u"group", u"hidden"}},
        {SCENE_COPY_FLATTEN, {u"mesh", u"curve", u"patch", u"inner", u"hidden"}},
        {SCENE_COPY_FLATTEN | SCENE_COPY_SKIP_HIDDEN, {u"mesh", u"curve", u"patch", u"inner"}},
    };
    for (const Case& c : cases) {
        EveryKind k;
        // The caller owns the scene that Copy returns, hence the unique_ptr.
        std::unique_ptr<C3DScene> copy(k.scene.Copy(c.flags, nullptr, nullptr));
        ASSERT_NE(copy, nullptr) << c.flags;
        EXPECT_EQ(treeShape(*copy), c.shape) << c.flags;
        // GetNextNode of the tree class returns the base node type, so it is cast back. Copied
        // nodes must point to the new scene and have objects of their own, which sets them apart
        // from clones.
        for (C3DSceneNode* node = copy->GetFirstNode(nullptr); node;
             node = static_cast<C3DSceneNode*>(CTree::GetNextNode(node, nullptr))) {
            EXPECT_EQ(node->GetScene(), copy.get());
            EXPECT_FALSE(node->IsClone());
        }
    }
}

TEST(SceneCopy, FlattenedHierarchyKeepsNoGroup) {
    C3DScene scene;
    C3DSceneNode* group = addNode(scene, nullptr, u"group", new C3DGroup);
    C3DSceneNode* sub = addNode(scene, group, u"sub", new C3DGroup);
    addNode(scene, sub, u"mesh", newTriangle());
    C3DScene target;
    C3DSceneNode* parent = addNode(target, nullptr, u"parent", new C3DGroup);
    // Null as the start means the children of the root. Both nested groups vanish, and the mesh
    // lands directly under the given parent. That parent is a group too, but it belongs to the
    // target and is not part of what is copied.
    scene.CopyChilds(&target, parent, SCENE_COPY_FLATTEN, nullptr, nullptr);
    EXPECT_EQ(treeShape(target), (Names{u"parent", u"/mesh"}));
}

TEST(SceneCopy, ScenesOfGroupsOnlyGiveNothing) {
    C3DScene scene;
    C3DSceneNode* group = addNode(scene, nullptr, u"group", new C3DGroup);
    addNode(scene, group, u"empty", new C3DGroup);
    // A result that would hold nothing but groups is given back as null, so callers must check the
    // pointer before they use the copy. The same holds for Clone, even with the subtree.
    EXPECT_EQ(scene.Copy(0, nullptr, nullptr), nullptr);
    EXPECT_EQ(scene.Clone(group, SCENE_COPY_WITH_SUBTREE), nullptr);
    EXPECT_EQ(scene.Clone(nullptr, 0), nullptr);
}

TEST(SceneCopy, StartNodeAndSingleNodes) {
    EveryKind k;
    // The start node is left out: only what lies below it is copied, and it moves up to the top
    // level of the new scene.
    std::unique_ptr<C3DScene> copy(k.scene.Copy(0, k.group, nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(treeShape(*copy), (Names{u"inner"}));

    C3DScene target;
    // The second argument is the parent in the target and the third is the source. A null source
    // gives null, while a null parent puts the copy at the top level.
    EXPECT_EQ(k.scene.CopySingleNode(&target, nullptr, nullptr, 0, nullptr), nullptr);
    C3DSceneNode* single = k.scene.CopySingleNode(&target, nullptr, k.group, 0, nullptr);
    ASSERT_NE(single, nullptr);
    // The same group is copied twice to show the difference: CopySingleNode leaves its child
    // behind, CopyNode brings it along.
    C3DSceneNode* subtree = k.scene.CopyNode(&target, single, k.group, 0, nullptr);
    ASSERT_NE(subtree, nullptr);
    EXPECT_EQ(treeShape(target), (Names{u"group", u"/group", u"//inner"}));
}

TEST(SceneCopy, CopyIntoItsOwnTreeMeetsNoCopy) {
    EveryKind k;
    // The target group is itself one of the nodes being copied. A walk that met its own fresh
    // copies would keep adding to the group without end, so the copied group must hold just
    // "inner", as it did before the call.
    k.scene.CopyChilds(&k.scene, k.group, 0, nullptr, nullptr);
    EXPECT_EQ(treeShape(k.scene),
              (Names{u"mesh", u"curve", u"patch", u"group", u"/inner", u"/mesh", u"/curve", u"/patch", u"/group",
                     u"//inner", u"/hidden", u"hidden"}));
    // Here the group goes into itself. The copy has the seven nodes that were below the group
    // before: inner, mesh, curve, patch, the copied group with its inner, and hidden.
    C3DSceneNode* copy = k.scene.CopyNode(&k.scene, k.group, k.group, 0, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(CTree::GetChildNbr(copy, 0), 7);
}

TEST(SceneCopy, SourceReferences) {
    EveryKind k;
    std::unique_ptr<C3DScene> copy(
        k.scene.Copy(SCENE_COPY_REFERENCE_NODE | SCENE_COPY_REFERENCE_OBJECT, nullptr, nullptr));
    ASSERT_NE(copy, nullptr);
    C3DSceneNode* meshCopy = copy->GetFirstNode(nullptr);
    // The address is kept as 8 bytes whatever the size of a pointer, so the reader must pass a
    // 64-bit variable.
    std::uint64_t address = 0;
    ASSERT_NE(meshCopy->GetCustomData().GetBinary(C3DScene::kSourceNodeID, &address, 8), 0);
    EXPECT_EQ(address, reinterpret_cast<std::uintptr_t>(k.mesh));
    // The stored number is matched against the nodes of the given scene, so the caller has to pass
    // the scene the copy was made from.
    EXPECT_EQ(C3DScene::FindSourceNode(*meshCopy, k.scene), k.mesh);
    // Node and object are marked under separate flags and separate ids; both were asked for here.
    EXPECT_TRUE(meshCopy->GetObject()->GetCustomData().HasData(C3DBaseObject::kSourceReferenceID));

    // An address that no live node of the source has is never followed.
    k.scene.RemoveNode(k.mesh, 1);
    EXPECT_EQ(C3DScene::FindSourceNode(*meshCopy, k.scene), nullptr);
    // Reading through 0x1234 as a pointer would crash, so a null result shows that the value is
    // only compared. A node without any stored address also gives null.
    C3DSceneNode forged;
    const std::uint64_t nowhere = 0x1234;
    forged.GetCustomData().SetBinary(C3DScene::kSourceNodeID, &nowhere, 8);
    EXPECT_EQ(C3DScene::FindSourceNode(forged, k.scene), nullptr);
    EXPECT_EQ(C3DScene::FindSourceNode(C3DSceneNode(), k.scene), nullptr);

    // Without the reference flags the copy must not carry an address at all.
    std::unique_ptr<C3DScene> plain(k.scene.Copy(0, nullptr, nullptr));
    EXPECT_FALSE(plain->GetFirstNode(nullptr)->GetCustomData().HasData(C3DScene::kSourceNodeID));
}

TEST(SceneCopy, MaterialsAndBagUnlessTheFlagsSayNo) {
    EveryKind k;
    // The ids 4 and 9 leave gaps on purpose: faces name materials by id, so a copy that numbered
    // them afresh would break that link.
    k.scene.GetMaterialTable().CreateNewMaterial(4)->SetName(u"four");
    k.scene.GetMaterialTable().CreateNewMaterial(9)->SetName(u"nine");
    k.scene.GetCustomData().SetUInt('TEST', 3);

    struct Case { UINT flags; int materials; bool bag; };
    const Case cases[] = {{0, 2, true},
                          {SCENE_COPY_NO_MATERIALS, 0, true},
                          {SCENE_COPY_NO_SCENE_DATA, 2, false},
                          {SCENE_COPY_NO_MATERIALS | SCENE_COPY_NO_SCENE_DATA, 0, false}};
    // The flags work separately, so each row checks both the table and the bag.
    for (const Case& c : cases) {
        std::unique_ptr<C3DScene> copy(k.scene.Copy(c.flags, nullptr, nullptr));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetMaterialNumber(), c.materials) << c.flags;
        EXPECT_EQ(bool(copy->GetCustomData().HasData('TEST')), c.bag) << c.flags;
        if (c.materials) {
            ASSERT_NE(copy->GetMaterial(9), nullptr);
            EXPECT_EQ(copy->GetMaterial(9)->GetName(), CString(u"nine"));
            // The copy has a material object of its own; changing it leaves the source's material
            // alone.
            EXPECT_NE(copy->GetMaterial(9), k.scene.GetMaterial(9));
        }
    }
}

TEST(SceneCopy, ClonesAndMoves) {
    EveryKind k;
    // With 0 only the group itself would be cloned, and a scene with nothing but a group comes
    // back as null.
    std::unique_ptr<C3DScene> alone(k.scene.Clone(k.group, 0));
    ASSERT_EQ(alone, nullptr) << "a group without its subtree holds nothing";
    std::unique_ptr<C3DScene> cloned(k.scene.Clone(k.group, SCENE_COPY_WITH_SUBTREE));
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(treeShape(*cloned), (Names{u"group", u"/inner"}));
    C3DSceneNode* inner = cloned->GetChildNode(cloned->GetFirstNode(nullptr));
    EXPECT_TRUE(inner->IsClone());
    // A clone has its own node but shares the object with the source, so an edit through one shows
    // in the other.
    EXPECT_EQ(inner->GetObject(), k.scene.GetChildNode(k.group)->GetObject());
    // The clone goes while the source is still in use below; destroying it must leave the shared
    // objects alone.
    cloned.reset();

    // Declared after k, so it is destroyed first. That matters because it receives a clone whose
    // object belongs to k's scene.
    C3DScene target;
    C3DSceneNode* parent = addNode(target, nullptr, u"parent", new C3DGroup);
    addNode(target, parent, u"first", newTriangle());
    // Clone adds after the children already there, while Move puts its node in front of them. That
    // is why "group" comes before "first" and "mesh" after it.
    EXPECT_NE(k.scene.Clone(&target, parent, k.mesh, 0), nullptr);
    k.scene.Move(&target, parent, k.group, 0);
    EXPECT_EQ(treeShape(target), (Names{u"parent", u"/group", u"//inner", u"/first", u"/mesh"}));
    EXPECT_EQ(treeShape(k.scene), (Names{u"mesh", u"curve", u"patch", u"hidden"}));
    // Moved nodes keep the scene they had.
    EXPECT_EQ(k.group->GetScene(), &k.scene);
    // The root can't be moved. Four nodes remain because the group took its child with it, and
    // this call removes nothing further.
    k.scene.Move(&target, parent, k.scene.GetRoot(), 0);
    EXPECT_EQ(k.scene.GetNodeNbr(0), 4);
}

// ---------------------------------------------------------------- groups

TEST(SceneGroups, CleanGroupsCollapsesGroupsOfFewerThanTwoChildren) {
    C3DScene scene;
    // Stands in front, so that the result shows where the lifted node is put.
    addNode(scene, nullptr, u"x", newTriangle());
    // Two groups inside each other with one child each: both have to collapse, so "a" rises two
    // levels to the root.
    C3DSceneNode* one = addNode(scene, nullptr, u"one", new C3DGroup);
    C3DSceneNode* nested = addNode(scene, one, u"nested", new C3DGroup);
    addNode(scene, nested, u"a", newTriangle());
    // A group without children has nothing to pass on and disappears. "two" has two children and
    // is kept as it is.
    addNode(scene, nullptr, u"none", new C3DGroup);
    C3DSceneNode* two = addNode(scene, nullptr, u"two", new C3DGroup);
    addNode(scene, two, u"b", newTriangle());
    addNode(scene, two, u"c", newTriangle());
    scene.CleanGroups();
    // A lone child becomes its grandparent's first child.
    EXPECT_EQ(treeShape(scene), (Names{u"a", u"x", u"two", u"/b", u"/c"}));
}

// RemoveGroups as its rules read: a node with children gives its first child to the root
// and the walk starts again; a childless group goes and the walk goes on where the tree says.
void literalRemoveGroups(C3DScene& scene) {
    // A node with children sends the walk back to the start, so the walk stays among the root's
    // own children. Each lift makes the tree shallower and each deletion makes it smaller, so the
    // loop ends.
    CTreeNode* const root = scene.GetRoot();
    CTreeNode* node = CTree::GetChild(root);
    while (node) {
        // Deleting the root's first child hands back the root itself. It must not be treated as a
        // node with children, so the walk restarts at its first child, or ends if there is none.
        if (node == root) {
            node = CTree::GetChild(root);
            continue;
        }
        if (CTreeNode* child = CTree::GetChild(node)) {
            // The call names CTree to get the plain tree version, which only unlinks the child.
            // The child keeps its own subtree and is added again at once.
            scene.CTree::RemoveNode(child);
            scene.AddChild(root, child, 0);
            node = CTree::GetChild(root);
            continue;
        }
        // A node may have no object; it is then not a group and stays.
        const C3DBaseObject* object = static_cast<C3DSceneNode*>(node)->GetObject();
        if (object && object->GetKindOf() == OBJECT_KIND_GROUP) {
            // Its children were lifted on earlier rounds, so nothing below the node is lost.
            node = scene.CTree::DeleteNode(node);
            continue;
        }
        node = CTree::GetNextNode(node, nullptr);
    }
}

void buildRandomTree(C3DScene& scene, std::mt19937& random, int count) {
    std::vector<C3DSceneNode*> nodes;
    for (int i = 0; i < count; ++i) {
        // The first node goes to the top level without drawing a number. Later ones do so about
        // one time in four, and otherwise take any earlier node as parent, even one that isn't a
        // group.
        C3DSceneNode* parent = nodes.empty() || random() % 4 == 0 ? nullptr : nodes[random() % nodes.size()];
        // About a third are groups; of the rest one in five has no object, so that case is covered
        // too. The casts give the branches a common type.
        C3DBaseObject* object = random() % 3 == 0 ? static_cast<C3DBaseObject*>(new C3DGroup)
                                : random() % 5 == 0 ? nullptr
                                                    : static_cast<C3DBaseObject*>(new C3DObject);
        // Names must differ for a changed order to show. Index 27 gives "nB1"; with at most 60
        // nodes the last digit stays at 2 or below.
        const std::u16string name = u"n" + std::u16string(1, char16_t(u'A' + i % 26)) + char16_t(u'0' + i / 26);
        nodes.push_back(addNode(scene, parent, name.c_str(), object));
    }
}

TEST(SceneGroups, RemoveGroupsGivesTheOrderOfTheWalkAsItsRulesRead) {
    // The fixed seed makes each run the same, so a failing trial number can be reproduced.
    std::mt19937 random(12345);
    for (int trial = 0; trial < 300; ++trial) {
        const int count = 1 + int(random() % 60);
        // Both generators start from one seed and the builder draws in a fixed order, so the two
        // scenes are equal without one being copied from the other.
        const auto seed = random();
        C3DScene literal, fast;
        std::mt19937 first(seed), second(seed);
        buildRandomTree(literal, first, count);
        buildRandomTree(fast, second, count);
        literalRemoveGroups(literal);
        fast.RemoveGroups();
        ASSERT_EQ(treeShape(fast), treeShape(literal)) << "trial " << trial;
        // Looking along the top level is enough: the literal walk leaves no deeper nodes, and the
        // shapes were just found equal.
        for (C3DSceneNode* node = fast.GetFirstNode(nullptr); node; node = C3DScene::GetRightNode(node))
            ASSERT_FALSE(node->GetObject() && node->GetObject()->GetKindOf() == OBJECT_KIND_GROUP);
    }
}

// ---------------------------------------------------------------- joining and swapping

TEST(Scene, ConcatenateJoinsTheVisiblePolygonObjectsAndPatches) {
    C3DScene scene;
    addNode(scene, nullptr, u"a", newTriangle(0));
    C3DSceneNode* group = addNode(scene, nullptr, u"g", new C3DGroup);
    addNode(scene, group, u"b", newPatch());
    addNode(scene, nullptr, u"hidden", newTriangle(5))->SetFlag(SCENE_NODE_HIDDEN, 1);
    addNode(scene, nullptr, u"curve", newCurve());
    // Objects deep in groups are joined too. All former nodes then go, including the group and the
    // ones that were not joined.
    scene.Concatenate(u"All");
    ASSERT_EQ(scene.GetNodeNbr(0), 1);
    C3DSceneNode* joined = scene.GetFirstNode(nullptr);
    EXPECT_EQ(joined->GetName(), CString(u"All"));
    EXPECT_EQ(joined->GetObject()->GetKindOf(), OBJECT_KIND_POLYGON);
    EXPECT_EQ(joined->GetObject()->GetPointNbr(), 6);
    // Points are appended in walk order, so the patch's corners 0, 1, 2 move up by the 3 points
    // before them.
    EXPECT_EQ(allFaces(*joined->GetObject()), (std::vector<Corners>{{0, 1, 2}, {3, 4, 5}}));

    C3DScene curves;
    addNode(curves, nullptr, u"c", newCurve());
    // A curve has nothing to join, so no node called "All" is made; the curve is removed all the
    // same.
    curves.Concatenate(u"All");
    EXPECT_EQ(curves.GetNodeNbr(0), 0);
}

TEST(Scene, SwapCoordinatesCarriesNodesAndProjectedMaps) {
    C3DScene scene;
    // An empty mask asks for no change, and the result says so.
    EXPECT_EQ(scene.SwapCoordinates(0), 0);
    C3DObject* object = new C3DObject;
    fillObject(*object, {{1, 2, 3}, {0, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    addNode(scene, nullptr, u"a", object);
    C3DMaterial* material = scene.GetMaterialTable().CreateNewMaterial(1);
    // This map has a placement in space and must turn with the geometry. The second one reads
    // coordinates from a channel, so its matrix has to stay the identity.
    CMaterialMap* planar = material->AddMaterialMap(u"a.png", 0xFFFFFFFF, DIFFUSE_MAP, PROJECTION_PLANAR);
    planar->SetTranslation(C3DVector(1.0f, 2.0f, 3.0f));
    CMaterialMap* channel = material->AddMaterialMap(u"b.png", 0xFFFFFFFF, SPECULAR_MAP, PROJECTION_CHANNEL);

    // 4 exchanges y and z, and 32 then negates the new z: (1, 2, 3) becomes (1, 3, 2) and then (1,
    // 3, -2).
    EXPECT_EQ(scene.SwapCoordinates(4 | 32), 1);
    XYZ p = pointOf(*object, 0);
    EXPECT_EQ(p, (XYZ{1, 3, -2}));
    // The placement times the swap, then times the mirror: its columns are exchanged and
    // the last of them negated; the translation stays.
    const float expected[16] = {1, 0, 0, 1, 0, 0, -1, 2, 0, 1, 0, 3, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(planar->GetMatrixValues()[i], expected[i]) << i;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(channel->GetMatrixValues()[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
}

// ---------------------------------------------------------------- import check-out

TEST(SceneCheckout, NamesUnnamedNodesByKindAndCount) {
    C3DScene scene;
    for (int i = 0; i < 3; ++i) addNode(scene, nullptr, u"", newTriangle());
    addNode(scene, nullptr, u"", newCurve());
    addNode(scene, nullptr, u"kept", newTriangle());
    CSceneImportOptions options;
    // Each kind has its own counter, so the curve is number 1 although three meshes precede it.
    // Naming comes before sorting: the curve was added fourth and ends up first through its new
    // name.
    scene.CheckoutImport(options, 0);
    EXPECT_EQ(scene_test::childNames(scene, nullptr),
              (Names{u"Curve 1", u"kept", u"Polygonal object 1", u"Polygonal object 2", u"Polygonal object 3"}));
}

TEST(SceneCheckout, SiblingsSortByNameWithASCIICaseFolding) {
    struct Case { Names given; Names sorted; };
    // In the last row "A" and "a" tie and keep their given order, as do "ab" and "AB", so the sort
    // must be stable.
    const Case cases[] = {
        {{u"b", u"A", u"c"}, {u"A", u"b", u"c"}},
        // Letters fold to lower case: '_' lies before every letter.
        {{u"Z", u"_", u"a"}, {u"_", u"a", u"Z"}},
        // Only ASCII folds: the capital accented letter comes before the small one.
        {{u"\u00e9", u"\u00c9", u"e"}, {u"e", u"\u00c9", u"\u00e9"}},
        // Names equal but for case keep their order.
        {{u"ab", u"A", u"AB", u"a"}, {u"A", u"a", u"ab", u"AB"}},
    };
    for (const Case& c : cases) {
        C3DScene scene;
        // Added in reverse order, so the top level needs sorting as well. Both groups get the same
        // names, which shows that each list of siblings is sorted on its own.
        C3DSceneNode* second = addNode(scene, nullptr, u"g2", new C3DGroup);
        C3DSceneNode* first = addNode(scene, nullptr, u"g1", new C3DGroup);
        for (const std::u16string& name : c.given) {
            addNode(scene, first, name.c_str(), newTriangle());
            addNode(scene, second, name.c_str(), newTriangle());
        }
        CSceneImportOptions options;
        scene.CheckoutImport(options, 0);
        EXPECT_EQ(scene_test::childNames(scene, nullptr), (Names{u"g1", u"g2"}));
        EXPECT_EQ(scene_test::childNames(scene, first), c.sorted);
        EXPECT_EQ(scene_test::childNames(scene, second), c.sorted);
    }
}

TEST(SceneCheckout, RepairsWhatAFileMayHold) {
    C3DScene scene;
    C3DObject* object = new C3DObject;
    std::vector<XYZ> points(10, XYZ{0, 0, 0});
    // The points are all different, so the count can't fall because two coincide.
    for (int i = 0; i < 10; ++i) points[size_t(i)] = {float(i), float(i % 2), 0};
    // The two sound faces use points 0 to 5. Point 6 is used by a bad face only and 7 to 9 by
    // none, so 6 points remain.
    fillObject(*object, points, {{0, 1, 2}, {2, 3, 10}, {3, 4, 5}, {5, -1, 6}});
    // Point 4 belongs to a face that stays. It can't be dropped, so its value has to be replaced.
    object->GetPointList()->ElementAt(4)->y = std::numeric_limits<float>::quiet_NaN();
    addNode(scene, nullptr, u"damaged", object);
    CSceneImportOptions options;
    scene.CheckoutImport(options, 0);
    // The faces naming point 10 and point -1 go, with the points only they used.
    EXPECT_EQ(object->GetFaceNbr(), 2);
    EXPECT_EQ(object->GetPointNbr(), 6);
    for (int i = 0; i < object->GetPointNbr(); ++i) EXPECT_FALSE(std::isnan(object->GetPointList()->ElementAt(i)->y));
}

TEST(SceneCheckout, WeldsCoincidentPointsOnlyWhenAsked) {
    for (UINT flags : {0u, UINT(IMPORT_WELD_POINTS)}) {
        C3DScene scene;
        C3DObject* object = new C3DObject;
        // Points 1 and 3 coincide, and so do 2 and 5, so welding leaves 4 of 6. The faces use
        // every point, so the removal of unused points can't change the count.
        fillObject(*object, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {3, 4, 5}});
        addNode(scene, nullptr, u"two", object);
        CSceneImportOptions options;
        options.flags = flags;
        scene.CheckoutImport(options, 0);
        EXPECT_EQ(object->GetPointNbr(), flags ? 4 : 6) << flags;
    }
}

TEST(SceneCheckout, SwapsFirstAndNamesUnnamedMaterials) {
    for (LANGID language : {LANGID(1033), LANGID(1036)}) {
        // The language belongs to the thread and would carry over into other tests. It is put back
        // right after the import, before the checks.
        const LANGID before = GetThreadUILanguage();
        SetThreadUILanguage(language);
        C3DScene scene;
        C3DObject* object = new C3DObject;
        fillObject(*object, {{1, 2, 3}, {0, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
        addNode(scene, nullptr, u"a", object);
        // Ids 1, 2, 3 lie in that order in the table.
        scene.GetMaterialTable().CreateNewMaterial(1)->SetName(u"");
        scene.GetMaterialTable().CreateNewMaterial(2)->SetName(u"Steel");
        scene.GetMaterialTable().CreateNewMaterial(3)->SetName(u"");
        CSceneImportOptions options;
        // The second argument is the same mask that SwapCoordinates takes; 4 exchanges y and z.
        scene.CheckoutImport(options, 4);
        SetThreadUILanguage(before);
        EXPECT_EQ(pointOf(*object, 0), (XYZ{1, 3, 2}));
        const char16_t* base = language == 1036 ? u"Mat\u00e9riau" : u"Material";
        EXPECT_EQ(scene.GetMaterial(1)->GetName(), CString(base) + CString(u" 1"));
        EXPECT_EQ(scene.GetMaterial(2)->GetName(), CString(u"Steel"));
        // The number isn't a count of unnamed materials: this is the second unnamed one and gets
        // 3.
        EXPECT_EQ(scene.GetMaterial(3)->GetName(), CString(base) + CString(u" 3"));
    }
}

// ---------------------------------------------------------------- global settings

// The global settings as they were, restored at the end of a test.
class GlobalSettings : public ::testing::Test {
protected:
    // The settings are one object for the whole process, so a test that left its values behind
    // would change the smoothing and patch level of later tests.
    void TearDown() override { GlobalSceneData = m_saved; }
    // Filled when the fixture is built, before the test body can change anything.
    _SceneData m_saved = GlobalSceneData;
    // The settings functions take no app as an argument, yet what they write is read back through
    // this one, so it has to exist while they run.
    CWinApp m_app{u"Zentrim"};
};

TEST_F(GlobalSettings, SmoothAngleGoesToTheProfileInWholeDegrees) {
    C3DScene scene;
    scene.SetGlobalSmoothAngle(0.5f);
    EXPECT_EQ(GlobalSceneData.smoothAngle, 0.5f);
    // The fraction is cut off, not rounded: 28.65 would round to 29.
    EXPECT_EQ(m_app.GetProfileInt(u"Render", u"smooth", -1), 28u);  // 28.65 degrees

    // Every whole angle read from the profile is written back as it was.
    for (int degrees = 0; degrees <= 180; ++degrees) {
        m_app.WriteProfileInt(u"Render", u"smooth", degrees);
        LoadGlobalSceneData();
        scene.SetGlobalSmoothAngle(GlobalSceneData.smoothAngle);
        EXPECT_EQ(int(m_app.GetProfileInt(u"Render", u"smooth", -1)), degrees);
    }
    m_app.WriteProfileInt(u"Render", u"smooth", 30);
    LoadGlobalSceneData();
    EXPECT_FLOAT_EQ(GlobalSceneData.smoothAngle, 30.0f * 3.1415927f / 180.0f);
}

TEST_F(GlobalSettings, DefaultsWhenTheProfileHasNothing) {
    // A null key removes the whole section, so no value from before can be read.
    m_app.WriteProfileString(u"Render", nullptr, nullptr);
    // Both values differ from the defaults, so the checks show that loading really replaced them.
    GlobalSceneData = {0.0f, 7};
    LoadGlobalSceneData();
    EXPECT_FLOAT_EQ(GlobalSceneData.smoothAngle, 30.0f * 3.1415927f / 180.0f);
    EXPECT_EQ(GlobalSceneData.patchLevel, 1u);
}

TEST_F(GlobalSettings, SmoothAngleDropsThePointNormalsItChanges) {
    C3DScene scene;
    C3DObject* own = newTriangle();
    // An object with an angle of its own doesn't follow the global one, so its normals stay valid
    // when that changes.
    own->SetSmoothAngle(0.25f);
    C3DObject* global = newTriangle();
    addNode(scene, nullptr, u"own", own);
    addNode(scene, nullptr, u"global", global);
    // Asking for the channels also makes sure they exist before the angle changes; otherwise there
    // would be nothing to mark.
    ASSERT_NE(own->GetPointNormalChannel(), nullptr);
    ASSERT_NE(global->GetPointNormalChannel(), nullptr);
    // Looks the channel up in the list and reads its flag, instead of asking the object for its
    // normals. A missing channel counts as not out of date.
    auto outOfDate = [](C3DObject* object) {
        const CChannel* channel = object->GetChannels()->GetChannelByIndex(0, CHANNEL_POINT_NORMAL, 0);
        return channel && channel->IsFlagSet(CHANNEL_OUT_OF_DATE);
    };
    scene.SetGlobalSmoothAngle(0.25f);
    EXPECT_FALSE(outOfDate(own));
    EXPECT_TRUE(outOfDate(global));
}

TEST_F(GlobalSettings, PatchLevelReachesEveryPatch) {
    C3DScene scene;
    C3DPatch* patch = newPatch();
    addNode(scene, nullptr, u"patch", patch);
    scene.SetGlobalPatchLevel(2);
    EXPECT_EQ(GetGlobalPatchLevel(), 2u);
    EXPECT_EQ(patch->GetLevel(), 2);
    // Each level splits a triangle into four, so one face becomes 16 at level 2. The new count is
    // there at once, without a further call on the patch.
    EXPECT_EQ(patch->GetFaceNbr(), 16);
    EXPECT_EQ(m_app.GetProfileInt(u"Render", u"patchlevel", -1), 2u);
}

}  // namespace
