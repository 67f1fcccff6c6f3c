#pragma once
// CDependentChannels: the attribute channels of one geometry object (texture coordinates,
// vertex colours, normals), owned by the set. The scene object keeps one next to its point
// and face lists, and CGeomInfo carries a source and a destination set to the geometry
// algorithms. Positions are indices in insertion order; removing a channel closes the gap.
//
// The set finds channels by position, id and type mask, makes the computed normal channels
// on demand, copies channels between objects, applies transforms, marks channels out of
// date, cleans them after the geometry was cleaned, and archives the channels that cannot
// be recomputed from the geometry.
//
// An absent set answers every const query as an empty one through OrEmpty:
//     CDependentChannels::OrEmpty(object->GetChannels()).GetChannelByID(id)
#include "3d/geometry/AssociationMap.h"
#include "3d/geometry/Channel.h"
#include "platform/core/Object.h"
#include "platform/core/WinTypes.h"

class CArchive;
class CGeomInfo;
class CIntMap;
class CIntArrayID;
class C4x4Matrix;
class CPointList;
class CFaceList;
class C3DVectorList;
class CUVWChannel;
class CUVWFaceList;
class CUVWPointList;
class CVCChannel;
class CVCFaceList;
class CVCPointList;
class CSpecNormalChannel;
class CNormalFaceList;
class CPointNormalChannel;
class CFaceNormalChannel;

class CDependentChannels : public CArrayID<CChannel*, CChannel*> {
    DECLARE_DYNAMIC(CDependentChannels)
public:
    using Base = CArrayID<CChannel*, CChannel*>;

    CDependentChannels() = default;
    // A set never shares its channels: copies go through operator=.
    CDependentChannels(const CDependentChannels&) = delete;
    // Deletes every channel.
    ~CDependentChannels() override;

    // The set itself, or an empty set for null, for the const queries.
    static const CDependentChannels& OrEmpty(const CDependentChannels* set);

    int GetCount() const { return int(Base::GetSize()); }

    // ---- queries (positions below 0 raise CInvalidArgException)
    // Null (or 0) when i >= count.
    CChannel* GetChannelByIndex(int i) const;
    CChannel* GetChannelByIndex(int i, CFaceList*& faces, CPointList*& values) const;
    UINT GetChannelType(int i) const;
    // The first channel with that id; null when none.
    CChannel* GetChannelByID(UINT id) const;
    // That channel only when its type is exactly type.
    CChannel* GetChannelByID(UINT id, UINT type) const;
    CChannel* GetChannelByID(UINT id, CFaceList*& faces, CPointList*& values) const;
    // Rank of the channel with that id among the channels of its own type (out-of-date
    // channels neither counted nor found when skip is set); -1 when none.
    int GetChannelIndex(UINT id, int skipOutOfDate) const;
    // The n-th (from 0) channel whose type is in the mask; null when there are fewer.
    CChannel* GetChannelByIndex(int n, int typeMask, int skipOutOfDate) const;
    int GetChannelsNumber(int typeMask, int skipOutOfDate) const;
    // Positions of those channels (emptied first); their number.
    int GetChannels(int typeMask, CIntArrayID& positions, int skipOutOfDate) const;
    // The channel with that id when its type is exactly 1 (or 2), with its lists; else null
    // and null lists.
    CUVWChannel* GetUVWChannelByID(UINT id, CUVWFaceList*& faces, CUVWPointList*& values) const;
    CVCChannel* GetVCChannelByID(UINT id, CVCFaceList*& faces, CVCPointList*& values) const;
    // The n-th texture (colour) channel that is not out of date, with its lists; else null
    // and null lists.
    CUVWChannel* GetUVWChannelByIndex(int n, CUVWFaceList*& faces, CUVWPointList*& values) const;
    CVCChannel* GetVCChannelByIndex(int n, CVCFaceList*& faces, CVCPointList*& values) const;
    // The first specified-normal channel that is not out of date; nothing is created.
    CSpecNormalChannel* GetSpecNormalChannel() const;
    CSpecNormalChannel* GetSpecNormalChannel(CNormalFaceList*& faces, C3DVectorList*& normals) const;
    // The first point-normal (face-normal) channel that is not out of date; without one, a
    // new channel is appended and returned.
    CPointNormalChannel* GetPointNormalChannel();
    CFaceNormalChannel* GetFaceNormalChannel();

    // ---- changes
    // The set takes ownership; the channel's position.
    int AddChannel(CChannel* channel);
    // Empties the set without deleting the channels.
    void DetachAll();
    // Deletes every channel and empties the set.
    void RemoveAll();
    void RemoveChannelByIndex(int i);
    void RemoveChannelByID(UINT id);
    // 1 when the channel was in the set (it is deleted), else 0.
    int RemoveChannel(CChannel* channel);
    // Deletes every channel whose type is in the mask and, when flagMask is not 0, for which
    // "all bits of flagMask are set" equals value; the number deleted.
    int RemoveChannels(int typeMask, UINT flagMask, int value);
    // Adds channels of other whose type is in the mask, by the copy flags (_CHANNEL_COPY_FLAGS);
    // the number added.
    int CopyChannels(const CDependentChannels& other, int typeMask, UINT flags);
    // Own channels deleted, then a copy of each of other's with its id kept, in order.
    CDependentChannels& operator=(const CDependentChannels& other);
    Base& operator=(const Base& other) override;
    // 0 for the identity; else the OR of the results of the channels of the mask.
    int MatrixTransform(const C4x4Matrix& matrix, int typeMask);
    // Out of date: every channel whose type is in the mask.
    void Invalidate(int typeMask);
    // Out of date: every channel whose face list does not run parallel to the geometry's
    // source faces; the number found. Run before reading channels of a changed geometry.
    int InvalidateMismatched(const CGeomInfo* geometry);
    // Clean of every channel in order; the number of channels whose Clean returned 0.
    int CleanChannels(CGeomInfo* geometry, CIntMap* faceMap, CIntMap* pointMap);

    // The channels that cannot be recomputed: their number (archive count), then for each
    // its class reference and its record. Loading replaces the set; a class that is no
    // channel class or a damaged record raises CArchiveException and leaves the set empty.
    void Serialize(CArchive& ar) override;

private:
    // The channel at i; raises CInvalidArgException below 0, null at or beyond the count.
    CChannel* at(int i) const;
    // Replaces the channels by copies of the given ones (ids kept).
    void assignCopies(const Base& other);
};
