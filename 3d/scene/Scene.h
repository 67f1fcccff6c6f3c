#pragma once
// C3DScene: the scene model's document. A tree of scene nodes under one root, a material
// table, a property bag that remembers the scene's file, and the current animation time.
// Readers build scenes, the engine copies and walks them, the viewer shows them and writers
// receive an export copy; the native scene archive is the scene's Serialize.
//
// The sources: Scene.cpp (tree access, materials, whole-scene operations), SceneCopy.cpp
// (the copy family), SceneCheckout.cpp (the clean-up after a read) and SceneArchive.cpp.
#include <memory>

#include "3d/scene/Animatable.h"
#include "3d/scene/Materials.h"
#include "3d/scene/SceneNode.h"
#include "platform/core/Collections.h"
#include "platform/core/String.h"
#include "platform/core/WinTypes.h"
#include "tools/foundation/CustomData.h"
#include "tools/foundation/FileName.h"
#include "tools/foundation/HashMap.h"
#include "tools/foundation/Tree.h"

class C3DBaseObject;
class C3DMaterial;
class C3DObjectCreator;
class CSceneImportOptions;

// The copy flags, one word shared by the copy family and passed on to the node copies.
enum _SCENE_COPY_FLAGS : UINT {
    SCENE_COPY_SKIP_HIDDEN = 1,
    SCENE_COPY_SKIP_CURVES = 2,
    SCENE_COPY_SKIP_PATCHES = 4,
    SCENE_COPY_SKIP_POLYGONS = 8,
    SCENE_COPY_SKIP_GROUPS = 16,
    SCENE_COPY_SKIP_MASK = 0x1F,
    // Each copied node's bag holds 'RFNO': the address of its source node, meaningful only
    // inside this process while the source lives (see FindSourceNode).
    SCENE_COPY_REFERENCE_NODE = 0x100,
    // Objects are copied with object copy flag 16: each records its source under 'RFOB'.
    SCENE_COPY_REFERENCE_OBJECT = 0x200,
    SCENE_COPY_CHILDREN_ONLY = 0x400,   // the start node's children, not their descendants
    SCENE_COPY_WITH_SUBTREE = 0x800,    // the node-moving Clone takes the subtree along
    // The hierarchy is flattened: descendants land under the destination parent of their
    // ancestors, and group nodes are left out.
    SCENE_COPY_FLATTEN = 0x1000,
    SCENE_COPY_NO_MATERIALS = 0x10000,
    SCENE_COPY_NO_SCENE_DATA = 0x20000,
};

class C3DScene : public CTree, public C3DAnimatable {
public:
    // Bag records of the scene and of copied nodes.
    static constexpr UINT kFileNameID = 'SNFL';       // string: the scene's file path
    static constexpr UINT kFileClassID = 'SNFC';      // unsigned: its file class
    static constexpr UINT kSourceNodeID = 'RFNO';     // 8 bytes in a node copy's bag

    // A root named "Scene" holding a new group, an empty bag and table, time 0.
    C3DScene();
    C3DScene(const C3DScene&) = delete;
    C3DScene& operator=(const C3DScene&) = delete;
    // The material table, the bag, then every node with the objects it owns.
    ~C3DScene() override;

    // ---- file identity
    CCustomData& GetCustomData() { return m_customData; }
    const CCustomData& GetCustomData() const { return m_customData; }
    CFileNameSpec GetFilename() const;
    void SetFilename(const CFileNameSpec& name);
    // The folder of the scene's file.
    CString GetFilepath() const;

    // ---- time
    int GetTickCount() const { return m_currentTime; }
    // Clamps the time into GetTimeRange; 1 when the current time changed.
    int SetCurrentTime(int time);
    // The union of the key ranges of every node below the root.
    CTimeRange GetTimeRange() const override;
    // Among the keys of the class that each node finds for the lookup: the first one found,
    // replaced by one at the time itself (which ends the search) with mode bit 4, else by a
    // later one with bit 1 or an earlier one with bit 2.
    const C3DKeyframe* GetConstKey(int time, UINT mode, UINT classID, int* keyTime) const override;
    void DeleteAllKeys();

    // ---- tree access; the walks never return the root
    C3DSceneNode* GetRoot() const { return static_cast<C3DSceneNode*>(CTree::GetRoot()); }
    int IsSceneRoot(const C3DSceneNode* node) const { return node && node == CTree::GetRoot() ? 1 : 0; }
    // First node of a pre-order walk of the node's subtree, of the whole tree for null.
    C3DSceneNode* GetFirstNode(C3DSceneNode* node) const;
    // Returns the cursor (null at the end) with its object and moves the cursor on in
    // pre-order without leaving the limit's subtree (the whole tree for null).
    C3DSceneNode* GetNextNode(C3DBaseObject*& object, C3DSceneNode*& cursor, C3DSceneNode* limit) const;
    // First child, of the root for null.
    C3DSceneNode* GetChildNode(C3DSceneNode* node) const;
    static C3DSceneNode* GetRightNode(C3DSceneNode* node);
    static C3DSceneNode* GetParent(C3DSceneNode* node);
    // -1 for null or the root, 0 for a child of the root, and so on.
    int GetNodeDepth(const C3DSceneNode* node) const;
    // Gives the node this scene and appends it as the last child of the parent (the root
    // for null).
    void AddNode(C3DSceneNode* parent, C3DSceneNode* node);
    // Unlinks the node with its subtree, deleting it with deleteIt; returns the node a walk
    // continues from (the previous sibling, or the parent). Null for null or the root.
    C3DSceneNode* RemoveNode(C3DSceneNode* node, int deleteIt);
    void RemoveAllNodes() { DeleteAll(); }
    // 1 when a node of the tree holds the node's object.
    int IsNodeInScene(const C3DSceneNode* node);
    int IsObjectInScene(C3DBaseObject* object) { return FindSceneNode(object) ? 1 : 0; }
    // Nodes below the root; withoutGroups leaves out the nodes holding a group.
    int GetNodeNbr(int withoutGroups) const;
    int GetPointNbr() const;
    int GetFaceNbr() const;
    // Appends the nodes whose object uses the material (after emptying the array with
    // reset); the array's size.
    int GetNodesByMaterial(UINT id, CArray<C3DSceneNode*, C3DSceneNode*>& nodes, int reset);
    // Adds the material ids of every object below the start node (the whole tree for null),
    // after emptying the set with reset.
    void GetMaterials(C3DSceneNode* start, CHashTable<UINT>& ids, int reset);
    // The node of the source scene whose address a copy's 'RFNO' holds, found by comparing
    // addresses among the source's live nodes: a stale or foreign address gives null and is
    // never followed.
    static C3DSceneNode* FindSourceNode(const C3DSceneNode& copy, const C3DScene& source);

    // ---- materials (the table's)
    CMaterials& GetMaterialTable() { return *m_pMaterials; }
    const CMaterials& GetMaterialTable() const { return *m_pMaterials; }
    // A new material with a new id.
    C3DMaterial* CreateNewMaterial() { return m_pMaterials->CreateNewMaterial(0xFFFFFFFFu); }
    // The id of the first material of exactly that name; 0xFFFFFFFF when none.
    UINT GetMaterialID(const CString& name) const { return m_pMaterials->IsMaterialExist(name); }
    // Null for an absent id; id 0, the default material, always resolves.
    C3DMaterial* GetMaterial(UINT id) { return m_pMaterials->GetMaterial(id); }
    int GetMaterialNumber() const { return m_pMaterials->GetCount(); }
    // This table receives the other scene's materials (_COPY_MATERIALS_FLAGS).
    void CopyMaterials(const C3DScene& other, UINT flags, const CMaterialIDSet* ids);
    UINT GetFirstMaterial() const { return m_pMaterials->GetFirstPosition(); }
    C3DMaterial* GetNextMaterial(UINT& pos) const { return m_pMaterials->GetNext(pos); }
    // The first material in table order equal to m (exact) or with its parameters.
    C3DMaterial* FindMaterial(const C3DMaterial& m, int exact) const;
    // The diffuse map files of the materials in table order, duplicates kept; the count.
    int GetLinkedFiles(CStringArray& files) const;

    // ---- whole-scene operations
    void Clean();
    // 1 when an object changed.
    int DisconnectBorderFaces();
    // Collapses groups of fewer than two children: a lone child takes the group's place as
    // its parent's first child.
    void CleanGroups();
    // Flattens the tree and drops every group; transforms are not baked.
    void RemoveGroups();
    // Joins the visible polygon objects and patches into one polygon object under a new
    // node of that name, in place of every node.
    void Concatenate(const CString& name);
    // The nodes' geometry and keys, then the placement of the projected maps; 0 for mode 0.
    int SwapCoordinates(UINT mode);
    // Stores the global angle (radians) and writes it to the profile, dropping the point
    // normals of the objects whose angle it changes.
    void SetGlobalSmoothAngle(float angle);
    void SetGlobalPatchLevel(UINT level);
    // The clean-up of a freshly read scene: the axis swap, the node check-out with the
    // import flags, names for unnamed materials.
    void CheckoutImport(CSceneImportOptions& options, UINT swapMode);

    // ---- the copy family (SceneCopy.cpp); flags are _SCENE_COPY_FLAGS
    // A new scene holding copies of the start node's children (the whole tree for null),
    // or null when no node with a non-group object results.
    C3DScene* Copy(UINT flags, C3DSceneNode* start, C3DObjectCreator* creator);
    // A new scene holding a clone of the node, with its subtree for 0x800.
    C3DScene* Clone(C3DSceneNode* node, UINT flags);
    C3DSceneNode* CopySingleNode(C3DScene* destination, C3DSceneNode* destinationParent, C3DSceneNode* node,
                                 UINT flags, C3DObjectCreator* creator);
    void CopyChilds(C3DScene* destination, C3DSceneNode* destinationParent, UINT flags, C3DSceneNode* sourceParent,
                    C3DObjectCreator* creator);
    C3DSceneNode* CopyNode(C3DScene* destination, C3DSceneNode* destinationParent, C3DSceneNode* node, UINT flags,
                           C3DObjectCreator* creator);
    // The destination receives this scene's materials and bag, as the flags allow.
    void Inherit(C3DScene* destination, C3DSceneNode* node, UINT flags);
    // Clones the node (with its subtree for 0x800) under the destination parent; the clone.
    C3DSceneNode* Clone(C3DScene* destination, C3DSceneNode* destinationParent, C3DSceneNode* node, UINT flags);
    // Moves the node with its subtree to be the destination parent's first child.
    void Move(C3DScene* destination, C3DSceneNode* destinationParent, C3DSceneNode* node, UINT flags);

    // The native scene archive (SceneArchive.cpp): version 1, the bag, the material table,
    // the tree stream. Loading returns at once for another version, appends to the scene
    // and, when the archive is damaged, raises CArchiveException with the scene unchanged.
    void Serialize(CArchive& ar) override;

protected:
    C3DSceneNode* FindSceneNode(C3DBaseObject* object);
    // Names unnamed nodes, repairs the geometry, welds with flags bit 1, sorts siblings.
    void CheckoutNode(UINT flags);

private:
    // A copied node under the destination parent, without the scene-level inheritance.
    C3DSceneNode* copyOneNode(C3DScene* destination, C3DSceneNode* destinationParent, C3DSceneNode* node, UINT flags,
                              C3DObjectCreator* creator);
    void loadArchive(CArchive& ar);
    // One walk of CleanGroups; 1 when it changed the tree.
    int cleanGroupsOnce();

    // Held by pointer, so that a load can take over a table it read completely.
    std::unique_ptr<CMaterials> m_pMaterials;
    CCustomData m_customData;
    int m_currentTime = 0;
};
