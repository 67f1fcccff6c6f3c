// C3DMaterial: colours, factors, maps and the material record, and the process-wide
// counter that hands out material ids.
#include "3d/scene/Material.h"

#include <memory>

#include "3d/scene/SceneData.h"
#include "platform/core/Archive.h"
#include "platform/core/Exceptions.h"

// Each material owns up to four optional maps, which the destructor, assignment and loading free
// or replace slot by slot. Ids come from one shared counter: the constructor and InitMaterialId
// take the next one, and loading pushes the counter past the id it read. Comparison and assignment
// deal with the content and leave id and m_flags out. Storing and loading have to walk the record
// in the same order.
IMPLEMENT_SERIAL(C3DMaterial, CObject, 1)

namespace {

constexpr UINT kNoID = 0xFFFFFFFF;
constexpr float kPi = 3.1415927f;

// The next id to hand out. 0 belongs to every table's default material and 0xFFFFFFFF
// means "none", so the counter never gives either.
UINT gNextMaterialID = 1;

// The test runs before an id is given: after 0xFFFFFFFE the counter stands at "none", and the next
// call starts again from 1.
UINT takeMaterialID() {
    if (gNextMaterialID == 0 || gNextMaterialID == kNoID) gNextMaterialID = 1;
    return gNextMaterialID++;
}

// Ids made after a read never collide with the read ones.
void raiseMaterialIDPast(UINT id) {
    // With the counter at 3, a read id of 7 moves it to 8 and an id of 2 leaves it. An id of
    // 0xFFFFFFFF would wrap it to 0; Serialize refuses that one beforehand.
    if (id >= gNextMaterialID) gNextMaterialID = id + 1;
}

// Limits the upper end only: 1.5 becomes 1, while -0.2 stays as it is.
float clampedFactor(float factor) { return factor > 1.0f ? 1.0f : factor; }

bool sameMap(const CMaterialMap* a, const CMaterialMap* b) {
    // With a null on either side the pointers are equal only if both are null; two maps are
    // compared by content.
    if (!a || !b) return a == b;
    return *a == *b;
}

// A source slot that holds a map replaces the own one by a copy; an empty one changes nothing.
void copyMapInto(CMaterialMap*& own, const CMaterialMap* source) {
    if (!source) return;
    auto copy = std::make_unique<CMaterialMap>();
    *copy = *source;
    // The old map goes only once the copy is complete, so a failure while copying leaves the slot
    // as it was.
    delete own;
    own = copy.release();
}

void storeMap(CArchive& ar, CMaterialMap* map) {
    ar << static_cast<UINT>(map ? 1 : 0);
    if (map) map->Serialize(ar);
}

std::unique_ptr<CMaterialMap> loadMap(CArchive& ar) {
    UINT present = 0;
    ar >> present;
    // Any value but 0 means that a map record follows. The null returned for 0 later makes
    // replaceMap empty the slot.
    if (!present) return nullptr;
    auto map = std::make_unique<CMaterialMap>();
    map->Serialize(ar);
    return map;
}

// Unlike copyMapInto, a null clears the slot, so a loaded material ends up with exactly the maps
// of its record.
void replaceMap(CMaterialMap*& own, std::unique_ptr<CMaterialMap> loaded) {
    delete own;
    own = loaded.release();
}

}  // namespace

C3DMaterial::C3DMaterial() : m_id(takeMaterialID()) {}

C3DMaterial::~C3DMaterial() {
    delete m_pAmbientMap;
    delete m_pDiffuseMap;
    delete m_pSpecularMap;
    delete m_pTransparencyMap;
}

// The former id is not given back to the counter.
UINT C3DMaterial::InitMaterialId() {
    m_id = takeMaterialID();
    return m_id;
}

void C3DMaterial::FloatGetAmbientColor(float rgba[4]) const {
    // The factor scales red, green and blue but not alpha: a component of 51 with factor 0.5 gives
    // 51 / 255 * 0.5 = 0.1.
    for (int i = 0; i < 3; ++i) rgba[i] = m_ambientColor[i] / 255.0f * m_ambientFactor;
    rgba[3] = m_ambientColor[3] / 255.0f;
}

void C3DMaterial::FloatGetDiffuseColor(float rgba[4]) const {
    for (int i = 0; i < 3; ++i) rgba[i] = m_diffuseColor[i] / 255.0f * m_diffuseFactor;
    rgba[3] = m_diffuseColor[3] / 255.0f;
}

void C3DMaterial::FloatGetSpecularColor(float rgba[4]) const {
    // m_specularFactor is not applied here, unlike the factors of the ambient and diffuse colours.
    for (int i = 0; i < 4; ++i) rgba[i] = m_specularColor[i] / 255.0f;
}

void C3DMaterial::SetAmbientFactor(float factor) { m_ambientFactor = clampedFactor(factor); }
void C3DMaterial::SetDiffuseFactor(float factor) { m_diffuseFactor = clampedFactor(factor); }
void C3DMaterial::SetSpecularFactor(float factor) { m_specularFactor = clampedFactor(factor); }
void C3DMaterial::SetTransparencyFactor(float factor) { m_transparencyFactor = clampedFactor(factor); }

void C3DMaterial::SetSmoothAngle(float angle) {
    // The angle is in radians and turned into degrees for the range test alone. 3.5 is about 200.5
    // degrees and is ignored, so the former angle stays. The marker -1 fails the test too and
    // cannot be set this way.
    const float degrees = angle * 180.0f / kPi;
    if (degrees >= 0.0f && degrees <= 180.0f) m_smoothAngle = angle;
}

// Exactly -1 means that the material has no angle of its own and follows the global one at the
// time of the call.
float C3DMaterial::GetSmoothAngle() const { return m_smoothAngle == -1.0f ? GlobalSceneData.smoothAngle : m_smoothAngle; }

// Returns the member pointer by reference, so that AddMaterialMap can fill the slot itself. Types
// without a case fall to the diffuse slot, hence the range check there before the call.
CMaterialMap*& C3DMaterial::slotOf(MapType type) {
    switch (type) {
        case AMBIENT_MAP: return m_pAmbientMap;
        case SPECULAR_MAP: return m_pSpecularMap;
        case TRANSPARENCY_MAP: return m_pTransparencyMap;
        default: return m_pDiffuseMap;
    }
}

// Unlike slotOf, a type without a slot gives null. The material goes on owning the map.
CMaterialMap* C3DMaterial::GetMaterialMap(MapType type) const {
    switch (type) {
        case DIFFUSE_MAP: return m_pDiffuseMap;
        case AMBIENT_MAP: return m_pAmbientMap;
        case SPECULAR_MAP: return m_pSpecularMap;
        case TRANSPARENCY_MAP: return m_pTransparencyMap;
        default: return nullptr;
    }
}

CMaterialMap* C3DMaterial::AddMaterialMap(const CString& file, UINT channelID, MapType type,
                                          MapProjection projection) {
    if (type < DIFFUSE_MAP || type > TRANSPARENCY_MAP) return nullptr;
    CMaterialMap*& slot = slotOf(type);
    // A map already in the slot is kept and returned; file, channel and projection are then
    // ignored.
    if (!slot) slot = CMaterialMap::Create(file, channelID, type, projection);
    return slot;
}

// Floats are compared exactly and maps by content. The smooth angle is compared as stored, so a
// material that follows the global angle differs from one set to the same angle. Name, id and
// flags do not count.
bool C3DMaterial::HasSameParameters(const C3DMaterial& other) const {
    return m_ambientFactor == other.m_ambientFactor && m_ambientColor == other.m_ambientColor &&
           sameMap(m_pAmbientMap, other.m_pAmbientMap) && m_diffuseFactor == other.m_diffuseFactor &&
           m_diffuseColor == other.m_diffuseColor && sameMap(m_pDiffuseMap, other.m_pDiffuseMap) &&
           m_specularFactor == other.m_specularFactor && m_specularColor == other.m_specularColor &&
           sameMap(m_pSpecularMap, other.m_pSpecularMap) && m_transparencyFactor == other.m_transparencyFactor &&
           sameMap(m_pTransparencyMap, other.m_pTransparencyMap) &&
           m_vertexColorWeight == other.m_vertexColorWeight && m_vertexColorChannel == other.m_vertexColorChannel &&
           m_smoothAngle == other.m_smoothAngle;
}

bool C3DMaterial::operator==(const C3DMaterial& other) const {
    return m_name == other.m_name && HasSameParameters(other);
}

// The target keeps its own id and flags. It also keeps a map where the source has none, and then
// the two do not compare equal.
C3DMaterial& C3DMaterial::operator=(const C3DMaterial& other) {
    if (this == &other) return *this;
    m_name = other.m_name;
    m_ambientColor = other.m_ambientColor;
    m_ambientFactor = other.m_ambientFactor;
    copyMapInto(m_pAmbientMap, other.m_pAmbientMap);
    m_diffuseColor = other.m_diffuseColor;
    m_diffuseFactor = other.m_diffuseFactor;
    copyMapInto(m_pDiffuseMap, other.m_pDiffuseMap);
    m_specularColor = other.m_specularColor;
    m_specularFactor = other.m_specularFactor;
    copyMapInto(m_pSpecularMap, other.m_pSpecularMap);
    m_transparencyFactor = other.m_transparencyFactor;
    copyMapInto(m_pTransparencyMap, other.m_pTransparencyMap);
    m_vertexColorWeight = other.m_vertexColorWeight;
    m_vertexColorChannel = other.m_vertexColorChannel;
    m_smoothAngle = other.m_smoothAngle;
    return *this;
}

void C3DMaterial::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << m_flags << m_name;
        ar << m_ambientFactor;
        m_ambientColor.Serialize(ar);
        storeMap(ar, m_pAmbientMap);
        ar << m_diffuseFactor;
        m_diffuseColor.Serialize(ar);
        storeMap(ar, m_pDiffuseMap);
        ar << m_specularFactor;
        m_specularColor.Serialize(ar);
        storeMap(ar, m_pSpecularMap);
        ar << m_transparencyFactor;
        storeMap(ar, m_pTransparencyMap);
        ar << m_vertexColorWeight << m_vertexColorChannel;
        ar << m_smoothAngle;
        ar << m_id;
        return;
    }

    // The whole record is read before the material changes.
    UINT flags = 0, vertexColorChannel = 0, id = 0;
    CString name;
    float ambientFactor = 0, diffuseFactor = 0, specularFactor = 0, transparencyFactor = 0;
    float vertexColorWeight = 0, smoothAngle = 0;
    CRGBColor ambientColor, diffuseColor, specularColor;
    ar >> flags >> name;
    ar >> ambientFactor;
    ambientColor.Serialize(ar);
    // Held by a unique_ptr, so the maps read so far are freed if a later read throws.
    std::unique_ptr<CMaterialMap> ambientMap = loadMap(ar);
    ar >> diffuseFactor;
    diffuseColor.Serialize(ar);
    std::unique_ptr<CMaterialMap> diffuseMap = loadMap(ar);
    ar >> specularFactor;
    specularColor.Serialize(ar);
    std::unique_ptr<CMaterialMap> specularMap = loadMap(ar);
    ar >> transparencyFactor;
    std::unique_ptr<CMaterialMap> transparencyMap = loadMap(ar);
    ar >> vertexColorWeight >> vertexColorChannel;
    ar >> smoothAngle;
    ar >> id;
    // The counter would wrap onto the default material's id.
    if (id == kNoID) AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);

    // Nothing is read from the archive from here on; the values and the ownership of the maps move
    // into the material.
    m_flags = flags;
    m_name = name;
    m_ambientFactor = ambientFactor;
    m_ambientColor = ambientColor;
    replaceMap(m_pAmbientMap, std::move(ambientMap));
    m_diffuseFactor = diffuseFactor;
    m_diffuseColor = diffuseColor;
    replaceMap(m_pDiffuseMap, std::move(diffuseMap));
    m_specularFactor = specularFactor;
    m_specularColor = specularColor;
    replaceMap(m_pSpecularMap, std::move(specularMap));
    m_transparencyFactor = transparencyFactor;
    replaceMap(m_pTransparencyMap, std::move(transparencyMap));
    m_vertexColorWeight = vertexColorWeight;
    m_vertexColorChannel = vertexColorChannel;
    m_smoothAngle = smoothAngle;
    m_id = id;
    // If the constructor took 5 and the record says 20, the counter goes to 21; if it says 2, the
    // counter stays where it was.
    raiseMaterialIDPast(id);
}
