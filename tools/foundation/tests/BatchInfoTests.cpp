// Batch folder rules: defaults, when sub-folders are walked and the tree recreated, the
// validity of destination texts with their messages, the destination folder of each
// source (relative texts resolved, the tree recreated below the destination, sources that
// share no folder), the shared-folder bits, the descriptions and the folder creation.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/core/Language.h"
#include "platform/core/TextCodec.h"
#include "platform/core/UserPrompt.h"
#include "platform/testing/TempFolder.h"
#include "tools/foundation/BatchInfo.h"

namespace {

// Fills in the public fields and file lists of a batch description and checks what it answers
// about recursion, destinations, messages and descriptions. A source mode of 0 stands for a
// selection, 1 for the current folder or album and 2 for a chosen folder. A destination mode of 0
// puts files beside their sources, 1 in a relative sub-folder and 2 in one folder. The list
// setters only mark a list as changed, and the question about the destination then finds out
// whether its files share a folder.
CStringArray stringArray(std::initializer_list<const char16_t*> texts) {
    CStringArray array;
    for (const char16_t* text : texts) array.Add(CString(text));
    return array;
}

// Default texts, messages and descriptions depend on the UI language of the thread. English is set
// on both sides of each test, so a test that switches to French cannot affect another one, even if
// it stops early.
class BatchInfoTest : public ::testing::Test {
protected:
    void SetUp() override { SetThreadUILanguage(kLanguageEnglish); }
    void TearDown() override { SetThreadUILanguage(kLanguageEnglish); }
};

TEST_F(BatchInfoTest, DefaultsWalkTheCurrentFolderIntoResults) {
    const BatchInfo english;
    EXPECT_EQ(english.m_SourceMode, 1u);
    EXPECT_EQ(english.m_DestinationMode, 2u);
    EXPECT_EQ(english.m_DestinationText, CString(u"./Results"));
    EXPECT_EQ(english.m_RecreateTree, 1);
    EXPECT_EQ(english.m_Recurse, 1);
    EXPECT_EQ(english.m_Flags, 0u);
    EXPECT_FALSE(english.IsAlbum());

    // The default text is chosen when the object is built, so the language must change before the
    // second object is made.
    SetThreadUILanguage(kLanguageFrench);
    const BatchInfo french;
    EXPECT_EQ(french.m_DestinationText, CString(u"./R\u00E9sultats"));
}

TEST_F(BatchInfoTest, OnlyAWalkedTreeRecursesAndRecreates) {
    // The first five fields and force are the input, the last two the expected answers. The album
    // flag is separate because source mode 1 means either the current folder or the album.
    struct Case {
        UINT source; bool album; int recurse; int recreate; UINT destination; int force;
        int canRecurse; int canRecreate;
    };
    const Case cases[] = {
        {1, false, 1, 1, 2, 0, 1, 1},   // the current folder
        {2, false, 1, 1, 2, 0, 1, 1},   // a chosen folder
        {1, true, 1, 1, 2, 0, 0, 0},    // the current album has no sub-folders
        {0, false, 1, 1, 2, 0, 0, 0},   // neither has a selection
        {2, false, 1, 1, 1, 0, 1, 0},   // recreated only below one destination folder
        {2, false, 0, 1, 2, 0, 0, 0},
        {2, false, 0, 1, 2, 1, 1, 0},   // force stands in for recursion, not here
        {2, false, 1, 0, 2, 0, 1, 0},
        {2, false, 1, 0, 2, 1, 1, 1},   // force stands in for the recreate flag
    };
    // A fresh object for each row keeps the album bits and lists of one case out of the next.
    for (const Case& c : cases) {
        BatchInfo info;
        info.m_SourceMode = c.source;
        // A single file is enough to turn the object into an album. In the third row this alone
        // changes the answers from 1, 1 to 0, 0.
        if (c.album) info.SetAlbumFiles(stringArray({u"/album/a.jpg"}), u"/album/");
        info.m_Recurse = c.recurse;
        info.m_RecreateTree = c.recreate;
        info.m_DestinationMode = c.destination;
        // The distance from the start of the table is the row number, counted from 0, which names
        // the failing row.
        const int line = static_cast<int>(&c - cases);
        EXPECT_EQ(info.CanRecurseFolder(c.force), c.canRecurse) << "case " << line;
        EXPECT_EQ(info.CanRecreateFolderTree(c.force), c.canRecreate) << "case " << line;
    }
}

// Each mode has its own rule. Mode 0 ignores the text and asks whether the source folder exists.
// Mode 1 wants a relative text without wildcards. Mode 2 also takes absolute texts but checks the
// characters of those only. A mode outside these, such as 3, is invalid and brings no message.
TEST_F(BatchInfoTest, InvalidDestinationsAreExplained) {
    testing_support::TempFolder folder;
    const char16_t* relativeMessage =
        u"Enter a valid relative path (./Results/).\n\nFiles will be created in a sub directory of the source files directory.";
    const char16_t* folderMessage =
        u"Enter an absolute (/tmp/) or relative (./Results/) path.\n\nIf the path is relative, files will be created in a "
        u"directory\nwhich location depends on the source path directory.";
    // A null message means that no box may appear, which is also expected for some invalid rows.
    struct Case { UINT mode; CString text; CString sourceFolder; int valid; const char16_t* message; };
    const Case cases[] = {
        {0, u"", FromUtf8(folder.Path()), 1, nullptr},
        {0, u"", FromUtf8(folder.Join("missing")), 0, nullptr},   // no message in this mode
        {1, u"./Results", u"", 1, nullptr},
        {1, u"../done", u"", 1, nullptr},
        {1, u"/tmp/out", u"", 0, relativeMessage},
        {1, u"out*", u"", 0, relativeMessage},
        {2, u"/tmp/out/", u"", 1, nullptr},
        {2, u"../out", u"", 1, nullptr},
        {2, u"out|new", u"", 1, nullptr},   // a relative text is taken as it is
        {2, u"/tmp/out?", u"", 0, folderMessage},
        {3, u"./Results", u"", 0, nullptr},
    };
    for (const Case& c : cases) {
        BatchInfo info;
        info.m_DestinationMode = c.mode;
        info.m_DestinationText = c.text;
        info.m_SourceFolder = c.sourceFolder;
        // Declared before the hook that writes into it, so it outlives the hook. Both end with the
        // round, and each row starts with an empty list.
        std::vector<MESSAGE_BOX_REQUEST> boxes;
        // The hook answers in place of a real box, so the test does not wait for a user and can
        // read the text.
        CMessageBoxHookScope hook([&](const MESSAGE_BOX_REQUEST& request) {
            boxes.push_back(request);
            return IDOK;
        });
        // The same question is put twice. With 0 the answer must come silently, and with 1 the
        // answer is the same but an invalid text may be explained.
        EXPECT_EQ(info.CheckDstFolder(0), c.valid) << ToUtf8(c.text);
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(info.CheckDstFolder(1), c.valid) << ToUtf8(c.text);
        // This has to stop the test on failure, because the first box is read next.
        ASSERT_EQ(boxes.size(), c.message ? 1u : 0u) << ToUtf8(c.text);
        if (c.message) {
            EXPECT_EQ(boxes[0].text, CString(c.message));
        }
    }

    SetThreadUILanguage(kLanguageFrench);
    BatchInfo french;
    // The destination mode is left at its default of 2, so the question mark in an absolute path
    // brings the longer message.
    french.m_DestinationText = u"/tmp/out?";
    std::vector<CString> texts;
    CMessageBoxHookScope hook([&](const MESSAGE_BOX_REQUEST& request) {
        texts.push_back(request.text);
        return IDOK;
    });
    EXPECT_EQ(french.CheckDstFolder(1), 0);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], CString(u"Entrez un chemin absolu (/tmp/) ou relatif (./R\u00E9sultats/).\n\nSi le chemin est relatif, "
                                u"les fichiers seront cr\u00E9\u00E9s dans un r\u00E9pertoire\ndont l'emplacement d\u00E9pend "
                                u"du r\u00E9pertoire des fichiers source."));
}

TEST_F(BatchInfoTest, OneDestinationFolderRecreatesTheSourceTree) {
    // An empty source asks for the general destination, without any file in mind.
    struct Case { const char16_t* text; int recreate; const char16_t* source; const char16_t* expected; };
    // The destination text is resolved against the base folder first, then the part of the
    // source's folder below the base is added. For "../out" and "/images/2009/june/a.jpg" that is
    // "/out/" followed by "2009/june/". A source that is not below the base adds nothing.
    const Case cases[] = {
        {u"../out", 1, u"", u"/out/"},
        {u"../out", 1, u"/images/2009/a.jpg", u"/out/2009/"},
        {u"../out", 1, u"/images/2009/june/a.jpg", u"/out/2009/june/"},
        {u"../out", 1, u"/images/a.jpg", u"/out/"},
        {u"../out", 1, u"/other/b.jpg", u"/out/"},           // outside the base folder
        {u"../out", 1, u"/images2/b.jpg", u"/out/"},         // not below "/images/" as a whole folder
        {u"../out", 1, u"/Images/2009/a.jpg", u"/out/"},     // folders compare with case
        {u"../out", 0, u"/images/2009/a.jpg", u"/out/"},
        {u"/dest", 1, u"/images/2009/a.jpg", u"/dest/2009/"},
        {u"./Results", 1, u"/images/2009/a.jpg", u"/images/Results/2009/"},
        {u"/dest?", 1, u"/images/2009/a.jpg", u"/images/Results/2009/"},   // invalid: the default
    };
    for (const Case& c : cases) {
        BatchInfo info;
        info.m_SourceMode = 2;
        // Given without a trailing slash on purpose: it must count as "/images/", or
        // "/images2/b.jpg" would look like a file below it.
        info.m_SourceFolder = u"/images";
        info.m_DestinationMode = 2;
        info.m_DestinationText = c.text;
        // Recursion stays at its default of 1, so this flag alone decides whether the tree is
        // recreated.
        info.m_RecreateTree = c.recreate;
        EXPECT_EQ(info.GetDstFolder(c.source), CString(c.expected)) << ToUtf8(c.text) << " " << ToUtf8(c.source);
    }
}

TEST_F(BatchInfoTest, DestinationsOfSelectionsAndAlbums) {
    BatchInfo info;
    info.m_SourceMode = 0;
    // The destination mode keeps its default of 2, one folder for all files, until it is changed
    // further down.
    info.m_DestinationText = u"../out";

    // One folder: the base is that folder, and the selection is no tree to recreate.
    info.SetSelFiles(stringArray({u"/shots/day1/a.jpg", u"/shots/day1/b.jpg"}));
    // The base is "/shots/day1/", and "../out" climbs one level from there.
    EXPECT_EQ(info.GetDstFolder(u""), CString(u"/shots/out/"));
    EXPECT_EQ(info.GetDstFolder(u"/shots/day1/a.jpg"), CString(u"/shots/out/"));

    // Several folders: each file's own folder is the base; without a file there is none.
    info.SetSelFiles(stringArray({u"/shots/day1/a.jpg", u"/shots/day2/b.jpg"}));
    EXPECT_EQ(info.GetDstFolder(u"/shots/day2/b.jpg"), CString(u"/shots/out/"));
    // This file is in neither list entry. The answer depends only on the path that is passed:
    // "/x/y/" and "../out" give "/x/out/".
    EXPECT_EQ(info.GetDstFolder(u"/x/y/c.jpg"), CString(u"/x/out/"));
    EXPECT_EQ(info.GetDstFolder(u""), CString());
    // Without a destination there is nothing to make, and the call reports 0.
    EXPECT_EQ(info.CreateDstFolder(u""), 0);

    // Beside each file: its folder; without a file, the shared folder or nothing (never "/").
    info.m_DestinationMode = 0;
    EXPECT_EQ(info.GetDstFolder(u"/x/y/c.jpg"), CString(u"/x/y/"));
    // The selection still holds files from two folders, so there is no shared folder to answer.
    EXPECT_EQ(info.GetDstFolder(u""), CString());
    info.SetSelFiles(stringArray({}));
    EXPECT_EQ(info.GetDstFolder(u""), CString());   // an empty selection shares no folder
    info.SetSelFiles(stringArray({u"/shots/day1/a.jpg"}));
    EXPECT_EQ(info.GetDstFolder(u""), CString(u"/shots/day1/"));

    // A relative sub-folder of each source's folder; an invalid text gives the default.
    info.m_DestinationMode = 1;
    struct Case { const char16_t* text; const char16_t* expected; };
    // Inner dots are resolved, so "small/../done" ends in "done". An absolute text is not allowed
    // in this mode and is replaced by the default "./Results".
    const Case relative[] = {
        {u"./Results", u"/x/y/Results/"},
        {u"small/../done", u"/x/y/done/"},
        {u"../up", u"/x/up/"},
        {u"/abs", u"/x/y/Results/"},
    };
    for (const Case& c : relative) {
        info.m_DestinationText = c.text;
        EXPECT_EQ(info.GetDstFolder(u"/x/y/c.jpg"), CString(c.expected)) << ToUtf8(c.text);
    }

    // An album sends a destination folder below the album's folder, even for a selection.
    BatchInfo album;
    album.m_SourceMode = 1;
    album.m_DestinationText = u"out";
    album.SetAlbumFiles(stringArray({u"/p/a.jpg", u"/q/b.jpg"}), u"/albums/trip/");
    // The album's own folder is the base. The folders "/p/" and "/q/" of its files play no part,
    // and no tree is recreated for an album.
    EXPECT_EQ(album.GetDstFolder(u"/p/a.jpg"), CString(u"/albums/trip/out/"));
    album.m_SourceMode = 0;
    EXPECT_EQ(album.GetDstFolder(u"/p/a.jpg"), CString(u"/albums/trip/out/"));
    // Beside the files of an album that share no folder: no general destination.
    album.m_SourceMode = 1;
    album.m_DestinationMode = 0;
    EXPECT_EQ(album.GetDstFolder(u""), CString());
}

TEST_F(BatchInfoTest, SharedFolderBitsFollowTheLists) {
    BatchInfo info;
    info.m_SourceMode = 0;
    // With this mode and no file given, the answer is the shared folder itself, so asking for it
    // forces the list to be examined.
    info.m_DestinationMode = 0;
    info.SetSelFiles(stringArray({u"/a/1.jpg", u"/a/2.jpg"}));
    // Setting the list compares nothing yet. The cast turns the enumerator into the unsigned type
    // of the field for the comparison.
    EXPECT_EQ(info.m_Flags, static_cast<UINT>(BatchInfo::BATCH_SELECTION_CHANGED));
    // Called for its effect on the bits. It examines the list, clears the changed bit and sets the
    // shared bit if all files lie in one folder.
    info.GetDstFolder(u"");
    EXPECT_EQ(info.m_Flags, static_cast<UINT>(BatchInfo::BATCH_SELECTION_SHARED));

    info.SetSelFiles(stringArray({u"/a/1.jpg", u"/b/2.jpg"}));
    info.GetDstFolder(u"");
    // The changed bit is gone and the shared bit is not set, so 0 means examined and without a
    // shared folder.
    EXPECT_EQ(info.m_Flags, 0u);

    info.SetAlbumFiles(stringArray({u"/c/1.jpg", u"/c/2.jpg"}), u"/albums/c/");
    // The album has its own pair of bits next to the general album bit, so its state does not mix
    // with that of the selection.
    EXPECT_EQ(info.m_Flags, static_cast<UINT>(BatchInfo::BATCH_ALBUM | BatchInfo::BATCH_ALBUM_CHANGED));
    // Source mode 1 turns the next question to the album list instead of the selection.
    info.m_SourceMode = 1;
    info.GetDstFolder(u"");
    EXPECT_EQ(info.m_Flags, static_cast<UINT>(BatchInfo::BATCH_ALBUM | BatchInfo::BATCH_ALBUM_SHARED));
    // Beside the files means the folder of the files, "/c/". The album's folder "/albums/c/" is
    // the base only for relative destinations.
    EXPECT_EQ(info.GetDstFolder(u""), CString(u"/c/"));
}

TEST_F(BatchInfoTest, InformationTellsWhereFilesGo) {
    struct Case {
        UINT source; UINT destination; int recurse; int recreate; const char16_t* text;
        std::initializer_list<const char16_t*> selection; const char16_t* expected;
    };
    // Sub-folders and the recreated tree are mentioned only where they apply, so a selection does
    // not mention them even with both flags at 1. Mode 1 shows the text as typed, mode 2 the
    // resolved folder. The long folder in the last row has 46 characters and is shortened to its
    // last 32 behind three dots.
    const Case cases[] = {
        {2, 0, 1, 1, u"", {}, u"Files are created in <b>/images/</b> directory and its sub directories."},
        {2, 0, 0, 1, u"", {}, u"Files are created in <b>/images/</b> directory."},
        {0, 0, 1, 1, u"", {u"/a/1.jpg", u"/b/2.jpg"}, u"Files are created in the source files directories ."},
        {0, 0, 1, 1, u"", {u"/a/1.jpg", u"/a/2.jpg"}, u"Files are created in <b>/a/</b> directory."},
        {2, 1, 1, 1, u"./Results", {},
         u"Files are created in <b>./Results</b> directory located in <b>/images/</b> and in its sub directories."},
        {0, 1, 1, 1, u"done", {u"/a/1.jpg"}, u"Files are created in <b>done</b> directory located in <b>/a/</b>."},
        {0, 1, 1, 1, u"done", {u"/a/1.jpg", u"/b/1.jpg"},
         u"Files are created in <b>done</b> directories located in the source file directories."},
        {2, 2, 1, 1, u"../out", {},
         u"Files are created in <b>/out/</b> directory. Source directories tree is recreated in this directory."},
        {2, 2, 1, 0, u"../out", {}, u"Files are created in <b>/out/</b> directory."},
        {0, 2, 1, 1, u"../out", {u"/a/b/1.jpg"}, u"Files are created in <b>/a/out/</b> directory."},
        {2, 2, 1, 0, u"/very/long/destination/folder/for/the/results/", {},
         u"Files are created in <b>...tination/folder/for/the/results/</b> directory."},
    };
    for (const Case& c : cases) {
        BatchInfo info;
        info.m_SourceMode = c.source;
        info.m_SourceFolder = u"/images/";
        info.m_DestinationMode = c.destination;
        info.m_Recurse = c.recurse;
        info.m_RecreateTree = c.recreate;
        info.m_DestinationText = c.text;
        // Called for each row, also with an empty list. The rows with a chosen folder must ignore
        // it.
        info.SetSelFiles(stringArray(c.selection));
        EXPECT_EQ(info.GetInformation(), CString(c.expected)) << "case " << (&c - cases);
    }

    SetThreadUILanguage(kLanguageFrench);
    BatchInfo french;
    french.m_SourceMode = 2;
    french.m_SourceFolder = u"/images/";
    // Destination mode, recursion and the recreate flag keep their defaults, so both sentences of
    // the French text are expected.
    french.m_DestinationText = u"../sortie";
    EXPECT_EQ(french.GetInformation(),
              CString(u"Les fichiers sont cr\u00E9\u00E9s dans le r\u00E9pertoire <b>/sortie/</b>. L'arborescence des "
                      u"r\u00E9pertoires source est recr\u00E9\u00E9e dans ce r\u00E9pertoire."));
}

TEST_F(BatchInfoTest, CreatesTheDestinationWithItsParents) {
    testing_support::TempFolder root;
    BatchInfo info;
    info.m_SourceMode = 2;
    // Neither this folder nor the source file below is made. The destination is worked out from
    // the path texts alone.
    info.m_SourceFolder = FromUtf8(root.Join("images/"));
    info.m_DestinationText = u"../out";
    // The base and "../out" give "out/" in the temporary folder, and "2009/june/" is added. None
    // of the three levels exists yet, so the call must make the parents too.
    EXPECT_EQ(info.CreateDstFolder(FromUtf8(root.Join("images/2009/june/a.jpg"))), 1);
    struct stat status;
    EXPECT_EQ(::stat(root.Join("out/2009/june").c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
}

}  // namespace
