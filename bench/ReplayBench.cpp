// Replay timing: a full recorded reduction, the extraction of the multiresolution object,
// the walk from the full form down to 10 % and back up, and the plain walk over the same
// history cells that bounds what a replay can cost.
#include "bench/ReplayBench.h"

#include <chrono>
#include <memory>

#include "engine/simplify/ExtObject.h"
#include "engine/simplify/MultiresolutionObject.h"
#include "engine/simplify/TrackContractions.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

// Measures what it costs to reduce an object, to extract its multiresolution form and to move that
// form down and back up. RunReplay does these in a fixed order, since each stage works on the
// result of the one before. The cursor reached at the bottom tells touchCells how many
// contractions to read, and the time of that plain read is what the replay times are divided by.
double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Reads every cell of contractions 0 .. last - 1 once; the cell count, the sum of what was
// read kept so that the walk is not optimised away.
unsigned long long touchCells(CTrackContractions& history, int last, unsigned long long& sum) {
    unsigned long long cells = 0;
    for (int c = 0; c < last; ++c) {
        const CTrackEdgeContraction* edge = history.GetContraction(c);
        int removed = 0;
        int kept = 0;
        edge->GetEdgeContraction(removed, kept);
        sum += unsigned(kept);
        // The contraction counts as a cell of its own besides its chain, so one with three chained
        // cells adds four.
        ++cells;
        for (const CTrackInfo* cell = history.GetFirstCell(edge); cell; cell = history.GetNextCell(cell)) {
            sum += cell->GetHeader();
            ++cells;
        }
    }
    return cells;
}

}  // namespace

// Returns 0 when the walk back up restores the largest face count, 1 when it does not or when
// there is no object to replay. The object passed in is itself reduced.
int RunReplay(const std::string& name, C3DExtObject& object, std::FILE* out) {
    object.SetOptimizeMode(int(kOptimizerWindowMode), 1);
    // Started after the mode is set, so that only the reduction is timed.
    Clock::time_point start = Clock::now();
    int cancelled = 0;
    object.Optimize(0.0, cancelled);
    const double reduction = secondsSince(start);

    start = Clock::now();
    // The pointer is owned here and released on every return.
    std::unique_ptr<CMultiresolutionObject> m(object.GetMultiresolutionObject(cancelled));
    const double extraction = secondsSince(start);
    if (!m || !m->GetTrackInfo()) {
        std::fprintf(out, "%s replay: no multiresolution object\n", name.c_str());
        return 1;
    }
    CTrackContractions& history = *m->GetTrackInfo();
    int minFaces = 0, minPoints = 0, maxFaces = 0, maxPoints = 0;
    m->GetMinSize(minFaces, minPoints);
    m->GetMaxSize(maxFaces, maxPoints);

    start = Clock::now();
    m->SetObjectRatio(0.1, 0, OPTIMIZE_TO_FACE_RATIO);
    const double down = secondsSince(start);
    int faces = 0, points = 0;
    m->GetCurrentSize(faces, points);
    // Must be read before the walk up moves the cursor. The cursor is an index, so 41 means 42
    // contractions, numbered 0 to 41.
    const int walked = m->GetCursor() + 1;
    start = Clock::now();
    m->SetObjectRatio(1.0, 0, OPTIMIZE_TO_FACE_RATIO);
    const double up = secondsSince(start);
    // Kept apart from `faces`, because both are printed and this one decides the return value.
    int fullFaces = 0;
    m->GetCurrentSize(fullFaces, points);

    unsigned long long sum = 0;
    start = Clock::now();
    const unsigned long long cells = touchCells(history, walked, sum);
    const double touch = secondsSince(start);

    std::fprintf(out, "\n%s replay (window word, full recorded reduction): %u contractions, %u history bytes\n", name.c_str(),
                 history.GetContractionCount(), history.GetUsedSize());
    std::fprintf(out, "  reduction %.3fs, extraction %.3fs (layout, renumbering, full form shown)\n", reduction, extraction);
    std::fprintf(out, "  100%% -> 10%%: %d -> %d faces, %.2f ms; back to %d faces, %.2f ms\n", maxFaces, faces, down * 1e3,
                 fullFaces, up * 1e3);
    // Both are divisors below; with nothing walked, the two lines are left out.
    if (cells && walked) {
        // Seconds become nanoseconds: 0.002 s over 100000 cells is 20 ns a cell.
        std::fprintf(out, "  per history cell: down %.1f ns, up %.1f ns; per contraction: down %.1f ns, up %.1f ns\n",
                     down * 1e9 / double(cells), up * 1e9 / double(cells), down * 1e9 / walked, up * 1e9 / walked);
        // The ratios compare whole walks: 6 ms down against 2 ms of touching prints 3.0x. Testing
        // `sum` in the output is what keeps the reads in touchCells from being dropped.
        std::fprintf(out, "  touching each of those %llu cells once: %.1f ns a cell (replay down %.1fx, up %.1fx)%s\n", cells,
                     touch * 1e9 / double(cells), down / touch, up / touch, sum == 0 ? " " : "");
    }
    return fullFaces == maxFaces ? 0 : 1;
}

}  // namespace bench
