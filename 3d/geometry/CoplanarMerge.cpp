// Coplanar face merging: a breadth-first walk grows patches of adjacent faces of one
// material whose neighbouring normals stay within the tolerance and that no texture, colour
// or specified-normal frontier separates. A patch whose border is one simple loop becomes
// one polygon (its collinear border points dropped), any other patch is copied face by
// face, and the channel faces follow. Every face is handled once and every working set is
// emptied by what its patch used, in the slot order the hash containers would give it, so
// that a mesh of many patches stays linear.
#include <cmath>
#include <vector>

#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/Edge.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/FaceNormalChannel.h"
#include "3d/geometry/GeomInfo.h"
#include "3d/geometry/PointList.h"
#include "3d/geometry/SlotOrderTable.h"
#include "3d/geometry/UserNormalChannel.h"
#include "3d/geometry/UVWChannel.h"
#include "3d/geometry/VCChannel.h"
#include "3d/scene/BaseObject.h"
#include "3d/geometry/LibraryText.h"
#include "tools/foundation/Progress.h"

namespace {

// Resource strings of the progress: "Merging coplanar  faces" and "Merging...".
constexpr UINT kTextMergingMessage = 9173;
constexpr UINT kTextMergingTitle = 9175;

// Specified normals split by more than 10 degrees are a frontier.
constexpr float kNormalFrontierAngle = 0.17453294f;

// Room of the working sets at the start of every patch, as fresh containers have.
constexpr UINT kFreshSlots = 101;

// A destination channel with its source twin (same channel id) and the frontier test of
// its type.
struct ChannelPair {
    CChannel* source;
    CChannel* destination;
    CFaceList* sourceFaces;       // null for channels without faces
    CFaceList* destinationFaces;
    CUVWChannel* uvw;             // the source as the channel class of its frontier test
    CVCChannel* colours;
    CSpecNormalChannel* normals;
};

class CoplanarMerger {
public:
    CoplanarMerger(C3DFaceList& source, CGeomInfo* geometry, C3DFaceList& destination)
        : m_source(source), m_geometry(geometry), m_destination(destination) {}

    int Run(float tolerance);

private:
    void prepareNormals();
    void prepareChannels();
    const C3DVector& normalOf(int face) const {
        return m_normals ? *(*m_normals)[face] : m_ownNormals[size_t(face)];
    }

    // Grows the patch of the seed; its faces end up in m_patchFaces in the patch set's order.
    void growPatch(int seed);
    bool crossesFrontier(const C3DEdge& edge, int face1, int face2) const;
    void copyFace(int face);
    // The border of the patch as one loop of points, then the polygon at the output index;
    // false when the patch cannot be one polygon.
    bool mergePatch(int seed);
    bool walkBorderLoop();
    void addBorderNeighbour(int point, int neighbour);
    void removeBorderEdge(int a, int b);
    bool areSideNeighbours(int a, int b) const;
    void writeChannelFaces();

    C3DFaceList& m_source;
    CGeomInfo* m_geometry;
    C3DFaceList& m_destination;
    C3DPointList* m_points = nullptr;
    int m_output = 0;
    float m_cosTolerance = 1.0f;
    float m_normalFrontierCosine = 1.0f;

    C3DVectorList* m_normals = nullptr;
    std::vector<C3DVector> m_ownNormals;
    std::vector<ChannelPair> m_channels;

    std::vector<unsigned char> m_done;
    std::vector<int> m_queue;
    CSlotOrderTable<int> m_patch{kFreshSlots};
    std::vector<int> m_patchFaces;

    // Border edges: every side of the patch's faces -> its face, or -1 once two faces use it,
    // sized for the whole source list as the border query makes it; then the edges of one
    // face only, as that query hands them out.
    CSlotOrderTable<C3DEdge, int> m_sides{kFreshSlots};
    CSlotOrderTable<C3DEdge, int> m_border{kFreshSlots};
    // Border graph: point -> its set of border neighbours (an index into m_sets); the
    // origin of a point: a patch face that has it as a corner.
    CSlotOrderTable<int, int> m_graph{kFreshSlots};
    std::vector<CSmallSlotSet> m_sets;
    int m_setCount = 0;
    CSlotOrderTable<int, int> m_origin{kFreshSlots};
    std::vector<int> m_loop;
    std::vector<int> m_polygon;
};

void CoplanarMerger::prepareNormals() {
    const int count = m_source.GetSize();
    C3DBaseObject* object = m_geometry->GetObject();
    CFaceNormalChannel* channel = object ? object->GetFaceNormalChannel() : nullptr;
    C3DVectorList* normals = channel ? channel->GetNormalVectorList() : nullptr;
    if (normals && normals->GetSize() >= count) {
        m_normals = normals;
        return;
    }
    // A bundle without its object, or normals that do not cover the faces: the same Newell
    // normals, computed here.
    m_ownNormals.assign(size_t(count), C3DVector());
    for (int i = 0; i < count; ++i) {
        const C3DFace* face = m_source.ElementAt(i);
        if (face->IsValid()) face->GetNormal(m_geometry, m_ownNormals[size_t(i)]);
    }
}

void CoplanarMerger::prepareChannels() {
    CDependentChannels* sources = m_geometry->GetSrcChannels();
    CDependentChannels* destinations = m_geometry->GetDstChannels();
    if (!sources || !destinations) return;
    // Channels whose faces do not run parallel to the geometry's cannot be read face by face.
    sources->InvalidateMismatched(m_geometry);
    for (int i = 0; i < destinations->GetCount(); ++i) {
        CChannel* destination = destinations->GetChannelByIndex(i);
        CChannel* source = sources->GetChannelByID(destination->GetChannelID());
        if (!source || source == destination) continue;
        CFaceList* sourceFaces = source->GetFaceList();
        CFaceList* destinationFaces = destination->GetFaceList();
        if (sourceFaces && sourceFaces->GetSize() != m_source.GetSize()) {
            destination->SetFlag(CHANNEL_OUT_OF_DATE, 1);
            continue;
        }
        if (source->GetPointList() && destination->GetPointList())
            *destination->GetPointList() = *source->GetPointList();
        if (!sourceFaces || !destinationFaces) {
            sourceFaces = nullptr;
            destinationFaces = nullptr;
        } else {
            destinationFaces->SetSize(*sourceFaces, -1);
        }
        ChannelPair pair{source, destination, sourceFaces, destinationFaces, nullptr, nullptr, nullptr};
        if (source->GetType() == CHANNEL_UVW && source->IsKindOf(RUNTIME_CLASS(CUVWChannel)))
            pair.uvw = static_cast<CUVWChannel*>(source);
        else if (source->GetType() == CHANNEL_VC && source->IsKindOf(RUNTIME_CLASS(CVCChannel)))
            pair.colours = static_cast<CVCChannel*>(source);
        else if (source->GetType() == CHANNEL_SPEC_NORMAL && source->IsKindOf(RUNTIME_CLASS(CSpecNormalChannel)))
            pair.normals = static_cast<CSpecNormalChannel*>(source);
        m_channels.push_back(pair);
    }
}

bool CoplanarMerger::crossesFrontier(const C3DEdge& edge, int face1, int face2) const {
    for (const ChannelPair& pair : m_channels) {
        if (pair.colours && pair.colours->IsVCFrontier(m_geometry, 0, edge, face1, face2)) return true;
        if (pair.uvw && pair.uvw->IsUVFrontier(m_geometry, 0.0f, edge, face1, face2)) return true;
        if (pair.normals && pair.normals->IsNormalFrontier(m_geometry, m_normalFrontierCosine, edge, face1, face2))
            return true;
    }
    return false;
}

void CoplanarMerger::growPatch(int seed) {
    m_patch.Reset(kFreshSlots);
    m_queue.clear();
    m_patch.Insert(seed, 0);
    m_queue.push_back(seed);
    const float threshold = m_cosTolerance - 1e-6f;
    for (size_t head = 0; head < m_queue.size(); ++head) {
        const int f = m_queue[head];
        if (m_done[size_t(f)]) continue;
        const UINT material = m_source.ElementAt(f)->GetMaterialID();
        int n = 0;
        const int* corners = m_source.GetIndexStore().GetData(UINT(f), n);
        for (int k = 0; k < n; ++k) {
            const C3DEdge edge(corners[k], corners[k + 1 < n ? k + 1 : 0]);
            int shared = 0;
            const int* faces = m_source.GetFacesConnectedToEdge(edge, shared);
            if (shared != 2) continue;
            // A face outside the graph (channel-invalid) has no other face across its sides.
            if (faces[0] != f && faces[1] != f) continue;
            const int g = faces[0] == f ? faces[1] : faces[0];
            if (m_done[size_t(g)] || m_source.ElementAt(g)->GetMaterialID() != material) continue;
            const float dot = static_cast<float>(normalOf(f) * normalOf(g));
            if (dot < threshold) continue;
            if (crossesFrontier(edge, faces[0], faces[1])) continue;
            m_queue.push_back(g);
            m_patch.Insert(g, 0);
        }
        m_done[size_t(f)] = 1;
    }
    m_patchFaces.clear();
    for (UINT pos : m_patch.SlotOrder()) m_patchFaces.push_back(m_patch.KeyAt(pos));
}

void CoplanarMerger::copyFace(int face) {
    m_destination.ElementAt(m_output)->Copy(*m_source.ElementAt(face), 1);
    for (const ChannelPair& pair : m_channels) {
        if (!pair.sourceFaces) continue;
        CFace* to = pair.destinationFaces->ElementAt(m_output);
        const CFace* from = pair.sourceFaces->ElementAt(face);
        if (to && from) to->Copy(*from, 1);
    }
    ++m_output;
}

void CoplanarMerger::addBorderNeighbour(int point, int neighbour) {
    int set = 0;
    if (!m_graph.Find(point, set)) {
        set = m_setCount++;
        if (size_t(set) == m_sets.size()) m_sets.emplace_back();
        m_sets[size_t(set)].Reset();
        m_graph.Insert(point, set);
    }
    m_sets[size_t(set)].Insert(neighbour);
}

void CoplanarMerger::removeBorderEdge(int a, int b) {
    const int ends[2][2] = {{a, b}, {b, a}};
    for (const auto& end : ends) {
        int set = 0;
        if (!m_graph.Find(end[0], set)) continue;
        CSmallSlotSet& neighbours = m_sets[size_t(set)];
        neighbours.Remove(end[1]);
        if (neighbours.IsEmpty()) m_graph.Remove(end[0]);
    }
}

// Loops start at the first point of the border graph and follow the first neighbour of
// each point; true when the graph gives exactly one loop (kept in m_loop).
bool CoplanarMerger::walkBorderLoop() {
    m_loop.clear();
    const std::vector<UINT>& order = m_graph.SlotOrder();
    size_t cursor = 0;
    int loops = 0;
    while (m_graph.GetCount() > 0) {
        // A second loop refuses the patch whatever it holds.
        if (++loops > 1) return false;
        while (!m_graph.IsLiveAt(order[cursor])) ++cursor;
        const int start = m_graph.KeyAt(order[cursor]);
        m_loop.push_back(start);
        int current = start;
        for (;;) {
            int set = 0;
            if (!m_graph.Find(current, set)) break;  // no neighbour left: the loop ends open
            const int next = m_sets[size_t(set)].First();
            removeBorderEdge(current, next);
            if (next == start) break;
            m_loop.push_back(next);
            current = next;
        }
    }
    return loops == 1;
}

bool CoplanarMerger::areSideNeighbours(int a, int b) const {
    int n = 0;
    const int* faces = m_source.GetFacesConnectedToPoint(a, n);
    for (int i = 0; i < n; ++i) {
        int m = 0;
        const int* corners = m_source.GetIndexStore().GetData(UINT(faces[i]), m);
        for (int k = 0; k < m; ++k)
            if (corners[k] == a && (corners[(k + m - 1) % m] == b || corners[(k + 1) % m] == b)) return true;
    }
    return false;
}

bool CoplanarMerger::mergePatch(int seed) {
    // Border edges: the sides that one face of the patch uses, with that face.
    m_sides.Reset(AssociationTableSize(UINT(m_source.GetSize())));
    for (int f : m_patchFaces) {
        int n = 0;
        const int* corners = m_source.GetIndexStore().GetData(UINT(f), n);
        for (int k = 0; k < n; ++k) {
            const C3DEdge edge(corners[k], corners[k + 1 < n ? k + 1 : 0]);
            int owner = 0;
            m_sides.Insert(edge, m_sides.Find(edge, owner) ? -1 : f);
        }
    }
    m_border.Reset(AssociationTableSize(m_sides.GetCount()));
    for (UINT pos : m_sides.SlotOrder())
        if (m_sides.ValueAt(pos) != -1) m_border.Insert(m_sides.KeyAt(pos), m_sides.ValueAt(pos));
    m_border.Minimize();

    m_graph.Reset(kFreshSlots);
    m_setCount = 0;
    m_origin.Reset(kFreshSlots);
    for (UINT pos : m_border.SlotOrder()) {
        const C3DEdge& edge = m_border.KeyAt(pos);
        const int face = m_border.ValueAt(pos);
        addBorderNeighbour(edge.a, edge.b);
        addBorderNeighbour(edge.b, edge.a);
        m_origin.Insert(edge.a, face);
        m_origin.Insert(edge.b, face);
    }

    if (!walkBorderLoop()) return false;
    const int m = int(m_loop.size());
    if (m < 3) return false;
    const int pointCount = m_points ? m_points->GetSize() : 0;
    for (int j = 0; j < m; ++j) {
        if (m_loop[size_t(j)] < 0 || m_loop[size_t(j)] >= pointCount) return false;
        if (!areSideNeighbours(m_loop[size_t(j)], m_loop[size_t((j + 1) % m)])) return false;
    }

    // A point on the straight line from its loop neighbour before to the one after, on the
    // side of the one before, adds nothing to the polygon.
    m_polygon.clear();
    for (int j = 0; j < m; ++j) {
        const C3DPoint& p = *(*m_points)[m_loop[size_t((j + m - 1) % m)]];
        const C3DPoint& c = *(*m_points)[m_loop[size_t(j)]];
        const C3DPoint& n = *(*m_points)[m_loop[size_t((j + 1) % m)]];
        C3DVector along(p, n);
        C3DVector toNext(c, n);
        along.Normalize();
        toNext.Normalize();
        if (static_cast<float>(along * toNext) != 1.0f) m_polygon.push_back(m_loop[size_t(j)]);
    }

    // A face holds at most the corners one slot of the index store can count.
    if (m_polygon.size() > CFaceList::IndexStore::kMaxSlotValues) return false;
    C3DFace* polygon = m_destination.ElementAt(m_output);
    polygon->InheritFlags(*m_source.ElementAt(seed));
    polygon->SetSize(int(m_polygon.size()));
    for (size_t k = 0; k < m_polygon.size(); ++k) polygon->SetAt(int(k), m_polygon[k]);
    C3DVector normal;
    polygon->GetNormal(m_geometry, normal);
    if (static_cast<float>(normal * normalOf(seed)) < 0.0f) polygon->Flip();

    writeChannelFaces();
    ++m_output;
    return true;
}

// Corner k of the polygon takes, in every channel, the value that its origin face gives
// its point; a point without one makes the channel face invalid.
void CoplanarMerger::writeChannelFaces() {
    int corners = 0;
    const int* points = m_destination.ElementAt(m_output)->GetData(corners);
    for (const ChannelPair& pair : m_channels) {
        if (!pair.sourceFaces) continue;
        CFace* target = pair.destinationFaces->ElementAt(m_output);
        target->SetSize(corners);
        int k = 0;
        for (; k < corners; ++k) {
            const int point = points[k];
            int origin = -1;
            if (!m_origin.Find(point, origin)) break;
            const int position = m_source.ElementAt(origin)->IsFacePoint(point);
            const CFace* from = pair.sourceFaces->ElementAt(origin);
            if (position < 0 || !from || from->IsOneFlagSet(FACE_CHANNEL_INVALID) || position >= from->GetSize()) break;
            target->SetAt(k, from->GetAt(position));
        }
        if (k == corners) continue;
        target->SetFlag(FACE_CHANNEL_INVALID, 1);
        // The corners not reached still name values of the channel, so that the face is
        // stored and loaded like any other invalid one.
        const CPointList* values = pair.destination->GetPointList();
        if (!values || values->GetSize() == 0) {
            target->RemoveAll();
            continue;
        }
        for (; k < corners; ++k) target->SetAt(k, 0);
    }
}

int CoplanarMerger::Run(float tolerance) {
    const int count = m_source.GetSize();
    m_destination.SetSize(m_source, -1);

    ProcessProgressInfo progress;
    progress.title = libraryString(kTextMergingTitle);
    progress.message = libraryString(kTextMergingMessage);
    progress.minimum = 0;
    progress.maximum = 100;
    progress.position = 0;
    progressCallCallback(PROGRESS_TITLE | PROGRESS_POSITION | PROGRESS_RANGE | PROGRESS_MESSAGE, progress);

    m_source.InitPointToFaceGraph(m_geometry);
    m_source.InitEdgeToFaceGraph(m_geometry);
    m_points = m_geometry->GetSrc3DPointList();
    if (m_points) m_points->SetBorderPointsStatus(m_source.GetEdgeGraph());
    prepareNormals();
    prepareChannels();
    m_cosTolerance = std::cos(tolerance);
    m_normalFrontierCosine = std::cos(kNormalFrontierAngle);
    m_done.assign(size_t(count), 0);

    for (int i = 0; i < count; ++i) {
        const int percent = int(100LL * i / count);
        if (percent % 100 != 0) {
            progress.position = percent;
            progressCallCallback(PROGRESS_POSITION, progress);
            if (progressCallCallback(PROGRESS_POSITION | PROGRESS_ASK_CANCEL, progress)) {
                m_destination.RemoveAll();
                return -1;
            }
        }
        if (m_source.ElementAt(i)->IsOneFlagSet(FACE_INVALID)) {
            m_done[size_t(i)] = 1;
            continue;
        }
        if (m_done[size_t(i)]) continue;
        growPatch(i);
        if (m_patchFaces.size() >= 2 && mergePatch(i)) continue;
        for (int f : m_patchFaces) copyFace(f);
    }

    m_destination.SetSize(m_output, 3);
    m_destination.FreeExtra();
    for (const ChannelPair& pair : m_channels) {
        if (!pair.destinationFaces) continue;
        pair.destinationFaces->SetSize(m_output, 3);
        pair.destinationFaces->FreeExtra();
    }
    // Invalid faces go with their channel faces. The point list stays as it is: the caller
    // may keep its own faces, which still use every point.
    CGeomInfo results = m_geometry->Copy(CGeomInfo::COPY_RESULTS);
    results.SetPointList(nullptr, nullptr);
    m_destination.Clean(&results);
    return m_destination.GetSize();
}

}  // namespace

int C3DFaceList::MergeCoplanarFaces(CGeomInfo* geometry, float tolerance) {
    C3DFaceList* destination = geometry ? geometry->GetDst3DFaceList() : nullptr;
    if (!destination || destination == this) return 0;
    CoplanarMerger merger(*this, geometry, *destination);
    return merger.Run(tolerance);
}
