// The operations that rebuild an object's faces: triangulation, merging of coplanar faces,
// consistent orientation, appending another object and extracting the faces of a given
// corner count. The face-list algorithms do the geometry; here the object hands them its
// lists and channels and keeps the channels' faces in step with its own, face for face.
#include <memory>
#include <vector>

#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/GeomInfo.h"
#include "3d/geometry/PointList.h"
#include "3d/scene/BaseObject.h"
#include "3d/scene/ListGrowth.h"
#include "3d/scene/Object.h"
#include "tools/foundation/ElementArray.h"

namespace {

// The object's channels handed to an algorithm as its source set without copying them;
// the set lets go of them again before it is destroyed.
class CSharedChannels : public CDependentChannels {
public:
    CSharedChannels(const CDependentChannels* channels, int types) {
        if (channels) CopyChannels(*channels, types, CHANNEL_COPY_SKIP_DERIVED | CHANNEL_COPY_SHARE);
    }
    ~CSharedChannels() override { DetachAll(); }
};

constexpr UINT kNoDataFace = FACE_ANY_INVALID;

CPt* pointAt(CPointList& list, int i) { return static_cast<CPt*>(list.ElementAt(i)); }

// A new face list for an algorithm's output, with the list flags of the source.
std::unique_ptr<C3DFaceList> makeWorkingFaceList(const C3DFaceList& source) {
    auto faces = std::make_unique<C3DFaceList>();
    faces->Inherit(source);
    return faces;
}

// The rank of the channel at index among the current (not out-of-date) channels of its type.
int rankOfChannel(const CDependentChannels& channels, int index) {
    const CChannel* channel = channels.GetChannelByIndex(index);
    int rank = 0;
    for (int i = 0; i < index; ++i) {
        const CChannel* before = channels.GetChannelByIndex(i);
        if (before->GetType() == channel->GetType() && !before->IsFlagSet(CHANNEL_OUT_OF_DATE)) ++rank;
    }
    return rank;
}

}  // namespace

// ---------------------------------------------------------------- triangulation

int C3DBaseObject::Triangulate(UINT faceMask, int mode) {
    if (m_kind != OBJECT_KIND_POLYGON && m_kind != OBJECT_KIND_PATCH) return 0;
    if (IsFlagSet(OBJECT_EMPTY) || !m_pFaceList) return 0;

    CSharedChannels shared(m_pChannels, int(CHANNEL_ALL_TYPES));
    CDependentChannels results;
    if (shared.GetChannelsNumber(int(CHANNEL_ALL_TYPES), 1) > 0)
        results.CopyChannels(shared, int(CHANNEL_ALL_TYPES), CHANNEL_COPY_KEEP_ID);

    std::unique_ptr<C3DFaceList> faces = makeWorkingFaceList(*m_pFaceList);
    CGeomInfo info(this);
    info.SetFaceList(m_pFaceList, faces.get());
    info.SetChannels(&shared, &results);
    m_pFaceList->Triangulate(&info, static_cast<_FACE_PROPERTIES>(faceMask), mode);
    if (faces->GetSize() == m_pFaceList->GetSize()) return 0;

    *m_pFaceList = *faces;
    // The results replace every channel, so derived and normal channels are gone too.
    *m_pChannels = results;
    CleanChannels(0xFFFFFFFFu, 1);
    SetInvalidateFlag(OBJECT_CHANGED_FACES, 1);
    return 1;
}

// ---------------------------------------------------------------- coplanar merging

int C3DBaseObject::MergeCoplanarFaces(float angle, UINT channelTypes) {
    if (!m_pFaceList) return 0;

    const int types = int(channelTypes & CHANNEL_ALL_TYPES);
    CSharedChannels shared(channelTypes ? m_pChannels : nullptr, types);
    std::unique_ptr<CDependentChannels> results;
    if (m_pChannels && channelTypes) {
        results = std::make_unique<CDependentChannels>();
        results->CopyChannels(shared, types, CHANNEL_COPY_KEEP_ID | CHANNEL_COPY_EMPTY | CHANNEL_COPY_SKIP_DERIVED);
    }

    std::unique_ptr<C3DFaceList> faces = makeWorkingFaceList(*m_pFaceList);
    CGeomInfo info(this);
    info.SetFaceList(m_pFaceList, faces.get());
    info.SetChannels(&shared, results.get());
    const int merged = m_pFaceList->MergeCoplanarFaces(&info, angle);
    if (merged == -1 || faces->GetSize() == m_pFaceList->GetSize()) return 0;

    *m_pFaceList = *faces;
    if (results)
        *m_pChannels = *results;
    else if (m_pChannels)
        m_pChannels->RemoveChannels(int(~channelTypes & CHANNEL_ALL_TYPES), 0, 0);
    SetInvalidateFlag(OBJECT_CHANGED_FACES, 1);
    return 1;
}

// ---------------------------------------------------------------- orientation

int C3DBaseObject::UnifyNormals() {
    if (!m_pFaceList) return 0;
    CGeomInfo info(this);
    CIntArrayID flipped;
    // 0 also when every face already agreed with its neighbours: nothing changed.
    if (!m_pFaceList->UnifyNormals(&info, flipped)) return 0;

    for (int c = 0; c < m_pChannels->GetCount(); ++c) {
        CChannel* channel = m_pChannels->GetChannelByIndex(c);
        if (channel->IsOneFlagSet(CHANNEL_OUT_OF_DATE | CHANNEL_DERIVED)) continue;
        CFaceList* faces = channel->GetFaceList();
        if (!faces) continue;
        for (int k = 0; k < flipped.GetSize(); ++k)
            if (CFace* face = faces->ElementAt(flipped[k])) face->Flip();
    }
    SetInvalidateFlag(OBJECT_CHANGED_FACES, 1);
    return 1;
}

// ---------------------------------------------------------------- appending

int C3DBaseObject::Concatenate(C3DBaseObject* other, int reset) {
    if (reset) {
        const bool hadSomething = GetPointNbr() || GetFaceNbr() || m_pChannels->GetCount();
        if (m_pPointList) m_pPointList->RemoveAll();
        if (m_pFaceList) m_pFaceList->RemoveAll();
        m_pChannels->RemoveAll();
        // The emptied object must not serve the boxes of what it held.
        if (hadSomething) SetInvalidateFlag(OBJECT_CHANGED_POINTS | OBJECT_CHANGED_FACES, 1);
    }
    if (!other || other->IsFlagSet(OBJECT_EMPTY)) return 0;
    if ((m_kind == OBJECT_KIND_CURVE) != (other->m_kind == OBJECT_KIND_CURVE)) return 1;
    // Counts taken before anything grows, so that an object may be appended to itself.
    const int otherPoints = other->GetPointNbr();
    const int otherFaces = other->GetFaceNbr();
    if (otherPoints == 0 || !m_pPointList) return 0;
    if (otherFaces > 0 && !m_pFaceList) return 0;

    // Points.
    const int base = m_pPointList->GetSize();
    growPointList(*m_pPointList, base + otherPoints);
    for (int i = 0; i < otherPoints; ++i) m_pPointList->SetAt(base + i, other->m_pPointList->ElementAt(i));

    // Faces.
    const int faceBase = GetFaceNbr();
    if (otherFaces > 0) {
        growFaceList(*m_pFaceList, faceBase + otherFaces, 0);
        for (int f = 0; f < otherFaces; ++f) {
            m_pFaceList->ElementAt(faceBase + f)->Copy(*other->m_pFaceList->ElementAt(f), 1);
            int n = 0;
            int* corners = m_pFaceList->ElementAt(faceBase + f)->GetData(n);
            for (int k = 0; k < n; ++k) corners[k] += base;
        }
    }
    const int faceCount = GetFaceNbr();

    // Own channels: the stale ones go, the others get faces without data for the new faces.
    // Each of the other's channels is read up to the counts it had before.
    struct SourceChannel {
        CChannel* channel;
        int rank;
        int points;
        int faces;
    };
    std::vector<SourceChannel> sources;
    for (int c = 0; c < other->m_pChannels->GetCount(); ++c) {
        CChannel* channel = other->m_pChannels->GetChannelByIndex(c);
        if (channel->IsOneFlagSet(CHANNEL_OUT_OF_DATE | CHANNEL_DERIVED)) continue;
        sources.push_back({channel, rankOfChannel(*other->m_pChannels, c),
                           channel->GetPointList() ? channel->GetPointList()->GetSize() : 0,
                           channel->GetFaceList() ? channel->GetFaceList()->GetSize() : 0});
    }
    m_pChannels->RemoveChannels(int(CHANNEL_ALL_TYPES), CHANNEL_OUT_OF_DATE, 1);
    m_pChannels->RemoveChannels(int(CHANNEL_ALL_TYPES), CHANNEL_DERIVED, 1);
    for (int c = 0; c < m_pChannels->GetCount(); ++c)
        if (CFaceList* faces = m_pChannels->GetChannelByIndex(c)->GetFaceList())
            if (faces->GetSize() < faceCount) growFaceList(*faces, faceCount, kNoDataFace);

    // The other's channels go to the own channel of the same type and rank, or to a new one.
    for (const SourceChannel& source : sources) {
        const UINT type = source.channel->GetType();
        CChannel* target = m_pChannels->GetChannelByIndex(source.rank, int(type), 1);
        if (!target) {
            // A channel id names one channel of an object: a new channel takes the source's
            // id only when no own channel has it.
            const UINT keepID = m_pChannels->GetChannelByID(source.channel->GetChannelID()) ? 0u : UINT(CHANNEL_COPY_KEEP_ID);
            target = source.channel->InitFrom(keepID);
            m_pChannels->AddChannel(target);
        }
        CPointList* from = source.channel->GetPointList();
        CPointList* to = target->GetPointList();
        int channelBase = 0;
        if (from && to && source.points > 0) {
            channelBase = to->GetSize();
            growPointList(*to, channelBase + source.points);
            for (int i = 0; i < source.points; ++i) *pointAt(*to, channelBase + i) = *pointAt(*from, i);
        }
        CFaceList* fromFaces = source.channel->GetFaceList();
        CFaceList* toFaces = target->GetFaceList();
        if (!fromFaces || !toFaces || source.faces == 0) continue;
        if (toFaces->GetSize() < faceCount) growFaceList(*toFaces, faceCount, kNoDataFace);
        const int copied = source.faces < otherFaces ? source.faces : otherFaces;
        for (int f = 0; f < copied; ++f) {
            toFaces->ElementAt(faceBase + f)->Copy(*fromFaces->ElementAt(f), 1);
            int n = 0;
            int* corners = toFaces->ElementAt(faceBase + f)->GetData(n);
            for (int k = 0; k < n; ++k) corners[k] += channelBase;
        }
    }

    SetInvalidateFlag(OBJECT_CHANGED_POINTS | OBJECT_CHANGED_FACES, 1);
    return 1;
}

// ---------------------------------------------------------------- extraction

C3DObject* C3DBaseObject::SubObject(int n, _SUBOBJECT_MODE mode) {
    if (!m_pFaceList || (mode != SUBOBJECT_EQUAL && mode != SUBOBJECT_MORE_THAN)) return nullptr;
    const int pointCount = GetPointNbr();

    // The selected faces; a face that names a point the object lacks cannot be carried.
    std::vector<int> selected;
    for (int f = 0; f < m_pFaceList->GetSize(); ++f) {
        const C3DFace* face = m_pFaceList->ElementAt(f);
        const int size = face->GetSize();
        if (mode == SUBOBJECT_EQUAL ? size != n : size <= n) continue;
        int count = 0;
        const int* corners = face->GetData(count);
        bool inside = true;
        for (int k = 0; k < count && inside; ++k) inside = corners[k] >= 0 && corners[k] < pointCount;
        if (inside) selected.push_back(f);
    }
    if (selected.empty()) return nullptr;

    // Faces in selection order, points renumbered in the order the faces first use them.
    auto points = std::make_unique<C3DPointList>();
    auto faces = std::make_unique<C3DFaceList>();
    faces->SetSize(int(selected.size()), 4, -1);
    points->SetSize(pointCount, -1);
    std::vector<int> newIndex(size_t(pointCount), -1);
    std::vector<int> oldIndex;
    for (size_t s = 0; s < selected.size(); ++s) {
        faces->ElementAt(int(s))->Copy(*m_pFaceList->ElementAt(selected[s]), 1);
        int count = 0;
        int* corners = faces->ElementAt(int(s))->GetData(count);
        for (int k = 0; k < count; ++k) {
            int& mapped = newIndex[size_t(corners[k])];
            if (mapped < 0) {
                mapped = int(oldIndex.size());
                oldIndex.push_back(corners[k]);
                points->SetAt(mapped, m_pPointList->ElementAt(corners[k]));
            }
            corners[k] = mapped;
        }
    }
    points->SetSize(int(oldIndex.size()), -1);
    points->FreeExtra();

    C3DObject* object = new C3DObject;
    object->SetPointList(points.release());
    object->SetFaceList(faces.release());

    // Texture and colour channels follow; a channel whose faces no longer run parallel to the
    // object's holds nothing that could be carried.
    for (int c = 0; c < m_pChannels->GetCount(); ++c) {
        CChannel* channel = m_pChannels->GetChannelByIndex(c);
        if (channel->GetType() != CHANNEL_UVW && channel->GetType() != CHANNEL_VC) continue;
        if (channel->IsFlagSet(CHANNEL_OUT_OF_DATE)) continue;
        CPointList* values = channel->GetPointList();
        std::unique_ptr<CChannel> carried(channel->InitFrom(CHANNEL_COPY_KEEP_ID));
        CPointList* carriedValues = carried->GetPointList();
        if (!values || !carriedValues) continue;

        CFaceList* channelFaces = channel->GetFaceList();
        if (!channelFaces) {
            // One value per point: value i' of the new point i' is that of its old point.
            carried->SetFaceList(channel->GetType(), nullptr, 1);
            carriedValues->SetSize(int(oldIndex.size()), -1);
            for (size_t i = 0; i < oldIndex.size(); ++i)
                if (oldIndex[i] < values->GetSize()) *pointAt(*carriedValues, int(i)) = *pointAt(*values, oldIndex[i]);
            object->AddChannel(carried.release());
            continue;
        }

        CFaceList* carriedFaces = carried->GetFaceList();
        if (!carriedFaces) continue;
        const int valueCount = values->GetSize();
        carriedFaces->SetSize(int(selected.size()), 4, -1);
        carriedValues->SetSize(valueCount, -1);
        std::vector<int> newValue(size_t(valueCount), -1);
        int used = 0;
        for (size_t s = 0; s < selected.size(); ++s) {
            const CFace* source = channelFaces->ElementAt(selected[s]);
            int count = 0;
            const int* corners = source ? source->GetData(count) : nullptr;
            bool inside = source != nullptr;
            for (int k = 0; k < count && inside; ++k) inside = corners[k] >= 0 && corners[k] < valueCount;
            CFace* target = carriedFaces->ElementAt(int(s));
            if (!inside) {
                // A face the channel lacks, or one naming values it does not hold: no data.
                target->SetFlags(kNoDataFace, 1);
                continue;
            }
            target->Copy(*source, 1);
            int* targetCorners = carriedFaces->ElementAt(int(s))->GetData(count);
            for (int k = 0; k < count; ++k) {
                int& mapped = newValue[size_t(targetCorners[k])];
                if (mapped < 0) {
                    mapped = used++;
                    *pointAt(*carriedValues, mapped) = *pointAt(*values, targetCorners[k]);
                }
                targetCorners[k] = mapped;
            }
        }
        if (used == 0) continue;
        carriedValues->SetSize(used, -1);
        carriedValues->FreeExtra();
        object->AddChannel(carried.release());
    }
    return object;
}
