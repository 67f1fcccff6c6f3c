// File names and the path helpers: splitting of path text, the questions asked of the
// disk, and paths shortened for display.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/tests/TextPrinting.h"
#include "tools/foundation/FileName.h"
#include "tools/foundation/PathCompaction.h"
#include "tools/foundation/PathText.h"
#include "tools/foundation/tests/PathTestSupport.h"

namespace {

using namespace path_tests;

// Every row after the first changes one thing: the case, the spelling of the path, or the class.
// The comparison works on text and class, so two spellings of the same place count as different
// files.
TEST(FileNameSpec, SameFileNeedsSamePathTextAndClass) {
    struct Case { const char16_t* a; UINT classA; const char16_t* b; UINT classB; bool same; };
    const Case cases[] = {
        {u"/pics/a.jpg", 'JPEG', u"/pics/a.jpg", 'JPEG', true},
        {u"/pics/a.jpg", 'JPEG', u"/pics/A.jpg", 'JPEG', false},   // paths keep their case
        {u"/pics/./a.jpg", 'JPEG', u"/pics/a.jpg", 'JPEG', false}, // no normalisation
        {u"/pics/a.jpg", 'JPEG', u"/pics/a.jpg", 'PNG ', false},
    };
    for (const Case& c : cases) {
        const CFileNameSpec a(c.a, c.classA);
        // Built from a CString while a is built from a plain literal, so both constructors have to
        // yield comparable names.
        const CFileNameSpec b(CString(c.b), c.classB);
        EXPECT_EQ(a.IsSameFile(b) != 0, c.same) << Utf8Of(c.a) << " / " << Utf8Of(c.b);
    }
}

TEST(FileNameSpec, KeepsTheGivenClassUntilTextIsAssigned) {
    CFileNameSpec spec(u"/pics/a.xyz9", 'TEST');
    EXPECT_EQ(spec.GetClass(), UINT('TEST'));
    EXPECT_EQ(spec.GetFileName(), CString(u"/pics/a.xyz9"));
    EXPECT_EQ(static_cast<const CString&>(spec), CString(u"/pics/a.xyz9"));

    // Copying takes the class along and does not derive it from the extension again; that would
    // give 0 here.
    const CFileNameSpec copy(spec);
    EXPECT_EQ(copy.GetClass(), UINT('TEST'));

    // No type is registered for ".xyz9": the derived class is 0.
    spec = CString(u"/pics/b.xyz9");
    // The 'TEST' class does not survive the assignment: new text means a class looked up anew.
    EXPECT_EQ(spec.GetClass(), 0u);
    EXPECT_EQ(spec.GetFileName(), CString(u"/pics/b.xyz9"));
    EXPECT_EQ(CFileNameSpec().GetClass(), 0u);
    EXPECT_TRUE(CFileNameSpec().GetFileName().IsEmpty());
}

// The extension starts at the last dot behind the last separator and includes that dot. In each
// row the second part followed by the extension gives the original path back, so nothing is lost
// in the split.
TEST(PathText, SplitsExtensionsAndSeparators) {
    struct Case { const char16_t* path; const char16_t* extension; const char16_t* withoutExtension; };
    const Case cases[] = {
        {u"/a/b.txt", u".txt", u"/a/b"},
        {u"/a.b/c", u"", u"/a.b/c"},               // the dot lies in a folder
        {u"/a/b.tar.gz", u".gz", u"/a/b.tar"},
        {u"b", u"", u"b"},
        {u"/a/.profile", u".profile", u"/a/"},
        {u"/a/b.", u".", u"/a/b"},
        {u"C:\\pics\\a.JPG", u".JPG", u"C:\\pics\\a"},   // stored by a Windows build
        {u"a.b\\c", u"", u"a.b\\c"},
        {u"", u"", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fileGetExtension(c.path), CString(c.extension)) << Utf8Of(c.path);
        EXPECT_EQ(fileRemoveExtension(c.path), CString(c.withoutExtension)) << Utf8Of(c.path);
    }
}

// The two calls are not inverse at the edges: empty text becomes "/", the root, and "/" becomes
// empty. Code that builds paths from a possibly empty folder has to check for that first. A final
// backslash already counts as a separator, so no second one is added.
TEST(PathText, TerminatesAndUnterminatesFolders) {
    struct Case { const char16_t* path; const char16_t* terminated; const char16_t* unterminated; };
    const Case cases[] = {
        {u"", u"/", u""},
        {u"/a", u"/a/", u"/a"},
        {u"/a/", u"/a/", u"/a"},
        {u"/a//", u"/a//", u"/a/"},                // only one separator goes
        {u"/", u"/", u""},
        {u"C:\\a\\", u"C:\\a\\", u"C:\\a"},
    };
    for (const Case& c : cases) {
        CString terminated(c.path);
        // Both functions change the string in place, so each gets its own copy of the path.
        fileSlashTerminate(terminated);
        EXPECT_EQ(terminated, CString(c.terminated)) << Utf8Of(c.path);
        CString unterminated(c.path);
        fileRemoveSlashTermination(unterminated);
        EXPECT_EQ(unterminated, CString(c.unterminated)) << Utf8Of(c.path);
    }
}

// Unlike fileRemoveSlashTermination, this one removes all final slashes but keeps a root: "/a/b//"
// becomes "/a/b", and "///" shrinks to "/" instead of to nothing.
TEST(PathText, DropsEveryTrailingSlashButARoot) {
    struct Case { const char16_t* path; const char16_t* trimmed; };
    const Case cases[] = {
        {u"", u""},
        {u"/", u"/"},
        {u"///", u"/"},
        {u"/a", u"/a"},
        {u"/a/b//", u"/a/b"},
        {u"a/", u"a"},
        {u"C:\\a\\", u"C:\\a\\"},   // only "/" is dropped
    };
    for (const Case& c : cases) EXPECT_EQ(pathWithoutTrailingSlashes(c.path), CString(c.trimmed)) << Utf8Of(c.path);
}

TEST(PathText, StripsNamesAndFolders) {
    struct Case { const char16_t* path; const char16_t* name; const char16_t* title; const char16_t* folder; };
    const Case cases[] = {
        {u"/a/b.txt", u"b.txt", u"b", u"/a/"},
        {u"/a/", u"", u"", u"/a/"},
        {u"/", u"", u"", u"/"},
        {u"b.txt", u"b.txt", u"b", u""},
        {u"/b.txt", u"b.txt", u"b", u"/"},
        {u"", u"", u"", u""},
        {u"C:\\a\\b.txt", u"b.txt", u"b", u"C:\\a\\"},
        {u"/no/such/folder/x", u"x", u"x", u"/no/such/folder/"},
    };
    // Folder and name together give the path again in each row. The rows rely on their paths not
    // being existing folders, since the disk is also consulted and a real folder counts as having
    // no name.
    for (const Case& c : cases) {
        EXPECT_EQ(fileStripPath(c.path, 0), CString(c.name)) << Utf8Of(c.path);
        EXPECT_EQ(fileStripPath(c.path, 1), CString(c.title)) << Utf8Of(c.path);
        EXPECT_EQ(fileStripName(c.path), CString(c.folder)) << Utf8Of(c.path);
    }
}

class PathDisk : public ::testing::Test {
protected:
    // The contents set the sizes expected later: "12345" is 5 bytes, and the script line with its
    // newline 10. Link targets are relative, so they are resolved from the temporary folder
    // itself, and gone.max is never created.
    void SetUp() override {
        makeFolder(temp.Join("scenes"));
        makeFile(temp.Join("scenes/car.max"), "12345");
        makeFile(temp.Join("run.sh"), "#!/bin/sh\n", 0755);
        makeLink("scenes/car.max", temp.Join("car.jpg"));
        makeLink("gone.max", temp.Join("dangling"));
        makeLink("scenes", temp.Join("current"));
    }
    CString at(const std::string& name) const { return textOf(temp.Join(name)); }

    testing_support::TempFolder temp;
};

TEST_F(PathDisk, AnswersQuestionsAboutTheDisk) {
    struct Case { const char* name; bool exists; bool folder; bool executable; bool link; ULONGLONG size; };
    // All bits set means that no size could be found, which keeps a missing file apart from an
    // empty one or a folder, whose size is 0.
    const ULONGLONG none = ~0ULL;
    const Case cases[] = {
        {"scenes", true, true, false, false, 0},
        {"scenes/car.max", true, false, false, false, 5},
        {"run.sh", true, false, true, false, 10},
        {"car.jpg", true, false, false, true, 5},       // a link whatever its extension
        {"dangling", true, false, false, true, none},   // the link is there, its target not
        {"current", true, true, false, true, 0},
        {"missing.max", false, false, false, false, none},
    };
    for (const Case& c : cases) {
        const CString path = at(c.name);
        // The dangling link exists here and yet has no size below: existence asks about the link
        // itself, the size about its target.
        EXPECT_EQ(fileExists(path) != 0, c.exists) << c.name;
        EXPECT_EQ(fileDirectoryExists(path) != 0, c.folder) << c.name;
        EXPECT_EQ(fileIsDirectory(path, 0) != 0, c.folder) << c.name;
        EXPECT_EQ(fileIsExecutable(path) != 0, c.executable) << c.name;
        EXPECT_EQ(fileIsShortcut(path) != 0, c.link) << c.name;
        EXPECT_EQ(fileGetSize(path), c.size) << c.name;
        EXPECT_FALSE(fileIsUNCPath(path));
        EXPECT_FALSE(fileIsOnNetworkDrive(path)) << c.name;
    }
    EXPECT_TRUE(fileIsShortcut(at("current/")));      // still the link, not its folder
    EXPECT_FALSE(fileIsShortcut(u"/"));
    EXPECT_FALSE(fileIsShortcut(u""));
    EXPECT_FALSE(fileExists(u""));
    EXPECT_EQ(fileGetSize(u""), ~0ULL);
}

// With 0 a final separator is enough to count as a folder; with 1 the disk decides.
TEST_F(PathDisk, FolderTestsByTextOrByDisk) {
    EXPECT_TRUE(fileIsDirectory(u"/no/such/folder/", 0));   // the text says so
    EXPECT_FALSE(fileIsDirectory(u"/no/such/folder/", 1));  // the disk does not
    EXPECT_TRUE(fileIsDirectory(u"/", 1));
    EXPECT_TRUE(fileIsDirectory(at("scenes"), 1));
    // An existing folder is no name to strip, with or without its separator.
    EXPECT_EQ(fileStripPath(at("scenes"), 0), CString());
    EXPECT_EQ(fileStripName(at("scenes")), at("scenes/"));
    EXPECT_EQ(fileStripName(at("scenes/car.max")), at("scenes/"));
}

TEST_F(PathDisk, PathWithANullUnitNamesNoFile) {
    // The system would read the text only up to the null and find the other file.
    CString cut = at("scenes/car.max");
    // The null has to be appended as a unit, because a plain literal would end there. The text
    // before it names a real file, so a system call that stops at the null would wrongly find it.
    cut.AppendChar(u'\0');
    cut += u".bak";
    EXPECT_FALSE(fileExists(cut));
    EXPECT_EQ(fileGetSize(cut), ~0ULL);
    // The length 2 makes CString take the null and the x. Cut at the null, the path would be
    // car.jpg, which is a link.
    EXPECT_FALSE(fileIsShortcut(at("car.jpg") + CString(u"\0x", 2)));
}

TEST_F(PathDisk, CurrentDirectoryIsTerminated) {
    const CurrentFolder inside(temp.Join("scenes"));
    // The expected path goes through realFolder because the temporary folder may itself be reached
    // through a link, and the two spellings would then differ.
    EXPECT_EQ(fileGetCurrentDirectory(), textOf(realFolder(temp.Join("scenes")) + "/"));
}

// The three dots count towards the limit: with 10, seven units remain and give "ile.txt". The
// emoji takes two units, so the last text has 8; a limit of 6 would leave half of the pair plus
// "yz", and that half is dropped, which makes the result one unit shorter than allowed.
TEST(PathCompaction, ShortensFromTheFront) {
    struct Case { const char16_t* path; int maxChars; const char16_t* compact; };
    const Case cases[] = {
        {u"/folder/file.txt", 10, u"...ile.txt"},
        {u"/folder/file.txt", 16, u"/folder/file.txt"},
        {u"/folder/file.txt", 15, u"...der/file.txt"},
        {u"/folder/file.txt", 3, u"..."},
        {u"/folder/file.txt", 2, u".."},           // never longer than asked
        {u"/folder/file.txt", 0, u""},
        {u"", 0, u""},
        {u"abcd\U0001F600yz", 6, u"...yz"},       // the pair of units is not cut in half
        {u"abcd\U0001F600yz", 7, u"...\U0001F600yz"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fileCompactPath(c.path, c.maxChars), CString(c.compact)) << Utf8Of(c.path) << " " << c.maxChars;
}

// The width of 200 has no effect without a window: 3 dots and the last 12 characters give
// "...enes/car.max". A path of 8 characters fits within the 15 and stays whole even at width 0.
TEST(PathCompaction, WithoutMeasuringWindowKeepsFifteenCharacters) {
    const CString path(u"/projects/cars/scenes/car.max");
    EXPECT_EQ(fileCompactPath(path, nullptr, 200), CString(u"...") + path.Right(12));
    EXPECT_EQ(fileCompactPath(path, nullptr, 200).GetLength(), 15);
    EXPECT_EQ(fileCompactPath(u"/a/b.max", nullptr, 0), CString(u"/a/b.max"));
}

}  // namespace
