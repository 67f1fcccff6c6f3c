// Key lists: lookups by mode (checked against a walk written from the rules), sorted
// insertion with replacement, keys made in place, evaluation at a time, copies and the
// key list record.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "3d/scene/Keyframable.h"
#include "3d/scene/Keys.h"
#include "3d/scene/TCBCurve.h"
#include "3d/scene/tests/KeyRecordBytes.h"
#include "platform/core/Exceptions.h"

namespace {

using namespace key_test;

// The caller owns the returned key until it is passed to AddKey. No test deletes a key it has
// added, so from then on the list is its owner. An id the factory does not know gives null.
C3DKeyframe* newKey(UINT classID) {
    return C3DKeyframe::CreateKey(classID, KEY_CURVE_NONE);
}

// The key is built through SetVector so that its matrix follows the value. Ownership passes to the
// list at AddKey, as with newKey.
C3DKeyframe* newTranslation(float x, float y, float z) {
    auto* key = new C3DTranslateKey;
    key->SetVector(C3DVector(x, y, z));
    return key;
}

// The angle is in radians and passes through a float, so an expected record must hold the float's
// value widened to double, not the double constant itself.
C3DKeyframe* newRotation(float angle, float x, float y, float z) {
    return new C3DRotateKey(angle, C3DVector(x, y, z));
}

// The index of a key in the list, -1 for null.
int indexOf(const C3DKeyframable& list, const C3DKeyframe* key) {
    // Null gives -1, the same answer literalLookup gives for a miss, so the two can be compared
    // directly. A key that is not among the list's entries gives -2, which no expected index
    // equals, so a stray pointer cannot pass as a miss.
    if (!key) return -1;
    for (int i = 0; i < list.GetKeyNbr(0); ++i)
        if (list.GetKeyByIndex(i, nullptr, 0) == key) return i;
    return -2;
}

// The lookup exactly as its rules read, over the entries in order.
int literalLookup(const std::vector<std::pair<int, UINT>>& entries, int t, UINT mode, UINT c) {
    // Bit 4 accepts a key at t, bit 2 the first key after it, bit 1 the last key before it. A
    // class of 0 matches each entry. Entries must be sorted by time, because the breaks below rely
    // on it. Mode 0 matches nothing and leaves -1.
    int found = -1;
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        const int e = entries[i].first;
        const bool match = c == 0 || entries[i].second == c;
        if (mode & 4) {
            // There is no break on a match, so among several keys at t the last one wins: in the
            // fixture, time 5, mode 4 and class 0 pass index 2 and end on 3. Only a pure mode 4
            // may stop at the first later key, since modes 5 and 6 still have their other bit to
            // serve.
            if (e == t && match)
                found = i;
            else if (e != t && mode == 4 && e > t)
                break;
        }
        // A later key overwrites one found at t, so with mode 6 the exact key counts only when
        // nothing matches after it. In the fixture, time 5 with class 0 gives index 4 at time 10,
        // while time 10 with the translation class keeps index 4 itself.
        if (mode & 2) {
            if (e > t && match) {
                found = i;
                break;
            }
            // Skipping the rest of the loop body here is what makes bit 1 count for nothing
            // whenever bit 2 is set.
            continue;
        }
        if (mode & 1) {
            // Overwriting on each earlier match leaves the last one. In mode 5 a key at t comes
            // after the earlier ones in the order, so it replaces them through the bit 4 branch;
            // without one, the earlier key stands.
            if (e > t) break;
            if (e < t && match) found = i;
        }
    }
    return found;
}

// Keys at 0 (translation, rotation), 5 (translation, scale) and 10 (translation, rotation).
class KeyLookup : public ::testing::Test {
protected:
    // Keys of different classes at one time stay in the order they were added, so the indexes are
    // 0 and 1 at time 0, 2 and 3 at time 5, and 4 and 5 at time 10. The expected indexes in the
    // tests depend on this order.
    void SetUp() override {
        list.AddKey(0, newKey(KEY_CLASS_TRANSLATION));
        list.AddKey(0, newKey(KEY_CLASS_ROTATION));
        list.AddKey(5, newKey(KEY_CLASS_TRANSLATION));
        list.AddKey(5, newKey(KEY_CLASS_SCALE));
        list.AddKey(10, newKey(KEY_CLASS_TRANSLATION));
        list.AddKey(10, newKey(KEY_CLASS_ROTATION));
    }
    C3DKeyframable list;
};

// Each row gives time, mode, class, expected index and expected key time. A rotation asked for at
// 5 with mode 5 finds none there and falls back to index 1 at time 0; a scale asked for before 5
// finds nothing, as the one scale lies at 5 itself.
TEST_F(KeyLookup, ModesFindTheKeysTheirBitsName) {
    const UINT T = KEY_CLASS_TRANSLATION, R = KEY_CLASS_ROTATION, S = KEY_CLASS_SCALE;
    struct Case { int time; UINT mode; UINT classID; int index; int keyTime; };
    const Case cases[] = {
        {5, 5, 0, 3, 5},   {5, 5, T, 2, 5},    {5, 5, R, 1, 0},   {4, 5, 0, 1, 0},   {-1, 5, 0, -1, -1},
        {5, 2, 0, 4, 10},  {5, 2, R, 5, 10},   {10, 2, 0, -1, -1},
        {5, 4, 0, 3, 5},   {5, 4, R, -1, -1},  {3, 4, 0, -1, -1},
        {5, 1, 0, 1, 0},   {5, 1, S, -1, -1},  {11, 1, S, 3, 5},
        {5, 6, 0, 4, 10},  {10, 6, T, 4, 10},  {10, 6, S, -1, -1}, {5, 6, S, 3, 5},
        {5, 3, T, 4, 10},  // bit 2 makes bit 1 count for nothing
    };
    for (const Case& c : cases) {
        // The start value 99 is no key's time, so a lookup that forgets to write the time is
        // noticed. A miss must write -1.
        int keyTime = 99;
        const C3DKeyframe* key = list.GetKey(c.time, c.mode, c.classID, &keyTime);
        EXPECT_EQ(indexOf(list, key), c.index) << "time " << c.time << " mode " << c.mode << " class " << c.classID;
        EXPECT_EQ(keyTime, c.keyTime) << "time " << c.time << " mode " << c.mode << " class " << c.classID;
        EXPECT_EQ(list.GetConstKey(c.time, c.mode, c.classID, nullptr), key);
        // GetKeyTime has no pointer with which to report a miss, so it hands back the time asked
        // for: 10 with mode 2 returns 10, because no key follows.
        EXPECT_EQ(list.GetKeyTime(c.time, c.mode, c.classID), c.index < 0 ? c.time : c.keyTime);
    }
}

TEST_F(KeyLookup, CountsIndexesAndRangesByClass) {
    EXPECT_EQ(list.GetKeyNbr(0), 6);
    EXPECT_EQ(list.GetKeyNbr(KEY_CLASS_TRANSLATION), 3);
    EXPECT_EQ(list.GetKeyNbr(KEY_CLASS_PIVOT), 0);

    int time = 99;
    // With a class given, the index counts only keys of that class: rotation 1 is the second
    // rotation, which stands at place 5 of the whole list.
    EXPECT_EQ(indexOf(list, list.GetKeyByIndex(1, &time, KEY_CLASS_ROTATION)), 5);
    EXPECT_EQ(time, 10);
    // An index past the keys of one class is a quiet miss: null comes back and time keeps the 10
    // from the call before. Past the end of the whole list, with class 0, the same method raises
    // an exception instead.
    EXPECT_EQ(list.GetKeyByIndex(2, &time, KEY_CLASS_ROTATION), nullptr);
    EXPECT_EQ(time, 10);
    EXPECT_EQ(list.GetKeyByIndex(3, &time, 0)->GetClassID(), static_cast<UINT>(KEY_CLASS_SCALE));
    EXPECT_EQ(time, 5);
    bool raised = false;
    try {
        list.GetKeyByIndex(6, &time, 0);
    } catch (CInvalidArgException* e) {
        raised = true;
        // MFC exceptions are caught by pointer and must be released with Delete, not with the
        // delete operator.
        e->Delete();
    }
    EXPECT_TRUE(raised);

    // Passing a class selects the range over the keys, where 0 means all classes. One key gives a
    // range of no length, (5, 5), and a class without keys gives (0, 0), which cannot be told from
    // a single key at 0.
    EXPECT_EQ(list.GetTimeRange(0u), CTimeRange(0, 10));
    EXPECT_EQ(list.GetTimeRange(KEY_CLASS_SCALE), CTimeRange(5, 5));
    EXPECT_EQ(list.GetTimeRange(KEY_CLASS_ROTATION), CTimeRange(0, 10));
    EXPECT_EQ(list.GetTimeRange(KEY_CLASS_PIVOT), CTimeRange(0, 0));
    // The animatable's own range stays the empty one.
    EXPECT_EQ(list.GetTimeRange(), CTimeRange(0, 0));
}

// Compares GetKey with literalLookup on 200 random lists. The fixed seed lets a failing round be
// run again. A round may hold fewer keys than it adds, because a repeated time and class replaces
// the earlier key.
TEST(KeyList, LookupsAgreeWithAWalkFromTheStart) {
    const UINT classes[] = {KEY_CLASS_MATRIX, KEY_CLASS_ROTATION, KEY_CLASS_SCALE, KEY_CLASS_TRANSLATION, KEY_CLASS_PIVOT};
    std::mt19937 random(20240611);
    for (int round = 0; round < 200; ++round) {
        C3DKeyframable list;
        const int adds = static_cast<int>(random() % 14);
        // The cast to int comes before the subtraction because the generator's result is unsigned,
        // and 0 - 4 would wrap around. Times run from -4 to 4, so the queries from -6 to 6 also
        // fall before the first key and after the last.
        for (int i = 0; i < adds; ++i) list.AddKey(static_cast<int>(random() % 9) - 4, newKey(classes[random() % 5]));
        std::vector<std::pair<int, UINT>> entries;
        for (int i = 0; i < list.GetKeyNbr(0); ++i) {
            int time = 0;
            const UINT classID = list.GetKeyByIndex(i, &time, 0)->GetClassID();
            if (!entries.empty()) {
                // The reference walk breaks at the first later entry, so its answers mean nothing
                // on an unsorted list. The order is therefore asserted before any lookup is
                // compared.
                ASSERT_LE(entries.back().first, time);
            }
            entries.emplace_back(time, classID);
        }
        // Mode 0 and the overlapping modes 3 and 7 are included. The classes asked for are any,
        // rotation and translation; matrix, scale and pivot keys are there to be skipped by the
        // last two.
        for (UINT mode = 0; mode < 8; ++mode)
            for (int t = -6; t <= 6; ++t)
                for (UINT c : {0u, classes[1], classes[3]}) {
                    const int expected = literalLookup(entries, t, mode, c);
                    ASSERT_EQ(indexOf(list, list.GetKey(t, mode, c, nullptr)), expected)
                        << "round " << round << " time " << t << " mode " << mode << " class " << c;
                }
    }
}

// On an empty list each lookup gives null and writes -1 over the key time, Evaluate returns 0, and
// GetKeyTime returns the time it was given.
TEST(KeyList, AnEmptyListHasNothingToGive) {
    C3DKeyframable list;
    for (UINT mode : {1u, 2u, 4u, 5u, 6u}) {
        int keyTime = 0;
        EXPECT_EQ(list.GetKey(3, mode, 0u, &keyTime), nullptr);
        EXPECT_EQ(keyTime, -1);
    }
    C3DTranslateKey key;
    EXPECT_EQ(list.Evaluate(3, key), 0);
    EXPECT_EQ(list.GetTimeRange(0u), CTimeRange(0, 0));
    EXPECT_EQ(list.GetKeyTime(17, 5, 0), 17);
    EXPECT_EQ(list.GetKeyNbr(0), 0);
}

// AddKey returns the index where the key ends up. A key goes behind others of its time, unless one
// of the same class is there already, whose place it then takes.
TEST(KeyList, AddingReplacesOneKeyPerClassAndTimeAndKeepsOrder) {
    C3DKeyframable list;
    EXPECT_EQ(list.AddKey(5, newKey(KEY_CLASS_SCALE)), 0);
    EXPECT_EQ(list.AddKey(9, newKey(KEY_CLASS_SCALE)), 1);
    EXPECT_EQ(list.AddKey(1, newKey(KEY_CLASS_TRANSLATION)), 0);
    // The list holds times 1, 5 and 9 at this point, so the translation goes to index 2, between
    // the scale of 5 and the scale of 9.
    EXPECT_EQ(list.AddKey(5, newKey(KEY_CLASS_TRANSLATION)), 2);  // after the scale of time 5

    C3DKeyframe* replacement = newKey(KEY_CLASS_SCALE);
    EXPECT_EQ(list.AddKey(5, replacement), 1);
    EXPECT_EQ(list.GetKeyNbr(0), 4);
    EXPECT_EQ(list.GetKeyByIndex(1, nullptr, 0), replacement);
    // Adding a key the list holds already changes nothing.
    EXPECT_EQ(list.AddKey(5, replacement), 1);
    EXPECT_EQ(list.GetKeyNbr(0), 4);

    EXPECT_EQ(list.AddKey(5, newKey(KEY_CLASS_ROTATION)), 3);
    // A null key is turned down with -1, and the count below shows that no empty entry was made.
    EXPECT_EQ(list.AddKey(5, static_cast<C3DKeyframe*>(nullptr)), -1);
    EXPECT_EQ(list.GetKeyNbr(0), 5);

    const std::pair<int, UINT> expected[] = {{1, KEY_CLASS_TRANSLATION}, {5, KEY_CLASS_SCALE}, {5, KEY_CLASS_TRANSLATION},
                                             {5, KEY_CLASS_ROTATION}, {9, KEY_CLASS_SCALE}};
    for (int i = 0; i < 5; ++i) {
        int time = 0;
        EXPECT_EQ(list.GetKeyByIndex(i, &time, 0)->GetClassID(), expected[i].second) << i;
        EXPECT_EQ(time, expected[i].first) << i;
    }
}

// Without the always-new flag, CreateKey returns the key already at that time and class. With it,
// a new key takes the old one's place, so the count stays at 1 and the pointer in made must not be
// followed afterwards.
TEST(KeyList, CreateKeyGivesTheKeyInPlaceOrAddsOne) {
    C3DKeyframable list;
    C3DKeyframe* made = list.CreateKey(4, KEY_CLASS_PIVOT, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetClassID(), static_cast<UINT>(KEY_CLASS_PIVOT));
    EXPECT_EQ(list.CreateKey(4, KEY_CLASS_PIVOT, 0), made);
    EXPECT_EQ(list.GetKeyNbr(0), 1);

    C3DKeyframe* fresh = list.CreateKey(4, KEY_CLASS_PIVOT, CREATE_KEY_ALWAYS_NEW);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, made);
    EXPECT_EQ(list.GetKeyNbr(0), 1);
    EXPECT_EQ(list.GetKeyByIndex(0, nullptr, 0), fresh);

    C3DKeyframe* scale = list.CreateKey(4, KEY_CLASS_SCALE, 0);
    EXPECT_EQ(list.CreateKey(4, 0, 0), scale);  // any class: the last key at the time
    // Class 0 can find a key but cannot name one to make, so a time without keys gives null. An
    // unknown class gives null as well, and neither call adds an entry.
    EXPECT_EQ(list.CreateKey(8, 0, 0), nullptr);
    EXPECT_EQ(list.CreateKey(4, 0x41424344, 0), nullptr);
    EXPECT_EQ(list.GetKeyNbr(0), 2);
}

// Between the keys the value is blended: time 5 in 0 to 10 gives half of 10. Before the first key
// and after the last, the nearest key's value holds, so 20 gives 10 and -5 gives 0.
TEST(KeyList, EvaluatesTranslationBetweenAndBeyondItsKeys) {
    C3DKeyframable list;
    list.AddKey(0, newTranslation(0.0f, 0.0f, 0.0f));
    list.AddKey(10, newTranslation(10.0f, 0.0f, 0.0f));
    struct Case { int time; float x; };
    const Case cases[] = {{5, 5.0f}, {0, 0.0f}, {10, 10.0f}, {20, 10.0f}, {-5, 0.0f}};
    for (const Case& c : cases) {
        // A fresh key for each case keeps the result of one evaluation from passing as that of the
        // next.
        C3DTranslateKey key;
        ASSERT_EQ(list.Evaluate(c.time, key), 1) << c.time;
        EXPECT_EQ(key.GetVector(), C3DVector(c.x, 0.0f, 0.0f)) << c.time;
        C4x4Matrix expected(1);
        expected.InitTranslation(c.x, 0.0f, 0.0f);
        EXPECT_EQ(key.ToMatrix(), expected) << c.time;
    }
    // Keys of another class are not there for it.
    C3DScaleKey scale;
    // With no scale keys in the list, Evaluate returns 0 and the key keeps the value it was
    // constructed with.
    EXPECT_EQ(list.Evaluate(5, scale), 0);
    EXPECT_EQ(scale.GetVector(), C3DVector(1.0f, 1.0f, 1.0f));
}

// Evaluation writes a rotation key's matrix only. The key's own angle 0.25 and its y axis stay as
// they were, so after Evaluate the angle and axis do not describe the matrix.
TEST(KeyList, EvaluatesRotationHalfwayAsTheQuarterTurnsMiddle) {
    C3DKeyframable list;
    list.AddKey(0, newRotation(0.0f, 0.0f, 0.0f, 1.0f));
    list.AddKey(10, newRotation(static_cast<float>(kPi / 2), 0.0f, 0.0f, 1.0f));
    C3DRotateKey key(0.25f, C3DVector(0.0f, 1.0f, 0.0f));
    ASSERT_EQ(list.Evaluate(5, key), 1);
    expectMatrixNear(key.ToMatrix(), rotation(static_cast<float>(kPi / 4), 0.0f, 0.0f, 1.0f));
    float angle = 0.0f;
    EXPECT_EQ(key.GetRotation(angle), C3DVector(0.0f, 1.0f, 0.0f));
    EXPECT_FLOAT_EQ(angle, 0.25f);
}

// Matrices are not blended: time 7 still gives the matrix of time 0, and the second one takes over
// exactly at 10.
TEST(KeyList, MatrixKeysBetweenTwoKeysHoldTheEarlierOne) {
    C4x4Matrix first(1), second(1);
    first.InitTranslation(3.0f, 0.0f, 0.0f);
    second.InitTranslation(6.0f, 0.0f, 0.0f);
    C3DKeyframable list;
    list.AddKey(0, new C3DMatrixKey(first));
    list.AddKey(10, new C3DMatrixKey(second));
    C3DMatrixKey key;
    ASSERT_EQ(list.Evaluate(7, key), 1);
    EXPECT_EQ(key.ToMatrix(), first);
    ASSERT_EQ(list.Evaluate(10, key), 1);
    EXPECT_EQ(key.ToMatrix(), second);
}

TEST(KeyList, GetKeyIntoAKeyAssignsTheFoundOne) {
    C3DKeyframable list;
    list.AddKey(2, newTranslation(1.0f, 2.0f, 3.0f));
    C3DTranslateKey key;
    int time = 0;
    // This overload copies the found value into the caller's key and reports success as 1 or 0.
    // The key found for time 3 is the one at 2.
    ASSERT_EQ(list.GetKey(3, KEY_LOOKUP_AT_OR_BEFORE, key, &time), 1);
    EXPECT_EQ(time, 2);
    EXPECT_EQ(key.GetVector(), C3DVector(1.0f, 2.0f, 3.0f));
    time = 42;
    // On a miss this overload leaves the time alone, unlike the one returning a pointer, which
    // writes -1.
    EXPECT_EQ(list.GetKey(3, KEY_LOOKUP_AFTER, key, &time), 0);
    EXPECT_EQ(time, 42);
}

TEST(KeyList, AssignmentCopiesEveryKey) {
    C3DKeyframable source;
    source.AddKey(0, newTranslation(1.0f, 0.0f, 0.0f));
    source.AddKey(0, newRotation(0.5f, 1.0f, 0.0f, 0.0f));
    source.AddKey(3, newTranslation(2.0f, 0.0f, 0.0f));
    C3DKeyframable copy;
    copy.AddKey(9, newKey(KEY_CLASS_SCALE));
    // The assignment returns 1 for success. The copy's own scale key at 9 has to go, which the
    // count of 3 shows.
    EXPECT_EQ(copy = source, 1);
    ASSERT_EQ(copy.GetKeyNbr(0), 3);
    for (int i = 0; i < 3; ++i) {
        int a = 0, b = 0;
        const C3DKeyframe* mine = copy.GetKeyByIndex(i, &a, 0);
        const C3DKeyframe* theirs = source.GetKeyByIndex(i, &b, 0);
        // The keys must be separate objects, since each list owns its own. Equality of keys covers
        // class and matrix.
        EXPECT_NE(mine, theirs);
        EXPECT_TRUE(*mine == *theirs) << i;
        EXPECT_EQ(a, b);
    }
    // Assigning a list to itself must not empty it before the keys are copied.
    EXPECT_EQ(copy = copy, 1);
    EXPECT_EQ(copy.GetKeyNbr(0), 3);
}

// ---------------------------------------------------------------- key list record

Bytes& translationEntry(Bytes& b, int time, float x, float y, float z) {
    // The class id stands twice: the list reads the first to know which key to make, and the
    // second opens the key's own record, which checks it again.
    b.i32(time).u32(0x504F5349).u32(0x504F5349);
    emptyBag(b);
    // A curve class of 0 means no curve, and no curve fields follow. The value's flags come next.
    b.u32(0);
    return vector3(b, 0, x, y, z);
}

Bytes& scaleEntry(Bytes& b, int time, float x, float y, float z) {
    b.i32(time).u32(0x5343414C).u32(0x5343414C);
    emptyBag(b);
    b.u32(0);
    return vector3(b, 0, x, y, z);
}

Bytes& rotationEntryWithCurve(Bytes& b, int time, double angle, float x, float y, float z) {
    b.i32(time).u32(0x524F5441).u32(0x524F5441);
    emptyBag(b);
    // After the curve's class come tension, continuity, bias, ease in and ease out, here with the
    // values a new TCB curve has.
    b.u32(0x54434220).f32(0.0f).f32(0.0f).f32(0.0f).f32(25.0f).f32(25.0f);
    b.f64(angle);
    return vector3(b, 0, x, y, z);
}

// A translation (1, 2, 3) at -2 and a rotation of a quarter turn about z with a TCB curve at 4.
Bytes twoKeyList() {
    Bytes b;
    i64(b, 2);
    translationEntry(b, -2, 1.0f, 2.0f, 3.0f);
    // The angle goes through float because the key's constructor takes one. The plain double would
    // differ in its low bits and break the byte comparison.
    rotationEntryWithCurve(b, 4, static_cast<float>(kPi / 2), 0.0f, 0.0f, 1.0f);
    return b;
}

// The keys are added in the opposite order to their times, so the match also shows that the record
// follows the list's order and not the order of adding. An empty list writes its 64-bit count and
// nothing else.
TEST(KeyListRecord, WritesCountTimesClassesAndKeys) {
    C3DKeyframable list;
    C3DKeyframe* rotate = newRotation(static_cast<float>(kPi / 2), 0.0f, 0.0f, 1.0f);
    rotate->CreateCurve(KEY_CURVE_TCB);
    list.AddKey(4, rotate);
    list.AddKey(-2, newTranslation(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(storeBytes([&](CArchive& ar) { list.Serialize(ar); }), twoKeyList().vec());

    Bytes empty;
    i64(empty, 0);
    EXPECT_EQ(storeBytes([&](CArchive& ar) { C3DKeyframable().Serialize(ar); }), empty.vec());
}

TEST(KeyListRecord, ReadsKeysBackWithTheirMatrices) {
    C3DKeyframable list;
    list.AddKey(50, newKey(KEY_CLASS_PIVOT));  // replaced by what is read
    loadBytes(twoKeyList().vec(), [&](CArchive& ar) { list.Serialize(ar); });
    ASSERT_EQ(list.GetKeyNbr(0), 2);
    int time = 0;
    auto* translation = dynamic_cast<C3DTranslateKey*>(list.GetKeyByIndex(0, &time, 0));
    ASSERT_NE(translation, nullptr);
    EXPECT_EQ(time, -2);
    EXPECT_EQ(translation->GetVector(), C3DVector(1.0f, 2.0f, 3.0f));
    EXPECT_FLOAT_EQ(translation->ToMatrix().m[7], 2.0f);
    auto* rotate = dynamic_cast<C3DRotateKey*>(list.GetKeyByIndex(1, &time, 0));
    ASSERT_NE(rotate, nullptr);
    EXPECT_EQ(time, 4);
    expectMatrixNear(rotate->ToMatrix(), rotation(static_cast<float>(kPi / 2), 0.0f, 0.0f, 1.0f));
    ASSERT_NE(rotate->GetKeyCurve(), nullptr);
    EXPECT_EQ(rotate->GetKeyCurve()->GetClassID(), static_cast<UINT>(KEY_CURVE_TCB));
}

// The first translation at 10 is followed by a scale at 10, then replaced by the last entry, so
// five entries leave four keys, and the translation with x = 5 stands before the scale with x = 3.
TEST(KeyListRecord, KeysOutOfOrderLandAsAddingThemInFileOrderWould) {
    Bytes b;
    i64(b, 5);
    translationEntry(b, 10, 1.0f, 0.0f, 0.0f);
    scaleEntry(b, 0, 2.0f, 2.0f, 2.0f);
    scaleEntry(b, 10, 3.0f, 3.0f, 3.0f);
    translationEntry(b, 0, 4.0f, 0.0f, 0.0f);
    translationEntry(b, 10, 5.0f, 0.0f, 0.0f);  // replaces the first key in its place
    C3DKeyframable list;
    loadBytes(b.vec(), [&](CArchive& ar) { list.Serialize(ar); });

    struct Entry { int time; UINT classID; float x; };
    const Entry expected[] = {{0, KEY_CLASS_SCALE, 2.0f}, {0, KEY_CLASS_TRANSLATION, 4.0f},
                              {10, KEY_CLASS_TRANSLATION, 5.0f}, {10, KEY_CLASS_SCALE, 3.0f}};
    ASSERT_EQ(list.GetKeyNbr(0), 4);
    for (int i = 0; i < 4; ++i) {
        int time = 0;
        auto* key = dynamic_cast<C3DVectorKey*>(list.GetKeyByIndex(i, &time, 0));
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(time, expected[i].time) << i;
        EXPECT_EQ(key->GetClassID(), expected[i].classID) << i;
        EXPECT_EQ(key->GetVector().x, expected[i].x) << i;
    }
}

// Descending times put each new key in front of all earlier ones, the costliest case for sorted
// insertion one at a time. No time limit is asserted, but cost that grows with the list would show
// in the run time.
TEST(KeyListRecord, ManyKeysLoadInEitherOrder) {
    for (int descending = 0; descending < 2; ++descending) {
        const int n = 50000;
        Bytes b;
        i64(b, n);
        for (int i = 0; i < n; ++i) translationEntry(b, descending ? n - i : i, static_cast<float>(i), 0.0f, 0.0f);
        C3DKeyframable list;
        loadBytes(b.vec(), [&](CArchive& ar) { list.Serialize(ar); });
        ASSERT_EQ(list.GetKeyNbr(0), n);
        int previous = -1;
        // Looks at every 997th key, 51 in all. The start value -1 lies below the lowest time,
        // which is 0 ascending and 1 descending.
        for (int i = 0; i < n; i += 997) {
            int time = 0;
            list.GetKeyByIndex(i, &time, 0);
            EXPECT_GT(time, previous);
            previous = time;
        }
    }
}

TEST(KeyListRecord, AnUnknownClassRaisesBadIndexAndKeepsTheKeysReadBefore) {
    Bytes b;
    i64(b, 2);
    translationEntry(b, 1, 1.0f, 0.0f, 0.0f);
    // Only the time and class id are written for this entry. An unknown class gives no length to
    // skip, so loading stops here and the valid entry behind it is not reached.
    b.i32(2).u32(0x57484F3F);  // no key class has this id
    translationEntry(b, 2, 3.0f, 0.0f, 0.0f);
    C3DKeyframable list;
    EXPECT_EQ(loadError(b.vec(), [&](CArchive& ar) { list.Serialize(ar); }), CArchiveException::badIndex);
    ASSERT_EQ(list.GetKeyNbr(0), 1);
    int time = 0;
    EXPECT_EQ(list.GetKeyByIndex(0, &time, 0)->GetClassID(), static_cast<UINT>(KEY_CLASS_TRANSLATION));
    EXPECT_EQ(time, 1);
}

TEST(KeyListRecord, CountsBeyondTheBytesLeftRaiseEndOfFile) {
    struct Case { const char* what; long long count; int keys; };
    // The second count is the most negative 64-bit value: all bits of -1 are set, and the
    // exclusive or clears all but the sign bit. The huge count must end in end of file after its
    // one entry, not in an attempt to allocate for the count.
    const Case cases[] = {{"huge", 0x7FFFFFFFFFFFFFFFLL, 1}, {"sign bit alone", -1LL ^ 0x7FFFFFFFFFFFFFFFLL, 0},
                          {"one more than there are", 3, 2}, {"a few beyond", 4, 2}};
    for (const Case& c : cases) {
        Bytes b;
        i64(b, c.count);
        for (int i = 0; i < c.keys; ++i) translationEntry(b, i, 1.0f, 1.0f, 1.0f);
        C3DKeyframable list;
        const int cause = loadError(b.vec(), [&](CArchive& ar) { list.Serialize(ar); });
        // A negative count is no count: nothing more is read.
        EXPECT_EQ(cause, c.count < 0 ? -1 : CArchiveException::endOfFile) << c.what;
    }
}

// The marker behind the count shows how far loading went: it must be the next value read. The key
// held before is dropped even though no entry takes its place.
TEST(KeyListRecord, ACountBelowOneReadsNothingMore) {
    for (long long count : {0LL, -1LL, -5LL}) {
        Bytes b;
        i64(b, count);
        b.u32(0xCAFEF00D);
        C3DKeyframable list;
        list.AddKey(1, newKey(KEY_CLASS_SCALE));
        UINT next = 0;
        loadBytes(b.vec(), [&](CArchive& ar) {
            list.Serialize(ar);
            ar >> next;
        });
        EXPECT_EQ(list.GetKeyNbr(0), 0) << count;
        EXPECT_EQ(next, 0xCAFEF00Du) << count;
    }
}

// Cuts from one byte up to the whole record off its end. The rotation comes last, so any cut
// damages it or more, and at most the translation before it can remain in the list.
TEST(KeyListRecord, ATruncatedRecordRaises) {
    const Bytes record = twoKeyList();
    for (size_t cut = 1; cut <= record.vec().size(); ++cut) {
        C3DKeyframable list;
        const LoadOutcome outcome = loadOutcome(record.cut(cut), [&](CArchive& ar) { list.Serialize(ar); });
        ASSERT_TRUE(outcome.Threw()) << "cut " << cut;
        // A cut inside a property bag may raise the bag's file exception instead, so the archive
        // cause is checked only for the other cuts.
        if (!outcome.fileError) {
            EXPECT_EQ(outcome.archiveCause, CArchiveException::endOfFile) << "cut " << cut;
        }
        EXPECT_LE(list.GetKeyNbr(0), 1) << "cut " << cut;
    }
}

// The list makes a translation key from the first id, and that key refuses the scale id in its own
// record. The half-read key must not stay in the list.
TEST(KeyListRecord, ARecordWhoseKeyIsOfAnotherClassIsRefused) {
    Bytes b;
    i64(b, 1);
    b.i32(0).u32(0x504F5349).u32(0x5343414C);  // a translation named, a scale record
    emptyBag(b);
    b.u32(0);
    vector3(b, 0, 1.0f, 1.0f, 1.0f);
    C3DKeyframable list;
    EXPECT_EQ(loadError(b.vec(), [&](CArchive& ar) { list.Serialize(ar); }), CArchiveException::badClass);
    EXPECT_EQ(list.GetKeyNbr(0), 0);
}

}  // namespace
