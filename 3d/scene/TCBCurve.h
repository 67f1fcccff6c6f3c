#pragma once
// Key curves: the shape of the interpolation around a key, made from four-character class
// ids like the keys. A key carries, copies and archives its curve; no evaluation of the
// scene model consults it yet. The one kind is the tension, continuity and bias curve
// with its ease in and ease out.
#include "platform/core/WinTypes.h"

class CArchive;

// Curve class ids.
enum _KEY_CURVE_CLASS : UINT {
    KEY_CURVE_NONE = 0,
    KEY_CURVE_TCB = 'TCB ',  // 0x54434220
};

class C3DKeyCurve {
public:
    C3DKeyCurve(const C3DKeyCurve&) = delete;
    virtual ~C3DKeyCurve() = default;

    // A new curve of the class the id names: a C3DTCBCurve for 'TCB ', null otherwise.
    static C3DKeyCurve* CreateCurve(UINT curveClassID);
    // A new curve with this curve's values, or null when its class cannot be made.
    C3DKeyCurve* Copy() const;
    UINT GetClassID() const { return m_classID; }

    // Base record: the class id. A key writes its curve's class id itself and then the
    // curve's own record, which for a TCB curve is its values alone.
    virtual void Serialize(CArchive& ar);
    // 1 when the class ids are equal.
    virtual bool operator==(const C3DKeyCurve& other) const;
    // Base: copies nothing and gives 1 when the class ids are equal.
    virtual int operator=(const C3DKeyCurve& other);

protected:
    explicit C3DKeyCurve(UINT classID) : m_classID(classID) {}

private:
    UINT m_classID;
};

class C3DTCBCurve : public C3DKeyCurve {
public:
    C3DTCBCurve() : C3DKeyCurve(KEY_CURVE_TCB) {}
    C3DTCBCurve& operator=(const C3DTCBCurve& other) {
        operator=(static_cast<const C3DKeyCurve&>(other));
        return *this;
    }

    // The five values, f32 each, in field order.
    void Serialize(CArchive& ar) override;
    using C3DKeyCurve::operator==;
    // 0 when the class ids differ; else copies the five values and gives 1.
    int operator=(const C3DKeyCurve& other) override;

    float GetTension() const { return m_tension; }
    float GetContinuity() const { return m_continuity; }
    float GetBias() const { return m_bias; }
    float GetEaseIn() const { return m_easeIn; }
    float GetEaseOut() const { return m_easeOut; }
    void SetTension(float value) { m_tension = value; }
    void SetContinuity(float value) { m_continuity = value; }
    void SetBias(float value) { m_bias = value; }
    void SetEaseIn(float value) { m_easeIn = value; }
    void SetEaseOut(float value) { m_easeOut = value; }

private:
    float m_tension = 0.0f;
    float m_continuity = 0.0f;
    float m_bias = 0.0f;
    float m_easeIn = 25.0f;
    float m_easeOut = 25.0f;
};
