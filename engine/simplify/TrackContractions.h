#pragma once
// The contraction history of one object: every edge contraction of a recording run, as
// fixed-size cells back to back in one byte buffer. A contraction is its edge cell and the
// cells behind it up to the next edge cell: one face cell (sub-code 1) per face that
// vanished, then per redirected face corner one face cell (sub-code 2 + corner) followed by
// its texture-coordinate and specified-normal cells. The multiresolution object renumbers
// the history and replays it backwards (undo, towards the full mesh) and forwards.
//
// Every cell starts with a one-byte header, CTrackInfo: the cell type in the high nibble,
// a sub-code in the low one. Fields are 32-bit and lie at 4-byte offsets; an edge cell
// takes 36 bytes, every other cell 16. The buffer lives in memory only.
#include <cstddef>
#include <vector>

#include "3d/geometry/Point3D.h"
#include "platform/core/WinTypes.h"
#include "tools/foundation/HashMap.h"

// Cell types (high nibble of the header). Type 4 is never written.
enum _TRACK_CELL_TYPE : BYTE {
    TRACK_EDGE_CONTRACTION = 1,
    TRACK_FACE = 2,
    TRACK_TEXTURE_COORDINATES = 3,
    TRACK_SPECIFIED_NORMALS = 5
};

// Sub-codes of face cells: the face vanished, or corner (sub-code - 2) was redirected.
enum _TRACK_FACE_CHANGE : BYTE { TRACK_FACE_REMOVED = 1, TRACK_CORNER_0 = 2, TRACK_CORNER_1 = 3, TRACK_CORNER_2 = 4 };

class CTrackInfo {
public:
    int GetType() const { return m_header >> 4; }
    void SetType(int type) { m_header = BYTE(((type & 0xF) << 4) | (m_header & 0xF)); }
    int GetSubCode() const { return m_header & 0xF; }
    void SetSubCode(int code) { m_header = BYTE((m_header & 0xF0) | (code & 0xF)); }
    BYTE GetHeader() const { return m_header; }

protected:
    BYTE m_header = 0;
};

class CTrackEdgeContraction : public CTrackInfo {
public:
    void SetEdgeContraction(int removed, int kept) {
        m_removed = removed;
        m_kept = kept;
    }
    void GetEdgeContraction(int& removed, int& kept) const {
        removed = m_removed;
        kept = m_kept;
    }
    // The kept point's position before and after the contraction.
    void SetPoint(const C3DPoint& before, const C3DPoint& after);
    // The position into the point's coordinates (flags and bag stay).
    void GetOldPoint(C3DPoint& p) const;
    void GetNewPoint(C3DPoint& p) const;

private:
    friend class CTrackContractions;
    float m_old[3] = {0.0f, 0.0f, 0.0f};
    float m_new[3] = {0.0f, 0.0f, 0.0f};
    int m_removed = 0;
    int m_kept = 0;
};

// The common lead of face and channel cells.
class CTrackCell : public CTrackInfo {
protected:
    friend class CTrackContractions;
    int m_from = 0;
    int m_to = 0;
};

class CTrackFace : public CTrackCell {
public:
    // Sub-code 1: from and to are -1 (from later holds the isolated point count); sub-codes
    // 2 to 4: the removed and the kept point.
    void SetFaceChange(int face, int from, int to) {
        m_face = face;
        m_from = from;
        m_to = to;
    }
    void GetFaceChange(int& face, int& from, int& to) const {
        face = m_face;
        from = m_from;
        to = m_to;
    }
    // The points that come back only with this face (sub-code 1, set by the multiresolution
    // object).
    void SetIsolatedFacePointNumber(int count) { m_from = count; }
    void GetIsolatedFacePointNumber(int& count) const { count = m_from; }

private:
    friend class CTrackContractions;
    int m_face = 0;
};

// A texture-coordinate (type 3) or specified-normal (type 5) corner of the face of the face
// cell before it; from and to index the channel's own point list. The channel number is the
// position among the object's texture-coordinate channels, 0 for the normal channel.
class CTrackChannel : public CTrackCell {
public:
    void SetChannelChange(BYTE channel, int from, int to) {
        m_channel = channel;
        m_from = from;
        m_to = to;
    }
    void GetChannelChange(BYTE& channel, int& from, int& to) const {
        channel = m_channel;
        from = m_from;
        to = m_to;
    }
    BYTE GetChannel() const { return m_channel; }

private:
    BYTE m_channel = 0;
};

class CTrackContractions {
public:
    // Bytes a cell takes in the buffer.
    static constexpr UINT kEdgeCellSize = 36;
    static constexpr UINT kCellSize = 16;

    CTrackContractions();
    virtual ~CTrackContractions();
    CTrackContractions(const CTrackContractions&) = delete;
    CTrackContractions& operator=(const CTrackContractions&) = delete;

    // Ready to record for pairCount pairs: with n = pairCount / 3, room for 1.5·n
    // contractions and (16 · uvChannels + 100) · n bytes of cells. Empties the history.
    void Init(UINT pairCount, UINT uvChannels);

    // New cells at the end, zeroed but for the type; the caller fills them. Pointers into
    // the buffer hold until the next Add. A channel cell is of type 3 or 5 (null otherwise).
    CTrackEdgeContraction* AddEdgeContraction();
    CTrackFace* AddFaceCell();
    CTrackChannel* AddChannelCell(int type);

    UINT GetContractionCount() const { return m_count; }
    // The edge cell of contraction index; an index that is not a recorded contraction raises
    // CInvalidArgException.
    CTrackEdgeContraction* GetContraction(int index) const;

    // Forward walk over the cells behind a contraction's edge cell; null at its end.
    CTrackInfo* GetFirstCell(int contraction) const { return GetFirstCell(GetContraction(contraction)); }
    CTrackInfo* GetFirstCell(const CTrackEdgeContraction* edge) const;
    CTrackInfo* GetNextCell(const CTrackInfo* cell) const;
    // Backward walk over the same cells (exactly the reverse order). One backward walk at a
    // time: GetLastCell starts it over.
    CTrackInfo* GetLastCell(int contraction) { return GetLastCell(GetContraction(contraction)); }
    CTrackInfo* GetLastCell(const CTrackEdgeContraction* edge);
    CTrackInfo* GetPreviousCell();

    // Renumbers the points of edge cells and corner cells and the faces of face cells
    // through the maps; channel cells and the counts of vanished faces stay. An index
    // absent from its map is kept.
    void RemapIndices(const CIntMap& faceMap, const CIntMap& pointMap);

    // Storage cut to what is used.
    void FreeExtra();
    // Everything freed; empty.
    void Clean();

    UINT GetUsedSize() const { return m_used; }
    UINT GetCapacity() const { return m_capacity; }
    // Bytes held: the cell buffer, the offsets and the walk stack.
    size_t GetMemorySize() const;

    // The bytes a cell of this header's type takes; 0 for a type that is never written.
    static UINT CellSize(BYTE header);

private:
    // A new cell of the type at the end of the buffer.
    template <typename CELL>
    CELL* append(int type);
    void reserveBytes(std::size_t needed);
    CTrackInfo* cellAt(UINT offset) const { return reinterpret_cast<CTrackInfo*>(m_buffer + offset); }

    std::vector<CTrackInfo*> m_walk;  // cells of the running backward walk
    std::vector<UINT> m_offsets;      // byte offset of each contraction's edge cell
    BYTE* m_buffer = nullptr;
    UINT m_capacity = 0;
    UINT m_used = 0;
    UINT m_count = 0;
};

static_assert(sizeof(CTrackEdgeContraction) == CTrackContractions::kEdgeCellSize, "edge cell layout");
static_assert(sizeof(CTrackCell) == 12, "cell lead layout");
static_assert(sizeof(CTrackFace) == CTrackContractions::kCellSize, "face cell layout");
static_assert(sizeof(CTrackChannel) == CTrackContractions::kCellSize, "channel cell layout");
