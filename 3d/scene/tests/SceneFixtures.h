#pragma once
// Helpers of the node, scene and scene archive tests: objects and nodes made from tables,
// child names, an object that counts its deletions, and the records of nodes and scenes
// written out by hand.
#include <string>
#include <vector>

#include "3d/scene/Curve.h"
#include "3d/scene/Group.h"
#include "3d/scene/Object.h"
#include "3d/scene/Scene.h"
#include "3d/scene/tests/MaterialRecords.h"
#include "3d/scene/tests/ObjectFixtures.h"

namespace scene_test {

// A triangle object at the given offset along x.
inline C3DObject* newTriangle(float x = 0.0f) {
    C3DObject* object = new C3DObject;
    fillObject(*object, {{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}}, {{0, 1, 2}});
    return object;
}

inline C3DCurve* newCurve() {
    C3DCurve* curve = new C3DCurve;
    C3DPointList* points = new C3DPointList;
    points->SetSize(2);
    points->ElementAt(1)->x = 1.0f;
    curve->SetPointList(points);
    return curve;
}

// A node of that name holding the object (owned), appended under the parent (the root
// for null).
inline C3DSceneNode* addNode(C3DScene& scene, C3DSceneNode* parent, const char16_t* name, C3DBaseObject* object) {
    C3DSceneNode* node = new C3DSceneNode;
    node->SetName(name);
    node->SetObject(object);
    scene.AddNode(parent, node);
    return node;
}

inline std::u16string text(const CString& s) { return std::u16string(static_cast<const char16_t*>(s)); }

// The names of the parent's children in order (the root's for null).
inline std::vector<std::u16string> childNames(const C3DScene& scene, C3DSceneNode* parent) {
    std::vector<std::u16string> names;
    for (C3DSceneNode* child = scene.GetChildNode(parent); child; child = C3DScene::GetRightNode(child))
        names.push_back(text(child->GetName()));
    return names;
}

// Every node below the root in pre-order, as "name" with "/" before each level below the
// top: the shape of the tree in one list.
inline std::vector<std::u16string> treeShape(const C3DScene& scene) {
    std::vector<std::u16string> shape;
    for (C3DSceneNode* node = scene.GetFirstNode(nullptr); node;
         node = static_cast<C3DSceneNode*>(CTree::GetNextNode(node, nullptr)))
        shape.push_back(std::u16string(size_t(scene.GetNodeDepth(node)), u'/') + text(node->GetName()));
    return shape;
}

// A polygon object that counts how many objects of its class were deleted.
class CCountedObject : public C3DObject {
public:
    ~CCountedObject() override { ++Deleted(); }
    static int& Deleted() {
        static int deleted = 0;
        return deleted;
    }
};

// The record of an empty group as the object record writes it: properties, smooth angle
// -1, face mode 0, no face list, no point list, no global channels, weight 1, no channel,
// an empty bag.
inline Bytes& groupRecord(Bytes& b) {
    b.u32(0).f32(-1.0f).u32(0).u32(0).u32(0).u32(0xFFFFFFFF).u32(0xFFFFFFFF).f32(1.0f).u16(0);
    return emptyBag(b);
}

// A node record without keys around an empty group, whose class record is new here.
inline Bytes& groupNodeRecord(Bytes& b, std::uint32_t flags, std::uint32_t updateFlags, std::u16string_view name,
                              std::uint32_t extra, bool groupClassIsNew = true, std::uint16_t groupClassIndex = 0) {
    b.u32(0).u32(0);  // no keys (a 64-bit count)
    b.u32(flags).u32(updateFlags);
    wideString(b, name).u32(extra);
    if (groupClassIsNew)
        geometry_test::newClassTag(b, "C3DGroup");
    else
        b.u16(std::uint16_t(0x8000 | groupClassIndex));
    return groupRecord(b);
}

}  // namespace scene_test
