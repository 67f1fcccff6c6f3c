// The curve: a polyline with the id of the material it is drawn in.
#include "3d/scene/Curve.h"

IMPLEMENT_SERIAL(C3DCurve, C3DBaseObject, 1)

C3DCurve::C3DCurve() { m_kind = OBJECT_KIND_CURVE; }

C3DCurve::~C3DCurve() = default;

void C3DCurve::Serialize(CArchive& ar) {
    C3DBaseObject::Serialize(ar);
    if (ar.IsStoring())
        ar << m_materialID;
    else
        ar >> m_materialID;
}
