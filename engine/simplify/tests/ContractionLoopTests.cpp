// The contraction loop under the two mode words its callers give (the optimizer window's,
// which works on a copy with a deferred cost list and a history, and the batch's, which
// works in place): targets and how a second run goes on or starts over, the maximum cost,
// mirror twins, cancel, progress, the edge collapse with its history, texture and normal corners,
// the order of the initial costs, bad input, and the pair index kept exact throughout.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "3d/geometry/GeomInfo.h"
#include "3d/geometry/UVWFaceList.h"
#include "3d/geometry/UVWPointList.h"
#include "3d/scene/SceneNode.h"
#include "engine/simplify/SceneOptimizer.h"
#include "engine/simplify/TrackContractions.h"
#include "engine/simplify/tests/ExtObjectFixtures.h"

using engine_test::Corners;
using engine_test::makeObject;
using engine_test::XYZ;

namespace {

struct Word {
    const char* name;
    UINT mode;
};
const Word kWords[] = {{"window", kOptimizerWindowMode}, {"batch", kBatchDefaultMode}};

// Deterministic bumps in [-1, 1].
float noiseAt(int i, int j, unsigned seed) {
    std::uint32_t h = std::uint32_t(i) * 73856093u ^ std::uint32_t(j) * 19349663u ^ seed * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return float(h & 0xFFFF) / 32767.5f - 1.0f;
}

// A closed bumpy torus: every point interior, no two neighbouring faces in one plane.
std::unique_ptr<C3DExtObject> makeTorus(int nu, int nv, unsigned seed = 1) {
    std::vector<XYZ> points;
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            const double u = 2 * M_PI * i / nu;
            const double v = 2 * M_PI * j / nv;
            const double r = 0.4 * (1.0 + 0.08 * noiseAt(i, j, seed));
            points.push_back({float((1.0 + r * std::cos(v)) * std::cos(u)), float((1.0 + r * std::cos(v)) * std::sin(u)),
                              float(r * std::sin(v))});
        }
    std::vector<Corners> faces;
    auto id = [nu, nv](int i, int j) { return (j % nv) * nu + (i % nu); };
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            faces.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
            faces.push_back({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
        }
    return makeObject(points, faces);
}

// A bumpy grid over x in [0, nx] and z in [-1, 1] that is its own mirror across the plane
// z = 0: heights depend on |z|, and each face of the lower half is the mirror image of one
// of the upper half, corner for corner. The row z = 0 lies on the plane.
std::unique_ptr<C3DExtObject> makeMirroredGrid(int nx, int half) {
    const int row = nx + 1;
    std::vector<XYZ> points;
    for (int k = -half; k <= half; ++k)
        for (int i = 0; i <= nx; ++i)
            points.push_back({float(i), 0.3f * noiseAt(i, std::abs(k), 7), float(k) / float(half)});
    auto id = [row, half](int i, int k) { return (k + half) * row + i; };
    std::vector<Corners> faces;
    for (int k = 0; k < half; ++k)
        for (int i = 0; i < nx; ++i) {
            const std::array<std::array<int, 2>, 3> upper[2] = {{{{i, k}, {i + 1, k}, {i + 1, k + 1}}},
                                                                 {{{i, k}, {i + 1, k + 1}, {i, k + 1}}}};
            for (const auto& t : upper) {
                faces.push_back({id(t[0][0], t[0][1]), id(t[1][0], t[1][1]), id(t[2][0], t[2][1])});
                faces.push_back({id(t[0][0], -t[0][1]), id(t[1][0], -t[1][1]), id(t[2][0], -t[2][1])});
            }
        }
    return makeObject(points, faces);
}

// A flat grid in z = 0 with a bump in the middle: its flat pairs cost exactly 0.
std::unique_ptr<C3DExtObject> makeBumpedGrid(int n) {
    std::vector<XYZ> points;
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x) {
            const float dx = float(x - n / 2);
            const float dy = float(y - n / 2);
            points.push_back({float(x), float(y), dx * dx + dy * dy < 4.0f ? 1.0f + 0.1f * noiseAt(x, y, 3) : 0.0f});
        }
    const std::vector<Corners> faces = engine_test::gridFaces(n);
    return makeObject(points, faces);
}

// Sets the whole word as the callers do and checks what the object made of it.
void setWord(C3DExtObject& object, UINT word) {
    object.SetOptimizeMode(int(word), 1);
    // Without texture coordinates nothing keeps them, and the ends need not be kept.
    const UINT textures = OPTIMIZE_KEEP_UVW | OPTIMIZE_FREEZE_UV_SEAMS | OPTIMIZE_ENDS_ONLY;
    const UINT expected = object.ContainUVWInfo() ? word : word & ~textures;
    ASSERT_EQ(object.GetOptimizeMode(), expected);
}

int liveFaces(C3DExtObject& object) {
    return object.GetOptimizedFaceList()->GetNumberOfFaces(FACE_INVALID, 0);
}

// Every edge between two optimizable points of the live faces is in the pair index exactly
// once, under its own pair, with its record in the heap at the slot it names; the heap holds
// nothing else, in order unless NaN costs make the order partial.
::testing::AssertionResult pairIndexIsExact(C3DExtObject& object, bool ordered = true) {
    if (!object.GetExtFlag(C3DExtObject::EXT_COST_LIST_READY)) return ::testing::AssertionSuccess() << "no cost list";
    C3DFaceList& faces = *object.GetOptimizedFaceList();
    CExtPointList& points = *object.GetOptimizedPointList();
    std::set<std::pair<int, int>> edges;
    for (int f = 0; f < faces.GetSize(); ++f) {
        const C3DFace* face = faces[f];
        if (!face->IsValid()) continue;
        int n = 0;
        const int* c = face->GetData(n);
        for (int k = 0; k < n; ++k) {
            const int a = c[k];
            const int b = c[k + 1 < n ? k + 1 : 0];
            if (a == b || !points[a]->IsFlagSet(POINT_OPTIMIZABLE) || !points[b]->IsFlagSet(POINT_OPTIMIZABLE)) continue;
            edges.insert({std::min(a, b), std::max(a, b)});
        }
    }
    const CPairIndex& index = object.GetPairIndex();
    const CostHeap& heap = object.GetCostHeap();
    if (index.GetCount() != edges.size())
        return ::testing::AssertionFailure() << index.GetCount() << " pairs indexed for " << edges.size() << " edges";
    if (heap.GetCount() != edges.size())
        return ::testing::AssertionFailure() << heap.GetCount() << " records in the heap for " << edges.size() << " edges";
    for (const auto& e : edges) {
        const CContractionCost* record = index.Lookup(e.first, e.second);
        if (!record) return ::testing::AssertionFailure() << "edge " << e.first << "-" << e.second << " not indexed";
        if (std::min(record->a, record->b) != e.first || std::max(record->a, record->b) != e.second)
            return ::testing::AssertionFailure() << "edge " << e.first << "-" << e.second << " finds another pair";
        if (!record->slot || record->slot->record != record)
            return ::testing::AssertionFailure() << "edge " << e.first << "-" << e.second << " has a stale heap slot";
    }
    if (!heap.IsConsistent(ordered ? 1 : 0)) return ::testing::AssertionFailure() << "the heap is out of order";
    return ::testing::AssertionSuccess();
}

// The live faces and every point's position, for comparing two reductions.
struct Snapshot {
    std::vector<std::vector<int>> faces;
    std::vector<XYZ> points;
    bool operator==(const Snapshot& other) const { return faces == other.faces && points == other.points; }
};

Snapshot snapshotOf(C3DExtObject& object) {
    Snapshot s;
    C3DFaceList& faces = *object.GetOptimizedFaceList();
    for (int f = 0; f < faces.GetSize(); ++f) {
        if (!faces[f]->IsValid()) continue;
        int n = 0;
        const int* c = faces[f]->GetData(n);
        s.faces.emplace_back(c, c + n);
    }
    CExtPointList& points = *object.GetOptimizedPointList();
    for (int i = 0; i < points.GetSize(); ++i) s.points.push_back({points[i]->x, points[i]->y, points[i]->z});
    return s;
}

// Which progress calls arrived, and a cancel that answers only once the loop has begun
// (its range report comes first).
struct Progress {
    std::vector<int> codes;
    std::vector<UINT> positions;
    UINT rangeMax = 0;
    int cancelInLoop = 0;
    int polls = 0;

    static int callback(_ZentrimProgress what, const _ZentrimProgressInfo& info, void* data) {
        Progress& p = *static_cast<Progress*>(data);
        p.codes.push_back(int(what));
        if (what == ZENTRIM_PROGRESS_RANGE) p.rangeMax = info.rangeMax;
        if (what == ZENTRIM_PROGRESS_POSITION) p.positions.push_back(info.pos);
        if (what == ZENTRIM_PROGRESS_CHECK_CANCEL) {
            ++p.polls;
            return p.cancelInLoop && p.rangeMax ? 1 : 0;
        }
        return 0;
    }
};

}  // namespace

TEST(FaceTarget, RatiosAndTheirSecondRunUnderBothWords) {
    for (const Word& word : kWords) {
        const std::string w = word.name;
        auto fresh = [&] {
            auto object = makeTorus(32, 16);
            setWord(*object, word.mode);
            return object;
        };
        auto expectAt = [&](C3DExtObject& object, double ratio, const std::string& what) {
            const long long initial = object.GetInitialRemovableFacesNumber();
            const long long target = std::max<long long>(1, (long long)(initial * ratio));
            const long long left = object.GetRemovableFacesNumber();
            EXPECT_LE(left, target) << what;
            if (!object.GetCostHeap().IsEmpty()) {
                EXPECT_GE(left, target - 1) << what << ": a closed mesh loses 2 faces a contraction";
            }
            EXPECT_EQ(left, liveFaces(object)) << what;
            EXPECT_TRUE(pairIndexIsExact(object)) << what;
        };
        int cancelled = 1;
        {
            auto object = fresh();
            ASSERT_EQ(object->GetInitialRemovableFacesNumber(), 1024u) << w;
            EXPECT_EQ(object->Optimize(1.0, cancelled), 0) << w;
            EXPECT_EQ(cancelled, 0);
            EXPECT_EQ(liveFaces(*object), 1024) << w;
            EXPECT_TRUE(pairIndexIsExact(*object)) << w;
        }
        {
            auto object = fresh();
            const int removed = object->Optimize(0.0, cancelled);
            EXPECT_EQ(removed, 1024 - liveFaces(*object)) << w;
            EXPECT_TRUE(liveFaces(*object) <= 1 || object->GetCostHeap().IsEmpty()) << w;
            EXPECT_GT(removed, 900) << w;
            EXPECT_TRUE(pairIndexIsExact(*object)) << w;
        }
        Snapshot atHalf;
        {
            auto object = fresh();
            const int removed = object->Optimize(0.5, cancelled);
            expectAt(*object, 0.5, w + " 0.5");
            EXPECT_EQ(removed, 1024 - liveFaces(*object)) << w;
            atHalf = snapshotOf(*object);
            // A smaller ratio goes on from there; the count is from the base.
            const int more = object->Optimize(0.25, cancelled);
            expectAt(*object, 0.25, w + " 0.5 then 0.25");
            EXPECT_EQ(more, 1024 - liveFaces(*object)) << w;
        }
        {
            auto object = fresh();
            object->Optimize(0.25, cancelled);
            const Snapshot atQuarter = snapshotOf(*object);
            const int again = object->Optimize(0.5, cancelled);
            if (word.mode & OPTIMIZE_WORK_ON_COPY) {
                // Back to the initial geometry, and the very mesh a first run to 0.5 gives.
                expectAt(*object, 0.5, w + " 0.25 then 0.5");
                EXPECT_TRUE(snapshotOf(*object) == atHalf) << w;
                EXPECT_EQ(again, 1024 - liveFaces(*object)) << w;
            } else {
                // In place nothing can be restored: the mesh stays at 0.25.
                EXPECT_TRUE(snapshotOf(*object) == atQuarter) << w;
                EXPECT_EQ(again, 1024 - liveFaces(*object)) << w;
                EXPECT_TRUE(pairIndexIsExact(*object)) << w;
            }
        }
    }
}

TEST(FaceTarget, TheSameInputGivesTheSameMesh) {
    for (const Word& word : kWords) {
        Snapshot first;
        for (int run = 0; run < 2; ++run) {
            auto object = makeTorus(32, 16, 5);
            setWord(*object, word.mode);
            int cancelled = 0;
            object->Optimize(0.3, cancelled);
            if (run == 0)
                first = snapshotOf(*object);
            else
                EXPECT_TRUE(snapshotOf(*object) == first) << word.name;
        }
    }
}

TEST(PointTarget, NeverBelowThreePointsAndNothingWithoutRemovableFaces) {
    for (const Word& word : kWords) {
        auto object = makeTorus(16, 8);
        setWord(*object, word.mode | OPTIMIZE_POINT_TARGET);
        ASSERT_TRUE(object->GetOptimizeMode() & OPTIMIZE_POINT_TARGET);
        const UINT initial = object->GetInitialRemovablePointsNumber();
        ASSERT_EQ(initial, 128u);
        int cancelled = 0;
        const int removed = object->Optimize(0.0, cancelled);
        EXPECT_EQ(UINT(removed), object->GetRemovedPointsNumber()) << word.name;
        EXPECT_GE(int(initial) - removed, 3) << word.name;
        EXPECT_TRUE(pairIndexIsExact(*object)) << word.name;

        // Half the points: one point goes per contraction.
        auto half = makeTorus(16, 8);
        setWord(*half, word.mode | OPTIMIZE_POINT_TARGET);
        EXPECT_EQ(half->Optimize(0.5, cancelled), 64) << word.name;

        // Every point frozen: no removable face, nothing done.
        auto frozen = makeTorus(16, 8);
        frozen->GetPointList()->SetPointsFlags(POINT_SELECTED, 1);
        setWord(*frozen, word.mode | OPTIMIZE_POINT_TARGET | OPTIMIZE_FREEZE_SELECTED);
        EXPECT_EQ(frozen->GetRemovableFacesNumber(), 0u);
        EXPECT_EQ(frozen->Optimize(0.1, cancelled), 0) << word.name;
        EXPECT_EQ(liveFaces(*frozen), 256) << word.name;
    }
}

TEST(MaximumCost, StopsBeforeTheFirstCostlierPairAndLeavesTheHeapWhole) {
    for (const Word& word : kWords) {
        const std::string w = word.name;
        auto object = makeBumpedGrid(12);
        setWord(*object, word.mode);
        EXPECT_EQ(object->SetConstraintRatio(0.0f), 1);
        int cancelled = 0;
        const int removed = object->Optimize(0.1, cancelled);
        EXPECT_GT(removed, 0) << w << ": the flat pairs cost nothing";
        EXPECT_TRUE(pairIndexIsExact(*object)) << w;
        const CostHeap& heap = object->GetCostHeap();
        ASSERT_FALSE(heap.IsEmpty()) << w;
        // Stopped by the maximum, before the target.
        EXPECT_GT(object->GetRemovableFacesNumber(), object->GetInitialRemovableFacesNumber() / 10) << w;
        EXPECT_GT(heap.GetMin()->cost, 0.0f) << w;

        // A smaller ratio under the same maximum finds the same costlier top and stays.
        const UINT records = heap.GetCount();
        const Snapshot stopped = snapshotOf(*object);
        EXPECT_EQ(object->Optimize(0.05, cancelled), removed) << w;
        EXPECT_EQ(heap.GetCount(), records) << w;
        EXPECT_TRUE(snapshotOf(*object) == stopped) << w;
        EXPECT_TRUE(pairIndexIsExact(*object)) << w;

        // Without a maximum the reduction goes on below the stop.
        EXPECT_EQ(object->SetConstraintRatio(-1.0f), 1);
        object->Optimize(0.05, cancelled);
        EXPECT_LT(liveFaces(*object), int(stopped.faces.size())) << w;
        EXPECT_LE(object->GetRemovableFacesNumber(), object->GetInitialRemovableFacesNumber() / 20 + 1) << w;
        EXPECT_TRUE(pairIndexIsExact(*object)) << w;
    }
}

TEST(Symmetry, EveryContractionHasItsMirrorTwin) {
    for (const Word& word : kWords) {
        const std::string w = word.name;
        auto object = makeMirroredGrid(10, 5);
        setWord(*object, word.mode | OPTIMIZE_SYMMETRY_XY);
        ASSERT_TRUE(object->GetOptimizeMode() & OPTIMIZE_SYMMETRY_XY);
        const C3DPointSymetryMap* map = object->GetSymetryMap();
        ASSERT_NE(map, nullptr);
        // The plane row is frozen; every other point optimizable, borders aside.
        const int row = 11;
        for (int i = 0; i < row; ++i)
            EXPECT_FALSE(object->GetOptimizedPointList()->ElementAt(5 * row + i)->IsFlagSet(POINT_OPTIMIZABLE)) << w;

        int cancelled = 0;
        object->Optimize(0.3, cancelled);
        EXPECT_TRUE(pairIndexIsExact(*object)) << w;
        CExtPointList& points = *object->GetOptimizedPointList();
        auto mirrorOf = [map](int p) {
            int m = -1;
            return map->Find(p, m) ? m : -1;
        };

        // The reduced mesh is its own mirror: faces and positions.
        std::set<std::vector<int>> faces;
        for (const auto& f : snapshotOf(*object).faces) {
            std::vector<int> sorted = f;
            std::sort(sorted.begin(), sorted.end());
            faces.insert(sorted);
        }
        for (const auto& f : faces) {
            std::vector<int> mirrored;
            for (int p : f) mirrored.push_back(mirrorOf(p));
            std::sort(mirrored.begin(), mirrored.end());
            EXPECT_TRUE(faces.count(mirrored)) << w;
            for (int p : f) {
                const C3DExtPoint& a = *points[p];
                const C3DExtPoint& b = *points[mirrorOf(p)];
                EXPECT_EQ(a.x, b.x) << w;
                EXPECT_EQ(a.y, b.y) << w;
                EXPECT_EQ(a.z, -b.z) << w;
            }
        }
        // Plane points never move.
        for (int i = 0; i < row; ++i) EXPECT_EQ(points[5 * row + i]->z, 0.0f) << w;

        // With a history: the twin follows its contraction at z' = 2m - z.
        if (CTrackContractions* history = object->GetTrackContractions()) {
            const UINT count = history->GetContractionCount();
            ASSERT_GT(count, 10u);
            ASSERT_EQ(count % 2, 0u) << w;
            for (UINT i = 0; i < count; i += 2) {
                int r0 = 0, k0 = 0, r1 = 0, k1 = 0;
                history->GetContraction(int(i))->GetEdgeContraction(r0, k0);
                history->GetContraction(int(i + 1))->GetEdgeContraction(r1, k1);
                EXPECT_EQ(r1, mirrorOf(r0)) << i;
                EXPECT_EQ(k1, mirrorOf(k0)) << i;
                C3DPoint p0, p1;
                history->GetContraction(int(i))->GetNewPoint(p0);
                history->GetContraction(int(i + 1))->GetNewPoint(p1);
                EXPECT_EQ(p1.x, p0.x) << i;
                EXPECT_EQ(p1.y, p0.y) << i;
                EXPECT_EQ(p1.z, 2.0f * 0.0f - p0.z) << i;
            }
        } else {
            EXPECT_FALSE(word.mode & OPTIMIZE_RECORD_HISTORY);
        }
    }
}

TEST(Symmetry, TheTwinMirrorsAcrossTheCentreOfTheBox) {
    // Shifted off the origin, the plane lies at the box centre m = 3: z' = 6 - z.
    auto object = makeMirroredGrid(8, 4);
    CExtPointList& input = *object->GetPointList();
    for (int i = 0; i < input.GetSize(); ++i) input[i]->z += 3.0f;
    setWord(*object, kOptimizerWindowMode | OPTIMIZE_SYMMETRY_XY);
    int cancelled = 0;
    object->Optimize(0.5, cancelled);
    CTrackContractions* history = object->GetTrackContractions();
    ASSERT_NE(history, nullptr);
    ASSERT_GE(history->GetContractionCount(), 2u);
    for (UINT i = 0; i + 1 < history->GetContractionCount(); i += 2) {
        C3DPoint p0, p1;
        history->GetContraction(int(i))->GetNewPoint(p0);
        history->GetContraction(int(i + 1))->GetNewPoint(p1);
        EXPECT_EQ(p1.z, 2.0f * 3.0f - p0.z) << i;
        EXPECT_EQ(p1.x, p0.x) << i;
    }
}

TEST(Cancel, AtTheFirstContractionUnderBothWords) {
    for (const Word& word : kWords) {
        const std::string w = word.name;
        // The run the cancelled one is compared with.
        auto plain = makeTorus(32, 16);
        setWord(*plain, word.mode);
        int cancelled = 1;
        plain->Optimize(0.5, cancelled);
        const Snapshot uninterrupted = snapshotOf(*plain);

        auto object = makeTorus(32, 16);
        CSceneOptimizer optimizer;
        Progress progress;
        optimizer.SetProgressCallback(&Progress::callback, &progress);
        object->SetOptimizer(optimizer, nullptr);
        setWord(*object, word.mode);
        const Snapshot before = snapshotOf(*object);
        progress.cancelInLoop = 1;
        const int removed = object->Optimize(0.5, cancelled);
        EXPECT_EQ(cancelled, 1) << w;
        if (word.mode & OPTIMIZE_WORK_ON_COPY) {
            // Nothing stays contracted; the next run starts from the initial geometry.
            EXPECT_EQ(removed, 0) << w;
            EXPECT_EQ(liveFaces(*object), 1024) << w;
            EXPECT_TRUE(snapshotOf(*object) == before) << w;
            EXPECT_FALSE(object->GetExtFlag(C3DExtObject::EXT_COST_LIST_READY)) << w << ": the deferred list waits";
        } else {
            // The contraction stays and counts; the cost list is still the one it was.
            EXPECT_EQ(removed, 2) << w;
            EXPECT_EQ(liveFaces(*object), 1022) << w;
            EXPECT_EQ(object->GetRemovedPointsNumber(), 1u) << w;
            EXPECT_TRUE(object->GetExtFlag(C3DExtObject::EXT_COST_LIST_READY)) << w;
            EXPECT_TRUE(pairIndexIsExact(*object)) << w;
        }
        progress.cancelInLoop = 0;
        object->Optimize(0.5, cancelled);
        EXPECT_EQ(cancelled, 0) << w;
        // Going on (in place) or starting over (on the copy) ends where one run ends.
        EXPECT_TRUE(snapshotOf(*object) == uninterrupted) << w;
        EXPECT_TRUE(pairIndexIsExact(*object)) << w;
    }
}

TEST(Cancel, APendingTwinIsFinishedInPlace) {
    auto object = makeMirroredGrid(10, 5);
    CSceneOptimizer optimizer;
    Progress progress;
    optimizer.SetProgressCallback(&Progress::callback, &progress);
    object->SetOptimizer(optimizer, nullptr);
    setWord(*object, kBatchDefaultMode | OPTIMIZE_SYMMETRY_XY);
    progress.cancelInLoop = 1;
    int cancelled = 0;
    object->Optimize(0.5, cancelled);
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(object->GetRemovedPointsNumber(), 2u) << "the contraction and its twin";
    EXPECT_TRUE(pairIndexIsExact(*object));
}

TEST(Progress, RangePositionsAndPollsGoToTheCallback) {
    auto object = makeTorus(40, 20);
    CSceneOptimizer optimizer;
    Progress progress;
    optimizer.SetProgressCallback(&Progress::callback, &progress);
    object->SetOptimizer(optimizer, nullptr);
    setWord(*object, kBatchDefaultMode | OPTIMIZE_POINT_TARGET);
    progress.codes.clear();
    progress.polls = 0;
    int cancelled = 0;
    const int removed = object->Optimize(0.5, cancelled);
    ASSERT_EQ(removed, 400);
    ASSERT_FALSE(progress.codes.empty());
    EXPECT_EQ(progress.codes.front(), ZENTRIM_PROGRESS_RANGE);
    EXPECT_EQ(progress.rangeMax, 400u);
    EXPECT_EQ(optimizer.GetProgressInfo().rangeMin, 0u);
    // One position a contraction, counting up to the steps.
    ASSERT_EQ(progress.positions.size(), 400u);
    for (size_t i = 0; i < progress.positions.size(); ++i) EXPECT_EQ(progress.positions[i], UINT(i + 1));
    // A poll whenever the removed points reach a multiple of 100: 0, 100, 200, 300.
    EXPECT_EQ(progress.polls, 4);
    EXPECT_EQ(optimizer.GetProgressInfo().newObject, 0);
}

TEST(Progress, AHiddenNodeIsNotOptimized) {
    auto object = makeTorus(16, 8);
    CSceneOptimizer optimizer;
    C3DSceneNode node(object.get(), 1);  // a clone: it never deletes the object
    node.SetFlag(SCENE_NODE_HIDDEN, 1);
    object->SetOptimizer(optimizer, &node);
    EXPECT_EQ(optimizer.CanOptimizeNode(&node), 0);
    EXPECT_EQ(optimizer.CanOptimizeNode(nullptr), 1);
    setWord(*object, kBatchDefaultMode);
    object->SetExtFlag(C3DExtObject::EXT_COST_LIST_READY, 1);
    int cancelled = 1;
    EXPECT_EQ(object->Optimize(0.1, cancelled), 0);
    EXPECT_EQ(cancelled, 0);
    EXPECT_FALSE(object->GetExtFlag(C3DExtObject::EXT_COST_LIST_READY));
    EXPECT_EQ(liveFaces(*object), 256);
    node.SetFlag(SCENE_NODE_HIDDEN, 0);
    EXPECT_GT(object->Optimize(0.1, cancelled), 0);
}

TEST(EdgeCollapse, AnEdgeOfAClosedMeshTakesItsTwoFacesAndIsRecorded) {
    // The octahedron, with the history on and every test off.
    auto object = makeObject({{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}},
                             {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4}, {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}});
    object->SetOptimizeMode(int(OPTIMIZE_BORDER_REDUCE | OPTIMIZE_RECORD_HISTORY), 0);
    CTrackContractions* history = object->GetTrackContractions();
    ASSERT_NE(history, nullptr);
    history->AddEdgeContraction()->SetEdgeContraction(0, 2);
    const UINT shared = object->ReplacePointInFaceList(0, 2);
    EXPECT_EQ(shared, 2u);
    C3DFaceList& faces = *object->GetOptimizedFaceList();
    for (int f : {0, 4}) EXPECT_TRUE(faces[f]->IsFlagSet(FACE_INVALID)) << f;
    // Faces 3 (3, 0, 4) and 7 (0, 3, 5) take point 2 where 0 was.
    EXPECT_EQ(geometry_test::cornersOf(faces[3]), (Corners{3, 2, 4}));
    EXPECT_EQ(geometry_test::cornersOf(faces[7]), (Corners{2, 3, 5}));
    int n = 0;
    faces.GetFacesConnectedToPoint(0, n);
    EXPECT_EQ(n, 0);
    const int* around = faces.GetFacesConnectedToPoint(2, n);
    EXPECT_EQ(geometry_test::sorted(around, n), (std::vector<int>{1, 3, 5, 7}));

    // The cells: the two vanished faces in the order of the 101-slot set (0 at slot 0,
    // 4 at slot 64), then each redirected corner.
    struct Cell {
        int type, code, face, from, to;
    };
    const Cell expected[] = {{TRACK_FACE, TRACK_FACE_REMOVED, 0, -1, -1},
                             {TRACK_FACE, TRACK_FACE_REMOVED, 4, -1, -1},
                             {TRACK_FACE, TRACK_CORNER_1, 3, 0, 2},
                             {TRACK_FACE, TRACK_CORNER_0, 7, 0, 2}};
    size_t i = 0;
    for (CTrackInfo* cell = history->GetFirstCell(0); cell; cell = history->GetNextCell(cell), ++i) {
        ASSERT_LT(i, std::size(expected));
        EXPECT_EQ(cell->GetType(), expected[i].type) << i;
        EXPECT_EQ(cell->GetSubCode(), expected[i].code) << i;
        int face = 0, from = 0, to = 0;
        static_cast<CTrackFace*>(cell)->GetFaceChange(face, from, to);
        EXPECT_EQ(face, expected[i].face) << i;
        EXPECT_EQ(from, expected[i].from) << i;
        EXPECT_EQ(to, expected[i].to) << i;
    }
    EXPECT_EQ(i, std::size(expected));
}

TEST(EdgeCollapse, SharedFacesComeInTheOrderOfA101SlotSet) {
    // Faces 6 and 7 hold the edge 0-1: slot 96 and slot 11, so 7 is recorded first.
    std::vector<XYZ> points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    std::vector<Corners> faces;
    for (int i = 0; i < 6; ++i) {
        const int p = int(points.size());
        points.push_back({float(i), 5, 5});
        points.push_back({float(i) + 1, 5, 5});
        points.push_back({float(i), 6, 5});
        faces.push_back({p, p + 1, p + 2});
    }
    faces.push_back({0, 1, 2});
    faces.push_back({1, 0, 3});
    auto object = makeObject(points, faces);
    object->SetOptimizeMode(int(OPTIMIZE_BORDER_REDUCE | OPTIMIZE_RECORD_HISTORY), 0);
    CTrackContractions* history = object->GetTrackContractions();
    ASSERT_NE(history, nullptr);
    history->AddEdgeContraction()->SetEdgeContraction(0, 1);
    EXPECT_EQ(object->ReplacePointInFaceList(0, 1), 2u);
    std::vector<int> order;
    for (CTrackInfo* cell = history->GetFirstCell(0); cell; cell = history->GetNextCell(cell)) {
        int face = 0, from = 0, to = 0;
        static_cast<CTrackFace*>(cell)->GetFaceChange(face, from, to);
        order.push_back(face);
    }
    EXPECT_EQ(order, (std::vector<int>{7, 6}));
}

namespace {

// The cells of the first contraction, each as {type * 16 + sub-code, face (channel for a
// channel cell), from * 100 + to}.
std::vector<std::array<int, 3>> cellsOf(const CTrackContractions& history) {
    std::vector<std::array<int, 3>> cells;
    for (CTrackInfo* cell = history.GetFirstCell(0); cell; cell = history.GetNextCell(cell)) {
        int a = 0, b = 0, c = 0;
        if (cell->GetType() == TRACK_TEXTURE_COORDINATES || cell->GetType() == TRACK_SPECIFIED_NORMALS) {
            BYTE channel = 0;
            static_cast<CTrackChannel*>(cell)->GetChannelChange(channel, b, c);
            a = channel;
        } else {
            static_cast<CTrackFace*>(cell)->GetFaceChange(a, b, c);
        }
        cells.push_back({cell->GetType() * 16 + cell->GetSubCode(), a, b * 100 + c});
    }
    return cells;
}

}  // namespace

TEST(EdgeCollapse, TextureCornersFollowOnlyWhereTheCoordinatesMatch) {
    // A strip of four triangles around the edge 0-1; faces 0 and 1 hold the edge. Face 2
    // (0, 4, 2) shares point 0's texture point with face 0, so it takes point 1's texture
    // point; face 3 (0, 3, 5) lies on another texture island and keeps its own.
    //      2        4
    //   0 ---- 1
    //      3        5
    const std::vector<XYZ> at = {{0, 0, 0}, {1, 0, 0}, {0.5f, 1, 0}, {0.5f, -1, 0}, {-1, 1, 0}, {-1, -1, 0}};
    const std::vector<Corners> faces = {{0, 1, 2}, {1, 0, 3}, {0, 2, 4}, {0, 5, 3}};
    auto object = makeObject(at, faces);
    // Texture points: 0..5 as the points, 6 a copy of point 0's place on another island.
    std::vector<engine_test::UVW> uv = {{0, 0, 0}, {1, 0, 0}, {0.5f, 1, 0}, {0.5f, -1, 0}, {-1, 1, 0}, {-1, -1, 0}, {7, 7, 0}};
    engine_test::addUVW(*object, uv, {{0, 1, 2}, {1, 0, 3}, {0, 2, 4}, {6, 5, 3}});
    object->SetOptimizeMode(int(OPTIMIZE_BORDER_REDUCE | OPTIMIZE_KEEP_UVW | OPTIMIZE_RECORD_HISTORY), 0);
    ASSERT_TRUE(object->GetOptimizeMode() & OPTIMIZE_KEEP_UVW);
    CTrackContractions* history = object->GetTrackContractions();
    ASSERT_NE(history, nullptr);
    history->AddEdgeContraction()->SetEdgeContraction(0, 1);
    EXPECT_EQ(object->ReplacePointInFaceList(0, 1), 2u);

    CUVWFaceList* uvFaces = nullptr;
    CUVWPointList* uvPoints = nullptr;
    ASSERT_NE(object->GetOptimizedChannels()->GetUVWChannelByIndex(0, uvFaces, uvPoints), nullptr);
    EXPECT_TRUE(uvFaces->ElementAt(0)->IsFlagSet(FACE_INVALID));
    EXPECT_TRUE(uvFaces->ElementAt(1)->IsFlagSet(FACE_INVALID));
    EXPECT_EQ(geometry_test::cornersOf(uvFaces->ElementAt(2)), (Corners{1, 2, 4}));
    EXPECT_EQ(geometry_test::cornersOf(uvFaces->ElementAt(3)), (Corners{6, 5, 3}));

    // Cells: two vanished faces, face 2's corner with its texture cell, face 3's corner.
    const std::vector<std::array<int, 3>> expected = {{0x21, 0, -101},      {0x21, 1, -101},
                                                      {0x22, 2, 0 * 100 + 1}, {0x32, 0, 0 * 100 + 1},
                                                      {0x22, 3, 0 * 100 + 1}};
    EXPECT_EQ(cellsOf(*history), expected);
}

TEST(EdgeCollapse, NormalCornersTakeTheKeptNormalNearestTheirOwn) {
    // The strip above, with ends-only placement. On the vanishing faces point 0's normals
    // 0 and 1 sit beside point 1's normals 2 and 3. Face 2's corner at point 0 holds normal
    // 4, nearer normal 1 than normal 0, and takes normal 3; face 3's holds normal 5, which
    // faces away from both, and keeps it.
    const std::vector<XYZ> at = {{0, 0, 0}, {1, 0, 0}, {0.5f, 1, 0}, {0.5f, -1, 0}, {-1, 1, 0}, {-1, -1, 0}};
    auto object = makeObject(at, {{0, 1, 2}, {1, 0, 3}, {0, 2, 4}, {0, 5, 3}});
    CSpecNormalChannel* normals = new CSpecNormalChannel;
    C3DVectorList& vectors = *normals->GetNormalVectorList();
    const XYZ directions[] = {{0, 0, 1}, {1, 0, 0}, {0, 0.6f, 0.8f}, {0.6f, 0.8f, 0}, {0.8f, 0, 0.6f}, {0, 0, -1}};
    vectors.SetSize(6);
    for (int i = 0; i < 6; ++i) *vectors[i] = C3DVector(directions[i][0], directions[i][1], directions[i][2]);
    geometry_test::buildFaces(*normals->GetNormalFaceList(), {{0, 2, 0}, {3, 1, 0}, {4, 0, 0}, {5, 0, 0}});
    object->AddChannel(normals);
    object->SetOptimizeMode(int(OPTIMIZE_BORDER_REDUCE | OPTIMIZE_KEEP_NORMALS | OPTIMIZE_NORMAL_REDUCE |
                                OPTIMIZE_ENDS_ONLY | OPTIMIZE_RECORD_HISTORY),
                            0);
    ASSERT_EQ(object->GetOptimizeMode() & (OPTIMIZE_KEEP_NORMALS | OPTIMIZE_ENDS_ONLY),
              UINT(OPTIMIZE_KEEP_NORMALS | OPTIMIZE_ENDS_ONLY));
    CTrackContractions* history = object->GetTrackContractions();
    ASSERT_NE(history, nullptr);
    history->AddEdgeContraction()->SetEdgeContraction(0, 1);
    EXPECT_EQ(object->ReplacePointInFaceList(0, 1), 2u);

    CSpecNormalChannel* kept = object->GetOptimizedChannels()->GetSpecNormalChannel();
    ASSERT_NE(kept, nullptr);
    CNormalFaceList& normalFaces = *kept->GetNormalFaceList();
    EXPECT_TRUE(normalFaces.ElementAt(0)->IsFlagSet(FACE_INVALID));
    EXPECT_TRUE(normalFaces.ElementAt(1)->IsFlagSet(FACE_INVALID));
    EXPECT_EQ(geometry_test::cornersOf(normalFaces.ElementAt(2)), (Corners{3, 0, 0}));
    EXPECT_EQ(geometry_test::cornersOf(normalFaces.ElementAt(3)), (Corners{5, 0, 0}));

    // Cells: two vanished faces, face 2's corner with its normal cell, face 3's corner.
    const std::vector<std::array<int, 3>> expected = {{0x21, 0, -101},      {0x21, 1, -101},
                                                      {0x22, 2, 0 * 100 + 1}, {0x52, 0, 4 * 100 + 3},
                                                      {0x22, 3, 0 * 100 + 1}};
    EXPECT_EQ(cellsOf(*history), expected);
}

TEST(InitialCosts, OneCostPerEdgeInTheOrderOfTheEdgeSet) {
    auto object = makeTorus(12, 6);
    setWord(*object, kBatchDefaultMode);
    // The set the costs are made from: sized for the faces, filled face by face.
    C3DFaceList& faces = *object->GetInitialFaceList();
    CHashTable<C3DEdge> edges;
    edges.InitHashTable(UINT(faces.GetSize()));
    for (int f = 0; f < faces.GetSize(); ++f) {
        int n = 0;
        const int* c = faces[f]->GetData(n);
        edges.Insert(C3DEdge(c[0], c[1]));
        edges.Insert(C3DEdge(c[1], c[2]));
        edges.Insert(C3DEdge(c[0], c[2]));
    }
    const std::vector<CInitialCost>& costs = object->GetInitialCosts();
    ASSERT_EQ(costs.size(), edges.GetCount());
    size_t i = 0;
    for (UINT pos = edges.GetFirst(); pos != 0xFFFFFFFFu; ++i) {
        const C3DEdge& e = edges.GetNext(pos);
        EXPECT_EQ(costs[i].a, e.a) << i;
        EXPECT_EQ(costs[i].b, e.b) << i;
        EXPECT_EQ(costs[i].GetGeneration(), 0) << i;
    }
    // The records follow the costs in the same order, all points being optimizable.
    const std::vector<CContractionCost>& records = object->GetContractionRecords();
    ASSERT_EQ(records.size(), costs.size());
    for (size_t k = 0; k < costs.size(); ++k) EXPECT_TRUE(records[k].a == costs[k].a && records[k].b == costs[k].b) << k;
}

TEST(InitialCosts, EdgesWhoseWeightedSumsMeetStayApart) {
    // (0, 40000) and (8325, 15424) have the same 24576 a + 8325 b; both are edges.
    std::vector<XYZ> points;
    for (int i = 0; i <= 40001; ++i) points.push_back({float(i % 200), float(i / 200), float(i % 7) * 0.1f});
    std::vector<Corners> faces = {{0, 40000, 40001}, {8325, 15424, 1}};
    std::set<int> used = {0, 40000, 40001, 8325, 15424, 1};
    std::vector<int> rest;
    for (int i = 0; i <= 40001; ++i)
        if (!used.count(i)) rest.push_back(i);
    for (size_t i = 0; i + 2 < rest.size(); i += 3) faces.push_back({rest[i], rest[i + 1], rest[i + 2]});
    for (size_t i = rest.size() / 3 * 3; i < rest.size(); ++i) faces.push_back({rest[i], rest[0], rest[1]});
    auto object = makeObject(points, faces);
    setWord(*object, kBatchDefaultMode);
    ASSERT_EQ(object->GetPointList()->GetSize(), 40002) << "every point is used";
    std::set<std::pair<int, int>> expected;
    for (const Corners& f : faces)
        for (int k = 0; k < 3; ++k) expected.insert({std::min(f[k], f[(k + 1) % 3]), std::max(f[k], f[(k + 1) % 3])});
    std::set<std::pair<int, int>> made;
    for (const CInitialCost& c : object->GetInitialCosts()) made.insert({c.a, c.b});
    EXPECT_EQ(object->GetInitialCosts().size(), expected.size());
    EXPECT_EQ(made, expected);
    EXPECT_TRUE(made.count({0, 40000}));
    EXPECT_TRUE(made.count({8325, 15424}));
}

TEST(InPlace, TheInitialCostsGoAtTheFirstContraction) {
    auto object = makeTorus(16, 8);
    setWord(*object, kBatchDefaultMode);
    EXPECT_EQ(object->GetInitialCosts().size(), 384u) << "kept while nothing is contracted";
    int cancelled = 0;
    object->Optimize(1.0, cancelled);
    EXPECT_EQ(object->GetInitialCosts().size(), 384u);
    object->Optimize(0.9, cancelled);
    EXPECT_TRUE(object->GetInitialCosts().empty());
    EXPECT_EQ(object->HasContractedInPlace(), 1);

    // On the copy they stay for the next preparation.
    auto copy = makeTorus(16, 8);
    setWord(*copy, kOptimizerWindowMode);
    copy->Optimize(0.9, cancelled);
    EXPECT_EQ(copy->GetInitialCosts().size(), 384u);
}

TEST(BadInput, DamagedMeshesAreReducedOrLeftWithoutHarm) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        std::vector<XYZ> points;
        std::vector<Corners> faces;
    };
    std::vector<Case> cases;
    auto grid = [](int n, float z) {
        Case c;
        for (int y = 0; y <= n; ++y)
            for (int x = 0; x <= n; ++x) c.points.push_back({float(x), float(y), z * noiseAt(x, y, 9)});
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const int p = y * (n + 1) + x;
                c.faces.push_back({p, p + 1, p + n + 2});
                c.faces.push_back({p, p + n + 2, p + n + 1});
            }
        return c;
    };
    {
        Case c = grid(6, 0.2f);
        c.what = "NaN coordinates";
        c.points[10][2] = nan;
        c.points[24][0] = nan;
        cases.push_back(c);
    }
    {
        Case c = grid(6, 0.2f);
        c.what = "infinite coordinates";
        c.points[16][1] = inf;
        c.points[30][2] = -inf;
        cases.push_back(c);
    }
    {
        Case c = grid(6, 0.2f);
        c.what = "degenerate and duplicate faces";
        c.faces.push_back({8, 8, 9});
        c.faces.push_back({8, 9, 10});  // collinear
        c.faces.push_back(c.faces[20]);
        c.faces.push_back({c.faces[21][2], c.faces[21][1], c.faces[21][0]});
        cases.push_back(c);
    }
    {
        Case c = grid(6, 0.2f);
        c.what = "non-manifold edges";
        const int extra = int(c.points.size());
        c.points.push_back({3, 3, 2});
        c.points.push_back({2, 4, -2});
        c.faces.push_back({24, 25, extra});
        c.faces.push_back({24, 25, extra + 1});
        c.faces.push_back({17, 24, extra});
        cases.push_back(c);
    }
    {
        Case c = grid(4, 0.2f);
        c.what = "isolated points";
        c.points.push_back({50, 50, 50});
        c.points.push_back({nan, 0, 0});
        cases.push_back(c);
    }
    {
        Case c = grid(6, 0.0f);
        c.what = "every point in one place";
        for (XYZ& p : c.points) p = {1, 1, 1};
        cases.push_back(c);
    }
    cases.push_back({"one triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}});
    cases.push_back({"two triangles on one edge twice", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {2, 1, 0}}});
    cases.push_back({"empty", {}, {}});
    cases.push_back({"points only", {{0, 0, 0}, {1, 1, 1}}, {}});

    for (const Word& word : kWords) {
        for (const Case& c : cases) {
            const std::string what = std::string(word.name) + ": " + c.what;
            auto object = makeObject(c.points, c.faces);
            object->SetOptimizeMode(int(word.mode), 1);
            int cancelled = 1;
            for (double ratio : {0.5, 0.1, 0.0}) {
                const int removed = object->Optimize(ratio, cancelled);
                EXPECT_GE(removed, 0) << what;
                EXPECT_EQ(cancelled, 0) << what;
                if (object->GetOptimizedFaceList()) {
                    EXPECT_TRUE(pairIndexIsExact(*object, false)) << what << " at " << ratio;
                }
            }
            // Changing the settings after contractions prepares what is left.
            object->SetConstraintRatio(1.0f);
            object->Optimize(0.0, cancelled);
            if (object->GetOptimizedFaceList()) {
                EXPECT_TRUE(pairIndexIsExact(*object, false)) << what;
            }
        }
    }
}

TEST(LargeMesh, AShuffledGridKeepsItsPairIndexExact) {
    // 500 k points numbered at random: the pair index, the heap and the graph edits meet
    // every kind of neighbourhood order.
    const int n = 707;
    const int row = n + 1;
    std::vector<int> order(size_t(row) * row);
    std::iota(order.begin(), order.end(), 0);
    std::mt19937 random(12345);
    std::shuffle(order.begin(), order.end(), random);
    std::vector<XYZ> points(order.size());
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x)
            points[size_t(order[size_t(y * row + x)])] = {float(x), float(y), 0.25f * noiseAt(x, y, 11)};
    std::vector<Corners> faces;
    faces.reserve(size_t(2) * n * n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int p = y * row + x;
            faces.push_back({order[size_t(p)], order[size_t(p + 1)], order[size_t(p + row + 1)]});
            faces.push_back({order[size_t(p)], order[size_t(p + row + 1)], order[size_t(p + row)]});
        }
    ASSERT_GE(points.size(), 500000u);
    auto object = makeObject(points, faces);
    setWord(*object, kBatchDefaultMode);
    int cancelled = 0;
    const int removed = object->Optimize(0.7, cancelled);
    EXPECT_EQ(removed, int(faces.size()) - liveFaces(*object));
    EXPECT_LE(object->GetRemovableFacesNumber(), faces.size() * 7 / 10);
    EXPECT_GE(object->GetRemovableFacesNumber(), faces.size() * 7 / 10 - 2);
    EXPECT_TRUE(pairIndexIsExact(*object));
}
