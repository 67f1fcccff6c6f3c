// Grouping of close points for the weld, one walk per cell of the proximity grid.
#include "3d/scene/WeldGrid.h"

#include "3d/geometry/PointList.h"
#include "3d/geometry/ProximityGrid.h"

// The leading 0 in m_firstMember lets a group's members run from its own entry up to the next one:
// groups of 2 and 3 members give 0, 2, 5.
CWeldGrouping::CWeldGrouping(const C3DPointList& points, const CIntCoordMap& grid)
    : m_points(points),
      m_grid(grid),
      m_grouped(size_t(points.GetSize()), 0),
      m_cellTaken(size_t(grid.GetValues().GetSlotCount()), 0),
      m_firstMember(1, 0) {}

void CWeldGrouping::GroupFrom(int i) {
    if (i < 0 || size_t(i) >= m_grouped.size() || m_grouped[size_t(i)]) return;
    // A point is marked when it is pushed, not when it is popped, so it enters the stack at most
    // once and the walk ends.
    m_grouped[size_t(i)] = 1;
    m_stack.Push(i);
    const size_t start = m_members.size();
    const CElementArray& points = m_points;
    while (!m_stack.IsEmpty()) {
        int j = 0;
        m_stack.Pop(j);
        const IntCoord cell = m_grid.GetCell(*static_cast<const C3DPoint*>(points.ElementAt(j)));
        for (int k = 0; k < 27; ++k) {
            IntCoord around;
            UINT slot = 0;
            if (!CIntCoordMap::Neighbour(cell, k, around) || !m_grid.GetKeyMap().Find(around, slot)) continue;
            if (slot >= m_cellTaken.size() || m_cellTaken[slot]) continue;
            // The loop below leaves no ungrouped point in this cell, so later pops can pass it by.
            m_cellTaken[slot] = 1;
            int n = 0;
            const int* inCell = m_grid.GetValues().GetData(slot, n);
            for (int c = 0; c < n; ++c) {
                const int q = inCell[c];
                if (q < 0 || size_t(q) >= m_grouped.size() || m_grouped[size_t(q)]) continue;
                m_grouped[size_t(q)] = 1;
                m_members.push_back(q);
                m_stack.Push(q);
            }
        }
    }
    // A lone seed stays marked as grouped although it gets no group.
    if (m_members.size() == start) return;
    m_seeds.push_back(i);
    m_firstMember.push_back(m_members.size());
}

// The group must lie in 0 to GetGroupCount() - 1, as the index is not checked.
const int* CWeldGrouping::GetMembers(int group, int& n) const {
    const size_t first = m_firstMember[size_t(group)];
    n = int(m_firstMember[size_t(group) + 1] - first);
    return m_members.data() + first;
}
