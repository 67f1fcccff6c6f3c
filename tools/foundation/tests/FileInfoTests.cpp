// CFileInfo parsing, numbered names, folder relations, relative and absolute paths, links,
// file dates and the stack of current folders.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <string>

#include "platform/core/Exceptions.h"
#include "platform/core/tests/TextPrinting.h"
#include "tools/foundation/DirectoryStack.h"
#include "tools/foundation/FileDates.h"
#include "tools/foundation/FileInfo.h"
#include "tools/foundation/FileTypeRegistry.h"
#include "tools/foundation/Shortcut.h"
#include "tools/foundation/tests/PathTestSupport.h"

namespace {

using namespace path_tests;

// Class 0 means that no class is given, which leaves it to the extension and the registry. Tests
// that need a given class call Init themselves.
CFileInfo parse(const CString& path, _FILEINFO_TYPE type = FILEINFO_DEFAULT) {
    CFileInfo info;
    info.Init(CFileNameSpec(path, 0), type);
    return info;
}

// The expected pieces of one path. path includes the root and ends with its separator, and
// extension includes the dot, so in these cases path + name + extension gives complete again.
struct Parts {
    const char16_t* complete;
    const char16_t* root;
    const char16_t* path;
    const char16_t* name;
    const char16_t* extension;
    bool folder;
};

// The label names the failing case, because these checks run in a loop over a table.
void expectParts(const CFileInfo& info, const Parts& want, const std::string& label) {
    EXPECT_EQ(info.GetCompleteName(), CString(want.complete)) << label;
    EXPECT_EQ(info.GetRoot(), CString(want.root)) << label;
    EXPECT_EQ(info.GetPath(), CString(want.path)) << label;
    EXPECT_EQ(info.GetNameWithoutExt(), CString(want.name)) << label;
    EXPECT_EQ(info.GetExtension(), CString(want.extension)) << label;
    EXPECT_EQ(info.IsDirectory() != 0, want.folder) << label;
}

TEST(FileInfo, ParsesPathText) {
    // The extension starts at the last dot of the last component, so "/a.b/c" has none and
    // ".profile" is all extension. Both slash and backslash separate folders, but only a leading
    // slash counts as a root, so "C:\" leaves the root empty. A trailing separator makes a folder
    // unless the type says file.
    struct Case { const char16_t* given; _FILEINFO_TYPE type; Parts parts; };
    const Case cases[] = {
        {u"/scenes/car.max", FILEINFO_DEFAULT, {u"/scenes/car.max", u"/", u"/scenes/", u"car", u".max", false}},
        {u"car.max", FILEINFO_DEFAULT, {u"car.max", u"", u"", u"car", u".max", false}},
        {u"/a.b/c", FILEINFO_DEFAULT, {u"/a.b/c", u"/", u"/a.b/", u"c", u"", false}},
        {u"/x/archive.tar.gz", FILEINFO_DEFAULT, {u"/x/archive.tar.gz", u"/", u"/x/", u"archive.tar", u".gz", false}},
        {u"/x/.profile", FILEINFO_DEFAULT, {u"/x/.profile", u"/", u"/x/", u"", u".profile", false}},
        {u"/scenes/", FILEINFO_DEFAULT, {u"/scenes/", u"/", u"/scenes/", u"", u"", true}},
        {u"/", FILEINFO_DEFAULT, {u"/", u"/", u"/", u"", u"", true}},
        {u"", FILEINFO_DEFAULT, {u"", u"", u"", u"", u"", false}},
        {u"no/such/maps/a.jpg", FILEINFO_DEFAULT, {u"no/such/maps/a.jpg", u"", u"no/such/maps/", u"a", u".jpg", false}},
        {u"C:\\scenes\\car.max", FILEINFO_DEFAULT, {u"C:\\scenes\\car.max", u"", u"C:\\scenes\\", u"car", u".max", false}},
        {u"a.b\\c", FILEINFO_DEFAULT, {u"a.b\\c", u"", u"a.b\\", u"c", u"", false}},
        // Without a disk test: a file, or a folder, because the caller says so.
        {u"/no/such/folder/", FILEINFO_FILE, {u"/no/such/folder/", u"/", u"/no/such/folder/", u"", u"", false}},
        {u"maps", FILEINFO_DIRECTORY, {u"maps/", u"", u"maps/", u"", u"", true}},
        {u"maps/a.jpg", FILEINFO_DIRECTORY, {u"maps/a.jpg/", u"", u"maps/a.jpg/", u"", u"", true}},
    };
    for (const Case& c : cases)
        expectParts(parse(c.given, c.type), c.parts, Utf8Of(c.given));
}

TEST(FileInfo, UnregisteredTypeKeepsTheGivenClassAndUnknownIds) {
    CFileInfo info;
    // A constant such as 'TEST' packs four characters into an int. The checks below cast it to
    // UINT so that both sides compare as unsigned.
    info.Init(CFileNameSpec(u"/a/b.xyz9", 'TEST'), FILEINFO_DEFAULT);
    EXPECT_EQ(info.GetClass(), UINT('TEST'));
    // With no registered type to copy from, loader and saver read 'UNKN', while the properties are
    // 0 and the callback is null.
    EXPECT_EQ(info.GetLoader(), UINT('UNKN'));
    EXPECT_EQ(info.GetSaver(), UINT('UNKN'));
    EXPECT_EQ(info.GetProperties(), 0u);
    EXPECT_EQ(info.GetInitIoCallback(), nullptr);

    // Init again: nothing of the first name stays.
    info.Init(CFileNameSpec(u"c", 0), FILEINFO_DEFAULT);
    // The second name gives neither class nor folder, so anything left from "/a/b.xyz9" would show
    // here.
    EXPECT_EQ(info.GetClass(), 0u);
    EXPECT_EQ(info.GetName(), CString(u"c"));
    EXPECT_TRUE(info.GetPath().IsEmpty());
    EXPECT_TRUE(info.GetRoot().IsEmpty());
}

// The registry holds the built-in types for these tests and is left empty after them.
class WithBuiltInTypes : public ::testing::Test {
protected:
    void SetUp() override {
        // Emptied first as well, so that types registered elsewhere in the process cannot mix with
        // the built-in ones.
        gRegisteredFiles.RemoveAll();
        gRegisteredFiles.LoadBuiltInTypes();
    }
    void TearDown() override { gRegisteredFiles.RemoveAll(); }
};

TEST_F(WithBuiltInTypes, NamesCarryTheClassOfTheirExtension) {
    struct Case { const char16_t* path; UINT given; UINT expected; };
    // The lookup uses the extension of the file name alone: in "/pics.psd/a" the dot belongs to a
    // folder, so the class stays 0. An unregistered extension also leaves 0, and no lookup
    // replaces a class that was given.
    const Case cases[] = {
        {u"/scenes/car.max", 0, '3MAX'},
        {u"/pics/a.PSD", 0, 'PHOT'},          // extensions match without case
        {u"/pics/a.psd", 'TEST', 'TEST'},     // a given class stays
        {u"/pics/a.xyz9", 0, 0},
        {u"/pics.psd/a", 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CFileNameSpec(c.path, c.given).GetClass(), c.expected) << Utf8Of(c.path);

    CFileNameSpec spec(u"/scenes/car.max", 'TEST');
    // Assigning a path drops the class given at construction and looks it up again: 'TEST' gives
    // way to the class registered for .pdd.
    spec = u"/pics/a.pdd";
    EXPECT_EQ(spec.GetClass(), UINT('PHOT'));
    EXPECT_EQ(spec.GetFileName(), CString(u"/pics/a.pdd"));   // the path keeps its case and text
}

TEST_F(WithBuiltInTypes, FileInfoCopiesTheRegisteredType) {
    const CFileInfo scene = parse(u"/scenes/car.max");
    EXPECT_EQ(scene.GetClass(), UINT('3MAX'));
    EXPECT_EQ(scene.GetProperties(), 0x4013u);
    // The kind 0x4000 is one of the bits in the properties 0x4013; the low bits 0x13 are not part
    // of it.
    EXPECT_EQ(scene.GetKindOf(), 0x4000u);
    EXPECT_EQ(scene.GetLoader(), UINT('ORVP'));
    EXPECT_EQ(scene.GetSaver(), UINT('ORVP'));

    // A class given with the name decides the type, whatever the extension.
    CFileInfo zipped;
    // The extension alone would give '3MAX'. The trailing space in 'ZIP ' is part of the constant,
    // which needs four characters.
    zipped.Init(CFileNameSpec(u"/scenes/car.max", 'ZIP '), FILEINFO_DEFAULT);
    EXPECT_EQ(zipped.GetClass(), UINT('ZIP '));
    EXPECT_EQ(zipped.GetKindOf(), 0x40000u);

    // A folder has no type, even with a registered extension.
    const CFileInfo folder = parse(u"/scenes/old.max/");
    EXPECT_TRUE(folder.IsDirectory());
    EXPECT_EQ(folder.GetClass(), 0u);
    EXPECT_EQ(folder.GetLoader(), UINT('UNKN'));
}

TEST_F(WithBuiltInTypes, TypeNamesAreTheRegisteredDescriptions) {
    struct Case { const char16_t* path; const char16_t* name; };
    // The extension is matched without case here too. A folder, an unregistered extension and an
    // empty path give an empty name, not an error.
    const Case cases[] = {
        {u"/scenes/car.MAX", u"MAX - 3ds Max files (Dynamic Data Format Exchange)"},
        {u"song.mp3", u"MP3 - MPEG Audio files"},
        {u"/scenes/", u""},
        {u"/pics/a.xyz9", u""},
        {u"", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShellGetType(c.path), CString(c.name)) << Utf8Of(c.path);
}

class FileInfoDisk : public ::testing::Test {
protected:
    void SetUp() override {
        makeFolder(temp.Join("scenes"));
        makeFolder(temp.Join("scenes/maps"));
        makeFile(temp.Join("scenes/car.max"), "car");
        makeFile(temp.Join("scenes/maps/a.jpg"), "jpg");
        // Taken after the folders exist. Resolved paths are compared with this spelling, which can
        // differ from temp.Path() when a link lies on the way to the temporary folder.
        real = realFolder(temp.Path());
    }
    // at() spells a path as the test passes it in, realAt() as it comes back once resolved. Mixing
    // them up would fail wherever the two spellings differ.
    CString at(const std::string& name) const { return textOf(temp.Join(name)); }
    CString realAt(const std::string& name) const { return textOf(real + "/" + name); }

    testing_support::TempFolder temp;
    std::string real;
};

// The text alone looks like a file without an extension; the disk decides. Once it is known to be
// a folder, the separator is added and the name is left empty.
TEST_F(FileInfoDisk, ExistingFolderWithoutSeparatorIsAFolder) {
    const CFileInfo info = parse(at("scenes"));
    EXPECT_TRUE(info.IsDirectory());
    EXPECT_EQ(info.GetCompleteName(), at("scenes/"));
    EXPECT_EQ(info.GetPath(), at("scenes/"));
    EXPECT_TRUE(info.GetName().IsEmpty());
    EXPECT_TRUE(info.GetExtension().IsEmpty());
}

TEST_F(FileInfoDisk, RelativeFolderIsResolvedUnlessKept) {
    // The relative names below are looked up from scenes, where maps/ exists and gone/ does not.
    const CurrentFolder inside(temp.Join("scenes"));
    const CString before = textOf(currentFolder());

    const CFileInfo resolved = parse(u"maps/a.jpg");
    EXPECT_EQ(resolved.GetPath(), realAt("scenes/maps/"));
    // For a file only the folder part becomes absolute; the complete name stays as given. For the
    // folder further down, the complete name becomes absolute as well.
    EXPECT_EQ(resolved.GetCompleteName(), CString(u"maps/a.jpg"));
    EXPECT_EQ(resolved.GetName(), CString(u"a.jpg"));

    // The flag keeps the relative folder even though it exists and could be resolved.
    const CFileInfo kept = parse(u"maps/a.jpg", FILEINFO_KEEP_RELATIVE);
    EXPECT_EQ(kept.GetPath(), CString(u"maps/"));

    const CFileInfo folder = parse(u"maps/");
    EXPECT_TRUE(folder.IsDirectory());
    EXPECT_EQ(folder.GetCompleteName(), realAt("scenes/maps/"));

    // A folder that does not exist cannot be resolved, so its text stays as it was.
    EXPECT_EQ(parse(u"gone/a.jpg").GetPath(), CString(u"gone/"));
    // A bare name is a file, even where a folder of that name exists.
    const CFileInfo bare = parse(u"maps");
    EXPECT_FALSE(bare.IsDirectory());
    EXPECT_EQ(bare.GetName(), CString(u"maps"));
    EXPECT_TRUE(bare.GetPath().IsEmpty());

    EXPECT_EQ(textOf(currentFolder()), before);   // parsing never moves the process
}

TEST(FileInfo, WalksUpAndDownFolders) {
    struct Case { const char16_t* given; _FILEINFO_TYPE type; const char16_t* top; const char16_t* parent; const char16_t* withoutRoot; };
    // The top directory is the last folder of the path, and the parent is the path without it; a
    // file name plays no part in either. A run of separators counts as one when stepping up, yet
    // the rest keeps its text: "/a//b//" has the parent "/a//". The relative folders are parsed
    // with FILEINFO_KEEP_RELATIVE so that a folder of that name on disk cannot change the result.
    const Case cases[] = {
        {u"/a/b/", FILEINFO_DEFAULT, u"b", u"/a/", u"a/b/"},
        {u"/a/b/c.txt", FILEINFO_DEFAULT, u"b", u"/a/", u"a/b/"},
        {u"/a/", FILEINFO_DEFAULT, u"a", u"/", u"a/"},
        {u"/", FILEINFO_DEFAULT, u"", u"", u""},
        {u"/a//b//", FILEINFO_DEFAULT, u"b", u"/a//", u"a//b//"},
        {u"rel/x/", FILEINFO_KEEP_RELATIVE, u"x", u"rel/", u"rel/x/"},
        {u"rel/", FILEINFO_KEEP_RELATIVE, u"rel", u"", u"rel/"},
        {u"c.txt", FILEINFO_DEFAULT, u"", u"", u""},
    };
    for (const Case& c : cases) {
        const CFileInfo info = parse(c.given, c.type);
        EXPECT_EQ(info.GetTopDirectory(), CString(c.top)) << Utf8Of(c.given);
        EXPECT_EQ(info.GetParentDirectory(), CString(c.parent)) << Utf8Of(c.given);
        EXPECT_EQ(info.GetPathWithoutRoot(), CString(c.withoutRoot)) << Utf8Of(c.given);
    }
    // The free function takes the path text directly and gives the same answer as the method.
    EXPECT_EQ(fileTopDirectory(u"/scenes/maps/a.jpg"), CString(u"maps"));
}

// The path is changed in place and the result says whether there was a step to take. A loop that
// climbs therefore ends: "/" becomes empty and reports true, and the empty path then reports
// false.
TEST(FileInfo, ParentDirectoryReportsWhetherItMoved) {
    struct Case { const char16_t* given; const char16_t* parent; bool moved; };
    const Case cases[] = {
        {u"/a/b/", u"/a/", true},
        {u"/a/b/c.txt", u"/a/", true},
        {u"/", u"", true},          // above the root is nothing
        {u"", u"", false},          // and nothing has nothing above it
    };
    for (const Case& c : cases) {
        CString path(c.given);
        EXPECT_EQ(fileGetParentDirectory(path) != 0, c.moved) << Utf8Of(c.given);
        EXPECT_EQ(path, CString(c.parent)) << Utf8Of(c.given);
    }
}

TEST(FileInfo, SplitsNumberedNames) {
    struct Case { const char16_t* path; int addStar; int number; const char16_t* prefix; const char16_t* digits; };
    // The last run of digits in the name without its extension is the number; the prefix is the
    // rest of the name, with a star in place of the digits if asked for. In "a1b22c" the run is
    // 22, so the prefix is "a1b*c" and the 1 stays. No digits give -1, which is why too large a
    // number must stop at INT_MAX: 4294967295 cut to 32 bits would read as -1.
    const Case cases[] = {
        {u"frame0012_a.png", 1, 12, u"frame*_a", u"0012"},
        {u"frame0012_a.png", 0, 12, u"frame_a", u"0012"},
        {u"img", 1, -1, u"img", u""},
        {u"0007", 1, 7, u"*", u"0007"},
        {u"/shots/img10.png", 0, 10, u"img", u"10"},
        {u"a1b22c.tif", 1, 22, u"a1b*c", u"22"},
        {u"/dir9/shot.png", 1, -1, u"shot", u""},           // digits of folders do not count
        {u"v2.10", 1, 2, u"v*", u"2"},                      // nor those of the extension
        {u"x99999999999.png", 0, INT_MAX, u"x", u"99999999999"},
        {u"x4294967295.png", 0, INT_MAX, u"x", u"4294967295"},   // never wraps to -1
        {u"", 1, -1, u"", u""},
    };
    for (const Case& c : cases) {
        // Both outputs start with old text, so the cases without digits show that they are
        // overwritten and not just left alone.
        CString prefix(u"old");
        CString digits(u"old");
        EXPECT_EQ(parse(c.path).GetDigitInfo(prefix, digits, c.addStar), c.number) << Utf8Of(c.path);
        EXPECT_EQ(prefix, CString(c.prefix)) << Utf8Of(c.path);
        EXPECT_EQ(digits, CString(c.digits)) << Utf8Of(c.path);
    }
}

TEST(FileInfo, SameFileAndFolderCompareWithCase) {
    struct Case { const char16_t* a; const char16_t* b; bool sameFile; bool sameDir; };
    // The comparison is by text: "/a/./b.txt" and "/a/b.txt" name the same file, yet count as
    // different because "." is not folded. For the folder comparison the file name is ignored.
    const Case cases[] = {
        {u"/a/b.txt", u"/a/b.txt", true, true},
        {u"/a/b.txt", u"/a/B.txt", false, true},
        {u"/a/b.txt", u"/A/b.txt", false, false},
        {u"/a/b.txt", u"/a/c.txt", false, true},
        {u"/a/./b.txt", u"/a/b.txt", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fileIsSameFile(c.a, c.b) != 0, c.sameFile) << Utf8Of(c.a) << " / " << Utf8Of(c.b);
        EXPECT_EQ(fileIsSameDir(c.a, c.b) != 0, c.sameDir) << Utf8Of(c.a) << " / " << Utf8Of(c.b);
    }
}

TEST(PathOperations, ComparesFoldersAsWholeFolders) {
    struct Case { const char16_t* a; const char16_t* b; DirCompare result; };
    // A missing final separator makes no difference, and an empty path counts as the root. Without
    // whole-component matching "/a/bc" would pass for a subfolder of "/a/b", since its text starts
    // the same way.
    const Case cases[] = {
        {u"/A", u"/A/", DIRCMP_SAME},
        {u"/A", u"/a", DIRCMP_UNRELATED},           // paths compare with case
        {u"/a/b", u"/a", DIRCMP_FIRST_INSIDE},
        {u"/a", u"/a/b/", DIRCMP_SECOND_INSIDE},
        {u"/a/b", u"/", DIRCMP_FIRST_INSIDE},
        {u"a/b", u"a", DIRCMP_UNRELATED},           // relative folders relate to nothing
        {u"a", u"a/", DIRCMP_SAME},
        {u"/a/bc", u"/a/b", DIRCMP_UNRELATED},      // a longer name is no subfolder
        {u"/x/a/b", u"/a", DIRCMP_UNRELATED},       // "/a/" inside the text is not the folder /a
        {u"", u"/", DIRCMP_SAME},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fileCompareDirectory(c.a, c.b), c.result) << Utf8Of(c.a) << " / " << Utf8Of(c.b);
}

TEST(PathOperations, MakesPathsRelativeToWholeFolders) {
    struct Case { const char16_t* base; const char16_t* path; const char16_t* relative; };
    // Only a path inside the base is shortened, and the result then starts with "./", or with ".\"
    // where the path uses backslashes. Any other path comes back unchanged. The base itself
    // becomes "./".
    const Case cases[] = {
        {u"/scenes", u"/scenes/maps/a.jpg", u"./maps/a.jpg"},
        {u"/scenes/", u"/scenes/maps/a.jpg", u"./maps/a.jpg"},
        {u"/data/sc", u"/data/scenes/a.jpg", u"/data/scenes/a.jpg"},   // not "./enes/a.jpg"
        {u"/data/sc/", u"/data/scenes/a.jpg", u"/data/scenes/a.jpg"},
        {u"/other", u"/scenes/a.jpg", u"/scenes/a.jpg"},
        {u"/Scenes", u"/scenes/a.jpg", u"/scenes/a.jpg"},              // with case
        {u"/scenes", u"/scenes/A.jpg", u"./A.jpg"},                    // the rest keeps its case
        {u"/", u"/a.jpg", u"./a.jpg"},
        {u"", u"/a.jpg", u"/a.jpg"},                                   // no base, no change
        {u"/scenes", u"/scenes", u"./"},
        {u"C:\\scenes", u"C:\\scenes\\maps\\a.jpg", u".\\maps\\a.jpg"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fileMakeRelativePath(c.base, c.path), CString(c.relative)) << Utf8Of(c.base) << " / " << Utf8Of(c.path);
}

TEST(PathOperations, MakesRelativePathsAbsolute) {
    struct Case { const char16_t* base; const char16_t* path; const char16_t* absolute; };
    // The path is appended to the base, then "." and doubled separators are dropped and ".."
    // removes the folder before it. With a rooted base, surplus ".." are discarded. With the
    // relative base "rel/", "../../a" uses one ".." on rel and keeps the other, giving "../a". An
    // absolute path is returned as it is, even with ".." inside.
    const Case cases[] = {
        {u"/data/scenes/", u"./maps/a.jpg", u"/data/scenes/maps/a.jpg"},
        {u"/data/scenes", u"maps/a.jpg", u"/data/scenes/maps/a.jpg"},   // the separator is added
        {u"/data/scenes/", u"../maps/a.jpg", u"/data/maps/a.jpg"},
        {u"/data/", u"../../../a", u"/a"},                              // not above the root
        {u"/data/", u"maps/", u"/data/maps/"},
        {u"/data/", u"a//b", u"/data/a/b"},
        {u"/data/", u".", u"/data/"},
        {u"/data/", u"x/..", u"/data/"},
        {u"/data/", u"/abs/a.jpg", u"/abs/a.jpg"},
        {u"/data/", u"/abs/../a.jpg", u"/abs/../a.jpg"},                // only relative paths change
        {u"", u"rel/a.jpg", u"rel/a.jpg"},
        {u"rel/", u"../../a", u"../a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fileMakeAbsolutePath(c.base, c.path), CString(c.absolute)) << Utf8Of(c.base) << " / " << Utf8Of(c.path);

    // The round trip of a scene's map.
    const CString relative = fileMakeRelativePath(u"/data/scenes", u"/data/scenes/maps/a.jpg");
    // The relative form is "./maps/a.jpg", so this also shows that the leading "./" disappears
    // again.
    EXPECT_EQ(fileMakeAbsolutePath(u"/data/scenes/", relative), CString(u"/data/scenes/maps/a.jpg"));
}

TEST_F(FileInfoDisk, ResolvesLinksWhateverTheirExtension) {
    // A relative target counts from the folder of the link, not from the current folder. It
    // resolves to the spelling of at(), because the link's own folder was given that way.
    makeLink("scenes/car.max", temp.Join("car.jpg"));
    // An absolute target replaces the folder of the link, so the expected result uses the spelling
    // of realAt().
    makeLink(real + "/scenes/maps", temp.Join("maps"));

    CFileInfo link = parse(at("car.jpg"));
    EXPECT_TRUE(link.IsShortcut());
    EXPECT_EQ(link.ResolveShortcut(), at("scenes/car.max"));
    EXPECT_TRUE(link.IsShortcut());   // answered again from what was kept

    CFileInfo folderLink = parse(at("maps"));
    EXPECT_TRUE(folderLink.IsShortcut());
    // A link to a folder resolves with the final separator that marks folders, although the link
    // target has none.
    EXPECT_EQ(folderLink.ResolveShortcut(), realAt("scenes/maps/"));

    // A target whose bytes are no UTF-8 cannot be named again: no resolved link.
    makeLink("scenes/\xff\xfe.max", temp.Join("broken.jpg"));
    CFileInfo broken = parse(at("broken.jpg"));
    EXPECT_FALSE(broken.IsShortcut());
    EXPECT_EQ(broken.ResolveShortcut(), at("broken.jpg"));

    // Resolving what is not a link gives back its own path, so callers need not ask IsShortcut
    // first.
    CFileInfo plain = parse(at("scenes/car.max"));
    EXPECT_FALSE(plain.IsShortcut());
    EXPECT_EQ(plain.ResolveShortcut(), at("scenes/car.max"));
    EXPECT_FALSE(plain.IsUNCPath());
}

TEST_F(FileInfoDisk, WritesAndReadsLastWriteDate) {
    const CString file = at("scenes/car.max");
    // Whole seconds, so the date read back can be compared for equality.
    const CTime stamp(2009, 6, 22, 11, 54, 22);
    ASSERT_TRUE(fileSetLastWriteDate(file, stamp));
    CTime read;
    ASSERT_TRUE(fileGetLastWriteDate(file, read));
    EXPECT_EQ(read, stamp);

    CTime created;
    EXPECT_TRUE(fileGetCreationDate(file, created));
    // Success must come with a real date, not with an output left at zero.
    EXPECT_NE(created.GetTime(), 0);
    // Birth times cannot be set here; saying so is better than pretending.
    EXPECT_FALSE(fileSetCreationDate(file, stamp));
}

TEST_F(FileInfoDisk, DateOperationsFailOnWhatTheyCannotReach) {
    // An arbitrary date that no file here carries. After three failed reads it must still be in
    // time, so a caller can keep a default in the variable.
    const CTime untouched(1234567);
    CTime time = untouched;
    EXPECT_FALSE(fileGetLastWriteDate(at("missing.max"), time));
    EXPECT_FALSE(fileGetCreationDate(at("missing.max"), time));
    EXPECT_FALSE(fileGetLastWriteDate(u"", time));
    EXPECT_EQ(time, untouched);
    EXPECT_FALSE(fileSetLastWriteDate(at("missing.max"), untouched));
    EXPECT_FALSE(fileExists(at("missing.max")));          // nothing was created
    EXPECT_FALSE(fileSetLastWriteDate(at("scenes"), untouched));   // a folder is not opened for writing
}

TEST(FileDates, DateBefore1900ReadsAsZero) {
    // Disk file systems stop at 1901; a memory file system holds any date.
    char name[] = "/dev/shm/zentrim-date-XXXXXX";
    // mkstemp writes the final name into the array, so the name must be a writable array and not a
    // pointer to a literal.
    const int descriptor = ::mkstemp(name);
    if (descriptor < 0)
        GTEST_SKIP() << "no memory file system to hold a date before 1900";
    ::close(descriptor);
    // The first entry, the access time, is left alone; the second is the last write date. 1900
    // begins at about -2.2 billion seconds, so -2.5 billion lies before it.
    struct timespec dates[2] = {{0, UTIME_OMIT}, {-2500000000LL, 0}};   // in 1890
    ASSERT_EQ(::utimensat(AT_FDCWD, name, dates, 0), 0);
    struct stat info;
    ASSERT_EQ(::stat(name, &info), 0);
    // A file system may accept the call and still store a different date. Comparing with what was
    // asked shows whether the test has its date before 1900 at all.
    const bool held = info.st_mtim.tv_sec == dates[1].tv_sec;
    // Starts at 99 so that the 0 expected below must have been written by the call.
    CTime time(99);
    // The result is kept and judged after the unlink, so neither the skip nor a failed check below
    // leaves the file behind.
    const BOOL read = fileGetLastWriteDate(textOf(name), time);
    ::unlink(name);
    if (!held)
        GTEST_SKIP() << "this file system cannot hold a date before 1901";
    // The read counts as a success even though the date cannot be shown; 0 stands in for it.
    ASSERT_TRUE(read);
    EXPECT_EQ(time.GetTime(), 0);
}

TEST_F(FileInfoDisk, DirectoryStackReturnsInReverseOrder) {
    const std::string start = currentFolder();
    // The stack reports folders with a final separator. The root already ends with one, so adding
    // another would give "//".
    const CString startText = textOf(start == "/" ? start : start + "/");

    // A push returns the folder that was left, not the one entered.
    EXPECT_EQ(filePushCurrentDirectory(at("scenes")), startText);
    EXPECT_EQ(currentFolder(), real + "/scenes");
    const CString scenes = textOf(real + "/scenes/");
    EXPECT_EQ(filePushCurrentDirectory(at("no-such-folder")), scenes);   // the failed change stays on the stack
    EXPECT_EQ(currentFolder(), real + "/scenes");

    // Two pops match the two pushes. The first one stays in scenes, because the failed push had
    // stored that folder as the one to return to.
    EXPECT_EQ(filePopCurrentDirectory(), scenes);
    EXPECT_EQ(filePopCurrentDirectory(), startText);
    EXPECT_EQ(currentFolder(), start);

    // The stack is empty by now, so another pop has to raise. An unmatched push left behind by
    // earlier code in the process would make this pop succeed instead.
    bool raised = false;
    try {
        filePopCurrentDirectory();
    } catch (CInvalidArgException* e) {
        raised = true;
        e->Delete();
    }
    EXPECT_TRUE(raised);
    // A pop that raises must leave the current folder where it was.
    EXPECT_EQ(currentFolder(), start);
}

}  // namespace
