// Material maps: creation and the unnamed file, names relative to the scene folder and the
// load state they reset, copies and comparison, placement, and the map record against
// hand-written bytes (wide and narrow names, truncated and damaged records).
#include <gtest/gtest.h>

#include <functional>

#include "3d/scene/MaterialMap.h"
#include "3d/scene/tests/MaterialRecords.h"
#include "platform/core/Language.h"
#include "tools/foundation/CustomData.h"

namespace {

using geometry_test::loadBytes;
using geometry_test::loadError;
using geometry_test::storeBytes;
using scene_test::Bytes;
using scene_test::MapRecord;

// A map whose image loading has run: the state it ended in is set directly.
class LoadedMap : public CMaterialMap {
public:
    // Writes the inherited field directly, so a test can start from a given state without any
    // image file being read.
    void SetLoadState(UINT state) { m_loadState = state; }
};

// GetFileName hands the name back through its parameter; returning it by value lets an expectation
// compare it in one expression.
CString fileOf(const CMaterialMap& map) {
    CString name;
    map.GetFileName(name);
    return name;
}

CString alphaOf(const CMaterialMap& map) {
    CString name;
    map.GetAlphaFileName(name);
    return name;
}

TEST(MaterialMapCreate, TakesItsArgumentsAndNamesAnEmptyFile) {
    // Create returns a map on the heap that the caller owns, hence the deletes in this test.
    CMaterialMap* map = CMaterialMap::Create(u"/maps/wood.png", 7, SPECULAR_MAP, PROJECTION_BOX);
    EXPECT_EQ(fileOf(*map), CString(u"/maps/wood.png"));
    EXPECT_TRUE(alphaOf(*map).IsEmpty());
    EXPECT_EQ(map->GetChannelID(), 7u);
    EXPECT_EQ(map->GetType(), SPECULAR_MAP);
    EXPECT_EQ(map->GetProjection(), PROJECTION_BOX);
    EXPECT_EQ(map->GetAxis(), MAP_AXIS_X);
    EXPECT_EQ(map->GetLoadState(), UINT(MAP_NOT_LOADED));
    EXPECT_EQ(map->GetCachedBitmap(), nullptr);
    C4x4Matrix matrix;
    map->GetMatrix(matrix);
    EXPECT_EQ(matrix, C4x4Matrix(1));
    C3DVector tile;
    map->GetTile(tile);
    EXPECT_EQ(tile, C3DVector(1.0f, 1.0f, 1.0f));
    delete map;

    struct Case { LANGID language; const char16_t* name; };
    const Case cases[] = {{kLanguageEnglish, u"Unnamed material"}, {kLanguageFrench, u"Matériau sans nom"}};
    // The UI language belongs to the whole thread, so it is saved here and put back after the
    // loop; otherwise later tests would run in French.
    const LANGID before = GetThreadUILanguage();
    for (const Case& c : cases) {
        SetThreadUILanguage(c.language);
        // An empty name is what triggers the placeholder name, and its wording follows the UI
        // language set just before.
        CMaterialMap* unnamed = CMaterialMap::Create(CString(), 0xFFFFFFFF, DIFFUSE_MAP, PROJECTION_NONE);
        EXPECT_EQ(fileOf(*unnamed), CString(c.name)) << c.language;
        delete unnamed;
    }
    SetThreadUILanguage(before);
}

// A name inside the scene folder is stored with the folder replaced by "./"; other names are
// stored unchanged. The prefix has to end at a folder boundary: "/scenesB/a.jpg" starts with
// "/scenes", but the next character is "B" and not a slash, so it stays absolute.
TEST(MaterialMapNames, AreMadeRelativeToTheSceneFolder) {
    struct Case { const char16_t* name; const char16_t* folder; const char16_t* stored; };
    const Case cases[] = {
        {u"/scenes/maps/a.jpg", u"/scenes/", u"./maps/a.jpg"},
        {u"/scenes/maps/a.jpg", u"/scenes", u"./maps/a.jpg"},
        {u"/textures/a.jpg", u"/scenes/", u"/textures/a.jpg"},   // outside the folder
        {u"/scenesB/a.jpg", u"/scenes", u"/scenesB/a.jpg"},      // not inside as a whole folder
        {u"/scenes/maps/a.jpg", u"", u"/scenes/maps/a.jpg"},     // no scene
        {u"maps/a.jpg", u"/scenes/", u"maps/a.jpg"},
    };
    for (const Case& c : cases) {
        CMaterialMap map;
        map.SetFileName(c.name, c.folder);
        EXPECT_EQ(fileOf(map), CString(c.stored)) << Utf8Of(c.name) << " in " << Utf8Of(c.folder);
        // Setting the image name must leave the alpha name alone; the alpha name then goes through
        // the same cases by its own setter.
        EXPECT_TRUE(alphaOf(map).IsEmpty());
        map.SetAlphaFileName(c.name, c.folder);
        EXPECT_EQ(alphaOf(map), CString(c.stored)) << Utf8Of(c.name) << " in " << Utf8Of(c.folder);
    }
}

// The comparison is made on the stored form of the name. Resetting on each call would throw away a
// finished load although the map still names the same file.
TEST(MaterialMapNames, OnlyAChangedNameResetsTheLoadState) {
    struct Case {
        std::function<void(CMaterialMap&)> change;
        UINT state;
    };
    // Each change meets a map named "./maps/a.jpg" in state MAP_LOADED. "./maps/A.jpg" differs in
    // case alone and still counts as a change. "/scenes/maps/a.jpg" without a folder stays
    // absolute, so it differs too. The empty alpha name equals the one the map already has.
    const Case cases[] = {
        // The same name, once made relative, is no change.
        {[](CMaterialMap& m) { m.SetFileName(u"/scenes/maps/a.jpg", u"/scenes/"); }, MAP_LOADED},
        {[](CMaterialMap& m) { m.SetFileName(u"./maps/a.jpg"); }, MAP_LOADED},
        {[](CMaterialMap& m) { m.SetFileName(u"./maps/A.jpg"); }, MAP_NOT_LOADED},
        {[](CMaterialMap& m) { m.SetFileName(u"/scenes/maps/a.jpg"); }, MAP_NOT_LOADED},
        {[](CMaterialMap& m) { m.SetAlphaFileName(u""); }, MAP_LOADED},
        {[](CMaterialMap& m) { m.SetAlphaFileName(u"./maps/a-alpha.png"); }, MAP_NOT_LOADED},
    };
    int index = 0;
    for (const Case& c : cases) {
        LoadedMap map;
        // The name has to come before the state: going from the empty name to this one is itself a
        // change and would reset a state set earlier.
        map.SetFileName(u"./maps/a.jpg");
        map.SetLoadState(MAP_LOADED);
        c.change(map);
        EXPECT_EQ(map.GetLoadState(), c.state) << "case " << index++;
    }
}

// A map with every field away from its construction value.
void fillMap(CMaterialMap& map) {
    map.SetFileName(u"./maps/a.jpg");
    map.SetAlphaFileName(u"./maps/a-alpha.png");
    map.SetChannelID(12);
    map.SetType(AMBIENT_MAP);
    map.SetProjection(PROJECTION_CYLINDRICAL);
    map.SetAxis(MAP_AXIS_Z);
    map.SetTranslation(C3DVector(1.0f, 2.0f, 3.0f));
    C3DVector tile(2.0f, 3.0f, 1.0f);
    // The tile vector carries flags of its own, apart from the map's flags; they are set before
    // SetTile so that they travel with the vector.
    tile.SetFlags(0x20, 1);
    map.SetTile(tile);
    map.SetFlag(0x4, 1);
}

// Assignment does not take over the cached image, so a copied MAP_LOADED would claim an image the
// copy lacks. MAP_NO_IMAGE is the one special state that carries over; MAP_NOT_FOUND falls back to
// MAP_NOT_LOADED, as MAP_LOADED does.
TEST(MaterialMapCopy, TakesEverythingButTheImage) {
    // Each pair holds the state of the source and the state expected in the copy.
    const UINT states[][2] = {{MAP_NOT_LOADED, MAP_NOT_LOADED}, {MAP_LOADED, MAP_NOT_LOADED},
                              {MAP_NO_IMAGE, MAP_NO_IMAGE}, {MAP_NOT_FOUND, MAP_NOT_LOADED}};
    for (const auto& s : states) {
        LoadedMap source;
        fillMap(source);
        source.SetLoadState(s[0]);
        LoadedMap copy;
        // Starting the target as loaded shows that the state checked below comes from the
        // assignment and is not left from construction.
        copy.SetLoadState(MAP_LOADED);
        copy = source;
        EXPECT_EQ(copy.GetLoadState(), s[1]) << "from state " << s[0];
        EXPECT_EQ(copy.GetCachedBitmap(), nullptr);
        EXPECT_TRUE(copy == source);
        EXPECT_EQ(fileOf(copy), CString(u"./maps/a.jpg"));
        EXPECT_EQ(alphaOf(copy), CString(u"./maps/a-alpha.png"));
        EXPECT_EQ(copy.GetChannelID(), 12u);
        EXPECT_EQ(copy.GetType(), AMBIENT_MAP);
        EXPECT_EQ(copy.GetProjection(), PROJECTION_CYLINDRICAL);
        EXPECT_EQ(copy.GetAxis(), MAP_AXIS_Z);
        // Index 7 is row 1, column 3 of the row-major matrix, the y translation that fillMap set
        // to 2.
        EXPECT_EQ(copy.GetMatrixValues()[7], 2.0f);
        C3DVector tile;
        copy.GetTile(tile);
        EXPECT_EQ(tile, C3DVector(2.0f, 3.0f, 1.0f));
        // The vector comparison above passes against a tile without flags, so it ignores them and
        // they need a check of their own.
        EXPECT_EQ(tile.GetFlags(), 0x20u);
        EXPECT_TRUE(copy.IsFlagSet(0x4));
    }
}

// Load state says how far the image got, not what the map describes, so it takes no part in
// equality.
TEST(MaterialMapCompare, EveryFieldButTheLoadStateCounts) {
    // Each entry moves one field away from fillMap's values, for example channel 12 to 13 or tile
    // z from 1 to 2. The matrix entry writes through the pointer from GetMatrixValues, so it
    // alters the map itself.
    const std::function<void(LoadedMap&)> changes[] = {
        [](LoadedMap& m) { m.SetFileName(u"./maps/b.jpg"); },
        [](LoadedMap& m) { m.SetAlphaFileName(u""); },
        [](LoadedMap& m) { m.SetChannelID(13); },
        [](LoadedMap& m) { m.SetType(DIFFUSE_MAP); },
        [](LoadedMap& m) { m.SetProjection(PROJECTION_PLANAR); },
        [](LoadedMap& m) { m.SetAxis(MAP_AXIS_Y); },
        [](LoadedMap& m) { m.GetMatrixValues()[5] = 0.5f; },
        [](LoadedMap& m) { m.SetTile(C3DVector(2.0f, 3.0f, 2.0f)); },
        [](LoadedMap& m) { m.SetFlag(0x4, 0); },
    };
    LoadedMap reference;
    fillMap(reference);
    int index = 0;
    for (const auto& change : changes) {
        LoadedMap map;
        fillMap(map);
        // Without this the inequality below would prove nothing: the maps might have differed
        // before the change.
        ASSERT_TRUE(map == reference);
        change(map);
        EXPECT_FALSE(map == reference) << "change " << index++;
    }
    LoadedMap other;
    fillMap(other);
    other.SetLoadState(MAP_NOT_FOUND);
    EXPECT_TRUE(other == reference);
}

TEST(MaterialMapPlacement, GoesThroughTheMatrix) {
    CMaterialMap map;
    map.SetScale(C3DVector(2.0f, 3.0f, 4.0f));
    map.SetTranslation(C3DVector(5.0f, 6.0f, 7.0f));
    const float* m = map.GetMatrixValues();
    // Row-major order: the scale lies on the diagonal (indices 0, 5, 10) and the translation in
    // the last column (3, 7, 11).
    const float expected[16] = {2, 0, 0, 5, 0, 3, 0, 6, 0, 0, 4, 7, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], expected[i]) << i;
    C3DVector scale, translation;
    map.GetScale(scale);
    map.GetTranslation(translation);
    EXPECT_EQ(scale, C3DVector(2.0f, 3.0f, 4.0f));
    EXPECT_EQ(translation, C3DVector(5.0f, 6.0f, 7.0f));
    // A second translation replaces the first; a second scale multiplies.
    map.SetTranslation(C3DVector(1.0f, 0.0f, 0.0f));
    // The x scale becomes 2 * 0.5 = 1. The translation x set just before stays 1 and is not
    // halved, so scaling must leave the last column alone.
    map.SetScale(C3DVector(0.5f, 1.0f, 1.0f));
    map.GetScale(scale);
    map.GetTranslation(translation);
    EXPECT_EQ(scale, C3DVector(1.0f, 3.0f, 4.0f));
    EXPECT_EQ(translation, C3DVector(1.0f, 0.0f, 0.0f));

    // Clears the scale and translation from above, so that the rotation is read back from a matrix
    // holding nothing else.
    map.InitMatrix();
    const float heading = 0.5f, pitch = 0.25f, bank = -0.3f;
    map.SetRotation(C3DVector(heading, pitch, bank));
    C3DVector hpb;
    map.GetRotation(hpb);
    // The angles return with float rounding, so they are compared within a tolerance.
    EXPECT_NEAR(hpb.x, heading, 1e-5f);
    EXPECT_NEAR(hpb.y, pitch, 1e-5f);
    EXPECT_NEAR(hpb.z, bank, 1e-5f);
    map.InitMatrix();
    C4x4Matrix matrix;
    map.GetMatrix(matrix);
    EXPECT_EQ(matrix, C4x4Matrix(1));
}

TEST(MaterialMapTile, CopiesFlagsAndBag) {
    CMaterialMap map;
    C3DVector tile(4.0f, 2.0f, 1.0f);
    tile.SetFlags(0x3, 1);
    tile.GetCustomData(1)->SetUInt('TILE', 9);
    map.SetTile(tile);
    C3DVector out;
    map.GetTile(out);
    EXPECT_EQ(out, tile);
    EXPECT_EQ(out.GetFlags(), 0x3u);
    // Ends the test if the tile came back without a bag, before the lines below read from it.
    ASSERT_NE(out.GetCustomData(), nullptr);
    UINT value = 0;
    EXPECT_EQ(out.GetCustomData(1)->GetUInt('TILE', value, 0), 1);
    EXPECT_EQ(value, 9u);
}

// The record of fillMap's map in state 1 (saved as it stands).
Bytes filledMapRecord() {
    // The record takes 128 bytes: 4 + 24 for the name's prefix and its 12 units, 12 for type,
    // projection and axis, 64 for the matrix, 16 for the tile and its flags, 8 for state and
    // channel. The alpha name and the map flag that fillMap sets have no place in it.
    Bytes b;
    MapRecord r;
    r.type = AMBIENT_MAP;
    r.projection = PROJECTION_CYLINDRICAL;
    r.axis = MAP_AXIS_Z;
    r.translation[0] = 1.0f;
    r.translation[1] = 2.0f;
    r.translation[2] = 3.0f;
    r.tileFlags = 0x20;
    r.tile[0] = 2.0f;
    r.tile[1] = 3.0f;
    r.tile[2] = 1.0f;
    r.loadState = MAP_LOADED;
    r.channel = 12;
    scene_test::mapRecordAfterName(scene_test::wideString(b, u"./maps/a.jpg"), r);
    return b;
}

TEST(MaterialMapRecord, IsWrittenFieldByField) {
    LoadedMap map;
    fillMap(map);
    map.SetLoadState(MAP_LOADED);
    EXPECT_EQ(storeBytes([&](CArchive& ar) { map.Serialize(ar); }), filledMapRecord().vec());

    Bytes empty;
    // A default-constructed map keeps its name empty, unlike one from Create. The fields are
    // spelled out because MapRecord's own defaults describe a different map, with type 1,
    // projection 2 and axis 1.
    scene_test::mapRecordAfterName(scene_test::wideString(empty, u""), MapRecord{0, 0, 0, {0, 0, 0}, 0, {1, 1, 1}, 0, 0xFFFFFFFF});
    CMaterialMap fresh;
    EXPECT_EQ(storeBytes([&](CArchive& ar) { fresh.Serialize(ar); }), empty.vec());
}

// A stored MAP_LOADED speaks of an image held when the record was saved, so reading turns it into
// MAP_NOT_LOADED. MAP_NO_IMAGE is kept, and a value outside the known states, 77 here, also
// becomes MAP_NOT_LOADED.
TEST(MaterialMapRecord, ReadsWideAndNarrowNamesAndKeepsOnlyTheNoImageState) {
    struct Case { bool wide; UINT stored; UINT state; };
    const Case cases[] = {{true, MAP_NOT_LOADED, MAP_NOT_LOADED}, {true, MAP_LOADED, MAP_NOT_LOADED},
                          {false, MAP_NO_IMAGE, MAP_NO_IMAGE},     {false, MAP_NOT_FOUND, MAP_NOT_LOADED},
                          {true, 77, MAP_NOT_LOADED}};
    for (const Case& c : cases) {
        Bytes b;
        // Both forms must give the same name: the single byte E9 is é in Windows-1252 and has to
        // be converted on reading.
        if (c.wide)
            scene_test::wideString(b, u"./maps/é.jpg");
        else
            scene_test::narrowString(b, "./maps/\xE9.jpg");  // Windows-1252
        MapRecord r;
        r.type = TRANSPARENCY_MAP;
        r.projection = PROJECTION_SPHERICAL;
        r.axis = MAP_AXIS_Y;
        r.translation[2] = -4.0f;
        r.tileFlags = 1;
        r.tile[1] = 8.0f;
        r.loadState = c.stored;
        r.channel = 5;
        scene_test::mapRecordAfterName(b, r);

        LoadedMap map;
        // These values are set before the read to show what it touches: the alpha name and flag
        // must survive it, while the loaded state must give way to the one from the record.
        map.SetAlphaFileName(u"alpha.png");
        map.SetFlag(0x10, 1);
        map.SetLoadState(MAP_LOADED);
        loadBytes(b.vec(), [&](CArchive& ar) { map.Serialize(ar); });
        EXPECT_EQ(fileOf(map), CString(u"./maps/é.jpg")) << c.wide;
        EXPECT_EQ(map.GetType(), TRANSPARENCY_MAP);
        EXPECT_EQ(map.GetProjection(), PROJECTION_SPHERICAL);
        EXPECT_EQ(map.GetAxis(), MAP_AXIS_Y);
        // Index 11 is the z translation; index 0 comes from the identity part of the stored
        // matrix.
        EXPECT_EQ(map.GetMatrixValues()[11], -4.0f);
        EXPECT_EQ(map.GetMatrixValues()[0], 1.0f);
        C3DVector tile;
        map.GetTile(tile);
        EXPECT_EQ(tile, C3DVector(1.0f, 8.0f, 1.0f));
        EXPECT_EQ(tile.GetFlags(), 1u);
        EXPECT_EQ(map.GetLoadState(), c.state) << c.stored;
        EXPECT_EQ(map.GetChannelID(), 5u);
        // Not part of the record.
        EXPECT_EQ(alphaOf(map), CString(u"alpha.png"));
        EXPECT_TRUE(map.IsFlagSet(0x10));
    }
}

// Reading must not change the map until the last field has arrived, since the record can end at
// any point. The case with one byte missing fails in the channel id, after the other fields were
// read.
TEST(MaterialMapRecord, DamagedRecordsRaiseAndLeaveTheMap) {
    const Bytes whole = filledMapRecord();
    Bytes longName;  // a name that announces more units than the record holds
    longName.vec().push_back(0xFF);
    longName.u16(0xFFFE);
    longName.vec().push_back(0xFF);
    // A length byte of FF says that a 16-bit length follows. It announces 0x7000 = 28672 units,
    // and a single one is there.
    longName.u16(0x7000);
    longName.u16('a');
    struct Case { const char* what; std::vector<BYTE> bytes; };
    // cut drops bytes from the end. The first cut leaves 5 of 128 bytes, the name's 4-byte prefix
    // and half a unit. Dropping 60 leaves 68: 40 up to the matrix, then 7 of its 16 floats.
    const Case cases[] = {
        {"empty", {}},
        {"cut in the name", whole.cut(whole.vec().size() - 5)},
        {"cut in the matrix", whole.cut(60)},
        {"without the channel id", whole.cut(4)},
        {"last byte missing", whole.cut(1)},
        {"name longer than the record", longName.vec()},
    };
    for (const Case& c : cases) {
        LoadedMap map;
        map.SetFileName(u"kept.png");
        map.SetType(DIFFUSE_MAP);
        map.SetLoadState(MAP_LOADED);
        EXPECT_EQ(loadError(c.bytes, [&](CArchive& ar) { map.Serialize(ar); }), CArchiveException::endOfFile) << c.what;
        EXPECT_EQ(fileOf(map), CString(u"kept.png")) << c.what;
        EXPECT_EQ(map.GetType(), DIFFUSE_MAP) << c.what;
        EXPECT_EQ(map.GetLoadState(), UINT(MAP_LOADED)) << c.what;
        // The value from construction; the record would have set 12.
        EXPECT_EQ(map.GetChannelID(), 0xFFFFFFFFu) << c.what;
    }
}

}  // namespace
