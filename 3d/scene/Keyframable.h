#pragma once
// C3DKeyframable: a time-sorted list of animation keys of several classes, the keyframe
// track of a scene node. It answers which key holds at a time, interpolates between the
// keys around a time, and owns its keys: a key is deleted when it is replaced (same time
// and class), when the list is emptied, assigned or read, and with the list.
//
// Entries are sorted by time; entries of one time keep the order in which they came, and
// no two entries share both the time and the key class.
#include "3d/scene/Animatable.h"
#include "3d/scene/TimeRange.h"
#include "platform/core/Collections.h"
#include "platform/core/WinTypes.h"

class CArchive;
class C3DKeyframe;

// Flags of C3DKeyframable::CreateKey.
enum _CREATE_KEY_FLAGS : UINT {
    CREATE_KEY_ALWAYS_NEW = 1,  // make a new key even when one of the class is at the time
};

class C3DKeyframable : public C3DAnimatable {
public:
    struct _KeyframeInfo {
        int time;
        C3DKeyframe* key;  // owned
    };

    C3DKeyframable() = default;
    C3DKeyframable(const C3DKeyframable&) = delete;
    ~C3DKeyframable() override;

    // The number of keys of the class; with 0, of all keys.
    int GetKeyNbr(UINT classID) const;
    // With class id 0 the entry at the index (an index past the end raises
    // CInvalidArgException); else the index-th key of the class, or null when there are
    // fewer. The time goes through the pointer when a key is returned.
    C3DKeyframe* GetKeyByIndex(UINT index, int* time, UINT classID) const;

    // The base's empty range: the range of the keys is GetTimeRange (class id).
    using C3DAnimatable::GetTimeRange;
    // (0, 0) without a key of the class; else the times of its first and last key. Class
    // id 0 takes every key.
    virtual CTimeRange GetTimeRange(UINT classID) const;

    // The key that holds for the lookup mode (bits of _KEY_LOOKUP_MODE) among the keys of
    // the class (0: any):
    //   5 the last key at or before the time (the last one at the time when several are),
    //   4 the last key at the time, 1 the last key before it,
    //   2 the first key after it (bit 2 makes bit 1 count for nothing),
    //   6 the first key after it, or else the last one at it.
    // Its time through keyTime, or -1 when none is found.
    C3DKeyframe* GetKey(int time, UINT mode, UINT classID, int* keyTime) const;
    const C3DKeyframe* GetConstKey(int time, UINT mode, UINT classID, int* keyTime) const override;
    // Looks up with the class of the given key and assigns the key found to it: 1, or 0
    // when none is found and the key is unchanged.
    int GetKey(int time, UINT mode, C3DKeyframe& key, int* keyTime) const;

    // The value at the time of the class of the given key, into it: interpolated between
    // the keys around the time, the first key's before it and the last key's after it.
    // 0 and the key unchanged when the list has no key of the class.
    int Evaluate(int time, C3DKeyframe& key) const;

    // Inserts the key after every entry of a time at or before its own, the list taking
    // ownership; a key of the same class at the same time is replaced in its place. The
    // index at which the key stands, or -1 for a null key.
    int AddKey(int time, C3DKeyframe* key);
    // Adds a copy of the key.
    int AddKey(int time, const C3DKeyframe& key);
    // The last key of the class (any class for 0) at the time, or, when there is none or
    // flags has CREATE_KEY_ALWAYS_NEW, a new key of the class added at the time (which
    // replaces one of the class there). Null when the class id names no key class. The
    // list keeps ownership.
    C3DKeyframe* CreateKey(int time, UINT classID, UINT flags);
    // Removes nothing and gives 0: which keys a removal by time should take is not
    // settled, and nothing asks for it.
    int DeleteKey(int time);
    void DeleteAllKeys();

    // Deletes every key, then adds a copy of each key of the other list at its time; 1.
    virtual int operator=(const C3DKeyframable& other);
    // Key list record: the number of keys (i64), then for each key its time (i32), its
    // class id (u32) and its key record. Reading replaces the keys; a class id that names
    // no key class raises CArchiveException badIndex, with the keys read before kept.
    virtual void Serialize(CArchive& ar);

private:
    int findKey(int time, UINT mode, UINT classID) const;
    // First entry of a time after the given one.
    INT_PTR upperBound(int time) const;
    INT_PTR lowerBound(int time) const;
    void loadKeys(CArchive& ar);

    CArray<_KeyframeInfo, const _KeyframeInfo&> m_keys;
};
