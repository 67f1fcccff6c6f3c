// Faces over pooled corners: ReplaceIndex and RemoveIndex codes on triangles and quads, the
// invalid-flag rule with the bit of each face class, side and point queries, copies with
// their bags, the face record, and the stand-alone face over its own store.
#include <gtest/gtest.h>

#include <vector>

#include "3d/geometry/Face.h"
#include "3d/geometry/Face3D.h"
#include "3d/geometry/SingleFace3D.h"
#include "3d/geometry/tests/ArchiveBytes.h"
#include "3d/geometry/tests/FaceFixtures.h"
#include "tools/foundation/CustomData.h"

namespace {

using geometry_test::Bytes;
using geometry_test::Corners;
using geometry_test::cornersOf;
using geometry_test::setCorners;

// One geometry face and one channel face, each alone in a list of its class.
struct TwoKinds {
    // Each list gets one face with room for three corners, so a test that sets four corners also
    // makes the slot grow.
    TwoKinds() {
        geometry.SetSize(1, 3);
        channel.SetSize(1, 3);
    }
    // The cast gives both branches of the conditional the common type CFace*, since the two face
    // classes do not convert to each other.
    CFace* Face(bool geometryFace) { return geometryFace ? static_cast<CFace*>(geometry.ElementAt(0)) : channel.ElementAt(0); }
    C3DFaceList geometry;
    geometry_test::CTestChannelFaceList channel;
};

// The invalid bit of each class: 1 for geometry faces, 2 for channel faces.
UINT invalidBit(bool geometryFace) { return geometryFace ? FACE_INVALID : FACE_CHANNEL_INVALID; }

// ReplaceIndex has three outcomes when the old index is present: the corner takes the new index,
// it is dropped because the face already holds the new index, or it is dropped and leaves too few
// corners for a valid face.
TEST(Face, ReplaceIndexCodes) {
    struct Case {
        Corners corners;
        int oldIndex, newIndex;
        int result, position;
        Corners after;
        bool invalid;
    };
    // The new index counts as present wherever it stands: in {5, 7, 8, 6}, turning 8 into 5 drops
    // position 2 although the 5 at position 0 is no neighbour of it. The same drop on a triangle
    // leaves two corners and sets the invalid bit.
    const Case cases[] = {
        {{5, 7, 8}, 5, 9, CFace::REPLACE_DONE, 0, {9, 7, 8}, false},
        {{5, 7, 8, 6}, 5, 7, CFace::REPLACE_REMOVED, 0, {7, 8, 6}, false},
        {{5, 7, 8, 6}, 8, 5, CFace::REPLACE_REMOVED, 2, {5, 7, 6}, false},
        {{5, 7, 8}, 5, 7, CFace::REPLACE_INVALIDATED, 0, {7, 8}, true},
        {{5, 7, 8}, 8, 7, CFace::REPLACE_INVALIDATED, 2, {5, 7}, true},
        {{5, 7, 8}, 4, 9, CFace::REPLACE_NONE, -1, {5, 7, 8}, false},
        {{5, 7, 8}, 7, 7, CFace::REPLACE_NONE, 123, {5, 7, 8}, false},  // position untouched
    };
    for (bool geometryFace : {true, false}) {
        for (const Case& c : cases) {
            TwoKinds faces;
            CFace* face = faces.Face(geometryFace);
            setCorners(face, c.corners);
            // The start value 123 tells "not written" from "not found": an unknown old index
            // writes -1, while equal old and new indices leave the variable alone.
            int position = 123;
            EXPECT_EQ(face->ReplaceIndex(c.oldIndex, c.newIndex, position), c.result) << c.oldIndex << geometryFace;
            EXPECT_EQ(position, c.position) << c.oldIndex << geometryFace;
            EXPECT_EQ(cornersOf(face), c.after) << c.oldIndex << geometryFace;
            // The mask 3 reads the invalid bits of both classes together, so a face that set the
            // other class's bit would fail here too.
            EXPECT_EQ(face->GetFlags(3), c.invalid ? invalidBit(geometryFace) : 0u) << c.oldIndex << geometryFace;
            if (c.result & CFace::REPLACE_REMOVED_BIT) {
                EXPECT_EQ(face->IsFacePoint(c.oldIndex), -1);
            }
        }
    }
}

TEST(Face, RemoveIndexTakesTheLastMatchingCorner) {
    struct Case {
        Corners corners;
        int index, result;
        Corners after;
        bool invalid;
    };
    // Removing 1 from {1, 2, 1, 3} gives {1, 2, 3}, so position 2 went; dropping the first match
    // would have left {2, 1, 3}. One call removes one corner, and an index that is absent returns
    // 0 and changes nothing.
    const Case cases[] = {
        {{1, 2, 1, 3}, 1, 1, {1, 2, 3}, false},
        {{1, 2, 3}, 2, 1, {1, 3}, true},
        {{1, 2, 3}, 9, 0, {1, 2, 3}, false},
    };
    for (bool geometryFace : {true, false}) {
        for (const Case& c : cases) {
            TwoKinds faces;
            CFace* face = faces.Face(geometryFace);
            setCorners(face, c.corners);
            EXPECT_EQ(face->RemoveIndex(c.index), c.result);
            EXPECT_EQ(cornersOf(face), c.after);
            EXPECT_EQ(face->GetFlags(3), c.invalid ? invalidBit(geometryFace) : 0u);
        }
    }
}

TEST(Face, InvalidFlagFollowsTheCornerCount) {
    for (bool geometryFace : {true, false}) {
        TwoKinds faces;
        CFace* face = faces.Face(geometryFace);
        const UINT bit = invalidBit(geometryFace);
        // Two corners are too few for a face, so the resize itself sets the bit of the face's
        // class.
        face->SetSize(2);
        EXPECT_EQ(face->GetFlags(3), bit);
        // AddIndex returns the new corner count, and reaching three clears the bit again.
        EXPECT_EQ(face->AddIndex(4), 3);
        EXPECT_EQ(face->GetFlags(3), 0u);
        face->RemoveAll();
        EXPECT_EQ(face->GetSize(), 0);
        EXPECT_EQ(face->GetFlags(3), bit);
        face->SetTriangle(1, 2, 3);
        EXPECT_EQ(face->GetFlags(3), 0u);
        // Going down to one corner sets the bit first, so that SetQuadrangle has something to
        // clear.
        face->SetSize(1);
        face->SetQuadrangle(1, 2, 3, 4);
        EXPECT_EQ(face->GetFlags(3), 0u);
        EXPECT_EQ(cornersOf(face), (Corners{1, 2, 3, 4}));
        // Only the rule's operations touch the bit.
        face->SetFlag(bit, 1);
        // The bit was set by hand on a face with four corners. Flip and a plain replacement keep
        // the count at four and do not re-evaluate the rule, so a face marked invalid on purpose
        // stays so.
        face->Flip();
        int position = 0;
        face->ReplaceIndex(1, 9, position);
        EXPECT_EQ(face->GetFlags(3), bit);
    }
}

TEST(Face, SideAndPointQueries) {
    C3DFaceList list;
    list.SetSize(1, 4);
    C3DFace* face = list.ElementAt(0);
    face->SetTriangle(1, 2, 3);
    struct Case {
        int a, b, oriented, position;
    };
    // The position is the corner where the side begins in the face's own order. Corners 3 and 1
    // form the closing side, which begins at position 2; with oriented 0 the pair 1, 3 finds it as
    // well, with oriented 1 it does not, as the face runs from 3 to 1.
    const Case cases[] = {{3, 1, 0, 2}, {1, 3, 0, 2}, {1, 3, 1, -1}, {1, 2, 1, 0}, {2, 1, 0, 0}, {1, 4, 0, -1}};
    for (const Case& c : cases) EXPECT_EQ(face->IsFaceEdge(c.a, c.b, c.oriented), c.position) << c.a << c.b;
    EXPECT_EQ(face->IsFacePoint(3), 2);
    EXPECT_EQ(face->IsFacePoint(0), -1);
    EXPECT_TRUE(face->IsTriangular());

    face->SetQuadrangle(0, 1, 2, 3);
    // The whole corner order is reversed, so the first corner changes as well as the direction.
    face->Flip();
    EXPECT_EQ(cornersOf(face), (Corners{3, 2, 1, 0}));
    EXPECT_FALSE(face->IsTriangular());
}

TEST(Face, PointFlagsOverTheSourcePoints) {
    geometry_test::Mesh mesh(4, {{0, 1, 2}, {0, 1, 9}});
    mesh.points.ElementAt(0)->SetFlag(POINT_SELECTED, 1);
    mesh.points.ElementAt(1)->SetFlag(POINT_SELECTED, 1);
    C3DFace* first = mesh.faces.ElementAt(0);
    // Points 0 and 1 carry the flag and point 2 does not, hence the answer between all and none.
    EXPECT_EQ(first->IsPointFlagSet(mesh.info, POINT_SELECTED), FLAG_SOME);
    first->SetPointFlag(mesh.info, POINT_SELECTED, 1);
    EXPECT_EQ(first->IsPointFlagSet(mesh.info, POINT_SELECTED), FLAG_ALL);
    EXPECT_EQ(first->IsPointFlagSet(mesh.info, POINT_BORDER), FLAG_NONE);

    // Corner 9 lies outside the points: skipped, and counted as not set.
    C3DFace* second = mesh.faces.ElementAt(1);
    // Points 0 and 1 get the flag. The query then finds two of three corners set, so a face with
    // an index out of range cannot answer FLAG_ALL here.
    second->SetPointFlag(mesh.info, POINT_BORDER, 1);
    EXPECT_EQ(second->IsPointFlagSet(mesh.info, POINT_BORDER), FLAG_SOME);

    // The three points still carry the flag, but the invalid bit is decisive and the answer
    // becomes none.
    first->SetFlag(FACE_INVALID, 1);
    EXPECT_EQ(first->IsPointFlagSet(mesh.info, POINT_SELECTED), FLAG_NONE);
    second->RemoveAll();
    // RemoveAll has set the invalid bit, which would give FLAG_NONE. With the bit cleared the
    // query runs over no corners, finds none that lacks the flag and answers all.
    second->SetFlag(FACE_INVALID, 0);
    EXPECT_EQ(second->IsPointFlagSet(mesh.info, POINT_SELECTED), FLAG_ALL);
}

TEST(Face, CopyTakesCornersFlagsAndBagWhenThereIsOne) {
    C3DFaceList list;
    list.SetSize(3, 3);
    list.ElementAt(0)->SetTriangle(1, 2, 3);
    list.ElementAt(0)->SetFlag(FACE_HIDDEN, 1);
    list.ElementAt(0)->SetMaterialID(7);
    list.ElementAt(1)->SetQuadrangle(4, 5, 6, 7);
    // The argument 1 makes the bag when the face has none; the argument 0 used below just looks.
    list.ElementAt(1)->GetCustomData(1)->SetInt('KEEP', 5);

    // No bag on the source: the target keeps its own.
    list.ElementAt(1)->Copy(*list.ElementAt(0), 1);
    // The target had four corners and now has three: the corner count follows the source, while
    // the bag with its entry stays.
    C3DFace* target = list.ElementAt(1);
    EXPECT_EQ(cornersOf(target), (Corners{1, 2, 3}));
    EXPECT_EQ(target->GetFlags(), UINT(FACE_HIDDEN));
    EXPECT_EQ(target->GetMaterialID(), 7u);
    int kept = 0;
    ASSERT_NE(target->GetCustomData(0), nullptr);
    EXPECT_TRUE(target->GetCustomData(0)->GetInt('KEEP', kept));

    // With a bag: a copy of it; the source's slot grew past its room on the way.
    list.ElementAt(1)->SetSize(6);
    for (int k = 0; k < 6; ++k) list.ElementAt(1)->SetAt(k, 10 + k);
    list.ElementAt(2)->Copy(*list.ElementAt(1), 1);
    EXPECT_EQ(cornersOf(list.ElementAt(2)), (Corners{10, 11, 12, 13, 14, 15}));
    ASSERT_NE(list.ElementAt(2)->GetCustomData(0), nullptr);
    // The pointers must differ, because a change to one face's bag may not show up in the other.
    EXPECT_NE(list.ElementAt(2)->GetCustomData(0), list.ElementAt(1)->GetCustomData(0));

    // Without indices only the flags and fields follow.
    list.ElementAt(0)->Copy(*list.ElementAt(2), 0);
    EXPECT_EQ(cornersOf(list.ElementAt(0)), (Corners{1, 2, 3}));
}

TEST(Face, RecordIsTheFlags) {
    geometry_test::CTestChannelFaceList list;
    list.SetSize(1, 3);
    list.ElementAt(0)->SetFlags(0x200011, 1);
    // The record is four bytes: neither the corners nor their count are in it, so a loader has to
    // restore those separately.
    EXPECT_EQ(geometry_test::storeBytes([&](CArchive& ar) { list.ElementAt(0)->Serialize(ar); }),
              Bytes().u32(0x200011).vec());
    // The value 6 shares no bit with 0x200011. Reading back exactly 6 shows that loading replaces
    // the old flags and does not merge them.
    geometry_test::loadBytes(Bytes().u32(6).vec(), [&](CArchive& ar) { list.ElementAt(0)->Serialize(ar); });
    EXPECT_EQ(list.ElementAt(0)->GetFlags(), 6u);
}

TEST(SingleFace, OwnsItsStore) {
    C3DSingleFace face;
    EXPECT_EQ(face.GetSize(), 0);
    int n = 0;
    // The quad comes first to make room for four corners, so that the triangle after it fits into
    // the same store.
    face.SetQuadrangle(1, 2, 3, 4);
    const int* before = face.GetData(n);
    face.SetTriangle(5, 6, 7);
    EXPECT_EQ(face.GetData(n), before);  // room for four: no move
    // Six corners exceed that room, so the store has to grow; pointers taken from GetData earlier
    // should not be used after this.
    face.SetSize(6);
    for (int k = 0; k < 6; ++k) face.SetAt(k, k);
    EXPECT_EQ(cornersOf(&face), (Corners{0, 1, 2, 3, 4, 5}));

    face.SetMaterialID(3);
    C3DSingleFace copy(face);
    // Writing 99 into the copy leaves corner 0 of the source at 0: the copy constructor gives the
    // new face a store of its own, along with the material id.
    copy.SetAt(0, 99);
    EXPECT_EQ(face[0], 0);
    EXPECT_EQ(copy.GetMaterialID(), 3u);
    EXPECT_EQ(cornersOf(&copy), (Corners{99, 1, 2, 3, 4, 5}));
}

}  // namespace
