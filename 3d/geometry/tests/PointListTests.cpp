// Point lists: Clean and its old-to-new index map, saved indices following their points,
// the changed flag, flag counts, assignment between list classes, invalid points, border
// marks, and the archive record with truncated and damaged input.
#include <gtest/gtest.h>

#include <new>
#include <utility>
#include <vector>

#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/GeomInfo.h"
#include "3d/geometry/PointList.h"
#include "3d/geometry/tests/ArchiveBytes.h"
#include "tools/foundation/CustomData.h"

namespace {

using geometry_test::Bytes;

// A list of n points at (i, 10·i, 100·i).
void fillPoints(C3DPointList& list, int n) {
    list.SetSize(n);
    // The coordinates encode the index, so a test can tell which point it has after a renumbering:
    // former point 2 is (2, 20, 200) wherever it ends up.
    for (int i = 0; i < n; ++i) *list[i] = C3DVector(float(i), float(10 * i), float(100 * i));
}

// A size of 3 makes a triangle; with a different size four corners are read, so a spec needs three
// or at least four entries.
struct FaceSpec {
    std::vector<int> corners;
    UINT flags;
};

void fillFaces(C3DFaceList& faces, const std::vector<FaceSpec>& specs) {
    faces.SetSize(static_cast<int>(specs.size()), 3);
    for (size_t f = 0; f < specs.size(); ++f) {
        CFace* face = faces.ElementAt(static_cast<int>(f));
        const std::vector<int>& c = specs[f].corners;
        if (c.size() == 3)
            face->SetTriangle(c[0], c[1], c[2]);
        else
            face->SetQuadrangle(c[0], c[1], c[2], c[3]);
        face->SetFlags(specs[f].flags, 1);
    }
}

// Reads the index that SavePointsIndex leaves in a point's bag. A missing bag and a bag without
// the record both give 0xFFFFFFFF, and the lookup does not create a bag.
UINT savedIndex(C3DPoint* p) {
    UINT value = 0xFFFFFFFF;
    const CCustomData* bag = p->GetCustomData();
    if (!bag || !bag->GetUInt('POOI', value)) return 0xFFFFFFFF;
    return value;
}

// Looks up the keys 0 to 63 in rising order, because the map is read here by key alone. The pairs
// come out sorted by former index and can be compared directly with a vector built in that order.
// A larger key is not listed, so a test with more than 64 points needs a wider range.
std::vector<std::pair<int, int>> mapEntries(const CIntMap& map) {
    std::vector<std::pair<int, int>> entries;
    for (int from = 0; from < 64; ++from) {
        int to = 0;
        if (map.Find(from, to)) entries.emplace_back(from, to);
    }
    return entries;
}

// Exposes the owner's refresh call.
class ProbeList : public C3DPointList {
public:
    using C3DPointList::UpdateList;
};

TEST(PointList, CleanRemovesUnusedAndInvalidPointsAndMapsTheRest) {
    struct Case {
        const char* name;
        int points;
        std::vector<int> flaggedInvalid;
        bool withFaces;
        std::vector<FaceSpec> faces;
        // Expected return value of Clean. It also serves as the expected changed flag and decides
        // whether a filled map is expected.
        int result;
        std::vector<int> survivors;  // former indices, in order
    };
    // In the second case points 0, 2 and 4 move to slots 0, 1 and 2, so the map holds 0→0, 2→1 and
    // 4→2. A null face list and an empty one differ: with null, being unused is no reason to go,
    // while an empty list uses nothing and all three points are removed. Faces flagged
    // FACE_INVALID or FACE_CHANNEL_INVALID do not keep their corners alive.
    const Case cases[] = {
        {"every point used", 4, {}, true, {{{0, 1, 2}, 0}, {{0, 2, 3}, 0}}, 0, {0, 1, 2, 3}},
        {"faces use 0, 2, 4", 5, {}, true, {{{0, 2, 4}, 0}}, 1, {0, 2, 4}},
        {"no face list: only flagged points go", 5, {1, 3}, false, {}, 1, {0, 2, 4}},
        {"no face list, nothing flagged", 3, {}, false, {}, 0, {0, 1, 2}},
        {"flagged points go even when used", 4, {2}, true, {{{0, 1, 2, 3}, 0}}, 1, {0, 1, 3}},
        {"invalid faces use nothing", 6, {}, true, {{{0, 1, 2}, FACE_INVALID}, {{3, 4, 5}, 0}, {{0, 1, 3}, FACE_CHANNEL_INVALID}}, 1, {3, 4, 5}},
        {"nothing survives", 3, {}, true, {}, 1, {}},
        {"empty list", 0, {}, true, {}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        C3DPointList points;
        fillPoints(points, c.points);
        for (int i : c.flaggedInvalid) points[i]->SetFlag(POINT_INVALID, 1);
        C3DFaceList faces;
        fillFaces(faces, c.faces);
        CIntMap map;
        map.Insert(99, 99);  // emptied by every call

        EXPECT_EQ(points.Clean(c.withFaces ? &faces : nullptr, &map), c.result);
        ASSERT_EQ(points.GetSize(), static_cast<int>(c.survivors.size()));
        EXPECT_EQ(points.IsFlagSet(POINTLIST_CHANGED), c.result);
        std::vector<std::pair<int, int>> expectedMap;
        for (size_t k = 0; k < c.survivors.size(); ++k) {
            const int former = c.survivors[k];
            EXPECT_EQ(*points[static_cast<int>(k)], C3DPoint(float(former), float(10 * former), float(100 * former)));
            // When nothing was removed the map is expected empty, not filled with identity pairs.
            // It is empty as well when no point survives, so a caller has to tell the two apart by
            // the return value.
            if (c.result) expectedMap.emplace_back(former, static_cast<int>(k));
        }
        EXPECT_EQ(mapEntries(map), expectedMap);
    }
}

TEST(PointList, CleanWithoutMapStillCleans) {
    C3DPointList points;
    fillPoints(points, 3);
    points[1]->SetFlag(POINT_INVALID, 1);
    EXPECT_EQ(points.Clean(nullptr, nullptr), 1);
    EXPECT_EQ(points.GetSize(), 2);
    EXPECT_EQ(points[1]->x, 2.0f);
}

TEST(PointList, SavedIndicesMoveWithTheirPoints) {
    C3DPointList points;
    fillPoints(points, 5);
    points.SavePointsIndex();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(savedIndex(points[i]), UINT(i));
    points[0]->SetFlag(POINT_INVALID, 1);
    points[3]->SetFlag(POINT_INVALID, 1);
    CIntMap map;
    ASSERT_EQ(points.Clean(nullptr, &map), 1);
    ASSERT_EQ(points.GetSize(), 3);
    // The records hold the indices from before Clean. With points 0 and 3 gone, the survivors 1, 2
    // and 4 stand in slots 0, 1 and 2 and still read 1, 2 and 4.
    EXPECT_EQ(savedIndex(points[0]), 1u);
    EXPECT_EQ(savedIndex(points[1]), 2u);
    EXPECT_EQ(savedIndex(points[2]), 4u);
}

TEST(PointList, ASurvivorNeverTakesTheBagOfARemovedPoint) {
    // Only the removed point has a record: the point that moves into its place must not
    // come out carrying it.
    C3DPointList points;
    fillPoints(points, 3);
    // The argument 1 makes the bag if the point has none. The call without an argument at the end
    // only looks, so that check cannot create the bag it expects to be absent.
    points[1]->GetCustomData(1)->SetUInt('POOI', 1);
    points[1]->SetFlag(POINT_INVALID, 1);
    ASSERT_EQ(points.Clean(nullptr, nullptr), 1);
    ASSERT_EQ(points.GetSize(), 2);
    EXPECT_EQ(points[1]->x, 2.0f);
    EXPECT_EQ(points[1]->GetCustomData(), nullptr);
}

TEST(PointList, UpdateListReportsAChangeOnce) {
    ProbeList points;
    EXPECT_EQ(points.UpdateList(nullptr), 0);
    // RemoveAll marks the list as changed although it was already empty. The next UpdateList
    // returns 1 and uses the mark up, so the one after it returns 0 until the flag is set again.
    points.RemoveAll();
    EXPECT_EQ(points.IsFlagSet(POINTLIST_CHANGED), 1);
    EXPECT_EQ(points.UpdateList(nullptr), 1);
    EXPECT_EQ(points.UpdateList(nullptr), 0);
    points.SetFlag(POINTLIST_CHANGED, 1);
    EXPECT_EQ(points.UpdateList(nullptr), 1);
}

TEST(PointList, FlagCountsAndBulkFlags) {
    C3DPointList points;
    fillPoints(points, 4);
    points[0]->SetFlags(POINT_BORDER, 1);
    points[1]->SetFlags(POINT_BORDER | POINT_INNER_EDGE, 1);
    points[2]->SetFlags(POINT_INNER_EDGE, 1);
    const UINT both = POINT_BORDER | POINT_INNER_EDGE;
    // The type of the mask picks the overload: _POINT_PROPERTIES counts points by whether they
    // have all the bits, a plain UINT by whether they have at least one. The argument has chooses
    // between counting the matches and counting the rest.
    struct Case { bool allBits; UINT bits; int has; int count; };
    // The points carry border, border with inner edge, inner edge, and nothing. For both bits
    // together, one point has them all and three do not; three have at least one and one has none.
    // A zero mask matches all four points in the first overload and no point in the second.
    const Case cases[] = {
        {true, 0, 1, 4},         {true, 0, 0, 0},         {true, POINT_BORDER, 1, 2},
        {true, both, 1, 1},      {true, both, 0, 3},      {false, both, 1, 3},
        {false, both, 0, 1},     {false, 0, 1, 0},        {false, POINT_SELECTED, 0, 4},
    };
    for (const Case& c : cases) {
        const int count = c.allBits ? points.GetNumberOfPoints(static_cast<_POINT_PROPERTIES>(c.bits), c.has)
                                    : points.GetNumberOfPoints(c.bits, c.has);
        EXPECT_EQ(count, c.count) << (c.allBits ? "all of " : "any of ") << c.bits << " has " << c.has;
    }
    points.SetPointsFlags(POINT_SELECTED | POINT_BORDER, 1);
    EXPECT_EQ(points.GetNumberOfPoints(POINT_SELECTED, 1), 4);
    points.SetPointsFlags(both, 0);
    // The mask is a UINT here, so a count of 0 means that neither bit is left on any point. The
    // selected count that follows shows that clearing leaves other bits alone.
    EXPECT_EQ(points.GetNumberOfPoints(both, 1), 0);
    EXPECT_EQ(points.GetNumberOfPoints(POINT_SELECTED, 1), 4);
}

TEST(PointList, InvalidatePointsKeepsTheKeysOfTheMap) {
    C3DPointList points;
    fillPoints(points, 4);
    points[1]->SetFlags(POINT_BORDER, 1);
    CIntMap keep;
    // The keys are the point indices to spare and the values play no part: the points kept are 1
    // and 3, not 0 and 1. Sparing a point leaves its flags as they were, so point 1 keeps its
    // border mark.
    keep.Insert(1, 0);
    keep.Insert(3, 1);
    points.InvalidatePoints(nullptr, &keep);
    EXPECT_EQ(points[0]->GetFlags(), UINT(POINT_INVALID));
    EXPECT_EQ(points[1]->GetFlags(), UINT(POINT_BORDER));
    EXPECT_EQ(points[2]->GetFlags(), UINT(POINT_INVALID));
    EXPECT_EQ(points[3]->GetFlags(), 0u);
}

TEST(PointList, SetAtCopiesFlagsBagAndCoordinates) {
    C3DPointList points;
    fillPoints(points, 2);
    C3DPoint p(5.0f, 6.0f, 7.0f);
    p.SetFlags(POINT_SELECTED, 1);
    p.GetCustomData(1)->SetUInt('POOI', 42);
    points.SetAt(1, p);
    // Index 2 is one past the end. SetAt does not grow the list, which the size check below
    // confirms, and ElementAt returns null for the same index.
    points.SetAt(2, p);        // not a point: nothing
    points.SetAt(0, nullptr);  // nothing
    EXPECT_EQ(*points[1], p);
    EXPECT_EQ(points[1]->GetFlags(), UINT(POINT_SELECTED));
    EXPECT_EQ(savedIndex(points[1]), 42u);
    EXPECT_EQ(*points[0], C3DPoint(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(points.GetSize(), 2);
    EXPECT_EQ(points.ElementAt(2), nullptr);
}

// The engine's kind of list: points of a class derived from C3DPoint, in larger elements.
struct WeightedPoint : C3DPoint {
    using C3DPoint::operator=;
    // The extra member makes an element larger than a C3DPoint, so code that stepped through this
    // list by the size of the base class would land inside elements.
    double weight = 0.0;
};

class WeightedPointList : public C3DPointList {
public:
    // The base gets the size of the derived element, since it cannot know it and needs it to find
    // element i.
    WeightedPointList() : C3DPointList(sizeof(WeightedPoint)) {}
    // The elements must be destroyed here. Once the base destructor runs, virtual calls no longer
    // reach this class, and DestructElement would not be the override for WeightedPoint.
    ~WeightedPointList() override { RemoveAll(); }
    // The list owns the storage, so construction is done in place and DestructElement calls the
    // destructor without freeing memory.
    void ConstructElement(void* element) override { new (element) WeightedPoint; }
    void DestructElement(void* element) override { static_cast<WeightedPoint*>(element)->~WeightedPoint(); }
    void CopyElement(void* target, const void* source) override {
        *static_cast<WeightedPoint*>(target) = *static_cast<const WeightedPoint*>(source);
    }
    WeightedPoint* At(int i) { return static_cast<WeightedPoint*>(CElementArray::ElementAt(i)); }
};

TEST(PointList, AssignmentAcrossListClassesCopiesPointByPoint) {
    WeightedPointList source;
    source.SetSize(3);
    for (int i = 0; i < 3; ++i) {
        *source.At(i) = C3DVector(float(i), 1.0f, 2.0f);
        source.At(i)->weight = 9.0;
        // Each point gets a different single bit, 1, 2 and 4, so flags copied to the wrong point
        // would show.
        source.At(i)->SetFlags(UINT(1 << i), 1);
    }
    source.SavePointsIndex();
    source.SetFlag(POINTLIST_CHANGED, 1);

    C3DPointList target;
    fillPoints(target, 5);
    // Cleared first, so that the 1 expected at the end can only come from the assignment. The
    // target also starts with five points and has to shrink to three.
    target.SetFlag(POINTLIST_CHANGED, 0);
    target = static_cast<const CPointList&>(source);
    ASSERT_EQ(target.GetSize(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(*target[i], C3DPoint(float(i), 1.0f, 2.0f));
        EXPECT_EQ(target[i]->GetFlags(), UINT(1 << i));
        EXPECT_EQ(savedIndex(target[i]), UINT(i));
        // The records are equal but the bags must be different objects; with a shared bag, a
        // change to one list would show in the other.
        EXPECT_NE(target[i]->GetCustomData(), source.At(i)->GetCustomData());
    }
    EXPECT_EQ(target.IsFlagSet(POINTLIST_CHANGED), 1);
}

TEST(PointList, AssignmentWithinOneClassIsAnExactCopy) {
    C3DPointList source;
    fillPoints(source, 2);
    C3DPointList target;
    fillPoints(target, 4);
    target.SavePointsIndex();  // records of the points being replaced
    target = static_cast<const CPointList&>(source);
    ASSERT_EQ(target.GetSize(), 2);
    EXPECT_EQ(*target[1], *source[1]);
    // PointTests expects a planar point assigned from one without a bag to keep its old bag. A
    // list assignment must not behave like that: the records of the replaced points have to
    // disappear with them.
    EXPECT_EQ(target[0]->GetCustomData(), nullptr);
    EXPECT_EQ(target.GetID(), source.GetID());
    EXPECT_EQ(target.IsFlagSet(POINTLIST_CHANGED), 0);
}

TEST(PointList, SetInvalidPointsFlagsPointsWithoutAValidFace) {
    C3DPointList points;
    fillPoints(points, 6);
    points[5]->SetFlags(POINT_BORDER, 1);
    C3DFaceList faces;
    // Point 2 lies on both faces and stays valid through the first. Points 3 and 4 lie on the
    // invalid face alone, and point 5 on none, where the new flag is added to its border mark.
    fillFaces(faces, {{{0, 1, 2}, 0}, {{2, 3, 4}, FACE_INVALID}});
    points.SetInvalidPoints(faces);
    const UINT expected[6] = {0, 0, 0, POINT_INVALID, POINT_INVALID, POINT_BORDER | POINT_INVALID};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(points[i]->GetFlags(), expected[i]) << "point " << i;
}

TEST(PointList, BorderStatusFromTheEdgeGraph) {
    // Two triangles sharing the edge 1-2: that edge has two faces (inner edge), every
    // other edge one (border). A point on both kinds carries both marks.
    C3DPointList points;
    fillPoints(points, 5);
    points[4]->SetFlags(POINT_SELECTED, 1);
    C3DFaceList faces;
    fillFaces(faces, {{{0, 1, 2}, 0}, {{2, 1, 3}, 0}});
    CGeomInfo info(&faces, &points);
    // The edge graph has to be built before the next line reads it. The two triangles run through
    // the shared edge in opposite directions, 1 to 2 and 2 to 1.
    faces.InitEdgeToFaceGraph(&info);
    points.SetBorderPointsStatus(faces.GetEdgeGraph());
    const UINT both = POINT_BORDER | POINT_INNER_EDGE;
    // Points 1 and 2 end the shared edge and also outer edges, hence both marks. Point 4 is on no
    // edge and keeps the flags it had.
    const UINT expected[5] = {POINT_BORDER, both, both, POINT_BORDER, POINT_SELECTED};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(points[i]->GetFlags(), expected[i]) << "point " << i;
}

// ---------------------------------------------------------------- archive

Bytes pointListImage(int grow) {
    // The header takes 10 bytes: a 16-bit count, the element size and the grow step. Each point
    // then takes 16 bytes, flags followed by x, y and z, which makes 42 in all.
    Bytes b;
    b.u16(2).u32(40).i32(grow);
    b.u32(POINT_BORDER).f32(1.0f).f32(2.0f).f32(3.0f);
    b.u32(0x100000).f32(-4.0f).f32(0.5f).f32(6.0f);
    return b;
}

TEST(PointList, ArchiveRecordWithTheStoredElementSize) {
    C3DPointList points;
    // The second argument is the grow step, which is part of the record, so the expected image is
    // built with 16 too.
    points.SetSize(2, 16);
    *points[0] = C3DVector(1.0f, 2.0f, 3.0f);
    points[0]->SetFlags(POINT_BORDER, 1);
    *points[1] = C3DVector(-4.0f, 0.5f, 6.0f);
    points[1]->SetFlags(0x100000, 1);
    points[1]->GetCustomData(1)->SetUInt('POOI', 1);  // bags are not archived
    EXPECT_EQ(geometry_test::storeBytes([&](CArchive& ar) { points.Serialize(ar); }), pointListImage(16).vec());

    C3DPointList loaded;
    geometry_test::loadBytes(pointListImage(16).vec(), [&](CArchive& ar) { loaded.Serialize(ar); });
    ASSERT_EQ(loaded.GetSize(), 2);
    EXPECT_EQ(*loaded[0], *points[0]);
    EXPECT_EQ(loaded[1]->GetFlags(), 0x100000u);
    EXPECT_EQ(loaded[1]->GetCustomData(), nullptr);
    EXPECT_EQ(loaded.IsFlagSet(POINTLIST_CHANGED), 0);

    // A stored element size of another build is read but never used as a stride.
    Bytes other;
    // The header says 24 bytes per element, yet the point after it still takes 16. The load goes
    // into the list that already holds two points and must leave just this one.
    other.u16(1).u32(24).i32(0).u32(0).f32(7.0f).f32(8.0f).f32(9.0f);
    geometry_test::loadBytes(other.vec(), [&](CArchive& ar) { loaded.Serialize(ar); });
    ASSERT_EQ(loaded.GetSize(), 1);
    EXPECT_EQ(*loaded[0], C3DPoint(7.0f, 8.0f, 9.0f));
}

TEST(PointList, LoadReplacesThePoints) {
    C3DPointList points;
    fillPoints(points, 4);
    points.SavePointsIndex();
    geometry_test::loadBytes(pointListImage(0).vec(), [&](CArchive& ar) { points.Serialize(ar); });
    ASSERT_EQ(points.GetSize(), 2);
    EXPECT_EQ(points[0]->GetCustomData(), nullptr);  // no record of the former points
    EXPECT_EQ(points[1]->GetCustomData(), nullptr);
}

TEST(PointList, TruncatedOrDamagedArchivesLeaveAnEmptyList) {
    constexpr int kAnyCause = -2;  // the archive's own refusal of a count it cannot hold
    struct Case { const char* name; std::vector<BYTE> bytes; int cause = CArchiveException::endOfFile; };
    Bytes hugeCount;
    // A 16-bit count of 0xFFFF is an escape announcing a 32-bit count. No point data follows, so
    // the load has to end with endOfFile instead of trusting the number.
    hugeCount.u16(0xFFFF).u32(0x7FFFFFF0).u32(40).i32(0);
    Bytes countPastTheData;
    countPastTheData.u16(3).u32(40).i32(0).u32(0).f32(1.0f).f32(2.0f).f32(3.0f);
    Bytes overflowingCount;
    // Both the 16-bit and the 32-bit count hold their escape values, so the next eight bytes are
    // read as a 64-bit count.
    overflowingCount.u16(0xFFFF).u32(0xFFFFFFFF).u32(0xFFFFFFFF).u32(0xFFFFFFFF).u32(40).i32(0);
    // Of the 42 bytes, cutting 3 leaves 39 and ends inside the last point, cutting 32 leaves just
    // the 10 header bytes, and cutting 33 leaves 9 and ends inside the grow step.
    const Case cases[] = {
        {"cut inside a point", pointListImage(0).cut(3)},
        {"cut before the points", pointListImage(0).cut(32)},
        {"cut inside the header", pointListImage(0).cut(33)},
        {"count of two billion", hugeCount.vec()},
        {"count beyond the points present", countPastTheData.vec()},
        {"64-bit count", overflowingCount.vec(), kAnyCause},
    };
    for (const Case& c : cases) {
        C3DPointList points;
        // Starting with three points makes the final size check meaningful: a failed load must
        // drop the former content as well as whatever was read before the error.
        fillPoints(points, 3);
        const int cause = geometry_test::loadError(c.bytes, [&](CArchive& ar) { points.Serialize(ar); });
        if (c.cause == kAnyCause)
            EXPECT_GE(cause, 0) << c.name;
        else
            EXPECT_EQ(cause, c.cause) << c.name;
        EXPECT_EQ(points.GetSize(), 0) << c.name;
    }
}

TEST(PointList, PlanarAndVectorListsStoreTheirOwnElementSizes) {
    C2DPointList planar;
    planar.SetSize(1);
    *planar[0] = C2DPoint(1.0f, 2.0f);
    Bytes planarImage;
    // A planar point is stored as 12 bytes, flags, x and y, although its element size is given as
    // 32. Cutting one byte below therefore breaks off the last value, y.
    planarImage.u16(1).u32(32).i32(0).u32(0).f32(1.0f).f32(2.0f);
    EXPECT_EQ(geometry_test::storeBytes([&](CArchive& ar) { planar.Serialize(ar); }), planarImage.vec());
    C2DPointList planarLoaded;
    geometry_test::loadBytes(planarImage.vec(), [&](CArchive& ar) { planarLoaded.Serialize(ar); });
    EXPECT_EQ(planarLoaded[0]->y, 2.0f);
    EXPECT_EQ(geometry_test::loadError(planarImage.cut(1), [&](CArchive& ar) { planarLoaded.Serialize(ar); }),
              CArchiveException::endOfFile);

    C3DVectorList vectors;
    vectors.SetSize(1);
    *vectors[0] = C3DVector(0.0f, 0.0f, 1.0f);
    vectors[0]->SetFlags(POINT_NULL_VALUE, 1);
    Bytes vectorImage;
    vectorImage.u16(1).u32(40).i32(0).u32(16).f32(0.0f).f32(0.0f).f32(1.0f);
    EXPECT_EQ(geometry_test::storeBytes([&](CArchive& ar) { vectors.Serialize(ar); }), vectorImage.vec());
    C3DVectorList vectorsLoaded;
    geometry_test::loadBytes(vectorImage.vec(), [&](CArchive& ar) { vectorsLoaded.Serialize(ar); });
    EXPECT_EQ(*vectorsLoaded[0], C3DVector(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(vectorsLoaded[0]->GetFlags(), UINT(POINT_NULL_VALUE));
}

TEST(PointList, ListsAreArchivedAsObjectsByClassName) {
    C3DPointList points;
    fillPoints(points, 2);
    // The cast selects the archive operator for object pointers, which writes the class along with
    // the content. That lets the load create the object without being told its type.
    const std::vector<BYTE> bytes = geometry_test::storeBytes([&](CArchive& ar) { ar << static_cast<CObject*>(&points); });
    CObject* loaded = nullptr;
    geometry_test::loadBytes(bytes, [&](CArchive& ar) { ar >> loaded; });
    ASSERT_NE(loaded, nullptr);
    // This check is what makes the static_cast below valid, since the archive hands back a plain
    // CObject pointer.
    ASSERT_TRUE(loaded->IsKindOf(RUNTIME_CLASS(C3DPointList)));
    C3DPointList* list = static_cast<C3DPointList*>(loaded);
    EXPECT_EQ(list->GetSize(), 2);
    EXPECT_EQ(*(*list)[1], *points[1]);
    // The archive allocated the object while loading, and the caller owns it.
    delete loaded;
}

}  // namespace
