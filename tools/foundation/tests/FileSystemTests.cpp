// File-system operations: folder creation that reports what is on the disk, recursive
// removal that keeps listed extensions and read-only files and never follows a link,
// unique names, the per-user temporary folder with its exclusive sequences, long paths,
// typed-name checks and the replace question.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/Language.h"
#include "platform/core/TextCodec.h"
#include "platform/core/UserPrompt.h"
#include "platform/core/tests/TextPrinting.h"
#include "platform/testing/TempFolder.h"
#include "tools/foundation/FileSystem.h"
#include "tools/foundation/tests/PathTestSupport.h"

namespace {

using testing_support::TempFolder;

CString cs(const std::string& utf8) { return FromUtf8(utf8); }

using path_tests::exists;
using path_tests::isFolder;

// The stream is a temporary that closes at the end of its own statement, so the mode is set on a
// finished file. Setting it afterwards lets even a 0444 file receive its byte, and chmod is not
// narrowed by the umask as a creation mode would be.
void touch(const std::string& path, mode_t mode = 0644) {
    std::ofstream(path) << "x";
    ::chmod(path.c_str(), mode);
}

// Points TMPDIR at a folder of the test for its length.
class TemporaryRoot {
public:
    // The old value is copied at once, because setenv may invalidate the pointer that getenv
    // returned. m_hadOld tells an unset variable from one set to an empty text, which m_old alone
    // could not.
    TemporaryRoot() {
        const char* old = std::getenv("TMPDIR");
        m_hadOld = old != nullptr;
        if (old) m_old = old;
        ::setenv("TMPDIR", m_folder.Path().c_str(), 1);
    }
    // The body runs before the members are destroyed, so TMPDIR no longer names m_folder when that
    // goes.
    ~TemporaryRoot() {
        if (m_hadOld) ::setenv("TMPDIR", m_old.c_str(), 1);
        else ::unsetenv("TMPDIR");
    }
    const TempFolder& Folder() const { return m_folder; }
    // Builds the expected path independently of the tested code, without the trailing "/" that the
    // tested functions return. The suffix is the sequence number, appended directly to the user
    // id: for user 1000, UserFolder("1") ends in "zentrim-10001".
    std::string UserFolder(const std::string& suffix = "") const {
        return m_folder.Join("zentrim-" + std::to_string(::geteuid()) + suffix);
    }

private:
    TempFolder m_folder;   // made before TMPDIR points at it, so it lies in the old one
    std::string m_old;
    bool m_hadOld = false;
};

// The hook copies the text and type in here, so they can be checked after the call that raised the
// box has returned.
struct RecordedBox {
    CString text;
    UINT type;
};

TEST(FileCreateDirectory, ReportsWhetherTheFolderExistsAfterwards) {
    TempFolder root;
    touch(root.Join("file"));
    struct Case { std::string path; int recursive; int expected; };
    // The rows share one root and run in order: the second creates d/e/f, which the third must
    // then find without recursion. The refused h/i must leave no h behind, which is checked after
    // the loop.
    const Case cases[] = {
        {root.Join("a/b/c/"), 1, 1},
        {root.Join("d/e/f"), 1, 1},
        {root.Join("d/e/f"), 0, 1},          // exists already
        {root.Join("g"), 0, 1},
        {root.Join("h/i"), 0, 0},            // a missing parent without recursion
        {root.Join("file/sub/"), 1, 0},      // a file in the way, even with the trailing "/"
        {root.Join("file"), 0, 0},           // a file is no folder
        {"/", 0, 1},
        {"", 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fileCreateDirectory(cs(c.path), c.recursive), c.expected) << c.path << " recursive " << c.recursive;
    }
    EXPECT_TRUE(isFolder(root.Join("a")) && isFolder(root.Join("a/b")) && isFolder(root.Join("a/b/c")));
    EXPECT_FALSE(exists(root.Join("h")));
}

// A tree: kept ".txt" files (in any case), other files, an empty folder, and a link to a
// folder outside the tree whose contents must survive.
class RemoveDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdir makes one level at a time, so a parent has to stand before its children in this
        // list.
        for (const char* folder : {"tree", "tree/sub", "tree/sub/deep", "tree/empty", "tree/other", "outside"})
            ASSERT_EQ(::mkdir(m_root.Join(folder).c_str(), 0755), 0);
        for (const char* file : {"tree/a.jpg", "tree/sub/notes.TXT", "tree/sub/deep/b.png", "tree/other/c", "outside/precious.jpg"})
            touch(m_root.Join(file));
        // Both links lead out of the tree, one to a folder and one to a file. Following either
        // during removal could cost outside/precious.jpg, the file the tests look for afterwards.
        ASSERT_EQ(::symlink(m_root.Join("outside").c_str(), m_root.Join("tree/other/link").c_str()), 0);
        ASSERT_EQ(::symlink(m_root.Join("outside/precious.jpg").c_str(), m_root.Join("tree/file-link.jpg").c_str()), 0);
    }
    std::string path(const char* name) const { return m_root.Join(name); }

    TempFolder m_root;
};

TEST_F(RemoveDirectoryTest, RemovesEverythingAndNeverFollowsALink) {
    // The trailing "/" belongs to the case. With a null keep list nothing is spared by extension,
    // so notes.TXT goes too and the result is 1.
    EXPECT_EQ(fileRemoveDirectory(cs(path("tree/")), 1, nullptr), 1);
    EXPECT_FALSE(exists(path("tree")));
    EXPECT_TRUE(exists(path("outside/precious.jpg")));
}

TEST_F(RemoveDirectoryTest, KeepsListedExtensionsAndTheFoldersAboveThem) {
    CStringArray keep;
    keep.Add(u".txt");
    // The result is 0 because the top folder still stands, although the removal went on around the
    // kept file. The folders sub and tree stay as its ancestors, while sub/deep, which holds
    // nothing listed, is removed.
    EXPECT_EQ(fileRemoveDirectory(cs(path("tree")), 1, &keep), 0);
    EXPECT_TRUE(exists(path("tree/sub/notes.TXT")));
    for (const char* gone : {"tree/a.jpg", "tree/sub/deep", "tree/empty", "tree/other", "tree/file-link.jpg"})
        EXPECT_FALSE(exists(path(gone))) << gone;
    EXPECT_TRUE(exists(path("outside/precious.jpg")));
}

TEST_F(RemoveDirectoryTest, AReadOnlyFileStaysWithItsFolders) {
    // Unlinking needs write permission on the folder, not on the file, so the system itself would
    // let this file go. That it stays must come from a check in fileRemoveDirectory, and a rewrite
    // that relies on unlink failing would break this test.
    touch(path("tree/sub/deep/locked.bin"), 0444);
    EXPECT_EQ(fileRemoveDirectory(cs(path("tree")), 1, nullptr), 0);
    EXPECT_TRUE(exists(path("tree/sub/deep/locked.bin")));
    EXPECT_FALSE(exists(path("tree/a.jpg")));
    EXPECT_FALSE(exists(path("tree/sub/notes.TXT")));
}

TEST_F(RemoveDirectoryTest, ALinkGivenAsTheFolderIsRemovedAsALink) {
    ASSERT_EQ(::symlink(path("outside").c_str(), path("alias").c_str()), 0);
    // A path ending in "/" makes the system resolve the link to its target. The slash therefore
    // has to be dropped before the path is examined, or the folder outside would be treated as the
    // one to empty.
    EXPECT_EQ(fileRemoveDirectory(cs(path("alias/")), 1, nullptr), 1);
    EXPECT_FALSE(exists(path("alias")));
    EXPECT_TRUE(exists(path("outside/precious.jpg")));
}

TEST_F(RemoveDirectoryTest, WithoutRecursionOnlyAnEmptyFolderGoes) {
    // Without recursion a filled folder is left alone and gives 0, and only the empty one gives 1.
    // A missing folder also gives 0, so the result says that something was removed, not merely
    // that nothing is there.
    EXPECT_EQ(fileRemoveDirectory(cs(path("tree")), 0, nullptr), 0);
    EXPECT_EQ(fileRemoveDirectory(cs(path("tree/empty")), 0, nullptr), 1);
    EXPECT_FALSE(exists(path("tree/empty")));
    EXPECT_EQ(fileRemoveDirectory(cs(path("missing")), 1, nullptr), 0);
    // This call runs against the real root with recursion on, so the refusal has to come before
    // the first deletion.
    EXPECT_EQ(fileRemoveDirectory(u"/", 1, nullptr), 0);
}

TEST(FileCreateUniqueName, NumbersTheNameBeforeItsExtension) {
    TempFolder root;
    touch(root.Join("car.max"));
    touch(root.Join("pic.jpg"));
    touch(root.Join("pic (1).jpg"));
    ASSERT_EQ(::mkdir(root.Join("out").c_str(), 0755), 0);
    ASSERT_EQ(::symlink(root.Join("gone").c_str(), root.Join("dangling").c_str()), 0);
    struct Case { std::string path; int parentheses; std::string expected; };
    // The number grows until a name is free: pic.jpg and "pic (1).jpg" are taken, so the result is
    // "pic (2).jpg". For "out/" the number follows the slash, because the text is extended as it
    // stands and the slash is not stripped.
    const Case cases[] = {
        {root.Join("new.max"), 1, root.Join("new.max")},
        {root.Join("car.max"), 1, root.Join("car (1).max")},
        {root.Join("car.max"), 0, root.Join("car1.max")},
        {root.Join("pic.jpg"), 1, root.Join("pic (2).jpg")},
        {root.Join("out/"), 1, root.Join("out/ (1)")},
        {root.Join("out"), 0, root.Join("out1")},
        {root.Join("dangling"), 0, root.Join("dangling1")},   // a link counts even when its target is gone
    };
    for (const Case& c : cases)
        EXPECT_EQ(fileCreateUniqueName(cs(c.path), c.parentheses), cs(c.expected)) << c.path;
}

TEST(FileTemporaryFolder, IsTheUsersOwnAndSkipsNamesTakenByOthers) {
    TemporaryRoot temporary;
    const CString folder = fileGetTemporaryDirectory();
    EXPECT_EQ(folder, cs(temporary.UserFolder() + "/"));
    struct stat info;
    // lstat is used so that a link under this name would show up as a link instead of as the
    // folder behind it.
    ASSERT_EQ(::lstat(temporary.UserFolder().c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, ::geteuid());

    // Opened up by mistake: closed again.
    ::chmod(temporary.UserFolder().c_str(), 0777);
    // The user's own folder with too wide a mode keeps its name and is repaired by this very call;
    // moving on to the next name would be wrong here. The lstat below reads the mode that the call
    // left.
    EXPECT_EQ(fileGetTemporaryDirectory(), folder);
    ::lstat(temporary.UserFolder().c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A link planted under the name is no folder of ours: the next name of the sequence.
    ASSERT_EQ(::rmdir(temporary.UserFolder().c_str()), 0);
    // The link leads to a folder of the same user, so a check of the owner through the link would
    // accept it. Only looking at the link itself tells the two apart.
    ASSERT_EQ(::symlink(temporary.Folder().Path().c_str(), temporary.UserFolder().c_str()), 0);
    EXPECT_EQ(fileGetTemporaryDirectory(), cs(temporary.UserFolder("1") + "/"));
    // Handing a folder to another user takes root's rights, so this part is left out for other
    // users. By then the plain name is a link and "1" is foreign, which makes "2" the first usable
    // name.
    if (::geteuid() == 0) {
        // That folder handed to another user: passed over as well.
        ASSERT_EQ(::chown(temporary.UserFolder("1").c_str(), 54321, 54321), 0);
        EXPECT_EQ(fileGetTemporaryDirectory(), cs(temporary.UserFolder("2") + "/"));
    }
}

TEST(FileTemporaryNames, FollowTheSequenceAndCreateFoldersExclusively) {
    TemporaryRoot temporary;
    const std::string user = temporary.UserFolder();

    // Names only: the caller creates the file.
    EXPECT_EQ(fileCreateTmpName(u"/somewhere/else/pic.jpg"), cs(user + "/pic.jpg"));
    EXPECT_FALSE(exists(user + "/pic.jpg"));
    // This works only because fileCreateTmpName has already made the user's folder, though not the
    // file. With pic.jpg now taken, the next call has to answer pic1.jpg.
    touch(user + "/pic.jpg");
    EXPECT_EQ(fileCreateTmpName(u"pic.jpg"), cs(user + "/pic1.jpg"));

    // Folders: each call makes a new one of the sequence.
    EXPECT_EQ(fileCreateTmpFolder(u"work/", 1), cs(user + "/work/"));
    // The number goes in before the final slash, giving "work1/" and not "work/1". The argument
    // may come with or without the slash, as the next call shows, and the result ends in one
    // either way.
    EXPECT_EQ(fileCreateTmpFolder(u"work/", 1), cs(user + "/work1/"));
    // Something slipped in under the next name: passed over, never used.
    ASSERT_EQ(::symlink(temporary.Folder().Path().c_str(), (user + "/work2").c_str()), 0);
    EXPECT_EQ(fileCreateTmpFolder(u"work", 1), cs(user + "/work3/"));
    for (const char* made : {"/work", "/work1", "/work3"}) EXPECT_TRUE(isFolder(user + made)) << made;
    // Without create: the next free name, not made.
    EXPECT_EQ(fileCreateTmpFolder(u"work", 0), cs(user + "/work4/"));
    EXPECT_FALSE(exists(user + "/work4"));
    // A nested name gets its parents.
    EXPECT_EQ(fileCreateTmpFolder(u"batch/run", 1), cs(user + "/batch/run/"));
    EXPECT_TRUE(isFolder(user + "/batch/run"));
}

TEST(FilePathForms, LongFormsAreNormalisedAndThereAreNoNetworkNames) {
    TempFolder root;
    ASSERT_EQ(::mkdir(root.Join("a").c_str(), 0755), 0);
    touch(root.Join("a/f.txt"));
    struct Case { std::string path; std::string expected; };
    const Case cases[] = {
        {root.Path() + "/./a", root.Join("a/")},
        {root.Path() + "//a/f.txt", root.Join("a/f.txt")},
        {root.Join("missing/x"), root.Join("missing/x")},
        {"relative/name", "relative/name"},
    };
    // The ending depends on the disk: an existing folder gains a "/", while an existing file and a
    // missing path do not. A relative name stays relative and is not joined to the current folder.
    for (const Case& c : cases) EXPECT_EQ(fileGetLongPathName(cs(c.path)), cs(c.expected)) << c.path;

    CString unc;
    // The result 0 means that no network name was made, yet the output still receives the path, so
    // a caller can use it in both cases.
    EXPECT_EQ(fileConvertToUNCPath(cs(root.Join("a/f.txt")), unc), 0);
    EXPECT_EQ(unc, cs(root.Join("a/f.txt")));
}

class TypedNameTest : public ::testing::Test {
protected:
    // The interface language belongs to the thread and outlives a test, so it is saved here and
    // put back in TearDown, even when an assertion ends the test early.
    void SetUp() override { m_language = GetThreadUILanguage(); }
    void TearDown() override { SetThreadUILanguage(m_language); }

    // The result and the boxes shown.
    int check(const CString& name, UINT flags, std::vector<RecordedBox>& boxes) {
        // The hook stands until this function returns, so a box raised by the check is recorded
        // and answered with IDOK instead of waiting for a user.
        CMessageBoxHookScope hook([&](const MESSAGE_BOX_REQUEST& r) {
            boxes.push_back({r.text, r.type});
            return IDOK;
        });
        return fileIsValidFileName(name, flags);
    }

    LANGID m_language = 0;
};

TEST_F(TypedNameTest, RefusesWithTheMessageOfTheFault) {
    SetThreadUILanguage(kLanguageEnglish);
    const char16_t* kForbidden = u"The name cannot contain the following characters: * ? \" < > |";
    const CString kForbiddenInName = CString(kForbidden) + u" : / \\";
    struct Case { const char16_t* name; UINT flags; int expected; CString message; };
    // FILENAME_SILENT removes the box but not the refusal, so the result is still 0. The colon and
    // both slashes are refused only in bare names, while a path may contain ":" as in "/tmp/a:b".
    const Case cases[] = {
        {u"", 0, 0, u"You must enter a file or a directory name."},
        {u"", FILENAME_ACCEPT_EMPTY, 1, u""},
        {u"", FILENAME_SILENT, 0, u""},
        {u"C:b", FILENAME_BARE, 0, kForbiddenInName},
        {u"dir/b", FILENAME_BARE, 0, kForbiddenInName},
        {u"car.max", FILENAME_BARE, 1, u""},
        {u"/tmp/a?b", FILENAME_PATH, 0, kForbidden},
        {u"/tmp/a:b", FILENAME_PATH, 1, u""},
        {u"relative/a", FILENAME_PATH | FILENAME_ACCEPT_RELATIVE, 1, u""},
        {u"relative/a", FILENAME_PATH, 0, u"Selected directory doesn't exist."},   // no root to find
        {u"relative/a", FILENAME_PATH | FILENAME_SILENT, 0, u""},
        {u"a*b", 0, 1, u""},   // neither a name nor a path: only the empty test
    };
    for (const Case& c : cases) {
        std::vector<RecordedBox> boxes;
        EXPECT_EQ(check(c.name, c.flags, boxes), c.expected) << Utf8Of(c.name) << " " << c.flags;
        if (c.message.IsEmpty()) {
            EXPECT_TRUE(boxes.empty()) << Utf8Of(c.name);
        } else {
            ASSERT_EQ(boxes.size(), 1u) << Utf8Of(c.name);
            EXPECT_EQ(boxes[0].text, c.message);
            // The type also carries bits for icons and other options, so the mask leaves only the
            // button set to compare.
            EXPECT_EQ(boxes[0].type & MB_TYPEMASK, static_cast<UINT>(MB_OK));
        }
    }

    SetThreadUILanguage(kLanguageFrench);
    std::vector<RecordedBox> boxes;
    EXPECT_EQ(check(u"a|b", FILENAME_BARE, boxes), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, CString(u"Le nom ne peut pas contenir les caract\u00E8res suivants : * ? \" < > | : / \\"));
}

TEST_F(TypedNameTest, AsksBeforeReplacingAFile) {
    SetThreadUILanguage(kLanguageEnglish);
    for (int answer : {IDYES, IDNO}) {
        std::vector<RecordedBox> boxes;
        // A new hook is made in each round, and the one before it is gone by then. It refers to
        // this round's answer and boxes, which are declared before it and so outlive it.
        CMessageBoxHookScope hook([&](const MESSAGE_BOX_REQUEST& r) {
            boxes.push_back({r.text, r.type});
            return answer;
        });
        EXPECT_EQ(fileAskForReplace(u"/out/car.max"), answer == IDYES ? 1 : 0);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, CString(u"File /out/car.max already exists.\nDo you want to replace it?"));
        EXPECT_EQ(boxes[0].type & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
    }
}

}  // namespace
