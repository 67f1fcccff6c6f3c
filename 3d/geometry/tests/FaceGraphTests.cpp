// Face graphs: the neighbourhood queries on the two-triangle mesh (0, 1, 2), (2, 1, 3), a
// quad and a fan, border edges and border faces of grids, lazy rebuilds after changes, and
// the in-place edits of edge contraction.
#include <gtest/gtest.h>

#include <vector>

#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/tests/FaceFixtures.h"

namespace {

using geometry_test::Corners;
using geometry_test::Mesh;
using geometry_test::sorted;
using Ints = std::vector<int>;

// The two triangles (0, 1, 2) and (2, 1, 3) sharing the edge (1, 2), both graphs built.
struct TwoTriangles : Mesh {
    // The graphs are built from the faces as they are at this moment, so this has to come after
    // Mesh has filled them. Point queries read the first graph and edge queries the second; a test
    // that uses both needs both.
    TwoTriangles() : Mesh(4, {{0, 1, 2}, {2, 1, 3}}) {
        faces.InitPointToFaceGraph(&info);
        faces.InitEdgeToFaceGraph(&info);
    }
};

// A grid of w x h squares, each cut into two triangles; points row by row.
std::vector<Corners> gridTriangles(int w, int h) {
    // Needs (w + 1) * (h + 1) points in the mesh that takes the table.
    std::vector<Corners> table;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The upper left point of the square; a row holds w + 1 points. For w = 2, x = 1, y =
            // 0 this gives p = 1 and the triangles (1, 2, 5) and (1, 5, 4), which share the
            // diagonal (1, 5).
            const int p = y * (w + 1) + x;
            table.push_back({p, p + 1, p + w + 2});
            table.push_back({p, p + w + 2, p + w + 1});
        }
    return table;
}

TEST(FaceGraph, FacesAroundPointsAndEdges) {
    TwoTriangles mesh;
    struct Case {
        int a, b;
        Ints faces;
    };
    // (1, 2) and (2, 1) must give the same faces, as an edge has no direction. Points 0 and 3 both
    // exist, but no face joins them, so the answer is empty.
    const Case edges[] = {{1, 2, {0, 1}}, {2, 1, {0, 1}}, {0, 1, {0}}, {1, 3, {1}}, {0, 3, {}}};
    for (const Case& c : edges) {
        int n = 0;
        const int* faces = mesh.faces.GetFacesConnectedToEdge(C3DEdge(c.a, c.b), n);
        EXPECT_EQ(sorted(faces, n), c.faces) << c.a << "-" << c.b;
    }
    const Ints around[] = {{0}, {0, 1}, {0, 1}, {1}};
    for (int p = 0; p < 4; ++p) {
        int n = 0;
        const int* faces = mesh.faces.GetFacesConnectedToPoint(p, n);
        // Compared unsorted, and the range is built straight from the pointer, so a null answer is
        // not tolerated here. The edge loop above goes through sorted, which accepts null.
        EXPECT_EQ(Ints(faces, faces + n), around[p]) << p;  // in increasing face order
    }
    // Starts at 7 to show that a failed lookup also resets the count.
    int n = 7;
    EXPECT_EQ(mesh.faces.GetFacesConnectedToPoint(4, n), nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(mesh.faces.GetFacesConnectedToPoint(-1, n), nullptr);
}

TEST(FaceGraph, CombiningTheFacesOfTwoPoints) {
    TwoTriangles mesh;
    struct Case {
        int a, b;
        _ConnectionInfoType type;
        Ints faces;
    };
    // The faces are {0} at point 0, {0, 1} at 1 and 2, and {1} at 3. For points 0 and 2 the
    // exclusive form leaves {1}, since face 0 is at both. A type outside the enumeration, here 9,
    // gives an empty result.
    const Case cases[] = {
        {0, 3, CONNECTION_UNION, {0, 1}},       {0, 3, CONNECTION_BOTH, {}},
        {1, 2, CONNECTION_BOTH, {0, 1}},        {1, 3, CONNECTION_FIRST_ONLY, {0}},
        {1, 3, CONNECTION_SECOND_ONLY, {}},     {0, 1, CONNECTION_SECOND_ONLY, {1}},
        {0, 3, CONNECTION_EXCLUSIVE, {0, 1}},   {1, 2, CONNECTION_EXCLUSIVE, {}},
        {0, 2, CONNECTION_EXCLUSIVE, {1}},      {0, 3, _ConnectionInfoType(9), {}},
    };
    // One helper serves all cases, so anything left over from an earlier query would show up in a
    // later one.
    CFaceGraphHelper helper;
    for (const Case& c : cases) {
        CHashTable<int> out;
        EXPECT_EQ(mesh.faces.GetFacesConnectedToPoints(out, c.a, c.b, c.type), int(c.faces.size()))
            << c.a << c.b << c.type;
        EXPECT_EQ(sorted(out), c.faces) << c.a << c.b << c.type;
        int n = -1;
        const int* array = mesh.faces.GetFacesConnectedToPoints(helper, c.a, c.b, c.type, n);
        EXPECT_EQ(sorted(array, n), c.faces) << c.a << c.b << c.type;
        // The array form reports an empty result as a null pointer, so callers must look at the
        // count before reading.
        EXPECT_EQ(array == nullptr, n == 0);
    }
    // The set form adds to what the caller's set already holds.
    CHashTable<int> out;
    out.Insert(42);
    // Point 0 has one face, and with the 42 already there the set holds two. The returned count is
    // the size of the whole set, not the number of faces added.
    EXPECT_EQ(mesh.faces.GetFacesConnectedToPoints(out, 0, 0, CONNECTION_BOTH), 2);
}

TEST(FaceGraph, PointNeighbourhoods) {
    Mesh quad(4, {{0, 1, 2, 3}});
    // Point neighbourhoods work from the point graph; the quad gets no edge graph.
    quad.faces.InitPointToFaceGraph(&quad.info);
    TwoTriangles two;
    struct Case {
        CFaceList* faces;
        int point;
        _ConnectionInfoType type;
        Ints points;
    };
    // The types do not combine two sets here. In the quad, BOTH gives point 0 the ends of its
    // sides, {1, 3}; UNION and EXCLUSIVE give the corner across, {2}; FIRST_ONLY gives all three.
    // In a triangle each other corner is a side neighbour, so UNION is empty and BOTH equals
    // FIRST_ONLY.
    const Case cases[] = {
        {&two.faces, 1, CONNECTION_BOTH, {0, 2, 3}},
        {&two.faces, 1, CONNECTION_FIRST_ONLY, {0, 2, 3}},
        {&two.faces, 1, CONNECTION_UNION, {}},
        {&two.faces, 0, CONNECTION_BOTH, {1, 2}},
        {&quad.faces, 0, CONNECTION_UNION, {2}},
        {&quad.faces, 0, CONNECTION_EXCLUSIVE, {2}},
        {&quad.faces, 0, CONNECTION_BOTH, {1, 3}},
        {&quad.faces, 0, CONNECTION_FIRST_ONLY, {1, 2, 3}},
    };
    CFaceGraphHelper helper;
    for (const Case& c : cases) {
        int n = -1;
        const int* points = c.faces->GetPointsNeighbourg(helper, c.point, n, c.type);
        EXPECT_EQ(sorted(points, n), c.points) << c.point << " " << c.type;
    }
    EXPECT_TRUE(two.faces.IsPointNeighbourg(helper, 1, 3));
    EXPECT_FALSE(two.faces.IsPointNeighbourg(helper, 0, 3));
    // A point is not its own neighbour, although the faces around it do name it.
    EXPECT_FALSE(two.faces.IsPointNeighbourg(helper, 1, 1));
}

TEST(FaceGraph, PointsAroundPointsAndEdges) {
    TwoTriangles mesh;
    CFaceGraphHelper helper;
    int n = -1;
    // A last argument of 1 leaves out the two ends of the edge, and 0 keeps them. Both faces at
    // (1, 2) contribute, which gives 0 and 3 as the points opposite.
    const int* points = mesh.faces.GetPointsConnectedToEdge(helper, 1, 2, n, 1);
    EXPECT_EQ(sorted(points, n), (Ints{0, 3}));
    points = mesh.faces.GetPointsConnectedToEdge(helper, 1, 2, n, 0);
    EXPECT_EQ(sorted(points, n), (Ints{0, 1, 2, 3}));
    // An edge needs two different ends, and a face that holds them both; (2, 2) fails the first
    // condition and (0, 3) the second.
    EXPECT_EQ(mesh.faces.GetPointsConnectedToEdge(helper, 2, 2, n, 0), nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(mesh.faces.GetPointsConnectedToEdge(helper, 0, 3, n, 0), nullptr);

    // Side neighbours: of 0 {1, 2}, of 3 {1, 2}.
    CHashTable<int> out;
    EXPECT_EQ(mesh.faces.GetPointsConnectedToPoints(out, 0, 3, CONNECTION_BOTH), 2);
    EXPECT_EQ(sorted(out), (Ints{1, 2}));
    // Point 1 has the side neighbours {0, 2, 3} and point 0 has {1, 2}. What is left is {0, 3}:
    // point 0 stays in the answer although it is one of the two points asked about.
    points = mesh.faces.GetPointsConnectedToPoints(helper, 0, 1, CONNECTION_SECOND_ONLY, n);
    EXPECT_EQ(sorted(points, n), (Ints{0, 3}));
    // The mesh has no points 7 and 8. The result is 0 even though the same set was filled by the
    // call before, so here the count does not stand for earlier members.
    EXPECT_EQ(mesh.faces.GetPointsConnectedToPoints(out, 7, 8, CONNECTION_UNION), 0);
}

TEST(FaceGraph, FacesAroundAFace) {
    Mesh mesh(5, {{0, 1, 2}, {2, 1, 3}, {3, 4, 2}});
    mesh.faces.InitPointToFaceGraph(&mesh.info);
    CHashTable<int> out;
    // BOTH takes faces that share a side, and the face itself counts as one of them. Face 2 meets
    // face 0 at point 2 alone, so it is missing here and appears under UNION, where one common
    // corner is enough.
    EXPECT_EQ(mesh.faces.GetFacesNeighbourg(out, 0, CONNECTION_BOTH), 2);
    EXPECT_EQ(sorted(out), (Ints{0, 1}));
    CFaceGraphHelper helper;
    int n = 0;
    const int* faces = mesh.faces.GetFacesNeighbourg(helper, 0, CONNECTION_UNION, n);
    EXPECT_EQ(sorted(faces, n), (Ints{0, 1, 2}));
    faces = mesh.faces.GetFacesNeighbourg(helper, 2, CONNECTION_BOTH, n);
    EXPECT_EQ(sorted(faces, n), (Ints{1, 2}));
    // This query has no meaning for EXCLUSIVE and answers null, as it does for face 5, which is
    // past the end of the list.
    EXPECT_EQ(mesh.faces.GetFacesNeighbourg(helper, 0, CONNECTION_EXCLUSIVE, n), nullptr);
    EXPECT_EQ(mesh.faces.GetFacesNeighbourg(helper, 5, CONNECTION_UNION, n), nullptr);
}

TEST(FaceGraph, FacesAcrossTheSidesOfAnEdgesTriangles) {
    // Around the edge (0, 1): face 0 (0, 1, 2) and face 1 (1, 0, 3); across (0, 2) lies
    // face 2, across (1, 2) face 3, across (0, 3) face 4.
    Mesh mesh(6, {{0, 1, 2}, {1, 0, 3}, {0, 2, 4}, {2, 1, 5}, {3, 0, 4}});
    mesh.faces.InitPointToFaceGraph(&mesh.info);
    CFaceGraphHelper helper;
    CFaceList::EdgeGraph out;
    struct Case {
        UINT flags;
        int edges;
        std::vector<std::pair<C3DEdge, Ints>> expected;
    };
    // The type is read as bits: 1 takes the sides at the first end, 2 those at the second, and 4
    // drops the faces that hold the edge itself. So (0, 2) gives {0, 2} without the 4 and {2} with
    // it. A side left with no faces is not counted, which is why 2 | 4 reports one edge.
    const Case cases[] = {
        {1 | 4, 2, {{C3DEdge(0, 2), {2}}, {C3DEdge(0, 3), {4}}}},
        {2 | 4, 1, {{C3DEdge(1, 2), {3}}, {C3DEdge(1, 3), {}}}},  // (1, 3) has only edge faces
        {1, 2, {{C3DEdge(0, 2), {0, 2}}, {C3DEdge(0, 3), {1, 4}}}},
        {1 | 2 | 4, 3, {{C3DEdge(0, 2), {2}}, {C3DEdge(1, 2), {3}}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mesh.faces.GetFacesByOppositeEdges(helper, 0, 1, _ConnectionInfoType(c.flags), out), c.edges)
            << c.flags;
        for (const auto& [edge, faces] : c.expected) {
            int n = 0;
            const int* found = out.GetData(edge, n);
            EXPECT_EQ(sorted(found, n), faces) << c.flags << " " << edge.a << "-" << edge.b;
        }
    }
    // No face holds both 2 and 3. The map was filled by the cases above and must come back empty,
    // not stale.
    EXPECT_EQ(mesh.faces.GetFacesByOppositeEdges(helper, 2, 3, _ConnectionInfoType(3), out), 0);
    EXPECT_EQ(out.GetCount(), 0u);
}

TEST(FaceGraph, BorderEdgesOfFaceSets) {
    TwoTriangles mesh;
    CHashTable<int> both;
    both.Insert(0);
    both.Insert(1);
    CFaceList::EdgeGraph border;
    mesh.faces.GetEdgesOnBorder(border, both);
    // The two faces have five different edges, and the shared one, (1, 2), drops out. An edge is
    // on the border when one face of the set owns it.
    EXPECT_EQ(border.GetCount(), 4u);
    int n = 0;
    EXPECT_EQ(border.GetData(C3DEdge(1, 2), n), nullptr);
    const std::pair<C3DEdge, int> outer[] = {
        {C3DEdge(0, 1), 0}, {C3DEdge(0, 2), 0}, {C3DEdge(1, 3), 1}, {C3DEdge(2, 3), 1}};
    for (const auto& [edge, face] : outer) {
        const int* faces = border.GetData(edge, n);
        ASSERT_EQ(n, 1);
        EXPECT_EQ(faces[0], face);
    }

    // Grids: the border of all faces runs around the outside, 2 (w + h) edges.
    for (const auto& [w, h] : {std::pair{1, 1}, std::pair{4, 3}, std::pair{10, 10}}) {
        Mesh grid((w + 1) * (h + 1), gridTriangles(w, h));
        CHashTable<int> all;
        for (int f = 0; f < grid.faces.GetSize(); ++f) all.Insert(f);
        // No graph has been built for this grid yet, so the border comes from the set and the
        // corners alone. The same map is passed for each grid and has to be cleared by the call
        // for the counts to hold.
        grid.faces.GetEdgesOnBorder(border, all);
        EXPECT_EQ(border.GetCount(), UINT(2 * (w + h))) << w << "x" << h;
        grid.faces.GetEdgesOnBorder(border, all);  // again, with the working map reused
        EXPECT_EQ(border.GetCount(), UINT(2 * (w + h))) << w << "x" << h;

        // Border faces: those owning an outer edge; two corner squares give one triangle
        // two outer edges, so a grid of w x h has 2 (w + h) - 2 of them.
        grid.faces.InitEdgeToFaceGraph(&grid.info);
        // Reads the edge graph, so that must be built first.
        grid.faces.SetBorderFacesStatus();
        int edgesWithOneFace = 0;
        for (UINT pos = grid.faces.GetEdgeGraph().GetFirst(); pos != 0xFFFFFFFFu;) {
            UINT slot = 0;
            // GetNext moves pos on and returns the slot through its second argument; leaving the
            // call out would loop forever.
            grid.faces.GetEdgeGraph().GetNext(pos, slot);
            if (grid.faces.GetEdgeGraph().GetValues().GetSlotSize(slot) == 1) ++edgesWithOneFace;
        }
        EXPECT_EQ(edgesWithOneFace, 2 * (w + h)) << w << "x" << h;
        // For 4 x 3 there are 14 outer edges and 12 border faces; for 1 x 1, 4 edges and 2 faces.
        EXPECT_EQ(grid.faces.GetNumberOfFaces(FACE_BORDER, 1), 2 * (w + h) - 2) << w << "x" << h;
    }
}

TEST(FaceGraph, BorderFacesOfTheTwoTriangles) {
    TwoTriangles mesh;
    mesh.faces.SetBorderFacesStatus();
    EXPECT_TRUE(mesh.faces.ElementAt(0)->IsFlagSet(FACE_BORDER));
    EXPECT_TRUE(mesh.faces.ElementAt(1)->IsFlagSet(FACE_BORDER));
}

TEST(FaceGraph, ConnectivityAndIsolation) {
    Mesh mesh(7, {{0, 1, 2}, {2, 1, 3}, {4, 5, 6}});
    CHashTable<int> joined, apart, empty;
    joined.Insert(0);
    joined.Insert(1);
    apart.Insert(0);
    apart.Insert(2);
    // The order matters: this call builds the point graph, and the isolation and edge queries
    // below rely on it. Without a graph IsIsolatedFace answers 1 for any face tested, as the last
    // test in this file shows.
    EXPECT_EQ(mesh.faces.AreFacesConnected(&mesh.info, joined), 1);  // builds the graph
    EXPECT_TRUE(mesh.faces.IsPointToFaceGraphBuilt());
    EXPECT_EQ(mesh.faces.AreFacesConnected(&mesh.info, apart), 0);
    EXPECT_EQ(mesh.faces.AreFacesConnected(&mesh.info, empty), 0);
    EXPECT_EQ(mesh.faces.IsIsolatedFace(2), 1);
    EXPECT_EQ(mesh.faces.IsIsolatedFace(0), 0);
    EXPECT_EQ(mesh.faces.DoesEdgeExists(C3DEdge(1, 2)), 1);
    EXPECT_EQ(mesh.faces.DoesEdgeExists(C3DEdge(0, 3)), 0);
    // The second argument limits the search to one face. Edge (1, 3) belongs to face 1, so asking
    // face 0 fails.
    EXPECT_EQ(mesh.faces.DoesEdgeExists(C3DEdge(1, 3), 0), 0);
    EXPECT_EQ(mesh.faces.DoesEdgeExists(C3DEdge(1, 3), 1), 1);
    EXPECT_EQ(mesh.faces.DoesEdgeExists(C3DEdge(9, 10)), 0);
}

TEST(FaceGraph, BuildSkipsInvalidFacesAndCornersOutsideThePoints) {
    Mesh mesh(3, {{0, 1, 2}, {0, 2, 1}, {1, 2, 7}, {1, 1, 2}});
    // Face 1 has the corners of face 0 in another order, so if the flag were ignored it would turn
    // up in the lists for point 1 and edge (1, 2).
    mesh.faces.ElementAt(1)->SetFlag(FACE_CHANNEL_INVALID, 1);
    mesh.faces.InitPointToFaceGraph(&mesh.info);
    mesh.faces.InitEdgeToFaceGraph(&mesh.info);
    EXPECT_EQ(mesh.faces.GetPointToFaceStore().GetSlotCount(), 3u);
    int n = 0;
    const int* faces = mesh.faces.GetFacesConnectedToPoint(1, n);
    EXPECT_EQ(Ints(faces, faces + n), (Ints{0, 2, 3, 3}));  // listed once per corner naming it
    faces = mesh.faces.GetFacesConnectedToEdge(C3DEdge(2, 7), n);
    EXPECT_EQ(Ints(faces, faces + n), Ints{2});  // the edge graph knows nothing of points
    faces = mesh.faces.GetFacesConnectedToEdge(C3DEdge(1, 2), n);
    EXPECT_EQ(Ints(faces, faces + n), (Ints{0, 2, 3, 3}));  // (1, 2) and (2, 1) of face 3
    // The doubled corner of face 3 gives a side from 1 to 1, and the edge graph keeps it like any
    // other side.
    EXPECT_EQ(mesh.faces.GetFacesConnectedToEdge(C3DEdge(1, 1), n)[0], 3);
}

TEST(FaceGraph, ChangedFacesAreRebuiltOnTheNextRequest) {
    TwoTriangles mesh;
    // Changing corners does not mark the list as changed; the caller has to set FACELIST_CHANGED,
    // or the queries go on answering from the old graph.
    mesh.faces.ElementAt(1)->SetTriangle(2, 1, 0);
    int n = 0;
    mesh.faces.GetFacesConnectedToPoint(3, n);
    EXPECT_EQ(n, 1);  // not flagged changed: still the old graph
    mesh.faces.SetFlag(FACELIST_CHANGED, 1);
    mesh.faces.InitPointToFaceGraph(&mesh.info);
    EXPECT_FALSE(mesh.faces.IsFlagSet(FACELIST_CHANGED));
    mesh.faces.GetFacesConnectedToPoint(3, n);
    EXPECT_EQ(n, 0);
    // The edge graph was rebuilt by the same update.
    mesh.faces.GetFacesConnectedToEdge(C3DEdge(0, 1), n);
    // Face 1 is now (2, 1, 0), so both faces have the side between 0 and 1.
    EXPECT_EQ(n, 2);

    mesh.faces.DeleteEdgeToFaceGraph();
    // A deleted graph is not rebuilt by a query; the lookup just finds nothing.
    EXPECT_EQ(mesh.faces.GetFacesConnectedToEdge(C3DEdge(0, 1), n), nullptr);
    mesh.faces.DeletePointToFaceGraph();
    EXPECT_EQ(mesh.faces.GetFacesConnectedToPoint(0, n), nullptr);
}

TEST(FaceGraph, ContractionEditsTheGraphInPlace) {
    TwoTriangles mesh;
    // Cleared first so that the check near the end can show that editing in place does not ask for
    // a rebuild.
    mesh.faces.SetFlag(FACELIST_CHANGED, 0);
    // The faces of 3 move to 2 and point 3 is left empty. Face 1 was at both points and must be
    // listed once afterwards.
    mesh.faces.GraphMergePointConnectivity(3, 2);
    int n = 0;
    EXPECT_EQ(mesh.faces.GetFacesConnectedToPoint(3, n), nullptr);
    const int* faces = mesh.faces.GetFacesConnectedToPoint(2, n);
    EXPECT_EQ(sorted(faces, n), (Ints{0, 1}));

    // Face 1 goes: point 3 (already empty) is skipped, 1 and 2 keep face 0.
    EXPECT_EQ(mesh.faces.GraphRemoveFaceReference(1), 0);
    faces = mesh.faces.GetFacesConnectedToPoint(1, n);
    EXPECT_EQ(Ints(faces, faces + n), Ints{0});
    // The return value counts the points left without a face by this removal: 0, 1 and 2 lose
    // their last one. Point 3 was empty before and is not counted.
    EXPECT_EQ(mesh.faces.GraphRemoveFaceReference(0), 3);
    EXPECT_FALSE(mesh.faces.IsFlagSet(FACELIST_CHANGED));
    EXPECT_TRUE(mesh.faces.IsPointToFaceGraphBuilt());

    mesh.faces.GraphMergePointConnectivity(1, 1);  // onto itself: nothing
    mesh.faces.GraphMergePointConnectivity(0, 40);  // no such point: nothing
}

TEST(FaceGraph, EmptyListAndUnbuiltGraphsAnswerEmpty) {
    Mesh mesh(3, {});
    mesh.faces.InitPointToFaceGraph(&mesh.info);
    mesh.faces.InitEdgeToFaceGraph(&mesh.info);
    // An empty mesh still counts as built, so built does not mean that there is anything to find.
    EXPECT_TRUE(mesh.faces.IsPointToFaceGraphBuilt());
    int n = 0;
    EXPECT_EQ(mesh.faces.GetFacesConnectedToPoint(0, n), nullptr);

    Mesh unbuilt(4, {{0, 1, 2}});
    CFaceGraphHelper helper;
    // Queries do not build a graph on demand; they answer as if there were no neighbours.
    EXPECT_EQ(unbuilt.faces.GetPointsNeighbourg(helper, 0, n, CONNECTION_BOTH), nullptr);
    EXPECT_EQ(unbuilt.faces.GetFacesConnectedToEdge(C3DEdge(0, 1), n), nullptr);
    EXPECT_EQ(unbuilt.faces.IsIsolatedFace(0), 1);

    // Without a point list the graph covers every point a corner names.
    C3DFaceList alone;
    geometry_test::buildFaces(alone, {{0, 5, 2}});
    alone.InitPointToFaceGraph(nullptr);
    // The highest corner is 5, so there are slots 0 to 5, including 1, 3 and 4, which no face
    // names.
    EXPECT_EQ(alone.GetPointToFaceStore().GetSlotCount(), 6u);
}

}  // namespace
