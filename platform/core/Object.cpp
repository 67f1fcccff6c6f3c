// The run-time class records and their process-wide registry. The registry is made on first
// use and never destroyed, so that classes of libraries unloaded late at exit can still
// leave it safely.
#include "platform/core/Object.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/core/Exceptions.h"

namespace {

// Keeps the list of class records that lets a class be found by name, created, and written to or
// read from an archive. AFX_CLASSINIT objects add a record when constructed and remove it when
// destroyed, while lookups walk the list under the same lock. Creation by name and Load both go
// through FromName, whereas inheritance tests follow the base pointers in the records and need
// neither list nor lock.
struct ClassRegistry {
    std::mutex lock;
    std::vector<CRuntimeClass*> classes;   // in registration order; the first of a name wins
};

ClassRegistry& registry() {
    static ClassRegistry* instance = new ClassRegistry;
    return *instance;
}

// Compares a UTF-16 name with an ASCII class name; only ASCII units can match.
bool sameName(LPCWSTR wide, LPCSTR ascii) {
    for (;; ++wide, ++ascii) {
        // Also stops at the shorter name: its null differs from the other's character, so neither
        // pointer runs past its end. "Ab" against "Abc" fails at the third unit.
        if (static_cast<unsigned char>(*ascii) != *wide) return false;
        if (*ascii == 0) return true;
    }
}

}  // namespace

// Initialised at compile time, so the record is complete before any dynamic initialiser, in
// whatever order those run. Schema 0xFFFF marks a class that cannot be serialised.
constinit CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFFu, nullptr, nullptr};
static const AFX_CLASSINIT _init_CObject(RUNTIME_CLASS(CObject));

AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass* pNewClass) : m_class(pNewClass) {
    ClassRegistry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.classes.push_back(pNewClass);
}

AFX_CLASSINIT::~AFX_CLASSINIT() {
    ClassRegistry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // Searches by record address, not by name, so another class registered under the same name
    // stays.
    auto found = std::find(r.classes.begin(), r.classes.end(), m_class);
    if (found != r.classes.end()) r.classes.erase(found);
}

CObject* CRuntimeClass::CreateObject() const {
    // A class without a creation function gives null, so callers have to check the result.
    return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const {
    // Starts at the class itself, so a class counts as derived from itself. A null argument
    // matches nothing and gives FALSE.
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == pBaseClass) return TRUE;
    return FALSE;
}

CRuntimeClass* CRuntimeClass::FromName(LPCSTR lpszClassName) {
    if (!lpszClassName) return nullptr;
    ClassRegistry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    for (CRuntimeClass* c : r.classes)
        if (std::strcmp(c->m_lpszClassName, lpszClassName) == 0) return c;
    return nullptr;
}

CRuntimeClass* CRuntimeClass::FromName(LPCWSTR lpszClassName) {
    if (!lpszClassName) return nullptr;
    ClassRegistry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    for (CRuntimeClass* c : r.classes)
        if (sameName(lpszClassName, c->m_lpszClassName)) return c;
    return nullptr;
}

CObject* CRuntimeClass::CreateObject(LPCSTR lpszClassName) {
    // The lock is released when FromName returns, so the creation function runs without it and may
    // itself use the registry.
    CRuntimeClass* c = FromName(lpszClassName);
    return c ? c->CreateObject() : nullptr;
}

CObject* CRuntimeClass::CreateObject(LPCWSTR lpszClassName) {
    CRuntimeClass* c = FromName(lpszClassName);
    return c ? c->CreateObject() : nullptr;
}

void CRuntimeClass::Store(CArchive& ar) const {
    // Schema, length and then the name without its null: Load reads them in exactly this order, so
    // the two must change together.
    const WORD length = static_cast<WORD>(std::strlen(m_lpszClassName));
    ar << static_cast<WORD>(m_wSchema) << length;
    ar.Write(m_lpszClassName, length);
}

CRuntimeClass* CRuntimeClass::Load(CArchive& ar, UINT* pwSchemaNum) {
    WORD schema = 0;
    WORD length = 0;
    ar >> schema >> length;
    // Handed over before the checks, so the caller learns the schema even when the class is
    // refused. It is not compared here with the schema of the class found.
    if (pwSchemaNum) *pwSchemaNum = schema;
    // Has to precede the read, as the length comes from the archive and the buffer is fixed; the
    // extra element holds the null. On this return the name's bytes are still unread in the
    // archive.
    if (length > kMaxArchivedClassName) return nullptr;
    char name[kMaxArchivedClassName + 1];
    if (ar.Read(name, length) != length) AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
    name[length] = 0;
    // A name with an embedded null is no class name of ours.
    if (std::strlen(name) != length) return nullptr;
    CRuntimeClass* found = FromName(name);
    // A known class that is not serialisable is refused just like an unknown name.
    if (found && found->m_wSchema == 0xFFFFu) return nullptr;
    return found;
}

CRuntimeClass* CObject::GetRuntimeClass() const {
    return RUNTIME_CLASS(CObject);
}

void CObject::Serialize(CArchive&) {}

void CObject::Dump(CDumpContext&) const {}

BOOL CObject::IsSerializable() const {
    return GetRuntimeClass()->m_wSchema != 0xFFFFu;
}

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const {
    return GetRuntimeClass()->IsDerivedFrom(pClass);
}
