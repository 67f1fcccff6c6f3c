#pragma once
// C3DAnimatable: what can be asked for keys in time. Key lists (C3DKeyframable) answer
// from their own keys and the scene from the keys of all its nodes; this base has none.
#include "3d/scene/TimeRange.h"
#include "platform/core/WinTypes.h"

class C3DKeyframe;

// Bits of the lookup mode of GetKey, GetConstKey and GetKeyTime.
enum _KEY_LOOKUP_MODE : UINT {
    KEY_LOOKUP_BEFORE = 1,  // a key before the time
    KEY_LOOKUP_AFTER = 2,   // a key after the time
    KEY_LOOKUP_AT = 4,      // a key at the time
    KEY_LOOKUP_AT_OR_BEFORE = KEY_LOOKUP_AT | KEY_LOOKUP_BEFORE,
};

class C3DAnimatable {
public:
    C3DAnimatable() = default;
    C3DAnimatable(const C3DAnimatable&) = default;
    C3DAnimatable& operator=(const C3DAnimatable&) = default;
    virtual ~C3DAnimatable() = default;

    // The time of the key GetConstKey finds with these arguments, or the time asked for
    // when it finds none.
    virtual int GetKeyTime(int time, UINT mode, UINT classID) const;
    virtual CTimeRange GetTimeRange() const;
    // The key that holds for the lookup, with its time through keyTime when given (-1
    // when none is found).
    virtual const C3DKeyframe* GetConstKey(int time, UINT mode, UINT classID, int* keyTime) const;
};
