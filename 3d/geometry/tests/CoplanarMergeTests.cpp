// Coplanar merging: flat patches of one material become single polygons whose channel
// faces follow; patches that are not one simple loop, other materials and frontiers keep
// their faces; progress is reported on the stack with the library's texts and a cancel
// leaves an empty destination.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <random>
#include <utility>
#include <vector>

#include "3d/geometry/AssociationMap.h"
#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/Edge.h"
#include "3d/geometry/FaceGraph.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/GeomInfo.h"
#include "3d/geometry/PointList.h"
#include "3d/geometry/UVWChannel.h"
#include "3d/geometry/tests/ChannelFixtures.h"
#include "3d/geometry/tests/FaceFixtures.h"
#include "3d/geometry/tests/NormalFixtures.h"
#include "3d/scene/BaseObject.h"
#include "platform/core/Language.h"
#include "tools/foundation/Progress.h"

namespace {

using geometry_test::Corners;
using geometry_test::cornersOf;
using geometry_test::XYZ;

constexpr float kPi = 3.14159265f;

// A mesh with a destination face list and channel sets, as the scene object prepares them.
struct MergeMesh {
    MergeMesh(const std::vector<XYZ>& points, const std::vector<Corners>& faces) : solid(points, faces) {
        solid.info.SetFaceList(&solid.faces, &destination);
        solid.info.SetChannels(&solid.channels, &channels);
    }
    // Appends a channel to the source set and an empty twin of the same id to the destination.
    void addChannel(CChannel* channel) {
        solid.channels.AddChannel(channel);
        channels.AddChannel(channel->InitFrom(CHANNEL_COPY_KEEP_ID));
    }
    int Merge(float tolerance) { return solid.faces.MergeCoplanarFaces(&solid.info, tolerance); }

    geometry_test::Solid solid;
    C3DFaceList destination;
    CDependentChannels channels;
};

// A merged polygon may start at any of its corners, but its winding counts. With a = 0, 2, 8, 6
// and b = 8, 6, 0, 2, a shift of 2 matches the first half of a with the second half of b and the
// other way round. A reversed loop of three or more distinct corners does not match.
bool isRotationOf(const Corners& a, const Corners& b) {
    if (a.size() != b.size()) return false;
    for (size_t shift = 0; shift < a.size(); ++shift)
        if (std::equal(a.begin(), a.end() - std::ptrdiff_t(shift), b.begin() + std::ptrdiff_t(shift)) &&
            std::equal(a.end() - std::ptrdiff_t(shift), a.end(), b.begin()))
            return true;
    // The loop does not run for empty lists, which count as equal.
    return a.empty();
}

// Sorts the faces among themselves but leaves each face's corners as they are, so a copied face
// must still start at the same corner.
std::vector<Corners> sortedFaces(CFaceList& faces) {
    std::vector<Corners> out = geometry_test::allCorners(faces);
    std::sort(out.begin(), out.end());
    return out;
}

// The points come from the source info, because the destination faces index the same points.
XYZ normalOf(MergeMesh& mesh, int face) {
    C3DVector normal;
    mesh.destination.ElementAt(face)->GetNormal(&mesh.solid.info, normal);
    return geometry_test::xyz(normal);
}

TEST(CoplanarMerge, AFlatGridBecomesOneQuadOfItsCorners) {
    // Tolerance 0 must work too: the grid is exactly flat, so rounding in the normals must not
    // split it.
    for (float tolerance : {0.0f, 0.1f, 1.0f}) {
        MergeMesh mesh(geometry_test::gridPoints(2, 2), geometry_test::gridFaces(2, 2));
        for (int i = 0; i < 4; ++i) mesh.solid.faces.ElementAt(i)->SetMaterialID(6);
        ASSERT_EQ(mesh.Merge(tolerance), 1) << tolerance;
        ASSERT_EQ(mesh.destination.GetSize(), 1);
        // The border midpoints lie on straight lines: only the grid's corners stay, in the
        // grid's winding.
        EXPECT_TRUE(isRotationOf(cornersOf(mesh.destination.ElementAt(0)), {0, 2, 8, 6}))
            << ::testing::PrintToString(cornersOf(mesh.destination.ElementAt(0)));
        EXPECT_TRUE(geometry_test::near(normalOf(mesh, 0), {0, 0, 1}));
        EXPECT_EQ(mesh.destination.ElementAt(0)->GetMaterialID(), 6u);
        // The source is left as it was, points included.
        EXPECT_EQ(mesh.solid.faces.GetSize(), 4);
        EXPECT_EQ(mesh.solid.points.GetSize(), 9);
    }
}

// When a patch cannot be written as one polygon, its faces are copied unchanged, so the result
// equals the number of source faces.
TEST(CoplanarMerge, PatchesThatAreNotOneFlatLoopKeepTheirFaces) {
    struct Case {
        const char* what;
        std::vector<XYZ> points;
        std::vector<Corners> faces;
        std::vector<UINT> materials;
        float tolerance;
    };
    std::vector<Corners> ring = geometry_test::gridFaces(3, 3);
    ring.erase(ring.begin() + 4);  // the centre quad: a hole
    // Each case keeps its faces for its own reason. Materials are not mixed. At 90 degrees the six
    // sides join into a closed patch without a border, while at 80 no side joins its neighbour.
    // The ring has two border loops, one outside and one around the hole.
    const Case cases[] = {
        {"two materials", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}}, {1, 2}, 0.1f},
        {"a closed box at 90 degrees", geometry_test::cubePoints(), geometry_test::cubeFaces(), {}, kPi / 2},
        {"a box at 80 degrees", geometry_test::cubePoints(), geometry_test::cubeFaces(), {}, 80 * kPi / 180},
        {"a ring around a hole", geometry_test::gridPoints(3, 3), ring, {}, 0.1f},
    };
    for (const Case& c : cases) {
        MergeMesh mesh(c.points, c.faces);
        for (size_t i = 0; i < c.materials.size(); ++i) mesh.solid.faces.ElementAt(int(i))->SetMaterialID(c.materials[i]);
        EXPECT_EQ(mesh.Merge(c.tolerance), int(c.faces.size())) << c.what;
        // Compared after sorting, since faces are copied patch by patch and need not keep the
        // source order.
        EXPECT_EQ(sortedFaces(mesh.destination), sortedFaces(mesh.solid.faces)) << c.what;
    }
}

TEST(CoplanarMerge, InvalidFacesAreLeftOutAndConcavePatchesMerge) {
    MergeMesh mesh(geometry_test::gridPoints(2, 2), geometry_test::gridFaces(2, 2));
    mesh.solid.faces.ElementAt(3)->SetFlag(FACE_INVALID, 1);
    // The invalid face is neither merged nor copied, so the three remaining quads give a single
    // face.
    ASSERT_EQ(mesh.Merge(0.0f), 1);
    // The L of the three other quads: its reflex corner 4 stays, the midpoints 1 and 3 go.
    EXPECT_TRUE(isRotationOf(cornersOf(mesh.destination.ElementAt(0)), {0, 2, 5, 4, 7, 6}))
        << ::testing::PrintToString(cornersOf(mesh.destination.ElementAt(0)));
}

TEST(CoplanarMerge, ATextureSeamSplitsThePatchAndTheTextureFollows) {
    // Texture point v for point v of the left column's faces; the right column's faces use
    // v + 9 on the middle column of points (1, 4, 7), a seam down the grid.
    MergeMesh mesh(geometry_test::gridPoints(2, 2), geometry_test::gridFaces(2, 2));
    auto* uv = new CUVWChannel;
    std::vector<geometry_test::UVW> values;
    // 18 values leave room for a second number for each of the nine points, but only 10, 13 and 16
    // of the upper half are used.
    for (int v = 0; v < 18; ++v) values.push_back({float(v), 0.0f, 0.0f});
    auto textured = [](const Corners& c, bool right) {
        Corners out;
        // Points in the middle column have v % 3 == 1 in this grid of three points per row. The
        // right side turns 1, 4, 7 into 10, 13, 16, and the left side keeps them.
        for (int v : c) out.push_back(right && v % 3 == 1 ? v + 9 : v);
        return out;
    };
    const std::vector<Corners> grid = geometry_test::gridFaces(2, 2);
    geometry_test::fillUVW(*uv, values, {textured(grid[0], false), textured(grid[1], true), textured(grid[2], false),
                                         textured(grid[3], true)});
    mesh.addChannel(uv);

    // The quads are flat and share a material, so the differing texture values along the middle
    // column are what keeps the two halves apart.
    ASSERT_EQ(mesh.Merge(0.1f), 2);
    CUVWChannel* merged = static_cast<CUVWChannel*>(mesh.channels.GetChannelByIndex(0));
    ASSERT_EQ(merged->GetUVWFaceList()->GetSize(), 2);
    // The final clean keeps the texture points the two polygons use.
    EXPECT_EQ(merged->GetUVWPointList()->GetSize(), 8);
    for (int i = 0; i < 2; ++i) {
        const Corners corners = cornersOf(mesh.destination.ElementAt(i));
        // Point 2 lies on the right edge alone, which tells the polygons apart without relying on
        // their order.
        const bool right = std::find(corners.begin(), corners.end(), 2) != corners.end();
        EXPECT_TRUE(isRotationOf(corners, right ? Corners{1, 2, 8, 7} : Corners{0, 1, 7, 6}))
            << ::testing::PrintToString(corners);
        // Each corner has the texture point its side of the seam used (u is its old index).
        Corners used;
        for (int v : cornersOf(merged->GetUVWFaceList()->ElementAt(i))) used.push_back(int((*merged->GetUVWPointList())[v]->u));
        // For the right polygon with corners 1, 2, 8, 7 the expected texture values are 10, 2, 8,
        // 16. Comparing u and not the index is needed because the clean renumbers the values.
        EXPECT_EQ(used, textured(corners, right)) << i;
    }
}

// Records every call of the progress callback; answers `cancelAt` ask-cancel calls with 0
// and the next with 1 (never, with -1).
struct ProgressLog {
    std::vector<UINT> flags;
    CString title;
    CString message;
    int positions = 0;
    int asks = 0;
    int cancelAt = -1;
    int lastPosition = -1;

    // Static, so it can be registered as a plain function; the log travels in the data pointer.
    static int callback(UINT flags, const ProcessProgressInfo& info, void* data) {
        ProgressLog& log = *static_cast<ProgressLog*>(data);
        log.flags.push_back(flags);
        // The texts are taken from the call with flags 15, which the tests expect to come first.
        if (flags == 15) {
            log.title = info.title;
            log.message = info.message;
        }
        if (flags == PROGRESS_POSITION) {
            ++log.positions;
            log.lastPosition = info.position;
        }
        // The count rises with each question whatever the answer. With cancelAt 50, questions 0 to
        // 50 are asked and the last gets 1, so asks ends at 51.
        if (flags & PROGRESS_ASK_CANCEL) return log.asks++ == log.cancelAt ? 1 : 0;
        return 0;
    }
};

TEST(CoplanarMerge, ReportsProgressOnEveryFaceBeyondTheFirstPercent) {
    // 200 faces: faces 0 and 1 are at 0 %, the 198 others each report and ask.
    MergeMesh mesh(geometry_test::gridPoints(20, 10), geometry_test::gridFaces(20, 10));
    ProgressLog log;
    progressPushCallback(&ProgressLog::callback, &log);
    const int result = mesh.Merge(0.1f);
    // The pop reports whether the run was cancelled: 0 here, 1 in the cancel test. It also has to
    // come before the log goes out of scope, since the callback points to it.
    EXPECT_EQ(progressPopCallback(), 0);
    EXPECT_EQ(result, 1);
    ASSERT_FALSE(log.flags.empty());
    EXPECT_EQ(log.flags.front(), 15u);
    EXPECT_EQ(log.flags.back(), UINT(PROGRESS_END));
    EXPECT_EQ(log.title, CString(u"Merging..."));
    EXPECT_EQ(log.message, CString(u"Merging coplanar  faces"));
    EXPECT_EQ(log.positions, 198);
    EXPECT_EQ(log.asks, 198);
    // The last face is number 199, and 199 * 100 / 200 gives 99 in whole numbers.
    EXPECT_EQ(log.lastPosition, 99);
}

TEST(CoplanarMerge, TheProgressTextsFollowTheThreadLanguage) {
    MergeMesh mesh(geometry_test::gridPoints(2, 1), geometry_test::gridFaces(2, 1));
    ProgressLog log;
    // The language belongs to the thread and would carry over into later tests that expect English
    // texts. No assertion stands between the change and the restore, so a failed check cannot skip
    // the restore.
    const LANGID before = GetThreadUILanguage();
    SetThreadUILanguage(kLanguageFrench);
    progressPushCallback(&ProgressLog::callback, &log);
    mesh.Merge(0.1f);
    progressPopCallback();
    SetThreadUILanguage(before);
    EXPECT_EQ(log.title, CString(u"Fusion..."));
    EXPECT_EQ(log.message, CString(u"Fusion des  faces coplanaires"));
}

TEST(CoplanarMerge, ACancelEmptiesTheDestination) {
    MergeMesh mesh(geometry_test::gridPoints(20, 10), geometry_test::gridFaces(20, 10));
    ProgressLog log;
    log.cancelAt = 50;
    progressPushCallback(&ProgressLog::callback, &log);
    const int result = mesh.Merge(0.1f);
    EXPECT_EQ(progressPopCallback(), 1);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(mesh.destination.GetSize(), 0);
    EXPECT_EQ(log.asks, 51);
    // The end must be reported after a cancel as well, so that the progress display is closed.
    EXPECT_EQ(log.flags.back(), UINT(PROGRESS_END));
    EXPECT_EQ(mesh.solid.faces.GetSize(), 200);
}

TEST(CoplanarMerge, TheObjectSuppliesTheFaceNormals) {
    auto* points = new C3DPointList;
    auto* faces = new C3DFaceList;
    const std::vector<XYZ> grid = geometry_test::gridPoints(3, 1);
    points->SetSize(int(grid.size()));
    for (size_t i = 0; i < grid.size(); ++i) *(*points)[int(i)] = C3DPoint(grid[i][0], grid[i][1], grid[i][2]);
    geometry_test::buildFaces(*faces, geometry_test::gridFaces(3, 1), 4);
    C3DBaseObject object(points, faces);
    C3DFaceList destination;
    CDependentChannels channels;
    CGeomInfo info(&object);
    info.SetFaceList(faces, &destination);
    info.SetChannels(object.GetChannels(), &channels);
    EXPECT_EQ(faces->MergeCoplanarFaces(&info, 0.1f), 1);
    // The strip has points 0 to 3 in one row and 4 to 7 in the other; the inner points of both
    // rows lie on straight lines and go.
    EXPECT_TRUE(isRotationOf(cornersOf(destination.ElementAt(0)), {0, 3, 7, 4}));
    // After the merge the object's own channel set holds one face normal channel.
    EXPECT_EQ(object.GetChannels()->GetChannelsNumber(CHANNEL_FACE_NORMAL, 1), 1);
}

// The merge written plainly with the containers and graph queries it is specified on (no
// channels): the patch set, the border edges of the face graph, the border graph of sets
// and the neighbour test of the list. Its faces, in order and corner for corner, are what
// the merge must write.
int plainMerge(geometry_test::Solid& solid, C3DFaceList& destination, float tolerance) {
    C3DFaceList& source = solid.faces;
    CGeomInfo& info = solid.info;
    const int count = source.GetSize();
    // Starts with as many faces as the source. Each patch writes either its own faces or one
    // polygon, so out cannot run past the end.
    destination.SetSize(source, -1);
    // Both graphs must be in place before the edge and neighbour queries below.
    source.InitPointToFaceGraph(&info);
    source.InitEdgeToFaceGraph(&info);
    std::vector<C3DVector> normals(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) source.ElementAt(i)->GetNormal(&info, normals[size_t(i)]);
    // Two faces join when the cosine of the angle between their normals reaches this value. The
    // small allowance lets tolerance 0 accept parallel normals whose product rounds to slightly
    // under 1.
    const float threshold = std::cos(tolerance) - 1e-6f;
    CHashTable<unsigned int> done(101);
    CFaceGraphHelper helper;
    int out = 0;
    for (int i = 0; i < count; ++i) {
        if (source.ElementAt(i)->IsOneFlagSet(FACE_INVALID)) {
            // Marked as done, an invalid face can neither start a patch nor be drawn into one.
            done.Insert(UINT(i));
            continue;
        }
        if (done.IsFound(UINT(i))) continue;
        // Holds the patch members without repeats. Its iteration order is the order in which faces
        // are copied when the patch is refused, so it matters to the comparison.
        CHashTable<int> patch(101);
        std::deque<int> queue{i};
        patch.Insert(i);
        while (!queue.empty()) {
            const int f = queue.front();
            queue.pop_front();
            // Several neighbours may queue the same face before its turn; after the first visit
            // the repeats are skipped.
            if (done.IsFound(UINT(f))) continue;
            const Corners c = cornersOf(source.ElementAt(f));
            for (size_t k = 0; k < c.size(); ++k) {
                int n = 0;
                const int* faces = source.GetFacesConnectedToEdge(C3DEdge(c[k], c[(k + 1) % c.size()]), n);
                // The walk crosses edges with exactly two faces, which rules out open borders and
                // edges where three or more faces meet.
                if (n != 2) continue;
                const int g = faces[0] == f ? faces[1] : faces[0];
                if (done.IsFound(UINT(g)) || source.ElementAt(g)->GetMaterialID() != source.ElementAt(f)->GetMaterialID())
                    continue;
                // Compares neighbour with neighbour and not with the first face, so small bends
                // can add up: at tolerance 0.1, a strip turning 0.05 per face is still one patch.
                if (float(normals[size_t(f)] * normals[size_t(g)]) < threshold) continue;
                queue.push_back(g);
                patch.Insert(g);
            }
            done.Insert(UINT(f));
        }
        std::vector<int> members;
        for (UINT pos = patch.GetFirst(); pos != 0xFFFFFFFFu;) members.push_back(patch.GetNext(pos));
        auto copyAll = [&] {
            for (int g : members) destination.ElementAt(out++)->Copy(*source.ElementAt(g), 1);
        };
        // A lone face is copied as it is, straight-line corners included; these are dropped from
        // merged polygons alone.
        if (members.size() == 1) {
            copyAll();
            continue;
        }

        CFaceList::EdgeGraph border;
        source.GetEdgesOnBorder(border, patch);
        CHashExMap<int, int, int> graph;
        CHashMap<int, int, int> origin(101);
        for (UINT pos = border.GetFirst(); pos != 0xFFFFFFFFu;) {
            UINT slot = 0;
            const C3DEdge edge = border.GetNext(pos, slot);
            int n = 0;
            const int* face = border.GetValues().GetData(slot, n);
            // Each edge is entered from both ends, because the walk below may arrive at it from
            // either side.
            graph.Add(edge.a, edge.b);
            graph.Add(edge.b, edge.a);
            origin.Insert(edge.a, face[0]);
            origin.Insert(edge.b, face[0]);
        }
        // Takes the edge out in both directions. A point whose set runs empty leaves the graph,
        // which is what lets the outer loop end.
        auto removeEdge = [&](int a, int b) {
            for (const auto& end : {std::pair<int, int>(a, b), std::pair<int, int>(b, a)}) {
                CHashTable<int>* set = nullptr;
                if (!graph.Find(end.first, set)) continue;
                set->Remove(end.second);
                if (set->GetCount() == 0) {
                    delete set;
                    graph.Remove(end.first);
                }
            }
        };
        std::vector<std::vector<int>> loops;
        // Each pass peels off one loop. Edges left over after the first, as around a hole, give
        // further loops and so a refusal.
        while (graph.GetCount() > 0) {
            UINT pos = graph.GetFirst();
            CHashTable<int>* set = nullptr;
            const int start = graph.GetNext(pos, set);
            std::vector<int> loop{start};
            // Follows the first neighbour in the set's order and removes each edge as it is used,
            // so the walk cannot turn back along it. It ends on returning to the start or at a
            // point with no edges left.
            for (int current = start;;) {
                CHashTable<int>* neighbours = nullptr;
                if (!graph.Find(current, neighbours)) break;
                UINT first = neighbours->GetFirst();
                const int next = neighbours->GetNext(first);
                removeEdge(current, next);
                if (next == start) break;
                loop.push_back(next);
                current = next;
            }
            loops.push_back(loop);
        }
        // One polygon needs one loop of at least three points, and the check that follows also
        // requires each pair of successive points to be neighbours in the mesh.
        bool refused = loops.size() != 1 || loops[0].size() < 3;
        for (size_t j = 0; !refused && j < loops[0].size(); ++j)
            refused = !source.IsPointNeighbourg(helper, loops[0][j], loops[0][(j + 1) % loops[0].size()]);
        if (refused) {
            copyAll();
            continue;
        }
        const std::vector<int>& loop = loops[0];
        const size_t m = loop.size();
        Corners kept;
        // A point goes when the direction from its predecessor to its successor equals the
        // direction from it to its successor. For (0,0), (1,0), (2,0) both are (1,0) and the
        // product is 1, so the middle point goes. For (1,0), (2,0), (2,1) the product is about
        // 0.71 and the corner stays. The index wraps round, so the first and last points are
        // tested too.
        for (size_t j = 0; j < m; ++j) {
            C3DVector along(*solid.points[loop[(j + m - 1) % m]], *solid.points[loop[(j + 1) % m]]);
            C3DVector toNext(*solid.points[loop[j]], *solid.points[loop[(j + 1) % m]]);
            along.Normalize();
            toNext.Normalize();
            // The comparison with 1 is exact, so a corner whose product rounds to anything else is
            // kept.
            if (float(along * toNext) != 1.0f) kept.push_back(loop[j]);
        }
        C3DFace* polygon = destination.ElementAt(out);
        // The flags come from face i, the one that started the patch.
        polygon->InheritFlags(*source.ElementAt(i));
        geometry_test::setCorners(polygon, kept);
        C3DVector normal;
        polygon->GetNormal(&info, normal);
        // The border walk may run either way round. If the polygon faces away from the first face
        // of the patch, its corners are reversed.
        if (float(normal * normals[size_t(i)]) < 0.0f) polygon->Flip();
        ++out;
    }
    destination.SetSize(out, 3);
    // Cleaning works on a copy of the info that has the destination as its face list and no point
    // list, so the caller's info still refers to the source.
    CGeomInfo results = info.Copy(CGeomInfo::COPY_RESULTS);
    results.SetFaceList(&destination, nullptr);
    results.SetPointList(nullptr, nullptr);
    destination.Clean(&results);
    // Read after the clean, which may change the number of faces.
    return destination.GetSize();
}

TEST(CoplanarMerge, WritesTheFacesOfTheSpecifiedWalkInItsOrder) {
    // Grids of quads and of triangles with materials at random, some patches with holes or
    // pinched borders, a tilted ridge, and one material throughout (long borders that grow
    // the border graph): polygon by polygon, corner by corner and copy order, the merge
    // matches the plain walk.
    std::mt19937 random(5);
    // The generator has a fixed seed, so each execution sees the same grids and materials. Sizes
    // grow from 12 by 10 to 40 by 31.
    for (int run = 0; run < 8; ++run) {
        const int w = 12 + 4 * run, h = 10 + 3 * run;
        std::vector<XYZ> points = geometry_test::gridPoints(w, h);
        if (run % 2) {
            // The width is even, so the ridge falls on a column of points. Each side slopes at 45
            // degrees and the sides meet at a right angle, far beyond the tolerance of 0.01.
            for (XYZ& p : points) p[2] = std::fabs(p[0] - float(w / 2));  // a ridge down the middle
        }
        std::vector<Corners> faces;
        std::vector<UINT> materials;
        for (const Corners& q : geometry_test::gridFaces(w, h)) {
            // Runs 6 and 7 use one material throughout. From run 3 on, each quad is split into two
            // triangles that share its material.
            const UINT material = run >= 6 ? 0u : UINT(random() % 3);
            if (run >= 3) {
                faces.push_back({q[0], q[1], q[2]});
                faces.push_back({q[0], q[2], q[3]});
                materials.insert(materials.end(), 2, material);
            } else {
                faces.push_back(q);
                materials.push_back(material);
            }
        }
        // Two separate meshes are built from the same tables, so neither merge can see graphs or
        // flags the other left behind.
        MergeMesh mesh(points, faces);
        geometry_test::Solid plain(points, faces);
        C3DFaceList expected;
        for (size_t i = 0; i < faces.size(); ++i) {
            mesh.solid.faces.ElementAt(int(i))->SetMaterialID(materials[i]);
            plain.faces.ElementAt(int(i))->SetMaterialID(materials[i]);
        }
        const int result = mesh.Merge(0.01f);
        ASSERT_EQ(result, plainMerge(plain, expected, 0.01f)) << run;
        // At least one patch must have merged; otherwise two plain copies of the source would pass
        // as a match.
        ASSERT_LT(result, int(faces.size())) << run;
        for (int i = 0; i < result; ++i) {
            // Compared without allowing for rotation: the starting corner and the order of the
            // faces must agree as well.
            ASSERT_EQ(cornersOf(mesh.destination.ElementAt(i)), cornersOf(expected.ElementAt(i))) << run << " face " << i;
            ASSERT_EQ(mesh.destination.ElementAt(i)->GetMaterialID(), expected.ElementAt(i)->GetMaterialID());
        }
    }
}

}  // namespace
