// The optimizable object: its three sets of lists, the mode word with its two setters, the
// state word and the refresh that redoes the earliest stage out of date, the tolerances and
// the maximum cost, excluded materials and frozen faces, and the counts that the scene
// optimizer sums for the optimizer window.
#include "engine/simplify/ExtObject.h"

#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/GeomInfo.h"
#include "engine/simplify/SceneOptimizer.h"
#include "engine/simplify/TrackContractions.h"
#include "platform/core/Archive.h"

namespace {

constexpr UINT kBorderModes = OPTIMIZE_BORDER_MODES;
constexpr UINT kNormalModes = OPTIMIZE_NORMAL_MODES;
constexpr UINT kSymmetryModes = OPTIMIZE_SYMMETRY_ALL;

// What the displayed lists' owners must draw and measure again after a switch of lists.
constexpr UINT kDisplayChangedBits = OBJECT_VIEW_OUT_OF_DATE | OBJECT_BOX_OUT_OF_DATE | OBJECT_USED_BOX_OUT_OF_DATE;

UINT withBits(UINT word, UINT bits, int on) { return on ? (word | bits) : (word & ~bits); }

}  // namespace

// ---------------------------------------------------------------- life cycle

C3DExtObject::C3DExtObject() { InitObject(); }

C3DExtObject::C3DExtObject(CExtPointList* points, C3DFaceList* faces) {
    InitObject();
    SetFaceList(faces);
    SetPointList(points);
}

C3DExtObject::~C3DExtObject() { CleanObject(); }

void C3DExtObject::InitObject() {
    m_pOptimizedPoints = nullptr;
    m_pOptimizedFaces = nullptr;
    m_pInitialFaces = nullptr;
    m_pInitialPoints = nullptr;
    m_pSymetryMap = nullptr;
    m_pHistory = nullptr;
    m_pFaceList = nullptr;
    m_pPointList = nullptr;
    if (!m_pChannels) m_pChannels = new CDependentChannels;
    m_pInitialChannels = m_pChannels;
    // In place until the working copy is asked for: the optimized set is the initial one.
    m_pOptimizedChannels = m_pInitialChannels;
    m_initialRemovableFaces = 0;
    m_removedPoints = 0;
    m_mode = 0;
    m_pOptimizer = nullptr;
    m_pNode = nullptr;
    m_state = 0;
    m_modifyCount = 0;
    m_lockCount = 0;
    m_vcTolerance = 0;
    m_uvwTolerance = 0.0f;
    m_symetryTolerance = 0.0f;
    m_normalThreshold = kDefaultNormalThreshold;
    m_maximumCost = kNoMaximumCost;
    m_contractedInPlace = 0;
}

void C3DExtObject::SetOptimizer(CSceneOptimizer& optimizer, C3DSceneNode* node) {
    m_pOptimizer = &optimizer;
    m_pNode = node;
}

int C3DExtObject::IsOptimizable() const {
    if (!m_pOptimizer) return 1;
    return m_pOptimizer->CanOptimizeNode(m_pNode) ? 1 : 0;
}

void C3DExtObject::SetFaceList(C3DFaceList* faces) {
    m_pInitialFaces = faces;
    m_pFaceList = faces;
    if (!(m_mode & OPTIMIZE_WORK_ON_COPY)) m_pOptimizedFaces = faces;
}

void C3DExtObject::SetPointList(C3DPointList* points) {
    CExtPointList* ext = AdoptPointList(points);
    m_pInitialPoints = ext;
    m_pPointList = ext;
    if (!(m_mode & OPTIMIZE_WORK_ON_COPY)) m_pOptimizedPoints = ext;
}

CExtPointList* C3DExtObject::AdoptPointList(C3DPointList* points) {
    if (!points) return nullptr;
    if (points->IsKindOf(RUNTIME_CLASS(CExtPointList))) return static_cast<CExtPointList*>(points);
    // Every point needs room for its quadric: a plain list is copied point by point.
    CExtPointList* ext = new CExtPointList;
    static_cast<CPointList&>(*ext) = static_cast<const CPointList&>(*points);
    delete points;
    return ext;
}

void C3DExtObject::releaseOwnOptimizedLists() {
    if (m_pOptimizedFaces != m_pInitialFaces) delete m_pOptimizedFaces;
    if (m_pOptimizedPoints != m_pInitialPoints) delete m_pOptimizedPoints;
    if (m_pOptimizedChannels != m_pInitialChannels) delete m_pOptimizedChannels;
    m_pOptimizedFaces = m_pInitialFaces;
    m_pOptimizedPoints = m_pInitialPoints;
    m_pOptimizedChannels = m_pInitialChannels;
}

void C3DExtObject::CleanObject() {
    // Whatever the base object holds is one of the sets released below; a channel set
    // installed behind the object's back is released too.
    CDependentChannels* displayedChannels = m_pChannels;
    m_pFaceList = nullptr;
    m_pPointList = nullptr;
    m_pChannels = nullptr;

    m_initialCosts.clear();
    m_initialCosts.shrink_to_fit();
    m_records.clear();
    m_records.shrink_to_fit();
    m_freeRecords.clear();
    m_freeRecords.shrink_to_fit();
    m_heap.Release();
    m_pairIndex.RemoveAll();
    m_symetryWorkingMap.Free();
    m_pLoopScratch.reset();
    delete m_pHistory;
    m_pHistory = nullptr;
    delete m_pSymetryMap;
    m_pSymetryMap = nullptr;

    if (displayedChannels != m_pInitialChannels && displayedChannels != m_pOptimizedChannels) delete displayedChannels;
    releaseOwnOptimizedLists();
    delete m_pInitialFaces;
    delete m_pInitialPoints;
    delete m_pInitialChannels;
    m_pInitialFaces = nullptr;
    m_pInitialPoints = nullptr;

    // The base object never goes without a channel set.
    m_pInitialChannels = new CDependentChannels;
    m_pChannels = m_pInitialChannels;
    m_pOptimizedFaces = nullptr;
    m_pOptimizedPoints = nullptr;
    m_pOptimizedChannels = (m_mode & OPTIMIZE_WORK_ON_COPY) ? nullptr : m_pInitialChannels;
}

void C3DExtObject::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        C3DObject::Serialize(ar);
        return;
    }
    // The record replaces the geometry: the object starts over from what it reads.
    CleanObject();
    InitObject();
    auto adoptRead = [this] {
        C3DFaceList* faces = m_pFaceList;
        C3DPointList* points = m_pPointList;
        m_pFaceList = nullptr;
        m_pPointList = nullptr;
        SetFaceList(faces);
        SetPointList(points);
    };
    try {
        C3DObject::Serialize(ar);
    } catch (...) {
        adoptRead();
        throw;
    }
    adoptRead();
}

int C3DExtObject::ContainUVWInfo() const {
    return CDependentChannels::OrEmpty(m_pInitialChannels).GetChannelsNumber(int(CHANNEL_UVW), 1) > 0 ? 1 : 0;
}

int C3DExtObject::ContainVCInfo() const {
    return CDependentChannels::OrEmpty(m_pInitialChannels).GetChannelsNumber(int(CHANNEL_VC), 1) > 0 ? 1 : 0;
}

int C3DExtObject::ContainNormalInfo() const {
    return CDependentChannels::OrEmpty(m_pInitialChannels).GetChannelsNumber(int(CHANNEL_SPEC_NORMAL), 0) > 0 ? 1 : 0;
}

// ---------------------------------------------------------------- state and refresh

void C3DExtObject::ClearState(UINT bits) {
    // In place, the lists the last preparation was built from are gone: a new preparation
    // has to start from the geometry as it is now.
    if (m_contractedInPlace && (bits & (EXT_COST_LIST_READY | EXT_INITIALIZED)))
        bits |= EXT_COST_LIST_READY | EXT_INITIALIZED | EXT_OBJECT_PREPARED | EXT_SYMMETRY_MAP_BUILT;
    m_state &= ~bits;
}

void C3DExtObject::Refresh() {
    if (m_lockCount != 0) return;
    if (!(m_state & EXT_INITIALIZED))
        InitOptimization(0);
    else if (!(m_state & EXT_COST_LIST_READY))
        PrepareRemovePair(0);
}

void C3DExtObject::RefreshAfterUnlock() {
    if (m_mode != 0) Refresh();
}

void C3DExtObject::LockInitialization() { ++m_lockCount; }

void C3DExtObject::UnlockInitialization() {
    // An unlock without its lock must not keep every later refresh from running.
    if (m_lockCount > 0) --m_lockCount;
    RefreshAfterUnlock();
}

void C3DExtObject::InvalidateOptimization() {
    ClearState(EXT_COST_LIST_READY);
    if (m_pHistory) m_pHistory->Clean();
}

// ---------------------------------------------------------------- displayed lists

void C3DExtObject::noteDisplayChange() { m_updateFlags |= kDisplayChangedBits; }

void C3DExtObject::ShowInitialLists() {
    if (m_pFaceList == m_pInitialFaces && m_pPointList == m_pInitialPoints && m_pChannels == m_pInitialChannels) return;
    m_pFaceList = m_pInitialFaces;
    m_pPointList = m_pInitialPoints;
    m_pChannels = m_pInitialChannels;
    noteDisplayChange();
}

void C3DExtObject::ShowOptimizedLists() {
    // A working copy not yet made cannot be shown.
    if (!m_pOptimizedFaces || !m_pOptimizedPoints || !m_pOptimizedChannels) {
        ShowInitialLists();
        return;
    }
    if (m_pFaceList == m_pOptimizedFaces && m_pPointList == m_pOptimizedPoints && m_pChannels == m_pOptimizedChannels)
        return;
    m_pFaceList = m_pOptimizedFaces;
    m_pPointList = m_pOptimizedPoints;
    m_pChannels = m_pOptimizedChannels;
    noteDisplayChange();
}

int C3DExtObject::IsShowingOptimizedLists() const {
    return m_pOptimizedPoints && m_pOptimizedPoints != m_pInitialPoints && m_pPointList == m_pOptimizedPoints ? 1 : 0;
}

int C3DExtObject::PrepareDisplayedObject(int showOptimized) {
    if (!(m_mode & OPTIMIZE_WORK_ON_COPY)) return 0;
    const int wasOptimized = IsShowingOptimizedLists();
    if (m_modifyCount != 0 || !showOptimized)
        ShowInitialLists();
    else
        ShowOptimizedLists();
    return wasOptimized;
}

void C3DExtObject::BeginModifyInitialObject() {
    ++m_modifyCount;
    if (m_mode & OPTIMIZE_WORK_ON_COPY) ShowInitialLists();
}

void C3DExtObject::EndModifyInitialObject(int geometryChanged) {
    if (m_modifyCount <= 0) return;
    if (--m_modifyCount != 0) return;
    // Changed points also spoil the marks and the mirror pairs found on them.
    if (geometryChanged)
        ClearState(EXT_OBJECT_PREPARED | EXT_SYMMETRY_MAP_BUILT | EXT_UV_SEAMS_MARKED | EXT_VC_FRONTIERS_MARKED |
                   EXT_NORMAL_BREAKS_MARKED);
    ClearState(EXT_INITIALIZED | EXT_SELECTION_MARKED);
    // The loop edits the displayed channel faces: the working copy has to be shown again.
    PrepareDisplayedObject(1);
    InitOptimization(0);
}

int C3DExtObject::SetWorkOnCopy(int on) {
    const int had = (m_mode & OPTIMIZE_WORK_ON_COPY) ? 1 : 0;
    if (on) {
        // Setting the bit again keeps the copy the object already has.
        if (!m_pOptimizedFaces || m_pOptimizedFaces == m_pInitialFaces) m_pOptimizedFaces = new C3DFaceList;
        if (!m_pOptimizedPoints || m_pOptimizedPoints == m_pInitialPoints) m_pOptimizedPoints = new CExtPointList;
        if (!m_pOptimizedChannels || m_pOptimizedChannels == m_pInitialChannels)
            m_pOptimizedChannels = new CDependentChannels;
        m_mode |= OPTIMIZE_WORK_ON_COPY;
    } else {
        // Nothing may go on showing the lists about to be released.
        ShowInitialLists();
        releaseOwnOptimizedLists();
        m_mode &= ~UINT(OPTIMIZE_WORK_ON_COPY);
    }
    if (had == (on ? 1 : 0)) return 0;
    ClearState(EXT_COST_LIST_READY);
    return 1;
}

// ---------------------------------------------------------------- the mode word

int C3DExtObject::SetOptimizeMode(OptimizerNewState how, _OPTIMIZE_MODE bit, int on) {
    const UINT bits = UINT(bit);
    // Bit 8 never changes without its lists.
    auto applyBits = [this](UINT which, int set) {
        if (which & OPTIMIZE_WORK_ON_COPY) SetWorkOnCopy(set);
        which &= ~UINT(OPTIMIZE_WORK_ON_COPY);
        m_mode = withBits(m_mode, which, set);
    };

    switch (how) {
        case OPTIMIZER_WORKING_COPY:
            applyBits(bits, on == 1);
            Refresh();
            return 1;
        case OPTIMIZER_FULL_REINIT:
            applyBits(bits, on != 0);
            ClearState(EXT_COST_LIST_READY | EXT_INITIALIZED);
            Refresh();
            return 1;
        case OPTIMIZER_REPREPARE:
            ClearState(EXT_COST_LIST_READY);
            Refresh();
            return 1;
        case OPTIMIZER_SELECTION:
            ClearState(EXT_COST_LIST_READY);
            m_mode &= ~UINT(OPTIMIZE_SELECTION_MODES);
            if (on == 1) applyBits(bits, 1);
            Refresh();
            return 1;
        case OPTIMIZER_OPTION:
            break;
        default:
            return 0;
    }

    const UINT before = m_mode;
    switch (bits) {
        case OPTIMIZE_BORDER_REDUCE:
        case OPTIMIZE_BORDER_PROTECT:
        case OPTIMIZE_BORDER_FREEZE:
            if (m_mode & bits) return 0;
            m_mode = (m_mode & ~kBorderModes) | bits;
            if ((before ^ m_mode) & OPTIMIZE_BORDER_PROTECT) ClearState(EXT_INITIALIZED);
            break;
        case OPTIMIZE_KEEP_UVW:
        case OPTIMIZE_FREEZE_UV_SEAMS:
            if (!ContainUVWInfo()) {
                m_mode &= ~UINT(OPTIMIZE_KEEP_UVW | OPTIMIZE_FREEZE_UV_SEAMS);
                return 0;
            }
            if (on) {
                m_mode |= bits | OPTIMIZE_FREEZE_UV_SEAMS | OPTIMIZE_ENDS_ONLY;
                // The costs were placed without the ends-only rule.
                if ((before ^ m_mode) & OPTIMIZE_ENDS_ONLY) ClearState(EXT_INITIALIZED);
            } else {
                m_mode &= ~bits;
            }
            break;
        case OPTIMIZE_KEEP_VC:
        case OPTIMIZE_FREEZE_VC_FRONTIERS:
            if (!ContainVCInfo()) {
                m_mode &= ~UINT(OPTIMIZE_KEEP_VC | OPTIMIZE_FREEZE_VC_FRONTIERS);
                return 0;
            }
            m_mode = withBits(m_mode, bits, on);
            break;
        case OPTIMIZE_KEEP_NORMALS:
        case OPTIMIZE_NORMAL_REDUCE:
        case OPTIMIZE_NORMAL_PROTECT:
        case OPTIMIZE_NORMAL_FREEZE:
            if (!ContainNormalInfo()) {
                m_mode &= ~UINT(OPTIMIZE_KEEP_NORMALS);
                return 0;
            }
            if (bits != OPTIMIZE_KEEP_NORMALS) m_mode &= ~kNormalModes;
            m_mode = withBits(m_mode, bits, on);
            if (!(m_mode & kNormalModes)) m_mode |= OPTIMIZE_NORMAL_PROTECT;
            if ((before ^ m_mode) & OPTIMIZE_NORMAL_PROTECT) ClearState(EXT_INITIALIZED);
            break;
        case OPTIMIZE_SYMMETRY_XY:
        case OPTIMIZE_SYMMETRY_XZ:
        case OPTIMIZE_SYMMETRY_YZ:
        case OPTIMIZE_SYMMETRY_ALL: {
            const UINT wanted = on ? bits : 0;
            if ((m_mode & kSymmetryModes) == wanted) return 0;
            m_mode = (m_mode & ~kSymmetryModes) | wanted;
            ClearState(EXT_SYMMETRY_MAP_BUILT);
            if (m_lockCount == 0) InitSymetryMap();
            break;
        }
        case OPTIMIZE_COMPACTNESS_TEST:
        case OPTIMIZE_FLIP_TEST:
        case OPTIMIZE_ENDS_ONLY:
            m_mode = withBits(m_mode, bits, on);
            ClearState(EXT_INITIALIZED);
            break;
        case OPTIMIZE_FREEZE_MATERIAL_SEAMS:
        case OPTIMIZE_DEFER_COST_LIST:
            m_mode = withBits(m_mode, bits, on);
            break;
        case OPTIMIZE_RECORD_HISTORY:
            m_mode = withBits(m_mode, bits, on);
            ClearState(EXT_COST_LIST_READY);
            break;
        default:
            return 0;
    }
    ClearState(EXT_COST_LIST_READY);
    Refresh();
    return 1;
}

int C3DExtObject::SetOptimizeMode(int mode, int keepEndpointsOnlyWithTextures) {
    const UINT word = UINT(mode);
    const UINT before = m_mode;
    int changed = 0;
    ++m_lockCount;

    // 1. the working copy
    SetWorkOnCopy((word & OPTIMIZE_WORK_ON_COPY) ? 1 : 0);

    // 2. borders: the first border bit asked for, unless it is the one set
    for (UINT border : {UINT(OPTIMIZE_BORDER_REDUCE), UINT(OPTIMIZE_BORDER_PROTECT), UINT(OPTIMIZE_BORDER_FREEZE)}) {
        if (!(word & border)) continue;
        if (!(m_mode & border)) {
            const UINT old = m_mode;
            m_mode = (m_mode & ~kBorderModes) | border;
            ClearState(EXT_COST_LIST_READY);
            if ((old ^ m_mode) & OPTIMIZE_BORDER_PROTECT) ClearState(EXT_INITIALIZED);
        }
        break;
    }

    // 3. selection
    if (word & OPTIMIZE_FREEZE_SELECTED)
        m_mode = (m_mode | OPTIMIZE_FREEZE_SELECTED) & ~UINT(OPTIMIZE_FREEZE_UNSELECTED);
    else if (word & OPTIMIZE_FREEZE_UNSELECTED)
        m_mode = (m_mode | OPTIMIZE_FREEZE_UNSELECTED) & ~UINT(OPTIMIZE_FREEZE_SELECTED);
    else
        m_mode &= ~UINT(OPTIMIZE_SELECTION_MODES);
    ClearState(EXT_COST_LIST_READY);

    // 4. target unit, ends only, history, deferred cost list
    struct Copied {
        UINT bit;
        UINT spoils;
    };
    const Copied copied[] = {{OPTIMIZE_POINT_TARGET, 0},
                             {OPTIMIZE_ENDS_ONLY, EXT_COST_LIST_READY | EXT_INITIALIZED},
                             {OPTIMIZE_RECORD_HISTORY, EXT_COST_LIST_READY},
                             {OPTIMIZE_DEFER_COST_LIST, EXT_COST_LIST_READY}};
    for (const Copied& c : copied) {
        if ((m_mode & c.bit) == (word & c.bit)) continue;
        m_mode = (m_mode & ~c.bit) | (word & c.bit);
        if (c.spoils) ClearState(c.spoils);
    }

    // 5. textures
    if (ContainUVWInfo()) {
        if (word & OPTIMIZE_KEEP_UVW) {
            const UINT old = m_mode;
            m_mode |= OPTIMIZE_KEEP_UVW | OPTIMIZE_FREEZE_UV_SEAMS | OPTIMIZE_ENDS_ONLY;
            if ((old ^ m_mode) & OPTIMIZE_ENDS_ONLY) ClearState(EXT_INITIALIZED);
        } else {
            m_mode &= ~UINT(OPTIMIZE_KEEP_UVW);
        }
        ClearState(EXT_COST_LIST_READY);
        changed = 1;
    } else {
        m_mode &= ~UINT(OPTIMIZE_KEEP_UVW | OPTIMIZE_FREEZE_UV_SEAMS);
    }

    // 6. the options, each by its own rule
    auto option = [this, word](UINT bit) {
        SetOptimizeMode(OPTIMIZER_OPTION, static_cast<_OPTIMIZE_MODE>(bit), (word & bit) ? 1 : 0);
    };
    option(OPTIMIZE_FREEZE_UV_SEAMS);
    option(OPTIMIZE_KEEP_VC);
    option(OPTIMIZE_FREEZE_VC_FRONTIERS);
    option(OPTIMIZE_KEEP_NORMALS);
    for (UINT normal : {UINT(OPTIMIZE_NORMAL_REDUCE), UINT(OPTIMIZE_NORMAL_PROTECT), UINT(OPTIMIZE_NORMAL_FREEZE)}) {
        if (!(word & normal)) continue;
        SetOptimizeMode(OPTIMIZER_OPTION, static_cast<_OPTIMIZE_MODE>(normal), 1);
        break;
    }
    option(OPTIMIZE_FREEZE_MATERIAL_SEAMS);
    option(OPTIMIZE_COMPACTNESS_TEST);
    option(OPTIMIZE_FLIP_TEST);
    int symmetry = 0;
    for (UINT axis : {UINT(OPTIMIZE_SYMMETRY_XY), UINT(OPTIMIZE_SYMMETRY_XZ), UINT(OPTIMIZE_SYMMETRY_YZ)}) {
        if (!(word & axis)) continue;
        SetOptimizeMode(OPTIMIZER_OPTION, static_cast<_OPTIMIZE_MODE>(axis), 1);
        symmetry = 1;
        break;
    }
    if (!symmetry) SetOptimizeMode(OPTIMIZER_OPTION, OPTIMIZE_SYMMETRY_ALL, 0);

    // 7. the stored bit: a change of it sets everything up again
    if ((m_mode ^ word) & OPTIMIZE_USER_FLAG)
        SetOptimizeMode(OPTIMIZER_FULL_REINIT, OPTIMIZE_USER_FLAG, (word & OPTIMIZE_USER_FLAG) ? 1 : 0);

    // 8. ends only where textures are kept
    if (keepEndpointsOnlyWithTextures && !(m_mode & OPTIMIZE_KEEP_UVW) && (m_mode & OPTIMIZE_ENDS_ONLY))
        SetOptimizeMode(OPTIMIZER_OPTION, OPTIMIZE_ENDS_ONLY, 0);

    // 9. one refresh for all of it
    --m_lockCount;
    RefreshAfterUnlock();
    return changed || m_mode != before ? 1 : 0;
}

// ---------------------------------------------------------------- tolerances and maximum cost

int C3DExtObject::GetVCTolerance() const { return (m_mode & OPTIMIZE_FREEZE_VC_FRONTIERS) ? m_vcTolerance : -1; }

int C3DExtObject::SetVCTolerance(int tolerance) {
    if (!(m_mode & OPTIMIZE_FREEZE_VC_FRONTIERS)) return 0;
    if (tolerance == m_vcTolerance && (m_state & EXT_OBJECT_PREPARED)) return 0;
    m_vcTolerance = tolerance;
    ClearState(EXT_VC_FRONTIERS_MARKED | EXT_COST_LIST_READY);
    Refresh();
    return 1;
}

float C3DExtObject::GetUVWTolerance() const { return (m_mode & OPTIMIZE_KEEP_UVW) ? m_uvwTolerance : -1.0f; }

int C3DExtObject::SetUVWTolerance(float tolerance) {
    if (!(m_mode & OPTIMIZE_KEEP_UVW)) return 0;
    if (tolerance == m_uvwTolerance && (m_state & EXT_OBJECT_PREPARED)) return 0;
    m_uvwTolerance = tolerance;
    ClearState(EXT_UV_SEAMS_MARKED | EXT_COST_LIST_READY);
    Refresh();
    return 1;
}

int C3DExtObject::SetSymetryTolerance(float tolerance) {
    if (!(m_mode & kSymmetryModes)) return 0;
    if (tolerance == m_symetryTolerance && (m_state & EXT_OBJECT_PREPARED)) return 0;
    m_symetryTolerance = tolerance;
    ClearState(EXT_SYMMETRY_MAP_BUILT | EXT_COST_LIST_READY);
    Refresh();
    return 1;
}

float C3DExtObject::GetNormalThreshold() const {
    const int active = (m_mode & OPTIMIZE_KEEP_NORMALS) && (m_mode & kNormalModes) != OPTIMIZE_NORMAL_REDUCE;
    return active ? m_normalThreshold : -1.0f;
}

int C3DExtObject::SetNormalThreshold(float radians) {
    if (!(m_mode & OPTIMIZE_KEEP_NORMALS) || (m_mode & kNormalModes) == OPTIMIZE_NORMAL_REDUCE) return 0;
    if (radians == m_normalThreshold && (m_state & EXT_OBJECT_PREPARED)) return 0;
    m_normalThreshold = radians;
    // Protected breaks carry constraint planes, which the set-up computes.
    if ((m_mode & kNormalModes) == OPTIMIZE_NORMAL_PROTECT)
        ClearState(EXT_NORMAL_BREAKS_MARKED | EXT_INITIALIZED);
    else
        ClearState(EXT_NORMAL_BREAKS_MARKED | EXT_COST_LIST_READY);
    Refresh();
    return 1;
}

int C3DExtObject::SetConstraintRatio(float maximumCost) {
    if (maximumCost == m_maximumCost) return 0;
    ClearState(EXT_COST_LIST_READY);
    m_maximumCost = maximumCost;
    Refresh();
    return 1;
}

// ---------------------------------------------------------------- materials and frozen faces

int C3DExtObject::SelectMaterial(unsigned int material, int select) {
    if (select) {
        if (!m_excludedMaterials.Remove(material)) return 0;
    } else {
        if (!m_excludedMaterials.Insert(material)) return 0;
    }
    ClearState(EXT_COST_LIST_READY);
    Refresh();
    return 1;
}

int C3DExtObject::SelectAllMaterials() {
    if (m_excludedMaterials.IsEmpty()) return 0;
    m_excludedMaterials.Free();
    ClearState(EXT_COST_LIST_READY);
    Refresh();
    return 1;
}

void C3DExtObject::ShowSelectedFaces(int show) {
    SetExtFlag(EXT_FACES_SHOWN, show);
    if (!m_pOptimizedFaces) return;
    const int anyExcluded = m_excludedMaterials.IsEmpty() ? 0 : 1;
    const int count = m_pOptimizedFaces->GetSize();
    for (int i = 0; i < count; ++i) {
        C3DFace* face = m_pOptimizedFaces->ElementAt(i);
        face->SetFlag(FACE_HIDDEN, 0);
        if (show != 1) continue;
        if (!face->IsFlagSet(FACE_PARTLY_OPTIMIZABLE) ||
            (anyExcluded && m_excludedMaterials.IsFound(face->GetMaterialID())))
            face->SetFlag(FACE_HIDDEN, 1);
    }
}

// ---------------------------------------------------------------- counts

int C3DExtObject::canCount() const { return IsOptimizable() && (m_state & EXT_SELECTION_MARKED) ? 1 : 0; }

UINT C3DExtObject::GetInitialRemovableFacesNumber() const {
    if (!canCount()) return 0;
    return m_initialRemovableFaces;
}

UINT C3DExtObject::GetRemovedPointsNumber() const {
    if (!canCount()) return 0;
    return m_removedPoints;
}

UINT C3DExtObject::GetRemovableFacesNumber() const {
    if (!canCount()) return 0;
    if (!m_pOptimizedFaces || !m_pOptimizedPoints) return 0;
    const CFaceList::IndexStore& store = m_pOptimizedFaces->GetIndexStore();
    const CExtPointList& points = *m_pOptimizedPoints;
    const int pointCount = points.GetSize();
    const int prepared = (m_state & EXT_COST_LIST_READY) ? 1 : 0;
    const int faceCount = m_pOptimizedFaces->GetSize();
    UINT total = 0;
    for (int f = 0; f < faceCount; ++f) {
        const UINT flags = m_pOptimizedFaces->ElementAt(f)->GetFlags();
        if (!(flags & FACE_PARTLY_OPTIMIZABLE) || (flags & FACE_INVALID)) continue;
        int n = 0;
        const int* corners = store.GetData(UINT(f), n);
        int optimizable = 0;
        for (int k = 0; k < n && optimizable < 2; ++k) {
            const int p = corners[k];
            if (p >= 0 && p < pointCount && points.ElementAt(p)->IsFlagSet(POINT_OPTIMIZABLE)) ++optimizable;
        }
        if (optimizable < 2) continue;
        total += prepared ? 1u : UINT(n - 2);
    }
    return total;
}

UINT C3DExtObject::GetInitialRemovablePointsNumber() const {
    if (!canCount()) return 0;
    if (!m_pOptimizedPoints) return 0;
    return UINT(m_pOptimizedPoints->GetNumberOfPoints(POINT_OPTIMIZABLE, 1));
}

UINT C3DExtObject::GetSymetricPairsNumber() {
    if (!(m_mode & kSymmetryModes)) return 0;
    if (!(m_state & EXT_SYMMETRY_MAP_BUILT)) InitSymetryMap();
    if (!m_pSymetryMap || !m_pInitialFaces || !m_pInitialPoints) return 0;

    // In place the initial faces are the loop's, whose graph must outlive this count.
    const int graphWasBuilt = m_pInitialFaces->IsPointToFaceGraphBuilt();
    CGeomInfo geometry(m_pInitialFaces, m_pInitialPoints);
    m_pInitialFaces->InitPointToFaceGraph(&geometry);

    CHashTable<C3DEdge> mirrors;
    mirrors.InitHashTable(UINT(m_pInitialFaces->GetSize()));
    const CFaceList::IndexStore& store = m_pInitialFaces->GetIndexStore();
    const int faceCount = m_pInitialFaces->GetSize();
    for (int f = 0; f < faceCount; ++f) {
        if (!m_pInitialFaces->ElementAt(f)->IsValid()) continue;
        int n = 0;
        const int* corners = store.GetData(UINT(f), n);
        if (n < 2) continue;
        for (int k = 0; k < n; ++k) {
            const C3DEdge edge(corners[k], corners[k + 1 < n ? k + 1 : 0]);
            C3DEdge mirror;
            if (m_pSymetryMap->GetSymetricEdge(m_pInitialFaces, edge, mirror, 0) != SYMETRIC_EDGE_NONE)
                mirrors.Insert(mirror);
        }
    }
    if (!graphWasBuilt) m_pInitialFaces->DeletePointToFaceGraph();
    return mirrors.GetCount();
}
