// The clean-up a reader runs on a freshly read scene: the axis swap, names for unnamed
// nodes and materials, repairs of what a file may hold (coordinates that are not numbers,
// faces naming points that do not exist, specified normals that cannot be normalised),
// spare storage released, the optional weld, and children sorted by name.
//
// Names are compared with ASCII case folding, in the manner of the C locale, so that the
// order of siblings is the same on every machine and in every language.
#include <algorithm>
#include <cmath>
#include <vector>

#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/PointList.h"
#include "3d/geometry/UserNormalChannel.h"
#include "3d/scene/BaseObject.h"
#include "3d/geometry/LibraryText.h"
#include "3d/scene/Material.h"
#include "3d/scene/Scene.h"
#include "3d/scene/SceneOptions.h"
#include "tools/foundation/HashMap.h"
#include "tools/foundation/ResourceText.h"

namespace {

constexpr UINT kTextMaterial = 9266;

char16_t foldASCII(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

// Negative, zero or positive as a is before, with or after b.
int compareNames(const CString& a, const CString& b) {
    const char16_t* p = a;
    const char16_t* q = b;
    for (;; ++p, ++q) {
        const char16_t x = foldASCII(*p), y = foldASCII(*q);
        if (x != y || x == 0) return int(x) - int(y);
    }
}

// Coordinates that are not numbers become 0.
void repairCoordinates(C3DPointList& points) {
    for (int i = 0; i < points.GetSize(); ++i) {
        C3DPoint* p = points.ElementAt(i);
        for (int axis = 0; axis < 3; ++axis)
            if (std::isnan((*p)[axis])) (*p)[axis] = 0.0f;
    }
}

// Flags as invalid every face that names a point outside the list; whether there was one.
bool flagFacesOutside(C3DFaceList& faces, int pointCount) {
    bool damaged = false;
    for (int f = 0; f < faces.GetSize(); ++f) {
        CFace* face = faces.ElementAt(f);
        int n = 0;
        const int* corners = face->GetData(n);
        for (int k = 0; k < n; ++k) {
            if (corners[k] < 0 || corners[k] >= pointCount) {
                face->SetFlag(FACE_INVALID, 1);
                damaged = true;
                break;
            }
        }
    }
    return damaged;
}

void checkoutObject(C3DBaseObject& object, UINT flags) {
    C3DPointList* points = object.GetPointList();
    C3DFaceList* faces = object.GetFaceList();
    if (points) repairCoordinates(*points);
    const bool damaged = faces && flagFacesOutside(*faces, object.GetPointNbr());

    CDependentChannels& channels = *object.GetChannels();
    if (CSpecNormalChannel* normals = channels.GetSpecNormalChannel())
        if (!normals->Normalize()) channels.RemoveChannel(normals);
    if (damaged) object.Clean();

    if (C3DFaceList* kept = object.GetFaceList()) kept->FreeExtra();
    if (C3DPointList* kept = object.GetPointList()) kept->FreeExtra();
    for (int i = 0; i < channels.GetCount(); ++i) {
        CFaceList* channelFaces = nullptr;
        CPointList* channelValues = nullptr;
        channels.GetChannelByIndex(i, channelFaces, channelValues);
        if (channelFaces) channelFaces->FreeExtra();
        if (channelValues) channelValues->FreeExtra();
    }

    if (object.GetPointList() && (flags & IMPORT_WELD_POINTS)) {
        int removedPoints = 0, removedFaces = 0;
        object.Weld3DPoints(0.0f, removedPoints, removedFaces, CHANNEL_ALL_TYPES);
    }
}

}  // namespace

void C3DScene::CheckoutImport(CSceneImportOptions& options, UINT swapMode) {
    SwapCoordinates(swapMode);
    CheckoutNode(options.flags);
    UINT k = 1;
    for (UINT pos = GetFirstMaterial(); pos != hash_detail::kNoPosition; ++k) {
        C3DMaterial* material = GetNextMaterial(pos);
        if (material->GetName().IsEmpty()) material->SetName(FormatString(u"%s %d", libraryString(kTextMaterial), int(k)));
    }
}

void C3DScene::CheckoutNode(UINT flags) {
    CHashMap<UINT, UINT, UINT> kindCounts;
    std::vector<CTreeNode*> parents;  // every node that has children, the root first
    CTreeNode* const root = GetRoot();
    if (CTree::GetChild(root)) parents.push_back(root);

    for (CTreeNode* cursor = CTree::GetFirstNode(nullptr); cursor; cursor = CTree::GetNextNode(cursor, nullptr)) {
        if (CTree::GetChild(cursor)) parents.push_back(cursor);
        C3DSceneNode* node = asSceneNode(cursor);
        C3DBaseObject* object = node ? node->GetObject() : nullptr;
        if (!object) continue;
        UINT count = 0;
        kindCounts.Find(object->GetKindOf(), count);
        kindCounts.Insert(object->GetKindOf(), ++count);
        if (node->GetName().IsEmpty()) node->SetName(FormatString(u"%s %d", object->GetTypeString(), int(count)));
        if (object->GetKindOf() != OBJECT_KIND_GROUP) checkoutObject(*object, flags);
    }

    // Each parent's children relinked in name order; equal names keep their order.
    std::vector<CTreeNode*> children;
    for (CTreeNode* parent : parents) {
        children.clear();
        for (CTreeNode* child = CTree::GetChild(parent); child; child = CTree::GetRight(child)) children.push_back(child);
        std::stable_sort(children.begin(), children.end(), [](CTreeNode* a, CTreeNode* b) {
            const C3DSceneNode* x = asSceneNode(a);
            const C3DSceneNode* y = asSceneNode(b);
            return compareNames(x ? x->GetName() : CString(), y ? y->GetName() : CString()) < 0;
        });
        for (CTreeNode* child : children) CTree::RemoveNode(child);
        for (auto it = children.rbegin(); it != children.rend(); ++it) AddChild(parent, *it, 0);
    }
}
