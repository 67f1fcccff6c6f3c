#pragma once
// CSceneOptimizer: drives the optimizable objects (C3DExtObject) of one scene. It wires each
// object to itself and its node, fans every setting out to all objects, sums their counts,
// reduces all of them to one ratio, builds and drives the multiresolution scene, and is the
// channel through which the objects report progress and ask whether to stop.
//
// "Every optimizable object" is the object of every node of the scene, walked in pre-order,
// that is a C3DExtObject; other nodes are passed over.
//
// Reports go to the progress callback when one is installed (the batch, the benchmark),
// else to the optimizer's own progress dialog and information box. Until the window
// framework provides those two windows, they are requests of the hookable dialog call
// (platform/core/UserPrompt.h), all with the optimizer window as owner:
//   "ProgressDlg.Create"     caption: the application's name
//   "ProgressDlg.SetStatus"  text: the status
//   "ProgressDlg.SetRange"   values: minimum, maximum
//   "ProgressDlg.SetPos"     values: position, minimum, maximum; sent when the position
//                            moves the bar by a whole percent (or more), not for every
//                            step; answering IDCANCEL presses the Cancel button, which the
//                            next CheckCancelButton reports (and clears)
//   "ProgressDlg.Destroy"
//   "InfoBox.Show"           text: the notice, shown without activation
//   "InfoBox.Hide"
// Headless (no hook) each request is one line on the standard error stream and the
// Cancel button is never pressed.
//
// Ownership: the scene given first belongs to the caller; after SetScene replaced it the
// optimizer has deleted it and owns the current one. The multiresolution scene is the
// optimizer's. Everything runs on the user-interface thread.
#include "engine/simplify/MultiresolutionObject.h"
#include "engine/simplify/OptimizeMode.h"
#include "platform/core/String.h"
#include "platform/core/WinTypes.h"

class C3DExtObject;
class C3DScene;
class C3DSceneNode;
class COptimizerWnd;

// What a call of the progress callback reports; only the answer to the poll is read.
enum _ZentrimProgress : int {
    ZENTRIM_PROGRESS_CHECK_CANCEL = 1,   // poll: non-zero asks to stop
    ZENTRIM_PROGRESS_RANGE = 2,          // range minimum and maximum set in the record
    ZENTRIM_PROGRESS_POSITION = 3,       // position set in the record
    ZENTRIM_PROGRESS_OBJECT = 4,         // status of the object being reduced, node set
    ZENTRIM_PROGRESS_MULTIRESOLUTION = 5,  // "Initializing dynamic optimization on %s"
    ZENTRIM_PROGRESS_MATERIALS = 6,      // "Updating material optimisation information..."
    ZENTRIM_PROGRESS_INITIALIZING = 7,   // "Initializing optimization..."
    ZENTRIM_PROGRESS_BATCH_FILE = 8,     // batch driver records
    ZENTRIM_PROGRESS_BATCH_LEVEL = 9,
};

// The record handed to every callback call.
struct _ZentrimProgressInfo {
    C3DSceneNode* node = nullptr;  // the node being worked on
    CString status;
    UINT rangeMin = 0;
    UINT rangeMax = 100;
    UINT pos = 0;
    int newObject = 0;  // 1 once work on a new node started, cleared by the next position
};

using ZentrimProgressCallback = int (*)(_ZentrimProgress what, const _ZentrimProgressInfo& info, void* data);

// ModifyScene: brackets a change of the objects' input geometry.
enum _ModifySceneMode : int {
    MODIFY_SCENE_BEGIN = 1,
    MODIFY_SCENE_END = 2,           // the geometry did not change
    MODIFY_SCENE_END_AND_KEEP = 4,  // the geometry changed: the objects prepare it again
};

// GetMultiresolutionInfo: which sum.
enum _MultiresolutionInfo : int {
    MULTIRESOLUTION_MIN_FACES = 0,
    MULTIRESOLUTION_MIN_POINTS = 1,
    MULTIRESOLUTION_MAX_FACES = 2,
    MULTIRESOLUTION_MAX_POINTS = 3,
    MULTIRESOLUTION_CURRENT_FACES = 4,
    MULTIRESOLUTION_CURRENT_POINTS = 5,
};

// GetScene flags. The first of 8, 16 and 32 that the flags hold decides the scene; without
// any of them the optimized scene itself is returned, after flags 1 and 4 are applied.
enum _GET_SCENE_FLAGS : UINT {
    GET_SCENE_INITIAL_DISPLAY = 0x1,     // the objects show their initial lists meanwhile
    GET_SCENE_FINALIZE = 0x4,            // the objects become their reduced meshes in place
    GET_SCENE_SOURCE = 0x8,              // the scene itself
    GET_SCENE_MULTIRESOLUTION = 0x10,    // the multiresolution scene, built on first request
    GET_SCENE_FROZEN = 0x20,             // the multiresolution scene with its levels frozen
    GET_SCENE_COPY = 0x100,              // with 8, 16 or 32: a copy that the caller owns
};

class CSceneOptimizer {
public:
    // Resource texts of the optimizer.
    enum : UINT {
        kTextFacesRemoved = 3126,     // "%d faces have been removed."
        kTextInitializing = 3131,     // "Initializing optimization..."
        kTextMultiresolution = 3133,  // "Initializing dynamic optimization on %s"
        kTextPointsRemoved = 3145,    // "%d points have been removed."
        kTextOptimizing = 3147,       // "Object %s is currently optimized..."
        kTextMaterials = 3157,        // "Updating material optimisation information..."
    };
    static constexpr UINT kNoText = 0xFFFFFFFFu;

    CSceneOptimizer();
    // The multiresolution scene, the scene when the optimizer owns it, the windows.
    virtual ~CSceneOptimizer();
    CSceneOptimizer(const CSceneOptimizer&) = delete;
    CSceneOptimizer& operator=(const CSceneOptimizer&) = delete;

    // ---- set-up and access
    // Binds the scene and wires every optimizable object to this optimizer and its node.
    // A scene set before is deleted (the optimizer then owns the new one).
    void SetScene(C3DScene& scene);
    // 1 once SetScene replaced a scene.
    int IsNewScene() const { return m_newScene; }
    C3DScene* GetSourceScene() const { return m_pScene; }
    // Reports go to the callback (with data as its third argument) instead of the
    // optimizer's own windows; null goes back to the windows.
    void SetProgressCallback(ZentrimProgressCallback callback, void* data);
    ZentrimProgressCallback GetProgressCallback() const { return m_callback; }
    const _ZentrimProgressInfo& GetProgressInfo() const { return m_progress; }
    _ZentrimProgressInfo& GetProgressInfo() { return m_progress; }
    void SetOptimizerWnd(COptimizerWnd* window) { m_pOptimizerWnd = window; }
    COptimizerWnd* GetOptimizerWnd() const { return m_pOptimizerWnd; }
    // The ratio of the last Optimize; 1.0 at first and after a cancel.
    double GetOptimisationRatio() const { return m_ratio; }
    int HasMultiresolutionScene() const { return m_pMultiresolutionScene ? 1 : 0; }
    // See _GET_SCENE_FLAGS; null when the scene asked for does not exist.
    C3DScene* GetScene(UINT flags);
    // A new flat scene of one multiresolution object per optimizable node that yields one,
    // with the scene's materials; null after a cancel or when no object yields one. The
    // optimizer keeps no pointer to it.
    C3DScene* GetMultiresolutionScene();
    void CleanMultiresolutionScene();
    // 1 unless the node is hidden; an object without a node may always be optimized.
    int CanOptimizeNode(const C3DSceneNode* node) const;

    // ---- reduction
    // Every optimizable object to the ratio of its removable faces (points in point-target
    // mode): the total removed. A cancel stops at the object that saw it (the ones before
    // keep their reduction) and leaves the optimisation ratio at 1.0.
    int Optimize(double ratio, int& cancelled);
    // Every multiresolution object to the level (the same count for each in the count
    // modes); 0 without a multiresolution scene.
    int SetMultiresolutionRatio(double ratio, int count, optimizeToMode mode);
    // The sum over the multiresolution objects; 0 without a multiresolution scene.
    int GetMultiresolutionInfo(_MultiresolutionInfo info) const;

    // ---- settings, fanned out; 1 when an object reported a change
    int SetOptimizeMode(int mode, int keepEndpointsOnlyWithTextures);
    // That object only, or every object for null.
    int SetOptimizeMode(C3DExtObject* object, OptimizerNewState how, _OPTIMIZE_MODE bit, int on);
    int SetConstraintRatio(float maximumCost);
    int SetSymetryTolerance(float tolerance);
    int SetUVWTolerance(float tolerance);
    int SetVCTolerance(int tolerance);
    int SetNormalThreshold(float radians);
    int SelectMaterial(C3DExtObject* object, unsigned int material, int select);

    // ---- statistics: sums over the optimizable objects
    UINT GetInitialRemovableFacesNumber() const;
    UINT GetRemovableFacesNumber() const;
    UINT GetInitialRemovablePointsNumber() const;
    UINT GetRemovedPointsNumber() const;
    UINT GetSymetricPairsNumber() const;
    UINT GetRemovedFacesNumber() const { return GetInitialRemovableFacesNumber() - GetRemovableFacesNumber(); }
    // In points with the point target, else in faces.
    UINT GetInitialRemovableElementNumber() const;
    UINT GetRemovedElementNumber() const;
    // Nodes holding an optimizable object that are not hidden.
    int GetObjectToOptimize() const;

    // ---- settings read back
    // The OR of the objects' mode words without bits 0 to 3.
    UINT GetSceneOptimizeMode() const;
    // The first object's value (0, and -1 for the constraint ratio, without objects).
    float GetSymetryTolerance() const;
    float GetConstraintRatio() const;
    // The first object's value that is not -1 (0 when none).
    float GetUVWTolerance() const;
    int GetVCTolerance() const;
    float GetNormalThreshold() const;
    // 1 when an object has that kind of channel.
    int ContainUVWInfo() const;
    int ContainVCInfo() const;
    int ContainNormalInfo() const;

    // ---- locking and display
    // Settings change the objects without recomputing anything until the last unlock,
    // which lets each object rebuild once; notices stay silent meanwhile.
    void LockInitialization();
    void UnlockInitialization();
    int GetLockCount() const { return m_lockCount; }
    void ModifyScene(_ModifySceneMode mode);
    // To the multiresolution objects when there are some, else to the optimizable objects.
    void ShowSelectedFaces(int show);
    // The string to the callback with `what`, or as the information box's title (kNoText
    // hides the box); silent while locked.
    void ShowInformation(_ZentrimProgress what, UINT textID);

    // ---- progress, called by the objects through their back pointer
    // The text into the record, then to the callback with `what` (or the dialog's status).
    void SetProgressStatus(_ZentrimProgress what, const CString& status);
    void SetProgressRange(UINT minimum, UINT maximum);
    // Also ends the new-object mark of the record.
    void SetProgressPos(UINT pos);
    // Non-zero when the user asked to stop.
    int CheckCancelButton();

private:
    // The progress dialog and the information box, as requests of the dialog hook until
    // the window framework brings the windows (see the head of this file).
    class ProgressWindow {
    public:
        void Create(COptimizerWnd* parent);
        void Destroy();
        void SetStatus(const CString& status);
        void SetRange(UINT minimum, UINT maximum);
        void SetPos(UINT pos);
        int CheckCancelButton();

    private:
        int m_created = 0;
        int m_cancelPressed = 0;
        UINT m_min = 0;
        UINT m_max = 100;
        int m_shownPercent = -1;
    };
    class InformationBox {
    public:
        void Show(const CString& text);
        void Hide();

    private:
        int m_shown = 0;
    };

    int call(_ZentrimProgress what) { return m_callback ? m_callback(what, m_progress, m_callbackData) : 0; }
    // A setting on that object, or on every optimizable object for null, announced by its
    // notice (ShowInformation) that endNotice takes down again; 1 when an object changed.
    template <typename APPLY>
    int applySetting(_ZentrimProgress what, UINT textID, C3DExtObject* only, APPLY apply);
    // Hides the information box of the notice before it.
    void endNotice();

    int m_newScene = 0;
    _ZentrimProgressInfo m_progress;
    ZentrimProgressCallback m_callback = nullptr;
    void* m_callbackData = nullptr;
    C3DScene* m_pScene = nullptr;
    C3DScene* m_pMultiresolutionScene = nullptr;
    double m_ratio = 1.0;
    int m_lockCount = 0;
    COptimizerWnd* m_pOptimizerWnd = nullptr;
    InformationBox m_infoBox;
    ProgressWindow m_progressDialog;
};
