// The face graphs of generated meshes: grids of squares cut into two triangles each, whose
// point-to-face and edge-to-face graphs are built again and again. Reported per face: the
// build time, the bytes the graph keeps and the peak bytes its build needs above the mesh.
// Both builds must stay linear in the face count: compare the per-face figures across sizes.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/GeomInfo.h"
#include "3d/geometry/PointList.h"
#include "bench/GridFaces.h"
#include "bench/MemoryCounter.h"

namespace {

// A grid of w x h squares, two triangles each, points row by row.
class GridMesh {
public:
    explicit GridMesh(int triangles) : m_info(&m_faces, &m_points) {
        // Twice as wide as high: 2 x (2 rows) x rows triangles.
        int rows = 1;
        while (4LL * rows * rows < triangles) ++rows;
        const int w = std::max(1, triangles / (2 * rows));
        const std::size_t before = bench::CurrentBytes();
        m_points.SetSize((w + 1) * (rows + 1));
        for (int y = 0; y <= rows; ++y)
            for (int x = 0; x <= w; ++x) *m_points.ElementAt(y * (w + 1) + x) = C3DPoint(float(x), float(y), 0.0f);
        bench::TriangulateGrid(m_faces, w, rows);
        m_meshBytes = bench::CurrentBytes() - before;
        m_faces.SetFlag(FACELIST_CHANGED, 0);
    }

    C3DFaceList& Faces() { return m_faces; }
    CGeomInfo* Info() { return &m_info; }
    int FaceCount() const { return m_faces.GetSize(); }
    int PointCount() const { return m_points.GetSize(); }
    std::size_t MeshBytes() const { return m_meshBytes; }

private:
    C3DPointList m_points;
    C3DFaceList m_faces;
    CGeomInfo m_info;
    std::size_t m_meshBytes = 0;
};

enum class Graph { pointToFace, edgeToFace };

void reportPerFace(benchmark::State& state, const GridMesh& mesh, std::size_t kept, std::size_t peak) {
    const double faces = mesh.FaceCount();
    state.counters["faces"] = faces;
    state.counters["time/face"] =
        benchmark::Counter(faces, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    if (bench::MemoryCounted()) {
        state.counters["mesh_B/face"] = double(mesh.MeshBytes()) / faces;
        state.counters["kept_B/face"] = double(kept) / faces;
        state.counters["peak_B/face"] = double(peak) / faces;
    }
}

void buildGraph(benchmark::State& state, Graph graph) {
    GridMesh mesh(int(state.range(0)));
    C3DFaceList& faces = mesh.Faces();
    std::size_t kept = 0, peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (graph == Graph::pointToFace)
            faces.DeletePointToFaceGraph();
        else
            faces.DeleteEdgeToFaceGraph();
        const std::size_t before = bench::CurrentBytes();
        bench::ResetPeak();
        state.ResumeTiming();

        if (graph == Graph::pointToFace)
            faces.InitPointToFaceGraph(mesh.Info());
        else
            faces.InitEdgeToFaceGraph(mesh.Info());

        state.PauseTiming();
        kept = bench::CurrentBytes() - before;
        peak = bench::PeakBytes() - before;
        state.ResumeTiming();
    }
    reportPerFace(state, mesh, kept, peak);
}

void BM_PointToFaceGraph(benchmark::State& state) { buildGraph(state, Graph::pointToFace); }
void BM_EdgeToFaceGraph(benchmark::State& state) { buildGraph(state, Graph::edgeToFace); }

// Side neighbours of every point through one helper: the queries allocate nothing once the
// helper's array has grown to the largest answer.
void BM_PointNeighbourhoods(benchmark::State& state) {
    GridMesh mesh(int(state.range(0)));
    C3DFaceList& faces = mesh.Faces();
    faces.InitPointToFaceGraph(mesh.Info());
    CFaceGraphHelper helper;
    long long found = 0;
    for (auto _ : state) {
        for (int p = 0; p < mesh.PointCount(); ++p) {
            int n = 0;
            faces.GetPointsNeighbourg(helper, p, n, CONNECTION_BOTH);
            found += n;
        }
    }
    benchmark::DoNotOptimize(found);
    reportPerFace(state, mesh, 0, 0);
}

}  // namespace

BENCHMARK(BM_PointToFaceGraph)->Arg(62500)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EdgeToFaceGraph)->Arg(62500)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointNeighbourhoods)->Arg(250000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
