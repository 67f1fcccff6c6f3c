// The material table: the default material, unique names of new materials, removal,
// look-ups by name and parameters, copies between tables under their flags, and the
// archived list against hand-written bytes (damaged lists, references and duplicates).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "3d/scene/Materials.h"
#include "3d/scene/tests/MaterialRecords.h"
#include "platform/core/Language.h"

namespace {

using geometry_test::loadBytes;
using geometry_test::loadError;
using geometry_test::storeBytes;
using scene_test::Bytes;

// Visits the materials in slot order, which depends on the ids and not on the order of insertion.
// Lists expected from it must therefore be written by slot: ids added as 2, 1 come back as 1, 2.
std::vector<UINT> idsInTableOrder(const CMaterials& table) {
    std::vector<UINT> ids;
    // GetNext returns the material at pos and moves pos on, so the loop has no step of its own. It
    // ends once pos becomes 0xFFFFFFFF.
    for (UINT pos = table.GetFirstPosition(); pos != 0xFFFFFFFF;) ids.push_back(table.GetNext(pos)->GetMaterialID());
    return ids;
}

// The name is set after creation, so it bypasses the unique naming of CreateNewMaterial and lets
// tests put two materials of one name into a table. The table owns the result; callers just borrow
// the pointer.
C3DMaterial* addNamed(CMaterials& table, UINT id, const char16_t* name) {
    C3DMaterial* m = table.CreateNewMaterial(id);
    m->SetName(name);
    return m;
}

// Asking for id 0 creates the material when it is missing, and asking again returns the same
// object. Another unknown id, here 5, gives null and creates nothing, so the count stays at 1.
TEST(MaterialsDefault, IsMadeOnFirstDemandOnly) {
    CMaterials table;
    C3DMaterial* d = table.GetMaterial(0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetMaterialID(), 0u);
    EXPECT_EQ(d->GetName(), CString(u"Default material"));
    const C3DMaterial construction;
    EXPECT_TRUE(d->HasSameParameters(construction));
    EXPECT_EQ(table.GetMaterial(0), d);
    EXPECT_EQ(table.GetMaterial(5), nullptr);
    EXPECT_EQ(table.GetCount(), 1);
}

// The two calls take different paths. With no material 0 in the table, one is made under the
// standard name and receives only the model's parameters. With one present, the model is assigned
// to it, name included, while object and id stay the same.
TEST(MaterialsDefault, SetDefaultNamesANewOneAndRenamesAnExistingOne) {
    C3DMaterial model;
    model.SetName(u"Chalk");
    model.SetDiffuseColor(CRGBColor(250, 250, 250, 255));
    // The map gives the model a list to copy, so that the pointer comparison below means
    // something.
    model.AddMaterialMap(u"chalk.png", 1, DIFFUSE_MAP, PROJECTION_CHANNEL);

    CMaterials table;
    table.SetDefaultMaterial(model);
    C3DMaterial* d = table.GetMaterial(0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetMaterialID(), 0u);
    EXPECT_EQ(d->GetName(), CString(u"Default material"));
    // HasSameParameters leaves the name out: the two are called "Default material" and "Chalk"
    // here and still match.
    EXPECT_TRUE(d->HasSameParameters(model));
    // The maps must be copies. With a shared list, both materials would own the same maps.
    EXPECT_NE(d->GetDiffuseMaps(), model.GetDiffuseMaps());

    model.SetName(u"Slate");
    model.SetDiffuseColor(CRGBColor(40, 40, 50, 255));
    table.SetDefaultMaterial(model);
    EXPECT_EQ(table.GetMaterial(0), d);
    EXPECT_EQ(d->GetMaterialID(), 0u);
    EXPECT_EQ(d->GetName(), CString(u"Slate"));
    EXPECT_TRUE(*d == model);
    EXPECT_EQ(table.GetCount(), 1);

    // The language belongs to the thread and outlives this test, so it is put back at the end;
    // otherwise later tests would get French default names. The name is chosen when the material
    // is made, which is why this table gets its material 0 after the switch.
    const LANGID before = GetThreadUILanguage();
    SetThreadUILanguage(kLanguageFrench);
    CMaterials french;
    EXPECT_EQ(french.GetMaterial(0)->GetName(), CString(u"Matériau par défaut"));
    SetThreadUILanguage(before);
}

// The plain base name is tried first, then the base with 0, 1, 2 and so on until one is free. Gaps
// are used: with "Default material" and "Default material1" taken, the result is "Default
// material0". The base is "Default material" for id 0 and empty for the other ids tried here, so
// those names are bare numbers such as "2".
TEST(MaterialsCreate, NamesAreMadeUniqueWithACounter) {
    struct Existing { UINT id; const char16_t* name; };
    struct Case { std::vector<Existing> existing; UINT id; const char16_t* name; };
    const Case cases[] = {
        {{}, 0, u"Default material"},
        {{{7, u"Default material"}}, 0, u"Default material0"},
        {{{7, u"Default material"}, {8, u"Default material0"}}, 0, u"Default material1"},
        {{{7, u"Default material"}, {8, u"Default material1"}}, 0, u"Default material0"},
        {{{7, u"Default material0"}}, 0, u"Default material"},
        {{{7, u"default material"}}, 0, u"Default material"},   // names compare exactly
        {{}, 0xFFFFFFFF, u""},
        {{{7, u""}}, 0xFFFFFFFF, u"0"},
        {{{7, u""}, {8, u"0"}, {9, u"1"}}, 12, u"2"},
    };
    for (const Case& c : cases) {
        CMaterials table;
        for (const Existing& e : c.existing) addNamed(table, e.id, e.name);
        C3DMaterial* m = table.CreateNewMaterial(c.id);
        EXPECT_EQ(m->GetName(), CString(c.name)) << Utf8Of(c.name);
        EXPECT_EQ(table.GetMaterial(m->GetMaterialID()), m);
        EXPECT_EQ(table.GetCount(), static_cast<int>(c.existing.size()) + 1);
        // With 0xFFFFFFFF the table picks the id itself, so there is no fixed value to compare
        // with.
        if (c.id != 0xFFFFFFFF) {
            EXPECT_EQ(m->GetMaterialID(), c.id);
        }
    }
}

// Constructing a material draws an id from a shared counter. The probe takes one, so the next
// material made by the table must have the number right after it; no other material may be
// constructed in between.
TEST(MaterialsCreate, NewIDsComeFromTheCounter) {
    CMaterials table;
    C3DMaterial probe;
    C3DMaterial* m = table.CreateNewMaterial(0xFFFFFFFF);
    EXPECT_EQ(m->GetMaterialID(), probe.GetMaterialID() + 1);
    // A material already at the id is replaced (and deleted).
    C3DMaterial* first = addNamed(table, 40, u"First");
    // From here on first points to a deleted object. Its address may be compared but must not be
    // followed.
    C3DMaterial* second = table.CreateNewMaterial(40);
    EXPECT_NE(first, second);
    EXPECT_EQ(table.GetMaterial(40), second);
    // Two remain: the one with the counter's id and the second at 40.
    EXPECT_EQ(table.GetCount(), 2);
}

// The first material gets the empty name and the other 499 get "0" to "498", which makes 500
// different names.
TEST(MaterialsCreate, ManyMaterialsOfOneNameStayDistinct) {
    CMaterials table;
    const int count = 500;
    std::set<std::u16string> names;
    for (int i = 0; i < count; ++i) names.insert(table.CreateNewMaterial(0xFFFFFFFF)->GetName().Units());
    EXPECT_EQ(static_cast<int>(names.size()), count);
    EXPECT_EQ(names.count(u""), 1u);
    EXPECT_EQ(names.count(u"498"), 1u);
    EXPECT_EQ(table.GetCount(), count);
}

// Removing an id that is not in the table, such as 9, changes nothing.
TEST(MaterialsRemove, DeletesOneOrAll) {
    CMaterials table;
    addNamed(table, 3, u"A");
    addNamed(table, 4, u"B");
    table.RemoveMaterial(9);
    EXPECT_EQ(table.GetCount(), 2);
    table.RemoveMaterial(3);
    EXPECT_EQ(table.GetMaterial(3), nullptr);
    EXPECT_EQ(idsInTableOrder(table), std::vector<UINT>{4});
    // The removed id can be used again.
    addNamed(table, 3, u"C");
    EXPECT_EQ(table.GetMaterial(3)->GetName(), CString(u"C"));
    table.RemoveAll();
    EXPECT_EQ(table.GetCount(), 0);
    // The order of these checks matters: GetMaterial(0) makes a new default material, so the count
    // of 0 has to be tested before it.
    EXPECT_EQ(table.GetMaterial(4), nullptr);
    EXPECT_NE(table.GetMaterial(0), nullptr);
}

TEST(MaterialsLookup, ByNameAndByParametersInTableOrder) {
    CMaterials table;
    // Ids 2 and 1 lie in slots 32 and 16, so id 1 comes first in table order.
    addNamed(table, 2, u"Twin");
    addNamed(table, 1, u"Twin");
    C3DMaterial* other = addNamed(table, 3, u"Other");
    other->SetDiffuseFactor(0.5f);
    // Both ids 1 and 2 carry this name. The search stops at the first hit in table order, so it
    // returns 1 although 2 was added earlier.
    EXPECT_EQ(table.IsMaterialExist(CString(u"Twin")), 1u);
    EXPECT_EQ(table.IsMaterialExist(CString(u"Other")), 3u);
    EXPECT_EQ(table.IsMaterialExist(CString(u"twin")), 0xFFFFFFFFu);

    C3DMaterial probe;
    probe.SetName(u"Other");
    // An arbitrary start value that shows whether a failed search leaves the output id alone.
    UINT id = 77;
    EXPECT_EQ(table.IsMaterialExist(probe, id), 0);  // same name, other factor
    EXPECT_EQ(id, 77u);
    probe.SetDiffuseFactor(0.5f);
    EXPECT_EQ(table.IsMaterialExist(probe, id), 1);
    EXPECT_EQ(id, 3u);
    // Now the probe matches both twins in name and parameters, and again the first in table order
    // is reported. Until here it differed from them by name, so an equal factor alone is not a
    // match.
    probe.SetName(u"Twin");
    probe.SetDiffuseFactor(1.0f);
    EXPECT_EQ(table.IsMaterialExist(probe, id), 1);
    EXPECT_EQ(id, 1u);
}

// A source table of ids 1, 2 and 3 named after their id.
void fillSource(CMaterials& source) {
    // The factors differ so that comparing values shows whether a copy came from the right
    // material.
    addNamed(source, 1, u"one")->SetDiffuseFactor(0.1f);
    addNamed(source, 2, u"two")->SetDiffuseFactor(0.2f);
    addNamed(source, 3, u"three")->SetDiffuseFactor(0.3f);
}

// The flags combine as bits. 2 empties the target first, 1 assigns to a material already at the id
// instead of replacing it, and 4 limits the copy to the given id set. With 4 and no set nothing is
// copied, yet 2 still empties the target, as the row for 6 shows. In the row for 3, emptying comes
// first, so there is nothing left to assign to.
TEST(MaterialsCopy, FlagsChooseWhatIsCopiedAndHow) {
    struct Case {
        UINT flags;
        bool withIDs;                      // the id set {2, 3}
        std::vector<UINT> ids;             // the target afterwards, in table order
        bool keptPointer;                  // the target's id 2 is still its own object
        const char16_t* nameAt2;
    };
    // The target starts with ids 2 ("mine") and 9 ("nine"); table order puts id 9 (slot 43)
    // between ids 2 (slot 32) and 3 (slot 48).
    const Case cases[] = {
        {4, false, {2, 9}, true, u"mine"},                // flag 4 without a set: nothing
        {6, false, {}, false, nullptr},                    // emptied, then nothing
        {3, false, {1, 2, 3}, false, u"two"},              // emptied: fresh copies
        {0, false, {1, 2, 9, 3}, false, u"two"},           // replaced
        {1, false, {1, 2, 9, 3}, true, u"two"},            // assigned in place
        {4, true, {2, 9, 3}, false, u"two"},
        {5, true, {2, 9, 3}, true, u"two"},
        {6, true, {2, 3}, false, u"two"},
    };
    for (const Case& c : cases) {
        CMaterials source;
        fillSource(source);
        CMaterials target;
        // Assignment never copies flags, so only the target's own material keeps this one.
        addNamed(target, 2, u"mine")->SetFlag(MATERIAL_NAME_CHANGED, 1);
        addNamed(target, 9, u"nine");
        CMaterialIDSet ids;
        // Source id 1 is left out of the set, so it must be missing from the target in the rows
        // that use the set.
        ids.Insert(2);
        ids.Insert(3);
        target.CopyMaterials(source, c.flags, c.withIDs ? &ids : nullptr);
        EXPECT_EQ(idsInTableOrder(target), c.ids) << "flags " << c.flags << " set " << c.withIDs;
        // The target was emptied in this row, so there is no material 2 to look at.
        if (!c.nameAt2) continue;
        C3DMaterial* at2 = target.GetMaterial(2);
        ASSERT_NE(at2, nullptr);
        // The flag tells whether the object survived. An address could not, since a new material
        // may be allocated where the deleted one lay.
        EXPECT_EQ(at2->IsFlagSet(MATERIAL_NAME_CHANGED) != 0, c.keptPointer) << "flags " << c.flags << " set " << c.withIDs;
        EXPECT_EQ(at2->GetName(), CString(c.nameAt2)) << "flags " << c.flags;
        // Each table owns its materials, so a copy must never be the source's own object.
        EXPECT_NE(at2, source.GetMaterial(2));
        if (CString(c.nameAt2) == CString(u"two")) {
            EXPECT_TRUE(*at2 == *source.GetMaterial(2));
        }
    }
}

// Source and target are the same table here. Emptying the target would lose the source, and
// replacing a material would delete the one being copied, so the ids, name and factor must come
// through all four flag values unchanged.
TEST(MaterialsCopy, IntoItselfKeepsTheMaterials) {
    for (UINT flags : {0u, 1u, 2u, 3u}) {
        CMaterials table;
        fillSource(table);
        table.CopyMaterials(table, flags, nullptr);
        EXPECT_EQ(idsInTableOrder(table), (std::vector<UINT>{1, 2, 3})) << flags;
        EXPECT_EQ(table.GetMaterial(3)->GetName(), CString(u"three")) << flags;
        EXPECT_EQ(table.GetMaterial(3)->GetDiffuseFactor(), 0.3f) << flags;
    }
}

// The head of an archived material list: the count, then the class of the first material.
Bytes& classRecord(Bytes& b, std::uint16_t schema = 1, const char* name = "C3DMaterial") {
    // Writes the tag 0xFFFF for a class not seen before in the archive, then its schema, the
    // length of its name and the name's bytes without a final zero. The count in front is up to
    // the caller.
    b.u16(0xFFFF).u16(schema).u16(static_cast<std::uint16_t>(std::strlen(name)));
    for (const char* p = name; *p; ++p) b.vec().push_back(static_cast<BYTE>(*p));
    return b;
}

// The high bit marks a reference to a class and the rest is its index in the archive. Index 0
// stands for null, so the first class written has index 1 and the first object 2.
constexpr std::uint16_t kFirstClassReference = 0x8001;

// Bytes that let a list's count pass the size check; the read fails before reaching them.
Bytes& padding(Bytes& b, int n) {
    for (int i = 0; i < n; ++i) b.vec().push_back(0);
    return b;
}

// Id 2 is added first, but One is expected first because the list follows the slots.
TEST(MaterialsRecord, IsTheCountAndEachMaterialInTableOrder) {
    CMaterials table;
    addNamed(table, 2, u"Two");
    C3DMaterial* one = addNamed(table, 1, u"One");
    // The record builder is given just a name and an id, so the other values of both materials
    // must be set to those it writes.
    one->SetFlags(MATERIAL_COLOR_CHANGED, 1);
    one->SetDiffuseFactor(0.5f);
    one->SetSpecularFactor(0.25f);
    C3DMaterial* two = table.GetMaterial(2);
    two->SetFlags(MATERIAL_COLOR_CHANGED, 1);
    two->SetDiffuseFactor(0.5f);
    two->SetSpecularFactor(0.25f);

    Bytes expected;
    expected.u16(2);
    scene_test::materialRecord(classRecord(expected), u"One", 1);
    // The second material refers back to the class written with the first instead of repeating its
    // name.
    scene_test::materialRecord(expected.u16(kFirstClassReference), u"Two", 2);
    EXPECT_EQ(storeBytes([&](CArchive& ar) { table.Serialize(ar); }), expected.vec());

    // Storing must not create the default material: an empty table is just the count 0.
    Bytes empty;
    empty.u16(0);
    CMaterials none;
    EXPECT_EQ(storeBytes([&](CArchive& ar) { none.Serialize(ar); }), empty.vec());
}

// Loading merges into the table and does not empty it first. Ids 7 and 8 are there and 5, 0 and 7
// are read, so four remain: 7 is replaced and 8 is untouched. The stored id 0 takes the place of
// the default material.
TEST(MaterialsRecord, ReadingAddsEachMaterialAtItsID) {
    Bytes b;
    b.u16(3);
    scene_test::materialRecord(classRecord(b), u"Five", 5);
    scene_test::materialRecord(b.u16(kFirstClassReference), u"Zero", 0);
    scene_test::materialRecord(b.u16(kFirstClassReference), u"New seven", 7);
    CMaterials table;
    addNamed(table, 7, u"Old seven");
    addNamed(table, 8, u"Eight");
    loadBytes(b.vec(), [&](CArchive& ar) { table.Serialize(ar); });
    EXPECT_EQ(table.GetCount(), 4);
    EXPECT_EQ(table.GetMaterial(5)->GetName(), CString(u"Five"));
    EXPECT_EQ(table.GetMaterial(0)->GetName(), CString(u"Zero"));
    EXPECT_EQ(table.GetMaterial(7)->GetName(), CString(u"New seven"));
    EXPECT_EQ(table.GetMaterial(8)->GetName(), CString(u"Eight"));
    EXPECT_EQ(table.GetMaterial(5)->GetDiffuseFactor(), 0.5f);
}

// The second record replaces the first, so two entries leave one material.
TEST(MaterialsRecord, AnIDReadTwiceKeepsTheLaterMaterial) {
    Bytes b;
    b.u16(2);
    scene_test::materialRecord(classRecord(b), u"Early", 4);
    scene_test::materialRecord(b.u16(kFirstClassReference), u"Late", 4);
    CMaterials table;
    loadBytes(b.vec(), [&](CArchive& ar) { table.Serialize(ar); });
    EXPECT_EQ(table.GetCount(), 1);
    EXPECT_EQ(table.GetMaterial(4)->GetName(), CString(u"Late"));
}

TEST(MaterialsRecord, DamagedListsRaiseAndKeepWhatWasRead) {
    Bytes whole;
    whole.u16(2);
    scene_test::materialRecord(classRecord(whole), u"A", 21);
    scene_test::materialRecord(whole.u16(kFirstClassReference), u"B", 22);

    // Builds a list whose first material is complete and lets rest write what follows. If the
    // count passes the size check, material 21 is therefore kept when the second entry fails.
    auto listOf = [](std::uint16_t count, const std::function<void(Bytes&)>& rest) {
        Bytes b;
        b.u16(count);
        scene_test::materialRecord(classRecord(b), u"A", 21);
        rest(b);
        return b.vec();
    };
    struct Case { const char* what; std::vector<BYTE> bytes; int cause; int kept; };
    // The count is checked against the bytes left before any material is read, so a count of 60000
    // keeps nothing although the first material is whole. A 16-bit count of 0xFFFF means that a
    // 32-bit count follows.
    const Case cases[] = {
        {"empty", {}, CArchiveException::endOfFile, 0},
        {"count without materials", Bytes().u16(1).vec(), CArchiveException::endOfFile, 0},
        {"count beyond the bytes", listOf(60000, [](Bytes&) {}), CArchiveException::endOfFile, 0},
        {"huge count", Bytes().u16(0xFFFF).u32(0xFFFFFFF0).vec(), CArchiveException::endOfFile, 0},
        {"second cut short", whole.cut(1), CArchiveException::endOfFile, 1},
        {"second without its id", whole.cut(4), CArchiveException::endOfFile, 1},
        {"null in the list", listOf(2, [](Bytes& b) { padding(b.u16(0), 80); }), CArchiveException::badIndex, 1},
        // Index 2 is the first material itself: it cannot be owned twice.
        {"reference to a material read", listOf(2, [](Bytes& b) { padding(b.u16(2), 80); }),
         CArchiveException::badIndex, 1},
        {"unknown class index", listOf(2, [](Bytes& b) { padding(b.u16(0x8005), 80); }), CArchiveException::badIndex, 1},
        {"another class", listOf(2, [](Bytes& b) { padding(classRecord(b, 1, "CMaterials"), 80); }),
         CArchiveException::badClass, 1},
        {"another schema", listOf(2, [](Bytes& b) { scene_test::materialRecord(classRecord(b, 2, "C3DMaterial"), u"B", 22); }),
         CArchiveException::badSchema, 1},
        {"a map record cut short", listOf(2, [](Bytes& b) {
             // The map's long name ends before byte 150, its matrix after it.
             scene_test::MapRecord r;
             // The second material is built apart so that just its first 150 bytes can be
             // appended.
             Bytes m;
             scene_test::materialRecord(m, u"B", 22, &r, u"maps/a-rather-long-name-for-a-brick.png");
             b.u16(kFirstClassReference);
             b.vec().insert(b.vec().end(), m.vec().begin(), m.vec().begin() + 150);
         }),
         CArchiveException::endOfFile, 1},
    };
    for (const Case& c : cases) {
        CMaterials table;
        EXPECT_EQ(loadError(c.bytes, [&](CArchive& ar) { table.Serialize(ar); }), c.cause) << c.what;
        EXPECT_EQ(table.GetCount(), c.kept) << c.what;
        if (c.kept) {
            EXPECT_EQ(table.GetMaterial(21)->GetName(), CString(u"A")) << c.what;
        }
        // The material that failed to load must not stay in the table half read.
        EXPECT_EQ(table.GetMaterial(22), nullptr) << c.what;
    }
}

TEST(MaterialsRecord, AReferenceToADisplacedMaterialIsRefused) {
    // The first material is displaced by the second of the same id; a third entry that
    // names the first again must not reach freed memory.
    Bytes b;
    b.u16(3);
    scene_test::materialRecord(classRecord(b), u"Early", 4);
    scene_test::materialRecord(b.u16(kFirstClassReference), u"Late", 4);
    // Objects are numbered as they are read: the class is 1, Early 2 and Late 3. This entry names
    // Early, which was deleted when Late took id 4.
    padding(b.u16(2), 80);
    CMaterials table;
    EXPECT_EQ(loadError(b.vec(), [&](CArchive& ar) { table.Serialize(ar); }), CArchiveException::badIndex);
    EXPECT_EQ(table.GetCount(), 1);
    EXPECT_EQ(table.GetMaterial(4)->GetName(), CString(u"Late"));
}

}  // namespace
