// Scene nodes: the object a node holds and who owns it.
#include "3d/scene/SceneNode.h"

#include "3d/scene/BaseObject.h"

C3DSceneNode::C3DSceneNode(C3DBaseObject* object, int) : m_pObject(object), m_flags(SCENE_NODE_CLONE) {}

C3DSceneNode::~C3DSceneNode() {
    if (!IsClone()) delete m_pObject;
}
