// The scene's copy family: single nodes, children and subtrees copied into another scene
// (or this one) through an object creator under the copy flags, whole-scene copies and
// clones, and the node-moving forms. The source nodes are gathered before the first copy
// is made, so that a copy into the tree being copied never meets its own copies, and the
// walk is a loop, whatever the depth of the tree.
#include <cstdint>
#include <vector>

#include "3d/scene/BaseObject.h"
#include "3d/scene/Group.h"
#include "3d/scene/ObjectCreator.h"
#include "3d/scene/Scene.h"

namespace {

// Whether a skip bit of the flags applies to the node.
bool isSkipped(const C3DSceneNode& node, UINT flags) {
    if ((flags & SCENE_COPY_SKIP_HIDDEN) && node.IsFlagSet(SCENE_NODE_HIDDEN)) return true;
    const C3DBaseObject* object = node.GetObject();
    if (!object) return false;
    switch (object->GetKindOf()) {
        case OBJECT_KIND_CURVE: return (flags & SCENE_COPY_SKIP_CURVES) != 0;
        case OBJECT_KIND_PATCH: return (flags & SCENE_COPY_SKIP_PATCHES) != 0;
        case OBJECT_KIND_POLYGON: return (flags & SCENE_COPY_SKIP_POLYGONS) != 0;
        case OBJECT_KIND_GROUP: return (flags & SCENE_COPY_SKIP_GROUPS) != 0;
        default: return false;
    }
}

// Flags of the copies below the first level: no scene-level inheritance there, and no
// groups when the hierarchy is flattened.
UINT innerFlags(UINT flags) {
    const UINT groups = (flags & SCENE_COPY_FLATTEN) ? UINT(SCENE_COPY_SKIP_GROUPS) : 0u;
    return flags | SCENE_COPY_NO_MATERIALS | SCENE_COPY_NO_SCENE_DATA | groups;
}

// One source node to copy, with the entry of its parent among the gathered ones (-1 for a
// child of the source parent).
struct SourceEntry {
    C3DSceneNode* node;
    int parent;
};

// The children of the source parent in order, each followed by its descendants in
// pre-order unless only the children are asked for.
std::vector<SourceEntry> gatherSources(CTreeNode* sourceParent, UINT flags) {
    std::vector<SourceEntry> sources;
    std::vector<int> open;  // the entries of the ancestors of the current node, innermost last
    CTreeNode* node = CTree::GetChild(sourceParent);
    while (node) {
        sources.push_back({asSceneNode(node), open.empty() ? -1 : open.back()});
        if (!(flags & SCENE_COPY_CHILDREN_ONLY) && CTree::GetChild(node)) {
            open.push_back(int(sources.size()) - 1);
            node = CTree::GetChild(node);
            continue;
        }
        for (;;) {
            if (CTree::GetRight(node)) {
                node = CTree::GetRight(node);
                break;
            }
            node = CTree::GetParent(node);
            if (!node || node == sourceParent) {
                node = nullptr;
                break;
            }
            open.pop_back();
        }
    }
    return sources;
}

// Copies the gathered nodes in order through copyOne (destination, parent, node, flags):
// the first level under the destination parent, the levels below under the copies of
// their parents, or, when the hierarchy is flattened, under the destination parent too.
template <typename COPY_ONE>
void copySources(const std::vector<SourceEntry>& sources, C3DSceneNode* destinationParent, UINT flags,
                 COPY_ONE&& copyOne) {
    const bool flatten = (flags & SCENE_COPY_FLATTEN) != 0;
    // Flattening leaves out every group, the first level's too.
    const UINT firstFlags = flatten ? flags | SCENE_COPY_SKIP_GROUPS : flags;
    std::vector<C3DSceneNode*> copies(sources.size(), nullptr);
    std::vector<char> reached(sources.size(), 0);
    for (size_t i = 0; i < sources.size(); ++i) {
        const SourceEntry& entry = sources[i];
        C3DSceneNode* parent = destinationParent;
        if (entry.parent >= 0) {
            const size_t up = size_t(entry.parent);
            // Without flattening, the children of a node that was not copied are dropped.
            if (!reached[up] || (!flatten && !copies[up])) continue;
            if (!flatten) parent = copies[up];
        }
        reached[i] = 1;
        if (entry.node) copies[i] = copyOne(parent, entry.node, entry.parent >= 0 ? innerFlags(flags) : firstFlags);
    }
}

bool holdsNonGroup(const C3DScene& scene) {
    for (CTreeNode* node = scene.GetFirstNode(nullptr); node; node = CTree::GetNextNode(node, nullptr)) {
        const C3DSceneNode* sceneNode = asSceneNode(node);
        const C3DBaseObject* object = sceneNode ? sceneNode->GetObject() : nullptr;
        if (object && !object->IsKindOf(RUNTIME_CLASS(C3DGroup))) return true;
    }
    return false;
}

}  // namespace

C3DSceneNode* C3DScene::copyOneNode(C3DScene* destination, C3DSceneNode* destinationParent, C3DSceneNode* node,
                                    UINT flags, C3DObjectCreator* creator) {
    if (!node || !destination) return nullptr;
    C3DObjectCreator defaultCreator;
    C3DObjectCreator* factory = creator ? creator : &defaultCreator;
    if (!factory->IsCopyAllowed(node->GetObject()) || isSkipped(*node, flags)) return nullptr;
    const int objectFlags = (flags & SCENE_COPY_REFERENCE_OBJECT) ? OBJECT_COPY_REFERENCE_SOURCE : 0;
    C3DSceneNode* copy = node->Copy(objectFlags, factory);
    if (!copy) return nullptr;
    destination->AddNode(destinationParent, copy);
    if (flags & SCENE_COPY_REFERENCE_NODE) {
        const std::uint64_t address = reinterpret_cast<std::uintptr_t>(node);
        copy->GetCustomData().SetBinary(kSourceNodeID, &address, sizeof address);
    }
    return copy;
}

C3DSceneNode* C3DScene::CopySingleNode(C3DScene* destination, C3DSceneNode* destinationParent, C3DSceneNode* node,
                                       UINT flags, C3DObjectCreator* creator) {
    C3DSceneNode* copy = copyOneNode(destination, destinationParent, node, flags, creator);
    if (copy) Inherit(destination, node, flags);
    return copy;
}

void C3DScene::CopyChilds(C3DScene* destination, C3DSceneNode* destinationParent, UINT flags,
                          C3DSceneNode* sourceParent, C3DObjectCreator* creator) {
    if (!destination) return;
    const std::vector<SourceEntry> sources = gatherSources(sourceParent ? sourceParent : GetRoot(), flags);
    copySources(sources, destinationParent, flags, [&](C3DSceneNode* parent, C3DSceneNode* node, UINT nodeFlags) {
        return copyOneNode(destination, parent, node, nodeFlags, creator);
    });
    // Once for the whole copy: the material table and the bag a destination receives do
    // not depend on how many nodes came.
    Inherit(destination, sourceParent, flags);
}

C3DSceneNode* C3DScene::CopyNode(C3DScene* destination, C3DSceneNode* destinationParent, C3DSceneNode* node,
                                 UINT flags, C3DObjectCreator* creator) {
    if (!node || !destination) return nullptr;
    const UINT inner = flags | SCENE_COPY_NO_MATERIALS | SCENE_COPY_NO_SCENE_DATA;
    // Gathered first: the copy may land inside the subtree being copied.
    const std::vector<SourceEntry> sources = gatherSources(node, inner);
    C3DSceneNode* copy = copyOneNode(destination, destinationParent, node, inner, creator);
    if (copy)
        copySources(sources, copy, inner, [&](C3DSceneNode* parent, C3DSceneNode* child, UINT nodeFlags) {
            return copyOneNode(destination, parent, child, nodeFlags, creator);
        });
    Inherit(destination, node, flags);
    return copy;
}

C3DScene* C3DScene::Copy(UINT flags, C3DSceneNode* start, C3DObjectCreator* creator) {
    C3DScene* scene = new C3DScene;
    CopyChilds(scene, nullptr, flags, start, creator);
    if (holdsNonGroup(*scene)) return scene;
    delete scene;
    return nullptr;
}

C3DScene* C3DScene::Clone(C3DSceneNode* node, UINT flags) {
    if (!node) return nullptr;
    C3DScene* scene = new C3DScene;
    scene->CloneNode(node, scene->GetRoot(), (flags & SCENE_COPY_WITH_SUBTREE) ? 1 : 0);
    Inherit(scene, node, flags);
    if (holdsNonGroup(*scene)) return scene;
    delete scene;
    return nullptr;
}

void C3DScene::Inherit(C3DScene* destination, C3DSceneNode*, UINT flags) {
    if (!destination) return;
    if (!(flags & SCENE_COPY_NO_MATERIALS))
        destination->m_pMaterials->CopyMaterials(*m_pMaterials, COPY_MATERIALS_ASSIGN_EXISTING, nullptr);
    if (!(flags & SCENE_COPY_NO_SCENE_DATA) && destination != this) destination->m_customData = m_customData;
}

C3DSceneNode* C3DScene::Clone(C3DScene* destination, C3DSceneNode* destinationParent, C3DSceneNode* node,
                              UINT flags) {
    if (!node || !destination) return nullptr;
    C3DSceneNode* parent = destinationParent ? destinationParent : destination->GetRoot();
    C3DSceneNode* clone =
        asSceneNode(destination->CloneNode(node, parent, (flags & SCENE_COPY_WITH_SUBTREE) ? 1 : 0));
    Inherit(destination, node, flags);
    return clone;
}

void C3DScene::Move(C3DScene* destination, C3DSceneNode* destinationParent, C3DSceneNode* node, UINT flags) {
    // A root stays the root of its scene.
    if (!node || !destination || IsSceneRoot(node) || destination->IsSceneRoot(node)) return;
    destination->MoveNode(node, destinationParent ? destinationParent : destination->GetRoot());
    Inherit(destination, node, flags);
}
