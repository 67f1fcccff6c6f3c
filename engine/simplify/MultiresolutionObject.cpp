// The multiresolution object: the replay of a contraction history over a prefix layout of
// points and faces (undo towards the full mesh, redo towards the reduced one), freezing a
// level into a plain mesh, and the extraction of that layout from a reduced C3DExtObject.
#include "engine/simplify/MultiresolutionObject.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/PointList.h"
#include "3d/geometry/UserNormalChannel.h"
#include "3d/scene/SceneNode.h"
#include "engine/simplify/ExtObject.h"
#include "engine/simplify/SceneOptimizer.h"
#include "engine/simplify/TrackContractions.h"
#include "engine/simplify/ZentrimEngine.h"

IMPLEMENT_SERIAL(CMultiresolutionObject, C3DObject, 1)

namespace {

// How often the extraction reports its position and polls for cancel, in contractions.
constexpr int kExtractionPollInterval = 3000;

// The replay only toggles face flags and overwrites corners in place: it reaches both
// without binding a face handle to its corners, which would touch the face record, the
// store's offsets and the corners for every cell. Counts never change, so the store never
// moves under other handles.
CFace* faceRecord(CFaceList& faces, int face) {
    return static_cast<CFace*>(static_cast<CElementArray&>(faces).ElementAt(face));
}

void writeCorner(CFaceList& faces, int face, int corner, int value) {
    int count = 0;
    int* corners = const_cast<CFaceList::IndexStore&>(faces.GetIndexStore()).GetData(UINT(face), count);
    if (corners && UINT(corner) < UINT(count)) corners[corner] = value;
}

// minimum + trunc(span * ratio), kept inside the int range.
int targetFromRatio(int minimum, int maximum, double ratio) {
    const double span = double(maximum - minimum) * ratio;
    const double limit = double(std::numeric_limits<int>::max() / 2);
    return minimum + int(std::clamp(span, -limit, limit));
}

}  // namespace

// ================================================================ life cycle

CMultiresolutionObject::CMultiresolutionObject() = default;

CMultiresolutionObject::CMultiresolutionObject(C3DExtObject* source) : m_pSource(source) {}

CMultiresolutionObject::~CMultiresolutionObject() { delete m_pHistory; }

void CMultiresolutionObject::SetMinSize(int faces, int points) {
    m_minFaces = faces;
    m_minPoints = points;
}

void CMultiresolutionObject::SetMaxSize(int faces, int points) {
    m_maxFaces = faces;
    m_maxPoints = points;
}

void CMultiresolutionObject::GetCurrentSize(int& faces, int& points) const {
    faces = m_curFaces;
    points = m_curPoints;
}

void CMultiresolutionObject::GetMinSize(int& faces, int& points) const {
    faces = m_minFaces;
    points = m_minPoints;
}

void CMultiresolutionObject::GetMaxSize(int& faces, int& points) const {
    faces = m_maxFaces;
    points = m_maxPoints;
}

float CMultiresolutionObject::GetCurrentRatio() const {
    const int span = m_maxFaces - m_minFaces;
    // Nothing to replay: the object shows all it has.
    if (span == 0) return 1.0f;
    return float(m_curFaces - m_minFaces) / float(span);
}

// ================================================================ replay

void CMultiresolutionObject::Init() {
    m_curFaces = m_minFaces;
    m_curPoints = m_minPoints;
    m_direction = 1;
    m_cursor = m_pHistory ? int(m_pHistory->GetContractionCount()) : 0;
    if (CDependentChannels* channels = GetChannels()) {
        channels->Invalidate(CHANNEL_FACE_NORMAL);
        channels->Invalidate(CHANNEL_POINT_NORMAL);
    }
    SetObjectRatio(1.0, 0, OPTIMIZE_TO_FACE_RATIO);
}

void CMultiresolutionObject::bindChannelLists() {
    m_uvFaces.clear();
    m_normalFaces = nullptr;
    const CDependentChannels* channels = GetChannels();
    if (!channels) return;
    const int count = channels->GetCount();
    for (int i = 0; i < count; ++i) {
        CChannel* channel = channels->GetChannelByIndex(i);
        if (channel->GetType() == CHANNEL_UVW && !channel->IsFlagSet(CHANNEL_OUT_OF_DATE))
            m_uvFaces.push_back(channel->GetFaceList());
    }
    if (CChannel* normals = channels->GetSpecNormalChannel()) m_normalFaces = normals->GetFaceList();
}

void CMultiresolutionObject::replayContraction(int index, int up) {
    C3DPointList* points = GetPointList();
    C3DFaceList* faces = GetFaceList();
    CTrackEdgeContraction* edge = m_pHistory->GetContraction(index);

    int removed = 0;
    int kept = 0;
    edge->GetEdgeContraction(removed, kept);
    if (C3DPoint* point = points ? points->ElementAt(kept) : nullptr) {
        if (up)
            edge->GetOldPoint(*point);
        else
            edge->GetNewPoint(*point);
    }
    m_curPoints += up ? 1 : -1;

    // Channel cells belong to the face of the face cell before them.
    int face = -1;
    for (CTrackInfo* cell = m_pHistory->GetFirstCell(edge); cell; cell = m_pHistory->GetNextCell(cell)) {
        const int sub = cell->GetSubCode();
        switch (cell->GetType()) {
            case TRACK_FACE: {
                int from = 0;
                int to = 0;
                static_cast<const CTrackFace*>(cell)->GetFaceChange(face, from, to);
                if (sub == TRACK_FACE_REMOVED) {
                    // from holds the points that come back only with this face.
                    if (CFace* target = faces ? faceRecord(*faces, face) : nullptr) target->SetFlag(FACE_INVALID, up ? 0 : 1);
                    m_curFaces += up ? 1 : -1;
                    m_curPoints += up ? from : -from;
                } else if (faces) {
                    writeCorner(*faces, face, sub - TRACK_CORNER_0, up ? from : to);
                }
                break;
            }
            case TRACK_TEXTURE_COORDINATES:
            case TRACK_SPECIFIED_NORMALS: {
                BYTE channel = 0;
                int from = 0;
                int to = 0;
                static_cast<const CTrackChannel*>(cell)->GetChannelChange(channel, from, to);
                CFaceList* list = nullptr;
                if (cell->GetType() == TRACK_SPECIFIED_NORMALS)
                    list = m_normalFaces;
                else if (channel < m_uvFaces.size())
                    list = m_uvFaces[channel];
                if (list) writeCorner(*list, face, sub - TRACK_CORNER_0, up ? from : to);
                break;
            }
            default:
                break;
        }
    }
}

int CMultiresolutionObject::SetObjectRatio(double ratio, int count, optimizeToMode mode) {
    const bool inPoints = mode == OPTIMIZE_TO_POINT_RATIO || mode == OPTIMIZE_TO_POINT_COUNT;
    int target = count;
    if (mode == OPTIMIZE_TO_FACE_RATIO) target = targetFromRatio(m_minFaces, m_maxFaces, ratio);
    if (mode == OPTIMIZE_TO_POINT_RATIO) target = targetFromRatio(m_minPoints, m_maxPoints, ratio);
    const int& current = inPoints ? m_curPoints : m_curFaces;
    if (target == current) return 0;

    const int up = target >= current ? 1 : 0;
    const int contractions = m_pHistory ? int(m_pHistory->GetContractionCount()) : 0;
    // The cursor names the contraction the last walk applied or undid: walking on in the
    // same direction starts on its neighbour, after a change of direction on itself. Past
    // an end of the history the next walk back starts on the end contraction.
    int cursor = m_cursor;
    if (up && m_direction == 1) --cursor;
    if (!up && m_direction == 0) ++cursor;
    cursor = up ? std::clamp(cursor, -1, contractions - 1) : std::clamp(cursor, 0, contractions);
    m_direction = up;

    bindChannelLists();
    int moved = 0;
    int beforeLast = current;
    while (cursor >= 0 && cursor < contractions) {
        beforeLast = current;
        replayContraction(cursor, up);
        moved = 1;
        if (up ? current >= target : current <= target) break;
        cursor += up ? -1 : 1;
    }
    m_cursor = cursor;

    // A contraction brings back several faces at once: going up may pass the target, and
    // the object then goes one contraction back down, to the finest level not above it.
    if (up && current > target && !m_walkGuard) {
        m_walkGuard = 1;
        SetObjectRatio(0.0, beforeLast, inPoints ? OPTIMIZE_TO_POINT_COUNT : OPTIMIZE_TO_FACE_COUNT);
        m_walkGuard = 0;
    }
    Invalidate(OBJECT_CHANGED_POINTS | OBJECT_CHANGED_FACES, 1);
    return moved;
}

void CMultiresolutionObject::FreezeObject() {
    C3DPointList* points = GetPointList();
    C3DFaceList* faces = GetFaceList();
    if (points && faces) points->SetInvalidPoints(*faces);
    if (points) points->SetPointsFlags(POINT_OPTIMIZABLE, 0);
    Clean();
    if (m_pHistory) m_pHistory->Clean();
    // The lists now hold the level shown, and nothing else.
    m_curFaces = GetFaceNbr();
    m_curPoints = GetPointNbr();
    m_minFaces = m_maxFaces = m_curFaces;
    m_minPoints = m_maxPoints = m_curPoints;
    m_cursor = 0;
    m_direction = 1;
}

void CMultiresolutionObject::ShowSelectedFaces(int show) {
    C3DFaceList* faces = GetFaceList();
    if (!faces) return;
    const CHashTable<unsigned int>* excluded = m_pSource ? &m_pSource->GetExcludedMaterials() : nullptr;
    const int count = faces->GetSize();
    for (int i = 0; i < count; ++i) {
        C3DFace* face = faces->ElementAt(i);
        face->SetFlag(FACE_HIDDEN, 0);
        if (!show) continue;
        if (!face->IsFlagSet(FACE_PARTLY_OPTIMIZABLE) || (excluded && excluded->IsFound(face->GetMaterialID())))
            face->SetFlag(FACE_HIDDEN, 1);
    }
}

int CMultiresolutionObject::Copy(C3DBaseObject*& destination, int flags, C3DObjectCreator* creator) const {
    if (!C3DObject::Copy(destination, flags, creator)) return 0;
    destination->Clean();
    return 1;
}

// ================================================================ extraction

namespace {

// The channels of the source that the multiresolution object carries, in the order it
// holds them: texture coordinates, vertex colours, then the specified normals.
std::vector<CChannel*> channelsToCarry(const CDependentChannels* channels, UINT mode) {
    std::vector<CChannel*> carried;
    if (!channels) return carried;
    const int count = channels->GetCount();
    const auto addType = [&](UINT type) {
        for (int i = 0; i < count; ++i) {
            CChannel* channel = channels->GetChannelByIndex(i);
            // The loop numbers the channels that are up to date; the others stay behind.
            if (channel->GetType() == type && !channel->IsFlagSet(CHANNEL_OUT_OF_DATE)) carried.push_back(channel);
        }
    };
    if (mode & OPTIMIZE_KEEP_UVW) addType(CHANNEL_UVW);
    if (mode & OPTIMIZE_KEEP_VC) addType(CHANNEL_VC);
    if (mode & OPTIMIZE_KEEP_NORMALS)
        if (CChannel* normals = channels->GetSpecNormalChannel()) carried.push_back(normals);
    return carried;
}

// The new lists and their fill state while the layout is built.
struct LayoutBuilder {
    C3DPointList& sourcePoints;
    C3DFaceList& sourceFaces;
    std::vector<CChannel*> sourceChannels;
    C3DPointList* points = nullptr;
    C3DFaceList* faces = nullptr;
    std::vector<CFaceList*> channelFaces;  // parallel to sourceChannels
    CIntMap pointMap;                      // source point -> layout point
    CIntMap faceMap;                       // source face -> layout face
    int nextPoint = 0;
    int nextFace = 0;

    LayoutBuilder(C3DPointList& p, C3DFaceList& f) : sourcePoints(p), sourceFaces(f) {}

    void placePoint(int source) {
        pointMap.Insert(source, nextPoint);
        points->SetAt(nextPoint++, sourcePoints.ElementAt(source));
    }
    // The face with its corners (still source points), flags and material, and its faces in
    // the carried channels.
    void placeFace(int source) {
        faceMap.Insert(source, nextFace);
        faces->ElementAt(nextFace)->Copy(*sourceFaces.ElementAt(source), 1);
        for (size_t c = 0; c < sourceChannels.size(); ++c) {
            const CFaceList* from = sourceChannels[c]->GetFaceList();
            const CFace* face = from ? from->ElementAt(source) : nullptr;
            CFace* into = channelFaces[c] ? channelFaces[c]->ElementAt(nextFace) : nullptr;
            if (face && into) into->Copy(*face, 1);
        }
        ++nextFace;
    }
};

void resizeFaces(CFaceList* faces, int count) {
    if (faces) faces->SetSize(count, 3);
}

}  // namespace

CMultiresolutionObject* C3DExtObject::GetMultiresolutionObject(int& cancelled) {
    cancelled = 0;
    if (!IsOptimizable() || !m_pOptimizedPoints || !m_pOptimizedFaces) return nullptr;
    CSceneOptimizer* optimizer = m_pOptimizer;
    if (optimizer)
        optimizer->SetProgressStatus(ZENTRIM_PROGRESS_MULTIRESOLUTION,
                                     FormatEngineString(CSceneOptimizer::kTextMultiresolution,
                                                        m_pNode ? m_pNode->GetName() : CString()));

    CMultiresolutionObject* result = new CMultiresolutionObject(this);
    C3DPointList* points = new C3DPointList;
    C3DFaceList* faces = new C3DFaceList;
    result->SetPointList(points);
    result->SetFaceList(faces);

    LayoutBuilder layout(*m_pOptimizedPoints, *m_pOptimizedFaces);
    layout.points = points;
    layout.faces = faces;
    layout.sourceChannels = channelsToCarry(m_pOptimizedChannels, m_mode);
    for (CChannel* source : layout.sourceChannels) {
        // Texture coordinates and normals keep their own point lists whole: the history's
        // channel cells index them as they are.
        CChannel* copy = source->Copy(CHANNEL_COPY_KEEP_ID | CHANNEL_COPY_EMPTY);
        if (copy->GetPointList() && source->GetPointList()) *copy->GetPointList() = *source->GetPointList();
        result->AddChannel(copy);
        layout.channelFaces.push_back(copy->GetFaceList());
    }

    // The reduced mesh: the faces left, then the points they use, both in source order.
    const int sourceFaceCount = m_pOptimizedFaces->GetSize();
    const int sourcePointCount = m_pOptimizedPoints->GetSize();
    int minFaces = 0;
    std::vector<unsigned char> used(size_t(sourcePointCount), 0);
    for (int i = 0; i < sourceFaceCount; ++i) {
        const C3DFace* face = m_pOptimizedFaces->ElementAt(i);
        if (face->IsFlagSet(FACE_INVALID)) continue;
        ++minFaces;
        for (int k = 0; k < face->GetSize(); ++k) {
            const int corner = face->GetAt(k);
            if (corner >= 0 && corner < sourcePointCount) used[size_t(corner)] = 1;
        }
    }
    int minPoints = 0;
    for (unsigned char u : used) minPoints += u;

    CTrackContractions* history = m_pHistory;
    const int contractions = history ? int(history->GetContractionCount()) : 0;
    const int faceCount = history ? sourceFaceCount : minFaces;
    const int pointCount = history ? sourcePointCount : minPoints;
    points->SetSize(pointCount);
    resizeFaces(faces, faceCount);
    for (CFaceList* list : layout.channelFaces) resizeFaces(list, faceCount);
    layout.pointMap.InitHashTable(UINT(pointCount));
    layout.faceMap.InitHashTable(UINT(faceCount));

    for (int i = 0; i < sourceFaceCount; ++i)
        if (!m_pOptimizedFaces->ElementAt(i)->IsFlagSet(FACE_INVALID)) layout.placeFace(i);
    for (int i = 0; i < sourcePointCount; ++i)
        if (used[size_t(i)]) layout.placePoint(i);
    result->SetMinSize(minFaces, minPoints);

    if (!history) {
        // Nothing to replay: the reduced mesh in its own numbering.
        faces->UpdateIndex(&layout.pointMap);
        result->SetMaxSize(minFaces, minPoints);
        result->SetTrackInfo(new CTrackContractions);
        InheritFlags(*result);
        result->Init();
        return result;
    }

    result->SetMaxSize(faceCount, pointCount);
    if (optimizer) optimizer->SetProgressRange(0, UINT(3 * contractions));

    // Coarsest contraction first: what it removed comes right after the reduced mesh.
    for (int i = contractions - 1; i >= 0; --i) {
        if (i % kExtractionPollInterval == 0 && optimizer) {
            optimizer->SetProgressPos(UINT(contractions - 1 - i));
            if (optimizer->CheckCancelButton()) {
                delete result;
                cancelled = 1;
                return nullptr;
            }
        }
        CTrackEdgeContraction* edge = history->GetContraction(i);
        int removed = 0;
        int kept = 0;
        edge->GetEdgeContraction(removed, kept);
        if (removed >= 0 && removed < sourcePointCount && !layout.pointMap.IsFound(removed)) layout.placePoint(removed);
        for (CTrackInfo* cell = history->GetLastCell(edge); cell; cell = history->GetPreviousCell()) {
            if (cell->GetType() != TRACK_FACE || cell->GetSubCode() != TRACK_FACE_REMOVED) continue;
            CTrackFace* faceCell = static_cast<CTrackFace*>(cell);
            int face = 0;
            int from = 0;
            int to = 0;
            faceCell->GetFaceChange(face, from, to);
            if (face < 0 || face >= sourceFaceCount || layout.faceMap.IsFound(face)) continue;
            const int placed = layout.nextFace;
            layout.placeFace(face);
            faces->ElementAt(placed)->SetFlag(FACE_INVALID, 1);
            int isolated = 0;
            const C3DFace* source = m_pOptimizedFaces->ElementAt(face);
            for (int k = 0; k < 3 && k < source->GetSize(); ++k) {
                const int corner = source->GetAt(k);
                if (corner < 0 || corner >= sourcePointCount || layout.pointMap.IsFound(corner)) continue;
                layout.placePoint(corner);
                ++isolated;
            }
            faceCell->SetIsolatedFacePointNumber(isolated);
        }
    }
    // Faces the history never names keep the removed flag, so that they stay beyond every
    // level.
    for (int i = layout.nextFace; i < faceCount; ++i) faces->ElementAt(i)->SetFlag(FACE_INVALID, 1);

    points->SetPointsFlags(POINT_INVALID, 0);
    for (size_t c = 0; c < layout.channelFaces.size(); ++c) {
        if (layout.channelFaces[c]) layout.channelFaces[c]->SetFacesFlags(FACE_INVALID, 0);
        const UINT type = layout.sourceChannels[c]->GetType();
        CPointList* values = result->GetChannels()->GetChannelByIndex(int(c))->GetPointList();
        if (values && (type == CHANNEL_UVW || type == CHANNEL_SPEC_NORMAL)) values->SetPointsFlags(POINT_INVALID, 0);
    }

    // The history moves to the multiresolution object; this object gives up its working data.
    ClearState(EXT_COST_LIST_READY);
    m_pHistory = nullptr;
    if (m_mode & OPTIMIZE_WORK_ON_COPY) {
        m_pOptimizedFaces->RemoveAll();
        m_pOptimizedPoints->RemoveAll();
        if (m_pOptimizedChannels) m_pOptimizedChannels->RemoveAll();
        m_heap.Release();
    } else {
        CleanObject();
    }

    InheritFlags(*result);
    result->SetTrackInfo(history);
    history->RemapIndices(layout.faceMap, layout.pointMap);
    if (optimizer) optimizer->SetProgressPos(UINT(2 * contractions));
    faces->UpdateIndex(&layout.pointMap);
    if (optimizer) optimizer->SetProgressPos(UINT(3 * contractions));

    result->Init();
    if (CSpecNormalChannel* normals = result->GetChannels()->GetSpecNormalChannel()) {
        if (normals->GetFaceList()) normals->GetFaceList()->SetFacesFlags(FACE_INVALID, 0);
        if (normals->GetPointList()) normals->GetPointList()->SetPointsFlags(POINT_INVALID, 0);
    }
    return result;
}
