// Points with quadrics and their list: copies that carry (or keep) the quadric, the quadric
// of a point from the faces around it, and the archive record, which holds no quadric.
#include <gtest/gtest.h>

#include <vector>

#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/GeomInfo.h"
#include "3d/geometry/tests/ArchiveBytes.h"
#include "engine/simplify/ExtPointList.h"
#include "tools/foundation/CustomData.h"

using geometry_test::Bytes;

namespace {

CSymMatrix diagonal(double xx, double yy, double zz, double ww) {
    CSymMatrix q(1);
    q[0] = xx;
    q[4] = yy;
    q[7] = zz;
    q[9] = ww;
    return q;
}

struct Mesh {
    CExtPointList points;
    C3DFaceList faces;

    Mesh(const std::vector<C3DPoint>& at, const std::vector<std::vector<int>>& triangles) {
        points.SetSize(int(at.size()));
        for (size_t i = 0; i < at.size(); ++i) *points[int(i)] = C3DVector(at[i].x, at[i].y, at[i].z);
        faces.SetSize(int(triangles.size()), 3);
        for (size_t i = 0; i < triangles.size(); ++i)
            faces[int(i)]->SetTriangle(triangles[i][0], triangles[i][1], triangles[i][2]);
        CGeomInfo info(&faces, &points);
        faces.InitPointToFaceGraph(&info);
    }
};

}  // namespace

TEST(ExtPoint, CopiesCarryTheQuadricButCPtAssignmentKeepsIt) {
    C3DExtPoint source(1.0f, 2.0f, 3.0f);
    source.SetFlags(POINT_BORDER, 1);
    source.GetQuadric() = diagonal(1, 2, 3, 4);

    const C3DExtPoint constructed(source);
    EXPECT_TRUE(constructed.GetQuadric() == source.GetQuadric());
    EXPECT_EQ(constructed, source);

    C3DExtPoint assigned;
    assigned = source;
    EXPECT_TRUE(assigned.GetQuadric() == source.GetQuadric());
    EXPECT_EQ(assigned.GetFlags(), UINT(POINT_BORDER));

    // Through the virtual assignment of the point base only the point part moves.
    C3DExtPoint target(9.0f, 9.0f, 9.0f);
    target.GetQuadric() = diagonal(7, 7, 7, 7);
    C3DPoint plain(4.0f, 5.0f, 6.0f);
    plain.SetFlags(POINT_SELECTED, 1);
    CPt& base = target;
    base = static_cast<const CPt&>(plain);
    EXPECT_EQ(target, C3DPoint(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(target.GetFlags(), UINT(POINT_SELECTED));
    EXPECT_TRUE(target.GetQuadric() == diagonal(7, 7, 7, 7));
    // Even from another point with a quadric.
    base = static_cast<const CPt&>(source);
    EXPECT_TRUE(target.GetQuadric() == diagonal(7, 7, 7, 7));

    // Comparisons ignore the quadric.
    C3DExtPoint same(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(same, source);
}

TEST(ExtPoint, QuadricIsTheSumOfThePlanesAroundThePoint) {
    // A corner of the unit cube: faces in the planes z = 0, x = 0 and y = 0; point 4 is used
    // by no face; face 3 is degenerate and face 4 names a point the list does not have.
    Mesh mesh({{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {5.0f, 5.0f, 5.0f}},
              {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 1, 2}, {0, 1, 99}});
    mesh.points[4]->GetQuadric() = diagonal(3, 3, 3, 3);
    for (int i = 0; i < 5; ++i) mesh.points[i]->ComputeQuadric(i, mesh.faces, mesh.points);

    struct Case { int point; CSymMatrix quadric; };
    const Case cases[] = {
        {0, diagonal(1, 1, 1, 0)},  // x², y² and z²
        {1, diagonal(0, 1, 1, 0)},  // faces 0 and 2 (and the degenerate face, adding nothing)
        {2, diagonal(1, 0, 1, 0)},
        {3, diagonal(1, 1, 0, 0)},
        {4, diagonal(3, 3, 3, 3)},  // no face: the old quadric stays
    };
    for (const Case& c : cases) {
        const CSymMatrix& q = mesh.points[c.point]->GetQuadric();
        for (int i = 0; i < 10; ++i) EXPECT_EQ(q[i], c.quadric[i]) << "point " << c.point << " value " << i;
    }
    // The error of point 0 at (2, 3, 4) is its squared distance to the three planes.
    EXPECT_EQ(mesh.points[0]->GetQuadric().Evaluate(2.0, 3.0, 4.0), 29.0);
}

TEST(ExtPointList, ElementsCopyWithTheirQuadrics) {
    CExtPointList points;
    points.SetSize(3);
    EXPECT_EQ(points.GetSizeOfElement(), UINT(sizeof(C3DExtPoint)));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(points[i]->GetQuadric() == CSymMatrix(1)) << i;
    EXPECT_EQ(points[3], nullptr);
    EXPECT_EQ(points.ElementAt(-1), nullptr);
    EXPECT_EQ(points.GetNext(points.GetFirst()), points[1]);

    *points[0] = C3DVector(1.0f, 2.0f, 3.0f);
    points[0]->GetQuadric() = diagonal(1, 2, 3, 4);
    points[0]->GetCustomData(1)->SetUInt('POOI', 7);
    points.CopyElement(points[2], points[0]);
    EXPECT_EQ(*points[2], C3DPoint(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(points[2]->GetQuadric() == diagonal(1, 2, 3, 4));
    unsigned int index = 0;
    ASSERT_NE(points[2]->GetCustomData(0), nullptr);
    points[2]->GetCustomData(0)->GetUInt('POOI', index, 0);
    EXPECT_EQ(index, 7u);

    CExtPointList copy;
    copy = points;
    ASSERT_EQ(copy.GetSize(), 3);
    EXPECT_TRUE(copy[0]->GetQuadric() == diagonal(1, 2, 3, 4));
    EXPECT_EQ(*copy[0], *points[0]);

    // Points of a plain list come in through the point assignment: cleared quadrics.
    C3DPointList plain;
    plain.SetSize(1);
    *plain[0] = C3DVector(8.0f, 8.0f, 8.0f);
    copy = static_cast<const CPointList&>(plain);
    ASSERT_EQ(copy.GetSize(), 1);
    EXPECT_EQ(*copy[0], C3DPoint(8.0f, 8.0f, 8.0f));
    EXPECT_TRUE(copy[0]->GetQuadric() == CSymMatrix(1));
}

TEST(ExtPointList, IsARegisteredSerialClass) {
    CRuntimeClass* found = CRuntimeClass::FromName("CExtPointList");
    ASSERT_EQ(found, RUNTIME_CLASS(CExtPointList));
    EXPECT_EQ(found->m_wSchema, 1u);
    EXPECT_TRUE(found->IsDerivedFrom(RUNTIME_CLASS(C3DPointList)));
    CObject* made = CRuntimeClass::CreateObject("CExtPointList");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CExtPointList)));
    delete made;
}

namespace {

// Two points as a point list stores them: count, element size, growth step, then flags and
// coordinates of each point; no quadric.
Bytes extPointListImage() {
    Bytes b;
    b.u16(2).u32(128).i32(0);
    b.u32(POINT_BORDER).f32(1.0f).f32(2.0f).f32(3.0f);
    b.u32(POINT_OPTIMIZABLE).f32(-4.0f).f32(0.5f).f32(6.0f);
    return b;
}

Bytes ascii(const char* text) {
    Bytes b;
    for (const char* c = text; *c; ++c) b.vec().push_back(BYTE(*c));
    return b;
}

std::vector<BYTE> joined(const Bytes& a, const Bytes& b) {
    std::vector<BYTE> all = a.vec();
    all.insert(all.end(), b.vec().begin(), b.vec().end());
    return all;
}

}  // namespace

TEST(ExtPointList, ArchiveHoldsPointsWithoutQuadrics) {
    CExtPointList points;
    points.SetSize(2);
    *points[0] = C3DVector(1.0f, 2.0f, 3.0f);
    points[0]->SetFlags(POINT_BORDER, 1);
    points[0]->GetQuadric() = diagonal(1, 2, 3, 4);
    *points[1] = C3DVector(-4.0f, 0.5f, 6.0f);
    points[1]->SetFlags(POINT_OPTIMIZABLE, 1);
    EXPECT_EQ(geometry_test::storeBytes([&](CArchive& ar) { points.Serialize(ar); }), extPointListImage().vec());

    CExtPointList loaded;
    loaded.SetSize(5);
    loaded[0]->GetQuadric() = diagonal(9, 9, 9, 9);
    geometry_test::loadBytes(extPointListImage().vec(), [&](CArchive& ar) { loaded.Serialize(ar); });
    ASSERT_EQ(loaded.GetSize(), 2);
    EXPECT_EQ(*loaded[0], C3DPoint(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(loaded[0]->GetFlags(), UINT(POINT_BORDER));
    EXPECT_EQ(*loaded[1], C3DPoint(-4.0f, 0.5f, 6.0f));
    EXPECT_EQ(loaded[1]->GetFlags(), UINT(POINT_OPTIMIZABLE));
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(loaded[i]->GetQuadric() == CSymMatrix(1)) << i;

    // Named by its class, the list comes back as a CExtPointList: a new class record (tag,
    // schema 1, name), then the record.
    Bytes header;
    header.u16(0xFFFF).u16(1).u16(13);
    const std::vector<BYTE> named = joined(header, ascii("CExtPointList"));
    Bytes object;
    object.vec() = named;
    const std::vector<BYTE> image = joined(object, extPointListImage());
    EXPECT_EQ(geometry_test::storeBytes([&](CArchive& ar) { ar << static_cast<CObject*>(&points); }), image);
    CObject* read = nullptr;
    geometry_test::loadBytes(image, [&](CArchive& ar) { ar >> read; });
    ASSERT_NE(read, nullptr);
    ASSERT_TRUE(read->IsKindOf(RUNTIME_CLASS(CExtPointList)));
    auto* list = static_cast<CExtPointList*>(read);
    ASSERT_EQ(list->GetSize(), 2);
    EXPECT_EQ(*(*list)[1], C3DPoint(-4.0f, 0.5f, 6.0f));
    delete read;
}

TEST(ExtPointList, TruncatedOrDamagedArchivesLeaveAnEmptyList) {
    Bytes hugeCount;
    hugeCount.u16(0xFFFF).u32(0x7FFFFFF0).u32(128).i32(0);
    Bytes countPastTheData;
    countPastTheData.u16(3).u32(128).i32(0).u32(0).f32(1.0f).f32(2.0f).f32(3.0f);
    struct Case { const char* name; std::vector<BYTE> bytes; };
    const Case cases[] = {
        {"cut inside a point", extPointListImage().cut(3)},
        {"cut inside the header", extPointListImage().cut(33)},
        {"count of two billion", hugeCount.vec()},
        {"count beyond the points present", countPastTheData.vec()},
    };
    for (const Case& c : cases) {
        CExtPointList points;
        points.SetSize(3);
        const int cause = geometry_test::loadError(c.bytes, [&](CArchive& ar) { points.Serialize(ar); });
        EXPECT_EQ(cause, CArchiveException::endOfFile) << c.name;
        EXPECT_EQ(points.GetSize(), 0) << c.name;
    }
}
