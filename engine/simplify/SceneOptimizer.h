#pragma once
// CSceneOptimizer: drives the optimizable objects of one scene and is the channel through
// which they report progress and ask whether to stop. This is the core the contraction loop
// calls: the progress record, the callback the batch installs, the cancel poll, the range
// and position reports, and the test of whether a node may be optimized. The fan-out of the
// settings, the statistics, the scene-wide reduction and the multiresolution scene join it
// with the optimizer window and the batch.
//
// Without a callback the optimizer reports through its own progress dialog; until the
// window framework provides one, such reports are only stored in the record and the cancel
// poll answers "go on".
#include "platform/core/String.h"
#include "platform/core/WinTypes.h"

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

class CSceneOptimizer {
public:
    CSceneOptimizer();
    virtual ~CSceneOptimizer();
    CSceneOptimizer(const CSceneOptimizer&) = delete;
    CSceneOptimizer& operator=(const CSceneOptimizer&) = delete;

    // Reports go to the callback (with data as its third argument) instead of the
    // optimizer's own windows; null goes back to the windows.
    void SetProgressCallback(ZentrimProgressCallback callback, void* data);
    ZentrimProgressCallback GetProgressCallback() const { return m_callback; }
    const _ZentrimProgressInfo& GetProgressInfo() const { return m_progress; }
    _ZentrimProgressInfo& GetProgressInfo() { return m_progress; }

    void SetOptimizerWnd(COptimizerWnd* window) { m_pOptimizerWnd = window; }
    COptimizerWnd* GetOptimizerWnd() const { return m_pOptimizerWnd; }
    double GetOptimisationRatio() const { return m_ratio; }

    // 1 unless the node is hidden; an object without a node may always be optimized.
    int CanOptimizeNode(const C3DSceneNode* node) const;

    // ---- progress, called by the objects through their back pointer
    // The text into the record, then to the callback with `what`.
    void SetProgressStatus(_ZentrimProgress what, const CString& status);
    void SetProgressRange(UINT minimum, UINT maximum);
    // Also ends the new-object mark of the record.
    void SetProgressPos(UINT pos);
    // Non-zero when the user asked to stop.
    int CheckCancelButton();

private:
    int call(_ZentrimProgress what) { return m_callback ? m_callback(what, m_progress, m_callbackData) : 0; }

    int m_newScene = 0;
    _ZentrimProgressInfo m_progress;
    ZentrimProgressCallback m_callback = nullptr;
    void* m_callbackData = nullptr;
    C3DScene* m_pScene = nullptr;
    C3DScene* m_pMultiresolutionScene = nullptr;
    double m_ratio = 1.0;
    int m_lockCount = 0;
    COptimizerWnd* m_pOptimizerWnd = nullptr;
};
