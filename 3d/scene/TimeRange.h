#pragma once
// CTimeRange: a closed interval of scene ticks, [start, end]. Ticks are signed 32-bit
// counts without a duration of their own.
#include "platform/core/WinTypes.h"

class CTimeRange {
public:
    CTimeRange() = default;
    CTimeRange(int start, int end) : m_start(start), m_end(end) {}
    CTimeRange(const CTimeRange& other) = default;
    CTimeRange& operator=(const CTimeRange& other) = default;

    int GetStart() const { return m_start; }
    int GetEnd() const { return m_end; }

    // 1 when start <= time <= end.
    int IsInInterval(int time) const { return m_start <= time && time <= m_end ? 1 : 0; }
    // The time clamped into the range.
    int AdjustTime(int time) const;
    // end - start, or 1 for a range of a single tick, so that it can divide.
    UINT GetLength() const;

    // Union: the smaller start and the larger end.
    CTimeRange& operator|=(const CTimeRange& other);
    // Intersection: the larger start and the smaller end.
    CTimeRange& operator&=(const CTimeRange& other);

    bool operator==(const CTimeRange& other) const = default;

private:
    int m_start = 0;
    int m_end = 0;
};
