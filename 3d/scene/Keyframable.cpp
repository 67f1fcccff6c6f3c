// Key lists: sorted insertion, lookups by mode, evaluation at a time and the key list
// record. Entries are found by binary search on their times; the walks that follow stay
// within one time or run to the first key of the class, so they give what a walk from the
// start gives.
#include "3d/scene/Keyframable.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "3d/scene/Keys.h"
#include "3d/scene/TCBCurve.h"
#include "platform/core/Archive.h"
#include "platform/core/Exceptions.h"

namespace {

// The least bytes one key takes in a key list record: its time and class id, then the
// key record's class id, an empty bag (magic and length), the curve class id and the
// shortest class part (a vector: flags and three floats).
constexpr ULONGLONG kLeastKeyBytes = 4 + 4 + 4 + 8 + 4 + 16;

bool matches(const C3DKeyframe* key, UINT classID) {
    return classID == KEY_CLASS_NONE || key->GetClassID() == classID;
}

}  // namespace

C3DKeyframable::~C3DKeyframable() {
    DeleteAllKeys();
}

INT_PTR C3DKeyframable::upperBound(int time) const {
    const _KeyframeInfo* first = m_keys.GetData();
    const _KeyframeInfo* last = first + m_keys.GetSize();
    return std::upper_bound(first, last, time, [](int t, const _KeyframeInfo& e) { return t < e.time; }) - first;
}

INT_PTR C3DKeyframable::lowerBound(int time) const {
    const _KeyframeInfo* first = m_keys.GetData();
    const _KeyframeInfo* last = first + m_keys.GetSize();
    return std::lower_bound(first, last, time, [](const _KeyframeInfo& e, int t) { return e.time < t; }) - first;
}

int C3DKeyframable::GetKeyNbr(UINT classID) const {
    if (classID == KEY_CLASS_NONE) return static_cast<int>(m_keys.GetSize());
    int count = 0;
    for (INT_PTR i = 0; i < m_keys.GetSize(); ++i)
        if (m_keys[i].key->GetClassID() == classID) ++count;
    return count;
}

C3DKeyframe* C3DKeyframable::GetKeyByIndex(UINT index, int* time, UINT classID) const {
    if (classID == KEY_CLASS_NONE) {
        const _KeyframeInfo& entry = m_keys.GetAt(static_cast<INT_PTR>(index));
        if (time) *time = entry.time;
        return entry.key;
    }
    UINT seen = 0;
    for (INT_PTR i = 0; i < m_keys.GetSize(); ++i) {
        const _KeyframeInfo& entry = m_keys[i];
        if (entry.key->GetClassID() != classID) continue;
        if (seen++ == index) {
            if (time) *time = entry.time;
            return entry.key;
        }
    }
    return nullptr;
}

CTimeRange C3DKeyframable::GetTimeRange(UINT classID) const {
    const INT_PTR n = m_keys.GetSize();
    INT_PTR first = 0;
    while (first < n && !matches(m_keys[first].key, classID)) ++first;
    if (first == n) return CTimeRange();
    INT_PTR last = n - 1;
    while (!matches(m_keys[last].key, classID)) --last;
    return CTimeRange(m_keys[first].time, m_keys[last].time);
}

int C3DKeyframable::findKey(int time, UINT mode, UINT classID) const {
    const INT_PTR n = m_keys.GetSize();
    if (n == 0) return -1;
    const _KeyframeInfo* keys = m_keys.GetData();
    const INT_PTR atTime = lowerBound(time);
    const INT_PTR afterTime = upperBound(time);
    if (mode & KEY_LOOKUP_AFTER) {
        for (INT_PTR i = afterTime; i < n; ++i)
            if (matches(keys[i].key, classID)) return static_cast<int>(i);
        if (!(mode & KEY_LOOKUP_AT)) return -1;
        for (INT_PTR i = afterTime; i-- > atTime;)
            if (matches(keys[i].key, classID)) return static_cast<int>(i);
        return -1;
    }
    if (mode & KEY_LOOKUP_AT) {
        for (INT_PTR i = afterTime; i-- > atTime;)
            if (matches(keys[i].key, classID)) return static_cast<int>(i);
    }
    if (mode & KEY_LOOKUP_BEFORE) {
        for (INT_PTR i = atTime; i-- > 0;)
            if (matches(keys[i].key, classID)) return static_cast<int>(i);
    }
    return -1;
}

C3DKeyframe* C3DKeyframable::GetKey(int time, UINT mode, UINT classID, int* keyTime) const {
    const int found = findKey(time, mode, classID);
    if (keyTime) *keyTime = found < 0 ? -1 : m_keys[found].time;
    return found < 0 ? nullptr : m_keys[found].key;
}

const C3DKeyframe* C3DKeyframable::GetConstKey(int time, UINT mode, UINT classID, int* keyTime) const {
    return GetKey(time, mode, classID, keyTime);
}

int C3DKeyframable::GetKey(int time, UINT mode, C3DKeyframe& key, int* keyTime) const {
    int foundTime = -1;
    const C3DKeyframe* found = GetKey(time, mode, key.GetClassID(), &foundTime);
    if (!found) return 0;
    key = *found;
    if (keyTime) *keyTime = foundTime;
    return 1;
}

int C3DKeyframable::Evaluate(int time, C3DKeyframe& key) const {
    const UINT classID = key.GetClassID();
    int earlierTime = -1, laterTime = -1;
    const C3DKeyframe* earlier = GetConstKey(time, KEY_LOOKUP_AT_OR_BEFORE, classID, &earlierTime);
    const C3DKeyframe* later = GetConstKey(time, KEY_LOOKUP_AFTER, classID, &laterTime);
    if (earlier && later) {
        key.Evaluate(*earlier, *later, time, CTimeRange(earlierTime, laterTime));
        return 1;
    }
    if (earlier) {
        key = *earlier;
        return 1;
    }
    if (later) {
        key = *later;
        return 1;
    }
    return 0;
}

int C3DKeyframable::AddKey(int time, C3DKeyframe* key) {
    if (!key) return -1;
    const UINT classID = key->GetClassID();
    // Keys mostly come in time order (a record being read, a track being recorded): a key
    // that sorts last is appended without a search.
    const INT_PTR n = m_keys.GetSize();
    const INT_PTR after = (n == 0 || m_keys[n - 1].time <= time) ? n : upperBound(time);
    for (INT_PTR i = after; i-- > 0 && m_keys[i].time == time;) {
        _KeyframeInfo& entry = m_keys[i];
        if (entry.key->GetClassID() != classID) continue;
        if (entry.key != key) {
            delete entry.key;
            entry.key = key;
        }
        return static_cast<int>(i);
    }
    const _KeyframeInfo entry = {time, key};
    if (after == n)
        m_keys.Add(entry);
    else
        m_keys.InsertAt(after, entry);
    return static_cast<int>(after);
}

int C3DKeyframable::AddKey(int time, const C3DKeyframe& key) {
    return AddKey(time, key.Copy());
}

C3DKeyframe* C3DKeyframable::CreateKey(int time, UINT classID, UINT flags) {
    if (!(flags & CREATE_KEY_ALWAYS_NEW)) {
        const int found = findKey(time, KEY_LOOKUP_AT, classID);
        if (found >= 0) return m_keys[found].key;
    }
    C3DKeyframe* key = C3DKeyframe::CreateKey(classID, KEY_CURVE_NONE);
    if (!key) return nullptr;
    AddKey(time, key);
    return key;
}

int C3DKeyframable::DeleteKey(int) {
    return 0;
}

void C3DKeyframable::DeleteAllKeys() {
    for (INT_PTR i = 0; i < m_keys.GetSize(); ++i) delete m_keys[i].key;
    m_keys.RemoveAll();
}

int C3DKeyframable::operator=(const C3DKeyframable& other) {
    if (this == &other) return 1;
    DeleteAllKeys();
    for (INT_PTR i = 0; i < other.m_keys.GetSize(); ++i) AddKey(other.m_keys[i].time, *other.m_keys[i].key);
    return 1;
}

void C3DKeyframable::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << static_cast<long long>(m_keys.GetSize());
        for (INT_PTR i = 0; i < m_keys.GetSize(); ++i) {
            const _KeyframeInfo& entry = m_keys[i];
            ar << entry.time << entry.key->GetClassID();
            entry.key->Serialize(ar);
        }
        return;
    }
    DeleteAllKeys();
    loadKeys(ar);
}

void C3DKeyframable::loadKeys(CArchive& ar) {
    long long count = 0;
    ar >> count;
    if (count < 1) return;
    // The count comes from the file: no more keys than the bytes left can hold.
    if (static_cast<ULONGLONG>(count) > ar.GetBytesLeftToLoad() / kLeastKeyBytes)
        AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);

    struct LoadedKey {
        int time;
        std::unique_ptr<C3DKeyframe> key;
    };
    std::vector<LoadedKey> loaded;
    loaded.reserve(static_cast<size_t>(count));
    // The keys read go into the list in one pass, also when a later key fails: sorted by
    // time first (stable, so that keys of one time keep their order in the file), each
    // one then sorts last or lands among the keys of its own time, and the list is the
    // one that adding them one by one in file order would give.
    auto adopt = [&] {
        std::stable_sort(loaded.begin(), loaded.end(),
                         [](const LoadedKey& a, const LoadedKey& b) { return a.time < b.time; });
        m_keys.SetSize(0, static_cast<INT_PTR>(loaded.size()));
        for (LoadedKey& entry : loaded) AddKey(entry.time, entry.key.release());
        m_keys.SetSize(m_keys.GetSize(), 0);
    };
    try {
        for (long long i = 0; i < count; ++i) {
            int time = 0;
            UINT classID = 0;
            ar >> time >> classID;
            std::unique_ptr<C3DKeyframe> key(C3DKeyframe::CreateKey(classID, KEY_CURVE_NONE));
            if (!key) AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
            key->Serialize(ar);
            loaded.push_back({time, std::move(key)});
        }
    } catch (...) {
        adopt();
        throw;
    }
    adopt();
}
