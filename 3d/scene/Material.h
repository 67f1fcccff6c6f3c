#pragma once
// C3DMaterial: the shading of the faces and curves that carry its id: ambient, diffuse and
// specular colours with their factors, transparency, up to four texture maps, the
// vertex-colour channel it shows and the smooth angle of its point normals.
#include "3d/scene/MaterialMap.h"
#include "platform/core/Object.h"
#include "platform/core/String.h"
#include "platform/core/WinTypes.h"
#include "tools/foundation/RGBColor.h"

// State bits of a material. The high byte tells the 3D view what changed since it last took
// the material into account; the view clears all of it once it has rebuilt.
enum _MATERIAL_FLAGS : UINT {
    MATERIAL_NAME_CHANGED = 0x100,
    MATERIAL_MAP_FILE_CHANGED = 0x200,
    MATERIAL_COLOR_CHANGED = 0x400,
    MATERIAL_CHANGED_MASK = 0xFF00,
};

class C3DMaterial : public CObject {
    DECLARE_SERIAL(C3DMaterial)
public:
    // Construction values; takes the next id of the process-wide counter.
    C3DMaterial();
    C3DMaterial(const C3DMaterial&) = delete;
    // Deletes the maps it holds.
    ~C3DMaterial() override;

    void SetFlags(UINT bits, int on) { m_flags = on ? (m_flags | bits) : (m_flags & ~bits); }
    void SetFlag(_MATERIAL_FLAGS flag, int on) { SetFlags(flag, on); }
    int IsOneFlagSet(UINT bits) const { return (m_flags & bits) != 0 ? 1 : 0; }
    int IsFlagSet(_MATERIAL_FLAGS flag) const { return (m_flags & flag) == flag ? 1 : 0; }

    void SetAmbientColor(const CRGBColor& color) { m_ambientColor = color; }
    void SetDiffuseColor(const CRGBColor& color) { m_diffuseColor = color; }
    void SetSpecularColor(const CRGBColor& color) { m_specularColor = color; }
    const CRGBColor& GetAmbientColor() const { return m_ambientColor; }
    const CRGBColor& GetDiffuseColor() const { return m_diffuseColor; }
    const CRGBColor& GetSpecularColor() const { return m_specularColor; }

    // Red, green and blue / 255 times the colour's factor; alpha / 255 alone.
    void FloatGetAmbientColor(float rgba[4]) const;
    void FloatGetDiffuseColor(float rgba[4]) const;
    // All four / 255: the specular factor is the shininess, not a weight.
    void FloatGetSpecularColor(float rgba[4]) const;

    // Values above 1 are stored as 1; there is no lower bound.
    void SetAmbientFactor(float factor);
    void SetDiffuseFactor(float factor);
    void SetSpecularFactor(float factor);
    void SetTransparencyFactor(float factor);
    float GetAmbientFactor() const { return m_ambientFactor; }
    float GetDiffuseFactor() const { return m_diffuseFactor; }
    float GetSpecularFactor() const { return m_specularFactor; }
    float GetTransparencyFactor() const { return m_transparencyFactor; }

    // Radians; only angles of 0 to 180 degrees are taken.
    void SetSmoothAngle(float angle);
    // The material's own angle, or the global smooth angle while it has none (-1).
    float GetSmoothAngle() const;

    void SetName(const CString& name) { m_name = name; }
    CString GetName() const { return m_name; }

    // The vertex-colour channel to show (0xFFFFFFFF: none) and its weight.
    void SetVertexColor(UINT channelID, float weight) {
        m_vertexColorChannel = channelID;
        m_vertexColorWeight = weight;
    }
    UINT GetVertexColor(float& weight) const {
        weight = m_vertexColorWeight;
        return m_vertexColorChannel;
    }

    UINT GetMaterialID() const { return m_id; }

    CMaterialMap* GetAmbientMaps() const { return m_pAmbientMap; }
    CMaterialMap* GetDiffuseMaps() const { return m_pDiffuseMap; }
    CMaterialMap* GetSpecularMaps() const { return m_pSpecularMap; }
    CMaterialMap* GetTransparencyMaps() const { return m_pTransparencyMap; }
    // Null for an empty slot and for a type outside 1 to 4.
    CMaterialMap* GetMaterialMap(MapType type) const;
    // The map of the slot; a slot that holds one keeps it as it is (the arguments are not
    // applied). Null for a type outside 1 to 4.
    CMaterialMap* AddMaterialMap(const CString& file, UINT channelID, MapType type, MapProjection projection);

    // Factors, colours, maps (compared by content), vertex colour and smooth angle, exactly;
    // flags, name and id are not compared.
    bool HasSameParameters(const C3DMaterial& other) const;
    // The same name and the same parameters.
    bool operator==(const C3DMaterial& other) const;
    // Name and parameters. A source slot that holds a map replaces the own map by a copy of
    // it; an empty source slot leaves the own map. Flags and id stay.
    C3DMaterial& operator=(const C3DMaterial& other);

    // The material record. Reading refuses a stored id of 0xFFFFFFFF and, like a record cut
    // short, raises CArchiveException and leaves the material as it was.
    void Serialize(CArchive& ar) override;

    // Bytes of the shortest material record (an empty narrow name, no maps).
    static constexpr ULONGLONG kMinimumArchiveSize = 4 + 1 + 3 * 12 + 8 + 8 + 4 + 4;

protected:
    // A new id from the counter.
    UINT InitMaterialId();

private:
    friend class CMaterials;

    CMaterialMap*& slotOf(MapType type);

    UINT m_flags = 0;
    CString m_name;
    float m_ambientFactor = 1.0f;
    CRGBColor m_ambientColor{30, 30, 30, 255};
    CMaterialMap* m_pAmbientMap = nullptr;
    float m_diffuseFactor = 1.0f;
    CRGBColor m_diffuseColor{192, 192, 192, 255};
    CMaterialMap* m_pDiffuseMap = nullptr;
    float m_specularFactor = 1.0f;
    CRGBColor m_specularColor{192, 192, 192, 255};
    CMaterialMap* m_pSpecularMap = nullptr;
    float m_transparencyFactor = 0.0f;
    CMaterialMap* m_pTransparencyMap = nullptr;
    float m_vertexColorWeight = 1.0f;
    UINT m_vertexColorChannel = 0xFFFFFFFF;
    float m_smoothAngle = -1.0f;
    UINT m_id = 0;
};
