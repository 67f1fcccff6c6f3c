#pragma once
// CObject, the root of the system's serializable and dynamically created classes, and
// CRuntimeClass, the record that names a class, its base, its schema and its factory.
//
// Every class built with IMPLEMENT_DYNAMIC, IMPLEMENT_DYNCREATE or IMPLEMENT_SERIAL is entered
// at static-initialisation time into one process-wide registry (and leaves it when its library
// is unloaded), so that an archive can turn a stored class name back into a class. Lookups
// are thread-safe. The records themselves are constant-initialised: RUNTIME_CLASS may be used
// from any static initialiser, in any library.
#include "platform/core/WinTypes.h"

class CArchive;
class CDumpContext;
class CObject;

// A schema with this bit is versionable: an archive holding another schema number of the
// class is still read, and the object asks for the stored number with GetObjectSchema.
#define VERSIONABLE_SCHEMA (0x80000000u)

struct CRuntimeClass {
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;                      // 0xFFFF: the class cannot be serialized
    CObject* (*m_pfnCreateObject)();     // null: no dynamic creation
    CRuntimeClass* m_pBaseClass;         // null only for CObject

    // A new object of the class, or null when it has no factory.
    CObject* CreateObject() const;
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;

    // The registered class of that exact name (case-sensitive), or null.
    static CRuntimeClass* FromName(LPCSTR lpszClassName);
    static CRuntimeClass* FromName(LPCWSTR lpszClassName);
    static CObject* CreateObject(LPCSTR lpszClassName);
    static CObject* CreateObject(LPCWSTR lpszClassName);

    // The class record of an archive: WORD schema (its low word), WORD name length, the name.
    void Store(CArchive& ar) const;
    // Reads such a record; null when the name is 64 bytes or longer or names no serializable
    // class. A record cut short raises the archive's end-of-file exception.
    static CRuntimeClass* Load(CArchive& ar, UINT* pwSchemaNum);
};

// Names longer than this cannot be read back from an archive.
constexpr int kMaxArchivedClassName = 63;

// Enters a class into the registry for the lifetime of this object (one static object per
// class, made by the IMPLEMENT_ macros).
struct AFX_CLASSINIT {
    explicit AFX_CLASSINIT(CRuntimeClass* pNewClass);
    ~AFX_CLASSINIT();
    AFX_CLASSINIT(const AFX_CLASSINIT&) = delete;
    AFX_CLASSINIT& operator=(const AFX_CLASSINIT&) = delete;

private:
    CRuntimeClass* m_class;
};

class CObject {
public:
    static CRuntimeClass classCObject;

    virtual ~CObject() = default;

    virtual CRuntimeClass* GetRuntimeClass() const;
    virtual void Serialize(CArchive& ar);
    virtual void AssertValid() const {}
    virtual void Dump(CDumpContext& dc) const;

    BOOL IsSerializable() const;
    BOOL IsKindOf(const CRuntimeClass* pClass) const;

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)                \
public:                                            \
    static CRuntimeClass class##class_name;        \
    CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name)       \
    static CObject* CreateObject();

// A serializable class also gets `ar >> pObject` for pointers to itself, which reads an
// object (or a reference to one already read) and insists on this class or a derived one.
#define DECLARE_SERIAL(class_name) \
    DECLARE_DYNCREATE(class_name)  \
    friend CArchive& operator>>(CArchive& ar, class_name*& pOb);

#define ZENTRIM_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew)            \
    constinit CRuntimeClass class_name::class##class_name = {                                   \
        #class_name, static_cast<int>(sizeof(class_name)), (wSchema), (pfnNew),                 \
        RUNTIME_CLASS(base_class_name)};                                                        \
    CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }    \
    static const AFX_CLASSINIT _init_##class_name(RUNTIME_CLASS(class_name));

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
    ZENTRIM_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFFu, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                  \
    CObject* class_name::CreateObject() { return new class_name; }        \
    ZENTRIM_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFFu, class_name::CreateObject)

#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema)                                \
    CObject* class_name::CreateObject() { return new class_name; }                            \
    ZENTRIM_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, class_name::CreateObject) \
    [[maybe_unused]] CArchive& operator>>(CArchive& ar, class_name*& pOb) {                   \
        pOb = static_cast<class_name*>(ar.ReadObject(RUNTIME_CLASS(class_name)));             \
        return ar;                                                                            \
    }

// Serializable classes need the archive wherever they are implemented.
#include "platform/core/Archive.h"
