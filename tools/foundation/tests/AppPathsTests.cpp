// Application folders: the program folder and its trailing separator, the data folder
// chosen by the probe (taken names skipped, refusing and foreign program folders sending
// the data to the per-user folder), the two preferences folders and their fall-back, the
// preferences file, the first-launch record in the preferences file and in the profile
// with its guarded registry reset, the thread language and the product information.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "platform/core/App.h"
#include "platform/core/Language.h"
#include "platform/core/ResourceTable.h"
#include "platform/core/SystemInfo.h"
#include "platform/core/TextCodec.h"
#include "platform/registry/Registry.h"
#include "platform/registry/SettingsFolder.h"
#include "platform/testing/TempFolder.h"
#include "tools/foundation/AppPaths.h"
#include "tools/foundation/CustomData.h"
#include "tools/foundation/ResourceText.h"
#include "tools/foundation/tests/PathTestSupport.h"

namespace {

// Checks the application folder functions against real folders on disk. The fixture points the
// settings folder variable at a temporary folder and drops the paths chosen so far. A test then
// sets a program folder, asks for the data or preferences folder and compares the answer with a
// path built from the same temporary folder. The order matters, because the first answer is
// remembered and later questions get it again. The launch, language and product tests at the end
// work through the registry, the preferences file and the thread language instead.
std::string utf8(const CString& text) { return ToUtf8(text); }

using path_tests::exists;
using path_tests::isFolder;

// The entry belongs to the C library and can be overwritten by a later lookup, so the name is
// copied out. A user without an entry gives an empty text, and the expected folder is then just
// "Preferences." with nothing after the dot.
std::string loginName() {
    const passwd* entry = ::getpwuid(::geteuid());
    return entry && entry->pw_name ? entry->pw_name : "";
}

// Each test gets a settings folder of its own (and so a registry and a user data folder of
// its own) and chooses the application folders afresh.
class AppPathsTest : public ::testing::Test {
protected:
    // The variable is set before the paths are forgotten, so whatever is chosen next is worked out
    // from this test's own folder.
    void SetUp() override {
        // The text is copied because the setenv below may invalidate the pointer that getenv
        // returned.
        if (const char* old = std::getenv(kSettingsFolderVariable)) m_previous = old;
        ::setenv(kSettingsFolderVariable, m_settings.Path().c_str(), 1);
        ForgetApplicationPaths();
    }
    void TearDown() override {
        // Forgetting here keeps a folder chosen inside this test's temporary folder from reaching
        // code that runs after it.
        ForgetApplicationPaths();
        // An unset variable is removed again rather than set to an empty text, which getenv would
        // report as present.
        if (m_previous) ::setenv(kSettingsFolderVariable, m_previous->c_str(), 1);
        else ::unsetenv(kSettingsFolderVariable);
    }

    // A program folder inside the settings folder, where the probe may be made.
    std::string MakeProgramFolder() {
        const std::string folder = m_settings.Join("program");
        ::mkdir(folder.c_str(), 0755);
        // The trailing slash lets callers append a name directly and compare the result with the
        // stored form of a program folder.
        return folder + "/";
    }
    // The last part is the name of the test program, so the expected texts hold only while the
    // executable is called foundation_tests.
    std::string PerUserFolder() const { return m_settings.Join("data/Varnholt/foundation_tests/"); }

    // The test framework builds a new fixture object for each test, so this folder exists before
    // SetUp reads its path and is not shared between tests.
    testing_support::TempFolder m_settings;
    // Holds no value when the variable was unset before the test, which TearDown must tell apart
    // from a variable holding an empty text.
    std::optional<std::string> m_previous;
};

// None of these folders is made by the test. The getters are asked with 1 and must still answer
// the stored text, so a path that was set explicitly wins over the probe and its fall-backs.
TEST_F(AppPathsTest, SettersEndFoldersWithOneSlashAndKeepTheirCase) {
    struct Case { const char16_t* given; const char16_t* stored; };
    const Case cases[] = {
        {u"/opt/Zentrim", u"/opt/Zentrim/"},
        {u"/opt/Zentrim/", u"/opt/Zentrim/"},
        {u"/Opt/Mixed Case/Bin", u"/Opt/Mixed Case/Bin/"},
    };
    // Each round sets all three paths again without forgetting them first, so a setter must
    // replace an earlier value.
    for (const Case& c : cases) {
        SetApplicationPath(c.given);
        SetCommonPreferencesPath(c.given);
        SetUserPreferencesPath(c.given);
        EXPECT_EQ(GetApplicationPath(), CString(c.stored)) << utf8(c.given);
        EXPECT_EQ(GetCommonPreferencesPath(1), CString(c.stored)) << utf8(c.given);
        EXPECT_EQ(GetUserPreferencesPath(1), CString(c.stored)) << utf8(c.given);
    }
}

// Nothing sets the program folder here, so the answer has to come from the running executable.
TEST_F(AppPathsTest, ProgramFolderIsTheRunningModulesFolder) {
    char exe[4096] = {};
    // readlink writes no terminating zero, so the text is built from the returned length. One byte
    // of the buffer is held back.
    const ssize_t length = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(length, 0);
    const std::string program(exe, static_cast<size_t>(length));
    EXPECT_EQ(utf8(GetApplicationName()), program);
    // Cutting one past the last slash keeps the slash: "/a/b/tests" gives "/a/b/".
    EXPECT_EQ(utf8(GetApplicationPath()), program.substr(0, program.rfind('/') + 1));
}

TEST_F(AppPathsTest, WritableProgramFolderHoldsDataAndPreferences) {
    const std::string program = MakeProgramFolder();
    SetApplicationPath(FromUtf8(program));
    // This first question runs the probe and fixes the data folder. The preferences folders below
    // are derived from it.
    EXPECT_EQ(utf8(GetApplicationDataPath()), program);
    EXPECT_FALSE(exists(program + "tmpdata"));   // the probe is removed again

    EXPECT_EQ(utf8(GetCommonPreferencesPath(1)), program + "Preferences/");
    EXPECT_TRUE(isFolder(program + "Preferences"));
    // The per-user folder sits beside the common one and is told apart by the login name after the
    // dot.
    const std::string user = program + "Preferences." + loginName() + "/";
    EXPECT_EQ(utf8(GetUserPreferencesPath(1)), user);
    EXPECT_TRUE(isFolder(user));
    // The file is named after the running program, not after the folder that was set, which is
    // called "program" here.
    EXPECT_EQ(utf8(GetPreferencesFile()), user + "foundation_tests.prefs");
}

// The first two names are taken, one by a folder and one by a plain file. The probe has to go on
// to "tmpdata2", succeed there and still choose the program folder.
TEST_F(AppPathsTest, ProbeSkipsTakenNamesAndLeavesThemAlone) {
    const std::string program = MakeProgramFolder();
    ::mkdir((program + "tmpdata").c_str(), 0755);
    // The stream is a temporary and closes at the end of the statement, so the file is on disk
    // before the probe runs. It also shows whether a folder that was already there keeps its
    // content.
    std::ofstream(program + "tmpdata/keep") << "x";
    std::ofstream(program + "tmpdata1") << "a file";
    SetApplicationPath(FromUtf8(program));
    EXPECT_EQ(utf8(GetApplicationDataPath()), program);
    EXPECT_TRUE(exists(program + "tmpdata/keep"));
    // Together with the next check this proves the name is still a plain file and was not replaced
    // by a folder.
    EXPECT_FALSE(isFolder(program + "tmpdata1"));
    EXPECT_TRUE(exists(program + "tmpdata1"));
    EXPECT_FALSE(exists(program + "tmpdata2"));
}

// The two cases fail for different reasons. In the first the parent folder is missing, so no
// folder can be made in it. In the second a probe could be made, but the place is not allowed
// during tests. Both must end in the same per-user folder.
TEST_F(AppPathsTest, RefusedProbeSendsDataAndPreferencesToThePerUserFolder) {
    testing_support::TempFolder outside;   // writable, but not in the settings folder
    struct Case { std::string program; const char* why; };
    const Case cases[] = {
        {m_settings.Join("missing/program/"), "a folder that cannot hold the probe"},
        {outside.Path() + "/", "a program folder outside the settings folder"},
    };
    for (const Case& c : cases) {
        // Without this the second case would get the data folder chosen in the first one and prove
        // nothing.
        ForgetApplicationPaths();
        SetApplicationPath(FromUtf8(c.program));
        EXPECT_EQ(utf8(GetUserLocalApplicationPath(0)), PerUserFolder()) << c.why;
        // Choosing the per-user folder for the data also makes it on disk, as the next check
        // shows.
        EXPECT_EQ(utf8(GetApplicationDataPath()), PerUserFolder()) << c.why;
        EXPECT_TRUE(isFolder(PerUserFolder())) << c.why;
        EXPECT_EQ(utf8(GetCommonPreferencesPath(1)), PerUserFolder() + "Preferences/") << c.why;
        // The preferences keep their two folder names below the per-user folder. That differs from
        // the fall-back of the user preferences alone, which is the per-user folder itself.
        EXPECT_EQ(utf8(GetUserPreferencesPath(1)), PerUserFolder() + "Preferences." + loginName() + "/") << c.why;
        EXPECT_TRUE(isFolder(PerUserFolder() + "Preferences." + loginName())) << c.why;
    }
    // The foreign folder is writable, so a leftover probe or preferences folder would show up
    // here.
    EXPECT_FALSE(exists(outside.Join("tmpdata")));
    EXPECT_FALSE(exists(outside.Join("Preferences")));
}

// Outside tests the per-user folders follow the XDG data folder of the user.
TEST_F(AppPathsTest, PerUserFolderFollowsTheXdgDataFolder) {
    struct Case { const char* dataHome; const char* home; const char* expected; };
    // An absolute data folder is used and keeps a single slash at the join. A relative one is
    // ignored, as the XDG rules ask, and so is an unset one. Both then give ".local/share" below
    // the home folder.
    const Case cases[] = {
        {"/srv/Data/", "/home/ann", "/srv/Data/Varnholt/foundation_tests/"},
        {"relative/data", "/home/ann", "/home/ann/.local/share/Varnholt/foundation_tests/"},
        {nullptr, "/home/Bob/", "/home/Bob/.local/share/Varnholt/foundation_tests/"},
    };
    // Both variables are copied before the loop changes them, because the pointers from getenv may
    // not outlive a setenv.
    const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    const char* oldDataHome = std::getenv("XDG_DATA_HOME");
    const std::string savedDataHome = oldDataHome ? oldDataHome : "";
    ::unsetenv(kSettingsFolderVariable);
    // The paths are not forgotten between rounds, yet three different answers are expected. The
    // per-user folder must therefore be worked out from the environment at each call.
    for (const Case& c : cases) {
        if (c.dataHome) ::setenv("XDG_DATA_HOME", c.dataHome, 1);
        else ::unsetenv("XDG_DATA_HOME");
        ::setenv("HOME", c.home, 1);
        EXPECT_EQ(utf8(GetUserLocalApplicationPath(0)), c.expected) << (c.dataHome ? c.dataHome : "(unset)");
    }
    ::setenv("HOME", oldHome.c_str(), 1);
    // The old pointer serves only to tell set from unset here. The text itself comes from the
    // copy.
    if (oldDataHome) ::setenv("XDG_DATA_HOME", savedDataHome.c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
    ::setenv(kSettingsFolderVariable, m_settings.Path().c_str(), 1);
}

TEST_F(AppPathsTest, DataFolderStaysOnceChosen) {
    const std::string program = MakeProgramFolder();
    SetApplicationPath(FromUtf8(program));
    ASSERT_EQ(utf8(GetApplicationDataPath()), program);
    // A probe in this missing folder would fail and send the data to the per-user folder. The
    // unchanged answer shows that no second probe decides the matter.
    SetApplicationPath(FromUtf8(m_settings.Join("missing/")));
    EXPECT_EQ(utf8(GetApplicationDataPath()), program);
}

TEST_F(AppPathsTest, UserPreferencesFallBackToThePerUserFolder) {
    const std::string program = MakeProgramFolder();
    // A file in the way: the folder cannot be made.
    std::ofstream(program + "Preferences." + loginName()) << "x";
    SetApplicationPath(FromUtf8(program));
    // The probe still succeeds in the program folder, so only the user preferences move. They go
    // straight into the per-user folder, without a "Preferences." folder below it.
    EXPECT_EQ(utf8(GetUserPreferencesPath(1)), PerUserFolder());
    EXPECT_TRUE(isFolder(PerUserFolder()));
    // The preferences file follows the folder that was really chosen, so it does not point below
    // the blocked name.
    EXPECT_EQ(utf8(GetPreferencesFile()), PerUserFolder() + "foundation_tests.prefs");
}

TEST_F(AppPathsTest, FirstAnswerWithoutCreateIsKept) {
    const std::string program = MakeProgramFolder();
    SetApplicationPath(FromUtf8(program));
    const std::string user = program + "Preferences." + loginName() + "/";
    EXPECT_EQ(utf8(GetUserPreferencesPath(0)), user);
    // Asking with 1 after an answer given for 0 returns the remembered path and makes nothing.
    // Code that needs the folder on disk must ask with 1 the first time.
    EXPECT_EQ(utf8(GetUserPreferencesPath(1)), user);
    EXPECT_FALSE(exists(user));
    EXPECT_EQ(utf8(GetCommonPreferencesPath(0)), program + "Preferences/");
    EXPECT_FALSE(exists(program + "Preferences"));
}

TEST_F(AppPathsTest, FirstLaunchInThePreferencesFile) {
    SetApplicationPath(FromUtf8(MakeProgramFolder()));
    // The two numbers go in as the running version and come back as the version recorded before,
    // so they must be set again before a call that should record them.
    int major = 5, minor = 0;
    EXPECT_EQ(IsFirstLaunchOfBuild(nullptr, 0, 1, &major, &minor, u"Jun 22 2009", u"11:54:22"), 1);
    EXPECT_EQ(major, 0);   // nothing was recorded before
    EXPECT_EQ(minor, 0);
    // The same date and time now match the record. Null pointers are accepted when the caller does
    // not want the old version.
    EXPECT_EQ(IsFirstLaunchOfBuild(nullptr, 0, 1, nullptr, nullptr, u"Jun 22 2009", u"11:54:22"), 0);

    CCustomData record;
    // The record is read straight from the file, so the test checks what was stored and not only
    // what the function answers.
    ASSERT_EQ(record.LoadFromPrefs(GetPreferencesFile(), 'SETT', '1STL'), 1);
    CString date, time;
    // Starting at -1 keeps a value that was not read from passing as a version.
    int recordedMajor = -1;
    EXPECT_EQ(record.GetString('DATE', date), 1);
    EXPECT_EQ(record.GetString('TIME', time), 1);
    EXPECT_EQ(record.GetInt('VERM', recordedMajor), 1);
    EXPECT_EQ(date, CString(u"Jun 22 2009"));
    EXPECT_EQ(time, CString(u"11:54:22"));
    // The file holds the 5 that was passed in, not the 0 handed back, and the second call with
    // null pointers left it alone.
    EXPECT_EQ(recordedMajor, 5);

    // Another time of day is another build; it learns the version recorded before it.
    major = 5;
    minor = 1;
    // The date is equal and the time differs by one second, which is enough for a new build.
    // Version 5.1 goes in and the recorded 5.0 comes out.
    EXPECT_EQ(IsFirstLaunchOfBuild(nullptr, 0, 1, &major, &minor, u"Jun 22 2009", u"11:54:23"), 1);
    EXPECT_EQ(major, 5);
    EXPECT_EQ(minor, 0);
    EXPECT_EQ(IsFirstLaunchOfBuild(nullptr, 0, 1, &major, &minor, u"Jun 22 2009", u"11:54:23"), 0);
    // The library's own build stamp.
    EXPECT_EQ(IsFirstLaunch(nullptr, 0, 1, nullptr, nullptr), 1);
    // The call before recorded the library's stamp over the one used above, so the same question
    // now finds a match.
    EXPECT_EQ(IsFirstLaunch(nullptr, 0, 1, nullptr, nullptr), 0);
}

// Writes a value below HKEY_CURRENT_USER.
void writeUserValue(const char16_t* key, const char16_t* name) {
    HKEY opened = nullptr;
    // The assertion leaves only this helper, not the calling test. Missing parent keys are made
    // along with the last one, so callers can pass a deep path at once.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &opened, nullptr), ERROR_SUCCESS);
    const DWORD value = 7;
    RegSetValueExW(opened, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(opened);
}

bool userKeyExists(const char16_t* key) {
    HKEY opened = nullptr;
    // Opening does not create the key, so asking leaves the registry as it was.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
    RegCloseKey(opened);
    return true;
}

TEST_F(AppPathsTest, FirstLaunchInTheProfileResetsTheApplicationsKey) {
    CWinApp app(u"Zentrim");
    // The registry key name must be set before any profile call, because it decides the branch
    // below which the profile is kept.
    app.SetRegistryKey(u"Varnholt");
    writeUserValue(u"Software\\Varnholt\\Zentrim\\Render", u"gamma");
    // This key is a sibling of the application's own key and marks the limit of the reset.
    writeUserValue(u"Software\\Varnholt\\Other", u"kept");

    int major = 5, minor = 0;
    EXPECT_EQ(IsFirstLaunchOfBuild(&app, 1, 0, &major, &minor, u"Jun 22 2009", u"11:54:22"), 1);
    EXPECT_FALSE(userKeyExists(u"Software\\Varnholt\\Zentrim\\Render"));
    EXPECT_TRUE(userKeyExists(u"Software\\Varnholt\\Other"));
    // The record lies in the same branch that was just reset, so it has to be written after the
    // reset or it would be deleted too.
    EXPECT_EQ(app.GetProfileString(u"settings", u"currentVersionDate"), CString(u"Jun 22 2009"));
    EXPECT_EQ(app.GetProfileString(u"settings", u"currentVersionTime"), CString(u"11:54:22"));
    // A missing value would come back as the default -1, which is a huge number when unsigned and
    // cannot equal 5.
    EXPECT_EQ(app.GetProfileInt(u"settings", u"currentVersionMajor", -1), 5u);
    EXPECT_EQ(app.GetProfileInt(u"settings", u"currentVersionMinor", -1), 0u);

    writeUserValue(u"Software\\Varnholt\\Zentrim\\Render", u"gamma");
    EXPECT_EQ(IsFirstLaunchOfBuild(&app, 1, 0, &major, &minor, u"Jun 22 2009", u"11:54:22"), 0);
    EXPECT_TRUE(userKeyExists(u"Software\\Varnholt\\Zentrim\\Render"));   // same build: nothing reset

    major = 6;
    minor = 2;
    // The date differs, so this is a first launch, but the second argument is 0 and the key must
    // stay.
    EXPECT_EQ(IsFirstLaunchOfBuild(&app, 0, 0, &major, &minor, u"Jul 01 2009", u"08:00:00"), 1);
    EXPECT_TRUE(userKeyExists(u"Software\\Varnholt\\Zentrim\\Render"));   // no reset asked
    // Version 6.2 went in and the recorded 5.0 came out.
    EXPECT_EQ(major, 5);
    EXPECT_EQ(minor, 0);
}

TEST_F(AppPathsTest, ResetWithoutAProfileNameLeavesTheBranch) {
    CWinApp app(u"Zentrim");
    app.SetRegistryKey(u"Varnholt");
    // An empty profile name would name the whole "Varnholt" branch.
    std::free(const_cast<LPWSTR>(app.m_pszProfileName));
    // One zeroed character makes an empty text. It comes from calloc because the name it replaces
    // was released with free.
    app.m_pszProfileName = static_cast<LPCWSTR>(std::calloc(1, sizeof(char16_t)));
    writeUserValue(u"Software\\Varnholt\\Other", u"kept");
    writeUserValue(u"Software\\Varnholt\\Zentrim", u"kept");

    // The launch still counts as the first one. Only the reset is left out.
    EXPECT_EQ(IsFirstLaunchOfBuild(&app, 1, 0, nullptr, nullptr, u"Jun 22 2009", u"11:54:22"), 1);
    EXPECT_TRUE(userKeyExists(u"Software\\Varnholt\\Other"));
    EXPECT_TRUE(userKeyExists(u"Software\\Varnholt\\Zentrim"));
}

TEST_F(AppPathsTest, ThreadLanguageChoosesTheTexts) {
    SetThreadLanguage(kLanguageFrench);
    EXPECT_EQ(GetThreadUILanguage(), kLanguageFrench);
    EXPECT_EQ(LoadStringW(5153), CString(u"./R\u00E9sultats"));
    // The language belongs to the thread and the fixture does not restore it, so English is set
    // last for the tests that follow.
    SetThreadLanguage(kLanguageEnglish);
    EXPECT_EQ(GetThreadUILanguage(), kLanguageEnglish);
    EXPECT_EQ(LoadStringW(5153), CString(u"./Results"));
}

TEST_F(AppPathsTest, ProductInformationNamesTheRealSystem) {
    const CString line(u'-', 42);
    // The system line is taken from the function itself, so the test passes on any Linux machine.
    // It checks the layout around that line, and the next checks look at its content.
    const CString expected = line + u"\r\nProduct information\r\n" + line + u"\r\n" + GetOperatingSystemText() +
                             u"\r\nZentrim 8.0.1\r\n64-bit version\r\n" + line + u"\r\n";
    EXPECT_EQ(GetProductInformation(u"Zentrim 8.0.1"), expected);
    EXPECT_EQ(GetOperatingSystemText().Find(u"Windows"), -1);
}

}  // namespace
