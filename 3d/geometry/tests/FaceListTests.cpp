// Face lists: faces bound to their slots, sizing forms and the changed flag, list-wide flag
// operations, assignment within and across face classes, the materials set, and the archive
// form against bytes written by hand, with truncated and damaged records refused.
#include <gtest/gtest.h>

#include <vector>

#include "3d/geometry/FaceList.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/tests/ArchiveBytes.h"
#include "3d/geometry/tests/FaceFixtures.h"
#include "tools/foundation/CustomData.h"

namespace {

using geometry_test::allCorners;
using geometry_test::Bytes;
using geometry_test::buildFaces;
using geometry_test::Corners;
using geometry_test::cornersOf;

// Lists are filled with known corners, changed through the calls common to face lists, and
// compared corner by corner. The corners live in an index store owned by the list, with one slot
// per face, so several tests also look at slot counts, offsets and capacities. The changed flag is
// often cleared just before a call to show whether that call raises it. The archive tests work
// from one hand-written record: it is compared with what a stored list produces, loaded back, and
// then cut or altered to show that a failed load leaves no faces behind.
TEST(FaceList, AccessorsBindFacesToTheirSlots) {
    C3DFaceList list;
    EXPECT_EQ(list.GetFirst(), nullptr);
    buildFaces(list, {{0, 1, 2}, {2, 1, 3}, {3, 4, 5}});
    int walked = 0;
    for (C3DFace* face = list.GetFirst(); face; face = list.GetNext(face), ++walked) {
        EXPECT_EQ(face->GetEntryIndex(), walked);
        EXPECT_EQ(cornersOf(face)[0], std::vector<int>({0, 2, 3})[size_t(walked)]);
    }
    EXPECT_EQ(walked, 3);
    EXPECT_EQ(list.GetNext(list.ElementAt(2)), nullptr);
    // An index outside the list gives null, and so does stepping on from the last face, which is
    // what ends the loop above.
    EXPECT_EQ(list.ElementAt(3), nullptr);
    EXPECT_EQ(list.ElementAt(-1), nullptr);
    EXPECT_EQ(list[1]->GetEntryIndex(), 1);
}

TEST(FaceList, SetSizeKeepsFacesAndFlagsChangesOfCount) {
    C3DFaceList list;
    buildFaces(list, {{0, 1, 2}, {2, 1, 3}});
    list.SetFlag(FACELIST_CHANGED, 0);
    // The 3 is the room for corners. The two old faces keep their corners, while the three new
    // ones start with no corners and no flags.
    list.SetSize(5, 3);
    EXPECT_TRUE(list.IsFlagSet(FACELIST_CHANGED));
    EXPECT_EQ(allCorners(list), (std::vector<Corners>{{0, 1, 2}, {2, 1, 3}, {}, {}, {}}));
    for (int i = 2; i < 5; ++i) EXPECT_EQ(list.ElementAt(i)->GetFlags(), 0u);
    list.SetFlag(FACELIST_CHANGED, 0);
    // The count stays at 5, so the flag is not raised.
    list.SetSize(5, 3);
    EXPECT_FALSE(list.IsFlagSet(FACELIST_CHANGED));
    list.ElementAt(4)->SetTriangle(7, 8, 9);
    EXPECT_EQ(cornersOf(list.ElementAt(4)), (Corners{7, 8, 9}));
    EXPECT_EQ(cornersOf(list.ElementAt(1)), (Corners{2, 1, 3}));

    // Shrinking drops the slots of the removed faces as well, so faces and slots stay equal in
    // number.
    list.SetSize(1, 3);
    EXPECT_EQ(list.GetIndexStore().GetSlotCount(), 1u);
    EXPECT_EQ(allCorners(list), (std::vector<Corners>{{0, 1, 2}}));
}

TEST(FaceList, SizingFormsFromFlagsAndModels) {
    C3DFaceList flagged;
    // Here the second argument is the flags value, not room for corners: the four faces carry 3
    // and have no corners.
    flagged.SetSizeAndFlags(4, 3);
    ASSERT_EQ(flagged.GetSize(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(flagged.ElementAt(i)->GetFlags(), 3u);
        EXPECT_EQ(flagged.ElementAt(i)->GetSize(), 0);
    }
    // Growing gives the new flags to the added face; face 0 keeps the 3 it had.
    flagged.SetSizeAndFlags(5, 8);
    EXPECT_EQ(flagged.ElementAt(0)->GetFlags(), 3u);
    EXPECT_EQ(flagged.ElementAt(4)->GetFlags(), 8u);

    C3DFaceList model;
    buildFaces(model, {{0, 1, 2}, {0, 1, 2, 3}});
    C3DFaceList shaped;
    shaped.SetFlag(FACELIST_CHANGED, 0);
    // The model gives the number of faces and the room of each slot, but not the corners, so both
    // faces start empty.
    shaped.SetSize(model, -1);
    EXPECT_TRUE(shaped.IsFlagSet(FACELIST_CHANGED));
    EXPECT_EQ(allCorners(shaped), (std::vector<Corners>{{}, {}}));
    const UINT offsets[] = {shaped.GetIndexStore().GetSlotOffset(0), shaped.GetIndexStore().GetSlotOffset(1)};
    shaped.ElementAt(0)->SetTriangle(4, 5, 6);
    shaped.ElementAt(1)->SetQuadrangle(4, 5, 6, 7);
    // The triangle and the quad fit the room taken from the model, so filling them moves neither
    // slot.
    EXPECT_EQ(shaped.GetIndexStore().GetSlotOffset(0), offsets[0]);
    EXPECT_EQ(shaped.GetIndexStore().GetSlotOffset(1), offsets[1]);

    const UINT capacities[] = {1, 5};
    shaped.SetSize(2, capacities, 3, -1);
    EXPECT_EQ(shaped.GetIndexStore().GetSlotCapacity(1), 5u);
    EXPECT_EQ(shaped.ElementAt(1)->GetSize(), 0);

    shaped.SetSizeAndFlags(model, 4);
    EXPECT_EQ(shaped.ElementAt(1)->GetFlags(), 4u);
    // The model's quad sets the room to 4, replacing the 5 asked for above.
    EXPECT_EQ(shaped.GetIndexStore().GetSlotCapacity(1), 4u);
}

TEST(FaceList, RemoveAllDropsFacesAndGraphs) {
    geometry_test::Mesh mesh(4, {{0, 1, 2}, {2, 1, 3}});
    mesh.faces.InitPointToFaceGraph(&mesh.info);
    mesh.faces.InitEdgeToFaceGraph(&mesh.info);
    // Both graphs refer to faces by index, so they go together with the faces, and the store gives
    // up its room too.
    mesh.faces.RemoveAll();
    EXPECT_EQ(mesh.faces.GetSize(), 0);
    EXPECT_TRUE(mesh.faces.IsFlagSet(FACELIST_CHANGED));
    EXPECT_FALSE(mesh.faces.IsPointToFaceGraphBuilt());
    EXPECT_FALSE(mesh.faces.IsEdgeToFaceGraphBuilt());
    EXPECT_EQ(mesh.faces.GetEdgeGraph().GetCount(), 0u);
    EXPECT_EQ(mesh.faces.GetIndexStore().GetCapacity(), 0u);
}

TEST(FaceList, FlagsOfAllFaces) {
    C3DFaceList list;
    buildFaces(list, {{0, 1, 2}, {2, 1, 3}, {3, 4, 5}, {5, 6, 7, 8}});
    list.ElementAt(0)->SetFlags(FACE_INVALID | FACE_BORDER, 1);
    list.ElementAt(1)->SetFlags(FACE_BORDER, 1);
    // The argument type picks the rule: the enum form wants all the bits, the UINT form is content
    // with one. Face 0 has both bits and face 1 has the border bit alone, which gives 1 and 2.
    EXPECT_EQ(list.GetNumberOfFaces(_FACE_PROPERTIES(FACE_INVALID | FACE_BORDER), 1), 1);  // all bits
    EXPECT_EQ(list.GetNumberOfFaces(UINT(FACE_INVALID | FACE_BORDER), 1), 2);               // any bit
    // With 0 the UINT form counts the faces that have neither bit, here faces 2 and 3.
    EXPECT_EQ(list.GetNumberOfFaces(UINT(FACE_INVALID | FACE_BORDER), 0), 2);

    list.FlipNormals();  // the invalid face keeps its order
    EXPECT_EQ(allCorners(list), (std::vector<Corners>{{0, 1, 2}, {3, 1, 2}, {5, 4, 3}, {8, 7, 6, 5}}));

    CIntMap renumber;
    renumber.Insert(1, 10);
    renumber.Insert(5, 50);
    // Corners missing from the map keep their value, and the invalid face 0 is renumbered like the
    // others: its 1 becomes 10.
    list.UpdateIndex(&renumber);
    EXPECT_EQ(allCorners(list), (std::vector<Corners>{{0, 10, 2}, {3, 10, 2}, {50, 4, 3}, {8, 7, 6, 50}}));

    // The keys are old face indices. Faces 0 and 2 have no entry and are therefore marked invalid.
    CIntMap survivors;
    survivors.Insert(1, 0);
    survivors.Insert(3, 1);
    // Face 0 is still invalid from above; clearing the flag makes the count of 2 the work of
    // InvalidateFaces alone.
    list.SetFacesFlags(FACE_INVALID, 0);
    list.InvalidateFaces(nullptr, &survivors);
    EXPECT_EQ(list.GetNumberOfFaces(FACE_INVALID, 1), 2);
    EXPECT_TRUE(list.ElementAt(2)->IsFlagSet(FACE_INVALID));

    C3DFaceList other;
    buildFaces(other, {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}});
    other.ElementAt(2)->SetFlags(FACE_HIDDEN | FACE_BORDER, 1);
    list.SetFacesFlags(FACE_HIDDEN, 1);
    // Only face 2 of the other list has both bits. With a last argument of 1 the faces that don't
    // match keep the flag they had, so all four stay hidden; with 0 they lose it and one is left.
    EXPECT_EQ(list.InheritFlags(other, _FACE_PROPERTIES(FACE_HIDDEN | FACE_BORDER), FACE_HIDDEN, 1), 1);
    EXPECT_EQ(list.GetNumberOfFaces(FACE_HIDDEN, 1), 4);
    EXPECT_EQ(list.InheritFlags(other, _FACE_PROPERTIES(FACE_HIDDEN | FACE_BORDER), FACE_HIDDEN, 0), 1);
    EXPECT_EQ(list.GetNumberOfFaces(FACE_HIDDEN, 1), 1);
    other.SetSize(3, 3);
    // Three faces against four: lists of different length are refused with 0. The 1 in the calls
    // above therefore means success.
    EXPECT_EQ(list.InheritFlags(other, FACE_HIDDEN, FACE_HIDDEN, 0), 0);

    // Each face's index goes into its custom data, which is created here where a face had none.
    list.SaveFacesIndex();
    UINT index = 0;
    ASSERT_TRUE(list.ElementAt(3)->GetCustomData(0)->GetUInt('FAOI', index));
    EXPECT_EQ(index, 3u);
}

TEST(FaceList, AssignmentWithinAndAcrossFaceClasses) {
    geometry_test::Mesh mesh(4, {{0, 1, 2}, {2, 1, 3, 0}});
    mesh.faces.ElementAt(0)->SetFlags(FACE_INVALID | FACE_HIDDEN, 1);
    mesh.faces.ElementAt(1)->SetMaterialID(6);
    mesh.faces.ElementAt(1)->GetCustomData(1)->SetInt('MINE', 1);
    mesh.faces.InitEdgeToFaceGraph(&mesh.info);

    geometry_test::CTestChannelFaceList channel;
    buildFaces(channel, {{9, 9, 9}});
    channel.ElementAt(0)->SetFlag(FACE_BORDER, 1);
    // Across classes the corners and the invalid flag are taken over. The channel face keeps its
    // own border flag, while the hidden flag and the custom data stay behind.
    channel = mesh.faces;
    EXPECT_EQ(allCorners(channel), (std::vector<Corners>{{0, 1, 2}, {2, 1, 3, 0}}));
    EXPECT_EQ(channel.ElementAt(0)->GetFlags(), UINT(FACE_INVALID | FACE_BORDER));
    EXPECT_EQ(channel.ElementAt(1)->GetFlags(), 0u);
    EXPECT_EQ(channel.ElementAt(1)->GetCustomData(0), nullptr);

    C3DFaceList copy;
    copy.SetFlag(FACELIST_CHANGED, 0);
    mesh.faces.SetFlag(FACELIST_CHANGED, 1);
    copy = mesh.faces;
    EXPECT_EQ(allCorners(copy), allCorners(mesh.faces));
    EXPECT_EQ(copy.ElementAt(0)->GetFlags(), UINT(FACE_INVALID | FACE_HIDDEN));
    EXPECT_EQ(copy.ElementAt(1)->GetMaterialID(), 6u);
    ASSERT_NE(copy.ElementAt(1)->GetCustomData(0), nullptr);
    EXPECT_TRUE(copy.IsFlagSet(FACELIST_CHANGED));
    // The source had its edge graph built, but the graph is not copied; the copy has to build its
    // own.
    EXPECT_FALSE(copy.IsEdgeToFaceGraphBuilt());
    // The copy owns its corners.
    copy.ElementAt(1)->SetSize(8);
    EXPECT_EQ(cornersOf(mesh.faces.ElementAt(1)), (Corners{2, 1, 3, 0}));

    // Self-assignment must not clear the list before reading from it.
    copy = copy;
    EXPECT_EQ(copy.GetSize(), 2);
}

TEST(FaceList, MaterialsSetFollowsTheFaces) {
    C3DFaceList list;
    buildFaces(list, {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}});
    const UINT materials[] = {3, 3, 7};
    for (int i = 0; i < 3; ++i) list.ElementAt(i)->SetMaterialID(materials[i]);
    CHashTable<unsigned int>* set = list.GetMaterialsHash(nullptr);
    EXPECT_EQ(set->GetCount(), 2u);
    EXPECT_TRUE(set->IsFound(7));

    list.ElementAt(0)->SetMaterialID(9);
    list.ElementAt(1)->SetMaterialID(9);
    // The materials were changed on the faces themselves, so the flag is raised by hand to have
    // the set rebuilt. It goes from {3, 7} to {7, 9}.
    list.SetFlag(FACELIST_CHANGED, 1);
    set = list.GetMaterialsHash(nullptr);
    EXPECT_EQ(set->GetCount(), 2u);
    EXPECT_TRUE(set->IsFound(9));
    EXPECT_FALSE(set->IsFound(3));

    C3DFaceList copy;
    copy = list;
    EXPECT_TRUE(copy.IsMaterialsHashValid());
    // Emptying the source must not reach the copy, whose set still has its two materials.
    list.RemoveAll();
    EXPECT_FALSE(list.IsMaterialsHashValid());
    EXPECT_EQ(copy.GetMaterialsHash(nullptr)->GetCount(), 2u);
}

// Two faces: a triangle (1, 2, 3) of material 4 and a border quad (4, 5, 6, 7) that grew
// out of its room for three corners, so that its slot was relocated before storing.
void buildArchiveList(C3DFaceList& list) {
    list.SetSize(2, 3);
    list.ElementAt(0)->SetTriangle(1, 2, 3);
    list.ElementAt(0)->SetMaterialID(4);
    list.ElementAt(1)->SetQuadrangle(4, 5, 6, 7);
    list.ElementAt(1)->SetFlag(FACE_BORDER, 1);
}

// The record that the list from buildArchiveList should give, written field by field. The defaults
// describe the sound record; a test changes one member to get a damaged one.
struct ListRecord {
    UINT elementSize = 56;
    UINT slots = 2;
    int corner = 5;
    std::uint16_t quadCount = 4;

    Bytes bytes() const {
        Bytes b;
        // The number of faces comes first, then the element size, and the flags and material of
        // the faces follow before the store.
        b.u16(2).u32(elementSize).i32(0);
        b.u32(0).u32(4);   // face 0: flags, material
        b.u32(16).u32(0);  // face 1
        // A slot takes 4 bytes for its count and capacity plus 4 per corner: 16 for the triangle
        // and 20 for the quad, 36 in all.
        b.u32(slots).u32(36).u32(36);
        b.u16(3).u16(3).i32(1).i32(2).i32(3);
        b.u16(quadCount).u16(4).i32(4).i32(corner).i32(6).i32(7);
        // The slot offsets close the record: the quad starts at 16, right behind the triangle.
        b.u16(2).u32(0).u32(16);
        return b;
    }
};

TEST(FaceListArchive, StoresFacesThenThePackedStore) {
    C3DFaceList list;
    buildArchiveList(list);
    // In memory the quad left its first room at 16 and moved to 32. The stored form closes that
    // gap, which is why the record has offset 16.
    ASSERT_EQ(list.GetIndexStore().GetSlotOffset(1), 32u);
    EXPECT_EQ(geometry_test::storeBytes([&](CArchive& ar) { list.Serialize(ar); }), ListRecord().bytes().vec());
    EXPECT_EQ(allCorners(list), (std::vector<Corners>{{1, 2, 3}, {4, 5, 6, 7}}));
}

TEST(FaceListArchive, LoadsFacesAndCorners) {
    for (UINT elementSize : {56u, 40u, 200u}) {  // the stored size is never a stride
        ListRecord record;
        record.elementSize = elementSize;
        C3DFaceList list;
        // The list starts with more faces than the record, with custom data and with a graph, so
        // anything left over from before the load would show.
        buildFaces(list, {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}});
        list.ElementAt(0)->GetCustomData(1)->SetInt('OLD ', 1);
        list.InitEdgeToFaceGraph(nullptr);
        geometry_test::loadBytes(record.bytes().vec(), [&](CArchive& ar) { list.Serialize(ar); });
        ASSERT_EQ(list.GetSize(), 2) << elementSize;
        EXPECT_EQ(allCorners(list), (std::vector<Corners>{{1, 2, 3}, {4, 5, 6, 7}}));
        EXPECT_EQ(list.ElementAt(0)->GetMaterialID(), 4u);
        EXPECT_EQ(list.ElementAt(0)->GetCustomData(0), nullptr);
        EXPECT_EQ(list.ElementAt(1)->GetFlags(), UINT(FACE_BORDER));
        EXPECT_FALSE(list.IsEdgeToFaceGraphBuilt());
        EXPECT_TRUE(list.IsFlagSet(FACELIST_CHANGED));
        // The loaded triangle has room for exactly three corners, so a fourth makes its slot grow
        // and shows that the store still works after loading.
        list.ElementAt(0)->AddIndex(8);
        EXPECT_EQ(cornersOf(list.ElementAt(0)), (Corners{1, 2, 3, 8}));
    }
}

TEST(FaceListArchive, TruncatedAndDamagedRecordsLeaveAnEmptyList) {
    const Bytes good = ListRecord().bytes();
    std::vector<std::vector<BYTE>> inputs;
    // The sound record is 84 bytes long. The cuts fall in the face count (1), the element fields
    // (9), the flags and material of face 1 (20), the triangle's slot (40), the quad's slot (60
    // and 70) and the slot offsets (80).
    for (size_t cut : {1, 9, 20, 40, 60, 70, 80}) inputs.push_back(good.cut(cut));
    ListRecord oneSlot;
    oneSlot.slots = 1;  // the store does not match the faces
    ListRecord negative;
    negative.corner = -5;
    ListRecord overfull;
    // Five corners in a slot with a capacity of four.
    overfull.quadCount = 5;
    const std::vector<BYTE> damaged[] = {oneSlot.bytes().vec(), negative.bytes().vec(), overfull.bytes().vec()};
    for (const std::vector<BYTE>& bytes : damaged) inputs.push_back(bytes);
    // A face count that the bytes cannot hold.
    inputs.push_back(Bytes().u16(0xFFFF).u32(0x7FFFFFF0u).u32(56).i32(0).u32(0).vec());

    for (size_t i = 0; i < inputs.size(); ++i) {
        C3DFaceList list;
        // One face is present beforehand, so an empty list afterwards means that the failed load
        // cleared it.
        buildFaces(list, {{1, 2, 3}});
        const int cause = geometry_test::loadError(inputs[i], [&](CArchive& ar) { list.Serialize(ar); });
        // Running out of bytes and reading impossible values may end in different causes; either
        // is accepted, but no exception at all is not.
        EXPECT_TRUE(cause == CArchiveException::endOfFile || cause == CArchiveException::badIndex) << i << " " << cause;
        EXPECT_EQ(list.GetSize(), 0) << i;
        EXPECT_EQ(list.GetIndexStore().GetSlotCount(), 0u) << i;
    }
}

}  // namespace
