#pragma once
// C3DSceneNode: one node of the scene graph, holding one geometry object. A clone shares
// its object with another node and never deletes it. The tree links, name, transform
// track, archiving and copying belong to the scene model around it.
#include "platform/core/WinTypes.h"

class C3DBaseObject;
class C3DScene;

// Node flags.
enum _SCENE_NODE_FLAGS : UINT {
    SCENE_NODE_HIDDEN = 1,
    SCENE_NODE_CLONE = 0x100,  // the object belongs to another node
};

class C3DSceneNode {
public:
    C3DSceneNode() = default;
    // Holds the object as a clone: a probe that never owns it.
    C3DSceneNode(C3DBaseObject* object, int);
    C3DSceneNode(const C3DSceneNode&) = delete;
    C3DSceneNode& operator=(const C3DSceneNode&) = delete;
    // Deletes the object unless the node is a clone.
    virtual ~C3DSceneNode();

    int IsFlagSet(UINT bits) const { return (m_flags & bits) == bits ? 1 : 0; }
    void SetFlag(UINT bits, int on) { m_flags = on ? (m_flags | bits) : (m_flags & ~bits); }
    int IsClone() const { return IsFlagSet(SCENE_NODE_CLONE); }

    void SetScene(C3DScene* scene) { m_pScene = scene; }
    C3DScene* GetScene() const { return m_pScene; }
    // Neither deletes the previous object nor changes the flags.
    void SetObject(C3DBaseObject* object) { m_pObject = object; }
    // The argument is not looked at.
    C3DBaseObject* GetObject(int) const { return m_pObject; }

private:
    C3DScene* m_pScene = nullptr;
    C3DBaseObject* m_pObject = nullptr;
    UINT m_flags = 0;
};
