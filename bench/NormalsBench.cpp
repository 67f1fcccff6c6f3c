// Normal generation and the point-list searches on generated meshes: a wavy grid of
// squares cut into two triangles each, so that normals differ from face to face and the
// smoothing angle splits some of them. Reported per face: the time, and the peak bytes the
// operation needs above the mesh. Every figure must stay flat across sizes (linear work);
// the fan measures the smoothed repair at one apex, which may cost the square of its
// valence and no more.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/FaceNormalChannel.h"
#include "3d/geometry/GeomInfo.h"
#include "3d/geometry/PointList.h"
#include "3d/geometry/PointNormalChannel.h"
#include "3d/geometry/ProximityGrid.h"
#include "3d/geometry/UserNormalChannel.h"
#include "3d/geometry/SymmetryMap.h"
#include "bench/GridFaces.h"
#include "bench/MemoryCounter.h"

namespace {

const float kDegree = float(std::acos(-1.0) / 180);

// A grid of about `triangles` triangles over a wave, centred on x = 0 so that it mirrors
// onto itself across that plane.
class WaveMesh {
public:
    explicit WaveMesh(int triangles) {
        int rows = 1;
        while (4LL * rows * rows < triangles) ++rows;
        const int w = std::max(1, triangles / (2 * rows));
        m_points.SetSize((w + 1) * (rows + 1));
        for (int y = 0; y <= rows; ++y)
            for (int x = 0; x <= w; ++x) {
                const float fx = float(x) - float(w) / 2, fy = float(y);
                *m_points.ElementAt(y * (w + 1) + x) = C3DPoint(fx, fy, 2.0f * std::cos(fx * 0.3f) * std::sin(fy * 0.2f));
            }
        bench::TriangulateGrid(m_faces, w, rows);
        m_info = CGeomInfo(&m_faces, &m_points);
        m_info.SetChannels(&m_channels, nullptr);
    }
    struct FanShape {};
    // A fan of `triangles` triangles around one apex, on a cone.
    WaveMesh(int triangles, FanShape) {
        m_points.SetSize(triangles + 1);
        *m_points.ElementAt(0) = C3DPoint(0.0f, 0.0f, 1.0f);
        for (int k = 0; k < triangles; ++k) {
            const double a = 2 * std::acos(-1.0) * k / triangles;
            *m_points.ElementAt(k + 1) = C3DPoint(std::cos(a), std::sin(a), 0.0);
        }
        m_faces.SetSize(triangles, 3);
        for (int k = 0; k < triangles; ++k) m_faces.ElementAt(k)->SetTriangle(0, k + 1, (k + 1) % triangles + 1);
        m_info = CGeomInfo(&m_faces, &m_points);
        m_info.SetChannels(&m_channels, nullptr);
    }

    C3DPointList& Points() { return m_points; }
    C3DFaceList& Faces() { return m_faces; }
    CDependentChannels& Channels() { return m_channels; }
    CGeomInfo* Info() { return &m_info; }
    int FaceCount() const { return m_faces.GetSize(); }

private:
    C3DPointList m_points;
    C3DFaceList m_faces;
    CDependentChannels m_channels;
    CGeomInfo m_info;
};

void report(benchmark::State& state, int faces, std::size_t peak) {
    state.counters["faces"] = faces;
    state.counters["time/face"] =
        benchmark::Counter(faces, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    if (bench::MemoryCounted()) state.counters["peak_B/face"] = double(peak) / faces;
}

// Runs `work` once per iteration after `prepare` (not timed), keeping the highest peak.
template <typename PREPARE, typename WORK>
void measure(benchmark::State& state, int faces, PREPARE prepare, WORK work) {
    std::size_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        const std::size_t before = bench::CurrentBytes();
        bench::ResetPeak();
        state.ResumeTiming();
        work();
        state.PauseTiming();
        peak = std::max(peak, bench::PeakBytes() - before);
        state.ResumeTiming();
    }
    report(state, faces, peak);
}

void BM_FaceNormals(benchmark::State& state) {
    WaveMesh mesh(int(state.range(0)));
    CFaceNormalChannel channel;
    measure(state, mesh.FaceCount(), [&] { channel.SetFlag(CHANNEL_TO_COMPUTE, 1); },
            [&] { channel.InitNormals(mesh.Info()); });
}

void BM_PointNormals(benchmark::State& state) {
    WaveMesh mesh(int(state.range(0)));
    CPointNormalChannel channel;
    measure(
        state, mesh.FaceCount(),
        [&] {
            channel.SetFlag(CHANNEL_TO_COMPUTE, 1);
            mesh.Channels().RemoveAll();
            mesh.Faces().DeletePointToFaceGraph();
        },
        [&] { channel.InitNormals(mesh.Info(), 30 * kDegree); });
}

// The specified normals of every face rebuilt (mode 1), smoothed or flat (mode 9).
void generate(benchmark::State& state, WaveMesh& mesh, UINT mode, float angle) {
    CSpecNormalChannel channel;
    measure(
        state, mesh.FaceCount(),
        [&] {
            channel.GetNormalVectorList()->RemoveAll();
            CNormalFaceList& faces = *channel.GetNormalFaceList();
            faces.SetSize(mesh.FaceCount(), 3);
            for (int i = 0; i < faces.GetSize(); ++i) faces.ElementAt(i)->RemoveAll();
            mesh.Faces().DeletePointToFaceGraph();
        },
        [&] { channel.GenerateNormals(mesh.Info(), mode, angle); });
}

void BM_GenerateNormalsSmoothed(benchmark::State& state) {
    WaveMesh mesh(int(state.range(0)));
    generate(state, mesh, GENERATE_REBUILD_INVALID, 30 * kDegree);
}

void BM_GenerateNormalsFlat(benchmark::State& state) {
    WaveMesh mesh(int(state.range(0)));
    generate(state, mesh, GENERATE_REBUILD_INVALID | GENERATE_FLAT, 30 * kDegree);
}

// One apex of `range` faces whose normals are not all within the angle: every corner there
// sums the faces within the angle of its own.
void BM_GenerateNormalsAtAnApex(benchmark::State& state) {
    WaveMesh fan(int(state.range(0)), WaveMesh::FanShape{});
    generate(state, fan, GENERATE_REBUILD_INVALID, 10 * kDegree);
}

void BM_SymmetryMap(benchmark::State& state) {
    WaveMesh mesh(int(state.range(0)));
    std::unique_ptr<C3DPointSymetryMap> map;
    measure(state, mesh.FaceCount(), [&] { map.reset(); },
            [&] { map.reset(mesh.Points().InitSymetryMap(AXIS_X, 0.01f)); });
}

void BM_ProximityQueries(benchmark::State& state) {
    WaveMesh mesh(int(state.range(0)));
    std::unique_ptr<CIntCoordMap> grid(mesh.Points().InitIntCoordMap(0.5f));
    long long found = 0;
    measure(state, mesh.FaceCount(), [] {}, [&] {
        for (int i = 0; i < mesh.Points().GetSize(); ++i) {
            int n = 0;
            mesh.Points().Get3DProximityPoints(i, grid.get(), n);
            found += n;
        }
    });
    benchmark::DoNotOptimize(found);
}

}  // namespace

BENCHMARK(BM_FaceNormals)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointNormals)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenerateNormalsSmoothed)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenerateNormalsFlat)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenerateNormalsAtAnApex)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SymmetryMap)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProximityQueries)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
