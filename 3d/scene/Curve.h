#pragma once
// C3DCurve: a polyline (kind 2), its vertices in drawing order in the point list, drawn in
// the diffuse colour of the material whose id it holds. It has no normals.
#include "3d/scene/BaseObject.h"

class C3DCurve : public C3DBaseObject {
    DECLARE_SERIAL(C3DCurve)
public:
    C3DCurve();
    ~C3DCurve() override;

    // Changes no update bit.
    void SetMaterialID(UINT id) { m_materialID = id; }
    UINT GetMaterialID() const { return m_materialID; }

    // The object record followed by the material id.
    void Serialize(CArchive& ar) override;

private:
    UINT m_materialID = 0;
};
