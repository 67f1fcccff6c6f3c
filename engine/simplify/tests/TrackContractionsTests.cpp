// The contraction history: sizing and growth of the cell buffer, the cells of a
// contraction in recording order, forward and backward walks, renumbering, and a replay on
// a small mesh in which the backward walk undoes the forward walk exactly.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/simplify/TrackContractions.h"
#include "platform/core/Exceptions.h"

namespace {

// One cell as the walks return it: header and the fields of its kind.
struct Cell {
    // The type sits in the high four bits of the header and the sub code in the low four, so a
    // face cell with sub code TRACK_CORNER_2 reads 0x24.
    int header;
    int a, b, c;  // face cell: face, from, to; channel cell: channel, from, to
    bool operator==(const Cell&) const = default;
};

// Tells only face cells from the rest, so an edge cell must never come here. The walks keep to
// that: they stop at the edge cell of the next contraction and hand out just the cells between.
Cell read(const CTrackInfo* cell) {
    Cell out{cell->GetHeader(), 0, 0, 0};
    if (cell->GetType() == TRACK_FACE) {
        static_cast<const CTrackFace*>(cell)->GetFaceChange(out.a, out.b, out.c);
    } else {
        // GetChannelChange fills a BYTE, so the channel goes through a local of that type before
        // it is widened into the int field.
        BYTE channel = 0;
        static_cast<const CTrackChannel*>(cell)->GetChannelChange(channel, out.b, out.c);
        out.a = channel;
    }
    return out;
}

// Each step is worked out from the cell in hand, so the history stays const here.
std::vector<Cell> forward(const CTrackContractions& history, int contraction) {
    std::vector<Cell> cells;
    for (const CTrackInfo* cell = history.GetFirstCell(contraction); cell; cell = history.GetNextCell(cell))
        cells.push_back(read(cell));
    return cells;
}

// GetPreviousCell takes no cell: the position of the backward walk is kept in the history.
// GetLastCell has to be called first to set it, and two backward walks over one history cannot be
// interleaved.
std::vector<Cell> backward(CTrackContractions& history, int contraction) {
    std::vector<Cell> cells;
    for (const CTrackInfo* cell = history.GetLastCell(contraction); cell; cell = history.GetPreviousCell())
        cells.push_back(read(cell));
    return cells;
}

// The returned cell is filled at once and not kept, because the next Add call may have to grow the
// buffer that holds it.
void addFace(CTrackContractions& history, int code, int face, int from, int to) {
    CTrackFace* cell = history.AddFaceCell();
    cell->SetSubCode(code);
    cell->SetFaceChange(face, from, to);
}

// ASSERT_NE returns from this helper only, so a refused type marks the test as failed but the
// calling test goes on with its next line.
void addChannel(CTrackContractions& history, int type, int code, int channel, int from, int to) {
    CTrackChannel* cell = history.AddChannelCell(type);
    ASSERT_NE(cell, nullptr);
    cell->SetSubCode(code);
    cell->SetChannelChange(BYTE(channel), from, to);
}

// Opens a new contraction: every face or channel cell added afterwards belongs to it until the
// next edge cell is added. The edge cell must therefore come before its cells.
void addEdge(CTrackContractions& history, int removed, int kept, C3DPoint before, C3DPoint after) {
    CTrackEdgeContraction* edge = history.AddEdgeContraction();
    edge->SetEdgeContraction(removed, kept);
    edge->SetPoint(before, after);
}

// Two contractions as the contraction loop records them.
void recordTwo(CTrackContractions& history) {
    // The second contraction starts where the first ended: its point before the move, (4, 5, 6),
    // is the first one's point after it, since both keep point 2.
    addEdge(history, 5, 2, C3DPoint(1.0f, 2.0f, 3.0f), C3DPoint(4.0f, 5.0f, 6.0f));
    addFace(history, TRACK_FACE_REMOVED, 7, -1, -1);
    addFace(history, TRACK_FACE_REMOVED, 8, -1, -1);
    addFace(history, TRACK_CORNER_1, 3, 5, 2);
    addChannel(history, TRACK_TEXTURE_COORDINATES, TRACK_CORNER_1, 0, 11, 12);
    addChannel(history, TRACK_SPECIFIED_NORMALS, TRACK_CORNER_1, 0, 21, 22);
    addFace(history, TRACK_CORNER_0, 4, 5, 2);
    addEdge(history, 9, 2, C3DPoint(4.0f, 5.0f, 6.0f), C3DPoint(7.0f, 8.0f, 9.0f));
    addFace(history, TRACK_FACE_REMOVED, 10, -1, -1);
    addFace(history, TRACK_CORNER_2, 6, 9, 2);
}

// What read should give for the cells of recordTwo. The header is the type times 16 plus the sub
// code: texture coordinates (3) at TRACK_CORNER_1 (3) give 0x33, normals (5) at the same corner
// give 0x53. Edge cells are not listed, as no walk returns them.
const std::vector<Cell> kFirst = {
    {0x21, 7, -1, -1}, {0x21, 8, -1, -1}, {0x23, 3, 5, 2}, {0x33, 0, 11, 12}, {0x53, 0, 21, 22}, {0x22, 4, 5, 2}};
const std::vector<Cell> kSecond = {{0x21, 10, -1, -1}, {0x24, 6, 9, 2}};

}  // namespace

TEST(TrackCells, HeaderHoldsTypeAndSubCode) {
    CTrackFace cell;
    cell.SetType(TRACK_FACE);
    cell.SetSubCode(TRACK_CORNER_2);
    EXPECT_EQ(cell.GetHeader(), 0x24);
    // Each setter must leave the other half of the header alone: the new type turns 0x24 into 0x34
    // with sub code 4 kept, and the new sub code turns that into 0x32 with type 3 kept.
    cell.SetType(TRACK_TEXTURE_COORDINATES);
    EXPECT_EQ(cell.GetHeader(), 0x34);
    cell.SetSubCode(TRACK_CORNER_0);
    EXPECT_EQ(cell.GetHeader(), 0x32);
    EXPECT_EQ(cell.GetType(), 3);
    EXPECT_EQ(cell.GetSubCode(), 2);

    // The size depends on the type half only: 36 bytes for an edge cell, 16 for a face or channel
    // cell, 0 for a type that has no cell. The walks need these sizes to get from one cell to the
    // next.
    struct Case { BYTE header; UINT size; };
    const Case sizes[] = {{0x10, 36}, {0x21, 16}, {0x34, 16}, {0x52, 16}, {0x40, 0}, {0x00, 0}, {0xF0, 0}};
    for (const Case& c : sizes) EXPECT_EQ(CTrackContractions::CellSize(c.header), c.size) << int(c.header);

    // Vanished faces hold -1 until the multiresolution object stores the isolated points.
    CTrackFace removed;
    removed.SetFaceChange(3, -1, -1);
    int count = 0;
    removed.GetIsolatedFacePointNumber(count);
    EXPECT_EQ(count, -1);
    // The isolated point number shares its place with the "from" field of a face change. After
    // storing 2, the same cell reads back as face 3, from 2, to -1.
    removed.SetIsolatedFacePointNumber(2);
    int face = 0, from = 0, to = 0;
    removed.GetFaceChange(face, from, to);
    EXPECT_EQ(face, 3);
    EXPECT_EQ(from, 2);
    EXPECT_EQ(to, -1);

    CTrackEdgeContraction edge;
    edge.SetPoint(C3DPoint(1.0f, 2.0f, 3.0f), C3DPoint(4.0f, 5.0f, 6.0f));
    CTrackEdgeContraction copy;
    copy = edge;
    C3DPoint p(0.0f, 0.0f, 0.0f);
    // Reading a point out of an edge cell sets the coordinates only. The border flag put on the
    // target beforehand has to survive, otherwise every replayed contraction would wipe the flags
    // of the kept point.
    p.SetFlags(POINT_BORDER, 1);
    copy.GetOldPoint(p);
    EXPECT_EQ(p, C3DPoint(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(p.GetFlags(), UINT(POINT_BORDER));
    copy.GetNewPoint(p);
    EXPECT_EQ(p, C3DPoint(4.0f, 5.0f, 6.0f));
}

TEST(TrackContractions, InitSizesTheBufferFromThePairs) {
    struct Case { UINT pairs, uvChannels, capacity; };
    // The capacities follow pairs / 3, rounded down, times 100 bytes plus 16 for each texture
    // channel. So 301 pairs with one channel give 100 * 116 = 11600, and 2 pairs round down to
    // nothing, whatever the channel count.
    const Case cases[] = {{300, 0, 10000}, {300, 2, 13200}, {301, 1, 11600}, {2, 3, 0}};
    for (const Case& c : cases) {
        CTrackContractions history;
        history.Init(c.pairs, c.uvChannels);
        EXPECT_EQ(history.GetCapacity(), c.capacity) << c.pairs << " pairs, " << c.uvChannels << " channels";
        EXPECT_EQ(history.GetUsedSize(), 0u);
        EXPECT_EQ(history.GetContractionCount(), 0u);
    }
}

TEST(TrackContractions, CellsInRecordingOrderAndBothWalks) {
    CTrackContractions history;
    history.Init(30, 1);
    recordTwo(history);
    ASSERT_EQ(history.GetContractionCount(), 2u);
    // 36 + 96 + 36 + 32 = 200 bytes, with no padding between cells. Init(30, 1) reserved 10 * 116
    // = 1160, so no growth takes part in this test.
    EXPECT_EQ(history.GetUsedSize(), 36u + 6 * 16 + 36 + 2 * 16);

    int removed = 0, kept = 0;
    history.GetContraction(1)->GetEdgeContraction(removed, kept);
    EXPECT_EQ(removed, 9);
    EXPECT_EQ(kept, 2);
    EXPECT_EQ(history.GetContraction(0)->GetHeader(), 0x10);

    // The first contraction's walk stops at the next edge cell, the last one's at the end.
    EXPECT_EQ(forward(history, 0), kFirst);
    EXPECT_EQ(forward(history, 1), kSecond);
    const std::vector<Cell> reversedFirst(kFirst.rbegin(), kFirst.rend());
    const std::vector<Cell> reversedSecond(kSecond.rbegin(), kSecond.rend());
    EXPECT_EQ(backward(history, 0), reversedFirst);
    EXPECT_EQ(backward(history, 1), reversedSecond);

    // A contraction without cells: its walks are empty.
    addEdge(history, 1, 0, C3DPoint(0.0f, 0.0f, 0.0f), C3DPoint(0.0f, 0.0f, 0.0f));
    // The walks must not run past the empty contraction. In particular, GetPreviousCell after a
    // null GetLastCell must stay null and not step back over the edge cell into the cells of
    // contraction 1.
    EXPECT_EQ(history.GetFirstCell(2), nullptr);
    EXPECT_EQ(history.GetLastCell(2), nullptr);
    EXPECT_EQ(history.GetPreviousCell(), nullptr);
    // Only texture-coordinate and normal channel cells exist.
    EXPECT_EQ(history.AddChannelCell(4), nullptr);
    EXPECT_EQ(history.AddChannelCell(TRACK_FACE), nullptr);
}

TEST(TrackContractions, OnlyRecordedContractionsCanBeAsked) {
    CTrackContractions history;
    history.Init(3000, 0);  // room for 1500 contractions
    recordTwo(history);
    // The limit is the number of recorded contractions, not the room made for them: 2 is the first
    // index past the two recorded ones, and 1499 lies within the room but was never filled. -1 and
    // 5000 lie outside both.
    for (int index : {-1, 2, 1499, 5000}) {
        try {
            history.GetContraction(index);
            ADD_FAILURE() << "contraction " << index;
        } catch (CInvalidArgException* e) {
            // The exception is thrown as a pointer, so whoever catches it has to free it through
            // Delete.
            e->Delete();
        }
    }
}

TEST(TrackContractions, FullBufferGrowsByHalfAndKeepsEveryCell) {
    struct Case { UINT pairs; std::vector<UINT> capacities; };  // capacity after each face cell
    // With 3 pairs, the edge cell and four face cells take 36 + 4 * 16 = 100 bytes. The fifth
    // needs 116, so the capacity becomes 150; the eighth needs 164, so it becomes 225. With 0
    // pairs the edge cell makes it 36, and the face cells then need 52, 68, 84 and 100: the first
    // three each force a growth by half, rounded down, and the fourth fits into 121.
    const Case cases[] = {
        // 100 bytes: the edge cell and four face cells fill it; then +50, then +75.
        {3, {100, 100, 100, 100, 150, 150, 150, 225}},
        // Nothing reserved: the first cell's own size, then at least a cell's size.
        {0, {36 + 18, 54 + 27, 81 + 40, 121}},
    };
    for (const Case& c : cases) {
        CTrackContractions history;
        history.Init(c.pairs, 0);
        addEdge(history, 100, 200, C3DPoint(1.0f, 1.0f, 1.0f), C3DPoint(2.0f, 2.0f, 2.0f));
        std::vector<Cell> expected;
        for (size_t k = 0; k < c.capacities.size(); ++k) {
            addFace(history, TRACK_CORNER_0, int(k), int(k) + 1, int(k) + 2);
            expected.push_back({0x22, int(k), int(k) + 1, int(k) + 2});
            EXPECT_EQ(history.GetCapacity(), c.capacities[k]) << c.pairs << " pairs, cell " << k;
        }
        // Walking from the edge cell after several growths shows that the contents and the start
        // of the contraction both survived the larger buffer.
        EXPECT_EQ(forward(history, 0), expected);
        int removed = 0, kept = 0;
        history.GetContraction(0)->GetEdgeContraction(removed, kept);
        EXPECT_EQ(removed, 100);
        EXPECT_EQ(kept, 200);

        // Trimming leaves exactly the used bytes, 164 of 225 in the first case and 100 of 121 in
        // the second, and the walk must still find every cell and stop at the new end.
        history.FreeExtra();
        EXPECT_EQ(history.GetCapacity(), history.GetUsedSize());
        EXPECT_EQ(forward(history, 0), expected);
        history.Clean();
        EXPECT_EQ(history.GetContractionCount(), 0u);
        EXPECT_EQ(history.GetCapacity(), 0u);
        // After Clean there is no edge cell left to ask for, so the overload that takes an edge
        // cell is given null and has to answer null.
        EXPECT_EQ(history.GetFirstCell(nullptr), nullptr);
    }
}

TEST(TrackContractions, ManyContractionsBeyondTheRoomMadeForThem) {
    CTrackContractions history;
    history.Init(3, 0);  // room for one contraction
    // Each contraction takes 36 + 16 = 52 bytes, over ten million in all, while Init reserved 100.
    // Both the cell buffer and the list of contractions have to grow many times.
    const int n = 200000;
    for (int i = 0; i < n; ++i) {
        addEdge(history, i, i + 1, C3DPoint(float(i), 0.0f, 0.0f), C3DPoint(0.0f, float(i), 0.0f));
        addFace(history, TRACK_FACE_REMOVED, i, -1, -1);
    }
    ASSERT_EQ(history.GetContractionCount(), UINT(n));
    // A step of 997 samples 201 contractions spread over the whole range. Each walk must return
    // exactly one cell, which also shows that it stops before the following edge cell.
    for (int i = 0; i < n; i += 997) {
        int removed = 0, kept = 0;
        history.GetContraction(i)->GetEdgeContraction(removed, kept);
        ASSERT_EQ(removed, i);
        ASSERT_EQ(forward(history, i), (std::vector<Cell>{{0x21, i, -1, -1}}));
    }
}

TEST(TrackContractions, RenumberingTouchesPointsAndFacesOnly) {
    CTrackContractions history;
    history.Init(30, 1);
    recordTwo(history);
    CIntMap points, faces;
    // The old and new numbers overlap on purpose for this check: 9 becomes 2 while 2 becomes 1.
    // Each index may be mapped only once, or point 9 would end up as 1. Faces overlap the same
    // way, with 7 to 3 and 3 to 5.
    for (auto [from, to] : {std::pair{5, 0}, {2, 1}, {9, 2}}) points.Insert(from, to);
    for (auto [from, to] : {std::pair{7, 3}, {8, 4}, {3, 5}, {4, 6}, {10, 7}}) faces.Insert(from, to);
    // Faces come first, points second. Both maps have the same type, so the compiler does not
    // notice if they are swapped.
    history.RemapIndices(faces, points);

    int removed = 0, kept = 0;
    history.GetContraction(0)->GetEdgeContraction(removed, kept);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(kept, 1);
    history.GetContraction(1)->GetEdgeContraction(removed, kept);
    EXPECT_EQ(removed, 2);
    EXPECT_EQ(kept, 1);
    // Vanished faces keep -1; channel cells keep their indices; face 6 is not in the map.
    EXPECT_EQ(forward(history, 0), (std::vector<Cell>{{0x21, 3, -1, -1}, {0x21, 4, -1, -1}, {0x23, 5, 0, 1},
                                                     {0x33, 0, 11, 12}, {0x53, 0, 21, 22}, {0x22, 6, 0, 1}}));
    EXPECT_EQ(forward(history, 1), (std::vector<Cell>{{0x21, 7, -1, -1}, {0x24, 6, 2, 1}}));
}

namespace {

// A mesh as the multiresolution object replays it: corners, removed flags, one texture
// channel's corners and the specified normals' corners of each face, and the points.
struct ReplayMesh {
    std::vector<std::array<int, 3>> corners, uv, normals;
    std::vector<int> removed;
    std::vector<C3DPoint> points;
    // The points are compared over this mesh's count. A replay moves points but never adds or
    // drops any, so both meshes are expected to hold equally many.
    bool operator==(const ReplayMesh& o) const {
        if (corners != o.corners || uv != o.uv || normals != o.normals || removed != o.removed) return false;
        for (size_t i = 0; i < points.size(); ++i)
            if (points[i] != o.points[i]) return false;
        return true;
    }
};

// The sub code minus 2 is the corner index, so TRACK_CORNER_0 (2) means corner 0. Forward writes
// "to", undo writes "from". A removed face only has its flag switched and its corners stay in
// place, so clearing the flag brings it back whole. The face argument matters for channel cells
// alone, because they do not name their face.
void applyCell(ReplayMesh& mesh, const CTrackInfo* cell, int face, bool undo) {
    if (cell->GetType() == TRACK_FACE) {
        int f = 0, from = 0, to = 0;
        static_cast<const CTrackFace*>(cell)->GetFaceChange(f, from, to);
        if (cell->GetSubCode() == TRACK_FACE_REMOVED)
            mesh.removed[size_t(f)] = undo ? 0 : 1;
        else
            mesh.corners[size_t(f)][size_t(cell->GetSubCode() - 2)] = undo ? from : to;
        return;
    }
    BYTE channel = 0;
    int from = 0, to = 0;
    static_cast<const CTrackChannel*>(cell)->GetChannelChange(channel, from, to);
    auto& list = cell->GetType() == TRACK_TEXTURE_COORDINATES ? mesh.uv : mesh.normals;
    list[size_t(face)][size_t(cell->GetSubCode() - 2)] = undo ? from : to;
}

void redo(ReplayMesh& mesh, const CTrackContractions& history, int contraction) {
    const CTrackEdgeContraction* edge = history.GetContraction(contraction);
    int removed = 0, kept = 0;
    edge->GetEdgeContraction(removed, kept);
    // Only the kept point moves. The removed one stays as it was in the list, which is why the
    // undo has to restore no other position.
    edge->GetNewPoint(mesh.points[size_t(kept)]);
    // A channel cell follows the face cell of its face.
    int face = -1, from = 0, to = 0;
    for (const CTrackInfo* cell = history.GetFirstCell(edge); cell; cell = history.GetNextCell(cell)) {
        // The face is taken over before the cell is applied and then stays for the channel cells
        // behind it. A channel cell ahead of any face cell would meet face -1, so the recording
        // order is a precondition.
        if (cell->GetType() == TRACK_FACE) static_cast<const CTrackFace*>(cell)->GetFaceChange(face, from, to);
        applyCell(mesh, cell, face, false);
    }
}

// Backwards a channel cell comes before the face cell it follows: it waits for it.
void undoBackwards(ReplayMesh& mesh, CTrackContractions& history, int contraction) {
    // Plain pointers into the history can wait here because nothing is added to it during the
    // walk.
    std::vector<const CTrackInfo*> waiting;
    for (const CTrackInfo* cell = history.GetLastCell(contraction); cell; cell = history.GetPreviousCell()) {
        if (cell->GetType() != TRACK_FACE) {
            waiting.push_back(cell);
            continue;
        }
        int face = 0, from = 0, to = 0;
        static_cast<const CTrackFace*>(cell)->GetFaceChange(face, from, to);
        // In contraction 0 the walk meets the normal cell 7 to 0 first, then face cell 7, which
        // tells where it belongs. Clearing the list afterwards keeps that cell from being applied
        // again to face 6, which has no channel cells.
        for (const CTrackInfo* channel : waiting) applyCell(mesh, channel, face, true);
        waiting.clear();
        applyCell(mesh, cell, face, true);
    }
    int removed = 0, kept = 0;
    const CTrackEdgeContraction* edge = history.GetContraction(contraction);
    edge->GetEdgeContraction(removed, kept);
    edge->GetOldPoint(mesh.points[size_t(kept)]);
}

}  // namespace

TEST(TrackContractions, BackwardWalkUndoesTheForwardWalkExactly) {
    // A 3 x 3 grid of points, two triangles per cell; the centre point 4 is contracted into
    // corner 0 (faces 0 and 1 vanish), then point 8 into 0 along the grid's new diagonal.
    ReplayMesh mesh;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) mesh.points.push_back(C3DPoint(float(i), float(j), 0.0f));
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            // p is the lower left point of the grid cell. For j = 1, i = 0 it is 3, which gives
            // faces 4 (3,4,7) and 5 (3,7,6).
            const int p = 3 * j + i;
            mesh.corners.push_back({p, p + 1, p + 4});
            mesh.corners.push_back({p, p + 4, p + 3});
        }
    for (size_t f = 0; f < mesh.corners.size(); ++f) {
        // Every corner gets its own texture index, 3 * f + k, while the three corners of a face
        // share the normal index f. A value written to the wrong face or corner therefore shows up
        // in the comparison.
        mesh.uv.push_back({int(3 * f), int(3 * f + 1), int(3 * f + 2)});
        mesh.normals.push_back({int(f), int(f), int(f)});
    }
    mesh.removed.assign(mesh.corners.size(), 0);
    const ReplayMesh original = mesh;

    CTrackContractions history;
    history.Init(16, 1);
    // Contraction 0: 4 into 0. Faces 0 (0,1,4) and 1 (0,4,3) vanish; faces 3 (1,5,4),
    // 4 (3,4,7), 6 (4,5,8) and 7 (4,8,7) take 0 in place of 4.
    addEdge(history, 4, 0, mesh.points[0], C3DPoint(0.5f, 0.5f, 0.0f));
    addFace(history, TRACK_FACE_REMOVED, 0, -1, -1);
    addFace(history, TRACK_FACE_REMOVED, 1, -1, -1);
    addFace(history, TRACK_CORNER_2, 3, 4, 0);
    // Undo writes back "from", so it must be the value the mesh holds at that moment: face 3,
    // corner 2 has texture index 3 * 3 + 2 = 11. Likewise 13 below is face 4, corner 1, and the
    // normals 4 and 7 are those faces' own numbers.
    addChannel(history, TRACK_TEXTURE_COORDINATES, TRACK_CORNER_2, 0, 11, 0);
    addFace(history, TRACK_CORNER_1, 4, 4, 0);
    addChannel(history, TRACK_TEXTURE_COORDINATES, TRACK_CORNER_1, 0, 13, 0);
    addChannel(history, TRACK_SPECIFIED_NORMALS, TRACK_CORNER_1, 0, 4, 1);
    addFace(history, TRACK_CORNER_0, 6, 4, 0);
    addFace(history, TRACK_CORNER_0, 7, 4, 0);
    addChannel(history, TRACK_SPECIFIED_NORMALS, TRACK_CORNER_0, 0, 7, 0);
    // Contraction 1: 8 into 0. Faces 6 (0,5,8) and 7 (0,8,7) vanish; no other face holds 8.
    addEdge(history, 8, 0, C3DPoint(0.5f, 0.5f, 0.0f), C3DPoint(1.0f, 1.0f, 0.0f));
    addFace(history, TRACK_FACE_REMOVED, 6, -1, -1);
    addFace(history, TRACK_FACE_REMOVED, 7, -1, -1);

    redo(mesh, history, 0);
    const ReplayMesh once = mesh;
    EXPECT_EQ(mesh.removed, (std::vector<int>{1, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(mesh.corners[3], (std::array<int, 3>{1, 5, 0}));
    EXPECT_EQ(mesh.corners[4], (std::array<int, 3>{3, 0, 7}));
    EXPECT_EQ(mesh.uv[4], (std::array<int, 3>{12, 0, 14}));
    EXPECT_EQ(mesh.normals[7], (std::array<int, 3>{0, 7, 7}));
    EXPECT_EQ(mesh.points[0], C3DPoint(0.5f, 0.5f, 0.0f));
    redo(mesh, history, 1);
    EXPECT_EQ(mesh.points[0], C3DPoint(1.0f, 1.0f, 0.0f));

    // Back contraction by contraction, newest first, then forward and back again.
    undoBackwards(mesh, history, 1);
    EXPECT_TRUE(mesh == once);
    undoBackwards(mesh, history, 0);
    EXPECT_TRUE(mesh == original);
    // Repeated rounds show that neither walk changes the recorded cells and that a new backward
    // walk does not depend on where the last one ended.
    for (int round = 0; round < 2; ++round) {
        redo(mesh, history, 0);
        redo(mesh, history, 1);
        undoBackwards(mesh, history, 1);
        undoBackwards(mesh, history, 0);
        EXPECT_TRUE(mesh == original) << "round " << round;
    }
}
