// Scene nodes: ids, copies and clones, the transform that the keys give at a time and its
// composition up the tree, the baking of matrices and axis swaps into the geometry and the
// keys, world boxes and centres, and the node record of the native scene archive.
#include "3d/scene/SceneNode.h"

#include <cmath>
#include <memory>

#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/PointList.h"
#include "3d/scene/BaseObject.h"
#include "3d/scene/Keys.h"
#include "3d/geometry/LibraryText.h"
#include "3d/scene/NestedRecord.h"
#include "3d/scene/Scene.h"
#include "platform/core/Exceptions.h"

// Ties a geometry object, owned or shared, to a keyframed transform. Ownership rests on
// SCENE_NODE_CLONE in the flags: the destructor and loading test it before deleting the object,
// and Copy, Clone and loading set or clear it to match the pointer they store. For world results
// GetLocalTM turns the keys into a matrix, GetNodeTM chains it with those of the ancestors, the
// Internal methods carry one object's box or centre through it, and the public ones merge the
// descendants. MatrixTransform and SwapCoordinates change the object itself instead, so all nodes
// sharing it see the result.
IMPLEMENT_SERIAL(C3DSceneNode, CTreeNode, VERSIONABLE_SCHEMA | 2)

namespace {

constexpr UINT kTextUnnamedObject = 9310;
// Keeps the axis-swap bits of a mode and drops the mirror bits: mode 12 (mirror x, swap y/z) gives
// 4.
constexpr UINT kSwapMask = 7;

// Every node made in this process takes the next one; never reused.
constinit UINT s_nextNodeID = 1;

// Orders the two corners per axis.
void orderCorners(C3DPoint& minimum, C3DPoint& maximum) {
    for (int axis = 0; axis < 3; ++axis)
        if (minimum[axis] > maximum[axis]) std::swap(minimum[axis], maximum[axis]);
}

// The object's points and every channel times the matrix; the object's boxes and derived
// channels are out of date afterwards.
void transformObject(C3DBaseObject& object, const C4x4Matrix& matrix) {
    if (C3DPointList* points = object.GetPointList()) points->MatrixTransform(matrix);
    object.GetChannels()->MatrixTransform(matrix, 0xFFFF);
    object.Invalidate(OBJECT_CHANGED_POINTS, 1);
}

// Takes the key's matrix apart, converts the pieces separately and puts them together again.
// Translation and scale must be read before NoScale and NoTranslation strip them. The scale goes
// through the swap without the mirror, since mirroring would turn its factors negative: under mode
// 12 a scale of (1, 2, 3) becomes (1, 3, 2), while a translation also has its x negated.
void swapMatrixKey(C3DMatrixKey& key, const C4x4Matrix& swapMirror, const C4x4Matrix& swapOnly) {
    C4x4Matrix matrix = key.ToMatrix();
    C3DVector translation, scale;
    matrix.GetTranslation(translation);
    matrix.GetScale(scale);
    matrix.NoScale();
    matrix.NoTranslation();
    matrix *= swapMirror;
    translation *= swapMirror;
    scale *= swapOnly;
    matrix.Translate(translation);
    matrix.Scale(scale);
    key.SetMatrix(matrix);
}

void transformVectorKey(C3DVectorKey& key, const C4x4Matrix& matrix) {
    C3DVector value = key.GetVector();
    value *= matrix;
    key.SetVector(value);
}

}  // namespace

// ---------------------------------------------------------------- life

C3DSceneNode::C3DSceneNode() { InitNode(); }

// With the clone flag set, the destructor leaves the object alone, so the caller keeps ownership
// and must keep the object alive while the node uses it.
C3DSceneNode::C3DSceneNode(C3DBaseObject* object, int) {
    InitNode();
    m_pObject = object;
    m_flags = SCENE_NODE_CLONE;
}

C3DSceneNode::~C3DSceneNode() {
    if (!IsClone()) delete m_pObject;
}

void C3DSceneNode::InitNode() {
    // Copies and clones pass through here too and Inherit leaves the id alone, so they never carry
    // the id of their source.
    m_id = s_nextNodeID++;
    m_pScene = nullptr;
    m_pObject = nullptr;
    m_flags = 0;
    m_updateFlags = 0;
    m_name = libraryString(kTextUnnamedObject);
}

void C3DSceneNode::Invalidate(UINT what, int on) {
    if (what != SCENE_NODE_INVALIDATE_NODE) return;
    m_updateFlags = on ? (m_updateFlags | SCENE_NODE_CHANGED) : (m_updateFlags & ~UINT(SCENE_NODE_CHANGED));
}

// ---------------------------------------------------------------- copies

void C3DSceneNode::Inherit(const C3DSceneNode& other) {
    m_pScene = other.m_pScene;
    // This brings the clone bit along as well, so whoever calls Inherit must set or clear it
    // afterwards to match the object the new node gets.
    m_flags = other.m_flags;
    m_name = other.m_name;
    m_extraValue = other.m_extraValue;
    m_customData = other.m_customData;
}

C3DSceneNode* C3DSceneNode::Copy(int flags, C3DObjectCreator* creator) const {
    std::unique_ptr<C3DSceneNode> node(new C3DSceneNode);
    node->Inherit(*this);
    // The copy owns the new object it receives.
    node->SetFlag(SCENE_NODE_CLONE, 0);
    // Inherit leaves the keys out, so they are assigned here through the base class; the node's
    // own assignment is deleted.
    node->C3DKeyframable::operator=(*this);
    node->m_pObject = m_pObject ? m_pObject->Copy(flags, creator) : nullptr;
    // A source without an object ends here too and gives null; the unique_ptr then frees the
    // half-made node.
    if (!node->m_pObject) return nullptr;
    return node.release();
}

CTreeNode* C3DSceneNode::Clone() const {
    C3DSceneNode* node = new C3DSceneNode;
    node->Inherit(*this);
    // Only the pointer is shared and nothing counts its users, so the node that owns the object
    // has to outlive its clones.
    node->m_pObject = m_pObject;
    node->SetFlag(SCENE_NODE_CLONE, 1);
    return node;
}

int C3DSceneNode::operator==(const CTreeNode& other) const {
    const C3DSceneNode* node = asSceneNode(&other);
    // Two scene nodes that both lack an object compare equal, since both pointers are null.
    return node && node->m_pObject == m_pObject ? 1 : 0;
}

// ---------------------------------------------------------------- transforms

void C3DSceneNode::GetLocalTM(int time, C4x4Matrix& matrix) const {
    matrix.Init();
    C3DMatrixKey matrixKey;
    if (Evaluate(time, matrixKey)) matrix = matrixKey.ToMatrix();
    // A translation key replaces what a matrix key gave.
    C3DTranslateKey translation;
    if (Evaluate(time, translation)) matrix = translation.ToMatrix();
    // Rotation and scale are multiplied on the right of what is there, so the order of these steps
    // is part of the result; a key class that yields no value leaves the matrix as it was.
    C3DRotateKey rotation;
    if (Evaluate(time, rotation)) matrix *= rotation.ToMatrix();
    C3DScaleKey scale;
    if (Evaluate(time, scale)) matrix *= scale.ToMatrix();
}

void C3DSceneNode::GetNodeTM(int time, C4x4Matrix& matrix, int includeRoot) const {
    GetLocalTM(time, matrix);
    // The root returns before the pivot step, so a pivot key on it has no effect here.
    if (m_pScene && m_pScene->IsSceneRoot(this)) return;
    C4x4Matrix local;
    for (const CTreeNode* up = CTree::GetConstParent(this); up; up = CTree::GetConstParent(up)) {
        // The top of the tree is the root.
        if (!includeRoot && !CTree::GetConstParent(up)) break;
        const C3DSceneNode* ancestor = asSceneNode(up);
        if (!ancestor) continue;
        ancestor->GetLocalTM(time, local);
        // Each ancestor goes on the left while the walk climbs. For a node N under P under the
        // root R, the product grows from N to P*N and, with includeRoot, to R*P*N. GetLocalTM
        // reads no pivot keys, so an ancestor's pivot does not move its descendants.
        matrix = local * matrix;
    }
    C3DVector pivot(0.0f, 0.0f, 0.0f);
    C3DPivotKey pivotKey;
    if (Evaluate(time, pivotKey)) pivot = pivotKey.GetVector();
    // This must follow the loop: the pivot has to pass through the whole product, ancestors
    // included, before it replaces the translation.
    pivot *= matrix;
    matrix.InitTranslation(pivot);
}

void C3DSceneNode::MatrixTransform(const C4x4Matrix& matrix) {
    if (!m_pObject || matrix.IsIdentity()) return;
    transformObject(*m_pObject, matrix);
}

void C3DSceneNode::SwapCoordinates(UINT mode) {
    // A node without an object keeps its keys unchanged too, not just its missing geometry.
    if (!m_pObject || mode == 0) return;
    C4x4Matrix swapOnly, swapMirror;
    swapOnly.InitSwap(mode & kSwapMask);
    swapMirror.InitSwap(mode);
    if (!swapMirror.IsIdentity()) transformObject(*m_pObject, swapMirror);

    const int count = GetKeyNbr(KEY_CLASS_NONE);
    for (int i = 0; i < count; ++i) {
        C3DKeyframe* key = GetKeyByIndex(UINT(i), nullptr, KEY_CLASS_NONE);
        // The class id alone decides the static casts below, so a key class must report the id of
        // the type it really is.
        switch (key->GetClassID()) {
            case KEY_CLASS_MATRIX: swapMatrixKey(*static_cast<C3DMatrixKey*>(key), swapMirror, swapOnly); break;
            case KEY_CLASS_PIVOT:
            case KEY_CLASS_TRANSLATION: transformVectorKey(*static_cast<C3DVectorKey*>(key), swapMirror); break;
            // The key turns its angle and axis the way the swap matrix turns the geometry.
            case KEY_CLASS_ROTATION: static_cast<C3DRotateKey*>(key)->SwapCoordinates(mode); break;
            case KEY_CLASS_SCALE:
                // A mode that only mirrors, such as 8, leaves scale keys alone, because a size
                // along an axis does not depend on its direction.
                if (mode & kSwapMask) transformVectorKey(*static_cast<C3DVectorKey*>(key), swapOnly);
                break;
            default: break;
        }
    }
}

// ---------------------------------------------------------------- boxes and centres

int C3DSceneNode::InternalGetBoundingBox(int time, C3DPoint& minimum, C3DPoint& maximum, int usedOnly) {
    if (!m_pObject || !m_pObject->GetBoundingBox(minimum, maximum, usedOnly)) return 0;
    C4x4Matrix world;
    GetNodeTM(time, world, 1);
    minimum *= world;
    maximum *= world;
    // The matrix can reverse an axis: corners at 1 and 4 mirrored become -1 and -4, which would
    // leave the minimum above the maximum.
    orderCorners(minimum, maximum);
    return 1;
}

int C3DSceneNode::GetBoundingBox(int time, C3DPoint& minimum, C3DPoint& maximum, int usedOnly) {
    // The node's own box counts even when the node is hidden; the hidden flag is tested only on
    // the nodes below.
    int found = InternalGetBoundingBox(time, minimum, maximum, usedOnly);
    C3DPoint low, high;
    for (CTreeNode* below = CTree::GetChild(this); below; below = CTree::GetNextNode(below, this)) {
        C3DSceneNode* node = asSceneNode(below);
        if (!node || (usedOnly && node->IsFlagSet(SCENE_NODE_HIDDEN))) continue;
        if (!node->InternalGetBoundingBox(time, low, high, usedOnly)) continue;
        // The first box found is taken as it is, because until then the two corners hold nothing
        // that could be compared.
        if (!found) {
            minimum = low;
            maximum = high;
            found = 1;
            continue;
        }
        for (int axis = 0; axis < 3; ++axis) {
            minimum[axis] = std::min(minimum[axis], low[axis]);
            maximum[axis] = std::max(maximum[axis], high[axis]);
        }
    }
    if (!found) {
        minimum.Init();
        maximum.Init();
    }
    return found;
}

int C3DSceneNode::InternalGetCG(int time, C3DPoint& centre) {
    if (!m_pObject || !m_pObject->GetCG(centre)) return 0;
    C4x4Matrix world;
    GetNodeTM(time, world, 1);
    centre *= world;
    return 1;
}

int C3DSceneNode::GetCG(int time, C3DPoint& centre) {
    double sum[3] = {0.0, 0.0, 0.0};
    int count = 0;
    C3DPoint one;
    // Every object counts once, whatever its size, and hidden nodes count too, unlike in
    // GetBoundingBox with usedOnly. Centres at x = 1, 2 and 6 give 3. The sums are kept in double
    // so that adding many float centres loses little precision.
    auto add = [&](C3DSceneNode& node) {
        if (!node.InternalGetCG(time, one)) return;
        for (int axis = 0; axis < 3; ++axis) sum[axis] += one[axis];
        ++count;
    };
    add(*this);
    for (CTreeNode* below = CTree::GetChild(this); below; below = CTree::GetNextNode(below, this))
        if (C3DSceneNode* node = asSceneNode(below)) add(*node);
    centre.Init();
    if (!count) return 0;
    for (int axis = 0; axis < 3; ++axis) centre[axis] = float(sum[axis] / count);
    return 1;
}

// ---------------------------------------------------------------- record

void C3DSceneNode::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // The loading branch reads in exactly this order, so a change to one side needs the same
        // change on the other.
        C3DKeyframable::Serialize(ar);
        ar << m_flags << m_updateFlags << m_name << m_extraValue;
        if (m_pObject) {
            ar.WriteClass(m_pObject->GetRuntimeClass());
            m_pObject->Serialize(ar);
        } else {
            // A null class reference: a node without object reads back without one.
            ar << WORD(0);
        }
        return;
    }

    // Everything is read into locals first, so an exception on a damaged archive leaves the node
    // as it was, and the unique_ptr frees an object that was only partly read.
    C3DKeyframable keys;
    readNestedRecord(keys, ar);
    UINT flags = 0, updateFlags = 0, extraValue = 0;
    CString name;
    ar >> flags >> updateFlags >> name >> extraValue;
    DWORD tag = 0;
    // ReadClass returns null both for a null reference and for a reference to an object already in
    // the archive; the tag tells them apart, being 0 only for the first.
    CRuntimeClass* objectClass = ar.ReadClass(RUNTIME_CLASS(C3DBaseObject), nullptr, &tag);
    std::unique_ptr<C3DBaseObject> object;
    if (objectClass) {
        CObject* made = objectClass->CreateObject();
        // The type is checked before the static_cast below; on a mismatch the object must be
        // deleted by hand, as no smart pointer holds it yet.
        if (!made || !made->IsKindOf(RUNTIME_CLASS(C3DBaseObject))) {
            delete made;
            AfxThrowArchiveException(CArchiveException::badClass, ar.m_strFileName);
        }
        object.reset(static_cast<C3DBaseObject*>(made));
        object->Serialize(ar);
    } else if (tag != 0) {
        // An object reference: a node owns its object alone.
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    }

    C3DKeyframable::operator=(keys);
    // IsClone must still see the old flags here. If m_flags were assigned first, the cleared clone
    // bit would make a former clone delete an object that belongs to another node.
    if (!IsClone()) delete m_pObject;
    m_pObject = object.release();
    // The node owns the object it read, whatever node it was a clone of when it was saved.
    m_flags = flags & ~UINT(SCENE_NODE_CLONE);
    m_updateFlags = updateFlags;
    m_name = name;
    m_extraValue = extraValue;
}
