// CDependentChannels: queries by position, id and type, normal channels made on demand,
// copies between sets, transforms, cleaning and the archive of the channels that cannot be
// recomputed.
#include "3d/geometry/DependentChannels.h"

#include <vector>

#include "3d/geometry/FaceList.h"
#include "3d/geometry/FaceNormalChannel.h"
#include "3d/geometry/GeomInfo.h"
#include "3d/geometry/Matrix.h"
#include "3d/geometry/PointList.h"
#include "3d/geometry/PointNormalChannel.h"
#include "3d/geometry/UserNormalChannel.h"
#include "3d/geometry/UVWChannel.h"
#include "3d/geometry/VCChannel.h"
#include "platform/core/Archive.h"
#include "platform/core/Exceptions.h"
#include "tools/foundation/ElementArray.h"

// Keeps an ordered array of channel pointers and owns what they point to: removing, replacing or
// destroying deletes the channels, and only DetachAll lets them go alive. Lookups are linear
// scans, either by array position, by id, or by rank among the channels passing a type mask. The
// out-of-date flag ties the parts together: Invalidate and InvalidateMismatched set it, and the
// filtered queries, the normal getters and the copy then pass over flagged channels. Pointers and
// positions handed out last only until the set is next changed, since removal deletes the channel
// and shifts those behind it.
IMPLEMENT_DYNAMIC(CDependentChannels, CObject)

namespace {

// The fewest bytes a stored channel takes: a class tag and the five words of its record.
constexpr ULONGLONG kMinimumStoredChannel = 2 + 5 * 4;

// One shared bit is enough: mask 3 accepts type 1 and type 2, since 2 & 3 is 2. Mask 0 accepts
// nothing.
bool isOfType(const CChannel* channel, int typeMask) { return (channel->GetType() & UINT(typeMask)) != 0; }

bool isSkipped(const CChannel* channel, int skipOutOfDate) {
    return skipOutOfDate && channel->IsFlagSet(CHANNEL_OUT_OF_DATE);
}

// The point-normal and face-normal channels, or a class derived from them.
bool isComputedNormalChannel(const CChannel* channel) {
    return channel->IsKindOf(RUNTIME_CLASS(CPointNormalChannel)) || channel->IsKindOf(RUNTIME_CLASS(CFaceNormalChannel));
}

// The first channel of that class (or a derived one) and type that is not out of date.
CChannel* firstUpToDate(const CDependentChannels& set, UINT type, const CRuntimeClass* cls) {
    // The class test, on top of the type bits, is what lets callers downcast the result with
    // static_cast. Constness of the set covers the array only, so the channel returned can be
    // modified.
    for (int i = 0; i < set.GetCount(); ++i) {
        CChannel* channel = set.GetChannelByIndex(i);
        if ((channel->GetType() & type) && !channel->IsFlagSet(CHANNEL_OUT_OF_DATE) && channel->IsKindOf(cls))
            return channel;
    }
    return nullptr;
}

}  // namespace

CDependentChannels::~CDependentChannels() { RemoveAll(); }

// A single function-local instance serves every null caller; it is const, so nobody can add a
// channel that others would then see.
const CDependentChannels& CDependentChannels::OrEmpty(const CDependentChannels* set) {
    static const CDependentChannels empty;
    return set ? *set : empty;
}

// The two ends differ on purpose: a negative position throws, while one at or past the count gives
// null, which the callers turn into 0, null lists or no action.
CChannel* CDependentChannels::at(int i) const {
    if (i < 0) AfxThrowInvalidArgException();
    return i < GetCount() ? Base::GetAt(i) : nullptr;
}

// ---------------------------------------------------------------- queries

CChannel* CDependentChannels::GetChannelByIndex(int i) const { return at(i); }

// Both out parameters are written in every non-throwing case, so callers need not preset them.
CChannel* CDependentChannels::GetChannelByIndex(int i, CFaceList*& faces, CPointList*& values) const {
    CChannel* channel = at(i);
    faces = channel ? channel->GetFaceList() : nullptr;
    values = channel ? channel->GetPointList() : nullptr;
    return channel;
}

UINT CDependentChannels::GetChannelType(int i) const {
    const CChannel* channel = at(i);
    return channel ? channel->GetType() : 0;
}

CChannel* CDependentChannels::GetChannelByID(UINT id) const {
    for (int i = 0; i < GetCount(); ++i)
        if (Base::GetAt(i)->GetChannelID() == id) return Base::GetAt(i);
    return nullptr;
}

// The type is compared after the lookup by id, not during it. If a type 2 channel with id 5 stands
// before a type 1 channel with id 5, asking for id 5 and type 1 gives null.
CChannel* CDependentChannels::GetChannelByID(UINT id, UINT type) const {
    CChannel* channel = GetChannelByID(id);
    return channel && channel->GetType() == type ? channel : nullptr;
}

CChannel* CDependentChannels::GetChannelByID(UINT id, CFaceList*& faces, CPointList*& values) const {
    CChannel* channel = GetChannelByID(id);
    faces = channel ? channel->GetFaceList() : nullptr;
    values = channel ? channel->GetPointList() : nullptr;
    return channel;
}

// Two passes: the first finds the channel, the second counts the ones of equal type before it.
// With types 1, 2, 1 and the wanted id on the last, the rank is 1 although the position is 2. Both
// passes must skip by the same rule, or the rank would not fit the filtered lookups.
int CDependentChannels::GetChannelIndex(UINT id, int skipOutOfDate) const {
    const CChannel* wanted = nullptr;
    for (int i = 0; i < GetCount() && !wanted; ++i) {
        const CChannel* channel = Base::GetAt(i);
        if (channel->GetChannelID() == id && !isSkipped(channel, skipOutOfDate)) wanted = channel;
    }
    if (!wanted) return -1;
    int rank = 0;
    for (int i = 0; i < GetCount(); ++i) {
        const CChannel* channel = Base::GetAt(i);
        if (channel == wanted) return rank;
        if (channel->GetType() == wanted->GetType() && !isSkipped(channel, skipOutOfDate)) ++rank;
    }
    return -1;
}

// Here n is a rank among matching channels, unlike the one-argument overload, which takes an array
// position. With types 1, 2, 1 and mask 1, n = 1 gives the channel at position 2.
CChannel* CDependentChannels::GetChannelByIndex(int n, int typeMask, int skipOutOfDate) const {
    for (int i = 0; i < GetCount(); ++i) {
        CChannel* channel = Base::GetAt(i);
        if (!isOfType(channel, typeMask) || isSkipped(channel, skipOutOfDate)) continue;
        // The count drops only on a match. A negative n never meets 0, so it ends in null rather
        // than an exception.
        if (n-- == 0) return channel;
    }
    return nullptr;
}

int CDependentChannels::GetChannelsNumber(int typeMask, int skipOutOfDate) const {
    int n = 0;
    for (int i = 0; i < GetCount(); ++i) {
        const CChannel* channel = Base::GetAt(i);
        if (isOfType(channel, typeMask) && !isSkipped(channel, skipOutOfDate)) ++n;
    }
    return n;
}

// The positions are plain array indices, so they go stale once a channel is removed; a caller
// deleting by them should go from last to first.
int CDependentChannels::GetChannels(int typeMask, CIntArrayID& positions, int skipOutOfDate) const {
    positions.RemoveAll();
    for (int i = 0; i < GetCount(); ++i) {
        const CChannel* channel = Base::GetAt(i);
        if (isOfType(channel, typeMask) && !isSkipped(channel, skipOutOfDate)) positions.Add(i);
    }
    return positions.GetSize();
}

// The exact type test in GetChannelByID is what the downcast rests on. Out-of-date channels are
// returned too, unlike in the lookup by rank.
CUVWChannel* CDependentChannels::GetUVWChannelByID(UINT id, CUVWFaceList*& faces, CUVWPointList*& values) const {
    CUVWChannel* channel = static_cast<CUVWChannel*>(GetChannelByID(id, CHANNEL_UVW));
    faces = channel ? channel->GetUVWFaceList() : nullptr;
    values = channel ? channel->GetUVWPointList() : nullptr;
    return channel;
}

CVCChannel* CDependentChannels::GetVCChannelByID(UINT id, CVCFaceList*& faces, CVCPointList*& values) const {
    CVCChannel* channel = static_cast<CVCChannel*>(GetChannelByID(id, CHANNEL_VC));
    faces = channel ? channel->GetVCFaceList() : nullptr;
    values = channel ? channel->GetVCPointList() : nullptr;
    return channel;
}

// The 1 passed on skips out-of-date channels, so the rank of a given channel can drop when one
// before it is invalidated.
CUVWChannel* CDependentChannels::GetUVWChannelByIndex(int n, CUVWFaceList*& faces, CUVWPointList*& values) const {
    CUVWChannel* channel = static_cast<CUVWChannel*>(GetChannelByIndex(n, CHANNEL_UVW, 1));
    faces = channel ? channel->GetUVWFaceList() : nullptr;
    values = channel ? channel->GetUVWPointList() : nullptr;
    return channel;
}

CVCChannel* CDependentChannels::GetVCChannelByIndex(int n, CVCFaceList*& faces, CVCPointList*& values) const {
    CVCChannel* channel = static_cast<CVCChannel*>(GetChannelByIndex(n, CHANNEL_VC, 1));
    faces = channel ? channel->GetVCFaceList() : nullptr;
    values = channel ? channel->GetVCPointList() : nullptr;
    return channel;
}

CSpecNormalChannel* CDependentChannels::GetSpecNormalChannel() const {
    return static_cast<CSpecNormalChannel*>(firstUpToDate(*this, CHANNEL_SPEC_NORMAL, RUNTIME_CLASS(CSpecNormalChannel)));
}

CSpecNormalChannel* CDependentChannels::GetSpecNormalChannel(CNormalFaceList*& faces, C3DVectorList*& normals) const {
    CSpecNormalChannel* channel = GetSpecNormalChannel();
    faces = channel ? channel->GetNormalFaceList() : nullptr;
    normals = channel ? channel->GetNormalVectorList() : nullptr;
    return channel;
}

// Not const, because a miss changes the set. An out-of-date channel is neither refreshed nor
// removed; the new one goes behind it. The result belongs to the set, so callers must not delete
// it.
CPointNormalChannel* CDependentChannels::GetPointNormalChannel() {
    if (CChannel* found = firstUpToDate(*this, CHANNEL_POINT_NORMAL, RUNTIME_CLASS(CPointNormalChannel)))
        return static_cast<CPointNormalChannel*>(found);
    // The channel is only constructed and appended here; no geometry is passed, so no normals are
    // computed at this point.
    CPointNormalChannel* channel = new CPointNormalChannel(CChannel::kNewID);
    AddChannel(channel);
    return channel;
}

CFaceNormalChannel* CDependentChannels::GetFaceNormalChannel() {
    if (CChannel* found = firstUpToDate(*this, CHANNEL_FACE_NORMAL, RUNTIME_CLASS(CFaceNormalChannel)))
        return static_cast<CFaceNormalChannel*>(found);
    CFaceNormalChannel* channel = new CFaceNormalChannel(CChannel::kNewID);
    AddChannel(channel);
    return channel;
}

// ---------------------------------------------------------------- changes

int CDependentChannels::AddChannel(CChannel* channel) { return int(Base::Add(channel)); }

// Needed for a set filled with CHANNEL_COPY_SHARE: the other set holds the same pointers, and only
// one of the two may delete them.
void CDependentChannels::DetachAll() { Base::RemoveAll(); }

void CDependentChannels::RemoveAll() {
    // Detached first, so that a channel's destructor never meets a set naming it.
    std::vector<CChannel*> channels(CArray<CChannel*, CChannel*>::GetData(), CArray<CChannel*, CChannel*>::GetData() + GetCount());
    Base::RemoveAll();
    for (CChannel* channel : channels) delete channel;
}

// Taken out of the array before deletion, so the set never holds a dangling pointer. A position
// past the end does nothing; a negative one throws.
void CDependentChannels::RemoveChannelByIndex(int i) {
    CChannel* channel = at(i);
    if (!channel) return;
    Base::RemoveAt(i);
    delete channel;
}

// Removes the first match only; further channels with the same id stay.
void CDependentChannels::RemoveChannelByID(UINT id) {
    for (int i = 0; i < GetCount(); ++i) {
        if (Base::GetAt(i)->GetChannelID() == id) {
            RemoveChannelByIndex(i);
            return;
        }
    }
}

// Matches by address without dereferencing the argument, so a channel that is not in the set is
// left alone.
int CDependentChannels::RemoveChannel(CChannel* channel) {
    for (int i = 0; i < GetCount(); ++i) {
        if (Base::GetAt(i) == channel) {
            RemoveChannelByIndex(i);
            return 1;
        }
    }
    return 0;
}

// Compacts in place in one pass, keeping the order. For A, B, C, D with B and C matching, A stays
// at 0, D moves to 1, and the array is cut to 2.
int CDependentChannels::RemoveChannels(int typeMask, UINT flagMask, int value) {
    int removed = 0;
    int kept = 0;
    const int count = GetCount();
    CChannel** channels = CArray<CChannel*, CChannel*>::GetData();
    for (int i = 0; i < count; ++i) {
        CChannel* channel = channels[i];
        // With flagMask 0 the value is ignored and the type alone decides.
        const bool matches = isOfType(channel, typeMask) && (flagMask == 0 || channel->IsFlagSet(flagMask) == value);
        if (matches) {
            delete channel;
            ++removed;
        } else {
            channels[kept++] = channel;
        }
    }
    // Entries from kept on are leftovers, either deleted or already moved down, so the array must
    // be shortened before anyone reads it.
    if (removed) Base::SetSize(kept);
    return removed;
}

int CDependentChannels::CopyChannels(const CDependentChannels& other, int typeMask, UINT flags) {
    // Mask 0 returns before anything is emptied. A nonzero mask that matches nothing still empties
    // the set unless appending was asked for.
    if (typeMask == 0) return 0;
    const bool append = (flags & CHANNEL_COPY_APPEND) != 0;
    const bool share = (flags & CHANNEL_COPY_SHARE) != 0;
    // Sharing a set's channels with itself would hold one channel twice (or, emptied first,
    // a deleted one).
    if (&other == this && share) return 0;

    // The sources are collected before this set changes, so appending a set to itself copies the
    // original channels once and does not run on into the new ones.
    std::vector<CChannel*> sources;
    for (int i = 0; i < other.GetCount(); ++i) {
        CChannel* channel = other.Base::GetAt(i);
        if (!isOfType(channel, typeMask)) continue;
        if ((flags & CHANNEL_COPY_SKIP_OUT_OF_DATE) && channel->IsFlagSet(CHANNEL_OUT_OF_DATE)) continue;
        // Computed normals are recognised by class as well, so they are left out even when the
        // derived flag is not set on them.
        if ((flags & CHANNEL_COPY_SKIP_DERIVED) &&
            (channel->IsFlagSet(CHANNEL_DERIVED) || isComputedNormalChannel(channel)))
            continue;
        sources.push_back(channel);
    }

    // Copying a set into itself without appending: the originals go once the copies exist.
    std::vector<CChannel*> replaced;
    if (!append) {
        if (&other == this) {
            // Detached but still alive, because the sources point at these same channels and Copy
            // has yet to read them.
            replaced.assign(CArray<CChannel*, CChannel*>::GetData(), CArray<CChannel*, CChannel*>::GetData() + GetCount());
            Base::RemoveAll();
        } else {
            RemoveAll();
        }
    }
    int added = 0;
    for (CChannel* channel : sources) {
        // When sharing, both sets end up holding this pointer. Otherwise the whole flag word goes
        // on to Copy, and a null copy is skipped without being counted.
        CChannel* copy = share ? channel : channel->Copy(flags);
        if (!copy) continue;
        AddChannel(copy);
        ++added;
    }
    for (CChannel* channel : replaced) delete channel;
    return added;
}

// Copies are made before the old channels are deleted, so an exception from Copy leaves the set's
// contents unchanged. Null entries in the source and null copies are dropped, so the result can be
// shorter than the source.
void CDependentChannels::assignCopies(const Base& other) {
    if (&other == this) return;
    std::vector<CChannel*> copies;
    copies.reserve(size_t(other.GetSize()));
    for (INT_PTR i = 0; i < other.GetSize(); ++i)
        if (const CChannel* channel = other.GetAt(i)) copies.push_back(channel->Copy(CHANNEL_COPY_KEEP_ID));
    RemoveAll();
    for (CChannel* copy : copies)
        if (copy) AddChannel(copy);
}

CDependentChannels& CDependentChannels::operator=(const CDependentChannels& other) {
    assignCopies(other);
    return *this;
}

// Overrides the base assignment, so assigning through a base reference also makes copies instead
// of leaving two arrays with the same pointers.
CDependentChannels::Base& CDependentChannels::operator=(const Base& other) {
    assignCopies(other);
    return *this;
}

// A result of 0 can mean an identity matrix, no channel in the mask, or 0 from each channel
// transformed.
int CDependentChannels::MatrixTransform(const C4x4Matrix& matrix, int typeMask) {
    if (matrix.IsIdentity()) return 0;
    int result = 0;
    for (int i = 0; i < GetCount(); ++i) {
        CChannel* channel = Base::GetAt(i);
        if (isOfType(channel, typeMask)) result |= channel->MatrixTransform(matrix);
    }
    return result;
}

// Only the flag is set; the channels keep their data and position, and unfiltered lookups still
// return them.
void CDependentChannels::Invalidate(int typeMask) {
    for (int i = 0; i < GetCount(); ++i) {
        CChannel* channel = Base::GetAt(i);
        if (isOfType(channel, typeMask)) channel->SetFlag(CHANNEL_OUT_OF_DATE, 1);
    }
}

// Without geometry or source faces nothing is marked. The flag is only set here, never cleared,
// and the number returned includes mismatched channels that were already out of date.
int CDependentChannels::InvalidateMismatched(const CGeomInfo* geometry) {
    const CFaceList* faces = geometry ? geometry->GetSrcFaceList() : nullptr;
    if (!faces) return 0;
    int found = 0;
    for (int i = 0; i < GetCount(); ++i) {
        CChannel* channel = Base::GetAt(i);
        const CFaceList* own = channel->GetFaceList();
        // Only the sizes are compared: 10 entries against 12 faces is a mismatch, while equal
        // counts pass whatever the faces contain. Channels without a face list are left as they
        // are.
        if (own && own->GetSize() != faces->GetSize()) {
            channel->SetFlag(CHANNEL_OUT_OF_DATE, 1);
            ++found;
        }
    }
    return found;
}

// A failure does not stop the loop; the remaining channels are still cleaned with the same maps.
int CDependentChannels::CleanChannels(CGeomInfo* geometry, CIntMap* faceMap, CIntMap* pointMap) {
    int failed = 0;
    for (int i = 0; i < GetCount(); ++i)
        if (Base::GetAt(i)->Clean(geometry, faceMap, pointMap) == 0) ++failed;
    return failed;
}

// ---------------------------------------------------------------- archive

void CDependentChannels::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // Filtered into a list first, because the count has to be written ahead of the records and
        // must equal their number.
        std::vector<CChannel*> stored;
        for (int i = 0; i < GetCount(); ++i)
            if (!Base::GetAt(i)->CanBeRecomputed()) stored.push_back(Base::GetAt(i));
        ar.WriteCount(DWORD_PTR(stored.size()));
        for (CChannel* channel : stored) {
            ar.WriteClass(channel->GetRuntimeClass());
            channel->Serialize(ar);
        }
        return;
    }

    // The old channels go before anything is read, so a failed load does not bring them back.
    RemoveAll();
    try {
        const DWORD_PTR count = ar.ReadCountChecked(kMinimumStoredChannel);
        for (DWORD_PTR i = 0; i < count; ++i) {
            // The class is checked before an object is made, which is what makes the later cast to
            // CChannel valid.
            CRuntimeClass* type = ar.ReadClass();
            if (!type || !type->IsDerivedFrom(RUNTIME_CLASS(CChannel)))
                AfxThrowArchiveException(CArchiveException::badClass, ar.m_strFileName);
            CObject* object = type->CreateObject();
            // A class without support for dynamic creation yields null here and is reported like a
            // wrong class.
            if (!object) AfxThrowArchiveException(CArchiveException::badClass, ar.m_strFileName);
            CChannel* channel = static_cast<CChannel*>(object);
            try {
                channel->Serialize(ar);
            } catch (...) {
                // Until AddChannel the set does not own this channel, so the cleanup in the outer
                // handler would miss it.
                delete channel;
                throw;
            }
            AddChannel(channel);
        }
    } catch (...) {
        // Drops the channels loaded before the failure, so callers see an empty set rather than a
        // partial one, and the exception goes on to them.
        RemoveAll();
        throw;
    }
}
