#pragma once
// C3DSceneNode: one node of the scene graph. It holds one geometry object, a name, flags,
// a property bag of its own and the keyframe track of its transform; the scene links nodes
// into its first-child, right-sibling tree, walks, copies and archives them. A clone
// shares its object with another node and never deletes it.
//
// Declared with the node (and made in Capsule.cpp): CreateCapsule, which builds a capsule
// mesh as a new node of a scene, and GetUVVertexFromUVFace, which maps an object's points
// to the vertices of one of its texture channels.
#include "3d/geometry/Matrix.h"
#include "3d/geometry/Point3D.h"
#include "3d/geometry/SymmetryMap.h"
#include "3d/scene/Keyframable.h"
#include "platform/core/Object.h"
#include "platform/core/String.h"
#include "platform/core/WinTypes.h"
#include "tools/foundation/CustomData.h"
#include "tools/foundation/Tree.h"

class C3DBaseObject;
class C3DObjectCreator;
class C3DScene;

// Node flags.
enum _SCENE_NODE_FLAGS : UINT {
    SCENE_NODE_HIDDEN = 1,     // left out by the walks, copies and exports that ask for it
    SCENE_NODE_CLONE = 0x100,  // the object belongs to another node
};

// Update bits of a node.
enum _SCENE_NODE_UPDATE_PROPERTIES : UINT {
    SCENE_NODE_CHANGED = 0x10000000,
};

// The values Invalidate takes as what.
enum _SCENE_NODE_INVALIDATE : UINT {
    SCENE_NODE_INVALIDATE_NODE = 1,  // the node changed (update bit 0x10000000)
};

class C3DSceneNode : public CTreeNode, public C3DKeyframable {
    DECLARE_SERIAL(C3DSceneNode)
public:
    // A new id, no scene, no object, flags 0, named "Unnamed object" (string 9310).
    C3DSceneNode();
    // Holds the object as a clone: a probe that never owns it.
    C3DSceneNode(C3DBaseObject* object, int);
    C3DSceneNode(const C3DSceneNode&) = delete;
    C3DSceneNode& operator=(const C3DSceneNode&) = delete;
    // Deletes the object unless the node is a clone.
    ~C3DSceneNode() override;

    // Unique within a process run: every node made takes the next one, from 1 on.
    UINT GetID() const { return m_id; }

    int IsFlagSet(UINT bits) const { return (m_flags & bits) == bits ? 1 : 0; }
    void SetFlag(UINT bits, int on) { m_flags = on ? (m_flags | bits) : (m_flags & ~bits); }
    UINT GetFlags() const { return m_flags; }
    int IsClone() const { return IsFlagSet(SCENE_NODE_CLONE); }
    int IsInvalidate(UINT bits) const { return (m_updateFlags & bits) == bits ? 1 : 0; }
    UINT GetInvalidateFlags() const { return m_updateFlags; }
    // What 1 sets (on) or clears the changed bit; any other value changes nothing.
    void Invalidate(UINT what, int on);
    void Update(UINT) {}

    void SetScene(C3DScene* scene) { m_pScene = scene; }
    C3DScene* GetScene() const { return m_pScene; }
    // Neither deletes the previous object nor changes the flags.
    void SetObject(C3DBaseObject* object) { m_pObject = object; }
    // The argument is not looked at.
    C3DBaseObject* GetObject(int = 0) const { return m_pObject; }

    // The node's own bag; the tree node's bag is not used by the scene model.
    CCustomData& GetCustomData() { return m_customData; }
    const CCustomData& GetCustomData() const { return m_customData; }
    void SetName(const CString& name) { m_name = name; }
    const CString& GetName() const { return m_name; }
    CString GetDisplayName() const override { return m_name; }
    // Copied, inherited and saved with the node; the 3D library gives it no meaning.
    void SetExtraValue(UINT value) { m_extraValue = value; }
    UINT GetExtraValue() const { return m_extraValue; }

    // Scene pointer, flags, name, extra value and bag of the other node; not its keys,
    // object or id.
    void Inherit(const C3DSceneNode& other);
    // A new node owning a copy of the object (C3DBaseObject::Copy with the flags and the
    // creator, the default one for null) and a copy of the keys; null, with nothing left
    // behind, when the object cannot be copied. The copy is not linked.
    C3DSceneNode* Copy(int flags, C3DObjectCreator* creator) const;
    CTreeNode* Copy() const override { return Copy(0, nullptr); }
    // A new node sharing the object, flagged as a clone, without keys.
    CTreeNode* Clone() const override;
    // True when the other node holds the same object.
    int operator==(const CTreeNode& other) const override;

    // The transform relative to the parent at the time: the translation key's matrix (or,
    // without one, the matrix key's), times the rotation, times the scale.
    void GetLocalTM(int time, C4x4Matrix& matrix) const;
    // The world transform at the time: the ancestors' local transforms on the left of the
    // node's, the root's only with includeRoot; the pivot, carried by that product, becomes
    // the translation. The scene's root gives its local transform.
    void GetNodeTM(int time, C4x4Matrix& matrix, int includeRoot) const;
    // Bakes the matrix into the object's points and channels; the keys stay.
    void MatrixTransform(const C4x4Matrix& matrix);
    // Carries the geometry and the keys into another axis convention: mode bits 0 to 2 swap
    // two axes (1 x/y, 2 x/z, 4 y/z), bits 3 to 5 mirror one (8 x, 16 y, 32 z).
    void SwapCoordinates(UINT mode);
    // The world box of the node's object and of every object below it (hidden descendants
    // left out with usedOnly, which also asks the objects for the box of their used points);
    // 0 and two zero points when there is none.
    int GetBoundingBox(int time, C3DPoint& minimum, C3DPoint& maximum, int usedOnly);
    // The plain mean of the world centres of the objects of the node and its descendants;
    // 0 and the zero point when none has one.
    int GetCG(int time, C3DPoint& centre);

    // The node record: keys, flags, update flags, name, extra value, the object's class and
    // record. Neither the id, the scene, the bag nor the tree node's data is saved. Loading
    // reads the whole record before the node changes; an object class that is not a 3D
    // object raises CArchiveException badClass.
    void Serialize(CArchive& ar) override;

protected:
    void InitNode();
    // The node's own world box and centre.
    int InternalGetBoundingBox(int time, C3DPoint& minimum, C3DPoint& maximum, int usedOnly);
    int InternalGetCG(int time, C3DPoint& centre);

private:
    C3DScene* m_pScene = nullptr;
    C3DBaseObject* m_pObject = nullptr;
    CCustomData m_customData;
    UINT m_id = 0;
    UINT m_flags = 0;
    UINT m_updateFlags = 0;
    CString m_name;
    UINT m_extraValue = 0;
};

// The tree node as a scene node; null for null or a node of another class.
inline C3DSceneNode* asSceneNode(CTreeNode* node) {
    return node && node->IsKindOf(RUNTIME_CLASS(C3DSceneNode)) ? static_cast<C3DSceneNode*>(node) : nullptr;
}
inline const C3DSceneNode* asSceneNode(const CTreeNode* node) {
    return node && node->IsKindOf(RUNTIME_CLASS(C3DSceneNode)) ? static_cast<const C3DSceneNode*>(node) : nullptr;
}

// A capsule of radius r and height h along the axis around the centre: S segments round,
// R rings on each cap, C divisions of the cylinder between them. The new node, named
// "Capsule", is added under the scene's root and returned. Null, with nothing added, for a
// null scene, S < 3, R < 1, C < 1 or h = 0. uvw passes on to C3DObject::Init: a texture
// channel shaped like the faces.
C3DSceneNode* CreateCapsule(C3DScene* scene, const C3DPoint& centre, float r, float h, UINT segments, UINT rings,
                            UINT divisions, _AXIS_INFO axis, int uvw);

// For each point of the object, the vertex of the texture channel that the last valid
// texture face using the point gives it (0 when none does): a new array of count ints that
// the caller frees with delete[]. Null and count 0 without that channel.
int* GetUVVertexFromUVFace(C3DBaseObject* object, UINT channelID, int& count);
