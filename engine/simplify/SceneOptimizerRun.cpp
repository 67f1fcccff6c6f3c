// The scene optimizer's work on the whole scene: the reduction of every optimizable object
// to one ratio with its status texts, the multiresolution scene built from the recorded
// histories and moved between levels, and the scenes it hands out.
#include <vector>

#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/PointList.h"
#include "3d/scene/Scene.h"
#include "3d/scene/SceneNode.h"
#include "engine/simplify/ExtObject.h"
#include "engine/simplify/MultiresolutionObject.h"
#include "engine/simplify/SceneObjectWalk.h"
#include "engine/simplify/SceneOptimizer.h"
#include "engine/simplify/ZentrimEngine.h"

// ================================================================ reduction

int CSceneOptimizer::Optimize(double ratio, int& cancelled) {
    cancelled = 0;
    const UINT mode = GetSceneOptimizeMode();
    // The mode chooses only the wording of the status text here. The running total adds up
    // whatever each object's own Optimize returns, without converting between faces and points.
    const bool inPoints = (mode & OPTIMIZE_POINT_TARGET) != 0;
    if (!m_callback) m_progressDialog.Create(m_pOptimizerWnd);

    int total = 0;
    int objectIndex = 0;
    CSceneObjectWalk walk(m_pScene, RUNTIME_CLASS(C3DExtObject));
    C3DSceneNode* node = nullptr;
    while (C3DExtObject* object = walk.NextAs<C3DExtObject>(node)) {
        CString status = FormatEngineString(kTextOptimizing, node->GetName());
        // The second status line reports what the objects before this one have yielded, so the
        // first object gets none. If the first object returned 120, the text for the second one
        // carries 120.
        if (objectIndex > 0) {
            status += u"\n";
            status += FormatEngineString(inPoints ? kTextPointsRemoved : kTextFacesRemoved, total);
        }
        m_progress.node = node;
        m_progress.newObject = 1;
        SetProgressStatus(ZENTRIM_PROGRESS_OBJECT, status);
        // The result is added before the cancel test, so the part an interrupted object has
        // already done still counts in the return value. Objects finished earlier are not rolled
        // back by this loop.
        total += object->Optimize(ratio, cancelled);
        ++objectIndex;
        if (cancelled) break;
    }
    // A cancelled run leaves the scene without one common ratio, so 1.0 is stored in place of the
    // requested one.
    m_ratio = cancelled ? 1.0 : ratio;
    if (!m_callback) m_progressDialog.Destroy();
    return total;
}

// ================================================================ multiresolution scene

C3DScene* CSceneOptimizer::GetMultiresolutionScene() {
    // The caller owns the scene that is returned; on the paths that return null it is deleted here
    // first.
    C3DScene* result = new C3DScene;
    if (!m_callback) m_progressDialog.Create(m_pOptimizerWnd);

    // A clone node shares its object with another node: the object yields one
    // multiresolution object, for the first node that holds it.
    CHashTable<C3DExtObject*> extracted;
    CSceneObjectWalk walk(m_pScene, RUNTIME_CLASS(C3DExtObject));
    C3DSceneNode* node = nullptr;
    while (C3DExtObject* object = walk.NextAs<C3DExtObject>(node)) {
        if (!extracted.Insert(object)) continue;
        SetProgressStatus(ZENTRIM_PROGRESS_MULTIRESOLUTION, FormatEngineString(kTextMultiresolution, node->GetName()));
        m_progress.node = node;
        m_progress.newObject = 1;
        int cancelled = 0;
        CMultiresolutionObject* multiresolution = object->GetMultiresolutionObject(cancelled);
        // A cancel gives up the whole scene, including objects already extracted, so a caller
        // never receives a partial one. The dialog has to be closed here because this return skips
        // the closing call below.
        if (cancelled) {
            if (!m_callback) m_progressDialog.Destroy();
            delete result;
            return nullptr;
        }
        // An object without a multiresolution object gets no node. It stays in the table, so its
        // clones do not ask for it again.
        if (!multiresolution) continue;
        C3DSceneNode* copy = new C3DSceneNode;
        copy->SetObject(multiresolution);
        // Inherit has to run before the clone flag is cleared, so that nothing taken over from the
        // source node can set the flag again.
        copy->Inherit(*node);
        // The new node owns its object whatever the source node was.
        copy->SetFlag(SCENE_NODE_CLONE, 0);
        result->AddNode(nullptr, copy);
    }

    if (m_pScene && m_pScene->GetNodeNbr(1) > 0) result->CopyMaterials(*m_pScene, 3, nullptr);
    if (!m_callback) m_progressDialog.Destroy();
    // An empty scene is turned into null, so callers need to test only the pointer.
    if (result->GetNodeNbr(1) > 0) return result;
    delete result;
    return nullptr;
}

void CSceneOptimizer::CleanMultiresolutionScene() {
    // A pointer that GetScene handed out without GET_SCENE_COPY dangles after this. The null lets
    // the next GET_SCENE_MULTIRESOLUTION request build a new scene.
    delete m_pMultiresolutionScene;
    m_pMultiresolutionScene = nullptr;
}

int CSceneOptimizer::SetMultiresolutionRatio(double ratio, int count, optimizeToMode mode) {
    // The return value tells only whether a multiresolution scene exists, not whether a level
    // changed. The count goes unchanged to each object; it is not shared out over the scene.
    if (!m_pMultiresolutionScene) return 0;
    CSceneObjectWalk walk(m_pMultiresolutionScene, RUNTIME_CLASS(CMultiresolutionObject));
    C3DSceneNode* node = nullptr;
    while (CMultiresolutionObject* object = walk.NextAs<CMultiresolutionObject>(node))
        object->SetObjectRatio(ratio, count, mode);
    return 1;
}

int CSceneOptimizer::GetMultiresolutionInfo(_MultiresolutionInfo info) const {
    if (!m_pMultiresolutionScene) return 0;
    int sum = 0;
    CSceneObjectWalk walk(m_pMultiresolutionScene, RUNTIME_CLASS(CMultiresolutionObject));
    C3DSceneNode* node = nullptr;
    while (CMultiresolutionObject* object = walk.NextAs<CMultiresolutionObject>(node)) {
        int faces = 0;
        int points = 0;
        // The comparisons rely on the order of the enumeration: the minimum values come first,
        // then the maximum ones, then the current ones. New values must keep to that order.
        if (info <= MULTIRESOLUTION_MIN_POINTS)
            object->GetMinSize(faces, points);
        else if (info <= MULTIRESOLUTION_MAX_POINTS)
            object->GetMaxSize(faces, points);
        else
            object->GetCurrentSize(faces, points);
        // Within each pair the face value must be even and the point value odd, since the parity
        // alone picks the number that is summed.
        sum += (info % 2 == 0) ? faces : points;
    }
    return sum;
}

void CSceneOptimizer::ShowSelectedFaces(int show) {
    // Once a multiresolution scene exists it alone receives the setting, and the objects of the
    // source scene are left as they are.
    if (m_pMultiresolutionScene) {
        CSceneObjectWalk walk(m_pMultiresolutionScene, RUNTIME_CLASS(CMultiresolutionObject));
        C3DSceneNode* node = nullptr;
        while (CMultiresolutionObject* object = walk.NextAs<CMultiresolutionObject>(node)) object->ShowSelectedFaces(show);
        return;
    }
    CSceneObjectWalk walk(m_pScene, RUNTIME_CLASS(C3DExtObject));
    C3DSceneNode* node = nullptr;
    while (C3DExtObject* object = walk.NextAs<C3DExtObject>(node)) object->ShowSelectedFaces(show);
}

// ================================================================ scenes handed out

namespace {

// The reduced mesh of the displayed lists becomes the object's geometry.
void finalizeInPlace(C3DExtObject& object) {
    C3DBaseObject& shown = object;
    C3DPointList* points = shown.GetPointList();
    C3DFaceList* faces = shown.GetFaceList();
    // The marking works from the face list, so it has to come before Clean, and it is skipped when
    // either list is absent.
    if (points && faces) points->SetInvalidPoints(*faces);
    if (points) points->SetPointsFlags(POINT_OPTIMIZABLE, 0);
    shown.Clean();
    object.InvalidateOptimization();
}

}  // namespace

C3DScene* CSceneOptimizer::GetScene(UINT flags) {
    const bool copy = (flags & GET_SCENE_COPY) != 0;
    // The flags are tested in a fixed order and the first match wins: source and frozen together
    // give the source scene. A copy belongs to the caller, while a scene returned without copying
    // is still the one the optimizer holds.
    if (flags & GET_SCENE_SOURCE) {
        if (!m_pScene) return nullptr;
        return copy ? m_pScene->Copy(0, nullptr, nullptr) : m_pScene;
    }
    if (flags & GET_SCENE_MULTIRESOLUTION) {
        // The scene is built on the first request and then kept, so later requests see the levels
        // set in the meantime. A cancelled build leaves the pointer null, and the next request
        // tries again.
        if (!m_pMultiresolutionScene) m_pMultiresolutionScene = GetMultiresolutionScene();
        if (!m_pMultiresolutionScene) return nullptr;
        return copy ? m_pMultiresolutionScene->Copy(0, nullptr, nullptr) : m_pMultiresolutionScene;
    }
    if (flags & GET_SCENE_FROZEN) {
        // Unlike the request above, this one does not build the scene, because there are no chosen
        // levels to freeze before it exists.
        if (!m_pMultiresolutionScene) return nullptr;
        // A copy holds plain polygon objects of the levels shown: the kept scene stays
        // replayable.
        C3DScene* scene = copy ? m_pMultiresolutionScene->Copy(0, nullptr, nullptr) : m_pMultiresolutionScene;
        CSceneObjectWalk walk(scene, RUNTIME_CLASS(CMultiresolutionObject));
        C3DSceneNode* node = nullptr;
        while (CMultiresolutionObject* object = walk.NextAs<CMultiresolutionObject>(node)) object->FreezeObject();
        return scene;
    }

    CSceneObjectWalk walk(m_pScene, RUNTIME_CLASS(C3DExtObject));
    C3DSceneNode* node = nullptr;
    while (C3DExtObject* object = walk.NextAs<C3DExtObject>(node)) {
        // The call returns the earlier display state, which the second call puts back. Finalizing
        // must stay between the two, since it works on the lists selected here.
        const int wasOptimized = object->PrepareDisplayedObject((flags & GET_SCENE_INITIAL_DISPLAY) ? 0 : 1);
        if (flags & GET_SCENE_FINALIZE) finalizeInPlace(*object);
        object->PrepareDisplayedObject(wasOptimized);
    }
    return m_pScene;
}
