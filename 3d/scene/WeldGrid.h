#pragma once
// The grouping step of the weld. Points that lie in neighbouring cells of a proximity grid
// (the 27 cells around a point's own) join the group of a seed: from each seed, taken in
// index order, a stack walk takes every point not yet grouped in the cells around the
// point it pops, cell by cell in the grid's neighbour order and by increasing index inside
// a cell. A group is thus the transitive closure of "lies in a neighbouring cell", and its
// members keep the order in which the walk found them, which decides the corners that
// survive the weld.
//
// A walk takes every point of a cell it visits, so each cell is walked once and a pile of
// duplicates in one cell costs linear time.
#include <vector>

#include "tools/foundation/Stack.h"

class C3DPointList;
class CIntCoordMap;

class CWeldGrouping {
public:
    // The grid must be that of the points and outlive the grouping.
    CWeldGrouping(const C3DPointList& points, const CIntCoordMap& grid);
    CWeldGrouping(const CWeldGrouping&) = delete;
    CWeldGrouping& operator=(const CWeldGrouping&) = delete;

    // Groups the points reachable from point i, unless i already belongs to a group (as
    // seed or member). A seed that finds no member makes no group.
    void GroupFrom(int i);

    // Groups in the order of their seeds; each has at least one member.
    int GetGroupCount() const { return int(m_seeds.size()); }
    int GetSeed(int group) const { return m_seeds[size_t(group)]; }
    // The members in the order found; the seed is not among them.
    const int* GetMembers(int group, int& n) const;

private:
    const C3DPointList& m_points;
    const CIntCoordMap& m_grid;
    std::vector<char> m_grouped;    // per point
    std::vector<char> m_cellTaken;  // per grid cell: walked once, nothing left in it
    CStack<int> m_stack;
    std::vector<int> m_seeds;
    std::vector<size_t> m_firstMember;  // per group, then the end
    std::vector<int> m_members;
};
