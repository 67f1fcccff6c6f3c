// The application's folders and the small services that sit on them: the first-launch
// record, the thread's language and the product information block.
#include "tools/foundation/AppPaths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/App.h"
#include "platform/core/Module.h"
#include "platform/core/ResourceTable.h"
#include "platform/core/SystemInfo.h"
#include "platform/core/TextCodec.h"
#include "platform/registry/Registry.h"
#include "platform/registry/SettingsFolder.h"
#include "tools/foundation/CustomData.h"
#include "tools/foundation/FileName.h"
#include "tools/foundation/FileSystem.h"
#include "tools/foundation/PathText.h"

namespace {

constexpr const char16_t* kMakerFolder = u"Varnholt";
constexpr const char16_t* kProbeName = u"tmpdata";
// Names tried for the probe before the program folder counts as refusing it.
constexpr int kProbeCandidates = 100;

constexpr UINT kRecordDate = 'DATE';
constexpr UINT kRecordTime = 'TIME';
constexpr UINT kRecordMajor = 'VERM';
constexpr UINT kRecordMinor = 'VERN';

constexpr const char16_t* kSettingsSection = u"settings";
constexpr const char16_t* kEntryDate = u"currentVersionDate";
constexpr const char16_t* kEntryTime = u"currentVersionTime";
constexpr const char16_t* kEntryMajor = u"currentVersionMajor";
constexpr const char16_t* kEntryMinor = u"currentVersionMinor";

// A variable that is set but empty counts as not set.
bool settingsVariableSet() {
    const char* value = std::getenv(kSettingsFolderVariable);
    return value && *value;
}

// HOME wins over the password database, so a user can redirect the folder. The result is empty
// when neither source gives one, and the caller must supply its own fallback.
std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_dir) return entry->pw_dir;
    return std::string();
}

// Stops at one character, so that the root "/" stays "/" and does not become an empty text.
CString withoutTrailingSlashes(CString path) {
    while (path.GetLength() > 1 && pathEndsWithSeparator(path)) path.Truncate(path.GetLength() - 1);
    return path;
}

// The login name of the process's user; empty when it cannot be read.
CString loginName() {
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when the system names no limit; 16384 bytes are taken then. The strings
    // of the entry point into this buffer, so the name has to be converted before the function
    // returns.
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
    passwd entry {};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
        return CString();
    return FromUtf8(found->pw_name);
}

// The module's file name without folder and extension.
CString moduleTitle() { return fileStripPath(GetApplicationName(), 1); }

// An empty folder is stored as it is. The getters read an empty cache as "not chosen yet", and a
// slash added here would turn it into the root.
void storeFolder(CString& cache, const CString& folder) {
    cache = folder;
    if (!cache.IsEmpty()) fileSlashTerminate(cache);
}

// Whether a folder can be made in the program folder. Each candidate name is made
// exclusively; a taken one moves on to the next, and the one made is removed again.
bool programFolderTakesProbe(const CString& programFolder) {
    // Without a folder the probe name would be a relative path, and the test would run in the
    // current directory.
    if (programFolder.IsEmpty()) return false;
    // In tests the data must stay in the settings folder.
    if (settingsVariableSet() && !pathStartsWithFolder(programFolder, GetSettingsFolder() + u"/")) return false;
    for (int n = 0; n < kProbeCandidates; ++n) {
        CString probe = programFolder + kProbeName;
        // The names run from "tmpdata" through "tmpdata1" up to "tmpdata99".
        if (n > 0) probe.AppendFormat(u"%d", n);
        std::string systemPath;
        if (!pathToSystem(probe, systemPath)) return false;
        // mkdir fails on a name that exists, so the folder removed below is the one just made and
        // not somebody else's.
        if (::mkdir(systemPath.c_str(), 0700) == 0) {
            ::rmdir(systemPath.c_str());
            return true;
        }
        // Only a taken name is worth another try; a cause such as a missing write permission would
        // meet the next name too.
        if (errno != EEXIST) return false;
    }
    return false;
}

// Makes the last level only, so the parent has to exist. The result is dropped, and callers go on
// with the path whether or not the folder could be made.
void createOneLevel(const CString& folder) {
    if (!fileDirectoryExists(folder)) fileCreateDirectory(folder, 0);
}

}  // namespace

CString GetApplicationName() {
    const AFX_MODULE_STATE* state = AfxGetModuleState();
    const CString path = GetModulePath(state ? state->m_hCurrentInstanceHandle : nullptr);
    return path.IsEmpty() ? path : fileGetLongPathName(path);
}

void SetApplicationPath(const CString& folder) {
    CSingleLock lock(&gPathLock, TRUE);
    storeFolder(gApplicationPath, folder);
}

// Takes the folder from the module's path on first use. For "/opt/app/tool" the last separator is
// at index 8, and Left(9) keeps "/opt/app/" with its slash. SetApplicationPath locks again under
// the lock already held here, which works only because the lock is re-entrant.
CString GetApplicationPath() {
    CSingleLock lock(&gPathLock, TRUE);
    if (gApplicationPath.IsEmpty()) {
        const CString name = GetApplicationName();
        const int separator = pathLastSeparator(name);
        if (separator >= 0) SetApplicationPath(name.Left(separator + 1));
    }
    return gApplicationPath;
}

CString GetUserDataFolder() {
    if (settingsVariableSet()) return GetSettingsFolder() + u"/data";
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, since its meaning would change with the current
    // directory.
    if (dataHome && dataHome[0] == '/') return withoutTrailingSlashes(FromUtf8(dataHome));
    const std::string home = homeFolder();
    return withoutTrailingSlashes(FromUtf8(home.empty() ? std::string("/tmp") : home)) + u"/.local/share";
}

// Builds the path from the outside in, and the order matters: createOneLevel needs the parent made
// by the step before. Only the base is made with its missing parents, under mode 0700. With base
// "/home/u/.local/share" and module "viewer" the answer is
// "/home/u/.local/share/Varnholt/viewer/". With create 0 the same text comes back and the disk is
// left alone.
CString GetUserLocalApplicationPath(int create) {
    const CString base = GetUserDataFolder();
    if (create) CreateFolderPath(base, 0700);
    CString path = base + u"/" + kMakerFolder + u"/";
    if (create) createOneLevel(path);
    path += moduleTitle();
    path += u"/";
    if (create) createOneLevel(path);
    return path;
}

// The probe writes to the disk, so its outcome is cached and later calls do not repeat it. The
// fallback folder is created at once, because both preferences folders are made as a single level
// below the answer.
CString GetApplicationDataPath() {
    CSingleLock lock(&gPathLock, TRUE);
    if (gApplicationDataPath.IsEmpty()) {
        const CString programFolder = GetApplicationPath();
        gApplicationDataPath = programFolderTakesProbe(programFolder) ? programFolder : GetUserLocalApplicationPath(1);
    }
    return gApplicationDataPath;
}

void SetCommonPreferencesPath(const CString& folder) {
    CSingleLock lock(&gPathLock, TRUE);
    storeFolder(gCommonPreferencesPath, folder);
}

CString GetCommonPreferencesPath(int create) {
    CSingleLock lock(&gPathLock, TRUE);
    if (gCommonPreferencesPath.IsEmpty()) {
        const CString folder = GetApplicationDataPath() + u"Preferences/";
        // Reached only while the cache is empty: after a first call with create 0, a later call
        // with create 1 returns the cached path without making the folder.
        if (create) createOneLevel(folder);
        SetCommonPreferencesPath(folder);
    }
    return gCommonPreferencesPath;
}

void SetUserPreferencesPath(const CString& folder) {
    CSingleLock lock(&gPathLock, TRUE);
    storeFolder(gUserPreferencesPath, folder);
}

CString GetUserPreferencesPath(int create) {
    CSingleLock lock(&gPathLock, TRUE);
    if (gUserPreferencesPath.IsEmpty()) {
        CString folder = GetApplicationDataPath() + u"Preferences." + loginName() + u"/";
        // The per-user folder steps in only when creation was asked for and failed. With create 0
        // the path is cached without a look at the disk, and this fallback is then passed over in
        // later calls as well.
        if (create && !fileDirectoryExists(folder) && !fileCreateDirectory(folder, 0))
            folder = GetUserLocalApplicationPath(1);
        SetUserPreferencesPath(folder);
    }
    return gUserPreferencesPath;
}

CString GetPreferencesFile() { return GetUserPreferencesPath(1) + moduleTitle() + u".prefs"; }

// The four are emptied together because they build on each other: both preferences folders derive
// from the data folder, which may be the program folder. Clearing just one would leave the others
// pointing at the old place.
void ForgetApplicationPaths() {
    CSingleLock lock(&gPathLock, TRUE);
    gApplicationPath.Empty();
    gApplicationDataPath.Empty();
    gCommonPreferencesPath.Empty();
    gUserPreferencesPath.Empty();
}

// --- First launch -----------------------------------------------------------------------

CString GetLibraryBuildDate() { return CString(__DATE__); }
CString GetLibraryBuildTime() { return CString(__TIME__); }

namespace {

// What the last start recorded. Empty texts and zeros stand for "nothing recorded", which differs
// from a real build stamp and so counts as a first launch.
struct BuildRecord {
    CString date;
    CString time;
    int major = 0;
    int minor = 0;
};

bool hasKeyText(LPCWSTR name) {
    if (!name) return false;
    for (const char16_t* unit = name; *unit; ++unit)
        if (!pathIsSeparator(*unit) && *unit != u' ') return true;
    return false;
}

// Deletes HKEY_CURRENT_USER\Software\<registry key>\<profile name> with all below it; a key
// or profile name without a name in it is refused, as it would take a whole branch.
void deleteApplicationKey(const CWinApp& app) {
    if (!hasKeyText(app.m_pszRegistryKey) || !hasKeyText(app.m_pszProfileName)) return;
    HKEY company = nullptr;
    const CString companyPath = CString(u"Software\\") + app.m_pszRegistryKey;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, companyPath, 0, KEY_ALL_ACCESS, &company) != ERROR_SUCCESS) return;
    // The deletion starts at the opened company key and names the profile below it, so sibling
    // profiles of the same company stay.
    RegDeleteTreeW(company, app.m_pszProfileName);
    RegCloseKey(company);
}

}  // namespace

// Works in a fixed order: read the old record, compare, reset the profile key if asked, write the
// new record, hand back the old version. major and minor serve both ways, carrying the new version
// in and the recorded one out, and count only when both are given.
int IsFirstLaunchOfBuild(CWinApp* app, int resetRegistry, int usePrefs, int* major, int* minor,
                         const CString& buildDate, const CString& buildTime) {
    if (!app) app = AfxGetApp();
    // Preferences need no application object, so a null app ends the test only in profile mode.
    if (!app && !usePrefs) return 0;

    BuildRecord recorded;
    CCustomData bag;
    CString prefsFile;
    if (usePrefs) {
        prefsFile = GetPreferencesFile();
        bag.LoadFromPrefs(prefsFile, kFirstLaunchKeyA, kFirstLaunchKeyB);
        bag.GetString(kRecordDate, recorded.date);
        bag.GetString(kRecordTime, recorded.time);
        bag.GetInt(kRecordMajor, recorded.major, 0);
        bag.GetInt(kRecordMinor, recorded.minor, 0);
    } else {
        recorded.date = app->GetProfileString(kSettingsSection, kEntryDate);
        recorded.time = app->GetProfileString(kSettingsSection, kEntryTime);
        recorded.major = static_cast<int>(app->GetProfileInt(kSettingsSection, kEntryMajor, 0));
        recorded.minor = static_cast<int>(app->GetProfileInt(kSettingsSection, kEntryMinor, 0));
    }
    // Date and time alone decide; a changed version number with the same stamp is no first launch.
    // On this path *major and *minor keep the caller's values.
    if (recorded.date == buildDate && recorded.time == buildTime) return 0;

    // Must come after the old record is read and before the new one is written. In profile mode
    // the record lies below the deleted key, so a later reset would wipe it and the next start
    // would count as a first launch again.
    if (resetRegistry && app) deleteApplicationKey(*app);

    if (usePrefs) {
        bag.SetString(kRecordDate, buildDate);
        bag.SetString(kRecordTime, buildTime);
        if (major && minor) {
            bag.SetInt(kRecordMajor, *major);
            bag.SetInt(kRecordMinor, *minor);
        }
        bag.SaveToPrefs(prefsFile, kFirstLaunchKeyA, kFirstLaunchKeyB);
    } else {
        app->WriteProfileString(kSettingsSection, kEntryDate, buildDate);
        app->WriteProfileString(kSettingsSection, kEntryTime, buildTime);
        if (major && minor) {
            app->WriteProfileInt(kSettingsSection, kEntryMajor, *major);
            app->WriteProfileInt(kSettingsSection, kEntryMinor, *minor);
        }
    }
    // Only now may the caller's numbers be overwritten, as the writes above still needed them.
    if (major && minor) {
        *major = recorded.major;
        *minor = recorded.minor;
    }
    return 1;
}

int IsFirstLaunch(CWinApp* app, int resetRegistry, int usePrefs, int* major, int* minor) {
    return IsFirstLaunchOfBuild(app, resetRegistry, usePrefs, major, minor, GetLibraryBuildDate(), GetLibraryBuildTime());
}

// --- Language and product information ---------------------------------------------------

void SetThreadLanguage(LANGID language) { SetThreadUILanguage(language); }

CString GetProductInformation(const CString& versionText) {
    const CString separator(u'-', 42);
    const char16_t* endOfLine = u"\r\n";
    CString text;
    text += separator + endOfLine;
    text += CString(u"Product information") + endOfLine;
    text += separator + endOfLine;
    text += GetOperatingSystemText() + endOfLine;
    text += versionText + endOfLine;
    // The pointer size tells the width of this program, not that of the operating system, which
    // may be wider.
    text += CString(sizeof(void*) == 8 ? u"64-bit version" : u"32-bit version") + endOfLine;
    text += separator + endOfLine;
    return text;
}
