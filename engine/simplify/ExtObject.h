#pragma once
// C3DExtObject: the polygon object that the engine reduces. Every polygon object of a scene
// being optimized is one (the engine's object creator makes them). It keeps three sets of
// lists: the displayed ones (the base object's, what views, archives and scene walkers
// see), the initial ones (the geometry as given, owned) and the optimized ones (what the
// contraction loop changes: the object's own with OPTIMIZE_WORK_ON_COPY, else the initial
// lists themselves, so that the reduction works in place). The displayed lists always name
// either the initial or the optimized set.
//
// The work runs in stages, each marked done by a bit of the state word (ExtObjectFlags); a
// setting clears the bits of the stages it spoils and the next refresh redoes the earliest
// stage out of date: InitOptimization when EXT_INITIALIZED is clear, else
// PrepareRemovePair when EXT_COST_LIST_READY is clear. LockInitialization and
// UnlockInitialization bracket a series of changes so that one refresh follows them all.
//
// In place (without OPTIMIZE_WORK_ON_COPY) nothing can be restored once a contraction was
// made, so from then on whatever clears EXT_COST_LIST_READY or EXT_INITIALIZED also clears
// EXT_OBJECT_PREPARED and EXT_SYMMETRY_MAP_BUILT (ClearState): the next preparation cleans
// the current geometry, finds its borders and costs its edges again, and the face and point
// counts of that preparation become the base of every later ratio.
//
// The members live in the sources of their stage:
//   ExtObject.cpp         life cycle, lists, mode word, settings, materials, counts
//   PrepareObject.cpp     cleaning, borders, point quadrics, constraints, seams, symmetry
//   PairCost.cpp          pair cost, contraction position and quality
//   OrderedCostList.cpp   selection, contraction records, heap, pair index
//   ContractionLoop.cpp   set-up of the costs, optimized faces, the contraction loop
//   MultiresolutionObject.cpp  GetMultiresolutionObject
#include <memory>
#include <vector>

#include "3d/geometry/FaceGraph.h"
#include "3d/geometry/SymmetryMap.h"
#include "3d/scene/Object.h"
#include "engine/simplify/ContractionCost.h"
#include "engine/simplify/CostHeap.h"
#include "engine/simplify/ExtPointList.h"
#include "engine/simplify/OptimizeMode.h"
#include "engine/simplify/PairIndex.h"
#include "engine/simplify/SymMatrix.h"
#include "platform/core/WinTypes.h"
#include "tools/foundation/HashMap.h"

class C3DFaceList;
class C3DPoint;
class C3DSceneNode;
class CDependentChannels;
class CMultiresolutionObject;
class CSceneOptimizer;
class CTrackContractions;

// How firmly a point resists moving, from its border flags.
enum _MOVE_FACTOR : int {
    MOVE_FACTOR_INTERIOR = 1,      // no point flag 2
    MOVE_FACTOR_BORDER_INNER = 2,  // flags 2 and 4: a border point that also ends inner edges
    MOVE_FACTOR_BORDER_ONLY = 3,   // flag 2 without 4: every edge at it is a border edge
};

// Working storage of the contraction loop that the loop's own source defines; the object
// holds it so that nothing is allocated per contraction, and frees it through the deleter
// given with it.
struct CContractionScratch;
using ContractionScratchPtr = std::unique_ptr<CContractionScratch, void (*)(CContractionScratch*)>;

class C3DExtObject : public C3DObject {
    DECLARE_SERIAL(C3DExtObject)
public:
    // State word: each bit says that a stage is up to date.
    enum ExtObjectFlags : UINT {
        EXT_FACES_SHOWN = 0x1,             // frozen faces marked for display (ShowSelectedFaces)
        EXT_COST_LIST_READY = 0x2,         // cost list, heap and pair index (PrepareRemovePair)
        EXT_INITIALIZED = 0x4,             // quadrics, constraints, initial costs (InitOptimization)
        EXT_ALL_TRIANGLES = 0x8,           // every initial face has at most three corners
        EXT_OPTIMIZED_FACES_READY = 0x10,  // the triangulated optimized faces (InitOptimizedFaces)
        EXT_SELECTION_MARKED = 0x20,       // optimizable points and faces marked
        EXT_OBJECT_PREPARED = 0x40,        // initial object cleaned, borders marked
        EXT_UV_SEAMS_MARKED = 0x100,
        EXT_VC_FRONTIERS_MARKED = 0x200,
        EXT_NORMAL_BREAKS_MARKED = 0x400,
        EXT_SYMMETRY_MAP_BUILT = 0x800,
    };

    // The normal threshold at construction: 10 degrees in radians.
    static constexpr float kDefaultNormalThreshold = 0.17453293f;
    // The maximum cost that means no maximum.
    static constexpr float kNoMaximumCost = -1.0f;

    // ================================================================ life cycle (ExtObject.cpp)
    C3DExtObject();
    // faces and points become the initial and displayed lists; the object owns them.
    C3DExtObject(CExtPointList* points, C3DFaceList* faces);
    // CleanObject, then the containers and the polygon object.
    ~C3DExtObject() override;

    // Fields back to their construction values without releasing anything; for an object
    // whose lists are not yet set.
    void InitObject();
    // The scene optimizer that reports progress and cancel, and the node holding the object;
    // neither is owned. Without an optimizer (the bench, the tests) every node may be
    // optimized.
    void SetOptimizer(CSceneOptimizer& optimizer, C3DSceneNode* node);
    CSceneOptimizer* GetOptimizer() const { return m_pOptimizer; }
    C3DSceneNode* GetNode() const { return m_pNode; }
    // 1 unless a scene optimizer refuses the node (a hidden one).
    int IsOptimizable() const;

    // Both the initial and the displayed list; nothing is released or invalidated. A point
    // list that is no CExtPointList is replaced by one holding its points.
    void SetFaceList(C3DFaceList* faces) override;
    void SetPointList(C3DPointList* points) override;
    // The initial lists.
    CExtPointList* GetPointList() const { return m_pInitialPoints; }
    C3DFaceList* GetInitialFaceList() const { return m_pInitialFaces; }
    CDependentChannels* GetInitialChannels() const { return m_pInitialChannels; }
    // The lists the contraction loop works on (the initial ones without the working copy).
    CExtPointList* GetOptimizedPointList() const { return m_pOptimizedPoints; }
    C3DFaceList* GetOptimizedFaceList() const { return m_pOptimizedFaces; }
    CDependentChannels* GetOptimizedChannels() const { return m_pOptimizedChannels; }

    // Releases the optimization data and the initial lists (and the own optimized lists);
    // the displayed lists become null and the channel set an empty one.
    void CleanObject();

    // The object record is the polygon object's; loading adopts the lists read as the
    // initial (and displayed) ones, after releasing everything the object held.
    void Serialize(CArchive& ar) override;

    UINT GetExtFlags() const { return m_state; }
    int GetExtFlag(ExtObjectFlags bit) const { return (m_state & bit) ? 1 : 0; }
    void SetExtFlag(UINT bits, int on) { m_state = on ? (m_state | bits) : (m_state & ~bits); }

    // 1 when the initial channel set holds a texture (a vertex-colour) channel that is not
    // out of date, or a specified-normal channel.
    int ContainUVWInfo() const;
    int ContainVCInfo() const;
    int ContainNormalInfo() const;

    // ================================================================ settings (ExtObject.cpp)
    UINT GetOptimizeMode() const { return m_mode; }
    // One bit by the rules of `how`; 0 when nothing was done (see the rules in the source).
    int SetOptimizeMode(OptimizerNewState how, _OPTIMIZE_MODE bit, int on);
    // The whole word, as the optimizer window and the batch store it; with
    // keepEndpointsOnlyWithTextures, OPTIMIZE_ENDS_ONLY only while textures are kept.
    // Non-zero when the word changed.
    int SetOptimizeMode(int mode, int keepEndpointsOnlyWithTextures);

    // The tolerances read -1 while their mode is off. A setter returns 0 when its mode is
    // off, or when the value is the stored one and the object was prepared.
    int GetVCTolerance() const;
    int SetVCTolerance(int tolerance);
    float GetUVWTolerance() const;
    int SetUVWTolerance(float tolerance);
    float GetSymetryTolerance() const { return m_symetryTolerance; }
    int SetSymetryTolerance(float tolerance);
    float GetNormalThreshold() const;
    int SetNormalThreshold(float radians);
    // The maximum cost of a contraction (-1: none). The contraction loop stops before the
    // first pair that costs more.
    float GetConstraintRatio() const { return m_maximumCost; }
    int SetConstraintRatio(float maximumCost);

    // Material ids whose faces are frozen.
    const CHashTable<unsigned int>& GetExcludedMaterials() const { return m_excludedMaterials; }
    // select 1 takes the material back into the optimization, 0 excludes it; 0 when it
    // already was so.
    int SelectMaterial(unsigned int material, int select);
    // Every material back in; 0 when none was excluded.
    int SelectAllMaterials();
    // Marks with face flag 4 the optimized faces that will not be reduced (show 1), or
    // clears the marks.
    void ShowSelectedFaces(int show);

    // ================================================================ displayed lists (ExtObject.cpp)
    // Working copy only (else 0): the optimized lists are shown when showOptimized is set and
    // the input is not being modified, else the initial ones. 1 when the optimized lists were
    // shown before.
    int PrepareDisplayedObject(int showOptimized);
    // Brackets a change of the input geometry through the base object's operations; the
    // initial lists are shown meanwhile, and the end sets the object up again.
    void BeginModifyInitialObject();
    void EndModifyInitialObject(int geometryChanged);
    void LockInitialization();
    void UnlockInitialization();
    // The cost list is out of date and the history emptied; nothing is recomputed now.
    void InvalidateOptimization();

    // ================================================================ counts (ExtObject.cpp)
    // Each 0 while the node may not be optimized or the selection is not marked.
    UINT GetInitialRemovableFacesNumber() const;
    UINT GetRemovedPointsNumber() const;
    // Faces of the optimized list that a contraction can remove (see the source).
    UINT GetRemovableFacesNumber() const;
    UINT GetInitialRemovablePointsNumber() const;
    // Distinct mirror edges of the initial faces; 0 without a symmetry bit.
    UINT GetSymetricPairsNumber();

    // ================================================================ preparation (PrepareObject.cpp)
    // Cleans the initial object, notes whether it is all triangles and marks its border
    // points; once per EXT_OBJECT_PREPARED. Always 1.
    int CleanAndPrepareObject();
    // Defined here: the pair cost asks it for both ends of every pair.
    static _MOVE_FACTOR GetPointMoveFactor(const C3DExtPoint* point) {
        if (!point || !point->IsFlagSet(POINT_BORDER)) return MOVE_FACTOR_INTERIOR;
        return point->IsFlagSet(POINT_INNER_EDGE) ? MOVE_FACTOR_BORDER_INNER : MOVE_FACTOR_BORDER_ONLY;
    }
    // The quadrics of the initial points from the planes of the faces (the triangulated copy
    // of the initial faces).
    void InitPointsQuadric(C3DFaceList& faces);
    // Constraint planes along protected borders and normal breaks.
    void InitConstraints(C3DFaceList& faces);
    // Seam, frontier and normal-break point flags, once per state bit.
    void InitUVWFlags();
    void InitVCFlags();
    void InitNormalFlags();
    // The symmetry map of the initial points, once per EXT_SYMMETRY_MAP_BUILT.
    void InitSymetryMap();
    const C3DPointSymetryMap* GetSymetryMap() const { return m_pSymetryMap; }
    C3DPointSymetryMap& GetSymetryWorkingMap() { return m_symetryWorkingMap; }

    // The quadric error at the point, in double, as float.
    static float ComputePointCost(const CSymMatrix& q, const C3DPoint* p);

    // ================================================================ pair cost (PairCost.cpp)
    void ComputePairCost(CExtPointList& points, C3DFaceList& faces, CInitialCost* pair);
    int InverseExist(const CSymMatrix& q, C3DPoint& p);
    int FindBestPosOnLine(const CSymMatrix& q, const C3DExtPoint& a, const C3DExtPoint& b, C3DPoint& p);
    int VerifyPairQuality(CExtPointList& points, C3DFaceList& faces, int a, int b, CInitialCost* pair);

    // ================================================================ cost list (OrderedCostList.cpp)
    void InitSelectionMode(C3DFaceList& faces, CExtPointList& points);
    void SetSelectedPoints(CExtPointList& points, C3DFaceList& faces);
    void SetSelectedFaces(CExtPointList& points, C3DFaceList& faces);
    void InitOrderedCostList();
    void PrepareRemovePair(int force);

    // ================================================================ reduction (ContractionLoop.cpp)
    // 1 done or nothing to do, 0 cancelled.
    int InitOptimization(int force);
    void InitOptimizedFaces();
    // Reduces to `ratio` of the removable faces (points with OPTIMIZE_POINT_TARGET) counted
    // by the last preparation: those of the initial lists with the working copy; in place,
    // once a setting cleared the preparation after contractions, those of the geometry the
    // contractions left, which becomes the new whole. Faces (points) removed since that
    // preparation.
    int Optimize(double ratio, int& cancelled);
    // The faces removed by collapsing `removed` into `kept`.
    unsigned int ReplacePointInFaceList(unsigned int removed, unsigned int kept);

    // ================================================================ replay (MultiresolutionObject.cpp)
    CMultiresolutionObject* GetMultiresolutionObject(int& cancelled);

    // ---- inspection (tests, bench)
    const std::vector<CInitialCost>& GetInitialCosts() const { return m_initialCosts; }
    const std::vector<CContractionCost>& GetContractionRecords() const { return m_records; }
    const CostHeap& GetCostHeap() const { return m_heap; }
    const CPairIndex& GetPairIndex() const { return m_pairIndex; }
    CTrackContractions* GetTrackContractions() const { return m_pHistory; }
    int GetModifyCount() const { return m_modifyCount; }
    int GetLockCount() const { return m_lockCount; }
    // 1 while contractions made in place since the last cleaning wait to be built on.
    int HasContractedInPlace() const { return m_contractedInPlace; }

protected:
    // ---- helpers of ExtObject.cpp, shared with the other stages
    // Clears state bits. In place, once a contraction was made, clearing the cost list or
    // the set-up also clears the cleaning and the symmetry map (see the head of this file).
    void ClearState(UINT bits);
    // The stage out of date redone, unless locked.
    void Refresh();
    // The displayed lists name the initial (the optimized) set.
    void ShowInitialLists();
    void ShowOptimizedLists();
    // 1 while the displayed point list is the working copy's own.
    int IsShowingOptimizedLists() const;
    // Bit 8 on (own optimized lists, kept when they exist) or off (the initial lists shown
    // first, then the own ones released); any change clears EXT_COST_LIST_READY. 1 when the
    // bit changed.
    int SetWorkOnCopy(int on);
    // The unlock rule: set-up or cost list, when unlocked and a mode is set.
    void RefreshAfterUnlock();
    // A point list given to the object as a CExtPointList (the same one, or a new list with
    // its points, the given one deleted).
    static CExtPointList* AdoptPointList(C3DPointList* points);

    // ---- the fields, in the order of the design
    CExtPointList* m_pOptimizedPoints = nullptr;
    C3DFaceList* m_pOptimizedFaces = nullptr;
    CDependentChannels* m_pOptimizedChannels = nullptr;
    C3DFaceList* m_pInitialFaces = nullptr;
    CExtPointList* m_pInitialPoints = nullptr;
    CDependentChannels* m_pInitialChannels = nullptr;
    C3DPointSymetryMap m_symetryWorkingMap;
    C3DPointSymetryMap* m_pSymetryMap = nullptr;
    CTrackContractions* m_pHistory = nullptr;
    std::vector<CInitialCost> m_initialCosts;
    std::vector<CContractionCost> m_records;
    CPairIndex m_pairIndex;
    CFaceGraphHelper m_faceGraphHelper;
    CostHeap m_heap;
    UINT m_initialRemovableFaces = 0;
    UINT m_removedPoints = 0;
    UINT m_mode = 0;
    CHashTable<unsigned int> m_excludedMaterials{101};
    CSceneOptimizer* m_pOptimizer = nullptr;
    C3DSceneNode* m_pNode = nullptr;
    UINT m_state = 0;
    int m_modifyCount = 0;
    int m_lockCount = 0;
    int m_vcTolerance = 0;
    float m_uvwTolerance = 0.0f;
    float m_symetryTolerance = 0.0f;
    float m_normalThreshold = kDefaultNormalThreshold;
    float m_maximumCost = kNoMaximumCost;

    // ---- working storage of the loop (no allocation per contraction)
    // Records taken out around a contraction, reused for the pairs costed again.
    std::vector<CContractionCost*> m_freeRecords;
    ContractionScratchPtr m_pLoopScratch{nullptr, nullptr};
    // Set by the loop at the first contraction made without the working copy; cleared when
    // CleanAndPrepareObject cleans the current geometry.
    int m_contractedInPlace = 0;

private:
    // 1 while the counts mean something: the node may be optimized and the selection is marked.
    int canCount() const;
    void releaseOwnOptimizedLists();
    void noteDisplayChange();
};
