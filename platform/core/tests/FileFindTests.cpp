// Folder searches: the wildcard rules, the order and details of the entries found, and the
// FindNextFile protocol.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/FileFind.h"
#include "platform/core/TextCodec.h"
#include "platform/core/tests/TextPrinting.h"
#include "platform/testing/TempFolder.h"

namespace {

using testing_support::TempFolder;

TEST(FileFindPattern, MatchesAsTheSystemDoes) {
    struct Case { const char16_t* name; const char16_t* pattern; bool matches; };
    // In "abcabc" the pattern "*bc*bc" matches with each star taking one "a", while "abcab" has no
    // second "bc" left. Only the last extension ignores case, so "archive.TAR.gz" fails against
    // "*.tar.gz". An empty name or an empty pattern matches nothing, not even with a star.
    const Case cases[] = {
        {u"photo.jpg", u"*.*", true},
        {u"README", u"*.*", true},
        {u"README", u"*", true},
        {u"photo.jpg", u"*.jpg", true},
        {u"photo.JPG", u"*.jpg", true},          // extensions ignore case
        {u"photo.jpg", u"*.JPG", true},
        {u"photo.jpeg", u"*.jpg", false},
        {u"photo.jpg.bak", u"*.jpg", false},
        {u"IMG_01.jpg", u"IMG*", true},
        {u"img_01.jpg", u"IMG*", false},         // names keep their case
        {u"Photo.jpg", u"photo.jpg", false},
        {u"photo.jpg", u"photo.jpg", true},
        {u"a1.txt", u"a?.txt", true},
        {u"a.txt", u"a?.txt", false},            // '?' is exactly one character
        {u"a12.txt", u"a?.txt", false},
        {u"notes", u"notes.*", true},             // ".*" also takes a name without extension
        {u"notes.txt", u"notes.*", true},
        {u"notes2", u"notes.*", false},
        {u"img7", u"img*.*", true},
        {u"README", u"*.", true},                 // a final dot asks for no extension
        {u"a.txt", u"*.", false},
        {u"archive.tar.gz", u"*.tar.gz", true},
        {u"archive.TAR.gz", u"*.tar.gz", false},
        {u"abcabc", u"*bc*bc", true},
        {u"abcab", u"*bc*bc", false},
        {u".hidden", u"*.*", true},
        {u"", u"*", false},
        {u"a", u"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CFileFind::MatchesPattern(c.name, c.pattern) != 0, c.matches) << Utf8Of(c.name) << " ~ " << Utf8Of(c.pattern);
}

// Each test gets a new fixture object and so a folder of its own, filled by SetUp. Changes made in
// one test do not reach the next.
class FileFindFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // Each file contains its own name, which fixes its size: "c.jpg" is 5 bytes long, the
        // length a later test expects. The write permission is taken away only after the content
        // is in place.
        for (const char* name : {"b.txt", "A.TXT", "c.jpg", "README", ".hidden"}) std::ofstream(folder.Join(name)) << name;
        ::mkdir(folder.Join("sub").c_str(), 0700);
        ::chmod(folder.Join("c.jpg").c_str(), 0444);
    }

    // The names a search returns, in order.
    std::vector<std::string> namesFound(const std::string& pattern) {
        std::vector<std::string> names;
        CFileFind finder;
        // FindFile only tells whether a first match exists. No entry can be read until
        // FindNextFile has been called.
        BOOL more = finder.FindFile(FromUtf8(pattern));
        while (more) {
            // FindNextFile loads an entry and answers whether another one follows. The name is
            // therefore taken even when the answer is FALSE, or the last match would be lost: two
            // matches answer TRUE for A.TXT and FALSE for b.txt.
            more = finder.FindNextFile();
            names.push_back(ToUtf8(finder.GetFileName()));
        }
        return names;
    }

    TempFolder folder;
};

TEST_F(FileFindFolder, FindsTheMatchingEntriesSortedByName) {
    EXPECT_EQ(namesFound(folder.Join("*.txt")), (std::vector<std::string>{"A.TXT", "b.txt"}));
    // The order ignores case: by byte values README would come before b.txt. The two dot entries
    // are part of the result, so callers that walk into folders have to skip them.
    EXPECT_EQ(namesFound(folder.Join("*.*")),
              (std::vector<std::string>{".", "..", ".hidden", "A.TXT", "b.txt", "c.jpg", "README", "sub"}));
    EXPECT_EQ(namesFound(folder.Join("c.jpg")), (std::vector<std::string>{"c.jpg"}));
    EXPECT_TRUE(namesFound(folder.Join("*.png")).empty());
    EXPECT_TRUE(namesFound(folder.Join("missing/*.*")).empty());
    // Nothing follows the last slash, so the pattern is empty and matches no entry.
    EXPECT_TRUE(namesFound(folder.Path() + "/").empty());
}

TEST_F(FileFindFolder, EachEntryTellsItsPathKindSizeAndTime) {
    // Last write 2009-02-13 23:31:30.5 UTC.
    const struct timespec times[2] = {{1234567890, 500000000}, {1234567890, 500000000}};
    // The first time is the access time and the second the last write. The half second is there to
    // show which results keep fractions.
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.Join("c.jpg").c_str(), times, 0), 0);

    CFileFind finder;
    ASSERT_TRUE(finder.FindFile(FromUtf8(folder.Join("sub/../c*"))));
    // There is a single match, so the answer is already FALSE, yet the entry is loaded and the
    // checks below read it.
    EXPECT_FALSE(finder.FindNextFile());
    // The "sub/.." part of the search path is resolved, so root and file path come out in their
    // shortest form.
    EXPECT_EQ(finder.GetRoot(), FromUtf8(folder.Path()));
    EXPECT_EQ(finder.GetFilePath(), FromUtf8(folder.Join("c.jpg")));
    EXPECT_EQ(finder.GetFileTitle(), CString(u"c"));
    EXPECT_EQ(finder.GetLength(), 5u);
    EXPECT_FALSE(finder.IsDirectory());
    EXPECT_TRUE(finder.IsReadOnly());
    FILETIME written{};
    ASSERT_TRUE(finder.GetLastWriteTime(&written));
    // A FILETIME counts steps of 100 nanoseconds from 1601. The first number is the distance from
    // there to 1970, and the second is 1234567890.5 seconds times ten million.
    EXPECT_EQ(FileTimeToQuad(written), 116444736000000000ULL + 12345678905000000ULL);
    CTime when;
    ASSERT_TRUE(finder.GetLastWriteTime(when));
    // CTime holds whole seconds, so the half second is dropped rather than rounded up.
    EXPECT_EQ(when.GetTime(), 1234567890);
    // The last entry stays valid after the answer FALSE; asking again changes nothing.
    EXPECT_FALSE(finder.FindNextFile());
    EXPECT_EQ(finder.GetFileName(), CString(u"c.jpg"));

    // The same finder starts a new search without being closed first, and the new results replace
    // the old ones.
    ASSERT_TRUE(finder.FindFile(FromUtf8(folder.Join("s*"))));
    finder.FindNextFile();
    EXPECT_TRUE(finder.IsDirectory());
    EXPECT_FALSE(finder.IsDots());
    EXPECT_EQ(finder.GetLength(), 0u);

    // This finds ".", ".." and ".hidden" in that order. The first two begin with a dot as well,
    // but they count as dots and not as hidden entries.
    ASSERT_TRUE(finder.FindFile(FromUtf8(folder.Join(".*"))));
    finder.FindNextFile();
    EXPECT_TRUE(finder.IsDots());
    EXPECT_FALSE(finder.IsHidden());
    finder.FindNextFile();
    EXPECT_TRUE(finder.IsDots());
    finder.FindNextFile();
    EXPECT_EQ(finder.GetFileName(), CString(u".hidden"));
    EXPECT_TRUE(finder.IsHidden());
}

TEST_F(FileFindFolder, ARelativePatternSearchesTheCurrentFolder) {
    // With a null buffer getcwd allocates the text itself, hence the free below.
    char* here = ::getcwd(nullptr, 0);
    ASSERT_EQ(::chdir(folder.Path().c_str()), 0);
    CFileFind finder;
    const BOOL found = finder.FindFile(u"READ*");
    // The current folder belongs to the whole process, so it is put back before the ASSERT below
    // can leave the test.
    EXPECT_EQ(::chdir(here), 0);
    std::free(here);
    ASSERT_TRUE(found);
    finder.FindNextFile();
    // The process has already left the folder by now. The path is still right because the root was
    // made absolute when the search began.
    EXPECT_EQ(finder.GetFilePath(), FromUtf8(folder.Join("README")));

    ASSERT_TRUE(finder.FindFile(u"/*"));
    EXPECT_EQ(finder.GetRoot(), CString(u"/"));
    finder.FindNextFile();
    EXPECT_EQ(finder.GetFilePath().Left(1), CString(u"/"));
    // The root already ends in a slash, so joining it to a name must not add a second one.
    EXPECT_NE(finder.GetFilePath().Left(2), CString(u"//"));
}

}  // namespace
