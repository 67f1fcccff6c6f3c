#pragma once
// The proximity grid of a point list: integer cells of one size, each holding the indices
// of the points that lie in it, so that the points near a point are found in its cell and
// the 26 around it. A point (x, y, z) lies in the cell (trunc(x / size), trunc(y / size),
// trunc(z / size)), rounded toward zero: the cells that touch 0 on an axis span
// (-size, size), twice the width of the others. Made by C3DPointList::InitIntCoordMap and
// owned by the caller; a snapshot that does not follow later changes of the points.
#include <vector>

#include "3d/geometry/AssociationMap.h"
#include "3d/geometry/Point3D.h"
#include "platform/core/WinTypes.h"

// Cell coordinates. The hash is the unsigned sum of the three, reduced by the table.
struct IntCoord {
    int x = 0;
    int y = 0;
    int z = 0;

    UINT GetHashValue() const { return UINT(x) + UINT(y) + UINT(z); }
    bool operator==(const IntCoord& other) const { return x == other.x && y == other.y && z == other.z; }
    bool operator!=(const IntCoord& other) const { return !(*this == other); }
};

// The neighbour lists of Get3DProximityPoints (grid): point -> the other points of its 27
// cells.
using CProximityMap = CAssociationMap<int, int, unsigned int>;

class CIntCoordMap : public CAssociationMap<IntCoord, int, unsigned int> {
public:
    explicit CIntCoordMap(float cellSize = 0.0f) : m_cellSize(cellSize) {}

    float GetCellSize() const { return m_cellSize; }
    void SetCellSize(float size) { m_cellSize = size; }

    // The integer cell of a coordinate: the quotient truncated toward zero. A quotient that
    // is not a number or lies outside the int range (a cell size of 0 among them) gives
    // INT_MIN, so that coinciding points still share one cell.
    static int ToCell(float value, float size);
    IntCoord GetCell(const C3DPoint& p) const { return {ToCell(p.x, m_cellSize), ToCell(p.y, m_cellSize), ToCell(p.z, m_cellSize)}; }
    // The indices in the cell, in increasing order; null and 0 for an empty cell.
    const int* GetCellPoints(const IntCoord& cell, int& n) const { return GetData(cell, n); }
    // The k-th of the 27 cells around c (0..26): (c.x + k/9 - 1, c.y + k/3 mod 3 - 1,
    // c.z + k mod 3 - 1), in the order every neighbour query reports them; false for a cell
    // beyond the int range, which holds no point.
    static bool Neighbour(const IntCoord& c, int k, IntCoord& out);

    // The indices of the 27 cells around the cell of p, in cell order, without `exclude`;
    // null when fewer than two indices lie there (exclude counted) or none is left. The
    // array belongs to the grid and holds until its next query.
    const int* GetNeighbours(const C3DPoint& p, int exclude, int& n);

private:
    float m_cellSize;
    // The result of the last query: kept so that queries allocate only when a larger
    // result than any before arrives.
    std::vector<int> m_result;
};
