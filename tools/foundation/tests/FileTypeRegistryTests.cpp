// The file-type registry: the built-in types, the registration rules (lower case, preferred
// first extension, description prefix, save options of 3D types, inheritance), lookups by
// extension and by class, and withdrawal of sides and of whole types.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/tests/TextPrinting.h"
#include "platform/testing/TempFolder.h"
#include "tools/foundation/FileTypeRegistry.h"
#include "tools/foundation/OrvTools.h"

namespace {

// Takes the code apart from its highest byte down, the order in which the characters are written:
// 'ZIP ' is 0x5A495020 and becomes "ZIP ", with its final space.
std::string classText(UINT c) {
    return {char(c >> 24), char((c >> 16) & 0xFF), char((c >> 8) & 0xFF), char(c & 0xFF)};
}

// Fills the fields directly and applies none of the registration rules, so extensions and
// description stay as written until fileRegisterFile changes them. By default the type has a
// loader and no saver; the properties are not matched to that and must be passed to suit.
CFileExt makeType(const char16_t* description, const char16_t* extensions, UINT fileClass, UINT properties,
                  UINT loader = FILEIO_SYSTEM, UINT saver = FILEIO_UNKNOWN) {
    CFileExt type;
    type.m_description = description;
    type.m_extensions = extensions;
    type.m_class = fileClass;
    type.m_properties = properties;
    type.m_loader = loader;
    type.m_saver = saver;
    return type;
}

// Turns the array into standard strings so that whole lists can be compared at once and sorted
// where the order of types is not part of the test.
std::vector<std::u16string> units(const CStringArray& array) {
    std::vector<std::u16string> out;
    for (INT_PTR i = 0; i < array.GetSize(); ++i) out.push_back(array[i].Units());
    return out;
}

// Each test starts from the registry as a process finds it (empty) and leaves it as the
// library's start leaves it (the built-in types).
class FileTypeRegistryTest : public ::testing::Test {
protected:
    // The registry is one global object shared by the tests, so types left by an earlier one would
    // alter counts and lookups here.
    void SetUp() override { gRegisteredFiles.RemoveAll(); }
    void TearDown() override {
        // Clearing has to come first, because LoadBuiltInTypes does nothing while types are
        // registered and would leave the test's own types in place.
        gRegisteredFiles.RemoveAll();
        gRegisteredFiles.LoadBuiltInTypes();
    }
};

}  // namespace

TEST_F(FileTypeRegistryTest, BuiltInTypesAreRegisteredWithTheirPrefixAndDerivedLoaderAndSaver) {
    // Loader and saver follow from the two lowest property bits: 1 goes with a loader and 2 with a
    // saver. 0x1001 therefore gives a loader alone, while 0x100B, whose last digit is 1011 in
    // binary, gives both.
    struct Row { UINT fileClass; const char16_t* description; const char16_t* extensions; UINT properties; UINT loader; UINT saver; };
    const UINT O = FILEIO_SYSTEM, U = FILEIO_UNKNOWN;
    const Row rows[] = {
        {'RLA ', u"RLA - Rla files", u".rla|.rpf", 0x1001, O, U},
        {'RAWS', u"CRW - RAW image files (Canon, Kodak, Minolta, Leica...)",
         u".crw|.sr2|.cr2|.bay|.nef|.mrw|.orf|.raf|.dcr|.kdc|.kqp|.k25|.srf|.ptx|.pef|.x3f|.dng|.arw|.erf", 0x1001, O, U},
        {'ZFIL', u"ORV - Z-Buffer files", u".orv", 0x100B, O, O},
        {'AVI ', u"AVI - Avi files", u".avi", 0x10113, O, O},
        {'ZPIC', u"ZPIC - Zpic softimage files", u".zpic", 0x1041, O, U},
        {'PIC ', u"PIC - Pic softimage files", u".pic", 0x1001, O, U},
        {'IFF ', u"IFF - Iff files", u".iff", 0x1011, O, U},
        {'PHOT', u"PSD - Photoshop files", u".psd|.pdd", 0x1011, O, U},
        {'CURS', u"CUR - Cursor files", u".cur|.ani", 0x1011, O, U},
        {'HDR ', u"HDR - HDR files", u".hdr", 0x1001, O, U},
        {'3MAX', u"MAX - 3ds Max files (Dynamic Data Format Exchange)", u".max", 0x4013, O, O},
        {'MAYA', u"MB - Maya files (Dynamic Data Format Exchange)", u".mb|.ma", 0x4013, O, O},
        {'AIWV', u"WAV - Windows audio files", u".wav", 0x8011, O, U},
        {'AIWM', u"WMA - Windows Media audio files", u".wma", 0x8011, O, U},
        {'AIMG', u"MP3 - MPEG Audio files", u".mp3|.mp2|.mpa", 0x8011, O, U},
        {'AIMC', u"AIF - Macintosh audio files", u".aif|.aifc|.aiff", 0x8011, O, U},
        {'AIUX', u"AU - Unix audio files", u".au", 0x8011, O, U},
        {'MIDI', u"MID - Midi files", u".mid|.rmi|.midi", 0x8011, O, U},
        {'FLAS', u"SWF - Flash files", u".swf", 0x23011, O, U},
        {'IHTM', u"HTM - Html files", u".htm|.html|.htx|.asp|.alx|.stm|.shtml|.aspx", 0x21011, O, U},
        {'MOV ', u"MOV - QuickTime files", u".mov", 0x10001, O, U},
        {'ZIP ', u"ZIP - Zip files", u".zip", 0x40003, O, O},
    };
    gRegisteredFiles.LoadBuiltInTypes();
    // The table has 22 rows with different classes, so this count together with the lookups below
    // rules out both a missing and an extra type.
    EXPECT_EQ(gRegisteredFiles.GetCount(), 22u);
    for (const Row& row : rows) {
        CFileExt type;
        ASSERT_TRUE(fileGetExtensionInfo(row.fileClass, type)) << classText(row.fileClass);
        EXPECT_EQ(type.GetDescription(), CString(row.description)) << classText(row.fileClass);
        EXPECT_EQ(type.GetExtension(), CString(row.extensions)) << classText(row.fileClass);
        EXPECT_EQ(type.GetClass(), row.fileClass);
        EXPECT_EQ(type.GetProperties(), row.properties) << classText(row.fileClass);
        EXPECT_EQ(type.GetLoader(), row.loader) << classText(row.fileClass);
        EXPECT_EQ(type.GetSaver(), row.saver) << classText(row.fileClass);
        EXPECT_EQ(type.m_callback, nullptr);
    }

    // Loading again while types are registered changes nothing.
    CFileExt before;
    fileGetExtensionInfo('3MAX', before);
    gRegisteredFiles.LoadBuiltInTypes();
    CFileExt after;
    fileGetExtensionInfo('3MAX', after);
    EXPECT_EQ(after.GetDescription(), before.GetDescription());
}

TEST_F(FileTypeRegistryTest, TheLibraryStartRegistersTheBuiltInTypes) {
    // The start is counted, and this test needs its own call to be the first one. SetUp has
    // emptied the registry, so the 22 types found afterwards can only come from InitOrvTools.
    ASSERT_EQ(OrvToolsStartCount(), 0);
    InitOrvTools(0);
    EXPECT_EQ(gRegisteredFiles.GetCount(), 22u);
    EXPECT_EQ(fileGetClass(u"/scenes/a.max"), UINT('3MAX'));
    CloseOrvTools(0);
}

TEST_F(FileTypeRegistryTest, TheFirstRegistrationIntoAnEmptyRegistryBringsTheBuiltInTypes) {
    CFileExt type = makeType(u"Targa files", u".tga", 'TGA ', 0x1003);
    fileRegisterFile(type);
    // The 22 built-in types and the one just registered make 23.
    EXPECT_EQ(gRegisteredFiles.GetCount(), 23u);
    EXPECT_EQ(fileGetClass(u"x.zip"), UINT('ZIP '));
    EXPECT_EQ(fileGetClass(u"x.tga"), UINT('TGA '));

    // Withdrawing everything and registering again brings them back once more.
    CFileExt copy;
    // GetNext returns the class at pos and moves pos on, so the entry just read can be removed
    // without losing the place. That is why the loop has no step of its own; 0xFFFFFFFF marks the
    // end.
    for (UINT pos = gRegisteredFiles.GetFirst(); pos != 0xFFFFFFFF;) {
        const UINT fileClass = gRegisteredFiles.GetNext(pos, copy);
        gRegisteredFiles.RemoveClass(fileClass);
    }
    ASSERT_EQ(gRegisteredFiles.GetCount(), 0u);
    // A lookup does not bring the built-in types back into an empty registry; only a registration
    // does, as the lines below show.
    EXPECT_EQ(fileGetClass(u"x.zip"), 0u);
    CFileExt again = makeType(u"Png files", u".png", 'PNG ', 0x1003);
    fileRegisterFile(again);
    EXPECT_EQ(gRegisteredFiles.GetCount(), 23u);
    EXPECT_EQ(fileGetClass(u"x.zip"), UINT('ZIP '));
}

TEST_F(FileTypeRegistryTest, RegistrationLowersAndReordersTheExtensionsAndPrefixesTheDescription) {
    struct Case { const char16_t* extensions; const char16_t* stored; const char16_t* description; const char16_t* main; };
    // The chosen entry moves to the front and the others keep their order: ".vda|.tga" becomes
    // ".tga|.vda". The prefix is then taken from the new first entry in capitals, here "TGA - ",
    // so the reordering has to happen before the description is built.
    const Case cases[] = {
        {u".JPEG|.JPG|.JPE", u".jpg|.jpeg|.jpe", u"JPG - Some files", u".jpg"},
        {u".vda|.tga", u".tga|.vda", u"TGA - Some files", u".tga"},
        {u".mpg|.mpeg|.mpe", u".mpeg|.mpg|.mpe", u"MPEG - Some files", u".mpeg"},
        {u".png", u".png", u"PNG - Some files", u".png"},
        // Only the first preferred entry moves.
        {u".a|.jpg|.tga", u".jpg|.a|.tga", u"JPG - Some files", u".jpg"},
        {u".TGA|.Jpg", u".tga|.jpg", u"TGA - Some files", u".tga"},
        // Every dot of the first extension leaves the prefix.
        {u".tar.gz|.tgz", u".tar.gz|.tgz", u"TARGZ - Some files", u".tar.gz"},
    };
    // Adding one to the code changes its last character, so the rows run from 'T001' to 'T007' and
    // none of them meets a built-in class.
    UINT fileClass = 'T000';
    for (const Case& c : cases) {
        CFileExt type = makeType(u"Some files", c.extensions, ++fileClass, 0x1001);
        fileRegisterFile(type);
        // The caller's own object is changed as well as the stored copy, so both are compared.
        EXPECT_EQ(type.GetExtension(), CString(c.stored)) << Utf8Of(c.extensions);
        EXPECT_EQ(type.GetDescription(), CString(c.description)) << Utf8Of(c.extensions);
        CFileExt stored;
        ASSERT_TRUE(fileGetExtensionInfo(fileClass, stored));
        EXPECT_EQ(stored.GetExtension(), CString(c.stored));
        EXPECT_EQ(fileGetMainExtension(fileClass), CString(c.main)) << Utf8Of(c.extensions);
        // Removing the class keeps the rows apart, since several of them share extensions such as
        // .jpg and .tga.
        gRegisteredFiles.RemoveClass(fileClass);
    }
}

TEST_F(FileTypeRegistryTest, RegisteringTheSameObjectTwicePrefixesItsDescriptionTwice) {
    CFileExt type = makeType(u"JPEG files", u".JPEG|.JPG|.JPE", 'JPEG', 0x1003);
    fileRegisterFile(type);
    // After the first call the object already reads "JPG - JPEG files", and the second call puts
    // the prefix before that text. Code that registers a type again should therefore start from a
    // fresh description. The class is replaced and not added, so the count stays at 22 + 1.
    fileRegisterFile(type);
    CFileExt stored;
    ASSERT_TRUE(fileGetExtensionInfo('JPEG', stored));
    EXPECT_EQ(stored.GetDescription(), CString(u"JPG - JPG - JPEG files"));
    EXPECT_EQ(gRegisteredFiles.GetCount(), 23u);
}

TEST_F(FileTypeRegistryTest, ASavable3DTypeGainsTheSaveOptionsBit) {
    struct Case { UINT properties; UINT stored; };
    // The bit 0x80 is added only when 0x4000 and 0x2 are both set: 0x4003 becomes 0x4083, while
    // 0x4001 lacks the second and 0x1003 the first. Another kind bit beside 0x4000 does not
    // matter, as 0x5002 shows.
    const Case cases[] = {{0x4003, 0x4083}, {0x4002, 0x4082}, {0x4001, 0x4001}, {0x1003, 0x1003}, {0x5002, 0x5082}};
    UINT fileClass = 'D000';
    for (const Case& c : cases) {
        CFileExt type = makeType(u"Scenes", u".scn", ++fileClass, c.properties);
        fileRegisterFile(type);
        EXPECT_EQ(fileGetProperties(fileClass), c.stored) << std::hex << c.properties;
        gRegisteredFiles.RemoveClass(fileClass);
    }
    // The built-in types do not pass through that rule.
    EXPECT_EQ(fileGetProperties(UINT('3MAX')), 0x4013u);
}

TEST_F(FileTypeRegistryTest, ARegistrationAgainInheritsTheSideItLeavesUnknown) {
    gRegisteredFiles.LoadBuiltInTypes();
    CFileExt reader = makeType(u"Tiff files", u".tif|.tiff", 'TIFF', 0x1011, FILEIO_SYSTEM, FILEIO_UNKNOWN);
    fileRegisterFile(reader);

    // Only a writer this time, one extension in common: the reader stays.
    CFileExt writer = makeType(u"Tiff files", u".tiff", 'TIFF', 0x1002, FILEIO_UNKNOWN, FILEIO_PLUGIN);
    fileRegisterFile(writer);
    CFileExt stored;
    ASSERT_TRUE(fileGetExtensionInfo('TIFF', stored));
    EXPECT_EQ(stored.GetLoader(), FILEIO_SYSTEM);
    EXPECT_EQ(stored.GetSaver(), FILEIO_PLUGIN);
    // The writer's 0x1002 joined with the earlier 0x1011 gives 0x1013. The extensions are not
    // joined in the same way: the stored list is the one registered last.
    EXPECT_EQ(stored.GetProperties(), 0x1013u);
    EXPECT_EQ(stored.GetExtension(), CString(u".tiff"));
    EXPECT_EQ(writer.GetLoader(), FILEIO_SYSTEM);   // the caller's object is the registered form

    // A new loader replaces the old one, and only the new properties count.
    CFileExt plugin = makeType(u"Tiff files", u".tif", 'TIFF', 0x1001, FILEIO_PLUGIN, FILEIO_PLUGIN);
    fileRegisterFile(plugin);
    ASSERT_TRUE(fileGetExtensionInfo('TIFF', stored));
    EXPECT_EQ(stored.GetLoader(), FILEIO_PLUGIN);
    // Both sides are named this time, so nothing is inherited. The earlier 0x1013 gives way to
    // 0x1001, even though a saver id is present.
    EXPECT_EQ(stored.GetProperties(), 0x1001u);

    // No extension in common with any earlier registration of the class: nothing inherited.
    CFileExt other = makeType(u"Tiff files", u".tf8", 'TIFF', 0x1002, FILEIO_UNKNOWN, FILEIO_SYSTEM);
    // The same class is not enough to inherit: .tf8 was never registered for it, so the loader
    // stays unknown and the properties are those given.
    fileRegisterFile(other);
    ASSERT_TRUE(fileGetExtensionInfo('TIFF', stored));
    EXPECT_EQ(stored.GetLoader(), FILEIO_UNKNOWN);
    EXPECT_EQ(stored.GetProperties(), 0x1002u);
}

TEST_F(FileTypeRegistryTest, LookupsByPathTakeTheLastComponentsExtensionInAnyCase) {
    gRegisteredFiles.LoadBuiltInTypes();
    struct Case { const char16_t* path; UINT fileClass; UINT loader; UINT saver; };
    const UINT O = FILEIO_SYSTEM, U = FILEIO_UNKNOWN;
    // A class of 0 with both sides unknown is the answer for no match. Both "/" and "\" end a
    // folder name, and only the text from the last dot counts, so "archive.zip.bak" is looked up
    // as .bak and not as .zip.
    const Case cases[] = {
        {u"/scenes/Tower.MAX", '3MAX', O, O},
        {u"song.Mp2", 'AIMG', O, U},
        {u"C:\\pics\\old.PSD", 'PHOT', O, U},     // written on Windows
        {u".zip", 'ZIP ', O, O},                   // the extension alone
        {u"/a.max/readme", 0, U, U},               // the dot is in a folder
        {u"/a.max\\readme", 0, U, U},
        {u"/data/archive.zip.bak", 0, U, U},
        {u"/data/noextension", 0, U, U},
        {u"/data/trailing.", 0, U, U},
        {u"", 0, U, U},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fileGetClass(c.path), c.fileClass) << Utf8Of(c.path);
        EXPECT_EQ(fileGetLoader(c.path), c.loader) << Utf8Of(c.path);
        EXPECT_EQ(fileGetSaver(c.path), c.saver) << Utf8Of(c.path);
    }

    CFileExt type;
    EXPECT_TRUE(fileGetFileExt(u".HTML", type));
    EXPECT_EQ(type.GetClass(), UINT('IHTM'));
    // The field is filled on purpose, to show that a failed fileGetFileExt resets the object
    // instead of leaving old values. fileGetExtensionInfo behaves differently and leaves its
    // argument alone when the class is unknown.
    type.m_description = u"left over";
    EXPECT_FALSE(fileGetFileExt(u".xyz", type));
    EXPECT_TRUE(type.GetDescription().IsEmpty());
    EXPECT_EQ(type.GetLoader(), FILEIO_UNKNOWN);
    EXPECT_EQ(type.GetClass(), 0u);

    // .ma belongs to the type whose list is ".mb|.ma", so its main extension is .mb and not the
    // one in the path. When no type matches, the text comes back unchanged, so a caller cannot
    // take the result for an extension without checking.
    EXPECT_EQ(fileGetMainExtension(u"/a/scene.MA"), CString(u".mb"));
    EXPECT_EQ(fileGetMainExtension(u"C:\\a\\readme.xyz"), CString(u"C:\\a\\readme.xyz"));
}

TEST_F(FileTypeRegistryTest, PropertiesByPathIgnoreFolders) {
    gRegisteredFiles.LoadBuiltInTypes();
    testing_support::TempFolder folder;
    const CString named(FromUtf8(folder.Join("looks.max")));
    // The folder has to exist, because its path carries no trailing slash and only the disk can
    // tell that it is no file. In contrast, /x/scene.max below is judged by its name without
    // needing to exist.
    ASSERT_EQ(::mkdir(ToUtf8(named).c_str(), 0700), 0);

    EXPECT_EQ(fileGetProperties(u"/x/scene.max"), 0x4013u);
    // The kind is what remains of the properties without their lowest twelve bits: 0x10113 gives
    // 0x10000, and 0x23011 gives 0x23000, so a type can carry more than one kind bit.
    EXPECT_EQ(fileGetKindOf(u"/x/clip.AVI"), 0x10000u);
    EXPECT_EQ(fileGetKindOf(u"/x/movie.swf"), 0x23000u);
    EXPECT_EQ(fileGetProperties(u"/x/scene.max/"), 0u);
    EXPECT_EQ(fileGetProperties(named), 0u);
    EXPECT_EQ(fileGetProperties(u"/x/unknown.qqq"), 0u);
    EXPECT_EQ(fileGetProperties(UINT('ZIP ')), 0x40003u);
    EXPECT_EQ(fileGetKindOf(UINT('ZIP ')), 0x40000u);
    EXPECT_EQ(fileGetProperties(UINT('NONE')), 0u);

    CFileExt untouched = makeType(u"mine", u".m", 'MINE', 7);
    EXPECT_FALSE(fileGetExtensionInfo('NONE', untouched));
    EXPECT_EQ(untouched.GetDescription(), CString(u"mine"));
}

TEST_F(FileTypeRegistryTest, ASharedExtensionResolvesToTheClassRegisteredFirst) {
    CFileExt first = makeType(u"Tiff files", u".tif|.tiff", 'TIF1', 0x1001);
    CFileExt second = makeType(u"Other tiff files", u".tif", 'TIF2', 0x1001, FILEIO_PLUGIN);
    fileRegisterFile(first);
    fileRegisterFile(second);
    EXPECT_EQ(fileGetClass(u"a.TIF"), UINT('TIF1'));
    CFileExt type;
    // The second argument counts the classes of an extension from 0 in the order of registration.
    // Here 1 finds TIF2, while 2 lies past the end and -1 before the start, and both are refused.
    EXPECT_TRUE(gRegisteredFiles.FindByExtension(u".TIF", 1, type));
    EXPECT_EQ(type.GetClass(), UINT('TIF2'));
    EXPECT_FALSE(gRegisteredFiles.FindByExtension(u".tif", 2, type));
    EXPECT_FALSE(gRegisteredFiles.FindByExtension(u".tif", -1, type));
}

TEST_F(FileTypeRegistryTest, WithdrawingATypeKeepsTheOtherTypesOfItsExtensions) {
    CFileExt first = makeType(u"Tiff files", u".tif|.tiff", 'TIF1', 0x1001);
    CFileExt second = makeType(u"Other tiff files", u".tif", 'TIF2', 0x1001, FILEIO_PLUGIN);
    fileRegisterFile(first);
    fileRegisterFile(second);

    // The extension resolves to the class registered first, TIF1, and 3 names both sides, so the
    // whole type goes. TIF2 then moves up as the answer for .tif, and the count falls from 24 to
    // 23.
    fileUnregisterFile(u".tif", 3);
    CFileExt type;
    EXPECT_FALSE(fileGetExtensionInfo('TIF1', type));
    EXPECT_EQ(fileGetClass(u"a.tif"), UINT('TIF2'));
    EXPECT_EQ(fileGetLoader(u"a.tif"), FILEIO_PLUGIN);
    // An extension that no other type had goes with the type.
    EXPECT_EQ(fileGetClass(u"a.tiff"), 0u);
    // The entry for the extension is gone too, not merely left with an empty list of classes.
    EXPECT_EQ(gRegisteredFiles.FindClasses(u".tiff"), nullptr);
    EXPECT_EQ(gRegisteredFiles.GetCount(), 23u);

    // Nothing registered for the text: nothing happens.
    fileUnregisterFile(u"/x/none.qqq", 3);
    EXPECT_EQ(gRegisteredFiles.GetCount(), 23u);
}

TEST_F(FileTypeRegistryTest, WithdrawingATypeAlsoClearsExtensionsOfItsEarlierRegistrations) {
    CFileExt early = makeType(u"Old", u".aaa", 'OLDC', 0x1001);
    fileRegisterFile(early);
    CFileExt later = makeType(u"Old", u".bbb", 'OLDC', 0x1001);
    fileRegisterFile(later);
    CFileExt other = makeType(u"Other", u".aaa", 'OTHR', 0x1001);
    fileRegisterFile(other);
    // The later registration lists only .bbb, yet .aaa still leads to OLDC, because lookups by
    // extension keep the links of earlier registrations. This is the state that the withdrawal has
    // to clear.
    ASSERT_EQ(fileGetClass(u"x.aaa"), UINT('OLDC'));

    fileUnregisterFile(u"x.bbb", 3);
    // A withdrawal that followed only the current list would clear .bbb and leave .aaa pointing at
    // a class that no longer exists, ahead of OTHR.
    EXPECT_EQ(fileGetClass(u"x.aaa"), UINT('OTHR'));
    EXPECT_EQ(fileGetClass(u"x.bbb"), 0u);
}

TEST_F(FileTypeRegistryTest, WithdrawingOneSideClearsItsIdAndBits) {
    struct Case { UINT sides; UINT properties; UINT loader; UINT saver; };
    // Each side owns two bits: withdrawing side 1 clears 0x5, so 0x101F becomes 0x101A, and side 2
    // clears 0xA, which leaves 0x1015. The value 5 has only bit 1 in common with the side bits and
    // so acts like 1.
    const Case cases[] = {
        {1, 0x101A, FILEIO_UNKNOWN, FILEIO_SYSTEM},
        {2, 0x1015, FILEIO_SYSTEM, FILEIO_UNKNOWN},
        {5, 0x101A, FILEIO_UNKNOWN, FILEIO_SYSTEM},   // only the two side bits count
        {0, 0x101F, FILEIO_SYSTEM, FILEIO_SYSTEM},    // no side: nothing changes
    };
    for (const Case& c : cases) {
        // Starts the row without the class, so the sides withdrawn in the row before cannot
        // influence it. On the first pass there is nothing to remove.
        gRegisteredFiles.RemoveClass('SIDE');
        CFileExt type = makeType(u"Sides", u".sid", 'SIDE', 0x101F, FILEIO_SYSTEM, FILEIO_SYSTEM);
        fileRegisterFile(type);

        fileUnregisterFile(u"/x/y.SID", c.sides);
        CFileExt stored;
        ASSERT_TRUE(fileGetExtensionInfo('SIDE', stored)) << c.sides;
        EXPECT_EQ(stored.GetProperties(), c.properties) << c.sides;
        EXPECT_EQ(fileGetLoader(u"x.sid"), c.loader) << c.sides;
        EXPECT_EQ(fileGetSaver(u"x.sid"), c.saver) << c.sides;
        EXPECT_EQ(fileGetClass(u"x.sid"), UINT('SIDE')) << c.sides;
    }

    // The built-in 3D type read by nobody any more.
    fileUnregisterFile(u".max", 1);
    EXPECT_EQ(fileGetLoader(u"x.max"), FILEIO_UNKNOWN);
    // 0x4013 loses its bit 1 and becomes 0x4012; bit 4 was not set. The type stays registered,
    // because its saver is still there.
    EXPECT_EQ(fileGetProperties(UINT('3MAX')), 0x4012u);
    EXPECT_EQ(fileGetSaver(u"x.max"), FILEIO_SYSTEM);
}

TEST_F(FileTypeRegistryTest, ExtensionArraysByClass) {
    gRegisteredFiles.LoadBuiltInTypes();
    CStringArray extensions;
    // The last argument asks for the form with a star, "*.crw" instead of ".crw". The result is
    // the number of extensions, in the order of the stored list.
    ASSERT_EQ(fileGetExtensionArray('RAWS', extensions, 1), 19);
    EXPECT_EQ(extensions[0], CString(u"*.crw"));
    EXPECT_EQ(extensions[18], CString(u"*.erf"));

    // The array still holds the 19 entries from the call above, so a result of 3 shows that it is
    // refilled and not extended. An unknown class also empties it.
    EXPECT_EQ(fileGetExtensionArray('AIMC', extensions, 0), 3);
    EXPECT_EQ(units(extensions), (std::vector<std::u16string>{u".aif", u".aifc", u".aiff"}));

    EXPECT_EQ(fileGetExtensionArray('NONE', extensions, 1), 0);
    EXPECT_EQ(extensions.GetSize(), 0);
    EXPECT_EQ(fileGetMainExtension(UINT('NONE')), CString());
}

TEST_F(FileTypeRegistryTest, ExtensionArraysByPropertyAppendForEveryMatchingType) {
    gRegisteredFiles.LoadBuiltInTypes();
    CStringArray extensions;
    extensions.Add(u"kept");
    // Six types match and give one entry each, their first extension, because the last argument is
    // 1. In that form no star is added, although the third argument asks for one. The result is
    // the size of the whole array, 6 + 1 with the entry that was already there.
    ASSERT_EQ(fileGetExtensionArrayByProperty(0x8000, extensions, 1, 1), 7);
    EXPECT_EQ(extensions[0], CString(u"kept"));
    std::vector<std::u16string> found = units(extensions);
    found.erase(found.begin());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::u16string>{u".aif", u".au", u".mid", u".mp3", u".wav", u".wma"}));

    extensions.RemoveAll();
    // All the bits asked for must be present. If one were enough, 0x40003 would also match the
    // other types through its loader bit, instead of .zip alone.
    ASSERT_EQ(fileGetExtensionArrayByProperty(0x40003, extensions, 1, 0), 1);
    EXPECT_EQ(extensions[0], CString(u"*.zip"));
    extensions.RemoveAll();
    // With the last argument 0 a type gives its whole list, so two matching types yield three
    // extensions: .max from one, .mb and .ma from the other.
    ASSERT_EQ(fileGetExtensionArrayByProperty(FILEKIND_3D, extensions, 0, 0), 3);
    found = units(extensions);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::u16string>{u".ma", u".max", u".mb"}));
}

TEST_F(FileTypeRegistryTest, RegisteredFilesComeSortedByDescriptionIgnoringCase) {
    // The odd starting value shows that the count is written even when the registry is empty and
    // the result is null. Freeing that null result is allowed, so a caller needs no test before
    // it.
    UINT count = 99;
    EXPECT_EQ(fileGetRegisteredFiles(count), nullptr);
    EXPECT_EQ(count, 0u);
    fileFreeRegisteredFiles(nullptr);

    CFileExt lower = makeType(u"abc files", u".aa1", 'LOWR', 0x1001);
    fileRegisterFile(lower);
    CFileExt upper = makeType(u"ABD files", u".aa2", 'UPPR', 0x1001);
    fileRegisterFile(upper);
    CFileExt* types = fileGetRegisteredFiles(count);
    ASSERT_NE(types, nullptr);
    ASSERT_EQ(count, 24u);
    // Comparing neighbours is enough to prove the order of the whole array, and starting at 1
    // keeps i - 1 in range.
    for (UINT i = 1; i < count; ++i)
        EXPECT_LE(types[i - 1].GetDescription().CompareNoCase(types[i].GetDescription()), 0) << i;
    // "AA1 - abc files" then "AA2 - ABD files" lead, before "AI..." and "AU...".
    EXPECT_EQ(types[0].GetClass(), UINT('LOWR'));
    EXPECT_EQ(types[1].GetClass(), UINT('UPPR'));
    // The array belongs to the caller and goes back through this function, so the entries must not
    // be used after it.
    fileFreeRegisteredFiles(types);
}

TEST_F(FileTypeRegistryTest, AnEmptyPieceOfAListNamesNoExtension) {
    // The list starts with an empty piece, which registration keeps as it is. The prefix comes
    // from that first piece, so nothing stands before " - ".
    CFileExt type = makeType(u"Odd files", u"|.odd", 'ODDF', 0x1001);
    fileRegisterFile(type);
    EXPECT_EQ(type.GetExtension(), CString(u"|.odd"));
    EXPECT_EQ(type.GetDescription(), CString(u" - Odd files"));
    // A name without a dot has an empty extension, so it would find this type if the empty piece
    // had been entered as one. The array below leaves the piece out as well and holds 1 entry, not
    // 2.
    EXPECT_EQ(fileGetClass(u"/data/README"), 0u);
    EXPECT_EQ(fileGetClass(u"/data/x.odd"), UINT('ODDF'));
    CStringArray extensions;
    EXPECT_EQ(fileGetExtensionArray('ODDF', extensions, 1), 1);
    EXPECT_EQ(extensions[0], CString(u"*.odd"));
}
