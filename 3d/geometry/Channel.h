#pragma once
// CChannel: one attribute layer of a geometry object (texture coordinates, vertex colours,
// point, face or specified normals). A channel holds its own value list and, for the
// per-corner kinds, a face list parallel to the object's faces: channel face i belongs to
// geometry face i and its corner k to corner k, indexing the channel's values. So one
// geometry point may carry different values on different faces (seams, frontiers, breaks).
//
// The base gives the identity (a process-wide id counter), type and flags, the archive
// record, cleaning after the geometry was cleaned, and the channel graph: for every
// geometry point, the channel values the faces use there.
#include "3d/geometry/SimpleCollection.h"
#include "platform/core/Object.h"
#include "platform/core/String.h"
#include "platform/core/WinTypes.h"
#include "tools/foundation/CustomData.h"

class CArchive;
class CGeomInfo;
class CIntMap;
class C4x4Matrix;
class CPointList;
class CFaceList;
class CPt;

// One bit per channel type; masks of several bits select several types.
enum _Channel3DType : UINT {
    CHANNEL_UVW = 1,
    CHANNEL_VC = 2,
    CHANNEL_POINT_NORMAL = 4,
    CHANNEL_FACE_NORMAL = 8,
    CHANNEL_SPEC_NORMAL = 16,
};
// Type mask selecting every channel.
constexpr UINT CHANNEL_ALL_TYPES = 0xFFFF;

enum _CHANNEL_PROPERTIES : UINT {
    CHANNEL_OUT_OF_DATE = 1,  // no longer matches the geometry
    CHANNEL_COMPUTED = 2,     // values computed by the program (normals)
    CHANNEL_TO_COMPUTE = 4,   // values must be (re)computed before use
    CHANNEL_DERIVED = 8,      // derived from the geometry, dropped when it changes
    CHANNEL_SKIP_NULL = 16,   // the graph leaves out corners whose value is null (point flag 16)
};

// Copy flags of CChannel::Copy / InitFrom and CDependentChannels::CopyChannels.
enum _CHANNEL_COPY_FLAGS : UINT {
    CHANNEL_COPY_KEEP_ID = 1,
    CHANNEL_COPY_SKIP_OUT_OF_DATE = 2,
    CHANNEL_COPY_APPEND = 4,
    CHANNEL_COPY_EMPTY = 8,         // without faces and values
    CHANNEL_COPY_SKIP_DERIVED = 16, // and every point-normal and face-normal channel
    CHANNEL_COPY_SHARE = 32,        // the channel objects themselves, not copies
};

// One use of a channel value at a geometry point by a face. The first entry of every
// non-empty graph slot is the header {-1, uses}: the corners naming the point that were
// counted when the graph was built.
struct _ChannelConnectionInfo {
    int value;
    int face;
};

class CChannel : public CObject {
    DECLARE_DYNAMIC(CChannel)
public:
    using Graph = CSimpleCollection<_ChannelConnectionInfo, unsigned short>;

    static constexpr UINT kNewID = 0xFFFFFFFFu;

    // The given id, or a new one (CreateID) for kNewID; type 0, flags 0, no lists.
    explicit CChannel(UINT id = kNewID);
    CChannel(const CChannel&) = delete;
    CChannel& operator=(const CChannel&) = delete;
    // Deletes the value list and the face list.
    ~CChannel() override;

    // The record: type, flags, id, has faces + faces, has values + values. The class is
    // written by the channel set. Loading checks the record against the channel's class
    // (same type, lists it owns, corners inside the value list) and raises
    // CArchiveException on damaged input.
    void Serialize(CArchive& ar) override;
    // 1 when the channel changed.
    virtual int MatrixTransform(const C4x4Matrix& matrix);
    // Non-zero: cleaning the face list also repairs corners that repeat an index.
    virtual int CleanRemoveDuplicateIndex();
    // After the geometry was cleaned: channel faces follow the face map, unused values go.
    // 0 when the channel no longer matches the geometry's face count (it is then out of date).
    virtual int Clean(CGeomInfo* geometry, CIntMap* faceMap, CIntMap* pointMap);
    // 1 for channels made again from the geometry (not archived with the object).
    virtual int CanBeRecomputed() const;
    // A new channel of the same class filled by CopyFrom(*this, flags); the caller owns it.
    virtual CChannel* Copy(UINT flags) const = 0;
    // A new empty channel of the same class, with this id when flags has bit 1.
    virtual CChannel* InitFrom(UINT flags) const = 0;

    // The process-wide id counter's value, which then increases by 1.
    static UINT CreateID();
    // The counter's current value (the next id CreateID gives).
    static UINT PeekNextID();
    // A new channel of that type's class, or null for anything but one type bit.
    static CChannel* Create(UINT type);
    // The English or French text of a type (string resources of the library); empty for
    // anything but one type bit.
    static CString GetTypeString(UINT type);

    UINT GetChannelID() const { return m_id; }
    void SetChannelID(UINT id) { m_id = id; }
    UINT GetType() const { return m_type; }
    CString GetTypeString() const { return GetTypeString(m_type); }

    void SetFlag(UINT bits, int on) { m_flags = on ? (m_flags | bits) : (m_flags & ~bits); }
    int IsFlagSet(UINT bits) const { return (m_flags & bits) == bits ? 1 : 0; }
    int IsOneFlagSet(UINT bits) const { return (m_flags & bits) != 0 ? 1 : 0; }
    UINT GetFlags() const { return m_flags; }

    CCustomData& GetCustomData() { return m_customData; }
    const CCustomData& GetCustomData() const { return m_customData; }

    CPointList* GetPointList() const { return m_pPoints; }
    CFaceList* GetFaceList() const { return m_pFaces; }
    // Stores the list; the current one is deleted first when it differs and deleteOld is
    // set. The type and face-list arguments are not used.
    void SetPointList(UINT type, CPointList* list, CFaceList* faces, int deleteOld);
    void SetFaceList(UINT type, CFaceList* list, int deleteOld);

    // ---- channel graph
    // Builds the graph afresh over the source 3D face and point lists of the geometry.
    void CreateGraph(CGeomInfo* geometry);
    // Rebuilds it when the channel's faces changed (list flag 1) or it is missing.
    void InitGraph(CGeomInfo* geometry);
    void DeleteGraph();
    int IsGraphBuilt() const { return int(m_graphBuilt); }
    // The entries of geometry point p after its header; null and n = 0 without any.
    const _ChannelConnectionInfo* GetChannelPointsConnectedToPoint(int p, int& n) const;
    // The same, and uses = the header's count (0 without a header).
    const _ChannelConnectionInfo* GetChannelPointsConnectedToPoint(int p, int& n, int& uses) const;
    // The value the first entry of p with that face names; null when there is none or its
    // index is outside the value list.
    CPt* GetChannelPointIndex(int face, int p) const;

protected:
    // Type, flags and bag of other; its id with bit 1, else a new one; unless bit 8, the
    // face and value lists assigned from other's.
    void CopyFrom(const CChannel& other, UINT flags);
    void SetType(UINT type) { m_type = type; }
    // The value at index i of the value list; null outside it or without a list.
    CPt* ValueAt(int i) const;
    // Marks the channel out of date when its face list does not run parallel to the
    // geometry's source faces; 1 when the two match (or there is nothing to compare).
    int CheckFaceCount(const CGeomInfo* geometry);

private:
    // Every corner of a loaded face list inside the loaded value list.
    void checkLoaded(CArchive& ar) const;
    // Empties the invalid faces that name values the last value cleaning removed.
    void dropStaleCorners(const CIntMap& kept);

    UINT m_id;
    UINT m_type = 0;
    UINT m_flags = 0;
    CPointList* m_pPoints = nullptr;
    CFaceList* m_pFaces = nullptr;
    CCustomData m_customData;
    UINT m_graphBuilt = 0;
    Graph m_graph{3};
};
