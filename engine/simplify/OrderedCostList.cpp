// The ordered cost list of an optimizable object: which points and faces may be reduced,
// the contraction records made from the initial costs, the cost heap that orders them and
// the pair index that finds them, and PrepareRemovePair, which brings the working copy and
// all of these up to date whenever the cost list is out of date.
#include <cstddef>

#include "3d/geometry/Channel.h"
#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/GeomInfo.h"
#include "engine/simplify/ExtObject.h"
#include "engine/simplify/TrackContractions.h"

namespace {

bool isExcluded(const CHashTable<unsigned int>& excluded, const C3DFace& face) {
    return excluded.GetCount() && excluded.IsFound(face.GetMaterialID());
}

}  // namespace

void C3DExtObject::SetSelectedPoints(CExtPointList& points, C3DFaceList& faces) {
    const UINT mode = m_mode;
    const bool freezeMaterialSeams = (mode & OPTIMIZE_FREEZE_MATERIAL_SEAMS) && m_pInitialPoints;
    if (freezeMaterialSeams) {
        // Built afresh: the faces may have changed since it was last built.
        CGeomInfo info(&faces, m_pInitialPoints);
        m_pInitialPoints->DeletePointMaterialGraph();
        m_pInitialPoints->InitPointMaterialGraph(&info);
    }
    const bool freezeNormalBreaks =
        (mode & (OPTIMIZE_KEEP_NORMALS | OPTIMIZE_NORMAL_FREEZE)) == (OPTIMIZE_KEEP_NORMALS | OPTIMIZE_NORMAL_FREEZE);
    const bool symmetric = (mode & OPTIMIZE_SYMMETRY_ALL) != 0;
    const int count = points.GetSize();
    for (int i = 0; i < count; ++i) {
        C3DExtPoint* p = points[i];
        p->SetFlag(POINT_OPTIMIZABLE, 0);
        const UINT flags = p->GetFlags();
        if ((mode & OPTIMIZE_BORDER_FREEZE) && (flags & POINT_BORDER)) continue;
        if (freezeMaterialSeams && m_pInitialPoints->GetNumberOfMaterialsConnectedToPoint(i) > 1) continue;
        if ((mode & OPTIMIZE_FREEZE_SELECTED) && (flags & POINT_SELECTED)) continue;
        if ((mode & OPTIMIZE_FREEZE_UNSELECTED) && !(flags & POINT_SELECTED)) continue;
        if ((mode & OPTIMIZE_FREEZE_UV_SEAMS) && (flags & POINT_UV_SEAM)) continue;
        if ((mode & OPTIMIZE_FREEZE_VC_FRONTIERS) && (flags & POINT_VC_FRONTIER)) continue;
        if (freezeNormalBreaks && (flags & POINT_NORMAL_BREAK)) continue;
        if (symmetric) {
            // A point on the symmetry plane is its own mirror.
            int mirror = -1;
            if (m_symetryWorkingMap.Find(i, mirror) && mirror == i) continue;
        }
        p->SetFlag(POINT_OPTIMIZABLE, 1);
    }
    if (freezeMaterialSeams) m_pInitialPoints->DeletePointMaterialGraph();

    if (m_excludedMaterials.GetCount() == 0) return;
    const int faceCount = faces.GetSize();
    for (int f = 0; f < faceCount; ++f) {
        const C3DFace* face = faces[f];
        if (!isExcluded(m_excludedMaterials, *face)) continue;
        int n = 0;
        const int* corners = face->GetData(n);
        for (int k = 0; k < n; ++k) {
            C3DExtPoint* p = points[corners[k]];
            if (p) p->SetFlag(POINT_OPTIMIZABLE, 0);
        }
    }
}

void C3DExtObject::SetSelectedFaces(CExtPointList& points, C3DFaceList& faces) {
    faces.SetFacesFlags(FACE_OPTIMIZABLE, 1);
    faces.SetFacesFlags(FACE_PARTLY_OPTIMIZABLE | FACE_HIDDEN, 0);
    const int faceCount = faces.GetSize();
    for (int f = 0; f < faceCount; ++f) {
        C3DFace* face = faces[f];
        int n = 0;
        const int* corners = face->GetData(n);
        for (int k = 0; k < n; ++k) {
            const C3DExtPoint* p = points[corners[k]];
            if (p && p->IsFlagSet(POINT_OPTIMIZABLE))
                face->SetFlag(FACE_PARTLY_OPTIMIZABLE, 1);
            else
                face->SetFlag(FACE_OPTIMIZABLE, 0);
        }
    }
    if (!(m_state & EXT_FACES_SHOWN)) return;
    for (int f = 0; f < faceCount; ++f) {
        C3DFace* face = faces[f];
        if (!face->IsFlagSet(FACE_PARTLY_OPTIMIZABLE) || isExcluded(m_excludedMaterials, *face))
            face->SetFlag(FACE_HIDDEN, 1);
    }
}

void C3DExtObject::InitSelectionMode(C3DFaceList& faces, CExtPointList& points) {
    SetSelectedPoints(points, faces);
    SetSelectedFaces(points, faces);
    SetExtFlag(EXT_SELECTION_MARKED, 1);
}

void C3DExtObject::InitOrderedCostList() {
    // The records are the initial costs whose two points may both be reduced, in order. The
    // array is sized exactly once, so that it never moves while the heap and the pair index
    // point into it. The initial costs stay: with the working copy the next preparation
    // starts from them; in place the loop releases them at its first contraction, since a
    // preparation before any contraction still needs them.
    CExtPointList* points = m_pOptimizedPoints;
    auto bothOptimizable = [points](const CInitialCost& cost) {
        const C3DExtPoint* a = points ? points->ElementAt(cost.a) : nullptr;
        const C3DExtPoint* b = points ? points->ElementAt(cost.b) : nullptr;
        return a && b && a->IsFlagSet(POINT_OPTIMIZABLE) && b->IsFlagSet(POINT_OPTIMIZABLE);
    };
    size_t kept = 0;
    for (const CInitialCost& cost : m_initialCosts)
        if (bothOptimizable(cost)) ++kept;
    // The heap and the index hold no pointer into the array being replaced.
    m_pairIndex.RemoveAll();
    m_heap.Release();
    std::vector<CContractionCost>().swap(m_records);
    m_records.reserve(kept);
    for (const CInitialCost& cost : m_initialCosts)
        if (bothOptimizable(cost)) m_records.emplace_back(cost);

    CContractionCost sentinel;
    sentinel.cost = CostHeap::kSentinelCost;
    sentinel.flags = 0;
    m_heap.Init(sentinel, UINT(m_records.size()), this);
    m_pairIndex.Init(m_records.data(), UINT(m_records.size()));
    for (CContractionCost& record : m_records) {
        m_heap.Insert(&record);
        m_pairIndex.Insert(&record);
    }
}

void C3DExtObject::PrepareRemovePair(int force) {
    if (!m_pInitialPoints || !m_pInitialFaces || m_pInitialPoints->GetSize() == 0 || m_pInitialFaces->GetSize() == 0) {
        SetExtFlag(EXT_COST_LIST_READY, 1);
        return;
    }
    if (m_state & EXT_COST_LIST_READY) return;

    InitUVWFlags();
    InitVCFlags();
    InitNormalFlags();
    if (m_mode & OPTIMIZE_SYMMETRY_ALL) {
        InitSymetryMap();
        // The working map is consumed by the loop's twins; it starts as the whole map.
        if (m_pSymetryMap)
            m_symetryWorkingMap = *m_pSymetryMap;
        else
            m_symetryWorkingMap.Free();
    }
    m_removedPoints = 0;

    if (m_mode & OPTIMIZE_WORK_ON_COPY) {
        if (!m_pOptimizedPoints || !m_pOptimizedFaces || !m_pOptimizedChannels) return;
        *m_pOptimizedPoints = *m_pInitialPoints;
        m_pOptimizedChannels->RemoveAll();
        if (m_pInitialChannels) {
            const int channels = m_pInitialChannels->GetCount();
            for (int i = 0; i < channels; ++i) {
                const CChannel* channel = m_pInitialChannels->GetChannelByIndex(i);
                if (!channel || channel->IsFlagSet(CHANNEL_DERIVED)) continue;
                const UINT type = channel->GetType();
                const bool kept = (type == CHANNEL_UVW && (m_mode & OPTIMIZE_KEEP_UVW)) ||
                                  (type == CHANNEL_VC && (m_mode & OPTIMIZE_KEEP_VC)) ||
                                  (type == CHANNEL_SPEC_NORMAL && (m_mode & OPTIMIZE_KEEP_NORMALS));
                if (kept) m_pOptimizedChannels->AddChannel(channel->Copy(CHANNEL_COPY_KEEP_ID));
            }
        }
        Invalidate(OBJECT_CHANGED_CHANNELS, 1);
    } else {
        CDependentChannels* own = m_pInitialChannels ? m_pInitialChannels : GetChannels();
        if (own) {
            UINT removed = CHANNEL_ALL_TYPES;
            if (m_mode & OPTIMIZE_KEEP_UVW) removed &= ~UINT(CHANNEL_UVW);
            if (m_mode & OPTIMIZE_KEEP_VC) removed &= ~UINT(CHANNEL_VC);
            if (m_mode & OPTIMIZE_KEEP_NORMALS) removed &= ~UINT(CHANNEL_SPEC_NORMAL);
            own->RemoveChannels(int(removed), 0, 0);
            own->RemoveChannels(int(CHANNEL_ALL_TYPES), CHANNEL_OUT_OF_DATE, 1);
            own->RemoveChannels(int(CHANNEL_ALL_TYPES), CHANNEL_DERIVED, 1);
        }
        m_pOptimizedChannels = own;
        if (!m_pOptimizedPoints || !m_pOptimizedFaces) return;
    }

    InitSelectionMode(*m_pInitialFaces, *m_pOptimizedPoints);
    InitOptimizedFaces();
    CGeomInfo info(m_pOptimizedFaces, m_pOptimizedPoints);
    m_pOptimizedFaces->InitPointToFaceGraph(&info);
    m_initialRemovableFaces = GetRemovableFacesNumber();

    if (!force && (m_mode & OPTIMIZE_DEFER_COST_LIST)) return;

    InitOrderedCostList();
    if (m_mode & OPTIMIZE_RECORD_HISTORY) {
        if (!m_pHistory) m_pHistory = new CTrackContractions;
        const int uvChannels = m_pOptimizedChannels ? m_pOptimizedChannels->GetChannelsNumber(CHANNEL_UVW, 1) : 0;
        m_pHistory->Init(m_heap.GetCount(), UINT(uvChannels));
    }
    SetExtFlag(EXT_COST_LIST_READY, 1);
}
