// Coplanar merging, triangulation and normal unification of generated meshes, and the
// round trip of a merge into one large polygon and its triangulation again. Reported per
// face (per corner for the round trip): the time and the peak bytes the operation needs
// above the mesh. Every operation must stay linear in the faces (compare the figures across
// sizes); the round trip shows what ear clipping costs on merged polygons.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/GeomInfo.h"
#include "3d/geometry/PointList.h"
#include "bench/GridFaces.h"
#include "bench/MemoryCounter.h"
#include "tools/foundation/ElementArray.h"

namespace {

// Points and faces with the bundle of a merge or a triangulation into fresh lists.
class Mesh {
public:
    Mesh() : m_info(&m_faces, &m_points) {
        m_info.SetFaceList(&m_faces, &m_destination);
        m_info.SetChannels(&m_channels, &m_destinationChannels);
    }
    Mesh(const Mesh&) = delete;

    C3DPointList& Points() { return m_points; }
    C3DFaceList& Faces() { return m_faces; }
    C3DFaceList& Destination() { return m_destination; }
    CGeomInfo* Info() { return &m_info; }
    int FaceCount() const { return m_faces.GetSize(); }

private:
    C3DPointList m_points;
    C3DFaceList m_faces;
    C3DFaceList m_destination;
    CDependentChannels m_channels;
    CDependentChannels m_destinationChannels;
    CGeomInfo m_info;
};

// About `triangles` triangles over a square grid whose height is a sum of two ridges of
// period 2 * tile: every tile x tile block of squares is one plane, tilted against its
// neighbours by 70 degrees, so that merging yields one quad per block.
void buildTiles(Mesh& mesh, int triangles, int tile) {
    int side = int(std::sqrt(triangles / 2.0));
    side -= side % tile;
    const int w = side, h = side;
    auto ridge = [tile](int v) { return float(std::abs(v % (2 * tile) - tile)); };
    mesh.Points().SetSize((w + 1) * (h + 1));
    for (int y = 0; y <= h; ++y)
        for (int x = 0; x <= w; ++x)
            *mesh.Points()[y * (w + 1) + x] = C3DPoint(float(x), float(y), ridge(x) + ridge(y));
    bench::TriangulateGrid(mesh.Faces(), w, h);
}

// A flat grid of quads, about `quads` of them.
void buildQuads(Mesh& mesh, int quads) {
    const int side = int(std::sqrt(double(quads)));
    mesh.Points().SetSize((side + 1) * (side + 1));
    for (int y = 0; y <= side; ++y)
        for (int x = 0; x <= side; ++x) *mesh.Points()[y * (side + 1) + x] = C3DPoint(float(x), float(y), 0.0f);
    mesh.Faces().SetSize(side * side, 4);
    int f = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int p = y * (side + 1) + x;
            mesh.Faces().ElementAt(f++)->SetQuadrangle(p, p + 1, p + side + 2, p + side + 1);
        }
}

// A flat star: a fan of `corners` triangles around its centre whose border points lie
// alternately on two circles, so that the border merges into one polygon of `corners`
// corners (no three of them on a line) with a reflex corner at every other point.
void buildStar(Mesh& mesh, int corners) {
    mesh.Points().SetSize(corners + 1);
    *mesh.Points()[0] = C3DPoint(0.0f, 0.0f, 0.0f);
    for (int k = 0; k < corners; ++k) {
        const double angle = 2.0 * 3.14159265358979323846 * k / corners;
        const double radius = k % 2 ? 95.0 : 100.0;
        *mesh.Points()[k + 1] = C3DPoint(std::cos(angle) * radius, std::sin(angle) * radius, 0.0);
    }
    mesh.Faces().SetSize(corners, 3);
    for (int k = 0; k < corners; ++k) mesh.Faces().ElementAt(k)->SetTriangle(0, k + 1, (k + 1) % corners + 1);
}

void report(benchmark::State& state, double units, const char* name, std::size_t peak) {
    state.counters[name] = units;
    state.counters[std::string("time/") + name] =
        benchmark::Counter(units, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    if (bench::MemoryCounted()) state.counters[std::string("peak_B/") + name] = double(peak) / units;
}

void BM_MergeCoplanarTiles(benchmark::State& state) {
    Mesh mesh;
    buildTiles(mesh, int(state.range(0)), 4);
    std::size_t peak = 0;
    int merged = 0;
    for (auto _ : state) {
        state.PauseTiming();
        mesh.Destination().RemoveAll();
        mesh.Faces().DeletePointToFaceGraph();
        mesh.Faces().DeleteEdgeToFaceGraph();
        const std::size_t before = bench::CurrentBytes();
        bench::ResetPeak();
        state.ResumeTiming();

        merged = mesh.Faces().MergeCoplanarFaces(mesh.Info(), 0.01f);

        state.PauseTiming();
        peak = bench::PeakBytes() - before;
        state.ResumeTiming();
    }
    state.counters["merged"] = merged;
    report(state, mesh.FaceCount(), "face", peak);
}

void BM_TriangulateQuads(benchmark::State& state) {
    Mesh mesh;
    buildQuads(mesh, int(state.range(0)) / 2);
    std::size_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        mesh.Destination().RemoveAll();
        const std::size_t before = bench::CurrentBytes();
        bench::ResetPeak();
        state.ResumeTiming();

        mesh.Faces().Triangulate(mesh.Info(), static_cast<_FACE_PROPERTIES>(0), 1);

        state.PauseTiming();
        peak = bench::PeakBytes() - before;
        state.ResumeTiming();
    }
    report(state, mesh.Destination().GetSize(), "triangle", peak);
}

// Unification of one connected piece, and of as many separate triangles: the worst case for
// the work done per piece.
void unify(benchmark::State& state, bool separate) {
    Mesh mesh;
    const int triangles = int(state.range(0));
    if (separate) {
        mesh.Points().SetSize(3 * triangles);
        mesh.Faces().SetSize(triangles, 3);
        for (int i = 0; i < triangles; ++i) {
            const float x = float(2 * (i % 1000)), y = float(2 * (i / 1000));
            *mesh.Points()[3 * i] = C3DPoint(x, y, 0.0f);
            *mesh.Points()[3 * i + 1] = C3DPoint(x + 1, y, 0.0f);
            *mesh.Points()[3 * i + 2] = C3DPoint(x, y + 1, 0.0f);
            mesh.Faces().ElementAt(i)->SetTriangle(3 * i, 3 * i + 1, 3 * i + 2);
        }
    } else {
        buildTiles(mesh, triangles, 4);
    }
    mesh.Faces().InitPointToFaceGraph(mesh.Info());
    std::size_t peak = 0;
    CIntArrayID reversed;
    for (auto _ : state) {
        state.PauseTiming();
        const std::size_t before = bench::CurrentBytes();
        bench::ResetPeak();
        state.ResumeTiming();

        mesh.Faces().UnifyNormals(mesh.Info(), reversed);

        state.PauseTiming();
        peak = bench::PeakBytes() - before;
        state.ResumeTiming();
    }
    report(state, mesh.FaceCount(), "face", peak);
}

void BM_UnifyNormalsOnePiece(benchmark::State& state) { unify(state, false); }
void BM_UnifyNormalsSeparateTriangles(benchmark::State& state) { unify(state, true); }

// Merge a star into one polygon of n corners, then cut it into triangles again; the two
// halves are timed apart.
void BM_MergeTriangulateRoundTrip(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const int corners = int(state.range(0));
    Mesh mesh;
    buildStar(mesh, corners);
    C3DFaceList triangles;
    CGeomInfo again;
    int polygon = 0, result = 0;
    double merging = 0.0, cutting = 0.0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        mesh.Destination().RemoveAll();
        mesh.Faces().MergeCoplanarFaces(mesh.Info(), 0.01f);
        const Clock::time_point merged = Clock::now();
        polygon = mesh.Destination().GetSize() ? mesh.Destination().ElementAt(0)->GetSize() : 0;
        again = CGeomInfo(&mesh.Destination(), &mesh.Points());
        again.SetFaceList(&mesh.Destination(), &triangles);
        result = mesh.Destination().Triangulate(&again, static_cast<_FACE_PROPERTIES>(0), 1);
        merging += std::chrono::duration<double, std::milli>(merged - start).count();
        cutting += std::chrono::duration<double, std::milli>(Clock::now() - merged).count();
    }
    state.counters["polygon_corners"] = polygon;
    state.counters["triangles"] = result;
    state.counters["merge_ms"] = benchmark::Counter(merging, benchmark::Counter::kAvgIterations);
    state.counters["triangulate_ms"] = benchmark::Counter(cutting, benchmark::Counter::kAvgIterations);
    report(state, corners, "corner", 0);
}

}  // namespace

BENCHMARK(BM_MergeCoplanarTiles)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TriangulateQuads)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnifyNormalsOnePiece)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnifyNormalsSeparateTriangles)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeTriangulateRoundTrip)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond);
