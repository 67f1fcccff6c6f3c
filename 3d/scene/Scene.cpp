// The scene: its root, file identity and time, the walks and look-ups over its nodes, the
// material table's services, and the operations on the whole scene (cleaning, collapsing
// and removing groups, joining objects, axis swaps, the global smooth angle and patch
// level). The scene's forms of the objects' channel operations read its material table.
#include "3d/scene/Scene.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/Matrix.h"
#include "3d/scene/BaseObject.h"
#include "3d/scene/Group.h"
#include "3d/scene/Keys.h"
#include "3d/scene/Material.h"
#include "3d/scene/MaterialMap.h"
#include "3d/scene/Object.h"
#include "3d/scene/ObjectCreator.h"
#include "3d/scene/Patch.h"
#include "3d/scene/SceneData.h"
#include "tools/foundation/FileInfo.h"

namespace {

bool holdsGroup(const C3DSceneNode* node) {
    const C3DBaseObject* object = node ? node->GetObject() : nullptr;
    return object && object->GetKindOf() == OBJECT_KIND_GROUP;
}

// Calls visit with every scene node below the root, in pre-order.
template <typename VISIT>
void forEachNode(const CTree& tree, VISIT&& visit) {
    CTreeNode* const top = tree.GetFirstNode(nullptr);
    for (CTreeNode* node = top; node; node = CTree::GetNextNode(node, nullptr))
        if (C3DSceneNode* sceneNode = asSceneNode(node)) visit(*sceneNode);
}

constexpr MapType kMapTypes[] = {DIFFUSE_MAP, AMBIENT_MAP, SPECULAR_MAP, TRANSPARENCY_MAP};

}  // namespace

// ---------------------------------------------------------------- life and identity

C3DScene::C3DScene() : m_pMaterials(new CMaterials) {
    C3DSceneNode* root = new C3DSceneNode;
    root->SetName(u"Scene");
    root->SetObject(new C3DGroup);
    root->SetScene(this);
    SetRoot(root);
}

C3DScene::~C3DScene() {
    // The table before the bag; the tree's nodes go with the base.
    m_pMaterials.reset();
}

CFileNameSpec C3DScene::GetFilename() const {
    CString path;
    UINT fileClass = 0;
    m_customData.GetString(kFileNameID, path);
    m_customData.GetUInt(kFileClassID, fileClass, 0);
    return CFileNameSpec(path, fileClass);
}

void C3DScene::SetFilename(const CFileNameSpec& name) {
    m_customData.SetString(kFileNameID, name.GetFileName());
    m_customData.SetUInt(kFileClassID, name.GetClass());
}

CString C3DScene::GetFilepath() const {
    CFileInfo info;
    info.Init(GetFilename());
    return info.GetPath();
}

// ---------------------------------------------------------------- time

int C3DScene::SetCurrentTime(int time) {
    const int adjusted = GetTimeRange().AdjustTime(time);
    if (adjusted == m_currentTime) return 0;
    m_currentTime = adjusted;
    return 1;
}

CTimeRange C3DScene::GetTimeRange() const {
    CTimeRange range;
    bool first = true;
    forEachNode(*this, [&](const C3DSceneNode& node) {
        const CTimeRange keys = node.GetTimeRange(KEY_CLASS_NONE);
        if (first)
            range = keys;
        else
            range |= keys;
        first = false;
    });
    return range;
}

const C3DKeyframe* C3DScene::GetConstKey(int time, UINT mode, UINT classID, int* keyTime) const {
    const C3DKeyframe* answer = nullptr;
    int answerTime = -1;
    CTreeNode* const top = GetFirstNode(nullptr);
    for (CTreeNode* cursor = top; cursor; cursor = CTree::GetNextNode(cursor, nullptr)) {
        const C3DSceneNode* node = asSceneNode(cursor);
        if (!node) continue;
        int found = -1;
        const C3DKeyframe* key = node->C3DKeyframable::GetConstKey(time, mode, classID, &found);
        if (!key) continue;
        if (!answer) {
            answer = key;
            answerTime = found;
            continue;
        }
        if ((mode & KEY_LOOKUP_AT) && found == time) {
            answer = key;
            answerTime = found;
            break;
        }
        if (((mode & KEY_LOOKUP_BEFORE) && found > answerTime) || ((mode & KEY_LOOKUP_AFTER) && found < answerTime)) {
            answer = key;
            answerTime = found;
        }
    }
    if (answer && keyTime) *keyTime = answerTime;
    return answer;
}

void C3DScene::DeleteAllKeys() {
    forEachNode(*this, [](C3DSceneNode& node) { node.C3DKeyframable::DeleteAllKeys(); });
}

// ---------------------------------------------------------------- tree access

C3DSceneNode* C3DScene::GetFirstNode(C3DSceneNode* node) const {
    return asSceneNode(CTree::GetFirstNode(node));
}

C3DSceneNode* C3DScene::GetNextNode(C3DBaseObject*& object, C3DSceneNode*& cursor, C3DSceneNode* limit) const {
    C3DSceneNode* node = cursor;
    object = node ? node->GetObject() : nullptr;
    if (node) cursor = asSceneNode(CTree::GetNextNode(node, limit));
    return node;
}

C3DSceneNode* C3DScene::GetChildNode(C3DSceneNode* node) const {
    return asSceneNode(CTree::GetChild(node ? node : GetRoot()));
}

C3DSceneNode* C3DScene::GetRightNode(C3DSceneNode* node) { return asSceneNode(CTree::GetRight(node)); }

C3DSceneNode* C3DScene::GetParent(C3DSceneNode* node) { return asSceneNode(CTree::GetParent(node)); }

int C3DScene::GetNodeDepth(const C3DSceneNode* node) const {
    if (!node || IsSceneRoot(node)) return -1;
    return CTree::GetDepth(node) - 1;
}

void C3DScene::AddNode(C3DSceneNode* parent, C3DSceneNode* node) {
    if (!node) return;
    node->SetScene(this);
    AddChild(parent ? parent : GetRoot(), node, 1);
}

C3DSceneNode* C3DScene::RemoveNode(C3DSceneNode* node, int deleteIt) {
    if (!node || IsSceneRoot(node)) return nullptr;
    return asSceneNode(deleteIt ? CTree::DeleteNode(node) : CTree::RemoveNode(node));
}

int C3DScene::IsNodeInScene(const C3DSceneNode* node) {
    return node && NodeExist(TREE_TRAVERSAL_DEFAULT, nullptr, node) ? 1 : 0;
}

C3DSceneNode* C3DScene::FindSceneNode(C3DBaseObject* object) {
    const C3DSceneNode probe(object, 0);
    return asSceneNode(NodeExist(TREE_TRAVERSAL_DEFAULT, nullptr, &probe));
}

int C3DScene::GetNodeNbr(int withoutGroups) const {
    int count = 0;
    forEachNode(*this, [&](const C3DSceneNode& node) {
        const C3DBaseObject* object = node.GetObject();
        if (!withoutGroups || !object || !object->IsKindOf(RUNTIME_CLASS(C3DGroup))) ++count;
    });
    return count;
}

int C3DScene::GetPointNbr() const {
    int count = 0;
    forEachNode(*this, [&](const C3DSceneNode& node) {
        if (const C3DBaseObject* object = node.GetObject()) count += object->GetPointNbr();
    });
    return count;
}

int C3DScene::GetFaceNbr() const {
    int count = 0;
    forEachNode(*this, [&](const C3DSceneNode& node) {
        if (const C3DBaseObject* object = node.GetObject()) count += object->GetFaceNbr();
    });
    return count;
}

int C3DScene::GetNodesByMaterial(UINT id, CArray<C3DSceneNode*, C3DSceneNode*>& nodes, int reset) {
    if (reset) nodes.RemoveAll();
    forEachNode(*this, [&](C3DSceneNode& node) {
        C3DBaseObject* object = node.GetObject();
        const CHashTable<unsigned int>* used = object ? object->GetMaterialsHash() : nullptr;
        if (used && used->IsFound(id)) nodes.Add(&node);
    });
    return int(nodes.GetSize());
}

void C3DScene::GetMaterials(C3DSceneNode* start, CHashTable<UINT>& ids, int reset) {
    if (reset) ids.Free();
    CTreeNode* const from = start ? start : GetRoot();
    for (CTreeNode* below = CTree::GetChild(from); below; below = CTree::GetNextNode(below, from)) {
        C3DSceneNode* node = asSceneNode(below);
        C3DBaseObject* object = node ? node->GetObject() : nullptr;
        const CHashTable<unsigned int>* used = object ? object->GetMaterialsHash() : nullptr;
        if (!used) continue;
        for (UINT pos = used->GetFirst(); pos != hash_detail::kNoPosition;) ids.Insert(used->GetNext(pos));
    }
}

C3DSceneNode* C3DScene::FindSourceNode(const C3DSceneNode& copy, const C3DScene& source) {
    std::uint64_t address = 0;
    if (!copy.GetCustomData().GetBinary(kSourceNodeID, &address, sizeof address)) return nullptr;
    // Only the address is compared: what it names is looked at once it is found alive.
    C3DSceneNode* found = nullptr;
    forEachNode(source, [&](C3DSceneNode& node) {
        if (!found && reinterpret_cast<std::uintptr_t>(&node) == address) found = &node;
    });
    return found;
}

// ---------------------------------------------------------------- materials

void C3DScene::CopyMaterials(const C3DScene& other, UINT flags, const CMaterialIDSet* ids) {
    m_pMaterials->CopyMaterials(*other.m_pMaterials, flags, ids);
}

C3DMaterial* C3DScene::FindMaterial(const C3DMaterial& m, int exact) const {
    for (UINT pos = GetFirstMaterial(); pos != hash_detail::kNoPosition;) {
        C3DMaterial* material = GetNextMaterial(pos);
        if (exact ? *material == m : material->HasSameParameters(m)) return material;
    }
    return nullptr;
}

int C3DScene::GetLinkedFiles(CStringArray& files) const {
    files.RemoveAll();
    for (UINT pos = GetFirstMaterial(); pos != hash_detail::kNoPosition;) {
        const CMaterialMap* map = GetNextMaterial(pos)->GetDiffuseMaps();
        if (!map) continue;
        CString file;
        map->GetFileName(file);
        if (!file.IsEmpty()) files.Add(file);
    }
    return int(files.GetSize());
}

// ---------------------------------------------------------------- whole-scene operations

void C3DScene::Clean() {
    forEachNode(*this, [](C3DSceneNode& node) {
        if (C3DBaseObject* object = node.GetObject()) object->Clean();
    });
}

int C3DScene::DisconnectBorderFaces() {
    int changed = 0;
    forEachNode(*this, [&](C3DSceneNode& node) {
        if (C3DBaseObject* object = node.GetObject())
            if (object->DisconnectBorderFaces()) changed = 1;
    });
    return changed;
}

// One walk can leave a group of one child behind: a lone child moved in front of the walk
// is not looked at, nor is a parent that kept one child. Walking again until a walk
// changes nothing collapses those too and leaves a scene the first walk cleaned as it is.
void C3DScene::CleanGroups() {
    while (cleanGroupsOnce()) {
    }
}

int C3DScene::cleanGroupsOnce() {
    CTreeNode* const root = GetRoot();
    int changed = 0;
    CTreeNode* node = CTree::GetFirstNode(nullptr);
    while (node) {
        if (node != root && holdsGroup(asSceneNode(node))) {
            CTreeNode* const child = CTree::GetChild(node);
            const int children = CTree::GetChildNbr(node, 1);
            if (children < 2) {
                if (children == 1) MoveNode(child, CTree::GetParent(node));
                // The node the tree gives back is looked at again: a parent group that lost
                // its only child has to go too.
                node = DeleteNode(node);
                changed = 1;
                continue;
            }
        }
        node = CTree::GetNextNode(node, nullptr);
    }
    return changed;
}

// Giving every node's first child to the root, one at a time and walking again from the
// start, drains each top-level node's descendants in pre-order, each moved node landing in
// front of the root's children; childless groups go as the walk meets them. The final
// order is therefore known from one pre-order walk: the nodes below the top level in
// reverse pre-order, then the top-level nodes in their order, without the groups.
void C3DScene::RemoveGroups() {
    CTreeNode* const root = GetRoot();
    std::vector<CTreeNode*> preorder, topLevel, below;
    for (CTreeNode* node = CTree::GetFirstNode(nullptr); node; node = CTree::GetNextNode(node, nullptr)) {
        preorder.push_back(node);
        (CTree::GetParent(node) == root ? topLevel : below).push_back(node);
    }
    // In reverse pre-order every node is a leaf by the time it is unlinked.
    for (auto it = preorder.rbegin(); it != preorder.rend(); ++it) CTree::RemoveNode(*it);

    // Linked as first children from the back, so that each link takes constant time.
    auto place = [&](CTreeNode* node) {
        if (holdsGroup(asSceneNode(node)))
            delete node;
        else
            AddChild(root, node, 0);
    };
    for (auto it = topLevel.rbegin(); it != topLevel.rend(); ++it) place(*it);
    for (CTreeNode* node : below) place(node);
}

void C3DScene::Concatenate(const CString& name) {
    C3DObject* joined = C3DObjectCreator().GetNewPolygonalObject();
    forEachNode(*this, [&](C3DSceneNode& node) {
        C3DBaseObject* object = node.GetObject();
        if (!object || node.IsFlagSet(SCENE_NODE_HIDDEN) || object->IsFlagSet(OBJECT_EMPTY)) return;
        if (object->GetKindOf() & (OBJECT_KIND_CURVE | OBJECT_KIND_GROUP)) return;
        joined->Concatenate(object, 0);
    });
    DeleteAll();
    if (joined->GetPointNbr() < 1 || joined->GetFaceNbr() < 1) {
        delete joined;
        return;
    }
    C3DSceneNode* node = new C3DSceneNode;
    node->SetName(name);
    node->SetObject(joined);
    AddNode(nullptr, node);
}

int C3DScene::SwapCoordinates(UINT mode) {
    if (mode == 0) return 0;
    forEachNode(*this, [&](C3DSceneNode& node) { node.SwapCoordinates(mode); });
    C4x4Matrix swap, mirror;
    swap.InitSwap(mode & 7);
    mirror.InitSwap(mode & 56);
    for (UINT pos = GetFirstMaterial(); pos != hash_detail::kNoPosition;) {
        const C3DMaterial* material = GetNextMaterial(pos);
        for (MapType type : kMapTypes) {
            CMaterialMap* map = material->GetMaterialMap(type);
            if (!map || map->GetProjection() == PROJECTION_NONE || map->GetProjection() == PROJECTION_CHANNEL) continue;
            C4x4Matrix placement;
            map->GetMatrix(placement);
            placement *= swap;
            placement *= mirror;
            map->SetMatrix(placement);
        }
    }
    return 1;
}

void C3DScene::SetGlobalSmoothAngle(float angle) {
    forEachNode(*this, [&](C3DSceneNode& node) {
        C3DBaseObject* object = node.GetObject();
        if (!object) return;
        const float own = object->GetSmoothAngle();
        if (own != angle || std::isnan(own) || std::isnan(angle)) object->GetChannels()->Invalidate(CHANNEL_POINT_NORMAL);
    });
    StoreGlobalSmoothAngle(angle);
}

void C3DScene::SetGlobalPatchLevel(UINT level) {
    forEachNode(*this, [&](C3DSceneNode& node) {
        C3DBaseObject* object = node.GetObject();
        if (object && object->GetKindOf() == OBJECT_KIND_PATCH) static_cast<C3DPatch*>(object)->SetLevel(int(level));
    });
    StoreGlobalPatchLevel(level);
}

// ---------------------------------------------------------------- the objects' scene forms

int C3DBaseObject::GenerateUVW(C3DScene* scene, int keep) {
    return GenerateUVW(scene ? &scene->GetMaterialTable() : static_cast<CMaterials*>(nullptr), keep);
}

void C3DBaseObject::Update(C3DScene* scene, UINT flags) {
    Update(scene ? &scene->GetMaterialTable() : static_cast<CMaterials*>(nullptr), flags);
}

int C3DBaseObject::GlobalizeChannels(C3DScene* scene, int removeSources) {
    return GlobalizeChannels(scene ? &scene->GetMaterialTable() : static_cast<CMaterials*>(nullptr), removeSources);
}
