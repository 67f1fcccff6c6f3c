// The out-of-line parts of the MFC collections: the archive forms of the serialisable
// arrays, the pointer map and the error path.
#include "platform/core/Collections.h"

#include "platform/core/Archive.h"
#include "platform/core/Exceptions.h"

namespace collections_detail {

void throwInvalidArgument() { AfxThrowInvalidArgException(); }

}  // namespace collections_detail

namespace {

// The count, then each element. A loaded count is checked against the bytes left, each
// element taking at least leastBytes, before the array is sized for it.
template <typename ARRAY>
void serializeElements(ARRAY& array, CArchive& ar, ULONGLONG leastBytes) {
    if (ar.IsStoring()) {
        ar.WriteCount(DWORD_PTR(array.GetSize()));
        for (INT_PTR i = 0; i < array.GetSize(); ++i) ar << array.GetAt(i);
        return;
    }
    const DWORD_PTR count = ar.ReadCountChecked(leastBytes);
    array.SetSize(INT_PTR(count));
    for (INT_PTR i = 0; i < array.GetSize(); ++i) ar >> array.ElementAt(i);
}

}  // namespace

IMPLEMENT_SERIAL(CStringArray, CObject, 0)

// Every string record takes at least its one-byte length.
void CStringArray::Serialize(CArchive& ar) { serializeElements(*this, ar, 1); }

IMPLEMENT_SERIAL(CDWordArray, CObject, 0)

void CDWordArray::Serialize(CArchive& ar) { serializeElements(*this, ar, sizeof(DWORD)); }

CMapPtrToPtr::CMapPtrToPtr(INT_PTR /*blockSize: MFC's allocation granularity*/) {}

CMapPtrToPtr::~CMapPtrToPtr() = default;

BOOL CMapPtrToPtr::Lookup(void* key, void*& value) const {
    const auto found = m_index.find(key);
    if (found == m_index.end()) return FALSE;
    value = m_entries.GetAt(found->second).value;
    return TRUE;
}

void*& CMapPtrToPtr::operator[](void* key) {
    const auto found = m_index.find(key);
    if (found != m_index.end()) return m_entries.GetAt(found->second).value;
    const POSITION pos = m_entries.AddTail(Assoc{key, nullptr});
    m_index.emplace(key, pos);
    return m_entries.GetAt(pos).value;
}

BOOL CMapPtrToPtr::RemoveKey(void* key) {
    const auto found = m_index.find(key);
    if (found == m_index.end()) return FALSE;
    m_entries.RemoveAt(found->second);
    m_index.erase(found);
    return TRUE;
}

void CMapPtrToPtr::RemoveAll() {
    m_entries.RemoveAll();
    m_index.clear();
}

void CMapPtrToPtr::GetNextAssoc(POSITION& pos, void*& key, void*& value) const {
    const Assoc& entry = m_entries.GetNext(pos);
    key = entry.key;
    value = entry.value;
}
