// CMaterials: the material table of a scene: the default material, unique names, copies
// between tables and the archived list.
#include "3d/scene/Materials.h"

#include <algorithm>
#include <string>

#include "3d/geometry/LibraryText.h"
#include "platform/core/Archive.h"
#include "platform/core/Exceptions.h"

// Keeps each material as an owned heap object in a hash map whose key equals the material's own
// id, so every path that adds one sets the id before inserting. Creating and copying go through
// insertMaterial, which frees whatever held the id; reading an archive parks the displaced
// material instead, until the table is destroyed. Lookups by name walk the table, and the default
// material appears when id 0 is first asked for.
IMPLEMENT_SERIAL(CMaterials, CObject, 1)

namespace {

constexpr UINT kNoID = 0xFFFFFFFF;
constexpr UINT kDefaultMaterialID = 0;
constexpr UINT kTextDefaultMaterial = 9262;

// An archived material takes at least a class reference and the shortest record.
constexpr ULONGLONG kMinimumArchivedMaterial = 2 + C3DMaterial::kMinimumArchiveSize;

CString numbered(const CString& name, UINT n) { return name + CString(std::to_string(n).c_str()); }

}  // namespace

CMaterials::~CMaterials() {
    RemoveAll();
    for (C3DMaterial* material : m_displacedOnRead) delete material;
}

C3DMaterial* CMaterials::GetNext(UINT& pos) const {
    C3DMaterial* material = nullptr;
    m_table.GetNext(pos, material);
    return material;
}

// Not const because asking for id 0 on a table without it inserts the default and then looks it up
// again.
C3DMaterial* CMaterials::GetMaterial(UINT id) {
    C3DMaterial* material = nullptr;
    if (m_table.Find(id, material)) return material;
    if (id != kDefaultMaterialID) return nullptr;
    const C3DMaterial defaults;
    SetDefaultMaterial(defaults);
    m_table.Find(kDefaultMaterialID, material);
    return material;
}

void CMaterials::SetDefaultMaterial(const C3DMaterial& m) {
    C3DMaterial* existing = nullptr;
    if (m_table.Find(kDefaultMaterialID, existing)) {
        *existing = m;
        return;
    }
    C3DMaterial* material = new C3DMaterial;
    *material = m;
    // Assignment leaves the id alone, so the one drawn by the constructor is still in place and
    // must be overwritten.
    material->m_id = kDefaultMaterialID;
    // Must follow the assignment, which copies the name of m. A default that already exists keeps
    // the name it was just assigned.
    material->m_name = libraryString(kTextDefaultMaterial);
    m_table.Insert(kDefaultMaterialID, material);
}

C3DMaterial* CMaterials::CreateNewMaterial(UINT id) {
    C3DMaterial* material = new C3DMaterial;
    if (id != kNoID) material->m_id = id;
    if (id == kDefaultMaterialID) material->m_name = libraryString(kTextDefaultMaterial);

    // The names are gathered once, so that each candidate costs one look-up.
    CHashTable<CString> names;
    names.InitHashTable(m_table.GetCount());
    // The set includes the name of a material already at this id, although that one is about to be
    // displaced.
    for (UINT pos = GetFirstPosition(); pos != hash_detail::kNoPosition;) names.Insert(GetNext(pos)->m_name);
    const CString base = material->m_name;
    // The number is always added to the base, not to the last candidate: with "Steel" and "Steel0"
    // taken, the result is "Steel1".
    for (UINT n = 0; names.IsFound(material->m_name); ++n) material->m_name = numbered(base, n);

    insertMaterial(material);
    return material;
}

void CMaterials::insertMaterial(C3DMaterial* material) {
    C3DMaterial* displaced = nullptr;
    // The pointer comparison keeps a material that is inserted again at its own id from being
    // deleted.
    if (m_table.Find(material->m_id, displaced) && displaced != material) delete displaced;
    m_table.Insert(material->m_id, material);
}

void CMaterials::RemoveMaterial(UINT id) {
    C3DMaterial* material = nullptr;
    if (!m_table.Find(id, material)) return;
    m_table.Remove(id);
    delete material;
}

void CMaterials::RemoveAll() {
    // GetNext moves pos on before the delete; the entries dangle until Free drops them.
    for (UINT pos = GetFirstPosition(); pos != hash_detail::kNoPosition;) delete GetNext(pos);
    m_table.Free();
}

UINT CMaterials::IsMaterialExist(const CString& name) const {
    for (UINT pos = GetFirstPosition(); pos != hash_detail::kNoPosition;) {
        const C3DMaterial* material = GetNext(pos);
        if (material->m_name == name) return material->m_id;
    }
    return kNoID;
}

// Leaves id untouched when nothing matches.
int CMaterials::IsMaterialExist(const C3DMaterial& m, UINT& id) const {
    for (UINT pos = GetFirstPosition(); pos != hash_detail::kNoPosition;) {
        const C3DMaterial* material = GetNext(pos);
        if (material->m_name == m.m_name && material->HasSameParameters(m)) {
            id = material->m_id;
            return 1;
        }
    }
    return 0;
}

void CMaterials::CopyMaterials(const CMaterials& source, UINT flags, const CMaterialIDSet* ids) {
    if (&source == this) {
        // Copying walks the source while it replaces materials: take a snapshot first.
        CMaterials snapshot;
        snapshot.CopyMaterials(*this, 0, nullptr);
        CopyMaterials(snapshot, flags, ids);
        return;
    }
    // Emptying comes before the check for a set, so flags 6 with a null set leave the table empty.
    if (flags & COPY_MATERIALS_EMPTY_FIRST) RemoveAll();
    const bool onlyIDs = (flags & COPY_MATERIALS_ONLY_IDS) != 0;
    if (onlyIDs && !ids) return;
    for (UINT pos = source.GetFirstPosition(); pos != hash_detail::kNoPosition;) {
        const C3DMaterial* original = source.GetNext(pos);
        const UINT id = original->m_id;
        if (onlyIDs && !ids->IsFound(id)) continue;
        C3DMaterial* own = nullptr;
        // Assigning keeps the object's address, so pointers to it stay valid, whereas the
        // replacing path below deletes it.
        if ((flags & COPY_MATERIALS_ASSIGN_EXISTING) && m_table.Find(id, own)) {
            *own = *original;
            continue;
        }
        C3DMaterial* copy = new C3DMaterial;
        *copy = *original;
        copy->m_id = id;
        insertMaterial(copy);
    }
}

void CMaterials::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteCount(m_table.GetCount());
        for (UINT pos = GetFirstPosition(); pos != hash_detail::kNoPosition;) ar.WriteObject(GetNext(pos));
        return;
    }
    // The minimum comes to 67 bytes per material: 2 for the class reference and 65 for the record.
    const DWORD_PTR count = ar.ReadCountChecked(kMinimumArchivedMaterial);
    for (DWORD_PTR i = 0; i < count; ++i) {
        C3DMaterial* material = static_cast<C3DMaterial*>(ar.ReadObject(RUNTIME_CLASS(C3DMaterial)));
        // A list names each material once: a null or a reference to a material already read
        // would be owned twice.
        C3DMaterial* atID = nullptr;
        const bool known = material && ((m_table.Find(material->m_id, atID) && atID == material) ||
                                        std::find(m_displacedOnRead.begin(), m_displacedOnRead.end(), material) !=
                                            m_displacedOnRead.end());
        // Thrown before the table changes; a known material already has its owner, so it is not
        // deleted here.
        if (!material || known) AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
        // Here atID can only be a different material with the same id, and it must be parked
        // before Insert takes over its entry.
        if (atID) m_displacedOnRead.push_back(atID);
        m_table.Insert(material->m_id, material);
    }
}
