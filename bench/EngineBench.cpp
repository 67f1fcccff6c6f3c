// The simplification engine on whole meshes: a noisy torus of a million triangles, a
// mirror-symmetric grid of 200 k triangles reduced with the symmetry of its plane, and any
// OFF, OBJ or PLY file given, each reduced to 50 %, 10 % and 1 % of its faces under the
// optimizer window's mode word (working copy, deferred cost list, history) and the batch's
// (in place). Reported for every run: the set-up and loop times, input triangles per
// second, the bytes per input triangle each structure holds at its largest and the peak of
// the whole process, and the history bytes per contraction. With --ply the input and each
// result are written as PLY files for the mesh scorer (see bench/CMakeLists.txt).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "3d/geometry/FaceList3D.h"
#include "bench/MemoryCounter.h"
#include "bench/MeshFile.h"
#include "bench/ReplayBench.h"
#include "bench/SampleScene.h"
#include "engine/simplify/ExtObject.h"
#include "engine/simplify/TrackContractions.h"

namespace {

using Clock = std::chrono::steady_clock;

// Times mesh simplification and reports its speed and memory. main turns the options into a list
// of named meshes, and run reduces each of them once for every pair of mode word and ratio, on a
// fresh object from makeObject. A run calls SetOptimizeMode, InitOptimization and Optimize in that
// order; the heap peak is reset before the first, and Structures is sampled after the second and
// the third. resultOf then turns what is left into a plain mesh for writePLY. A last pass hands a
// new torus object to the replay benchmark.
double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct Word {
    const char* name;
    UINT mode;
};

struct Input {
    std::string name;
    bench::PlainMesh mesh;
    UINT symmetry;  // mode bits added to both words
};

// Copies the mesh into newly allocated lists and hands both to the object as raw pointers; nothing
// here frees them. The input mesh stays unchanged, so run can build one object after another from
// it.
std::unique_ptr<C3DExtObject> makeObject(const bench::PlainMesh& mesh) {
    auto* points = new CExtPointList;
    points->SetSize(int(mesh.PointCount()));
    for (int i = 0; i < points->GetSize(); ++i) {
        C3DExtPoint* p = points->ElementAt(i);
        p->x = mesh.xyz[size_t(i) * 3];
        p->y = mesh.xyz[size_t(i) * 3 + 1];
        p->z = mesh.xyz[size_t(i) * 3 + 2];
    }
    auto* faces = new C3DFaceList;
    faces->SetSize(int(mesh.FaceCount()), 3);
    // Start of the current face in the flat corner array. Faces of 3, 4 and 3 corners start at 0,
    // 3 and 7.
    size_t at = 0;
    for (int f = 0; f < faces->GetSize(); ++f) {
        const std::uint32_t n = mesh.sizes[size_t(f)];
        C3DFace* face = faces->ElementAt(f);
        if (n == 3) {
            face->SetTriangle(mesh.corners[at], mesh.corners[at + 1], mesh.corners[at + 2]);
        } else {
            // The list was sized for three corners a face, so other sizes are set one by one. The
            // face is fetched again so that the corners go through a pointer taken after the
            // resize.
            face->SetSize(int(n));
            face = faces->ElementAt(f);
            for (std::uint32_t k = 0; k < n; ++k) face->SetAt(int(k), mesh.corners[at + k]);
        }
        at += n;
    }
    return std::make_unique<C3DExtObject>(points, faces);
}

// The live faces of the reduced object and the points they use, renumbered.
bench::PlainMesh resultOf(C3DExtObject& object) {
    bench::PlainMesh out;
    C3DFaceList& faces = *object.GetOptimizedFaceList();
    CExtPointList& points = *object.GetOptimizedPointList();
    // New index of each old point, -1 while no live face has used it. If the first live face has
    // corners 7, 2 and 9, they become 0, 1 and 2, and points without a live face are left out.
    std::vector<int> renumbered(size_t(points.GetSize()), -1);
    for (int f = 0; f < faces.GetSize(); ++f) {
        const C3DFace* face = faces[f];
        if (!face->IsValid()) continue;
        int n = 0;
        const int* c = face->GetData(n);
        out.sizes.push_back(std::uint32_t(n));
        for (int k = 0; k < n; ++k) {
            // A reference, so that the index assigned below is remembered for later faces that
            // share the point.
            int& id = renumbered[size_t(c[k])];
            if (id < 0) {
                // Read before the coordinates are appended, when the count is still the index the
                // new point will get.
                id = int(out.PointCount());
                const C3DExtPoint* p = points[c[k]];
                out.xyz.insert(out.xyz.end(), {p->x, p->y, p->z});
            }
            out.corners.push_back(id);
        }
    }
    return out;
}

// The bytes each structure of the object holds now.
struct Structures {
    // Ties the names to the slots filled in Measure: a new structure needs a larger count, a name
    // and a line there, all at the same position.
    static constexpr int kCount = 9;
    size_t bytes[kCount] = {};
    static const char* Name(int i) {
        static const char* names[kCount] = {"points",  "faces",       "point graph", "initial costs", "records",
                                            "heap",    "pair index", "history",     "working copy"};
        return names[i];
    }

    static size_t listBytes(const CElementArray* list) { return list ? size_t(list->GetSize()) * list->GetSizeOfElement() : 0; }
    static size_t faceBytes(const C3DFaceList* faces) {
        return faces ? listBytes(faces) + faces->GetIndexStore().GetCapacity() + 4 * size_t(faces->GetSize()) : 0;
    }

    // Samples every structure and keeps the larger of the old and new value in each slot, so one
    // that shrinks or is freed between two calls still shows its earlier size.
    void Measure(C3DExtObject& object) {
        const int copy = (object.GetOptimizeMode() & OPTIMIZE_WORK_ON_COPY) ? 1 : 0;
        const C3DFaceList* loopFaces = object.GetOptimizedFaceList();
        size_t now[kCount] = {};
        now[0] = listBytes(object.GetPointList());
        now[1] = faceBytes(object.GetInitialFaceList());
        if (loopFaces) now[2] = loopFaces->GetPointToFaceStore().GetCapacity() + 4 * size_t(object.GetPointList()->GetSize());
        now[3] = object.GetInitialCosts().capacity() * sizeof(CInitialCost);
        now[4] = object.GetContractionRecords().capacity() * sizeof(CContractionCost);
        now[5] = object.GetCostHeap().GetMemorySize();
        now[6] = object.GetPairIndex().GetMemorySize();
        now[7] = object.GetTrackContractions() ? object.GetTrackContractions()->GetMemorySize() : 0;
        // Filled only when the mode word asks for a working copy. Otherwise the slot stays 0 and
        // run leaves it out of the printed line.
        if (copy) now[8] = listBytes(object.GetOptimizedPointList()) + faceBytes(loopFaces);
        for (int i = 0; i < kCount; ++i) bytes[i] = std::max(bytes[i], now[i]);
    }
};

struct Options {
    std::vector<double> ratios = {0.5, 0.1, 0.01};
    std::vector<Word> words = {{"window", kOptimizerWindowMode}, {"batch", kBatchDefaultMode}};
    std::string plyFolder;
    std::string file;
    size_t torus = 1000000;
    size_t grid = 200000;
};

void usage() {
    std::printf(
        "usage: engine_bench [--torus TRIANGLES] [--grid TRIANGLES] [--file MESH.off|.obj|.ply]\n"
        "                    [--ratios 0.5,0.1,0.01] [--words window,batch] [--ply FOLDER]\n"
        "  --torus 0 or --grid 0 leaves that mesh out; --ply writes <mesh>-input.ply and\n"
        "  <mesh>-<word>-<ratio>.ply into FOLDER for the mesh scorer.\n"
        "       engine_bench --sample\n"
        "  runs the built-in sample scene through the scene optimizer (the main job).\n");
}

bool parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--help" || arg == "-h") return false;
        // Every option from here on takes a value, so the check is made once, before the names are
        // compared.
        if (!value) {
            std::fprintf(stderr, "engine_bench: %s needs a value\n", arg.c_str());
            return false;
        }
        ++i;
        if (arg == "--torus") {
            o.torus = std::strtoull(value, nullptr, 10);
        } else if (arg == "--grid") {
            o.grid = std::strtoull(value, nullptr, 10);
        } else if (arg == "--file") {
            o.file = value;
        } else if (arg == "--ply") {
            o.plyFolder = value;
        } else if (arg == "--ratios") {
            o.ratios.clear();
            // strtod stops at the comma and p steps over it: "0.5,0.1" gives 0.5, then 0.1. Any
            // other character stays in place and fails the next pass, where no number can be read
            // (end == p), so "0.5x" is refused. A trailing comma is accepted.
            for (const char* p = value; *p;) {
                char* end = nullptr;
                const double r = std::strtod(p, &end);
                if (end == p || r < 0.0 || r > 1.0) {
                    std::fprintf(stderr, "engine_bench: bad ratio list %s\n", value);
                    return false;
                }
                o.ratios.push_back(r);
                p = *end == ',' ? end + 1 : end;
            }
        } else if (arg == "--words") {
            std::vector<Word> chosen;
            const std::string list = value;
            // The names are searched for as substrings, so the runs go window first, then batch,
            // whatever order the user wrote.
            if (list.find("window") != std::string::npos) chosen.push_back({"window", kOptimizerWindowMode});
            if (list.find("batch") != std::string::npos) chosen.push_back({"batch", kBatchDefaultMode});
            if (chosen.empty()) return false;
            o.words = chosen;
        } else {
            std::fprintf(stderr, "engine_bench: unknown option %s\n", arg.c_str());
            return false;
        }
    }
    return true;
}

// The ratio as a percentage without trailing zeros, for the table and the file names: 0.5 gives
// "50", 0.01 gives "1".
std::string ratioName(double r) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", r * 100.0);
    return text;
}

// Does nothing without a folder. A failed write is only reported, and the benchmark goes on.
void writePLY(const Options& o, const std::string& name, const bench::PlainMesh& mesh) {
    if (o.plyFolder.empty()) return;
    const std::string path = o.plyFolder + "/" + name + ".ply";
    const std::string error = bench::WritePLY(path, mesh);
    if (!error.empty()) std::fprintf(stderr, "engine_bench: %s\n", error.c_str());
}

void run(const Options& o, const Input& input) {
    const double triangles = double(input.mesh.TriangleCount());
    std::printf("\n%s: %zu points, %zu faces (%.0f triangles)%s\n", input.name.c_str(), input.mesh.PointCount(),
                input.mesh.FaceCount(), triangles, input.symmetry ? ", mirror twins on" : "");
    writePLY(o, input.name + "-input", input.mesh);
    std::printf("%-7s %6s %10s %8s %8s %8s %10s %12s %14s\n", "word", "ratio", "faces out", "set-up", "loop", "total",
                "Mtri/s", "peak B/tri", "history B/ctr");
    for (const Word& word : o.words) {
        for (double ratio : o.ratios) {
            // Built anew for each run because the reduction changes the object. It exists before
            // the heap is read below, so the peak counts what the engine needs on top of the input
            // lists.
            auto object = makeObject(input.mesh);
            Structures sizes;
            const size_t before = bench::CurrentBytes();
            bench::ResetPeak();
            const Clock::time_point start = Clock::now();
            object->SetOptimizeMode(int(word.mode | input.symmetry), 1);
            object->InitOptimization(1);
            const double setup = secondsSince(start);
            sizes.Measure(*object);
            // Taken after the first Measure, so that the sampling falls into neither the set-up
            // nor the loop time.
            const Clock::time_point loopStart = Clock::now();
            int cancelled = 0;
            object->Optimize(ratio, cancelled);
            const double loop = secondsSince(loopStart);
            sizes.Measure(*object);
            // The comparison keeps the unsigned difference from wrapping and gives 0 where the
            // heap is not counted.
            const size_t peak = bench::PeakBytes() > before ? bench::PeakBytes() - before : 0;
            const double total = setup + loop;
            // Without a history, or with one that holds no contractions, the figure is 0 and
            // nothing is divided by zero.
            const CTrackContractions* history = object->GetTrackContractions();
            const double perContraction =
                history && history->GetContractionCount() ? double(history->GetUsedSize()) / history->GetContractionCount() : 0.0;
            const int facesOut = object->GetOptimizedFaceList()->GetNumberOfFaces(FACE_INVALID, 0);
            // The rate counts input triangles over set-up and loop together: 1,000,000 triangles
            // in 2 s print as 0.50.
            std::printf("%-7s %5s%% %10d %7.3fs %7.3fs %7.3fs %10.2f %12.1f %14.1f\n", word.name, ratioName(ratio).c_str(),
                        facesOut, setup, loop, total, triangles / total / 1e6,
                        bench::MemoryCounted() ? double(peak) / triangles : 0.0, perContraction);
            std::printf("        structures, B/tri at their largest:");
            for (int i = 0; i < Structures::kCount; ++i)
                if (sizes.bytes[i]) std::printf(" %s %.1f;", Structures::Name(i), double(sizes.bytes[i]) / triangles);
            std::printf("\n");
            std::fflush(stdout);
            // resultOf runs even when no folder is given, but only after the times and the peak
            // have been taken.
            writePLY(o, input.name + "-" + word.name + "-" + ratioName(ratio), resultOf(*object));
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before parseOptions, which would ask for a value after --sample. It is accepted
    // only as the sole argument.
    if (argc == 2 && std::strcmp(argv[1], "--sample") == 0) return bench::RunSampleScene(stdout);
    Options options;
    if (!parseOptions(argc, argv, options)) {
        usage();
        return 2;
    }
    if (!bench::MemoryCounted()) std::printf("(heap counting is not in this build: peak figures read 0)\n");
    std::vector<Input> inputs;
    // The torus has to stay the first entry: the replay at the end takes inputs.front() as its
    // mesh.
    if (options.torus) inputs.push_back({"torus", bench::MakeNoisyTorus(options.torus), 0});
    if (options.grid) inputs.push_back({"grid-sym", bench::MakeMirroredGrid(options.grid), OPTIMIZE_SYMMETRY_YZ});
    if (!options.file.empty()) {
        // Without a slash, find_last_of returns npos and adding 1 wraps to 0, so the whole name is
        // kept. "models/part.v2.ply" becomes "part.v2.ply" here and "part.v2" below, the stem of
        // the PLY names.
        Input file{options.file.substr(options.file.find_last_of('/') + 1), {}, 0};
        const std::string error = bench::ReadMeshFile(options.file, file.mesh);
        if (!error.empty()) {
            std::fprintf(stderr, "engine_bench: %s\n", error.c_str());
            return 1;
        }
        file.name = file.name.substr(0, file.name.find_last_of('.'));
        inputs.push_back(std::move(file));
    }
    for (const Input& input : inputs) run(options, input);
    // The torus once more, reduced all the way with its history, to time the replay.
    if (options.torus) {
        auto torus = makeObject(inputs.front().mesh);
        if (bench::RunReplay("torus", *torus, stdout)) return 1;
    }
    return 0;
}
