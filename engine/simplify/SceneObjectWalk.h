#pragma once
// A pre-order walk over the nodes of a scene that hold an object of one run-time class
// (C3DExtObject for the scene optimizer's "every optimizable object",
// CMultiresolutionObject for the multiresolution scene); other nodes are passed over.
#include "platform/core/Object.h"

class C3DBaseObject;
class C3DScene;
class C3DSceneNode;

class CSceneObjectWalk {
public:
    // A null scene gives an empty walk.
    CSceneObjectWalk(const C3DScene* scene, const CRuntimeClass* objectClass);

    // The next such object with its node; null at the end.
    C3DBaseObject* Next(C3DSceneNode*& node);
    template <typename T>
    T* NextAs(C3DSceneNode*& node) {
        return static_cast<T*>(Next(node));
    }

private:
    const C3DScene* m_pScene;
    const CRuntimeClass* m_pClass;
    C3DSceneNode* m_pCursor;
};
