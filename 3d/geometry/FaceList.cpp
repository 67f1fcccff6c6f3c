// CFaceList: faces over one pooled index store (face i owns slot i), their sizing, list-wide
// flag operations, assignment between lists and the archive form, which is checked on load
// so that a damaged record never leaves a list whose faces and slots disagree.
#include "3d/geometry/FaceList.h"

#include <vector>

#include "platform/core/Archive.h"
#include "platform/core/Exceptions.h"
#include "tools/foundation/CustomData.h"

IMPLEMENT_DYNAMIC(CFaceList, CElementArray)

namespace {

// The source index of a face, written before simplification and read back by the host.
constexpr UINT kFaceIndexRecord = 'FAOI';

}  // namespace

CFaceList::CFaceList(int elementSize)
    : CElementArray(elementSize), m_scratch(101), m_indices(3), m_pointFaces(3) {}

// The derived list has already emptied itself (its destructor runs RemoveAll while its
// element operations still exist); the stores go with their members.
CFaceList::~CFaceList() = default;

// Binds the face to its slot on every access, so a handle fetched again after the store has moved
// is valid. Loops in this file that touch only flags or bags call CElementArray::ElementAt instead
// and skip the binding.
CFace* CFaceList::ElementAt(int i) {
    CFace* face = static_cast<CFace*>(CElementArray::ElementAt(i));
    if (!face) return nullptr;
    face->m_pool = &m_indices;
    face->m_slot = UINT(i);
    face->Rebind();
    return face;
}

CFace* CFaceList::GetNext(const CFace* face) {
    if (!face) return nullptr;
    const int next = face->GetEntryIndex() + 1;
    return next < GetSize() ? ElementAt(next) : nullptr;
}

void CFaceList::Inherit(const CFaceList& other) { m_flags = other.m_flags; }

void CFaceList::SetSize(int count, int corners, int grow) {
    if (count < 0) AfxThrowInvalidArgException();
    // Compared with the old size before the array changes. Asking for the size the list already
    // has does not mark the graphs as out of date.
    if (count != GetSize()) SetFlag(FACELIST_CHANGED, 1);
    m_indices.SetSize(UINT(count), UINT(corners < 0 ? 0 : corners),
                      IndexStore::SIZE_EMPTY_SLOTS | IndexStore::SIZE_COUNT_NEW_ONLY);
    CElementArray::SetSize(count, grow);
}

void CFaceList::SetSize(int count, const UINT* capacities, int corners, int grow) {
    if (count < 0) AfxThrowInvalidArgException();
    // Everything goes first, including the index store, so capacities must not depend on this
    // list's own storage.
    RemoveAll();
    m_indices.SetSize(UINT(count), UINT(corners < 0 ? 0 : corners), IndexStore::SIZE_EMPTY_SLOTS, capacities);
    CElementArray::SetSize(count, grow);
    SetFlag(FACELIST_CHANGED, 1);
}

void CFaceList::SetSize(const CFaceList& model, int grow) {
    if (&model == this) {
        // Our own layout, read before RemoveAll drops it.
        std::vector<UINT> capacities(static_cast<size_t>(GetSize()));
        for (int i = 0; i < GetSize(); ++i) capacities[size_t(i)] = m_indices.GetSlotSize(UINT(i));
        const UINT corners = m_indices.GetDefaultCapacity();
        SetSize(int(capacities.size()), capacities.data(), int(corners), grow);
        return;
    }
    RemoveAll();
    m_indices.Copy(model.m_indices, 1);
    CElementArray::SetSize(model.GetSize(), grow);
    SetFlag(FACELIST_CHANGED, 1);
}

void CFaceList::SetSizeAndFlags(int count, UINT flags) {
    // The old count is taken before resizing so that only added faces get the flags: growing from
    // 10 to 12 touches faces 10 and 11, shrinking touches none.
    const int old = GetSize();
    SetSize(count, 4, -1);
    for (int i = old; i < count; ++i) static_cast<CFace*>(CElementArray::ElementAt(i))->SetFlags(flags, 1);
}

void CFaceList::SetSizeAndFlags(const CFaceList& model, UINT flags) {
    SetSize(model, -1);
    SetFacesFlags(flags, 1);
}

void CFaceList::FreeExtra() {
    CElementArray::FreeExtra();
    m_indices.FreeExtra(0);
}

void CFaceList::RemoveAll() {
    DeletePointToFaceGraph();
    DeleteEdgeToFaceGraph();
    // The faces go before the index store that their bindings point into. The graphs are already
    // dropped by then, so setting the change flag below causes no rebuild.
    CElementArray::RemoveAll();
    m_indices.RemoveAll();
    SetFlag(FACELIST_CHANGED, 1);
}

void CFaceList::SetFacesFlags(UINT bits, int on) {
    for (int i = 0; i < GetSize(); ++i) static_cast<CFace*>(CElementArray::ElementAt(i))->SetFlags(bits, on);
}

// All bits must be present for a face to count as set. With bits 3, a face carrying only bit 1 is
// counted for set = 0.
int CFaceList::GetNumberOfFaces(_FACE_PROPERTIES bits, int set) const {
    int n = 0;
    for (int i = 0; i < GetSize(); ++i)
        if (static_cast<const CFace*>(CElementArray::ElementAt(i))->IsFlagSet(bits) == (set ? 1 : 0)) ++n;
    return n;
}

// The argument's type picks the overload: a _FACE_PROPERTIES value asks for all bits, a UINT mask
// for any of them. With mask 3, a face carrying only bit 1 is counted for set = 1.
int CFaceList::GetNumberOfFaces(UINT bits, int set) const {
    int n = 0;
    for (int i = 0; i < GetSize(); ++i)
        if (static_cast<const CFace*>(CElementArray::ElementAt(i))->IsOneFlagSet(int(bits)) == (set ? 1 : 0)) ++n;
    return n;
}

int CFaceList::InheritFlags(CFaceList& other, _FACE_PROPERTIES test, UINT bits, int keep) {
    // Faces are paired by index, so lists of different length are refused before any flag is
    // changed.
    if (other.GetSize() != GetSize()) return 0;
    for (int i = 0; i < GetSize(); ++i) {
        CFace* face = static_cast<CFace*>(CElementArray::ElementAt(i));
        if (static_cast<const CFace*>(other.CElementArray::ElementAt(i))->IsFlagSet(test))
            face->SetFlags(bits, 1);
        else if (!keep)
            face->SetFlags(bits, 0);
    }
    return 1;
}

void CFaceList::InvalidateFaces(CGeomInfo* /*geometry*/, CIntMap* map) {
    if (!map) return;
    for (int i = 0; i < GetSize(); ++i)
        if (!map->IsFound(i)) static_cast<CFace*>(CElementArray::ElementAt(i))->SetFlags(FACE_INVALID, 1);
}

void CFaceList::UpdateIndex(CIntMap* map) {
    if (!map) return;
    for (int i = 0; i < GetSize(); ++i) {
        int n = 0;
        int* corners = m_indices.GetData(UINT(i), n);
        for (int k = 0; k < n; ++k) {
            int value = 0;
            // Each corner is looked up once and its new value is not looked up again, so a map may
            // swap points: with 3 to 5 and 5 to 3, corners (3, 5, 7) become (5, 3, 7).
            if (map->Find(corners[k], value)) corners[k] = value;
        }
    }
}

void CFaceList::FlipNormals() {
    for (int i = 0; i < GetSize(); ++i) {
        // Flip works on the corners, so the face has to be fetched bound to its slot.
        CFace* face = ElementAt(i);
        if (face->IsValid()) face->Flip();
    }
}

// When compacting, go upwards with `to` below `from`, so that no face is overwritten before it has
// moved. If 0, 2 and 4 of five faces survive, the moves are 2 to 1, then 4 to 2.
void CFaceList::MoveFace(int from, int to) {
    CFace* target = ElementAt(to);
    const CFace* source = ElementAt(from);
    // The copy takes a bag only from a face that has one: the place's former face must not
    // pass its own on to the face moving in.
    if (!source->GetCustomData() && target->GetCustomData()) target->GetCustomData(0)->RemoveAll();
    target->Copy(*source, 1);
}

void CFaceList::SaveFacesIndex() {
    // The bag is used without a null test, so the 1 must make one where the face has none. The
    // index stored is the one at the time of the call; MoveFace carries it along with the bag.
    for (int i = 0; i < GetSize(); ++i)
        static_cast<CFace*>(CElementArray::ElementAt(i))->GetCustomData(1)->SetUInt(kFaceIndexRecord, UINT(i));
}

void CFaceList::checkLoadedStore(CArchive& ar) const {
    // Face i reads slot i, so the counts must agree before any corner is looked at. Corners are
    // checked only for being negative, because the list does not hold the points and cannot tell
    // an upper limit.
    if (m_indices.GetSlotCount() != UINT(GetSize()))
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    for (UINT i = 0; i < m_indices.GetSlotCount(); ++i) {
        int n = 0;
        const int* corners = m_indices.GetData(i, n);
        for (int k = 0; k < n; ++k)
            if (corners[k] < 0) AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    }
}

void CFaceList::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        CElementArray::Serialize(ar);
        m_indices.Serialize(ar);
        return;
    }
    RemoveAll();
    // A failure can come from either record or from the check, when the faces may already be
    // loaded and the slots not. The list is emptied before the exception goes on to the caller.
    try {
        CElementArray::Serialize(ar);
        m_indices.Serialize(ar);
        checkLoadedStore(ar);
    } catch (...) {
        RemoveAll();
        throw;
    }
    SetFlag(FACELIST_CHANGED, 1);
}

CFaceList& CFaceList::operator=(const CFaceList& other) {
    if (&other == this) return *this;
    m_indices.Copy(other.m_indices, 0);
    // Elements can be copied whole only when both lists hold the same face class. Otherwise the
    // array is just sized to match, and the invalid bits are carried over face by face.
    if (GetRuntimeClass() == other.GetRuntimeClass()) {
        CElementArray::Copy(other);
        Inherit(other);
    } else {
        CElementArray::SetSize(other.GetSize());
        for (int i = 0; i < GetSize(); ++i)
            static_cast<CFace*>(CElementArray::ElementAt(i))
                ->SetFlags(static_cast<const CFace*>(other.CElementArray::ElementAt(i))->GetFlags(FACE_ANY_INVALID), 1);
    }
    // The graphs describe the faces from before the assignment, so both are dropped whichever
    // branch ran; a caller that needs one must call Init again.
    DeletePointToFaceGraph();
    DeleteEdgeToFaceGraph();
    return *this;
}
