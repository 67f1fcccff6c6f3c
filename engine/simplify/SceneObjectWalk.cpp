// The walk over the nodes of a scene whose object is of one class.
#include "engine/simplify/SceneObjectWalk.h"

#include "3d/scene/BaseObject.h"
#include "3d/scene/Scene.h"

CSceneObjectWalk::CSceneObjectWalk(const C3DScene* scene, const CRuntimeClass* objectClass)
    : m_pScene(scene), m_pClass(objectClass), m_pCursor(scene ? scene->GetFirstNode(nullptr) : nullptr) {}

C3DBaseObject* CSceneObjectWalk::Next(C3DSceneNode*& node) {
    while (m_pCursor) {
        C3DBaseObject* object = nullptr;
        node = m_pScene->GetNextNode(object, m_pCursor, nullptr);
        if (object && object->IsKindOf(m_pClass)) return object;
    }
    node = nullptr;
    return nullptr;
}
