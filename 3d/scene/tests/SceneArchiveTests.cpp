// The native scene archive: the empty scene and a small scene against bytes written out by
// hand, another version read as nothing, a scene of every object kind with keys and
// materials written and read back, and truncated, corrupted and foreign input that must
// raise the archive exception and leave the scene as it was.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/FaceNormalChannel.h"
#include "3d/geometry/PointList.h"
#include "3d/geometry/PointNormalChannel.h"
#include "3d/geometry/VCChannel.h"
#include "3d/geometry/tests/ChannelFixtures.h"
#include "3d/scene/Keys.h"
#include "3d/scene/Material.h"
#include "3d/scene/MaterialMap.h"
#include "3d/scene/Patch.h"
#include "3d/scene/TCBCurve.h"
#include "3d/scene/tests/KeyRecordBytes.h"
#include "3d/scene/tests/SceneFixtures.h"
#include "platform/core/Exceptions.h"

namespace {

using geometry_test::loadBytes;
using geometry_test::loadError;
using geometry_test::newClassTag;
using geometry_test::storeBytes;
using scene_test::addNode;
using scene_test::allFaces;
using scene_test::Bytes;
using scene_test::emptyBag;
using scene_test::fillObject;
using scene_test::groupNodeRecord;
using scene_test::newTriangle;
using scene_test::text;
using scene_test::treeShape;
using Names = std::vector<std::u16string>;

// Storing and loading both go through C3DScene::Serialize, which picks the direction from the
// archive, so the byte tests and the round trips exercise the same entry point.
std::vector<BYTE> storeScene(C3DScene& scene) {
    return storeBytes([&](CArchive& ar) { scene.Serialize(ar); });
}

// The tree stream's class record.
Bytes& treeClass(Bytes& b, std::uint16_t schema = 2) { return newClassTag(b, "CTree", schema); }

// Version, empty bag, no material, the tree class and the root with the given children
// (each u32 3, the node's class and its record, then u32 2) closed by two zeros.
struct SceneImage {
    std::vector<Bytes> nodes;  // class reference and record of each top-level node
    // One childless node gives 4, 1, 3, the node, 2, 0, 0 around the class records. Class
    // references inside a node count on its position, because indexes are handed out in the order
    // in which classes and objects appear in the image.
    Bytes bytes() const {
        Bytes b;
        emptyBag(b.u32(1)).u16(0);
        treeClass(b).u32(4);
        // A root without children is marked 2 instead of 1 and is closed by a single zero, since
        // there is no chain of children to end first.
        if (nodes.empty()) return b.u32(2).u32(0);
        b.u32(1);
        for (const Bytes& node : nodes) geometry_test::appendBytes(b.u32(3), node).u32(2);
        return b.u32(0).u32(0);
    }
};

// A first node of class C3DSceneNode (class index 2, after CTree) around a new group class.
Bytes firstGroupNode(std::u16string_view name) {
    // Both classes are written out in full here, so this fits only where neither has been stored
    // before. A later node of the same class has to refer back by index, as B does with 0x8004 in
    // the two-node test.
    Bytes b;
    newClassTag(b, "C3DSceneNode", 2);
    return groupNodeRecord(b, 0, 0, name, 0);
}

// Whether the scene holds nothing: no node, no material, an empty bag.
void expectUnchangedEmpty(const C3DScene& scene, const char* what) {
    // The root does not count as a node here: a fresh scene has one and still reports 0.
    EXPECT_EQ(scene.GetNodeNbr(0), 0) << what;
    EXPECT_EQ(scene.GetMaterialNumber(), 0) << what;
    EXPECT_FALSE(scene.GetCustomData().HasData()) << what;
}

// ---------------------------------------------------------------- the format

TEST(SceneArchive, EmptySceneBytes) {
    C3DScene scene;
    Bytes expected;
    expected.u32(1).u32('CUS4').u32(0);                    // version, empty bag
    expected.u16(0);                                       // no material
    // 0xFFFF announces a class that is new to the archive. Its schema and the length of its name
    // follow, so the five letters need no terminating zero.
    expected.u16(0xFFFF).u16(2).u16(5);                    // "CTree", schema 2
    for (char c : std::string("CTree")) expected.vec().push_back(BYTE(c));
    expected.u32(4).u32(2).u32(0);                         // the root, no children, end
    EXPECT_EQ(storeScene(scene), expected.vec());
}

// Serialize must return normally after the four version bytes, without raising. The archive then
// stands at byte 4, where the caller reads its own marker; had the scene consumed anything more,
// another value or an exception would come out.
TEST(SceneArchive, AnotherVersionIsReadAsNothing) {
    Bytes image;
    image.u32(2).u32(0xDEADBEEF);
    C3DScene scene;
    UINT next = 0;
    loadBytes(image.vec(), [&](CArchive& ar) {
        scene.Serialize(ar);
        ar >> next;
    });
    EXPECT_EQ(next, 0xDEADBEEFu) << "nothing after the version is read";
    expectUnchangedEmpty(scene, "version 2");
}

TEST(SceneArchive, SceneWithAMaterialAndTwoNodesBytes) {
    C3DScene scene;
    scene.SetSilent(1);
    C3DMaterial* material = scene.GetMaterialTable().CreateNewMaterial(7);
    material->SetName(u"Red");
    // The expected record is built from the name and the id alone, so this flag and the two
    // factors have to agree with what materialRecord writes for the remaining fields.
    material->SetFlags(0x400, 1);
    material->SetDiffuseFactor(0.5f);
    material->SetSpecularFactor(0.25f);
    C3DSceneNode* first = addNode(scene, nullptr, u"A", new C3DGroup);
    first->SetFlag(SCENE_NODE_HIDDEN, 1);
    first->SetExtraValue(3);
    addNode(scene, first, u"B", new C3DGroup);

    // Class and object indexes: C3DMaterial 1, the material 2, CTree 3, C3DSceneNode 4,
    // C3DGroup 5.
    Bytes expected;
    emptyBag(expected.u32(1)).u16(1);
    scene_test::materialRecord(newClassTag(expected, "C3DMaterial"), u"Red", 7);
    treeClass(expected).u32(4).u32(1);  // the root, whose children follow
    newClassTag(expected.u32(3), "C3DSceneNode", 2);
    groupNodeRecord(expected, 1, 0, u"A", 3).u32(1);  // A, whose children follow
    // 0x8004 is a reference back to a known class: the high bit plus index 4, C3DSceneNode. The
    // closing 5 does the same for C3DGroup. Adding a class or a material ahead of these nodes
    // shifts both numbers.
    groupNodeRecord(expected.u32(3).u16(0x8004), 0, 0, u"B", 0, false, 5).u32(2);  // B, without
    expected.u32(0).u32(0).u32(0);  // the ends of A's children, the root's children, the root's list
    EXPECT_EQ(storeScene(scene), expected.vec());

    C3DScene loaded;
    // Loading starts from the handwritten bytes, not from what the scene stored, so reading is
    // checked against the format by itself and not just against the writer.
    loadBytes(expected.vec(), [&](CArchive& ar) { loaded.Serialize(ar); });
    EXPECT_EQ(treeShape(loaded), (Names{u"A", u"/B"}));
    C3DSceneNode* a = loaded.GetFirstNode(nullptr);
    EXPECT_EQ(a->GetFlags(), UINT(SCENE_NODE_HIDDEN));
    EXPECT_EQ(a->GetExtraValue(), 3u);
    EXPECT_EQ(a->GetScene(), &loaded);
    // The scene pointer is not part of the node's record, so loading has to set it at every depth,
    // not just on top-level nodes.
    EXPECT_EQ(loaded.GetChildNode(a)->GetScene(), &loaded);
    ASSERT_NE(loaded.GetMaterial(7), nullptr);
    EXPECT_EQ(loaded.GetMaterial(7)->GetName(), CString(u"Red"));
    EXPECT_EQ(loaded.GetMaterial(7)->IsOneFlagSet(0x400), 1);
    // The root keeps its own name and object.
    EXPECT_EQ(loaded.GetRoot()->GetName(), CString(u"Scene"));
}

// ---------------------------------------------------------------- round trip

C3DTranslateKey* translationKey(float x, float y, float z) {
    auto* key = new C3DTranslateKey;
    key->SetVector(C3DVector(x, y, z));
    return key;
}

// A scene of every object kind, with keys of every class and materials with maps.
struct FullScene {
    C3DScene scene;
    // These three point to objects that are handed to nodes of the scene below. FullScene never
    // deletes them, so use them only while the scene still holds its tree.
    C3DObject* mesh;
    C3DPatch* patch;
    C3DCurve* curve;

    FullScene() {
        scene.SetFilename(CFileNameSpec(u"/scenes/full.3ds", '3DS '));
        scene.GetCustomData().SetUInt('TEST', 11);

        C3DMaterial* wood = scene.GetMaterialTable().CreateNewMaterial(1);
        wood->SetName(u"wood");
        wood->AddMaterialMap(u"wood.png", 0xFFFFFFFF, DIFFUSE_MAP, PROJECTION_PLANAR)->SetAxis(MAP_AXIS_Z);
        wood->SetFlags(0x200, 1);
        C3DMaterial* glass = scene.GetMaterialTable().CreateNewMaterial(2);
        glass->SetName(u"glass");
        glass->SetTransparencyFactor(0.75f);

        mesh = new C3DObject;
        // The fourth point is raised to z = 1, so the second face's normal runs along (1, -1, 1)
        // while the first one's runs along (0, 0, 1), and a mix-up of the two shows. The last list
        // gives the faces materials 1 and 2.
        fillObject(*mesh, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}}, {{0, 1, 2}, {0, 2, 3}}, {1, 2});
        scene_test::addUVW(*mesh, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}});
        CVCChannel* colours = new CVCChannel;
        // Each triple holds one colour index per corner, so the lists must match the mesh: two
        // faces of three corners, with indexes 0 and 1 into the two colours.
        geometry_test::fillVC(*colours, {CRGBColor(255, 0, 0, 255), CRGBColor(0, 255, 0, 255)}, {{0, 1, 0}, {1, 0, 1}});
        mesh->AddChannel(colours);
        mesh->GetCustomData().SetUInt('MESH', 1);
        mesh->SetSmoothAngle(0.5f);
        // Asking for the normals creates both normal channels before the scene is stored. Without
        // that, finding none after loading would say nothing about what the archive leaves out.
        requireNormals(mesh);
        C3DSceneNode* meshNode = addNode(scene, nullptr, u"mesh", mesh);
        meshNode->SetExtraValue(42);
        // The keys go in at times 0, 10, 5, 5, 0 and 20: out of order, and with keys of different
        // classes sharing times 0 and 5.
        meshNode->AddKey(0, translationKey(1, 2, 3));
        meshNode->AddKey(10, translationKey(4, 5, 6));
        auto* rotation = new C3DRotateKey(0.5f, C3DVector(0.0f, 0.0f, 1.0f));
        // This is the one key given a curve, so the round trip meets keys with a curve and keys
        // without.
        rotation->CreateCurve(KEY_CURVE_TCB);
        meshNode->AddKey(5, rotation);
        auto* scale = new C3DScaleKey;
        scale->SetVector(C3DVector(2.0f, 2.0f, 2.0f));
        meshNode->AddKey(5, scale);
        auto* pivot = new C3DPivotKey;
        pivot->SetVector(C3DVector(0.5f, 0.0f, 0.0f));
        meshNode->AddKey(0, pivot);
        C4x4Matrix matrix(1);
        matrix.InitTranslation(7, 8, 9);
        meshNode->AddKey(20, new C3DMatrixKey(matrix));

        C3DSceneNode* group = addNode(scene, nullptr, u"group", new C3DGroup);
        group->SetFlag(SCENE_NODE_HIDDEN, 1);
        // The hidden flag and this mark make the group's flag words differ from those of the other
        // nodes, so the comparison after loading does not run on defaults alone.
        group->Invalidate(1, 1);
        patch = new C3DPatch;
        fillObject(*patch, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
        // Level 1 turns the quadrangle into four faces over nine points. That shown mesh, not the
        // single control face, is what the archive has to hold.
        patch->SetLevel(1);
        requireNormals(patch);
        addNode(scene, group, u"patch", patch);
        curve = scene_test::newCurve();
        curve->SetMaterialID(2);
        addNode(scene, group, u"curve", curve);
    }

    // A separate void function is needed because the ASSERT macros return from the function they
    // stand in, which a constructor does not allow. A failure ends only this helper, and the
    // constructor carries on.
    static void requireNormals(C3DBaseObject* object) {
        ASSERT_NE(object->GetPointNormalChannel(), nullptr);
        ASSERT_NE(object->GetFaceNormalChannel(), nullptr);
    }
};

// A null list gives an empty result, so callers can pass on what a channel returns without
// checking it first.
std::vector<std::array<float, 3>> vectorsOf(C3DVectorList* list) {
    std::vector<std::array<float, 3>> out;
    for (int i = 0; list && i < list->GetSize(); ++i) out.push_back({list->ElementAt(i)->x, list->ElementAt(i)->y, list->ElementAt(i)->z});
    return out;
}

std::vector<std::array<float, 3>> pointsOf(const C3DBaseObject& object) {
    std::vector<std::array<float, 3>> out;
    for (int i = 0; i < object.GetPointNbr(); ++i) out.push_back(scene_test::pointOf(object, i));
    return out;
}

// The sizes must match before the loop, which indexes b by the length of a. The tolerance is there
// because normals are computed again after loading, whereas stored points are compared exactly.
void expectNearVectors(const std::vector<std::array<float, 3>>& a, const std::vector<std::array<float, 3>>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[i][size_t(k)], b[i][size_t(k)], 1e-6f) << i;
}

TEST(SceneArchive, EveryKindKeysAndMaterialsComeBack) {
    FullScene source;
    const std::vector<BYTE> image = storeScene(source.scene);
    C3DScene loaded;
    loadBytes(image, [&](CArchive& ar) { loaded.Serialize(ar); });

    // The tree, the nodes' fields and new ids.
    ASSERT_EQ(treeShape(loaded), treeShape(source.scene));
    // Both trees are walked in step. The loop stops at the end of the shorter one, so the shapes
    // have to be asserted equal first, or lost nodes would pass unnoticed.
    for (C3DSceneNode *a = source.scene.GetFirstNode(nullptr), *b = loaded.GetFirstNode(nullptr); a && b;
         a = static_cast<C3DSceneNode*>(CTree::GetNextNode(a, nullptr)),
                      b = static_cast<C3DSceneNode*>(CTree::GetNextNode(b, nullptr))) {
        EXPECT_NE(a->GetID(), b->GetID());
        EXPECT_EQ(a->GetFlags(), b->GetFlags());
        EXPECT_EQ(a->GetInvalidateFlags(), b->GetInvalidateFlags());
        EXPECT_EQ(a->GetExtraValue(), b->GetExtraValue());
        EXPECT_EQ(b->GetScene(), &loaded);
        // The counts are asserted because the loop fetches the same index from both nodes and
        // dereferences the results.
        ASSERT_EQ(a->GetKeyNbr(0), b->GetKeyNbr(0));
        for (int i = 0; i < a->GetKeyNbr(0); ++i) {
            int ta = 0, tb = 0;
            const C3DKeyframe* ka = a->GetKeyByIndex(UINT(i), &ta, 0);
            const C3DKeyframe* kb = b->GetKeyByIndex(UINT(i), &tb, 0);
            EXPECT_EQ(ta, tb);
            EXPECT_TRUE(*ka == *kb) << i;
            // Only the presence of a curve is compared here; its stored values are covered by the
            // comparison of the two images at the end.
            EXPECT_EQ(ka->GetKeyCurve() != nullptr, kb->GetKeyCurve() != nullptr) << i;
        }
        ASSERT_NE(b->GetObject(), nullptr);
        EXPECT_EQ(a->GetObject()->GetRuntimeClass(), b->GetObject()->GetRuntimeClass());
        EXPECT_EQ(a->GetObject()->GetFlags(), b->GetObject()->GetFlags());
        // A loaded mesh, patch or curve must carry the same invalidation bits that a patch carries
        // after SetLevel, so that derived data is made anew. Groups are left out.
        if (b->GetObject()->GetKindOf() != OBJECT_KIND_GROUP) {
            EXPECT_TRUE(b->GetObject()->IsInvalidate(0x10070000));
        }
    }

    // The scene's bag and materials.
    EXPECT_EQ(loaded.GetFilename().GetFileName(), CString(u"/scenes/full.3ds"));
    UINT value = 0;
    EXPECT_EQ(loaded.GetCustomData().GetUInt('TEST', value), 1);
    ASSERT_EQ(loaded.GetMaterialNumber(), 2);
    for (UINT id : {1u, 2u}) {
        ASSERT_NE(loaded.GetMaterial(id), nullptr);
        EXPECT_TRUE(*loaded.GetMaterial(id) == *source.scene.GetMaterial(id)) << id;
    }
    EXPECT_EQ(loaded.GetMaterial(1)->IsOneFlagSet(0x200), 1);

    // The mesh: geometry, channels, bag, and normals made afresh on demand.
    C3DBaseObject* mesh = loaded.GetFirstNode(nullptr)->GetObject();
    EXPECT_EQ(pointsOf(*mesh), pointsOf(*source.mesh));
    EXPECT_EQ(allFaces(*mesh), allFaces(*source.mesh));
    EXPECT_EQ(mesh->GetFaceList()->ElementAt(1)->GetMaterialID(), 2u);
    EXPECT_EQ(mesh->GetChannels()->GetChannelsNumber(CHANNEL_UVW | CHANNEL_VC, 0), 2);
    // This count must come before the normal comparisons below: GetPointNormalChannel and
    // GetFaceNormalChannel create their channel when asked, after which the result would no longer
    // be 0.
    EXPECT_EQ(mesh->GetChannels()->GetChannelsNumber(CHANNEL_POINT_NORMAL | CHANNEL_FACE_NORMAL, 0), 0);
    EXPECT_EQ(mesh->GetSmoothAngle(), 0.5f);
    EXPECT_TRUE(mesh->GetCustomData().HasData('MESH'));
    expectNearVectors(vectorsOf(mesh->GetPointNormalChannel()->GetNormalVectorList()),
                      vectorsOf(source.mesh->GetPointNormalChannel()->GetNormalVectorList()));
    expectNearVectors(vectorsOf(mesh->GetFaceNormalChannel()->GetNormalVectorList()),
                      vectorsOf(source.mesh->GetFaceNormalChannel()->GetNormalVectorList()));

    // The patch comes back at level -1, holding the mesh it showed.
    C3DSceneNode* group = C3DScene::GetRightNode(loaded.GetFirstNode(nullptr));
    auto* patch = static_cast<C3DPatch*>(loaded.GetChildNode(group)->GetObject());
    // The source patch stands at level 1 and the loaded one at -1, yet both must store the same
    // image, so the level itself cannot be part of the record.
    EXPECT_EQ(patch->GetLevel(), -1);
    EXPECT_EQ(patch->GetFaceNbr(), 4);
    EXPECT_EQ(pointsOf(*patch), pointsOf(*source.patch));
    EXPECT_EQ(allFaces(*patch), allFaces(*source.patch));
    auto* curve = static_cast<C3DCurve*>(C3DScene::GetRightNode(loaded.GetChildNode(group))->GetObject());
    EXPECT_EQ(curve->GetMaterialID(), 2u);
    EXPECT_EQ(pointsOf(*curve), pointsOf(*source.curve));

    // Nothing the archive stores was lost: the loaded scene stores the same image.
    EXPECT_EQ(storeScene(loaded), image);
}

TEST(SceneArchive, LoadingAppendsToWhatTheSceneHolds) {
    FullScene source;
    const std::vector<BYTE> image = storeScene(source.scene);
    C3DScene scene;
    addNode(scene, nullptr, u"before", newTriangle());
    scene.GetMaterialTable().CreateNewMaterial(2)->SetName(u"old two");
    scene.GetMaterialTable().CreateNewMaterial(5)->SetName(u"five");
    loadBytes(image, [&](CArchive& ar) { scene.Serialize(ar); });
    EXPECT_EQ(treeShape(scene), (Names{u"before", u"mesh", u"group", u"/patch", u"/curve"}));
    // Ids 2 and 5 were there and the image brings 1 and 2, which makes three distinct ids. On the
    // clash the loaded material wins, so id 2 changes from "old two" to "glass", while id 5 is
    // untouched.
    ASSERT_EQ(scene.GetMaterialNumber(), 3);
    EXPECT_EQ(scene.GetMaterial(2)->GetName(), CString(u"glass"));
    EXPECT_EQ(scene.GetMaterial(5)->GetName(), CString(u"five"));
    EXPECT_EQ(scene.GetMaterial(1)->IsOneFlagSet(0x200), 1);
}

// ---------------------------------------------------------------- damaged input

TEST(SceneArchive, EveryTruncationRaisesAndLeavesTheScene) {
    FullScene source;
    const std::vector<BYTE> image = storeScene(source.scene);
    // The full length is left out because it loads. The last round drops a single byte of the
    // closing zeros, and even that must raise. A new scene each time keeps one cut from affecting
    // the next.
    for (size_t keep = 0; keep < image.size(); ++keep) {
        C3DScene scene;
        scene.SetSilent(1);
        const std::vector<BYTE> cut(image.begin(), image.begin() + std::ptrdiff_t(keep));
        // A cut can fall inside any field, so the exact cause is left open; it only has to be an
        // archive exception.
        EXPECT_GE(loadError(cut, [&](CArchive& ar) { scene.Serialize(ar); }), 0) << keep;
        expectUnchangedEmpty(scene, "truncated");
    }
}

TEST(SceneArchive, ForeignAndDamagedInputRaisesTheArchiveException) {
    SceneImage plainTreeNode;  // a tree node that is no scene node
    {
        Bytes node;
        newClassTag(node, "CTreeNode", 2).u32(2).u32(0);
        emptyBag(node);
        // The good node comes first, so the failure strikes when one node has already been read.
        // That node must not turn up in the scene afterwards.
        plainTreeNode.nodes = {firstGroupNode(u"good"), node};
    }
    SceneImage materialAsNode;  // a class that is no tree node at all
    {
        Bytes node;
        scene_test::materialRecord(newClassTag(node, "C3DMaterial"), u"M", 1);
        materialAsNode.nodes = {node};
    }
    SceneImage materialAsObject;  // a node whose object is no 3D object
    {
        Bytes node;
        // The record is spelled out because groupNodeRecord would put a group in it. The first two
        // zeros together form the 64-bit key count, the field that manyKeys fills with a huge
        // number.
        newClassTag(node, "C3DSceneNode", 2).u32(0).u32(0).u32(0).u32(0);
        scene_test::wideString(node, u"N").u32(0);
        scene_test::materialRecord(newClassTag(node, "C3DMaterial"), u"M", 1);
        materialAsObject.nodes = {node};
    }
    SceneImage unknownClass;
    {
        Bytes node;
        newClassTag(node, "C3DNoSuchNode", 2);
        unknownClass.nodes = {node};
    }
    SceneImage manyKeys;  // a 64-bit key count far beyond the bytes
    {
        Bytes node;
        newClassTag(node, "C3DSceneNode", 2);
        // The expected cause is endOfFile: reading has to run out of bytes, not fail on an attempt
        // to reserve room for the announced number of keys.
        key_test::i64(node, 0x7FFFFFFFFFFFFFFFLL);
        manyKeys.nodes = {node};
    }
    Bytes otherSchema;  // the tree class of another schema
    emptyBag(otherSchema.u32(1)).u16(0);
    // Apart from schema 3 in place of 2, the image equals that of the empty scene, so nothing else
    // can cause the refusal.
    treeClass(otherSchema, 3).u32(4).u32(2).u32(0);
    Bytes manyMaterials;  // a count far beyond the bytes
    // A count that does not fit 16 bits is written as 0xFFFF followed by the 32-bit value, here
    // 268435456 materials with no bytes behind them.
    emptyBag(manyMaterials.u32(1)).u16(0xFFFF).u32(0x10000000);
    Bytes badMaterialID;  // id 0xFFFFFFFF
    emptyBag(badMaterialID.u32(1)).u16(1);
    scene_test::materialRecord(newClassTag(badMaterialID, "C3DMaterial"), u"M", 0xFFFFFFFF);
    // The rest of the image is complete and well formed, which leaves the material's id as the
    // only reason to refuse it.
    treeClass(badMaterialID).u32(4).u32(2).u32(0);
    Bytes badBag;  // not a bag
    badBag.u32(1).u32('XXXX').u32(0).u16(0);
    treeClass(badBag).u32(4).u32(2).u32(0);
    Bytes badMarker = SceneImage{{firstGroupNode(u"good")}}.bytes();  // a chain marker of 9
    // The image ends in the 32-bit values 2, 0, 0, lowest byte first. Eight bytes from the end is
    // the low byte of the first zero, so the ending now reads 2, 9, 0.
    badMarker.vec()[badMarker.vec().size() - 8] = 9;

    struct Case { const char* what; std::vector<BYTE> bytes; int cause; };
    const Case cases[] = {
        {"plain tree node", plainTreeNode.bytes().vec(), CArchiveException::badClass},
        {"material as node", materialAsNode.bytes().vec(), CArchiveException::badClass},
        {"material as object", materialAsObject.bytes().vec(), CArchiveException::badClass},
        {"unknown class", unknownClass.bytes().vec(), CArchiveException::badClass},
        {"key count", manyKeys.bytes().vec(), CArchiveException::endOfFile},
        {"tree schema", otherSchema.vec(), CArchiveException::badIndex},
        {"material count", manyMaterials.vec(), CArchiveException::endOfFile},
        {"material id", badMaterialID.vec(), CArchiveException::badIndex},
        {"bag", badBag.vec(), CArchiveException::genericException},
        {"chain marker", badMarker.vec(), CArchiveException::genericException},
    };
    for (const Case& c : cases) {
        C3DScene scene;
        scene.SetSilent(1);
        // The scene starts with a node and a material of its own, so the checks below show both
        // that earlier content survives and that nothing read before the failure stays behind.
        addNode(scene, nullptr, u"before", newTriangle());
        scene.GetMaterialTable().CreateNewMaterial(3);
        EXPECT_EQ(loadError(c.bytes, [&](CArchive& ar) { scene.Serialize(ar); }), c.cause) << c.what;
        EXPECT_EQ(treeShape(scene), (Names{u"before"})) << c.what;
        EXPECT_EQ(scene.GetMaterialNumber(), 1) << c.what;
        EXPECT_FALSE(scene.GetCustomData().HasData()) << c.what;
    }
}

}  // namespace
