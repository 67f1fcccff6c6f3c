// Rewriting a file through a temporary one: the names it takes, links it refuses to
// follow, the target's mode, and a target that stays whole when nothing is committed.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/core/Exceptions.h"
#include "platform/core/TextCodec.h"
#include "platform/registry/ReplacingFile.h"
#include "platform/testing/FileContents.h"
#include "platform/testing/TempFolder.h"

using testing_support::contentOf;
using testing_support::writeFile;

// Takes CReplacingFile through its order of calls, Create, Write and Commit, and looks at the
// folder between and after them. Create opens a temporary file beside the target, Write fills it,
// and the target changes at Commit. The later tests vary the surroundings: names already taken, an
// object destroyed before its commit, a folder in the target's place and a parent folder that does
// not exist.
TEST(ReplacingFile, CommitReplacesTheTargetInOneStep) {
    testing_support::TempFolder folder;
    const std::string target = folder.Join("data.prefs");
    writeFile(target, "old");
    ::chmod(target.c_str(), 0640);

    CReplacingFile file;
    ASSERT_TRUE(file.Create(FromUtf8(target)));
    EXPECT_EQ(file.GetTemporaryPath(), FromUtf8(target + ".tmp"));
    file.Write("new content", 11);
    EXPECT_EQ(contentOf(target), "old") << "the target is untouched until the commit";
    file.Commit();
    EXPECT_EQ(contentOf(target), "new content");
    EXPECT_FALSE(std::filesystem::exists(target + ".tmp"));
    struct stat info;
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u) << "the new file takes the old one's mode";
}

TEST(ReplacingFile, TakenNamesAndLinksAreSkipped) {
    testing_support::TempFolder folder;
    const std::string target = folder.Join("data.prefs");
    const std::string elsewhere = folder.Join("elsewhere");
    writeFile(elsewhere, "not yours");
    writeFile(target + ".tmp", "stale");
    ASSERT_EQ(::symlink(elsewhere.c_str(), (target + ".tmp1").c_str()), 0);
    // A link to nothing counts as taken too. Creating a file through it would make the file it
    // points to, which the last check of this test looks for.
    ASSERT_EQ(::symlink(folder.Join("dangling").c_str(), (target + ".tmp2").c_str()), 0);

    CReplacingFile file;
    ASSERT_TRUE(file.Create(FromUtf8(target)));
    EXPECT_EQ(file.GetTemporaryPath(), FromUtf8(target + ".tmp3"));
    file.Write("fresh", 5);
    file.Commit();
    EXPECT_EQ(contentOf(target), "fresh");
    EXPECT_EQ(contentOf(elsewhere), "not yours");
    EXPECT_EQ(contentOf(target + ".tmp"), "stale");
    EXPECT_FALSE(std::filesystem::exists(folder.Join("dangling")));
}

TEST(ReplacingFile, UncommittedAndFailedRewritesLeaveTheTarget) {
    testing_support::TempFolder folder;
    const std::string target = folder.Join("data.prefs");
    writeFile(target, "old");
    {
        // The block ends without a Commit, so the destructor has to remove the temporary file and
        // leave the target alone.
        CReplacingFile file;
        ASSERT_TRUE(file.Create(FromUtf8(target)));
        file.Write("half", 4);
    }
    EXPECT_EQ(contentOf(target), "old");
    EXPECT_FALSE(std::filesystem::exists(target + ".tmp"));

    // A folder in the target's place cannot be replaced by a file.
    const std::string folderTarget = folder.Join("box");
    std::filesystem::create_directory(folderTarget);
    CReplacingFile file;
    // Create succeeds because the temporary name is free; the conflict appears at Commit.
    ASSERT_TRUE(file.Create(FromUtf8(folderTarget)));
    file.Write("x", 1);
    try {
        file.Commit();
        ADD_FAILURE() << "a commit over a folder must fail";
    } catch (CFileException* e) {
        EXPECT_NE(e->m_lOsError, -1);
        // The exception arrives as a pointer, and the handler releases it through Delete.
        e->Delete();
    }
    EXPECT_TRUE(std::filesystem::is_directory(folderTarget));
    // The object is still alive here, so the failed Commit itself has to have removed the
    // temporary file.
    EXPECT_FALSE(std::filesystem::exists(folderTarget + ".tmp"));

    CFileException error;
    CReplacingFile nowhere;
    // Given an exception object, Create returns false and fills in the cause.
    EXPECT_FALSE(nowhere.Create(FromUtf8(folder.Join("missing/data.prefs")), &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
}
