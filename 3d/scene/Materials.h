#pragma once
// CMaterials: a scene's material table, from the material id that faces and curves carry to
// the material. It owns its materials; id 0 is the default material, made on first demand.
// Table order is the slot order of its hash map, which every walk, copy and save follows.
#include <vector>

#include "3d/scene/Material.h"
#include "platform/core/Object.h"
#include "tools/foundation/HashMap.h"

// Flags of CopyMaterials.
enum _COPY_MATERIALS_FLAGS : UINT {
    COPY_MATERIALS_ASSIGN_EXISTING = 1,  // a material of the same id is assigned, not replaced
    COPY_MATERIALS_EMPTY_FIRST = 2,
    COPY_MATERIALS_ONLY_IDS = 4,         // only the ids of the given set (none without a set)
};

using CMaterialHashMap = CHashMap<UINT, UINT, C3DMaterial*>;
using CMaterialIDSet = CHashTable<UINT>;

class CMaterials : public CObject {
    DECLARE_SERIAL(CMaterials)
public:
    CMaterials() = default;
    CMaterials(const CMaterials&) = delete;
    CMaterials& operator=(const CMaterials&) = delete;
    ~CMaterials() override;

    // Null for an absent id, except id 0, which is made first and so always resolves.
    C3DMaterial* GetMaterial(UINT id);
    // The default material (id 0, named "Default material" when it is made here) takes the
    // parameters and the name of m.
    void SetDefaultMaterial(const C3DMaterial& m);
    // A material of construction values at the id (0xFFFFFFFF: a new id), with a name no
    // other material of the table has. A material already at the id is deleted.
    C3DMaterial* CreateNewMaterial(UINT id);
    void RemoveMaterial(UINT id);
    void RemoveAll();

    int GetCount() const { return static_cast<int>(m_table.GetCount()); }
    // Walk in table order: pos = GetFirstPosition(); while (pos != 0xFFFFFFFF) GetNext(pos).
    UINT GetFirstPosition() const { return m_table.GetFirst(); }
    C3DMaterial* GetNext(UINT& pos) const;

    // The id of the first material in table order with exactly that name; 0xFFFFFFFF if none.
    UINT IsMaterialExist(const CString& name) const;
    // 1 and the id of the first material with m's name and parameters; else 0.
    int IsMaterialExist(const C3DMaterial& m, UINT& id) const;

    // Copies the source's materials, each at its own id (see _COPY_MATERIALS_FLAGS); a
    // material the copy displaces is deleted.
    void CopyMaterials(const CMaterials& source, UINT flags, const CMaterialIDSet* ids);

    // The count, then each material as an archive object. Reading adds to the table; a
    // material displaced by an id read again is deleted. A damaged list raises
    // CArchiveException; the materials read before stay.
    void Serialize(CArchive& ar) override;

private:
    // Puts the material at its id; the one it displaces is deleted.
    void insertMaterial(C3DMaterial* material);

    CMaterialHashMap m_table;
    // Materials displaced while a list was read. The archive still knows them, so they live
    // as long as the table and a later reference to them in the same archive finds an
    // object, which the read then refuses.
    std::vector<C3DMaterial*> m_displacedOnRead;
};
