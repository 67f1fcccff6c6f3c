// Materials: construction values and ids, factor clamping, smooth angles, colours as
// floats, map slots, comparison and assignment, and the material record against
// hand-written bytes (ids read raise the counter; id 0xFFFFFFFF and damaged records raise).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "3d/scene/Material.h"
#include "3d/scene/SceneData.h"
#include "3d/scene/tests/MaterialRecords.h"

namespace {

using geometry_test::loadBytes;
using geometry_test::loadError;
using geometry_test::storeBytes;
using scene_test::Bytes;
using scene_test::MapRecord;

// The float nearest to pi. The smooth angle test needs it to be exactly the largest angle
// SetSmoothAngle accepts, as the next float above it must be refused.
constexpr float kPi = 3.1415927f;

// The id the next constructed material takes (constructing one to find out uses it up).
UINT nextMaterialID() {
    C3DMaterial probe;
    // If the probe gets id 41, the result is 42. The probe's id is not given out again after it is
    // destroyed, so each call moves the counter on by one.
    return probe.GetMaterialID() + 1;
}

// The caller owns the result. Constructing the material takes an id from the counter before the
// record replaces it, which the id tests have to count.
C3DMaterial* loadMaterial(const Bytes& bytes) {
    C3DMaterial* material = new C3DMaterial;
    loadBytes(bytes.vec(), [&](CArchive& ar) { material->Serialize(ar); });
    return material;
}

// Ids come from a counter shared by the whole process, so the test compares two neighbours and not
// fixed numbers.
TEST(Material, StartsWithItsConstructionValuesAndTheNextID) {
    C3DMaterial first;
    C3DMaterial m;
    EXPECT_EQ(m.GetMaterialID(), first.GetMaterialID() + 1);
    EXPECT_FALSE(m.IsOneFlagSet(0xFFFFFFFF));
    EXPECT_TRUE(m.GetName().IsEmpty());
    EXPECT_EQ(m.GetAmbientColor(), CRGBColor(30, 30, 30, 255));
    EXPECT_EQ(m.GetDiffuseColor(), CRGBColor(192, 192, 192, 255));
    EXPECT_EQ(m.GetSpecularColor(), CRGBColor(192, 192, 192, 255));
    EXPECT_EQ(m.GetAmbientFactor(), 1.0f);
    EXPECT_EQ(m.GetDiffuseFactor(), 1.0f);
    EXPECT_EQ(m.GetSpecularFactor(), 1.0f);
    EXPECT_EQ(m.GetTransparencyFactor(), 0.0f);
    float weight = 0;
    // The return value is the channel, 0xFFFFFFFF when none is set, and the weight comes back
    // through the parameter; it starts at 0 so that the 1 must come from the call.
    EXPECT_EQ(m.GetVertexColor(weight), 0xFFFFFFFFu);
    EXPECT_EQ(weight, 1.0f);
    // Six type values are tried for four map slots, so types without a slot are asked for as well;
    // they give null too.
    for (UINT type = 0; type <= 5; ++type) EXPECT_EQ(m.GetMaterialMap(MapType(type)), nullptr) << type;
    // Without an angle of its own it follows the global one (30 degrees by default).
    EXPECT_FLOAT_EQ(m.GetSmoothAngle(), 30.0f * kPi / 180.0f);
}

TEST(Material, WithoutAnAngleOfItsOwnFollowsTheGlobalAngle) {
    // The global angle is shared with the other tests, so it is put back at the end. The
    // expectations in between do not end the test, so that line is reached.
    const float saved = GlobalSceneData.smoothAngle;
    GlobalSceneData.smoothAngle = 1.25f;
    C3DMaterial m;
    EXPECT_EQ(m.GetSmoothAngle(), 1.25f);
    m.SetSmoothAngle(0.5f);
    // Once set, the material's own angle takes precedence, though the global one is still 1.25.
    EXPECT_EQ(m.GetSmoothAngle(), 0.5f);
    GlobalSceneData.smoothAngle = saved;
}

TEST(Material, FlagsSetAndTest) {
    C3DMaterial m;
    m.SetFlag(MATERIAL_NAME_CHANGED, 1);
    // Bit 0x1 lies outside MATERIAL_CHANGED_MASK. It is set along with a change flag to show later
    // that clearing the mask leaves unrelated bits alone.
    m.SetFlags(MATERIAL_COLOR_CHANGED | 0x1, 1);
    EXPECT_TRUE(m.IsFlagSet(MATERIAL_NAME_CHANGED));
    EXPECT_FALSE(m.IsFlagSet(MATERIAL_MAP_FILE_CHANGED));
    EXPECT_TRUE(m.IsOneFlagSet(MATERIAL_CHANGED_MASK));
    m.SetFlags(MATERIAL_CHANGED_MASK, 0);
    EXPECT_FALSE(m.IsOneFlagSet(MATERIAL_CHANGED_MASK));
    EXPECT_TRUE(m.IsOneFlagSet(0x1));
}

// The limit works on the upper side only: 1.5 is stored as 1, while -0.5 is stored as given, so
// code that reads a factor can meet negative values.
TEST(Material, FactorsAboveOneAreClampedAndOthersKept) {
    using Setter = void (C3DMaterial::*)(float);
    using Getter = float (C3DMaterial::*)() const;
    // Member function pointers let the same cases run over the four factors, each through its own
    // setter and getter.
    struct Factor { const char* name; Setter set; Getter get; };
    const Factor factors[] = {{"ambient", &C3DMaterial::SetAmbientFactor, &C3DMaterial::GetAmbientFactor},
                              {"diffuse", &C3DMaterial::SetDiffuseFactor, &C3DMaterial::GetDiffuseFactor},
                              {"specular", &C3DMaterial::SetSpecularFactor, &C3DMaterial::GetSpecularFactor},
                              {"transparency", &C3DMaterial::SetTransparencyFactor, &C3DMaterial::GetTransparencyFactor}};
    struct Case { float given; float stored; };
    // 1.0000001f rounds to the first float above 1, the smallest value that has to be clamped.
    const Case cases[] = {{1.5f, 1.0f}, {1.0000001f, 1.0f}, {1.0f, 1.0f}, {0.3f, 0.3f},
                          {0.0f, 0.0f}, {-0.5f, -0.5f},     {1e30f, 1.0f}};
    for (const Factor& f : factors)
        for (const Case& c : cases) {
            C3DMaterial m;
            (m.*f.set)(c.given);
            EXPECT_EQ((m.*f.get)(), c.stored) << f.name << " " << c.given;
        }
}

TEST(Material, SmoothAngleTakesOnlyZeroToHalfATurn) {
    // The next float above kPi, the closest value that must be refused.
    const float justAbove = std::nextafter(kPi, 4.0f);
    struct Case { float given; float expected; };
    // A refused angle leaves the previous 0.7 in place and is not clamped to the nearest limit.
    // NaN is refused as well; since comparisons with NaN are false, a range check has to ask
    // whether the angle is inside, not whether it is outside.
    const Case cases[] = {
        {0.5f, 0.5f}, {0.0f, 0.0f}, {kPi, kPi},
        {-1.0f, 0.7f}, {justAbove, 0.7f}, {-0.001f, 0.7f}, {7.0f, 0.7f}, {NAN, 0.7f},
    };
    for (const Case& c : cases) {
        C3DMaterial m;
        // Gives the material an angle of its own first, so that a refused value shows as 0.7 and
        // not as the global angle.
        m.SetSmoothAngle(0.7f);
        m.SetSmoothAngle(c.given);
        EXPECT_EQ(m.GetSmoothAngle(), c.expected) << c.given;
    }
}

// Each component is divided by 255, and the factor then weighs red, green and blue but not alpha.
// Ambient green is 51 / 255 * 0.5 = 0.1, while ambient alpha stays 102 / 255 = 0.4.
TEST(Material, ColoursAsFloatsWeighAmbientAndDiffuseOnly) {
    C3DMaterial m;
    m.SetAmbientColor(CRGBColor(255, 51, 0, 102));
    m.SetAmbientFactor(0.5f);
    m.SetDiffuseColor(CRGBColor(0, 255, 255, 255));
    m.SetDiffuseFactor(0.25f);
    // Set away from 1 to show that the specular colour ignores it: the result below is still 192 /
    // 255.
    m.SetSpecularFactor(0.3f);
    float a[4], d[4], s[4];
    m.FloatGetAmbientColor(a);
    m.FloatGetDiffuseColor(d);
    m.FloatGetSpecularColor(s);
    const float ambient[4] = {0.5f, 0.1f, 0.0f, 0.4f};
    const float diffuse[4] = {0.0f, 0.25f, 0.25f, 1.0f};
    const float specular[4] = {192 / 255.0f, 192 / 255.0f, 192 / 255.0f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(a[i], ambient[i]) << i;
        EXPECT_FLOAT_EQ(d[i], diffuse[i]) << i;
        EXPECT_FLOAT_EQ(s[i], specular[i]) << i;
    }
}

// Takes a pointer, as the material's map getters return one; it must not be null.
CString fileOf(const CMaterialMap* map) {
    CString name;
    map->GetFileName(name);
    return name;
}

// A material has one map for each of the four types. Adding to a filled slot returns the map
// already there and drops the new arguments, so a caller that wants other values has to change the
// returned map.
TEST(MaterialMaps, AddFillsAnEmptySlotOnlyAndRefusesUnknownTypes) {
    C3DMaterial m;
    struct Case { MapType type; CMaterialMap* (C3DMaterial::*get)() const; };
    const Case cases[] = {{DIFFUSE_MAP, &C3DMaterial::GetDiffuseMaps},
                          {AMBIENT_MAP, &C3DMaterial::GetAmbientMaps},
                          {SPECULAR_MAP, &C3DMaterial::GetSpecularMaps},
                          {TRANSPARENCY_MAP, &C3DMaterial::GetTransparencyMaps}};
    for (const Case& c : cases) {
        // The pointer refers to the map inside the material, as the getters below confirm; the
        // test does not delete it.
        CMaterialMap* map = m.AddMaterialMap(u"first.png", 3, c.type, PROJECTION_PLANAR);
        ASSERT_NE(map, nullptr) << c.type;
        EXPECT_EQ((m.*c.get)(), map);
        EXPECT_EQ(m.GetMaterialMap(c.type), map);
        EXPECT_EQ(map->GetType(), c.type);
        // A second request returns the map as it was.
        EXPECT_EQ(m.AddMaterialMap(u"second.png", 4, c.type, PROJECTION_BOX), map);
        // Name, channel and projection are still those of the first request.
        EXPECT_EQ(fileOf(map), CString(u"first.png"));
        EXPECT_EQ(map->GetChannelID(), 3u);
        EXPECT_EQ(map->GetProjection(), PROJECTION_PLANAR);
    }
    EXPECT_EQ(m.AddMaterialMap(u"x.png", 1, MAP_TYPE_NONE, PROJECTION_PLANAR), nullptr);
    EXPECT_EQ(m.AddMaterialMap(u"x.png", 1, MapType(5), PROJECTION_PLANAR), nullptr);
}

TEST(MaterialCompare, ParametersInOrderWithMapsByContent) {
    // Each entry alters one parameter of a material prepared by make. Some steps are as small as
    // possible, such as ambient alpha 255 to 254, and the two SetVertexColor entries separate
    // weight from channel. The SetAxis entry relies on the diffuse map that make adds.
    const std::function<void(C3DMaterial&)> changes[] = {
        [](C3DMaterial& m) { m.SetAmbientFactor(0.9f); },
        [](C3DMaterial& m) { m.SetAmbientColor(CRGBColor(30, 30, 30, 254)); },
        [](C3DMaterial& m) { m.AddMaterialMap(u"a.png", 1, AMBIENT_MAP, PROJECTION_NONE); },
        [](C3DMaterial& m) { m.SetDiffuseFactor(0.9f); },
        [](C3DMaterial& m) { m.SetDiffuseColor(CRGBColor(192, 191, 192, 255)); },
        [](C3DMaterial& m) { m.GetDiffuseMaps()->SetAxis(MAP_AXIS_Y); },
        [](C3DMaterial& m) { m.SetSpecularFactor(0.9f); },
        [](C3DMaterial& m) { m.SetSpecularColor(CRGBColor(0, 192, 192, 255)); },
        [](C3DMaterial& m) { m.AddMaterialMap(u"s.png", 1, SPECULAR_MAP, PROJECTION_NONE); },
        [](C3DMaterial& m) { m.SetTransparencyFactor(0.1f); },
        [](C3DMaterial& m) { m.AddMaterialMap(u"t.png", 1, TRANSPARENCY_MAP, PROJECTION_NONE); },
        [](C3DMaterial& m) { m.SetVertexColor(0xFFFFFFFF, 0.5f); },
        [](C3DMaterial& m) { m.SetVertexColor(2, 1.0f); },
        [](C3DMaterial& m) { m.SetSmoothAngle(0.5f); },
    };
    // Two materials whose diffuse maps are distinct objects with equal fields.
    auto make = [](C3DMaterial& m) {
        m.SetName(u"Wood");
        m.AddMaterialMap(u"wood.png", 2, DIFFUSE_MAP, PROJECTION_CHANNEL);
    };
    C3DMaterial reference;
    make(reference);
    int index = 0;
    for (const auto& change : changes) {
        C3DMaterial m;
        make(m);
        // The maps must be separate objects, or a comparison of pointers would pass as well as one
        // of contents.
        ASSERT_NE(m.GetDiffuseMaps(), reference.GetDiffuseMaps());
        // The materials already have different ids here, so this also shows that the id does not
        // count.
        ASSERT_TRUE(m.HasSameParameters(reference));
        ASSERT_TRUE(m == reference);
        change(m);
        // Compared both ways because a map may be present on one side only: the added ambient map
        // is found first in the left material, then in the right one.
        EXPECT_FALSE(m.HasSameParameters(reference)) << "change " << index;
        EXPECT_FALSE(reference.HasSameParameters(m)) << "change " << index;
        EXPECT_FALSE(m == reference) << "change " << index++;
    }
    // Name, flags and id are no parameters; the name still counts for equality.
    C3DMaterial renamed;
    make(renamed);
    // Differs from "Wood" in case alone, which is enough to make the names unequal.
    renamed.SetName(u"wood");
    renamed.SetFlags(MATERIAL_CHANGED_MASK, 1);
    EXPECT_TRUE(renamed.HasSameParameters(reference));
    EXPECT_FALSE(renamed == reference);
}

// Assignment merges the map slots: a map in the source replaces the target's content for that
// slot, while an empty slot in the source leaves the target's map in place. The target therefore
// need not equal the source afterwards.
TEST(MaterialAssign, CopiesParametersAndKeepsOwnMapsWhereTheSourceHasNone) {
    C3DMaterial source;
    source.SetName(u"Metal");
    source.SetAmbientColor(CRGBColor(1, 2, 3, 4));
    source.SetAmbientFactor(0.5f);
    source.SetDiffuseColor(CRGBColor(5, 6, 7, 8));
    source.SetSpecularFactor(0.2f);
    source.SetTransparencyFactor(0.75f);
    source.SetVertexColor(9, 0.125f);
    source.SetSmoothAngle(1.0f);
    source.SetFlags(MATERIAL_COLOR_CHANGED, 1);
    CMaterialMap* sourceSpecular = source.AddMaterialMap(u"spec.png", 1, SPECULAR_MAP, PROJECTION_CHANNEL);

    C3DMaterial target;
    // Kept from before the assignment, since the id identifies the object and must not be copied
    // with the parameters.
    const UINT targetID = target.GetMaterialID();
    CMaterialMap* ownDiffuse = target.AddMaterialMap(u"own.png", 4, DIFFUSE_MAP, PROJECTION_PLANAR);
    // Fills a slot that the source fills too, so the assignment has to replace an existing map.
    target.AddMaterialMap(u"old-spec.png", 5, SPECULAR_MAP, PROJECTION_PLANAR);
    target = source;

    EXPECT_EQ(target.GetName(), CString(u"Metal"));
    EXPECT_EQ(target.GetAmbientColor(), CRGBColor(1, 2, 3, 4));
    EXPECT_EQ(target.GetAmbientFactor(), 0.5f);
    EXPECT_EQ(target.GetDiffuseColor(), CRGBColor(5, 6, 7, 8));
    EXPECT_EQ(target.GetSpecularFactor(), 0.2f);
    EXPECT_EQ(target.GetTransparencyFactor(), 0.75f);
    float weight = 0;
    EXPECT_EQ(target.GetVertexColor(weight), 9u);
    EXPECT_EQ(weight, 0.125f);
    EXPECT_EQ(target.GetSmoothAngle(), 1.0f);
    // The empty source slot left the own diffuse map; the specular one is a copy.
    EXPECT_EQ(target.GetDiffuseMaps(), ownDiffuse);
    EXPECT_EQ(fileOf(ownDiffuse), CString(u"own.png"));
    ASSERT_NE(target.GetSpecularMaps(), nullptr);
    // Another object with equal fields, so the two materials do not share a map.
    EXPECT_NE(target.GetSpecularMaps(), sourceSpecular);
    EXPECT_TRUE(*target.GetSpecularMaps() == *sourceSpecular);
    // Flags and id stay.
    EXPECT_FALSE(target.IsOneFlagSet(MATERIAL_COLOR_CHANGED));
    EXPECT_EQ(target.GetMaterialID(), targetID);

    target = target;  // a self-assignment keeps the maps alive
    EXPECT_EQ(fileOf(target.GetDiffuseMaps()), CString(u"own.png"));
}

TEST(MaterialRecord, IsWrittenFieldByField) {
    C3DMaterial m;
    // materialRecord writes a fixed flag word, diffuse factor and specular factor; this and the
    // two factors below bring the material in line with them.
    m.SetFlags(MATERIAL_COLOR_CHANGED, 1);
    m.SetName(u"Brick");
    m.SetDiffuseFactor(0.5f);
    m.SetSpecularFactor(0.25f);
    CMaterialMap* map = m.AddMaterialMap(u"brick.jpg", 0xFFFFFFFF, DIFFUSE_MAP, PROJECTION_PLANAR);
    // With type, projection and channel from the line above, this matches the defaults of
    // MapRecord, so the record r needs no changes.
    map->SetAxis(MAP_AXIS_Y);
    MapRecord r;
    Bytes expected;
    // The id depends on how many materials were made before, so the expected bytes take it from
    // the material.
    scene_test::materialRecord(expected, u"Brick", m.GetMaterialID(), &r, u"brick.jpg");
    EXPECT_EQ(storeBytes([&](CArchive& ar) { m.Serialize(ar); }), expected.vec());

    // Every map slot writes its presence word and, when set, the map.
    C3DMaterial full;
    full.AddMaterialMap(u"a", 1, AMBIENT_MAP, PROJECTION_NONE);
    full.AddMaterialMap(u"s", 1, SPECULAR_MAP, PROJECTION_NONE);
    full.AddMaterialMap(u"t", 1, TRANSPARENCY_MAP, PROJECTION_NONE);
    const std::vector<BYTE> bytes = storeBytes([&](CArchive& ar) { full.Serialize(ar); });
    // This comes to 106 bytes for each map; the name takes 4 bytes of prefix and 2 for its single
    // unit.
    const size_t mapBytes = 4 + 2 + 12 + 64 + 16 + 8;  // "a" wide, then the fields
    // The material's own part is 68 bytes: flags, empty name, three groups of factor, colour and
    // presence word, transparency with its presence word, vertex colour, angle and id. With three
    // maps that makes 68 + 318 = 386.
    EXPECT_EQ(bytes.size(), 4 + 4 + 3 * 12 + 8 + 8 + 4 + 4 + 3 * mapBytes);
}

TEST(MaterialRecord, ReadsEveryFieldAndRaisesTheIDCounter) {
    // Must lie above the counter, or the read would have nothing to raise.
    const UINT high = nextMaterialID() + 40;
    MapRecord r;
    r.loadState = MAP_NO_IMAGE;
    r.channel = 6;
    Bytes b;
    scene_test::materialRecord(b, u"Brick", high, &r, u"brick.jpg");
    C3DMaterial* m = new C3DMaterial;
    // A map the record does not have. Unlike assignment, reading empties such a slot.
    m->AddMaterialMap(u"old-ambient.png", 1, AMBIENT_MAP, PROJECTION_NONE);
    loadBytes(b.vec(), [&](CArchive& ar) { m->Serialize(ar); });
    EXPECT_EQ(m->GetMaterialID(), high);
    EXPECT_TRUE(m->IsFlagSet(MATERIAL_COLOR_CHANGED));
    EXPECT_EQ(m->GetName(), CString(u"Brick"));
    EXPECT_EQ(m->GetDiffuseFactor(), 0.5f);
    EXPECT_EQ(m->GetSpecularFactor(), 0.25f);
    // The record says there is no ambient map.
    EXPECT_EQ(m->GetAmbientMaps(), nullptr);
    ASSERT_NE(m->GetDiffuseMaps(), nullptr);
    EXPECT_EQ(fileOf(m->GetDiffuseMaps()), CString(u"brick.jpg"));
    EXPECT_EQ(m->GetDiffuseMaps()->GetLoadState(), UINT(MAP_NO_IMAGE));
    EXPECT_EQ(m->GetDiffuseMaps()->GetChannelID(), 6u);
    delete m;
    // Ids made after the read come after the read one; a lower id read later does not
    // lower the counter (the read constructs one material first).
    C3DMaterial next;
    EXPECT_EQ(next.GetMaterialID(), high + 1);
    Bytes low;
    scene_test::materialRecord(low, u"Low", 3, nullptr);
    // The material made for this read takes high + 2 and then becomes id 3, so the next one gets
    // high + 3.
    delete loadMaterial(low);
    C3DMaterial after;
    EXPECT_EQ(after.GetMaterialID(), high + 3);
}

TEST(MaterialRecord, CounterNeverHandsOutNoneOrTheDefaultID) {
    // Worked out before the counter wraps, and above the ids given out so far, so that the last
    // read can lift the counter back out of the range already used.
    const UINT restore = nextMaterialID() + 10;
    Bytes top;
    scene_test::materialRecord(top, u"Top", 0xFFFFFFFE, nullptr);
    delete loadMaterial(top);
    C3DMaterial wrapped;
    // After 0xFFFFFFFE would come 0xFFFFFFFF, which stands for no id, and then 0; both are skipped
    // and counting goes on at 1.
    EXPECT_EQ(wrapped.GetMaterialID(), 1u);
    Bytes back;
    scene_test::materialRecord(back, u"Back", restore, nullptr);
    delete loadMaterial(back);
    C3DMaterial later;
    // The counter is past its old position again, so materials made by later tests do not repeat
    // earlier ids.
    EXPECT_EQ(later.GetMaterialID(), restore + 1);
}

// The id is the last field of the record, so a bad or missing one is noticed after everything else
// has been read. Name, maps and id must therefore be held back until the whole record is accepted.
TEST(MaterialRecord, RefusesTheNoneIDAndDamagedRecordsAndLeavesTheMaterial) {
    // The count at the end starts here: the six cases take before to before + 5, the last probe
    // takes before + 6, and the result is before + 7.
    const UINT before = nextMaterialID();
    MapRecord r;
    Bytes whole;
    scene_test::materialRecord(whole, u"Brick", 12, &r, u"brick.jpg");
    Bytes none;
    scene_test::materialRecord(none, u"Brick", 0xFFFFFFFF, &r, u"brick.jpg");
    Bytes hugeName;
    hugeName.u32(0);
    // The length grows in steps: FF says a 16-bit length follows, and FFFF there says a 32-bit one
    // does. No text comes after it, and the read has to end as end of file, not as a failed
    // allocation.
    hugeName.vec().push_back(0xFF);
    hugeName.u16(0xFFFE);
    hugeName.vec().push_back(0xFF);
    hugeName.u16(0xFFFF).u32(0x10000000);  // 2^28 units announced
    struct Case { const char* what; std::vector<BYTE> bytes; int cause; };
    // The record whole has 200 bytes. Dropping 60 leaves 140, which ends right after the map's
    // matrix, so the read fails at the tile flags. The record with id none is complete, and its
    // cause is badIndex instead.
    const Case cases[] = {
        {"id none", none.vec(), CArchiveException::badIndex},
        {"empty", {}, CArchiveException::endOfFile},
        {"cut in the map", whole.cut(60), CArchiveException::endOfFile},
        {"without the id", whole.cut(4), CArchiveException::endOfFile},
        {"last byte missing", whole.cut(1), CArchiveException::endOfFile},
        {"name longer than the record", hugeName.vec(), CArchiveException::endOfFile},
    };
    for (const Case& c : cases) {
        C3DMaterial m;
        const UINT id = m.GetMaterialID();
        m.SetName(u"Kept");
        CMaterialMap* map = m.AddMaterialMap(u"kept.png", 1, SPECULAR_MAP, PROJECTION_NONE);
        EXPECT_EQ(loadError(c.bytes, [&](CArchive& ar) { m.Serialize(ar); }), c.cause) << c.what;
        EXPECT_EQ(m.GetName(), CString(u"Kept")) << c.what;
        EXPECT_EQ(m.GetMaterialID(), id) << c.what;
        // The same pointer, so the slot was neither emptied nor refilled, although the material
        // records here hold no specular map.
        EXPECT_EQ(m.GetSpecularMaps(), map) << c.what;
        // The diffuse map read from the record must not reach the material when a later field
        // fails.
        EXPECT_EQ(m.GetDiffuseMaps(), nullptr) << c.what;
    }
    // Nothing read raised the counter: only the materials of the loop took ids.
    EXPECT_EQ(nextMaterialID(), before + 1 + std::size(cases));
}

}  // namespace
