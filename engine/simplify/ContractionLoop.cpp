// Greedy edge contraction: the set-up costs every edge of the triangulated mesh, then the
// loop pops the cheapest acceptable pair from the cost heap, moves the kept point, merges
// the quadrics, collapses the removed point into the kept one on the faces and their
// texture and normal corners, and costs the pairs around the kept point again, until the
// target number of faces or points is met. A symmetric mesh contracts the mirror pair of
// each pair right after it. Quadric error metrics after Garland and Heckbert (1997).
//
// A contraction touches only the faces around its two points: the point-to-face graph is
// edited in place, the pair index finds the records around them, each record knows its
// heap slot, and the records taken out are reused for the new pairs, so that nothing is
// allocated while the loop runs.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "3d/geometry/Channel.h"
#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/GeomInfo.h"
#include "3d/geometry/NormalFaceList.h"
#include "3d/geometry/SlotOrderTable.h"
#include "3d/geometry/UserNormalChannel.h"
#include "3d/geometry/UVWChannel.h"
#include "3d/geometry/UVWFaceList.h"
#include "3d/geometry/UVWPointList.h"
#include "3d/geometry/VCChannel.h"
#include "engine/simplify/ExtObject.h"
#include "engine/simplify/SceneOptimizer.h"
#include "engine/simplify/TrackContractions.h"
#include "platform/core/HugePages.h"

namespace {

constexpr UINT kNoPosition = 0xFFFFFFFFu;
// The set-up asks whether to stop after every this many costed pairs, the loop whenever
// the removed-points count is a multiple of it.
constexpr UINT kCancelPollInterval = 100;
// A point target never leaves fewer removable points.
constexpr long long kPointFloor = 3;
// Room the working arrays start with; a larger neighbourhood grows them once.
constexpr size_t kNeighbourhoodReserve = 256;

struct IndexPair {
    int from;
    int to;
};

struct TextureChannelLists {
    CFaceList* faces;
    CUVWPointList* points;
    size_t firstPair;  // this channel's correspondences in the shared pair array
    size_t pairCount;
};

// The corner of the face that holds the point; -1 when none.
int cornerOf(const int* corners, int n, int point) {
    for (int k = 0; k < n; ++k)
        if (corners[k] == point) return k;
    return -1;
}

int isChannelFaceValid(CFaceList* faces, int face) {
    const CFace* f = faces ? faces->ElementAt(face) : nullptr;
    return f && !f->IsOneFlagSet(FACE_CHANNEL_INVALID) ? 1 : 0;
}

int channelCorner(CFaceList* faces, int face, int corner) {
    int n = 0;
    const int* corners = faces->GetIndexStore().GetData(UINT(face), n);
    return corner >= 0 && corner < n ? corners[corner] : -1;
}

void flagRemoved(CFaceList* faces, int face) {
    if (CFace* f = faces ? faces->ElementAt(face) : nullptr) f->SetFlag(FACE_INVALID, 1);
}

// The cosine of two normals in float; 0 when either is null.
float cosineOf(const C3DVector& n, const C3DVector& m) {
    const float dot = n.x * m.x + n.y * m.y + n.z * m.z;
    const float n2 = n.x * n.x + n.y * n.y + n.z * n.z;
    const float m2 = m.x * m.x + m.y * m.y + m.z * m.z;
    const float product = n2 * m2;
    if (product == 0.0f) return 0.0f;
    return dot / std::sqrt(product);
}

}  // namespace

// Working storage of the loop, kept by the object between contractions and runs.
struct CContractionScratch {
    CContractionScratch() {
        sharedFaces.reserve(kNeighbourhoodReserve);
        texturePairs.reserve(kNeighbourhoodReserve);
        normalPairs.reserve(kNeighbourhoodReserve);
        textures.reserve(8);
        colours.reserve(8);
    }

    // The faces of both points of a contraction in the order of a fresh 101-slot set, and
    // the faces of the kept point as a membership set.
    CSlotOrderTable<int> shared{101};
    CSlotOrderTable<int> ofKept{101};
    std::vector<int> sharedFaces;
    std::vector<TextureChannelLists> textures;
    std::vector<CFaceList*> colours;
    std::vector<IndexPair> texturePairs;
    std::vector<IndexPair> normalPairs;
    // Records out of the heap and the index, chained through their point a.
    int freeHead = -1;
};

namespace {

void deleteScratch(CContractionScratch* scratch) { delete scratch; }

// The object's working storage, made at its first use.
CContractionScratch& scratchOf(ContractionScratchPtr& held) {
    if (!held) held = ContractionScratchPtr(new CContractionScratch, &deleteScratch);
    return *held;
}

// The channel corners of the removed and the kept point on the vanishing faces, as pairs
// (removed, kept) appended in the order of the faces: where the removed point's channel
// index goes on the faces that stay.
void collectChannelPairs(CFaceList* channelFaces, const CFaceList::IndexStore& store, const std::vector<int>& shared,
                         int removed, int kept, std::vector<IndexPair>& pairs) {
    for (int f : shared) {
        if (!isChannelFaceValid(channelFaces, f)) continue;
        int n = 0;
        const int* corners = store.GetData(UINT(f), n);
        const int from = channelCorner(channelFaces, f, cornerOf(corners, n, removed));
        const int to = channelCorner(channelFaces, f, cornerOf(corners, n, kept));
        if (from >= 0 && to >= 0) pairs.push_back({from, to});
    }
}

// The faces of both points, which a contraction of the two takes away: the removed point's
// faces that the kept point has too, in the order of a fresh 101-slot set.
void collectSharedFaces(const C3DFaceList& faces, int removed, int kept, CContractionScratch& s) {
    int nr = 0;
    int nk = 0;
    const int* ofRemoved = faces.GetFacesConnectedToPoint(removed, nr);
    const int* ofKept = faces.GetFacesConnectedToPoint(kept, nk);
    s.ofKept.Reset(101);
    s.shared.Reset(101);
    for (int i = 0; i < nk; ++i) s.ofKept.Insert(ofKept[i], 0);
    for (int i = 0; i < nr; ++i)
        if (s.ofKept.IsFound(ofRemoved[i])) s.shared.Insert(ofRemoved[i], 0);
    s.sharedFaces.clear();
    for (UINT pos : s.shared.SlotOrder()) s.sharedFaces.push_back(s.shared.KeyAt(pos));
}

// The points a contraction counts as removed: the removed point, and of the points left
// without a face, those beyond the first that each vanishing face leaves (as the collapse
// counts them). Nothing is changed.
UINT pointsRemovedBy(const C3DFaceList& faces, int removed, int kept, CContractionScratch& s) {
    collectSharedFaces(faces, removed, kept, s);
    const CFaceList::IndexStore& store = faces.GetIndexStore();
    auto isShared = [&s](int f) { return s.shared.IsFound(f); };
    auto lastSharedOf = [&](int point) {
        // The shared face whose removal leaves the point without faces, or -1 when it keeps
        // one (the faces merge afterwards).
        int n = 0;
        const int* around = faces.GetFacesConnectedToPoint(point, n);
        for (int i = 0; i < n; ++i)
            if (!isShared(around[i])) return -1;
        for (size_t j = s.sharedFaces.size(); j > 0; --j) {
            int m = 0;
            const int* c = store.GetData(UINT(s.sharedFaces[j - 1]), m);
            if (cornerOf(c, m, point) >= 0) return int(j - 1);
        }
        return -1;
    };
    UINT counted = 1;
    for (size_t j = 0; j < s.sharedFaces.size(); ++j) {
        int m = 0;
        const int* c = store.GetData(UINT(s.sharedFaces[j]), m);
        UINT orphaned = 0;
        for (int k = 0; k < m; ++k)
            if (cornerOf(c, k, c[k]) < 0 && lastSharedOf(c[k]) == int(j)) ++orphaned;
        if (orphaned > 1) counted += orphaned - 1;
    }
    return counted;
}

// The lists a pass reads in the random order of the costs go on large pages.
void adviseLargePages(const CElementArray& points, const CFaceList& faces) {
    AdviseHugePages(points.GetFirst(), size_t(points.GetSize()) * points.GetSizeOfElement());
    AdviseHugePages(static_cast<const CElementArray&>(faces).GetFirst(), size_t(faces.GetSize()) * faces.GetSizeOfElement());
    for (const CFaceList::IndexStore* store : {&faces.GetIndexStore(), &faces.GetPointToFaceStore()}) {
        AdviseHugePages(store->GetBuffer(), store->GetUsedSize());
        AdviseHugePages(store->GetOffsets(), size_t(store->GetReservedCount()) * sizeof(UINT));
    }
}

// The positions of the pairs ordered by their point a (a counting sort; points outside the
// list go last).
std::vector<UINT> pairsByFirstPoint(const std::vector<CInitialCost>& pairs, int pointCount) {
    const size_t buckets = size_t(std::max(pointCount, 0)) + 1;
    std::vector<UINT> start(buckets + 1, 0);
    auto bucketOf = [pointCount, buckets](int a) { return a >= 0 && a < pointCount ? size_t(a) : buckets - 1; };
    for (const CInitialCost& pair : pairs) ++start[bucketOf(pair.a) + 1];
    for (size_t b = 1; b <= buckets; ++b) start[b] += start[b - 1];
    std::vector<UINT> order(pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) order[start[bucketOf(pairs[i].a)]++] = UINT(i);
    return order;
}

}  // namespace

// ---------------------------------------------------------------- set-up

int C3DExtObject::InitOptimization(int force) {
    CleanAndPrepareObject();
    if (!m_pInitialPoints || !m_pInitialFaces || m_pInitialPoints->GetSize() == 0 || m_pInitialFaces->GetSize() == 0)
        return 1;
    if (!force && (m_mode & OPTIMIZE_DEFER_COST_LIST)) {
        PrepareRemovePair(0);
        return 1;
    }
    if (m_state & EXT_INITIALIZED) return 1;

    SetExtFlag(EXT_COST_LIST_READY | EXT_OPTIMIZED_FACES_READY | EXT_SELECTION_MARKED, 0);
    if ((m_mode & OPTIMIZE_WORK_ON_COPY) && m_pOptimizedFaces && m_pOptimizedFaces != m_pInitialFaces)
        m_pOptimizedFaces->RemoveAll();

    // The triangles every cost is made on. A mesh of triangles already is used as it is
    // (a copy would be the same faces); the point graph built on it for the costs goes
    // again afterwards unless the loop works on these very faces or it was there before.
    std::unique_ptr<C3DFaceList> triangulated;
    C3DFaceList* triangles = m_pInitialFaces;
    if (!(m_state & EXT_ALL_TRIANGLES)) {
        triangulated = std::make_unique<C3DFaceList>();
        CGeomInfo info(m_pInitialFaces, m_pInitialPoints);
        info.SetFaceList(m_pInitialFaces, triangulated.get());
        m_pInitialFaces->Triangulate(&info, _FACE_PROPERTIES(0), 1);
        triangles = triangulated.get();
    }
    // Quadrics, constraint planes and the cost of every edge; 0 when cancelled.
    auto computeCosts = [this](C3DFaceList& faces) {
        CExtPointList& points = *m_pInitialPoints;
        auto cancelRequested = [this] { return m_pOptimizer && m_pOptimizer->CheckCancelButton(); };
        m_initialRemovableFaces = UINT(faces.GetSize());
        InitPointsQuadric(faces);
        if (cancelRequested()) return 0;
        InitConstraints(faces);
        if (cancelRequested()) return 0;
        CGeomInfo lists(&faces, &points);
        faces.InitPointToFaceGraph(&lists);

        // Every edge once, in the order the set yields them: that order is the order of the
        // costs, the records and the heap insertions.
        const int pointCount = points.GetSize();
        const int faceCount = faces.GetSize();
        const CFaceList::IndexStore& store = faces.GetIndexStore();
        std::vector<CInitialCost>().swap(m_initialCosts);
        CHashTable<C3DEdge> edges;
        edges.InitHashTable(UINT(faceCount));
        for (int f = 0; f < faceCount; ++f) {
            if (!faces.ElementAt(f)->IsValid()) continue;
            int n = 0;
            const int* c = store.GetData(UINT(f), n);
            if (n < 3) continue;
            if (c[0] < 0 || c[0] >= pointCount || c[1] < 0 || c[1] >= pointCount || c[2] < 0 || c[2] >= pointCount)
                continue;
            const int ends[3][2] = {{c[0], c[1]}, {c[1], c[2]}, {c[0], c[2]}};
            for (const auto& e : ends)
                if (e[0] != e[1]) edges.Insert(C3DEdge(e[0], e[1]));
        }
        m_initialCosts.resize(edges.GetCount());
        size_t i = 0;
        for (UINT pos = edges.GetFirst(); pos != kNoPosition; ++i) {
            const C3DEdge& edge = edges.GetNext(pos);
            m_initialCosts[i].a = edge.a;
            m_initialCosts[i].b = edge.b;
        }
        // A cost depends on the mesh only, so the costs are made in the order of their first
        // point, where neighbouring pairs share their faces and points in the caches; the
        // records keep the order of the set.
        const std::vector<UINT> byPoint = pairsByFirstPoint(m_initialCosts, pointCount);
        for (size_t done = 0; done < byPoint.size(); ++done) {
            CInitialCost& cost = m_initialCosts[byPoint[done]];
            ComputePairCost(points, faces, &cost);
            cost.flags &= PAIR_QUALITY_AND_PLACEMENT;
            if (done % kCancelPollInterval == 0 && cancelRequested()) {
                std::vector<CInitialCost>().swap(m_initialCosts);
                return 0;
            }
        }
        return 1;
    };
    const int dropGraph = triangles == m_pInitialFaces && (m_mode & OPTIMIZE_WORK_ON_COPY) &&
                          !m_pInitialFaces->IsPointToFaceGraphBuilt();
    const int done = computeCosts(*triangles);
    if (dropGraph) m_pInitialFaces->DeletePointToFaceGraph();
    triangulated.reset();
    if (!done) return 0;
    SetExtFlag(EXT_INITIALIZED, 1);
    PrepareRemovePair(force);
    return 1;
}

void C3DExtObject::InitOptimizedFaces() {
    const int workOnCopy = (m_mode & OPTIMIZE_WORK_ON_COPY) ? 1 : 0;
    if (m_state & EXT_ALL_TRIANGLES) {
        if (workOnCopy && m_pOptimizedFaces && m_pInitialFaces && m_pOptimizedFaces != m_pInitialFaces)
            *m_pOptimizedFaces = *m_pInitialFaces;
        SetExtFlag(EXT_OPTIMIZED_FACES_READY, 1);
        return;
    }
    if (!m_pInitialFaces || !m_pOptimizedPoints ||
        (workOnCopy && (!m_pOptimizedFaces || m_pOptimizedFaces == m_pInitialFaces))) {
        SetExtFlag(EXT_OPTIMIZED_FACES_READY, 1);
        return;
    }
    std::unique_ptr<C3DFaceList> temporary;
    C3DFaceList* destination = m_pOptimizedFaces;
    if (!workOnCopy) {
        temporary = std::make_unique<C3DFaceList>();
        destination = temporary.get();
    }

    // The kept attribute channels follow the triangles: their own channels (shared) as the
    // sources, empty copies to receive the triangulated faces. The channels the loop works
    // on are those of the working copy (the object's own set in place).
    UINT kinds = 0;
    if (m_mode & OPTIMIZE_KEEP_UVW) kinds |= CHANNEL_UVW;
    if (m_mode & OPTIMIZE_KEEP_VC) kinds |= CHANNEL_VC;
    if (m_mode & OPTIMIZE_KEEP_NORMALS) kinds |= CHANNEL_SPEC_NORMAL;
    CDependentChannels shared;
    CDependentChannels copies;
    if (m_pOptimizedChannels && kinds) {
        shared.CopyChannels(*m_pOptimizedChannels, int(kinds), CHANNEL_COPY_SHARE);
        copies.CopyChannels(*m_pOptimizedChannels, int(kinds), CHANNEL_COPY_KEEP_ID | CHANNEL_COPY_EMPTY);
    }

    // Only the faces that touch an optimizable point are split; frozen faces keep their
    // corners.
    CGeomInfo info(m_pInitialFaces, m_pOptimizedPoints);
    info.SetFaceList(m_pInitialFaces, destination);
    info.SetChannels(&shared, &copies);
    m_pInitialFaces->Triangulate(&info, FACE_PARTLY_OPTIMIZABLE, 1);

    const int channels = std::min(shared.GetCount(), copies.GetCount());
    for (int i = 0; i < channels; ++i) {
        CChannel* own = shared.GetChannelByIndex(i);
        CChannel* copy = copies.GetChannelByIndex(i);
        CFaceList* triangulatedFaces = copy->GetFaceList();
        // A channel that could not follow (out of date) keeps its faces.
        if (!triangulatedFaces || triangulatedFaces->GetSize() != destination->GetSize()) continue;
        own->SetFaceList(own->GetType(), triangulatedFaces, 1);
        copy->SetFaceList(copy->GetType(), nullptr, 0);
    }
    shared.DetachAll();

    if (temporary) {
        // In place the triangulated faces become the input's own.
        C3DFaceList* replaced = m_pInitialFaces;
        C3DFaceList* fresh = temporary.release();
        m_pInitialFaces = fresh;
        m_pOptimizedFaces = fresh;
        if (m_pFaceList == replaced) m_pFaceList = fresh;
        delete replaced;
    }
    SetExtFlag(EXT_OPTIMIZED_FACES_READY, 1);
}

// ---------------------------------------------------------------- the edge collapse

unsigned int C3DExtObject::ReplacePointInFaceList(unsigned int removed, unsigned int kept) {
    C3DFaceList* faces = m_pOptimizedFaces;
    CExtPointList* points = m_pOptimizedPoints;
    const int r = int(removed);
    const int k = int(kept);
    if (!faces || !points || r == k || r < 0 || k < 0 || r >= points->GetSize() || k >= points->GetSize()) return 0;
    CContractionScratch& s = scratchOf(m_pLoopScratch);
    const UINT mode = m_mode;
    CTrackContractions* history = (mode & OPTIMIZE_RECORD_HISTORY) ? m_pHistory : nullptr;

    collectSharedFaces(*faces, r, k, s);

    // The attribute lists the collapse keeps in step.
    CDependentChannels* channels = m_pOptimizedChannels;
    s.textures.clear();
    s.colours.clear();
    CFaceList* normalFaces = nullptr;
    C3DVectorList* normals = nullptr;
    if (channels) {
        if (mode & OPTIMIZE_KEEP_UVW) {
            const int n = channels->GetChannelsNumber(CHANNEL_UVW, 1);
            for (int j = 0; j < n; ++j) {
                CUVWFaceList* uvFaces = nullptr;
                CUVWPointList* uvPoints = nullptr;
                channels->GetUVWChannelByIndex(j, uvFaces, uvPoints);
                s.textures.push_back({uvFaces, uvPoints, 0, 0});
            }
        }
        if (mode & OPTIMIZE_KEEP_VC) {
            const int n = channels->GetChannelsNumber(CHANNEL_VC, 1);
            for (int j = 0; j < n; ++j) {
                CVCFaceList* vcFaces = nullptr;
                CVCPointList* vcPoints = nullptr;
                channels->GetVCChannelByIndex(j, vcFaces, vcPoints);
                if (vcFaces) s.colours.push_back(vcFaces);
            }
        }
        CNormalFaceList* normalFaceList = nullptr;
        channels->GetSpecNormalChannel(normalFaceList, normals);
        normalFaces = normalFaceList;
        if (!normalFaces || !normals) {
            normalFaces = nullptr;
            normals = nullptr;
        }
    }
    const CFaceList::IndexStore& store = faces->GetIndexStore();

    // Texture correspondences on the vanishing faces: the removed point's texture index
    // goes where the kept point's is.
    s.texturePairs.clear();
    for (TextureChannelLists& channel : s.textures) {
        channel.firstPair = s.texturePairs.size();
        collectChannelPairs(channel.faces, store, s.sharedFaces, r, k, s.texturePairs);
        channel.pairCount = s.texturePairs.size() - channel.firstPair;
    }

    // Normal correspondences: a normal break spreads to the kept point and keeps its
    // normals; otherwise, with fixed ends, the removed point's normals take the kept one's.
    s.normalPairs.clear();
    if ((mode & OPTIMIZE_KEEP_NORMALS) && normalFaces) {
        C3DExtPoint* pr = points->ElementAt(r);
        C3DExtPoint* pk = points->ElementAt(k);
        if (pr->IsFlagSet(POINT_NORMAL_BREAK)) {
            pk->SetFlag(POINT_NORMAL_BREAK, 1);
        } else if (!pk->IsFlagSet(POINT_NORMAL_BREAK) && (mode & OPTIMIZE_ENDS_ONLY)) {
            collectChannelPairs(normalFaces, store, s.sharedFaces, r, k, s.normalPairs);
        }
    }

    // The shared faces go, in their channels too.
    for (int f : s.sharedFaces) {
        flagRemoved(faces, f);
        for (CFaceList* colourFaces : s.colours) flagRemoved(colourFaces, f);
        for (const TextureChannelLists& channel : s.textures) flagRemoved(channel.faces, f);
        flagRemoved(normalFaces, f);
        const int orphaned = faces->GraphRemoveFaceReference(f);
        if (orphaned > 1) m_removedPoints += UINT(orphaned - 1);
        if (history) {
            CTrackFace* cell = history->AddFaceCell();
            cell->SetSubCode(TRACK_FACE_REMOVED);
            cell->SetFaceChange(f, -1, -1);
        }
    }

    // The removed point's other faces take the kept point, with their texture and normal
    // corners.
    int around = 0;
    const int* ofRemoved = faces->GetFacesConnectedToPoint(r, around);
    for (int i = 0; i < around; ++i) {
        const int f = ofRemoved[i];
        int n = 0;
        const int* corners = store.GetData(UINT(f), n);
        const int corner = cornerOf(corners, n < 3 ? n : 3, r);
        if (corner < 0) continue;
        faces->SetCornerIndex(f, corner, k);
        if (history) {
            CTrackFace* cell = history->AddFaceCell();
            cell->SetSubCode(TRACK_CORNER_0 + corner);
            cell->SetFaceChange(f, r, k);
        }
        for (size_t j = 0; j < s.textures.size(); ++j) {
            const TextureChannelLists& channel = s.textures[j];
            if (!channel.faces || !channel.points || !isChannelFaceValid(channel.faces, f)) continue;
            const int u = channelCorner(channel.faces, f, corner);
            const CUVWPoint* at = channel.points->ElementAt(u);
            if (!at) continue;
            for (size_t p = channel.firstPair; p < channel.firstPair + channel.pairCount; ++p) {
                const IndexPair& pair = s.texturePairs[p];
                const CUVWPoint* from = channel.points->ElementAt(pair.from);
                if (!from || from->u != at->u || from->v != at->v || from->w != at->w) continue;
                channel.faces->SetCornerIndex(f, corner, pair.to);
                if (history) {
                    CTrackChannel* cell = history->AddChannelCell(TRACK_TEXTURE_COORDINATES);
                    cell->SetSubCode(TRACK_CORNER_0 + corner);
                    cell->SetChannelChange(BYTE(j), pair.from, pair.to);
                }
                break;
            }
        }
        if (normalFaces && isChannelFaceValid(normalFaces, f)) {
            const int old = channelCorner(normalFaces, f, corner);
            const C3DVector* normal = normals->ElementAt(old);
            const IndexPair* best = nullptr;
            float bestCosine = 0.0f;
            for (const IndexPair& pair : s.normalPairs) {
                const C3DVector* candidate = normals->ElementAt(pair.from);
                if (!normal || !candidate) continue;
                const float cosine = cosineOf(*normal, *candidate);
                if (cosine > bestCosine) {
                    bestCosine = cosine;
                    best = &pair;
                }
            }
            if (best) {
                normalFaces->SetCornerIndex(f, corner, best->to);
                if (history) {
                    CTrackChannel* cell = history->AddChannelCell(TRACK_SPECIFIED_NORMALS);
                    cell->SetSubCode(TRACK_CORNER_0 + corner);
                    cell->SetChannelChange(0, old, best->to);
                }
            }
        }
    }
    faces->GraphMergePointConnectivity(r, k);
    return UINT(s.sharedFaces.size());
}

// ---------------------------------------------------------------- the loop

namespace {

// The records of the loop: taken out of the heap and the index around a contraction, and
// given to the pairs costed again. A free record is chained to the next through its a.
class RecordPool {
public:
    RecordPool(std::vector<CContractionCost>& records, int& head) : m_records(records), m_head(head) {}
    void Release(CContractionCost* record) {
        record->a = m_head;
        record->b = -1;
        record->slot = nullptr;
        m_head = int(record - m_records.data());
    }
    CContractionCost* Take() {
        if (m_head < 0) return nullptr;
        CContractionCost* record = &m_records[size_t(m_head)];
        m_head = record->a;
        return record;
    }

private:
    std::vector<CContractionCost>& m_records;
    int& m_head;
};

// The neighbours of one point met so far, for a ring of ordinary size.
class NeighbourRing {
public:
    void Clear() { m_count = 0; }
    enum Met { kMetBefore = 0, kNew = 1, kUntracked = 2 };
    // kNew when the point is new to the ring, kMetBefore when it was met before, kUntracked
    // when the ring is full and cannot tell.
    int Add(int point) {
        for (int i = 0; i < m_count; ++i)
            if (m_points[i] == point) return kMetBefore;
        if (m_count == kRoom) return kUntracked;
        m_points[m_count++] = point;
        return kNew;
    }

    int GetCount() const { return m_count; }
    int IsFull() const { return m_count == kRoom ? 1 : 0; }
    int operator[](int i) const { return m_points[i]; }

private:
    static constexpr int kRoom = 64;
    int m_points[kRoom];
    int m_count = 0;
};

// Starts loading what costing the pairs of a point with these neighbours reads: each
// neighbour's point and faces, the corners of those faces and their points. The chain is
// followed one step at a time for all neighbours together, so that the loads of a step
// overlap instead of waiting one after the other.
void prefetchNeighbourhoods(const NeighbourRing& neighbours, const CExtPointList& points, const CFaceList& faces) {
    const CFaceList::IndexStore& graph = faces.GetPointToFaceStore();
    const CFaceList::IndexStore& corners = faces.GetIndexStore();
    const int count = neighbours.GetCount();
    const int pointCount = points.GetSize();
    auto prefetchPoint = [&points, pointCount](int p) {
        if (UINT(p) >= UINT(pointCount)) return;
        const char* at = static_cast<const char*>(static_cast<const void*>(points.ElementAt(p)));
        __builtin_prefetch(at);
        __builtin_prefetch(at + 64);
    };
    for (int i = 0; i < count; ++i) {
        prefetchPoint(neighbours[i]);
        graph.PrefetchOffset(UINT(neighbours[i]));
    }
    for (int i = 0; i < count; ++i) graph.PrefetchSlot(UINT(neighbours[i]));
    auto forEachFace = [&](auto&& visit) {
        for (int i = 0; i < count; ++i) {
            int n = 0;
            const int* around = graph.GetData(UINT(neighbours[i]), n);
            for (int j = 0; j < n; ++j) visit(around[j]);
        }
    };
    forEachFace([&](int f) { corners.PrefetchOffset(UINT(f)); });
    forEachFace([&](int f) { corners.PrefetchSlot(UINT(f)); });
    forEachFace([&](int f) {
        int m = 0;
        const int* c = corners.GetData(UINT(f), m);
        for (int k = 0; k < m && k < 3; ++k) prefetchPoint(c[k]);
    });
}

// Every pair of the kept point with an optimizable neighbour is in the index, with its
// record in the heap; the removed point has no face left.
#ifndef NDEBUG
void checkAround(const C3DFaceList& faces, const CExtPointList& points, const CPairIndex& index, int kept, int removed) {
    int n = 0;
    faces.GetFacesConnectedToPoint(removed, n);
    assert(n == 0 && "a collapsed point keeps no face");
    const int* around = faces.GetFacesConnectedToPoint(kept, n);
    const CFaceList::IndexStore& store = faces.GetIndexStore();
    for (int i = 0; i < n; ++i) {
        int m = 0;
        const int* c = store.GetData(UINT(around[i]), m);
        for (int k = 0; k < m && k < 3; ++k) {
            if (c[k] == kept || !points.ElementAt(c[k])->IsFlagSet(POINT_OPTIMIZABLE)) continue;
            const CContractionCost* record = index.Lookup(c[k], kept);
            assert(record && record->slot && record->slot->record == record && "every edge of the kept point is costed");
            (void)record;
        }
    }
}
#endif

}  // namespace

int C3DExtObject::Optimize(double ratio, int& cancelled) {
    if (!m_pPointList || !m_pFaceList) return 0;
    cancelled = 0;
    if (!IsOptimizable()) {
        ClearState(EXT_COST_LIST_READY);
        return 0;
    }
    // The set-up, when it is out of date, also when it was cancelled before; a deferred
    // cost list is made now.
    if ((m_mode & OPTIMIZE_DEFER_COST_LIST) || !(m_state & EXT_INITIALIZED)) {
        if (!InitOptimization(1)) {
            cancelled = 1;
            return 0;
        }
    }
    if (!(m_state & EXT_COST_LIST_READY)) PrepareRemovePair(1);
    if (!(m_state & EXT_COST_LIST_READY) || !m_pOptimizedPoints || !m_pOptimizedFaces) return 0;

    const int workOnCopy = (m_mode & OPTIMIZE_WORK_ON_COPY) ? 1 : 0;
    const int pointTarget = (m_mode & OPTIMIZE_POINT_TARGET) ? 1 : 0;
    if (std::isnan(ratio)) ratio = 1.0;
    auto targetOf = [ratio](UINT initial) {
        const double t = std::trunc(double(initial) * ratio);
        return t < 0.0 ? 0LL : t > 4294967295.0 ? 4294967295LL : (long long)t;
    };
    // Back to the initial geometry for a larger target; in place nothing can be restored,
    // so a larger target leaves the object as it is.
    auto prepareAgain = [this] {
        ClearState(EXT_COST_LIST_READY);
        PrepareRemovePair(1);
    };
    long long target = 0;
    long long current = 0;
    if (pointTarget) {
        const UINT initial = GetInitialRemovablePointsNumber();
        target = targetOf(initial);
        current = (long long)initial - (long long)GetRemovedPointsNumber();
        if (GetRemovableFacesNumber() == 0 && target < current) {
            target = current;
        } else {
            if (target < kPointFloor) target = kPointFloor;
            if (target > current) {
                if (workOnCopy) {
                    prepareAgain();
                    current = GetInitialRemovablePointsNumber();
                } else {
                    target = current;
                }
            }
        }
    } else {
        target = targetOf(GetInitialRemovableFacesNumber());
        if (target < 1) target = 1;
        current = GetRemovableFacesNumber();
        if (target > current) {
            if (workOnCopy) {
                prepareAgain();
                current = GetInitialRemovableFacesNumber();
            } else {
                target = current;
            }
        }
    }
    if (!(m_state & EXT_COST_LIST_READY)) return 0;
    const long long initialRemovablePoints = pointTarget ? (long long)GetInitialRemovablePointsNumber() : 0;
    const long long stepsAtStart = current - target;
    long long steps = stepsAtStart;
    CSceneOptimizer* optimizer = m_pOptimizer;
    if (steps > 0 && optimizer) optimizer->SetProgressRange(0, UINT(std::min<long long>(steps, 0xFFFFFFFFLL)));

    // The mirror plane through the centre of the initial points.
    const UINT symmetry = m_mode & OPTIMIZE_SYMMETRY_ALL;
    int mirrorAxis = -1;
    float mirror = 0.0f;
    if (symmetry) {
        C3DPoint low;
        C3DPoint high;
        m_pInitialPoints->GetBoundingBox(low, high);
        const C3DPoint centre = (low + high) / 2.0;
        mirrorAxis = (symmetry & OPTIMIZE_SYMMETRY_XY) ? 2 : (symmetry & OPTIMIZE_SYMMETRY_XZ) ? 1 : 0;
        mirror = centre[mirrorAxis];
    }

    C3DFaceList& faces = *m_pOptimizedFaces;
    CExtPointList& points = *m_pOptimizedPoints;
    // The graph is edited in place from here on; it must not be rebuilt in the middle.
    if (!faces.IsPointToFaceGraphBuilt() || faces.IsFlagSet(FACELIST_CHANGED)) {
        CGeomInfo lists(&faces, &points);
        faces.InitPointToFaceGraph(&lists);
    }
    faces.SetFlag(FACELIST_CHANGED, 0);
    adviseLargePages(points, faces);
    AdviseHugePages(m_records.data(), m_records.size() * sizeof(CContractionCost));
    AdviseHugePages(m_heap.GetMemory(), m_heap.GetMemorySize());
    AdviseHugePages(m_pairIndex.GetMemory(), m_pairIndex.GetMemorySize());
    CContractionScratch& scratch = scratchOf(m_pLoopScratch);
    scratch.freeHead = -1;
    RecordPool pool(m_records, scratch.freeHead);
    CTrackContractions* history = (m_mode & OPTIMIZE_RECORD_HISTORY) ? m_pHistory : nullptr;
    const CFaceList::IndexStore& store = faces.GetIndexStore();
    const int pointCount = points.GetSize();
    auto isOptimizable = [&points, pointCount](int p) {
        return p >= 0 && p < pointCount && points.ElementAt(p)->IsFlagSet(POINT_OPTIMIZABLE);
    };
    auto isLive = [&faces](int p) {
        int n = 0;
        faces.GetFacesConnectedToPoint(p, n);
        return n > 0;
    };
    // visit(neighbour) for every optimizable corner but the point itself of the point's
    // faces, in the order of the walk: a neighbour shows once per face it shares.
    auto forEachNeighbour = [&](int point, auto&& visit) {
        int n = 0;
        const int* around = faces.GetFacesConnectedToPoint(point, n);
        for (int i = 0; i < n; ++i) {
            int m = 0;
            const int* c = store.GetData(UINT(around[i]), m);
            for (int k = 0; k < m && k < 3; ++k)
                if (c[k] != point && isOptimizable(c[k])) visit(c[k]);
        }
    };
    // Each neighbour of a point once: a neighbour shows in two faces of a manifold, and
    // only optimizable points have pairs. A ring beyond the room is just not deduplicated.
    NeighbourRing ring;
    auto gatherRing = [&](int point) {
        ring.Clear();
        forEachNeighbour(point, [&ring](int neighbour) { ring.Add(neighbour); });
    };
    // The records of the pairs around a point leave the heap and the index, in the order in
    // which a walk of the point's faces first meets their neighbours (the heap's layout
    // depends on it). The neighbours are gathered first and the memory of their index
    // slots, records and heap slots is fetched for all of them at once, one step of the
    // chain after the other, since they lie anywhere in those tables.
    auto takeOut = [&](int neighbour, int point) {
        CContractionCost* record = m_pairIndex.Remove(neighbour, point);
        if (!record) return;
        m_heap.Remove(record->slot);
        pool.Release(record);
    };
    auto takeOutAround = [&](int point) {
        gatherRing(point);
        const int met = ring.GetCount();
        for (int i = 0; i < met; ++i) m_pairIndex.PrefetchSlot(ring[i], point);
        for (int i = 0; i < met; ++i) m_pairIndex.PrefetchRecord(ring[i], point);
        for (int i = 0; i < met; ++i) {
            if (const CContractionCost* record = m_pairIndex.Lookup(ring[i], point)) __builtin_prefetch(record->slot);
        }
        for (int i = 0; i < met; ++i) takeOut(ring[i], point);
        if (!ring.IsFull()) return;
        // A neighbourhood beyond the ring's room: the rest in the walk's order (the ones
        // already taken out are no longer found).
        forEachNeighbour(point, [&](int neighbour) { takeOut(neighbour, point); });
    };

    int twinPending = 0;
    C3DEdge twin;
    int keptWasA = 0;
    float position[3] = {0.0f, 0.0f, 0.0f};
    unsigned short poppedFlags = 0;
    for (;;) {
        int kept = -1;
        int removed = -1;
        int primary = 0;
        int twinAvailable = 0;
        if (!twinPending) {
            if (cancelled || steps < 1 || m_heap.IsEmpty()) break;
            // Over the maximum cost the heap stays as it is (a NaN cost is no greater).
            const CContractionCost& top = *m_heap.GetMin();
            if (m_maximumCost != kNoMaximumCost && top.cost > m_maximumCost) break;
            // A point target keeps its floor of points: a contraction that would take a
            // whole small piece at once below it is not made.
            if (pointTarget) {
                const long long left = initialRemovablePoints - (long long)m_removedPoints;
                const int r = top.KeepsA() ? top.b : top.a;
                const int k = top.KeepsA() ? top.a : top.b;
                int nr = 0;
                int nk = 0;
                faces.GetFacesConnectedToPoint(r, nr);
                faces.GetFacesConnectedToPoint(k, nk);
                if (left - 1 - 3LL * std::min(nr, nk) < kPointFloor &&
                    left - (long long)pointsRemovedBy(faces, r, k, scratch) < kPointFloor)
                    break;
            }
            CContractionCost* record = nullptr;
            m_heap.PopMin(record);
            const CContractionCost popped = *record;
            m_pairIndex.Remove(popped.a, popped.b);
            pool.Release(record);
            poppedFlags = popped.flags;
            keptWasA = popped.KeepsA();
            kept = keptWasA ? popped.a : popped.b;
            removed = keptWasA ? popped.b : popped.a;
            position[0] = popped.x;
            position[1] = popped.y;
            position[2] = popped.z;
            primary = 1;
            if (symmetry) {
                C3DEdge edge;
                edge.a = popped.a;
                edge.b = popped.b;
                C3DEdge mirrored;
                twinAvailable = m_symetryWorkingMap.GetSymetricEdge(&faces, edge, mirrored, 1) == SYMETRIC_EDGE_FOUND &&
                                isOptimizable(mirrored.a) && isOptimizable(mirrored.b);
                if (twinAvailable) twin = mirrored;
                int partner = -1;
                if (m_symetryWorkingMap.Find(removed, partner)) {
                    m_symetryWorkingMap.Remove(removed);
                    m_symetryWorkingMap.Remove(partner);
                }
            }
        } else {
            twinPending = 0;
            kept = keptWasA ? twin.a : twin.b;
            removed = keptWasA ? twin.b : twin.a;
            position[mirrorAxis] = 2.0f * mirror - position[mirrorAxis];
            // A mirror map that is no involution can name points the first contraction
            // already took; such a twin is left out.
            if (kept == removed || !isLive(kept) || !isLive(removed) ||
                !faces.DoesEdgeExists(C3DEdge(kept, removed)))
                continue;
        }

        if (!workOnCopy && !m_contractedInPlace) {
            // The input changes from now on: its initial costs describe nothing any more.
            m_contractedInPlace = 1;
            std::vector<CInitialCost>().swap(m_initialCosts);
        }
        C3DExtPoint& pk = *points.ElementAt(kept);
        const C3DExtPoint& pr = *points.ElementAt(removed);
        const C3DPoint moved(position[0], position[1], position[2]);
        if (history) {
            CTrackEdgeContraction* cell = history->AddEdgeContraction();
            cell->SetEdgeContraction(removed, kept);
            cell->SetPoint(pk, moved);
        }
        pk.x = moved.x;
        pk.y = moved.y;
        pk.z = moved.z;
        pk.GetQuadric() += pr.GetQuadric();

        takeOutAround(removed);
        takeOutAround(kept);
        // A point target also counts the points that lost their last face with the
        // vanished faces, so that it stops at its floor.
        const UINT countedBefore = m_removedPoints;
        const UINT facesRemoved = ReplacePointInFaceList(UINT(removed), UINT(kept));
        steps -= pointTarget ? 1 + (long long)(m_removedPoints - countedBefore) : (long long)facesRemoved;

        // The pairs of the kept point, costed anew one generation on.
        gatherRing(kept);
        prefetchNeighbourhoods(ring, points, faces);
        ring.Clear();
        forEachNeighbour(kept, [&](int other) {
            // Every pair of the kept point left the index above, so only a neighbour the
            // full ring cannot tell apart may already have been costed here.
            const int met = ring.Add(other);
            if (met == NeighbourRing::kMetBefore || (met == NeighbourRing::kUntracked && m_pairIndex.IsFound(other, kept)))
                return;
            CContractionCost* record = pool.Take();
            // An exact index always leaves a record for every pair taken out.
            assert(record && "no free record for a pair costed again");
            if (!record) return;
            record->a = std::min(other, kept);
            record->b = std::max(other, kept);
            ComputePairCost(points, faces, record);
            record->flags = CInitialCost::NextGenerationFlags(poppedFlags, record->flags);
            m_heap.Insert(record);
            m_pairIndex.Insert(record);
        });
#ifndef NDEBUG
        checkAround(faces, points, m_pairIndex, kept, removed);
#endif
        if (optimizer) optimizer->SetProgressPos(UINT(std::clamp<long long>(stepsAtStart - steps, 0, 0xFFFFFFFFLL)));

        if (!cancelled && optimizer && m_removedPoints % kCancelPollInterval == 0 && optimizer->CheckCancelButton()) {
            cancelled = 1;
            if (workOnCopy) {
                // Back to the initial geometry: nothing stays contracted.
                ClearState(EXT_COST_LIST_READY);
                PrepareRemovePair(0);
                break;
            }
            // In place the contractions stay: this one is counted, its twin made, and the
            // next run goes on from there.
        }
        ++m_removedPoints;
        twinPending = primary && twinAvailable;
    }
    if (!cancelled && history) history->FreeExtra();

    if (pointTarget) return int(GetRemovedPointsNumber());
    return int(GetInitialRemovableFacesNumber()) - int(GetRemovableFacesNumber());
}
