// The channel operations of an object: cleaning out channels that no longer fit the faces,
// texture channels generated from the projections of material maps (made again by Update
// after every change of the geometry), and the global texture channel that gathers the
// per-material channels into one for the whole object.
#include <memory>
#include <vector>

#include "3d/geometry/AssociationMap.h"
#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/FaceNormalChannel.h"
#include "3d/geometry/Matrix.h"
#include "3d/geometry/PointList.h"
#include "3d/geometry/UVWChannel.h"
#include "3d/scene/BaseObject.h"
#include "3d/scene/MapChannelID.h"
#include "3d/scene/Material.h"
#include "3d/scene/Materials.h"
#include "3d/scene/UVProjection.h"
#include "tools/foundation/HashMap.h"

namespace {

constexpr UINT kNoDataFace = FACE_ANY_INVALID;
constexpr UINT kAllTypes = 0xFFFFFFFFu;
constexpr UINT kGeneratedChannelBits = 0x10020000;

// A channel point named by its channel and its index there.
struct ChannelPt {
    UINT channelID = 0;
    int point = 0;

    UINT GetHashValue() const { return (channelID << 16) + UINT(point); }
    bool operator==(const ChannelPt& other) const { return channelID == other.channelID && point == other.point; }
};

using CMapChannelGroups = CHashExMap<UINT, UINT, CMapChannelID>;

// The map's placement: its translation apart, the rest of its matrix without translation.
struct MapFrame {
    C3DVector translation;
    C4x4Matrix turn{1};

    explicit MapFrame(const CMaterialMap& map) {
        map.GetMatrix(turn);
        turn.GetTranslation(translation);
        turn.NoTranslation();
    }
    // The point in the map's frame: (P - T) turned by the matrix.
    C3DVector Place(const C3DPoint& p) const {
        C3DVector q(p.x - translation.x, p.y - translation.y, p.z - translation.z);
        q *= turn;
        return q;
    }
};

// Whether every corner of the face names one of the points; a face that names others gets
// no texture coordinates.
bool cornersInside(const CFace& face, int pointCount) {
    int n = 0;
    const int* corners = face.GetData(n);
    for (int k = 0; k < n; ++k)
        if (corners[k] < 0 || corners[k] >= pointCount) return false;
    return true;
}

// The ids of the set, in the set's order.
std::vector<UINT> idsOf(const CHashTable<unsigned int>& set) {
    std::vector<UINT> ids;
    ids.reserve(set.GetCount());
    for (UINT pos = set.GetFirst(); pos != hash_detail::kNoPosition;) ids.push_back(set.GetNext(pos));
    return ids;
}

// The texture channel of the map: the object's channel of the map's id, or one made now
// from the map's projection (flagged derived, its id given to the map). 0 when there is
// none; channel ids start at 0, so success travels apart from the id.
int makeMapChannel(C3DBaseObject& object, CMaterialMap* map, UINT& id) {
    id = 0;
    if (!map || (object.GetKindOf() & (OBJECT_KIND_POLYGON | OBJECT_KIND_PATCH)) == 0) return 0;
    CDependentChannels& channels = *object.GetChannels();
    if (channels.GetChannelByID(map->GetChannelID())) {
        id = map->GetChannelID();
        return 1;
    }
    const UINT projection = map->GetProjection();
    C3DFaceList* objectFaces = object.GetFaceList();
    C3DPointList* objectPoints = object.GetPointList();
    if (projection < PROJECTION_PLANAR || projection > PROJECTION_BOX || !objectFaces || !objectPoints) return 0;
    const int faceCount = objectFaces->GetSize();
    const int pointCount = objectPoints->GetSize();
    if (projection == PROJECTION_BOX && 3LL * pointCount > 0x7FFFFFFFLL) return 0;

    const UINT axis = map->GetAxis();
    C3DVector tile;
    map->GetTile(tile);
    const MapFrame frame(*map);

    auto channel = std::make_unique<CUVWChannel>(CChannel::kNewID);
    channel->SetFlag(CHANNEL_DERIVED, 1);
    CUVWFaceList& faces = *channel->GetUVWFaceList();
    CUVWPointList& values = *channel->GetUVWPointList();
    faces.SetSize(*objectFaces, -1);

    if (projection != PROJECTION_BOX) {
        // One texture point per point, the faces' corners unchanged.
        for (int f = 0; f < faceCount; ++f) {
            const C3DFace* face = objectFaces->ElementAt(f);
            if (!cornersInside(*face, pointCount)) {
                faces.ElementAt(f)->SetFlags(FACE_CHANNEL_INVALID, 1);
                continue;
            }
            faces.ElementAt(f)->Corners::Copy(*face);
            if (!face->IsValid()) faces.ElementAt(f)->SetFlags(FACE_CHANNEL_INVALID, 1);
        }
        values.SetSize(pointCount, -1);
        for (int i = 0; i < pointCount; ++i) {
            const C3DVector q = frame.Place(*objectPoints->ElementAt(i));
            CUVWPoint uv;
            if (projection == PROJECTION_PLANAR)
                uv = projectPlanar(q, axis);
            else if (projection == PROJECTION_CYLINDRICAL)
                uv = projectCylindrical(q, axis, tile);
            else
                uv = projectSpherical(q, axis, tile);
            values.ElementAt(i)->SetUV(uv.u, uv.v, uv.w);
        }
    } else {
        // Box: each face takes the planar projection of its normal's axis; faces that meet
        // at a point on one axis share its texture point.
        CFaceNormalChannel* normalChannel = object.GetFaceNormalChannel();
        C3DVectorList* normals = normalChannel ? normalChannel->GetNormalVectorList() : nullptr;
        values.SetSize(pointCount * 3, -1);
        std::vector<int> made(size_t(pointCount) * 3, -1);
        int used = 0;
        for (int f = 0; f < faceCount; ++f) {
            const C3DFace* face = objectFaces->ElementAt(f);
            const C3DVector* normal = normals ? normals->ElementAt(f) : nullptr;
            const UINT faceAxis = boxProjectionAxis(normal ? *normal : C3DVector(0.0f, 0.0f, 0.0f));
            if (!cornersInside(*face, pointCount)) {
                faces.ElementAt(f)->SetFlags(FACE_CHANNEL_INVALID, 1);
                continue;
            }
            faces.ElementAt(f)->Corners::Copy(*face);
            CUVWFace* target = faces.ElementAt(f);
            if (!face->IsValid()) target->SetFlags(FACE_CHANNEL_INVALID, 1);
            int m = 0;
            int* targetCorners = target->GetData(m);
            for (int k = 0; k < m; ++k) {
                int& slot = made[size_t(targetCorners[k]) * 3 + faceAxis];
                if (slot < 0) {
                    slot = used++;
                    const CUVWPoint uv = projectPlanar(frame.Place(*objectPoints->ElementAt(targetCorners[k])), faceAxis);
                    values.ElementAt(slot)->SetUV(uv.u, uv.v, uv.w);
                }
                targetCorners[k] = slot;
            }
        }
        values.SetSize(used, -1);
        values.FreeExtra();
    }

    id = channel->GetChannelID();
    map->SetChannelID(id);
    channels.AddChannel(channel.release());
    // A change of the box kind: the view redraws, no channel is dropped.
    object.Invalidate(OBJECT_CHANGED_BOX, 1);
    return 1;
}

}  // namespace

// ---------------------------------------------------------------- cleaning

void C3DBaseObject::CleanChannels(UINT types, int keepMode) {
    const int faceCount = GetFaceNbr();
    std::vector<CChannel*> doomed;
    for (int c = 0; c < m_pChannels->GetCount(); ++c) {
        CChannel* channel = m_pChannels->GetChannelByIndex(c);
        const CFaceList* faces = channel->GetFaceList();
        bool remove = channel->IsFlagSet(CHANNEL_OUT_OF_DATE) != 0;
        if (types != kAllTypes) {
            const bool inTypes = (channel->GetType() & types) != 0;
            remove = remove || (keepMode ? !inTypes : inTypes);
        }
        if (faces)
            remove = remove || !m_pFaceList || faces->GetSize() != faceCount ||
                     faces->GetNumberOfFaces(kNoDataFace, 1) == faces->GetSize();
        else if (!channel->GetPointList())
            remove = true;
        if (remove) doomed.push_back(channel);
    }
    for (CChannel* channel : doomed) m_pChannels->RemoveChannel(channel);
    m_updateFlags |= OBJECT_VIEW_OUT_OF_DATE;
}

// ---------------------------------------------------------------- generated texture channels

UINT C3DBaseObject::CreateUVWChannel(CMaterialMap* map) {
    UINT id = 0;
    return makeMapChannel(*this, map, id) ? id : 0;
}

int C3DBaseObject::GenerateUVW(CMaterials* materials, int keep) {
    CHashTable<unsigned int>* used = GetMaterialsHash();
    if (!used || used->GetCount() == 0 || !materials) return 0;
    // The ids first: generating a channel must not walk a set that may be rebuilt.
    const std::vector<UINT> ids = idsOf(*used);

    int kept = 0;
    for (UINT materialID : ids) {
        const C3DMaterial* material = materials->GetMaterial(materialID);
        CMaterialMap* map = material ? material->GetDiffuseMaps() : nullptr;
        if (!map || map->GetProjection() == PROJECTION_NONE || map->GetProjection() == PROJECTION_CHANNEL) continue;
        // Channel ids start at 0, so success travels apart from the id.
        UINT id = 0;
        if (!makeMapChannel(*this, map, id)) continue;
        CChannel* channel = m_pChannels->GetChannelByID(id, CHANNEL_UVW);
        if (!channel) continue;
        if (keep) {
            channel->SetFlag(CHANNEL_DERIVED, 0);
            map->SetProjection(PROJECTION_CHANNEL);
            kept = 1;
        }
        m_updateFlags |= kGeneratedChannelBits;
    }
    return kept;
}

void C3DBaseObject::Update(CMaterials* materials, UINT /*flags*/) {
    if (!IsInvalidate(OBJECT_GENERATED_CHANNELS_OUT_OF_DATE)) return;
    GenerateUVW(materials, 0);
    m_updateFlags &= ~UINT(OBJECT_GENERATED_CHANNELS_OUT_OF_DATE);
}

// ---------------------------------------------------------------- global texture channel

CChannel* C3DBaseObject::MakeGlobalChannel(CHashTable<CMapChannelID>*& pairs, _Channel3DType type) {
    if (!pairs || pairs->GetCount() == 0 || !m_pFaceList) return nullptr;
    std::unique_ptr<CChannel> channel(CChannel::Create(type));
    CFaceList* faces = channel ? channel->GetFaceList() : nullptr;
    CPointList* values = channel ? channel->GetPointList() : nullptr;
    if (!faces || !values) return nullptr;

    // The channel of each material: the first pair of the set's order that names it.
    CHashMap<UINT, UINT, UINT> channelOfMaterial;
    for (UINT pos = pairs->GetFirst(); pos != hash_detail::kNoPosition;) {
        const CMapChannelID& pair = pairs->GetNext(pos);
        UINT known = 0;
        if (!channelOfMaterial.Find(pair.materialID, known)) channelOfMaterial.Insert(pair.materialID, pair.channelID);
    }

    faces->SetSizeAndFlags(*m_pFaceList, kNoDataFace);
    values->SetSize(GetPointNbr(), -1);
    int used = 0;
    CHashMap<ChannelPt, const ChannelPt&, int> madeFor;
    const int faceCount = m_pFaceList->GetSize();
    for (int f = 0; f < faceCount; ++f) {
        UINT sourceID = 0;
        if (!channelOfMaterial.Find(m_pFaceList->ElementAt(f)->GetMaterialID(), sourceID)) continue;
        CFaceList* sourceFaces = nullptr;
        CPointList* sourceValues = nullptr;
        const CChannel* source = m_pChannels->GetChannelByID(sourceID, sourceFaces, sourceValues);
        // Only values of the channel's own kind can be copied into it.
        if (!source || source->GetType() != UINT(type) || !sourceFaces || !sourceValues) continue;
        const CFace* sourceFace = sourceFaces->ElementAt(f);
        if (!sourceFace || !sourceFace->IsValid()) continue;
        if (!cornersInside(*sourceFace, sourceValues->GetSize())) continue;
        int n = 0;
        const int* corners = sourceFace->GetData(n);

        faces->ElementAt(f)->SetSize(n);
        CFace* target = faces->ElementAt(f);
        if (n >= 3) target->SetFlags(kNoDataFace, 0);
        int m = 0;
        int* targetCorners = target->GetData(m);
        for (int k = 0; k < m; ++k) {
            const ChannelPt key{sourceID, corners[k]};
            int point = 0;
            if (!madeFor.Find(key, point)) {
                point = used++;
                if (point >= values->GetSize()) values->SetSize(2 * point + 1, -1);
                *static_cast<CPt*>(values->ElementAt(point)) = *static_cast<const CPt*>(sourceValues->ElementAt(corners[k]));
                madeFor.Insert(key, point);
            }
            targetCorners[k] = point;
        }
    }
    values->SetSize(used, -1);
    values->FreeExtra();
    return channel.release();
}

int C3DBaseObject::GlobalizeChannels(CMaterials* materials, int removeSources) {
    CHashTable<unsigned int>* used = GetMaterialsHash();
    if (!used || used->GetCount() == 0 || !m_pFaceList || IsFlagSet(OBJECT_EMPTY) || !materials) return 0;
    const CChannel* global = m_pChannels->GetChannelByID(m_globalUVWChannel);
    if (global && !global->IsFlagSet(CHANNEL_OUT_OF_DATE)) return 0;
    const std::vector<UINT> ids = idsOf(*used);

    CMapChannelGroups groups;
    for (UINT materialID : ids) {
        const C3DMaterial* material = materials->GetMaterial(materialID);
        const CMaterialMap* map = material ? material->GetDiffuseMaps() : nullptr;
        if (!map || map->GetChannelID() == 0xFFFFFFFFu) continue;
        groups.Add(UINT(map->GetType()), CMapChannelID{map->GetChannelID(), material->GetMaterialID()});
    }

    CHashTable<CMapChannelID>* diffuse = nullptr;
    groups.Find(UINT(DIFFUSE_MAP), diffuse);
    CChannel* channel = MakeGlobalChannel(diffuse, CHANNEL_UVW);
    if (!channel) return 0;
    if (removeSources)
        for (UINT pos = diffuse->GetFirst(); pos != hash_detail::kNoPosition;) m_pChannels->RemoveChannelByID(diffuse->GetNext(pos).channelID);
    m_pChannels->AddChannel(channel);
    m_globalUVWChannel = channel->GetChannelID();
    m_updateFlags |= OBJECT_VIEW_OUT_OF_DATE;
    return 1;
}
