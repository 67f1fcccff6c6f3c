// The proximity grid of a point list and the neighbour queries on it: every point filed
// under its integer cell, the points near a point found in the 27 cells around its own.
// Queries reuse the grid's result array, so that a caller walking every point of a mesh
// allocates nothing per point.
#include "3d/geometry/ProximityGrid.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

#include "3d/geometry/PointList.h"

namespace {

// c + d; false when that leaves the int range.
bool offsetCell(int c, int d, int& out) {
    const long long v = static_cast<long long>(c) + d;
    if (v < INT_MIN || v > INT_MAX) return false;
    out = int(v);
    return true;
}

// The lists of the 27 cells around c in neighbour order, with their lengths.
struct CellLists {
    const int* data[27];
    int count[27];
    long long total = 0;
};

void gatherCells(const CIntCoordMap& grid, const IntCoord& c, CellLists& out) {
    out.total = 0;
    for (int k = 0; k < 27; ++k) {
        out.data[k] = nullptr;
        out.count[k] = 0;
        IntCoord n;
        if (!CIntCoordMap::Neighbour(c, k, n)) continue;
        out.data[k] = grid.GetCellPoints(n, out.count[k]);
        out.total += out.count[k];
    }
}

// How often i appears in the lists (each list is in increasing order).
int occurrences(const CellLists& cells, int i) {
    int found = 0;
    for (int k = 0; k < 27; ++k) {
        if (!cells.count[k]) continue;
        const int* end = cells.data[k] + cells.count[k];
        const auto range = std::equal_range(cells.data[k], end, i);
        found += int(range.second - range.first);
    }
    return found;
}

}  // namespace

// ---------------------------------------------------------------- CIntCoordMap

int CIntCoordMap::ToCell(float value, float size) {
    const float q = value / size;
    // What the conversion of the processors we ship on gives for such values, spelled out.
    if (!(q >= -2147483648.0f && q < 2147483648.0f)) return INT_MIN;
    return int(q);
}

bool CIntCoordMap::Neighbour(const IntCoord& c, int k, IntCoord& out) {
    return offsetCell(c.x, k / 9 - 1, out.x) && offsetCell(c.y, (k / 3) % 3 - 1, out.y) &&
           offsetCell(c.z, k % 3 - 1, out.z);
}

const int* CIntCoordMap::GetNeighbours(const C3DPoint& p, int exclude, int& n) {
    n = 0;
    CellLists cells;
    gatherCells(*this, GetCell(p), cells);
    if (cells.total < 2) return nullptr;
    if (m_result.size() < size_t(cells.total)) m_result.resize(std::max(size_t(cells.total), 2 * m_result.size()));
    int* out = m_result.data();
    for (int k = 0; k < 27; ++k)
        for (int j = 0; j < cells.count[k]; ++j)
            if (cells.data[k][j] != exclude) out[n++] = cells.data[k][j];
    return n ? out : nullptr;
}

// ---------------------------------------------------------------- C3DPointList

CIntCoordMap* C3DPointList::InitIntCoordMap(float ratio) const {
    const int count = GetSize();
    if (count == 0) return nullptr;
    if (ratio == 0.0f) ratio = 0.001f;
    C3DPoint min, max;
    GetBoundingBox(min, max);
    const double diagonal = C3DVector(min, max).Length();
    const float cell = float(diagonal * double(ratio) / 50.0);
    auto grid = std::make_unique<CIntCoordMap>(cell * 0.5f);

    CIntCoordMap::Collector collector{UINT(count)};
    for (int i = 0; i < count; ++i) collector.Add(grid->GetCell(*PointAt3D(i)), i);
    grid->BuildFrom(collector);
    return grid.release();
}

const int* C3DPointList::Get3DProximityPoints(int i, CIntCoordMap* grid, int& n) const {
    n = 0;
    const C3DPoint* p = grid ? PointAt3D(i) : nullptr;
    return p ? grid->GetNeighbours(*p, i, n) : nullptr;
}

CProximityMap* C3DPointList::Get3DProximityPoints(CIntCoordMap* grid) const {
    if (!grid) return nullptr;
    auto map = std::make_unique<CProximityMap>();
    const int count = GetSize();
    if (count == 0) return map.release();

    // Every list is sized exactly before it is filled: a list growing one index at a time
    // would copy itself over and over in a dense cell.
    std::vector<UINT> capacities;
    std::vector<unsigned char> listed(size_t(count), 0);
    CellLists cells;
    for (int i = 0; i < count; ++i) {
        gatherCells(*grid, grid->GetCell(*PointAt3D(i)), cells);
        const long long others = cells.total - occurrences(cells, i);
        if (others <= 0) continue;
        listed[size_t(i)] = 1;
        capacities.push_back(UINT(std::min<long long>(others, 0xFFFFFFFFLL)));
    }
    if (capacities.empty()) return map.release();
    map->InitHashTable(UINT(capacities.size()), 1, capacities.data());
    for (int i = 0; i < count; ++i) {
        if (!listed[size_t(i)]) continue;
        int n = 0;
        const int* around = grid->GetNeighbours(*PointAt3D(i), i, n);
        for (int k = 0; k < n; ++k) map->Add(i, around[k]);
    }
    return map.release();
}
