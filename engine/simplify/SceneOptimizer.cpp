// The scene optimizer's progress and cancel channel: every report goes into the progress
// record and then to the callback the batch installed.
#include "engine/simplify/SceneOptimizer.h"

#include "3d/scene/SceneNode.h"

CSceneOptimizer::CSceneOptimizer() = default;

CSceneOptimizer::~CSceneOptimizer() = default;

void CSceneOptimizer::SetProgressCallback(ZentrimProgressCallback callback, void* data) {
    m_callback = callback;
    m_callbackData = data;
}

int CSceneOptimizer::CanOptimizeNode(const C3DSceneNode* node) const {
    return node && node->IsFlagSet(SCENE_NODE_HIDDEN) ? 0 : 1;
}

void CSceneOptimizer::SetProgressStatus(_ZentrimProgress what, const CString& status) {
    m_progress.status = status;
    call(what);
}

void CSceneOptimizer::SetProgressRange(UINT minimum, UINT maximum) {
    m_progress.rangeMin = minimum;
    m_progress.rangeMax = maximum;
    call(ZENTRIM_PROGRESS_RANGE);
}

void CSceneOptimizer::SetProgressPos(UINT pos) {
    m_progress.pos = pos;
    call(ZENTRIM_PROGRESS_POSITION);
    m_progress.newObject = 0;
}

int CSceneOptimizer::CheckCancelButton() { return call(ZENTRIM_PROGRESS_CHECK_CANCEL); }
