// The remembered folders per purpose.
#include <gtest/gtest.h>

#include "tools/foundation/CurrentDir.h"

namespace {

// Checks a table that maps a kind of folder to the last text stored for it. The cast lets the
// tests use arbitrary numbers as kinds, including ones that strain the table. Tests work on
// objects of their own, except the last, which uses the process-wide object and puts its old value
// back.
DirectoryType kind(int value) { return static_cast<DirectoryType>(value); }

TEST(CurrentDir, SetAnswersThePreviousFolder) {
    CCurrentDir dirs;
    EXPECT_EQ(dirs.GetDirectory(kind(1)), CString());
    EXPECT_EQ(dirs.SetDirectory(u"/home/ana/Images", kind(1)), CString());
    // The answer is the old text as it was given, without a slash added.
    EXPECT_EQ(dirs.SetDirectory(u"/home/ana/Results/", kind(1)), CString(u"/home/ana/Images"));
    EXPECT_EQ(dirs.GetDirectory(kind(1)), CString(u"/home/ana/Results/"));
    EXPECT_EQ(dirs.SetDirectory(CString(), kind(1)), CString(u"/home/ana/Results/"));
    EXPECT_EQ(dirs.GetDirectory(kind(1)), CString()) << "an empty folder is stored like any other";
}

// Keys 0 and 0x10000000 meet in one slot, negative keys are keys too, and enough kinds to
// make the table grow twice must all survive it.
TEST(CurrentDir, EveryKindKeepsItsOwnFolder) {
    struct Case {
        int key;
        const char16_t* folder;
    };
    // Set before the 120 numbered kinds, so these entries have to survive the growth of the table.
    const Case special[] = {{0, u"/zero"}, {0x10000000, u"/same-slot-as-zero"}, {-1, u"/minus-one"}, {0x7FFFFFFF, u"/largest"}};
    CCurrentDir dirs;
    for (const Case& c : special) dirs.SetDirectory(c.folder, kind(c.key));
    auto numbered = [](int key) {
        CString folder;
        folder.Format(u"/data/kind%d", key);
        return folder;
    };
    for (int key = 1; key <= 120; ++key) dirs.SetDirectory(numbered(key), kind(key));

    for (const Case& c : special) EXPECT_EQ(dirs.GetDirectory(kind(c.key)), CString(c.folder)) << c.key;
    for (int key = 1; key <= 120; ++key) EXPECT_EQ(dirs.GetDirectory(kind(key)), numbered(key)) << key;
    // A kind that was not set gives an empty text, not a neighbour's folder.
    EXPECT_EQ(dirs.GetDirectory(kind(121)), CString());
}

TEST(CurrentDir, FoldersAreKeptExactlyAsGiven) {
    const char16_t* folders[] = {
        u"/Home/Ana/MixedCase", u"/tmp/no-trailing", u"/tmp/trailing/", u"./Results",
        u"relative/path", u"/does/not/exist/anywhere", u"C:\\Old\\Windows\\Folder", u"/tmp/caf\u00e9 \u00e0 l'\u00e9t\u00e9",
    };
    CCurrentDir dirs;
    int key = 100;
    // The eight folders get the keys 100 to 107, and the second loop walks the same order to find
    // each one again.
    for (const char16_t* folder : folders) dirs.SetDirectory(folder, kind(key++));
    key = 100;
    for (const char16_t* folder : folders) EXPECT_EQ(dirs.GetDirectory(kind(key++)), CString(folder));
}

TEST(CurrentDir, ProcessWideInstanceRemembers) {
    const DirectoryType probe = kind(0x5EED);
    // The old value is kept and stored again at the end, since this object outlives the test.
    const CString before = gCurrentDir.GetDirectory(probe);
    gCurrentDir.SetDirectory(u"/srv/Scenes", probe);
    EXPECT_EQ(gCurrentDir.GetDirectory(probe), CString(u"/srv/Scenes"));
    gCurrentDir.SetDirectory(before, probe);
}

}  // namespace
