// Intervals of scene ticks.
#include "3d/scene/TimeRange.h"

int CTimeRange::AdjustTime(int time) const {
    if (time < m_start) return m_start;
    if (time > m_end) return m_end;
    return time;
}

UINT CTimeRange::GetLength() const {
    if (m_start == m_end) return 1;
    // In unsigned arithmetic, so that a range spanning the whole int domain does not overflow.
    return static_cast<UINT>(m_end) - static_cast<UINT>(m_start);
}

CTimeRange& CTimeRange::operator|=(const CTimeRange& other) {
    if (other.m_start < m_start) m_start = other.m_start;
    if (other.m_end > m_end) m_end = other.m_end;
    return *this;
}

CTimeRange& CTimeRange::operator&=(const CTimeRange& other) {
    if (other.m_start > m_start) m_start = other.m_start;
    if (other.m_end < m_end) m_end = other.m_end;
    return *this;
}
