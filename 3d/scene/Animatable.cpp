// The animatable base: no keys, an empty range.
#include "3d/scene/Animatable.h"

// The -1 that marks a failed lookup stays inside: unless an override of GetConstKey finds a key,
// the caller's time comes back.
int C3DAnimatable::GetKeyTime(int time, UINT mode, UINT classID) const {
    int keyTime = -1;
    return GetConstKey(time, mode, classID, &keyTime) ? keyTime : time;
}

CTimeRange C3DAnimatable::GetTimeRange() const {
    return CTimeRange();
}

const C3DKeyframe* C3DAnimatable::GetConstKey(int, UINT, UINT, int* keyTime) const {
    if (keyTime) *keyTime = -1;
    return nullptr;
}
