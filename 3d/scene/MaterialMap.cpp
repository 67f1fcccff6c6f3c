// CMaterialMap: the texture map of a material slot, its names, placement and record. The
// image itself is found and read on first use by the image loading of the map.
#include "3d/scene/MaterialMap.h"

#include "3d/geometry/LibraryText.h"
#include "platform/core/Archive.h"
#include "tools/foundation/FileInfo.h"

IMPLEMENT_DYNAMIC(CMaterialMap, CObject)

namespace {

constexpr UINT kTextUnnamedMaterial = 9309;

// A read map retries its file unless the file was known to hold nothing usable.
UINT loadStateAfterRead(UINT stored) { return stored == MAP_NO_IMAGE ? MAP_NO_IMAGE : MAP_NOT_LOADED; }

}  // namespace

CMaterialMap::CMaterialMap() = default;

CMaterialMap::~CMaterialMap() { ReleaseBitmap(); }

CMaterialMap* CMaterialMap::Create(const CString& file, UINT channelID, MapType type, MapProjection projection) {
    CMaterialMap* map = new CMaterialMap;
    map->m_fileName = file.IsEmpty() ? libraryString(kTextUnnamedMaterial) : file;
    map->m_channelID = channelID;
    map->m_type = type;
    map->m_projection = projection;
    return map;
}

void CMaterialMap::SetFileName(const CString& name, const CString& sceneFolder) {
    ChangeFileName(m_fileName, name, sceneFolder);
}

void CMaterialMap::SetAlphaFileName(const CString& name, const CString& sceneFolder) {
    ChangeFileName(m_alphaFileName, name, sceneFolder);
}

void CMaterialMap::ChangeFileName(CString& field, const CString& name, const CString& sceneFolder) {
    const CString stored = sceneFolder.IsEmpty() ? name : fileMakeRelativePath(sceneFolder, name);
    if (stored == field) return;
    field = stored;
    ReleaseBitmap();
    m_loadState = MAP_NOT_LOADED;
}

// Nothing fills the cache before the image loading of the map exists, which frees it with
// the bitmap library's DeleteBitmap.
void CMaterialMap::ReleaseBitmap() { m_pBitmap = nullptr; }

CMaterialMap& CMaterialMap::operator=(const CMaterialMap& other) {
    if (this == &other) return *this;
    m_fileName = other.m_fileName;
    m_alphaFileName = other.m_alphaFileName;
    m_type = other.m_type;
    m_axis = other.m_axis;
    m_projection = other.m_projection;
    m_matrix = other.m_matrix;
    m_tile = other.m_tile;
    m_flags = other.m_flags;
    m_channelID = other.m_channelID;
    m_loadState = loadStateAfterRead(other.m_loadState);
    ReleaseBitmap();
    return *this;
}

bool CMaterialMap::operator==(const CMaterialMap& other) const {
    return m_type == other.m_type && m_axis == other.m_axis && m_projection == other.m_projection &&
           m_channelID == other.m_channelID && m_fileName == other.m_fileName &&
           m_alphaFileName == other.m_alphaFileName && m_flags == other.m_flags && m_tile == other.m_tile &&
           m_matrix == other.m_matrix;
}

void CMaterialMap::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << m_fileName;
        ar << static_cast<UINT>(m_type) << static_cast<UINT>(m_projection) << static_cast<UINT>(m_axis);
        m_matrix.Serialize(ar);
        // The tile's own serialisation writes its flags and coordinates, never its bag.
        m_tile.Serialize(ar);
        ar << m_loadState << m_channelID;
        return;
    }
    // Everything is read before anything changes, so a damaged record leaves the map whole.
    CString fileName;
    UINT type = 0, projection = 0, axis = 0, loadState = 0, channelID = 0;
    C4x4Matrix matrix(1);
    C3DVector tile;
    ar >> fileName;
    ar >> type >> projection >> axis;
    matrix.Serialize(ar);
    tile.Serialize(ar);
    ar >> loadState >> channelID;

    m_fileName = fileName;
    m_type = static_cast<MapType>(type);
    m_projection = static_cast<MapProjection>(projection);
    m_axis = static_cast<MapAxis>(axis);
    m_matrix = matrix;
    m_tile = tile;
    m_channelID = channelID;
    m_loadState = loadStateAfterRead(loadState);
    ReleaseBitmap();
}
