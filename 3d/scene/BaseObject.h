#pragma once
// C3DBaseObject: the geometry that a scene node holds, an owned point list, face list and
// channel set with the flags every object kind shares. The geometry algorithms reach an
// object's lists through it (CGeomInfo); archiving, copying, bounding boxes, the geometry
// and channel operations and the derived kinds belong to the scene model around it.
#include "platform/core/Object.h"
#include "platform/core/WinTypes.h"

class C3DPointList;
class C3DFaceList;
class CDependentChannels;

// Object kinds.
enum _OBJECT_KINDOF : UINT {
    OBJECT_KIND_BASE = 0,
    OBJECT_KIND_POLYGON = 1,
    OBJECT_KIND_CURVE = 2,
    OBJECT_KIND_PATCH = 4,
    OBJECT_KIND_GROUP = 8,
};

// Property bits (saved with the object).
enum _OBJECT_PROPERTIES : UINT {
    OBJECT_EMPTY = 0x10,  // no face and no point left
};

class C3DBaseObject : public CObject {
public:
    C3DBaseObject();
    // Takes ownership of both lists.
    C3DBaseObject(C3DPointList* points, C3DFaceList* faces);
    C3DBaseObject(const C3DBaseObject&) = delete;
    C3DBaseObject& operator=(const C3DBaseObject&) = delete;
    // Deletes the point list, the face list and the channel set, in that order.
    ~C3DBaseObject() override;

    _OBJECT_KINDOF GetKindOf() const { return static_cast<_OBJECT_KINDOF>(m_kind); }

    void SetFlag(UINT bits, int on) { m_properties = on ? (m_properties | bits) : (m_properties & ~bits); }
    int IsFlagSet(UINT bits) const { return (m_properties & bits) == bits ? 1 : 0; }
    // 1 when all the given update bits are set.
    int IsInvalidate(UINT bits) const { return (m_updateFlags & bits) == bits ? 1 : 0; }

    // Radians; -1 means the scene's global smoothing angle.
    float GetSmoothAngle() const { return m_smoothAngle; }

    C3DPointList* GetPointList() const { return m_pPointList; }
    C3DFaceList* GetFaceList() const { return m_pFaceList; }
    // Never null on a constructed object.
    CDependentChannels* GetChannels() { return m_pChannels; }
    const CDependentChannels* GetChannels() const { return m_pChannels; }

protected:
    UINT m_kind = OBJECT_KIND_BASE;
    UINT m_properties = 0;
    UINT m_updateFlags = 0x30000;  // both bounding boxes out of date
    float m_smoothAngle = -1.0f;
    C3DFaceList* m_pFaceList = nullptr;
    C3DPointList* m_pPointList = nullptr;
    CDependentChannels* m_pChannels = nullptr;
};
