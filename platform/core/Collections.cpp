// The out-of-line parts of the MFC collections: the archive forms of the serialisable
// arrays, the pointer map and the error path.
#include "platform/core/Collections.h"

#include "platform/core/Archive.h"
#include "platform/core/Exceptions.h"

namespace collections_detail {

void throwInvalidArgument() { AfxThrowInvalidArgException(); }

}  // namespace collections_detail

IMPLEMENT_SERIAL(CStringArray, CObject, 0)

void CStringArray::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteCount(DWORD_PTR(GetSize()));
        for (INT_PTR i = 0; i < GetSize(); ++i) ar << GetAt(i);
        return;
    }
    // Every string record takes at least its one-byte length.
    const DWORD_PTR count = ar.ReadCountChecked(1);
    SetSize(INT_PTR(count));
    for (INT_PTR i = 0; i < GetSize(); ++i) ar >> ElementAt(i);
}

IMPLEMENT_SERIAL(CDWordArray, CObject, 0)

void CDWordArray::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteCount(DWORD_PTR(GetSize()));
        for (INT_PTR i = 0; i < GetSize(); ++i) ar << GetAt(i);
        return;
    }
    const DWORD_PTR count = ar.ReadCountChecked(sizeof(DWORD));
    SetSize(INT_PTR(count));
    for (INT_PTR i = 0; i < GetSize(); ++i) ar >> ElementAt(i);
}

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
