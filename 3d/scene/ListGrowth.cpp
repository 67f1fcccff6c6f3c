// Geometric growth of point and face lists, through the growth step of the element array.
#include "3d/scene/ListGrowth.h"

#include <algorithm>

#include "3d/geometry/FaceList.h"
#include "3d/geometry/PointList.h"

namespace {

// The step that doubles the block when it must grow, or -1 to keep the list's own.
int doublingStep(const CElementArray& list, int count) {
    if (count <= list.GetAllocSize()) return -1;
    return std::max(list.GetAllocSize(), 4);
}

}  // namespace

void growPointList(CPointList& list, int count) {
    const int step = doublingStep(list, count);
    if (step < 0) {
        list.SetSize(count, -1);
        return;
    }
    const int previous = list.SetGrowFactor(step);
    list.SetSize(count, -1);
    list.SetGrowFactor(previous);
}

void growFaceList(CFaceList& list, int count, UINT flags) {
    const int step = doublingStep(list, count);
    const int previous = step < 0 ? -1 : list.SetGrowFactor(step);
    list.SetSizeAndFlags(count, flags);
    if (step >= 0) list.SetGrowFactor(previous);
}
