// The contraction history: cells appended into one buffer that grows by half its size,
// walks over the cells of one contraction, and the renumbering to the layout of the
// multiresolution object.
#include "engine/simplify/TrackContractions.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/core/Exceptions.h"

void CTrackEdgeContraction::SetPoint(const C3DPoint& before, const C3DPoint& after) {
    m_old[0] = before.x;
    m_old[1] = before.y;
    m_old[2] = before.z;
    m_new[0] = after.x;
    m_new[1] = after.y;
    m_new[2] = after.z;
}

void CTrackEdgeContraction::GetOldPoint(C3DPoint& p) const {
    p.x = m_old[0];
    p.y = m_old[1];
    p.z = m_old[2];
}

void CTrackEdgeContraction::GetNewPoint(C3DPoint& p) const {
    p.x = m_new[0];
    p.y = m_new[1];
    p.z = m_new[2];
}

// ---------------------------------------------------------------- CTrackContractions

CTrackContractions::CTrackContractions() = default;

CTrackContractions::~CTrackContractions() { std::free(m_buffer); }

UINT CTrackContractions::CellSize(BYTE header) {
    switch (header >> 4) {
        case TRACK_EDGE_CONTRACTION:
            return kEdgeCellSize;
        case TRACK_FACE:
        case TRACK_TEXTURE_COORDINATES:
        case TRACK_SPECIFIED_NORMALS:
            return kCellSize;
        default:
            // Size 0 is the stop signal for GetNextCell, which could not advance past a cell of
            // unknown length.
            return 0;
    }
}

void CTrackContractions::Init(UINT pairCount, UINT uvChannels) {
    // The division drops the remainder: 300 pairs and one channel give n = 100, room for 150
    // offsets and 11600 bytes. Fewer than three pairs give no buffer at all, and the first added
    // cell then allocates it.
    const UINT n = pairCount / 3;
    m_offsets.clear();
    m_offsets.reserve(size_t(n) + n / 2);
    // The product is formed in 64 bits so that it cannot wrap before it is limited to what a
    // 32-bit offset can reach.
    const std::uint64_t bytes = (std::uint64_t(uvChannels) * 16 + 100) * n;
    const UINT capacity = UINT(std::min<std::uint64_t>(bytes, 0xFFFFFFF0u));
    // A buffer of the right size is reused. Otherwise it is freed and allocated anew rather than
    // resized, since the old cells need not be kept.
    if (capacity != m_capacity) {
        std::free(m_buffer);
        m_buffer = nullptr;
        m_capacity = 0;
        if (capacity) {
            m_buffer = static_cast<BYTE*>(std::malloc(capacity));
            if (!m_buffer) AfxThrowMemoryException();
            m_capacity = capacity;
        }
    }
    m_used = 0;
    m_count = 0;
    m_walk.clear();
}

void CTrackContractions::reserveBytes(std::size_t needed) {
    if (needed <= m_capacity) return;
    if (needed > 0xFFFFFFF0u) AfxThrowMemoryException();  // offsets are 32-bit
    // Growth is half the capacity or the missing bytes, whichever is more: 11600 bytes with 11616
    // needed become 17400, while an empty buffer that needs 36 gets exactly 36. The limit below
    // cannot cut under the need, which was checked above.
    std::uint64_t grown = std::uint64_t(m_capacity) + std::max<std::uint64_t>(m_capacity / 2, needed - m_capacity);
    grown = std::min<std::uint64_t>(grown, 0xFFFFFFF0u);
    // The result goes into a local first, so a failed call leaves the old buffer intact and still
    // owned. A successful one may move the cells, which ends the validity of pointers to them.
    BYTE* buffer = static_cast<BYTE*>(std::realloc(m_buffer, size_t(grown)));
    if (!buffer) AfxThrowMemoryException();
    m_buffer = buffer;
    m_capacity = UINT(grown);
}

template <typename CELL>
CELL* CTrackContractions::append(int type) {
    // The cell sizes are those of the layouts (see the checks in the header).
    constexpr UINT size = UINT(sizeof(CELL));
    reserveBytes(std::size_t(m_used) + size);
    // The address may be taken only after the reservation, which can move the buffer.
    BYTE* at = m_buffer + m_used;
    std::memset(at, 0, size);
    m_used += size;
    CELL* cell = new (at) CELL;
    cell->SetType(type);
    return cell;
}

CTrackEdgeContraction* CTrackContractions::AddEdgeContraction() {
    // Room for the offset is made before the cell is written, so the push_back below cannot fail
    // and leave an edge cell without an offset.
    if (m_offsets.size() == m_offsets.capacity())
        m_offsets.reserve(m_offsets.capacity() + std::max<size_t>(m_offsets.capacity() / 2, 16));
    // The start has to be read before append advances m_used. An offset, unlike a pointer, stays
    // valid when the buffer moves.
    const UINT offset = m_used;
    CTrackEdgeContraction* cell = append<CTrackEdgeContraction>(TRACK_EDGE_CONTRACTION);
    m_offsets.push_back(offset);
    ++m_count;
    return cell;
}

CTrackFace* CTrackContractions::AddFaceCell() { return append<CTrackFace>(TRACK_FACE); }

CTrackChannel* CTrackContractions::AddChannelCell(int type) {
    // The type is checked before anything is appended, so a refused call leaves the history
    // unchanged.
    if (type != TRACK_TEXTURE_COORDINATES && type != TRACK_SPECIFIED_NORMALS) return nullptr;
    return append<CTrackChannel>(type);
}

CTrackEdgeContraction* CTrackContractions::GetContraction(int index) const {
    if (index < 0 || UINT(index) >= m_count) AfxThrowInvalidArgException();
    return reinterpret_cast<CTrackEdgeContraction*>(m_buffer + m_offsets[size_t(index)]);
}

CTrackInfo* CTrackContractions::GetFirstCell(const CTrackEdgeContraction* edge) const {
    return edge ? GetNextCell(edge) : nullptr;
}

CTrackInfo* CTrackContractions::GetNextCell(const CTrackInfo* cell) const {
    const BYTE* at = reinterpret_cast<const BYTE*>(cell);
    if (!cell || at < m_buffer || at >= m_buffer + m_used) return nullptr;
    const UINT size = CellSize(cell->GetHeader());
    if (size == 0) return nullptr;
    const std::size_t next = std::size_t(at - m_buffer) + size;
    // No cell is shorter than kCellSize, so with fewer bytes left there is no further cell and no
    // header is read beyond the used part.
    if (next + kCellSize > m_used) return nullptr;
    CTrackInfo* following = cellAt(UINT(next));
    // The next edge cell ends the walk. With an edge cell at 0, face cells at 36 and 52 and
    // another edge cell at 68, the walk gives 36, 52 and then null.
    return following->GetType() == TRACK_EDGE_CONTRACTION ? nullptr : following;
}

CTrackInfo* CTrackContractions::GetLastCell(const CTrackEdgeContraction* edge) {
    // Cells have no link back and differ in length, so the forward walk stacks their addresses and
    // GetPreviousCell pops them. Adding a cell during the backward walk can invalidate the stack.
    m_walk.clear();
    for (CTrackInfo* cell = GetFirstCell(edge); cell; cell = GetNextCell(cell)) m_walk.push_back(cell);
    return GetPreviousCell();
}

CTrackInfo* CTrackContractions::GetPreviousCell() {
    if (m_walk.empty()) return nullptr;
    CTrackInfo* cell = m_walk.back();
    m_walk.pop_back();
    return cell;
}

void CTrackContractions::RemapIndices(const CIntMap& faceMap, const CIntMap& pointMap) {
    auto remap = [](const CIntMap& map, int& index) {
        int mapped = 0;
        // The lookup replaces numbers in place, so a second pass with the same maps would
        // translate already translated numbers: with 5 to 2 and 2 to 7, a 5 would end as 7.
        if (map.Find(index, mapped)) index = mapped;
    };
    for (UINT i = 0; i < m_count; ++i) {
        CTrackEdgeContraction* edge = GetContraction(int(i));
        remap(pointMap, edge->m_removed);
        remap(pointMap, edge->m_kept);
        for (CTrackInfo* cell = GetFirstCell(edge); cell; cell = GetNextCell(cell)) {
            if (cell->GetType() != TRACK_FACE) continue;
            CTrackFace* face = static_cast<CTrackFace*>(cell);
            remap(faceMap, face->m_face);
            const int code = face->GetSubCode();
            // In the cell of a vanished face, from is -1 or a count. Sending it through the point
            // map could replace a count that happens to equal a point number.
            if (code >= TRACK_CORNER_0 && code <= TRACK_CORNER_2) {
                remap(pointMap, face->m_from);
                remap(pointMap, face->m_to);
            }
        }
    }
}

void CTrackContractions::FreeExtra() {
    if (m_used < m_capacity) {
        // An empty history is freed explicitly, because the result of realloc with size 0 depends
        // on the implementation.
        if (m_used == 0) {
            std::free(m_buffer);
            m_buffer = nullptr;
        } else {
            BYTE* buffer = static_cast<BYTE*>(std::realloc(m_buffer, m_used));
            // If shrinking fails, the larger block stays in use, and the capacity set below merely
            // understates it.
            if (buffer) m_buffer = buffer;
        }
        m_capacity = m_used;
    }
    m_offsets.shrink_to_fit();
    m_walk.shrink_to_fit();
}

void CTrackContractions::Clean() {
    std::free(m_buffer);
    m_buffer = nullptr;
    m_capacity = 0;
    m_used = 0;
    m_count = 0;
    // Swapping with an empty vector releases the storage, which clear would keep. Cells can still
    // be added afterwards, as realloc on a null buffer allocates.
    std::vector<UINT>().swap(m_offsets);
    std::vector<CTrackInfo*>().swap(m_walk);
}

size_t CTrackContractions::GetMemorySize() const {
    // Reserved space counts in full, used or not; the size of the history object itself is not
    // included.
    return size_t(m_capacity) + m_offsets.capacity() * sizeof(UINT) + m_walk.capacity() * sizeof(CTrackInfo*);
}
