// The optimizer library's entry points: the counted start with its language choice,
// first-launch check and links into the caller's resource chain, the crash callback's
// report mode and file list, the library's texts and its registered messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/simplify/CrashHandler.h"
#include "engine/simplify/ZentrimEngine.h"
#include "platform/core/App.h"
#include "platform/core/Language.h"
#include "platform/core/Messages.h"
#include "platform/core/Module.h"
#include "platform/testing/TempFolder.h"
#include "tools/foundation/AppPaths.h"

namespace {

CString toText(const std::string& path) { return CString(path.c_str()); }

// A single character is enough, since the tests care only that the file exists.
void writeFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr) << path;
    std::fputs("x", file);
    std::fclose(file);
}

// The links of this library in the chain of the current module state.
int ownLinks() {
    // Counts the entries instead of looking for one, because each start that joins the chain adds
    // a further link for the same library.
    int links = 0;
    for (CDynLinkLibrary* library : AfxGetModuleState()->GetLibraries())
        if (library->m_hModule == ZentrimEngineResourceHandle()) ++links;
    return links;
}

// A program folder of its own, the thread's language kept, the start count back at 0.
class EngineStart : public ::testing::Test {
protected:
    void SetUp() override {
        // A start left over from elsewhere would keep this test's start from being the first. A
        // fatal failure in SetUp skips the test body.
        ASSERT_EQ(ZentrimStartCount(), 0);
        language = GetThreadUILanguage();
        SetApplicationPath(toText(folder.Path()));
    }
    // Gives back whatever starts the test still holds, also after an early failure. The language
    // and the application path are shared state that would otherwise leak into later tests.
    // Removing the marker may fail when the test wrote none, and the result is ignored.
    void TearDown() override {
        while (ZentrimStartCount() > 0) CloseZentrim(0);
        SetThreadUILanguage(language);
        SetApplicationPath(CString());
        std::remove(folder.Join("ZentrimEnglishCheck.txt").c_str());
    }

    testing_support::TempFolder folder;
    LANGID language = 0;
};

TEST_F(EngineStart, TheFirstStartChoosesEnglishAndChecksTheBuildOnce) {
    // The constructor makes this the module's current application, and the destructor takes it out
    // again at the end of the test body, before TearDown closes any remaining start.
    CWinApp app(u"ZentrimStartTest");
    app.SetRegistryKey(u"Varnholt");
    app.WriteProfileString(u"Render", u"gamma", u"1.8");
    writeFile(folder.Join("ZentrimEnglishCheck.txt"));
    SetThreadUILanguage(kLanguageFrench);
    // The count of start work keeps rising after the last stop, unlike the start count, and links
    // may exist already. Both are therefore compared with their values from before the start.
    const int runs = ZentrimStartWorkRuns();
    const int links = ownLinks();

    InitZentrim(ZENTRIM_JOIN_CALLER_CHAIN);
    EXPECT_EQ(ZentrimStartCount(), 1);
    EXPECT_EQ(ZentrimStartWorkRuns(), runs + 1);
    EXPECT_EQ(GetThreadUILanguage(), kLanguageEnglish);
    EXPECT_EQ(app.GetProfileString(u"Render", u"gamma"), CString()) << "a new build resets the settings";
    EXPECT_FALSE(app.GetProfileString(u"settings", u"currentVersionDate").IsEmpty());
    EXPECT_EQ(ownLinks(), links + 1);

    // The second start only counts and links.
    SetThreadUILanguage(kLanguageFrench);
    app.WriteProfileString(u"Render", u"gamma", u"2.2");
    InitZentrim(ZENTRIM_JOIN_CALLER_CHAIN);
    EXPECT_EQ(ZentrimStartCount(), 2);
    EXPECT_EQ(ZentrimStartWorkRuns(), runs + 1);
    EXPECT_EQ(GetThreadUILanguage(), kLanguageFrench);
    EXPECT_EQ(app.GetProfileString(u"Render", u"gamma"), CString(u"2.2"));
    EXPECT_EQ(ownLinks(), links + 2);
    InitZentrim(0);
    EXPECT_EQ(ownLinks(), links + 2) << "without 0x100 there is no link";

    // Three stops match the three starts, the one without a link included, since every start
    // counts whatever its flags.
    CloseZentrim(0x100);
    CloseZentrim(0x100);
    CloseZentrim(0x100);
    EXPECT_EQ(ZentrimStartCount(), 0);
    // The count has to stay at 0. At -1, the next start would only bring it back to 0 and could
    // not count as the first.
    CloseZentrim(0x100);
    EXPECT_EQ(ZentrimStartCount(), 0) << "a stop without a start is ignored";

    // After the last stop the next start is a first start again; the build is known now.
    InitZentrim(0);
    EXPECT_EQ(ZentrimStartWorkRuns(), runs + 2);
    EXPECT_EQ(GetThreadUILanguage(), kLanguageEnglish);
    EXPECT_EQ(app.GetProfileString(u"Render", u"gamma"), CString(u"2.2"));
}

TEST_F(EngineStart, WithoutTheMarkerTheLanguageStays) {
    // There is no application object in this test, so the first start also has to get by without a
    // profile to check. The text below shows that the language is read at the time of loading,
    // with its %s left unfilled.
    SetThreadUILanguage(kLanguageFrench);
    InitZentrim(0);
    EXPECT_EQ(ZentrimStartCount(), 1);
    EXPECT_EQ(GetThreadUILanguage(), kLanguageFrench);
    EXPECT_EQ(LoadEngineString(3147), CString(u"L'objet %s est en cours d'optimisation..."));
}

// The crash callback chooses the report: a files report with the file being optimized
// when it still exists, an error report otherwise; the value is emptied either way.
TEST(ZentrimCrashCallback, FlagsAndFilesFollowTheFileBeingOptimized) {
    testing_support::TempFolder folder;
    const std::string existing = folder.Join("scene.max");
    writeFile(existing);
    struct Case {
        const char* name;
        const char* value;  // null: no value
        UINT flags;
        std::vector<std::string> files;
    };
    // Expected flags are the mode and the flag bits together: 0x100 with mode 2 for a files
    // report, 0x100 with mode 1 for an error report.
    const Case cases[] = {
        {"existing file", existing.c_str(), 0x102, {existing}},
        {"file gone", "/nonexistent/folder/scene.max", 0x101, {}},
        {"empty value", "", 0x101, {}},
        {"no value", nullptr, 0x101, {}},
    };
    CWinApp app(u"ZentrimCrashTest");
    for (const Case& c : cases) {
        // An empty string and a null are different cases: the null removes the entry from the
        // profile, while the empty string leaves it there without content.
        if (c.value)
            app.WriteProfileString(u"settings", u"CurrentOptimizedFile", toText(c.value));
        else
            app.WriteProfileString(u"settings", u"CurrentOptimizedFile", nullptr);
        // The handler starts with many other bits set, so the exact comparison below shows that
        // the callback replaces mode and flags and does not merely add to them.
        CCrashHandler handler(0x2FF);
        EXPECT_EQ(ZentrimCrashCallback(&handler), 1) << c.name;
        EXPECT_EQ(handler.GetMode() | handler.GetFlags(), c.flags) << c.name;
        std::vector<std::string> files;
        for (INT_PTR i = 0; i < handler.GetAddedFiles().GetSize(); ++i)
            files.push_back(std::string(CStringA(handler.GetAddedFiles()[i]).GetString()));
        EXPECT_EQ(files, c.files) << c.name;
        // The default "unset" would come back if the entry were missing. Getting an empty string
        // means that the callback writes the empty value even where there was none.
        EXPECT_EQ(app.GetProfileString(u"settings", u"CurrentOptimizedFile", u"unset"), CString()) << c.name;
    }
}

TEST(ZentrimCrashCallback, WithoutAnApplicationItStillAnswersAnErrorReport) {
    // Precondition of this test: the application objects of earlier tests are locals that
    // unregister when destroyed, so none may be left here.
    ASSERT_EQ(AfxGetApp(), nullptr);
    CCrashHandler handler(0x2FF);
    EXPECT_EQ(ZentrimCrashCallback(&handler), 1);
    EXPECT_EQ(handler.GetMode(), CRASH_MODE_ERROR_REPORT);
    EXPECT_EQ(handler.GetFlags(), 0x100u);
    // Even without a handler to fill in, the callback has to return 1.
    EXPECT_EQ(ZentrimCrashCallback(nullptr), 1);
}

TEST(CrashHandler, AddedFilesReplaceTheListAndSkipWhatDoesNotExist) {
    testing_support::TempFolder folder;
    writeFile(folder.Join("a.txt"));
    writeFile(folder.Join("b.txt"));
    CCrashHandler handler;
    EXPECT_EQ(handler.GetMode(), CRASH_MODE_ERROR_REPORT);
    EXPECT_EQ(handler.GetFlags(), 0x100u);
    CStringArray files;
    // The existing files are added as b before a, with the missing one between them, to show that
    // the given order is kept and the gap is closed up.
    files.Add(toText(folder.Join("b.txt")));
    files.Add(toText(folder.Join("missing.txt")));
    files.Add(toText(folder.Join("a.txt")));
    handler.AddFiles(files);
    ASSERT_EQ(handler.GetAddedFiles().GetSize(), 2);
    EXPECT_EQ(handler.GetAddedFiles()[0], toText(folder.Join("b.txt")));
    EXPECT_EQ(handler.GetAddedFiles()[1], toText(folder.Join("a.txt")));
    // An empty list replaces the former one like any other list, which makes it the way to clear
    // the files.
    handler.AddFiles(CStringArray());
    EXPECT_EQ(handler.GetAddedFiles().GetSize(), 0);
}

TEST(ZentrimEngineTexts, EveryTextInBothLanguages) {
    struct Case {
        UINT id;
        const char16_t* english;
        const char16_t* french;
    };
    const Case cases[] = {
        {3101, u"Zentrim", u"Zentrim"},
        {3107, u"Batch optimization", u"Optimisation par lots"},
        {3126, u"%d faces have been removed.", u"%d faces ont été supprimées."},
        {3131, u"Initializing optimization...", u"Initialisation de l'optimisation..."},
        {3133, u"Initializing dynamic optimization on %s", u"Initialisation de l'optimisation dynamique de %s"},
        {3145, u"%d points have been removed.", u"%d points ont été supprimés."},
        {3147, u"Object %s is currently optimized...", u"L'objet %s est en cours d'optimisation..."},
        {3157, u"Updating material optimisation information...",
         u"Mise à jour des informations d'optimisation des matériaux..."},
    };
    // This test has no fixture to restore the thread's language, so it is saved here and set back
    // after the loop. The checks in the loop are EXPECTs, which do not return early, so the
    // restoring line is reached after a mismatch too.
    const LANGID before = GetThreadUILanguage();
    for (const Case& c : cases) {
        SetThreadUILanguage(kLanguageEnglish);
        EXPECT_EQ(LoadEngineString(c.id), CString(c.english)) << c.id;
        SetThreadUILanguage(kLanguageFrench);
        EXPECT_EQ(LoadEngineString(c.id), CString(c.french)) << c.id;
    }
    SetThreadUILanguage(before);
    // The library's chain link makes them reachable through the current resource chain.
    CString text;
    EXPECT_TRUE(AfxLoadString(3133, text));
}

TEST(ZentrimEngineMessages, TheThreeMessagesAreRegisteredAtLoad) {
    const UINT messages[] = {WM_DIFFER_OPTIMIZE, WM_DIFFER_SELECTION, WM_DIFFER_CHANGE};
    const char16_t* names[] = {u"DifferOptimize", u"DifferSelection", u"DifferChange"};
    for (int i = 0; i < 3; ++i) {
        // Registered window messages lie from 0xC000 upwards. Registering a name again returns the
        // number it already has, so equal numbers prove that the library used exactly these names.
        EXPECT_GE(messages[i], 0xC000u) << i;
        EXPECT_EQ(RegisterWindowMessageW(names[i]), messages[i]) << i;
    }
    EXPECT_NE(WM_DIFFER_OPTIMIZE, WM_DIFFER_SELECTION);
    EXPECT_NE(WM_DIFFER_SELECTION, WM_DIFFER_CHANGE);
}

}  // namespace
