#pragma once
// CMaterialMap: one texture map of a material: its image file and optional alpha image, the
// texture channel it uses or the projection that generates one, its placement matrix and
// tiling, and the cache of its image with the state of the last attempt to load it.
#include "3d/geometry/Matrix.h"
#include "3d/geometry/Point3D.h"
#include "platform/core/Object.h"
#include "platform/core/String.h"
#include "platform/core/WinTypes.h"

class Bitmap;

// The material slot a map fills.
enum MapType : UINT {
    MAP_TYPE_NONE = 0,
    DIFFUSE_MAP = 1,
    AMBIENT_MAP = 2,
    SPECULAR_MAP = 3,
    TRANSPARENCY_MAP = 4,
};

// How the map finds its texture coordinates: 0 and 1 use an existing channel; 2 to 5 have
// the channel operations generate one.
enum MapProjection : UINT {
    PROJECTION_NONE = 0,
    PROJECTION_CHANNEL = 1,
    PROJECTION_PLANAR = 2,
    PROJECTION_CYLINDRICAL = 3,
    PROJECTION_SPHERICAL = 4,
    PROJECTION_BOX = 5,
};

// Axis of a generated projection.
enum MapAxis : UINT {
    MAP_AXIS_X = 0,
    MAP_AXIS_Y = 1,
    MAP_AXIS_Z = 2,
};

// Free property bits of a map; the system itself sets none of them.
enum MAP_PROPERTIES : UINT {
    MAP_PROPERTY_NONE = 0,
};

// Where the loading of the map's image stands.
enum _MAP_LOAD_STATE : UINT {
    MAP_NOT_LOADED = 0,     // not tried yet
    MAP_LOADED = 1,         // image cached
    MAP_NO_IMAGE = 2,       // the colour file was read but held no usable image
    MAP_NOT_FOUND = 3,      // the colour file was not found or could not be read
};

class CMaterialMap : public CObject {
    DECLARE_DYNAMIC(CMaterialMap)
public:
    CMaterialMap();
    CMaterialMap(const CMaterialMap&) = delete;
    ~CMaterialMap() override;

    // A new map owned by the caller; an empty file name becomes "Unnamed material".
    static CMaterialMap* Create(const CString& file, UINT channelID, MapType type, MapProjection projection);

    // With a scene folder (the folder of the scene file), a name inside it is stored
    // relative to it. Only a name that differs from the stored one drops the cached image
    // and the load state.
    void SetFileName(const CString& name, const CString& sceneFolder = CString());
    void SetAlphaFileName(const CString& name, const CString& sceneFolder = CString());
    void GetFileName(CString& name) const { name = m_fileName; }
    void GetAlphaFileName(CString& name) const { name = m_alphaFileName; }

    UINT GetChannelID() const { return m_channelID; }
    void SetChannelID(UINT id) { m_channelID = id; }
    MapType GetType() const { return m_type; }
    void SetType(MapType type) { m_type = type; }
    MapProjection GetProjection() const { return m_projection; }
    void SetProjection(MapProjection projection) { m_projection = projection; }
    MapAxis GetAxis() const { return m_axis; }
    void SetAxis(MapAxis axis) { m_axis = axis; }

    // The sixteen values of the placement matrix, row after row.
    float* GetMatrixValues() { return m_matrix.m; }
    const float* GetMatrixValues() const { return m_matrix.m; }
    void GetMatrix(C4x4Matrix& matrix) const { matrix = m_matrix; }
    void SetMatrix(const C4x4Matrix& matrix) { m_matrix = matrix; }
    void InitMatrix() { m_matrix.Init(); }
    // Multiplies the matrix by a scale.
    void SetScale(const C3DVector& scale) { m_matrix.Scale(scale); }
    // Replaces the translation; the rest of the matrix stays.
    void SetTranslation(const C3DVector& translation) { m_matrix.InitTranslation(translation); }
    // Multiplies the matrix by the rotations of heading x, pitch y and bank z.
    void SetRotation(const C3DVector& hpb) { m_matrix.SetHPBAngles(hpb.x, hpb.y, hpb.z); }
    void GetScale(C3DVector& scale) const { m_matrix.GetScale(scale); }
    void GetTranslation(C3DVector& translation) const { m_matrix.GetTranslation(translation); }
    void GetRotation(C3DVector& hpb) const { m_matrix.GetHPBAngles(hpb.x, hpb.y, hpb.z); }

    // Tiling factors along x, y and z; the copies take the vector's flags and bag too.
    void SetTile(const C3DVector& tile) { m_tile = tile; }
    void GetTile(C3DVector& tile) const { tile = m_tile; }

    void SetFlag(UINT bits, int on) { m_flags = on ? (m_flags | bits) : (m_flags & ~bits); }
    int IsFlagSet(UINT bits) const { return (m_flags & bits) == bits ? 1 : 0; }

    UINT GetLoadState() const { return m_loadState; }
    // The cached image; null until the image loading fills it.
    Bitmap* GetCachedBitmap() const { return m_pBitmap; }

    // Everything but the cache: a copy loads its own image, except that a source known to
    // hold no usable image passes that knowledge on.
    CMaterialMap& operator=(const CMaterialMap& other);
    // Load state and image are not compared.
    bool operator==(const CMaterialMap& other) const;
    bool operator!=(const CMaterialMap& other) const { return !(*this == other); }

    // The map record: file name, type, projection, axis, matrix, tile, load state, channel
    // id. A record cut short or damaged raises CArchiveException and leaves the map as it was.
    void Serialize(CArchive& ar) override;

    // Bytes of the shortest map record (an empty narrow file name).
    static constexpr ULONGLONG kMinimumArchiveSize = 1 + 3 * 4 + 16 * 4 + 16 + 4 + 4;

protected:
    void ChangeFileName(CString& field, const CString& name, const CString& sceneFolder);
    void ReleaseBitmap();

    CString m_fileName;
    CString m_alphaFileName;
    UINT m_channelID = 0xFFFFFFFF;
    MapType m_type = MAP_TYPE_NONE;
    MapProjection m_projection = PROJECTION_NONE;
    MapAxis m_axis = MAP_AXIS_X;
    Bitmap* m_pBitmap = nullptr;
    UINT m_flags = 0;
    C4x4Matrix m_matrix{1};
    C3DVector m_tile{1.0f, 1.0f, 1.0f};
    UINT m_loadState = MAP_NOT_LOADED;
};
