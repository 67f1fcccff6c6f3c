// The out-of-line parts of the MFC collections: the pointer map and the error path.
#include "platform/core/Collections.h"

#include <stdexcept>

namespace collections_detail {

void throwInvalidArgument() { throw std::out_of_range("collection index or position out of range"); }

}  // namespace collections_detail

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
