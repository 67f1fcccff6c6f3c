// Welding of close points and its reverse, the split of points along attribute seams.
//
// The weld groups points through the proximity grid (WeldGrid.cpp), marks the seams of the
// channels the caller protects on copies of them, and joins every unprotected member into
// its seed. The join is handed the object's own channels, so that their faces lose the
// same corners as the object's faces and the cleaning that follows removes the same faces
// from them: the channels stay parallel to the faces.
//
// DisconnectBorderFaces gives every group of faces that agree on their channel values at a
// seam point a point of its own.
#include <memory>
#include <vector>

#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/GeomInfo.h"
#include "3d/geometry/PointList.h"
#include "3d/geometry/ProximityGrid.h"
#include "3d/geometry/UserNormalChannel.h"
#include "3d/geometry/UVWChannel.h"
#include "3d/geometry/VCChannel.h"
#include "3d/scene/BaseObject.h"
#include "3d/geometry/LibraryText.h"
#include "3d/scene/WeldGrid.h"
#include "tools/foundation/HashMap.h"
#include "tools/foundation/Progress.h"

namespace {

constexpr UINT kTextMergingPoints = 9174;
constexpr UINT kTextMerging = 9175;

constexpr UINT kSeamFlags = POINT_UV_SEAM | POINT_VC_FRONTIER | POINT_NORMAL_BREAK;
// Channels whose seams protect points and split them: texture, colour, specified normals.
constexpr UINT kSeamChannelTypes = CHANNEL_UVW | CHANNEL_VC | CHANNEL_SPEC_NORMAL;
// 10 degrees: the normal break of the seams.
constexpr float kNormalBreakAngle = 0.17453294f;
// Points between two reports of the grouping pass.
constexpr int kProgressPeriod = 100;

// Marks the seams of the channels on the points of the bundle (they were cleared before).
void markSeams(CGeomInfo& info, const CDependentChannels& channels, UINT types) {
    for (int c = 0; c < channels.GetCount(); ++c) {
        CChannel* channel = channels.GetChannelByIndex(c);
        if (channel->IsFlagSet(CHANNEL_OUT_OF_DATE)) continue;
        if ((types & CHANNEL_UVW) && channel->GetType() == CHANNEL_UVW && channel->IsKindOf(RUNTIME_CLASS(CUVWChannel)))
            static_cast<CUVWChannel*>(channel)->InitShareUVFlag(&info, 0.0f, 0);
        else if ((types & CHANNEL_VC) && channel->GetType() == CHANNEL_VC && channel->IsKindOf(RUNTIME_CLASS(CVCChannel)))
            static_cast<CVCChannel*>(channel)->InitVCFrontierFlag(&info, 0, 0);
    }
    if (types & CHANNEL_SPEC_NORMAL)
        if (CSpecNormalChannel* normals = channels.GetSpecNormalChannel())
            normals->InitNormalBreakFlag(&info, kNormalBreakAngle, 0);
}

// A channel value compared as the weld's seams compare it: the component count and every
// component as a 32-bit pattern.
struct ChannelValue {
    int count = 0;
    UINT bits[4] = {0, 0, 0, 0};

    UINT GetHashValue() const { return UINT(count) + bits[0] + bits[1] + bits[2] + bits[3]; }
    bool operator==(const ChannelValue& other) const {
        return count == other.count && bits[0] == other.bits[0] && bits[1] == other.bits[1] &&
               bits[2] == other.bits[2] && bits[3] == other.bits[3];
    }
};

// The value of a group of faces: the point the group's faces use so far, and the value of
// one channel at the seam point.
struct GroupValue {
    int point = 0;
    ChannelValue value;

    UINT GetHashValue() const { return (UINT(point) << 4) + value.GetHashValue(); }
    bool operator==(const GroupValue& other) const { return point == other.point && value == other.value; }
};

// The value of the channel at the corner of face f that holds point p: the channel point
// at that corner of the channel face (its first corner when it has fewer), or four zeros
// when the channel face has no data or names no value of the channel.
ChannelValue cornerValue(const CChannel& channel, const C3DFace& face, int f, int p) {
    ChannelValue value;
    value.count = 4;
    CFaceList* faces = channel.GetFaceList();
    CPointList* values = channel.GetPointList();
    const CFace* channelFace = faces ? faces->ElementAt(f) : nullptr;
    if (!channelFace || !values || !channelFace->IsValid() || channelFace->GetSize() == 0) return value;
    int corner = face.IsFacePoint(p);
    if (corner < 0 || corner >= channelFace->GetSize()) corner = 0;
    const int index = channelFace->GetAt(corner);
    const CPt* point = static_cast<const CPt*>(values->ElementAt(index));
    if (!point) return value;
    C4DPoint components;
    point->To4DPoint(components);
    value.count = components.GetCount() < 4 ? components.GetCount() : 4;
    for (int k = 0; k < value.count; ++k) {
        const float component = components[k];
        static_assert(sizeof(component) == sizeof(UINT));
        __builtin_memcpy(&value.bits[k], &component, sizeof(UINT));
    }
    return value;
}

// Empties a working table between two seam points; one that a large fan made large goes
// back to its first size, so that emptying stays cheap for the points after it.
template <typename TABLE>
void resetTable(TABLE& table) {
    if (table.GetHashTableSize() > 1024)
        table.Free();
    else if (table.GetCount())
        table.Clear();
}

}  // namespace

// ---------------------------------------------------------------- welding

int C3DBaseObject::Weld3DPoints(float distance, int& removedPoints, int& removedFaces, UINT channelTypes) {
    removedPoints = 0;
    removedFaces = 0;
    if (!m_pPointList || !m_pFaceList || m_pPointList->GetSize() == 0) return 0;
    const int formerPoints = m_pPointList->GetSize();
    const int formerFaces = m_pFaceList->GetSize();

    ProcessProgressInfo progress;
    progress.title = libraryString(kTextMerging);
    progress.message = libraryString(kTextMergingPoints);
    progress.position = 0;
    progress.maximum = 100;
    progressCallCallback(PROGRESS_TITLE | PROGRESS_MESSAGE, progress);
    progress.maximum = formerPoints;
    progress.position = 0;
    progressCallCallback(PROGRESS_RANGE, progress);

    // Grouping. The reports skip the points 0, 100, 200 and so on.
    bool cancelled = false;
    std::unique_ptr<CIntCoordMap> grid(m_pPointList->InitIntCoordMap(distance));
    if (!grid) return 0;
    CWeldGrouping groups(*m_pPointList, *grid);
    for (int i = 0; i < formerPoints; ++i) {
        if (i % kProgressPeriod != 0) {
            progress.position = i;
            progressCallCallback(PROGRESS_POSITION, progress);
            if (progressCallCallback(PROGRESS_ASK_CANCEL | PROGRESS_POSITION, progress)) {
                cancelled = true;
                break;
            }
        }
        groups.GroupFrom(i);
    }
    grid.reset();
    if (cancelled || groups.GetGroupCount() == 0) return 0;

    // Seams of the protected channels, marked on copies so that the flags they set on their
    // own values stay off the object's channels.
    CDependentChannels working;
    working.CopyChannels(*m_pChannels, int(channelTypes & kSeamChannelTypes), CHANNEL_COPY_KEEP_ID);
    m_pPointList->SetPointsFlags(kSeamFlags, 0);
    {
        CGeomInfo marking(this);
        marking.SetChannels(&working, nullptr);
        markSeams(marking, working, channelTypes);
    }

    // Join, with the object's own channels following the corners.
    CGeomInfo joining(this);
    int joined = 0;
    for (int g = 0; g < groups.GetGroupCount(); ++g) {
        int n = 0;
        const int* members = groups.GetMembers(g, n);
        joined += m_pFaceList->ReplaceIndex(&joining, groups.GetSeed(g), const_cast<int*>(members), UINT(n));
    }
    working.RemoveAll();
    if (joined) Clean();

    removedPoints = formerPoints - GetPointNbr();
    removedFaces = formerFaces - GetFaceNbr();
    SetInvalidateFlag(OBJECT_CHANGED_POINTS | OBJECT_CHANGED_FACES, 1);
    return 1;
}

// ---------------------------------------------------------------- border disconnection

int C3DBaseObject::DisconnectBorderFaces() {
    if (!m_pPointList || !m_pFaceList || IsFlagSet(OBJECT_EMPTY)) return 0;

    CGeomInfo info(this);
    m_pPointList->SetPointsFlags(kSeamFlags, 0);

    // The channels that split points, in their order in the set.
    std::vector<CChannel*> seamChannels;
    for (int c = 0; c < m_pChannels->GetCount(); ++c) {
        CChannel* channel = m_pChannels->GetChannelByIndex(c);
        if (channel->IsOneFlagSet(CHANNEL_OUT_OF_DATE | CHANNEL_DERIVED)) continue;
        if (channel->GetType() == CHANNEL_VC && channel->IsKindOf(RUNTIME_CLASS(CVCChannel)))
            static_cast<CVCChannel*>(channel)->InitVCFrontierFlag(&info, 0, 0);
        else if (channel->GetType() == CHANNEL_UVW && channel->IsKindOf(RUNTIME_CLASS(CUVWChannel)))
            static_cast<CUVWChannel*>(channel)->InitShareUVFlag(&info, 0.0f, 0);
        else if (channel->GetType() == CHANNEL_SPEC_NORMAL && channel->IsKindOf(RUNTIME_CLASS(CSpecNormalChannel)))
            static_cast<CSpecNormalChannel*>(channel)->InitNormalBreakFlag(&info, kNormalBreakAngle, 0);
        else
            continue;
        seamChannels.push_back(channel);
    }
    if (seamChannels.empty()) return 0;
    m_pFaceList->InitPointToFaceGraph(&info);

    // The most points the split can add: all faces but one around every seam point.
    const int formerPoints = m_pPointList->GetSize();
    long long room = 0;
    for (int p = 0; p < formerPoints; ++p) {
        if (!m_pPointList->ElementAt(p)->IsOneFlagSet(int(kSeamFlags))) continue;
        int n = 0;
        m_pFaceList->GetFacesConnectedToPoint(p, n);
        if (n > 1) room += n - 1;
    }
    if (room == 0 || formerPoints + room > 0x7FFFFFFFLL) return 0;
    m_pPointList->SetSize(int(formerPoints + room), -1);

    // Per seam point: the point each face around it uses, whether a group (the faces on one
    // point) was met in the current channel, and the point of each (group, value).
    int next = formerPoints;
    std::vector<int> facePoint;
    std::vector<char> groupMet;
    CHashMap<GroupValue, const GroupValue&, int> groupPoint;
    for (int p = 0; p < formerPoints; ++p) {
        if (!m_pPointList->ElementAt(p)->IsOneFlagSet(int(kSeamFlags))) continue;
        int n = 0;
        const int* around = m_pFaceList->GetFacesConnectedToPoint(p, n);
        if (n < 2) continue;
        facePoint.assign(size_t(n), p);
        const int firstNew = next;
        // Group index: 0 for p, 1 + k for the k-th point made for p.
        auto groupOf = [&](int point) { return point == p ? 0 : 1 + point - firstNew; };

        // Each channel splits the groups the channels before it left, so that faces share a
        // point only when they agree on every channel. In the graph's order the first face
        // of a group keeps its point, and the first face of another value makes the next
        // point, which the faces of that value then share.
        for (CChannel* channel : seamChannels) {
            resetTable(groupPoint);
            groupMet.assign(size_t(1 + next - firstNew), 0);
            for (int j = 0; j < n; ++j) {
                const C3DFace* face = m_pFaceList->ElementAt(around[j]);
                if (!face) continue;
                const int current = facePoint[size_t(j)];
                const GroupValue key{current, cornerValue(*channel, *face, around[j], p)};
                int mapped = 0;
                char& met = groupMet[size_t(groupOf(current))];
                if (groupPoint.Find(key, mapped)) {
                    facePoint[size_t(j)] = mapped;
                } else if (!met) {
                    met = 1;
                    groupPoint.Insert(key, current);
                } else {
                    m_pPointList->SetAt(next, m_pPointList->ElementAt(p));
                    groupPoint.Insert(key, next);
                    facePoint[size_t(j)] = next;
                    ++next;
                }
            }
            // Every face on a point of its own: later channels cannot split any more.
            if (1 + next - firstNew >= n) break;
        }

        for (int j = 0; j < n; ++j) {
            if (facePoint[size_t(j)] == p) continue;
            int position = -1;
            m_pFaceList->ElementAt(around[j])->ReplaceIndex(p, facePoint[size_t(j)], position);
        }
    }

    m_pPointList->SetSize(next, -1);
    m_pPointList->FreeExtra();
    // Seam flags on points whose faces all agree (a colour frontier along an edge) split
    // nothing.
    if (next == formerPoints) return 0;
    SetInvalidateFlag(OBJECT_CHANGED_POINTS | OBJECT_CHANGED_FACES, 1);
    return 1;
}
