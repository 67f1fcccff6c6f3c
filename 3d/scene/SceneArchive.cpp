// The native scene archive: version 1, the scene's property bag, the material table and
// the tree stream of the nodes with their keys and objects. It is also the payload of the
// scene bridge.
//
// A load reads everything before the scene changes: the bag and the materials into
// temporaries, the nodes into the tree, which takes back what it linked when the stream
// fails. A class the stream names must derive from the class expected where it stands,
// counts are checked against the bytes that remain, and a damaged archive raises
// CArchiveException with the scene as it was.
#include <memory>

#include "3d/scene/Material.h"
#include "3d/scene/NestedRecord.h"
#include "3d/scene/Scene.h"
#include "platform/core/Archive.h"
#include "platform/core/Exceptions.h"

namespace {

constexpr UINT kArchiveVersion = 1;

CTreeNode* lastChild(CTreeNode* parent) {
    CTreeNode* last = CTree::GetChild(parent);
    while (last && CTree::GetRight(last)) last = CTree::GetRight(last);
    return last;
}

// The first node linked behind last (the parent's first child when last is null).
CTreeNode* firstAfter(CTreeNode* parent, CTreeNode* last) {
    return last ? CTree::GetRight(last) : CTree::GetChild(parent);
}

// A copied material loses the state bits of the view; a loaded one keeps them.
void copyMaterialFlags(C3DMaterial& target, const C3DMaterial& source) {
    for (UINT bit = 1; bit; bit <<= 1) target.SetFlags(bit, source.IsOneFlagSet(bit));
}

}  // namespace

void C3DScene::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << kArchiveVersion;
        m_customData.Serialize(ar);
        m_pMaterials->Serialize(ar);
        CTree::Serialize(ar);
        return;
    }
    loadArchive(ar);
}

void C3DScene::loadArchive(CArchive& ar) {
    UINT version = 0;
    ar >> version;
    if (version != kArchiveVersion) return;

    CCustomData bag;
    readNestedRecord(bag, ar);
    auto materials = std::make_unique<CMaterials>();
    materials->Serialize(ar);

    CTreeNode* const root = GetRoot();
    CTreeNode* const lastBefore = lastChild(root);
    CTree::Serialize(ar);

    // The tree takes any tree node; a scene holds scene nodes only.
    CTreeNode* const firstLoaded = firstAfter(root, lastBefore);
    for (CTreeNode* node = firstLoaded; node; node = CTree::GetNextNode(node, root)) {
        if (node->IsKindOf(RUNTIME_CLASS(C3DSceneNode))) continue;
        while (CTreeNode* loaded = firstAfter(root, lastBefore)) CTree::DeleteNode(loaded);
        AfxThrowArchiveException(CArchiveException::badClass, ar.m_strFileName);
    }

    m_customData = std::move(bag);
    if (m_pMaterials->GetCount() == 0) {
        m_pMaterials.swap(materials);
    } else {
        m_pMaterials->CopyMaterials(*materials, 0, nullptr);
        for (UINT pos = materials->GetFirstPosition(); pos != hash_detail::kNoPosition;) {
            const C3DMaterial* loaded = materials->GetNext(pos);
            if (C3DMaterial* own = m_pMaterials->GetMaterial(loaded->GetMaterialID())) copyMaterialFlags(*own, *loaded);
        }
    }
    for (CTreeNode* node = CTree::GetFirstNode(nullptr); node; node = CTree::GetNextNode(node, nullptr))
        if (node->IsKindOf(RUNTIME_CLASS(C3DSceneNode))) static_cast<C3DSceneNode*>(node)->SetScene(this);
}
