// C3DFaceList: the element hooks for C3DFace, assignment between 3D face lists and the
// lazily built set of the material ids in use.
#include "3d/geometry/FaceList3D.h"

#include <new>

#include "platform/core/Archive.h"

IMPLEMENT_SERIAL(C3DFaceList, CFaceList, 1)

C3DFaceList::C3DFaceList(int elementSize) : CFaceList(elementSize), m_materials(101) {}

C3DFaceList::~C3DFaceList() {
    resetMaterials();
    CFaceList::RemoveAll();
}

void C3DFaceList::resetMaterials() {
    m_materialsValid = 0;
    m_materials.Free();
}

void C3DFaceList::RemoveAll() {
    resetMaterials();
    CFaceList::RemoveAll();
}

C3DFaceList& C3DFaceList::operator=(const C3DFaceList& other) {
    if (&other == this) return *this;
    CFaceList::operator=(other);
    m_materialsValid = other.m_materialsValid;
    m_materials = other.m_materials;
    return *this;
}

CFaceList& C3DFaceList::operator=(const CFaceList& other) {
    if (&other == this) return *this;
    // Another list's faces replace ours: a set we held no longer describes them.
    if (m_materialsValid) resetMaterials();
    return CFaceList::operator=(other);
}

void C3DFaceList::CreateMaterialsHash() {
    m_materials.Free();
    for (int i = 0; i < GetSize(); ++i)
        m_materials.Insert(static_cast<const C3DFace*>(CElementArray::ElementAt(i))->GetMaterialID());
    m_materialsValid = 1;
}

void C3DFaceList::DeleteMaterialsHash() { resetMaterials(); }

CHashTable<unsigned int>* C3DFaceList::GetMaterialsHash(CGeomInfo* geometry) {
    UpdateList(geometry);
    if (!m_materialsValid) CreateMaterialsHash();
    return &m_materials;
}

int C3DFaceList::UpdateList(CGeomInfo* geometry) {
    if (!IsFlagSet(FACELIST_CHANGED)) return 0;
    if (m_materialsValid) CreateMaterialsHash();
    return CFaceList::UpdateList(geometry);
}

void C3DFaceList::ConstructElement(void* element) {
    if (element) new (element) C3DFace;
}

void C3DFaceList::DestructElement(void* element) {
    if (element) static_cast<C3DFace*>(element)->~C3DFace();
}

void C3DFaceList::CopyElement(void* destination, const void* source) {
    if (destination && source && destination != source)
        *static_cast<C3DFace*>(destination) = *static_cast<const C3DFace*>(source);
}

void C3DFaceList::SerializeElement(CArchive& ar, void* element) {
    if (element) static_cast<C3DFace*>(element)->Serialize(ar);
}
