// CChannel: ids, copies, the checked archive record, cleaning after the geometry was
// cleaned, and the channel graph (for every geometry point, the values its faces use).
#include "3d/geometry/Channel.h"

#include <algorithm>
#include <vector>

#include "3d/geometry/FaceList.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/FaceNormalChannel.h"
#include "3d/geometry/GeomInfo.h"
#include "3d/geometry/PointList.h"
#include "3d/geometry/PointNormalChannel.h"
#include "3d/geometry/UserNormalChannel.h"
#include "3d/geometry/UVWChannel.h"
#include "3d/geometry/VCChannel.h"
#include "3d/geometry/LibraryText.h"
#include "platform/core/Archive.h"
#include "platform/core/Exceptions.h"
#include "tools/foundation/HashMap.h"

// Keeps one attribute layer in step with its geometry: it stores and loads the layer's face and
// value lists, compacts them after the geometry was cleaned, and answers which values the faces
// use at a geometry point. Both lists are owned through raw pointers and either may be null, so
// the steps test for that. The graph is derived from these lists and the geometry, so copying,
// loading and cleaning drop it first, and InitGraph or CreateGraph has to run before the point
// lookups find anything. Process-wide ids come from one counter, which loading may push forward.
IMPLEMENT_DYNAMIC(CChannel, CObject)

namespace {

// The process-wide id counter; channels are made on one thread at a time.
UINT gNextChannelID = 0;

// String resources of the type texts.
constexpr UINT kTextFaceNormals = 9256;
constexpr UINT kTextPointNormals = 9257;
constexpr UINT kTextSpecNormals = 9258;
constexpr UINT kTextUVW = 9259;
constexpr UINT kTextVC = 9260;

// Compares whole values instead of testing bits, so 0 and a mask of two types such as 3 (UVW and
// VC) both fail.
bool isSingleKnownType(UINT type) {
    return type == CHANNEL_UVW || type == CHANNEL_VC || type == CHANNEL_POINT_NORMAL || type == CHANNEL_FACE_NORMAL ||
           type == CHANNEL_SPEC_NORMAL;
}

// Removes the channel faces marked with bit 1; the others keep their order, corners, flags
// and bags. (No channel class asks for corner repair, so none is made here.)
void removeFlaggedFaces(CFaceList& faces) {
    const int count = faces.GetSize();
    // Compacts in place: i reads, kept writes, and kept never passes i. With five faces of which 1
    // and 3 are marked, face 2 moves to 1 and face 4 to 2, and kept ends at 3.
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        if (faces.ElementAt(i)->IsOneFlagSet(FACE_INVALID)) continue;
        if (kept != i) faces.MoveFace(i, kept);
        ++kept;
    }
    // Nothing was removed, so the list is not marked changed and no graph rebuild is provoked.
    if (kept == count) return;
    faces.SetSize(kept, 3);
    faces.FreeExtra();
    // InitGraph discards the graph when it finds this flag, because the face indices stored in the
    // entries have shifted.
    faces.SetFlag(FACELIST_CHANGED, 1);
}

[[noreturn]] void refuse(CArchive& ar, int cause) { AfxThrowArchiveException(cause, ar.m_strFileName); }

}  // namespace

// Only kNewID consumes a number from the counter; an explicit id is taken as given and leaves the
// counter where it is.
CChannel::CChannel(UINT id) : m_id(id == kNewID ? CreateID() : id) {}

CChannel::~CChannel() {
    delete m_pPoints;
    delete m_pFaces;
}

UINT CChannel::CreateID() { return gNextChannelID++; }

UINT CChannel::PeekNextID() { return gNextChannelID; }

CChannel* CChannel::Create(UINT type) {
    switch (type) {
        case CHANNEL_UVW: return new CUVWChannel(kNewID);
        case CHANNEL_VC: return new CVCChannel(kNewID);
        case CHANNEL_POINT_NORMAL: return new CPointNormalChannel(kNewID);
        case CHANNEL_FACE_NORMAL: return new CFaceNormalChannel(kNewID);
        case CHANNEL_SPEC_NORMAL: return new CSpecNormalChannel(kNewID);
        default: return nullptr;
    }
}

CString CChannel::GetTypeString(UINT type) {
    UINT id = 0;
    switch (type) {
        case CHANNEL_UVW: id = kTextUVW; break;
        case CHANNEL_VC: id = kTextVC; break;
        case CHANNEL_POINT_NORMAL: id = kTextPointNormals; break;
        case CHANNEL_FACE_NORMAL: id = kTextFaceNormals; break;
        case CHANNEL_SPEC_NORMAL: id = kTextSpecNormals; break;
        default: return CString();
    }
    return libraryString(id);
}

int CChannel::MatrixTransform(const C4x4Matrix&) { return 0; }

int CChannel::CleanRemoveDuplicateIndex() { return 0; }

int CChannel::CanBeRecomputed() const { return 0; }

// Setting the list already held does nothing, which keeps deleteOld from destroying the very list
// being stored. With deleteOld 0 the previous list is merely detached, and freeing it falls to
// whoever still holds it.
void CChannel::SetPointList(UINT, CPointList* list, CFaceList*, int deleteOld) {
    if (list == m_pPoints) return;
    if (deleteOld) delete m_pPoints;
    m_pPoints = list;
}

void CChannel::SetFaceList(UINT, CFaceList* list, int deleteOld) {
    if (list == m_pFaces) return;
    if (deleteOld) delete m_pFaces;
    m_pFaces = list;
}

void CChannel::CopyFrom(const CChannel& other, UINT flags) {
    // A self-copy would otherwise lose its graph and, without the keep-id bit, change its id.
    if (&other == this) return;
    m_type = other.m_type;
    m_flags = other.m_flags;
    m_customData = other.m_customData;
    m_id = (flags & CHANNEL_COPY_KEEP_ID) ? other.m_id : CreateID();
    DeleteGraph();
    if (flags & CHANNEL_COPY_EMPTY) return;
    // Contents are assigned only where both channels have the list; none is created here, so a new
    // copy needs its own lists before this call.
    if (m_pFaces && other.m_pFaces) *m_pFaces = *other.m_pFaces;
    if (m_pPoints && other.m_pPoints) *m_pPoints = *other.m_pPoints;
}

CPt* CChannel::ValueAt(int i) const {
    if (!m_pPoints) return nullptr;
    return static_cast<CPt*>(m_pPoints->ElementAt(i));
}

// Missing geometry or a missing list counts as a match. The out-of-date flag is only ever set
// here: a later matching count does not clear it.
int CChannel::CheckFaceCount(const CGeomInfo* geometry) {
    const CFaceList* faces = geometry ? geometry->GetSrcFaceList() : nullptr;
    if (!m_pFaces || !faces || faces->GetSize() == m_pFaces->GetSize()) return 1;
    SetFlag(CHANNEL_OUT_OF_DATE, 1);
    return 0;
}

// ---------------------------------------------------------------- archive

void CChannel::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << m_type << m_flags << m_id;
        // Each list is preceded by a presence word, which tells the loader whether to read a list
        // or go straight on.
        ar << UINT(m_pFaces ? 1 : 0);
        if (m_pFaces) m_pFaces->Serialize(ar);
        ar << UINT(m_pPoints ? 1 : 0);
        if (m_pPoints) m_pPoints->Serialize(ar);
        return;
    }

    // The lists come back empty when the record does not hold them or is refused.
    DeleteGraph();
    if (m_pFaces) m_pFaces->RemoveAll();
    if (m_pPoints) m_pPoints->RemoveAll();
    // The header is read into locals, so a refused record leaves the type, id and flags as they
    // were, although the lists are already empty.
    UINT type = 0, flags = 0, id = 0, hasFaces = 0, hasValues = 0;
    ar >> type >> flags >> id;
    // A record of another type would put foreign lists behind this class's getters.
    if (!isSingleKnownType(type) || (m_type != 0 && type != m_type)) refuse(ar, CArchiveException::badClass);
    // The counter could not be raised past it.
    if (id == kNewID) refuse(ar, CArchiveException::badIndex);
    try {
        ar >> hasFaces;
        if (hasFaces) {
            if (!m_pFaces) refuse(ar, CArchiveException::badClass);
            m_pFaces->Serialize(ar);
        }
        ar >> hasValues;
        if (hasValues) {
            if (!m_pPoints) refuse(ar, CArchiveException::badClass);
            m_pPoints->Serialize(ar);
        }
        // Has to wait until both lists are read, because the faces come before the values their
        // corners index.
        checkLoaded(ar);
    } catch (...) {
        // A failure may come after one list was filled, so both are emptied before the exception
        // goes on.
        if (m_pFaces) m_pFaces->RemoveAll();
        if (m_pPoints) m_pPoints->RemoveAll();
        throw;
    }
    m_type = type;
    m_id = id;
    m_flags = flags;
    // Computed values are marked for recomputation even when the record brought values along.
    if (m_flags & CHANNEL_COMPUTED) m_flags |= CHANNEL_TO_COMPUTE;
    // Keeps later new ids clear of the loaded one: with the counter at 10, loading id 41 moves it
    // to 42, while loading id 5 leaves it at 10.
    if (id >= gNextChannelID) gNextChannelID = id + 1;
}

void CChannel::checkLoaded(CArchive& ar) const {
    // Corners can only be checked against a value list. If that list exists but is empty, any
    // corner at all refuses the record.
    if (!m_pFaces || !m_pPoints) return;
    const int values = m_pPoints->GetSize();
    const CFaceList::IndexStore& store = m_pFaces->GetIndexStore();
    const int faces = m_pFaces->GetSize();
    for (int i = 0; i < faces; ++i) {
        int n = 0;
        const int* corners = store.GetData(UINT(i), n);
        for (int k = 0; k < n; ++k)
            if (corners[k] < 0 || corners[k] >= values) refuse(ar, CArchiveException::badIndex);
    }
}

// ---------------------------------------------------------------- cleaning

int CChannel::Clean(CGeomInfo* geometry, CIntMap* faceMap, CIntMap* pointMap) {
    DeleteGraph();
    if (m_pFaces) {
        // Marking comes first and removal second; without a face map only faces that were already
        // marked go.
        if (faceMap) m_pFaces->InvalidateFaces(geometry, faceMap);
        removeFlaggedFaces(*m_pFaces);
    }
    if (m_pPoints) {
        if (m_pFaces) {
            CIntMap kept;
            if (m_pPoints->Clean(m_pFaces, &kept)) {
                // The map is keyed by the old value indices, so stale corners must be found before
                // UpdateIndex renumbers the corners.
                dropStaleCorners(kept);
                m_pFaces->UpdateIndex(&kept);
            }
        } else if (pointMap) {
            // Without faces no corner tells which values are in use, so the geometry's point map
            // decides instead.
            m_pPoints->InvalidatePoints(geometry, pointMap);
            m_pPoints->Clean(nullptr, nullptr);
        }
    }
    const C3DFaceList* faces = geometry ? geometry->GetSrc3DFaceList() : nullptr;
    if (faces && m_pFaces && faces->GetSize() != m_pFaces->GetSize()) {
        SetFlag(CHANNEL_OUT_OF_DATE, 1);
        return 0;
    }
    return 1;
}

void CChannel::dropStaleCorners(const CIntMap& kept) {
    // Faces marked invalid (bit 2) stay, but the values only they used are gone: their
    // corners would name removed or other values, so they keep none.
    const int faces = m_pFaces->GetSize();
    for (int i = 0; i < faces; ++i) {
        CFace* face = m_pFaces->ElementAt(i);
        if (face->IsValid()) continue;
        int n = 0;
        const int* corners = face->GetData(n);
        for (int k = 0; k < n; ++k) {
            if (!kept.IsFound(corners[k])) {
                // One missing value empties the whole face: corners 4, 7, 9 with 7 gone leave
                // none. The loop must stop here, since corners pointed into the data just removed.
                face->RemoveAll();
                break;
            }
        }
    }
}

// ---------------------------------------------------------------- channel graph

void CChannel::DeleteGraph() {
    m_graph.RemoveAll();
    m_graphBuilt = 0;
}

void CChannel::InitGraph(CGeomInfo* geometry) {
    if (m_pFaces && m_pFaces->IsFlagSet(FACELIST_CHANGED)) DeleteGraph();
    if (!m_graphBuilt) CreateGraph(geometry);
}

void CChannel::CreateGraph(CGeomInfo* geometry) {
    DeleteGraph();
    // Set before the early returns, so a geometry without faces or points still counts as built,
    // with an empty graph, and InitGraph does not retry on each call.
    m_graphBuilt = 1;
    C3DFaceList* faces = geometry ? geometry->GetSrc3DFaceList() : nullptr;
    if (!faces) return;
    const CPointList* points = geometry->GetSrcPointList();
    const int pointCount = points ? points->GetSize() : 0;
    if (pointCount == 0) return;

    const CFaceList::IndexStore& geometryCorners = faces->GetIndexStore();
    const int faceCount = faces->GetSize();
    // Room for the header and one entry per corner of a face that is not removed. A slot
    // holds at most kMaxSlotValues values: a point used more often gets fewer entries than
    // uses, and so reads as split, the safe answer for the seam tests.
    std::vector<UINT> uses(static_cast<size_t>(pointCount), 0);
    for (int i = 0; i < faceCount; ++i) {
        // Faces skipped only on the channel's side are still counted here, so a point they touch
        // ends up with fewer entries than uses.
        if (faces->ElementAt(i)->IsOneFlagSet(FACE_INVALID)) continue;
        int n = 0;
        const int* corners = geometryCorners.GetData(UINT(i), n);
        for (int k = 0; k < n; ++k)
            if (corners[k] >= 0 && corners[k] < pointCount) ++uses[size_t(corners[k])];
    }
    std::vector<UINT> capacities(uses.size());
    // The extra entry is the header: a point used by 6 corners gets room for 7.
    for (size_t p = 0; p < uses.size(); ++p) capacities[p] = std::min<UINT>(uses[p] + 1, Graph::kMaxSlotValues);
    m_graph.SetSize(UINT(pointCount), 3, Graph::SIZE_EMPTY_SLOTS, capacities.data());

    if (m_pFaces) {
        const CFaceList::IndexStore& channelCorners = m_pFaces->GetIndexStore();
        // The lists may differ in length when the channel is out of date; only faces present in
        // both are paired.
        const int pairs = std::min(faceCount, m_pFaces->GetSize());
        const bool skipNull = IsFlagSet(CHANNEL_SKIP_NULL) != 0;
        for (int i = 0; i < pairs; ++i) {
            if (faces->ElementAt(i)->IsOneFlagSet(FACE_INVALID)) continue;
            if (m_pFaces->ElementAt(i)->IsOneFlagSet(FACE_CHANNEL_INVALID)) continue;
            int nGeometry = 0, nChannel = 0;
            const int* geometryFace = geometryCorners.GetData(UINT(i), nGeometry);
            const int* channelFace = channelCorners.GetData(UINT(i), nChannel);
            const int n = std::min(nGeometry, nChannel);
            for (int k = 0; k < n; ++k) {
                const int p = geometryFace[k];
                const int v = channelFace[k];
                if (p < 0 || p >= pointCount) continue;
                if (skipNull) {
                    const CPt* value = ValueAt(v);
                    // The corner stays in the use count, so leaving out its null value makes the
                    // point read as split.
                    if (value && value->IsFlagSet(POINT_NULL_VALUE)) continue;
                }
                const UINT slot = UINT(p);
                // The header is written with the first real entry, so a point without any keeps an
                // empty slot. With three uses and one channel-invalid face, the slot holds {-1, 3}
                // and two entries.
                if (m_graph.GetSlotSize(slot) == 0) m_graph.Add(slot, {-1, int(uses[size_t(p)])}, 1);
                if (m_graph.GetSlotSize(slot) < m_graph.GetSlotCapacity(slot)) m_graph.Add(slot, {v, i}, 1);
            }
        }
    }
    m_graph.FreeExtra(0);
}

const _ChannelConnectionInfo* CChannel::GetChannelPointsConnectedToPoint(int p, int& n) const {
    int uses = 0;
    return GetChannelPointsConnectedToPoint(p, n, uses);
}

const _ChannelConnectionInfo* CChannel::GetChannelPointsConnectedToPoint(int p, int& n, int& uses) const {
    n = 0;
    uses = 0;
    if (p < 0) return nullptr;
    int count = 0;
    const _ChannelConnectionInfo* entries = m_graph.GetData(UINT(p), count);
    if (!entries || count < 1) return nullptr;
    // In the header the face field carries the use count. A slot {-1, 3}, {5, 0}, {8, 2} gives
    // uses 3, n 2 and a pointer to {5, 0}.
    uses = entries[0].face;
    n = count - 1;
    return n > 0 ? entries + 1 : nullptr;
}

CPt* CChannel::GetChannelPointIndex(int face, int p) const {
    int n = 0;
    const _ChannelConnectionInfo* entries = GetChannelPointsConnectedToPoint(p, n);
    // Entries stand in face and corner order, so if a face names the point twice, its earlier
    // recorded corner wins.
    for (int k = 0; k < n; ++k)
        if (entries[k].face == face) return ValueAt(entries[k].value);
    return nullptr;
}
