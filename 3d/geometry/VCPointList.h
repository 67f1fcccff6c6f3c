#pragma once
// Colour points (CVCPoint: one RGBA colour behind the point base) and their list, the value
// list of every vertex-colour channel. A colour point may be shared by several face
// corners; the faces of the channel index it.
#include "3d/geometry/Point.h"
#include "3d/geometry/PointList.h"
#include "tools/foundation/RGBColor.h"

class CArchive;

class CVCPoint : public CPt {
public:
    // Flags 0 and the default colour (black, opaque).
    CVCPoint() = default;
    explicit CVCPoint(const CRGBColor& color) : m_color(color) {}
    // Flags, a copy of the bag, colour.
    CVCPoint(const CVCPoint& other) : CPt(other), m_color(other.m_color) {}
    ~CVCPoint() override = default;

    // Flags uint32, then the colour's four bytes.
    void Serialize(CArchive& ar) override;
    // Each of values 0 to 3 truncated toward zero; its low byte is kept (values outside
    // 0..255 wrap).
    CPt& operator=(const C4DPoint& values) override;
    // Flags, bag and colour (of another kind of point: its generic values).
    CPt& operator=(const CPt& other) override;
    // Red, green, blue, alpha as floats 0 to 255.
    void To4DPoint(C4DPoint& out) const override;
    // Equality of the colours, all four bytes.
    virtual int operator==(const CVCPoint& other) const { return m_color == other.m_color ? 1 : 0; }
    CVCPoint& operator=(const CVCPoint& other);

    // Colour byte i (0 red ... 3 alpha); unchecked.
    BYTE& operator[](int i) { return m_color[i]; }
    BYTE operator[](int i) const { return m_color[i]; }
    BYTE* ValPtr() { return m_color.ValPtr(); }
    CRGBColor& GetColor() { return m_color; }
    const CRGBColor& GetColor() const { return m_color; }
    operator CRGBColor() const { return m_color; }
    void SetColor(const CRGBColor& color) { m_color = color; }

    // Bytes of one archived point: flags and colour.
    static constexpr UINT kArchiveSize = 8;

private:
    CRGBColor m_color;
};

class CVCPointList : public CPointList {
    DECLARE_SERIAL(CVCPointList)
public:
    explicit CVCPointList(int elementSize = sizeof(CVCPoint));
    ~CVCPointList() override;
    using CPointList::operator=;
    CVCPointList& operator=(const CVCPointList& other) {
        CPointList::operator=(other);
        return *this;
    }

    CVCPoint* GetFirst() { return static_cast<CVCPoint*>(CPointList::GetFirst()); }
    CVCPoint* GetNext(CVCPoint* p) { return static_cast<CVCPoint*>(CElementArray::GetNext(p)); }
    CVCPoint* ElementAt(int i) { return static_cast<CVCPoint*>(CPointList::ElementAt(i)); }
    const CVCPoint* ElementAt(int i) const { return static_cast<const CVCPoint*>(CElementArray::ElementAt(i)); }
    CVCPoint* operator[](int i) { return ElementAt(i); }
    const CVCPoint* operator[](int i) const { return ElementAt(i); }

    void ConstructElement(void* element) override;
    void DestructElement(void* element) override;
    void CopyElement(void* target, const void* source) override;
    void SerializeElement(CArchive& ar, void* element) override;

    static constexpr UINT kStoredElementSize = 32;

protected:
    UINT GetStoredElementSize() const override { return kStoredElementSize; }
    UINT GetMinimumRecordSize() const override { return CVCPoint::kArchiveSize; }
};
