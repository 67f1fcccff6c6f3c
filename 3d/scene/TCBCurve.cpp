// Key curves and their records.
#include "3d/scene/TCBCurve.h"

#include "platform/core/Archive.h"

C3DKeyCurve* C3DKeyCurve::CreateCurve(UINT curveClassID) {
    if (curveClassID == KEY_CURVE_TCB) return new C3DTCBCurve;
    return nullptr;
}

C3DKeyCurve* C3DKeyCurve::Copy() const {
    C3DKeyCurve* copy = CreateCurve(m_classID);
    // The assignment is virtual, so the class of the new curve decides what is copied: a TCB curve
    // takes over its five values, although both sides are seen here as the base class.
    if (copy) *copy = *this;
    return copy;
}

void C3DKeyCurve::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << m_classID;
        return;
    }
    UINT classID = 0;
    ar >> classID;
    m_classID = classID;
}

bool C3DKeyCurve::operator==(const C3DKeyCurve& other) const {
    return m_classID == other.m_classID;
}

int C3DKeyCurve::operator=(const C3DKeyCurve& other) {
    return m_classID == other.m_classID ? 1 : 0;
}

void C3DTCBCurve::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << m_tension << m_continuity << m_bias << m_easeIn << m_easeOut;
        return;
    }
    float values[5];
    // The values carry no tags in the archive, so they are told apart by position alone: this
    // order has to match the storing branch. The class id is not read here, as the base Serialize
    // is not called.
    for (float& value : values) ar >> value;
    m_tension = values[0];
    m_continuity = values[1];
    m_bias = values[2];
    m_easeIn = values[3];
    m_easeOut = values[4];
}

int C3DTCBCurve::operator=(const C3DKeyCurve& other) {
    // Both checks come before the first write, so a refused source leaves this curve unchanged.
    if (GetClassID() != other.GetClassID()) return 0;
    const auto* tcb = dynamic_cast<const C3DTCBCurve*>(&other);
    if (!tcb) return 0;
    m_tension = tcb->m_tension;
    m_continuity = tcb->m_continuity;
    m_bias = tcb->m_bias;
    m_easeIn = tcb->m_easeIn;
    m_easeOut = tcb->m_easeOut;
    return 1;
}
