#pragma once
// Where the system keeps its files: the program folder, the per-user application folder,
// the data folder and the common and per-user preferences folders, and the preferences
// file of the running program; beside them the first-launch test, the thread's language
// and the "Product information" block of crash reports and support requests.
//
// Folders are POSIX paths ending with "/", and keep the case the system gives them.
//   program folder      the folder set with SetApplicationPath, else that of the module
//                       the calling code runs in (the program, or the plug-in whose
//                       module state is current)
//   per-user folder     <user data folder>/Varnholt/<module name>/, the user data folder
//                       being $XDG_DATA_HOME (when absolute), else ~/.local/share
//   data folder         the program folder when a folder can be made in it, else the
//                       per-user folder; chosen once per process
//   common preferences  <data folder>/Preferences/
//   user preferences    <data folder>/Preferences.<login name>/, the per-user folder
//                       itself when that cannot be made
// When the settings variable (platform/registry/SettingsFolder.h) is set, as in every test,
// the user data folder is <settings folder>/data, and a program folder that does not lie in
// the settings folder counts as one that refuses the probe: data and preferences then never
// land in the build tree or in the user's home.
//
// The path getters and setters hold one process-wide re-entrant lock while they read or
// write the cached folders.
#include "platform/core/Language.h"
#include "platform/core/String.h"
#include "platform/core/Sync.h"
#include "platform/core/WinTypes.h"

class CWinApp;

// Full path of the module the calling code runs in, normalised (fileGetLongPathName).
CString GetApplicationName();

// The folder becomes the program folder, "/" appended when missing. The three setters
// take an empty text as "none set", so that the next getter chooses the folder again
// rather than answering the root.
void SetApplicationPath(const CString& folder);
CString GetApplicationPath();

// The per-user application folder; with create, it is made when missing (the user data
// folder with its parents, then one level for "Varnholt" and one for the module's name).
// Not cached.
CString GetUserLocalApplicationPath(int create);
// The folder below which the per-user application folders lie, without "/" at the end.
CString GetUserDataFolder();

// The data folder. The probe is a folder "tmpdata" (then "tmpdata1", "tmpdata2", ... while
// the name is taken) made in the program folder and removed again at once.
CString GetApplicationDataPath();

void SetCommonPreferencesPath(const CString& folder);
// With create, one level is made when missing; failure is not reported.
CString GetCommonPreferencesPath(int create);
void SetUserPreferencesPath(const CString& folder);
// With create, one level is made when missing, and the per-user folder is taken when that
// fails. The first call caches its answer, also an uncreated one.
CString GetUserPreferencesPath(int create);

// <user preferences folder, created> + the module's name without extension + ".prefs".
CString GetPreferencesFile();

// 1 when this build of the library runs for the first time: the build date and time
// recorded on the last start differ from this build's (__DATE__ and __TIME__). The record
// is the bag ('SETT', '1STL') of the preferences file with usePrefs ('DATE', 'TIME',
// 'VERM', 'VERN'), else the profile section "settings" of the application
// ("currentVersionDate", "currentVersionTime", "currentVersionMajor",
// "currentVersionMinor"). On 1 the new build is recorded, with *major and *minor when
// given, and they receive the version recorded before (0 when none). resetRegistry deletes
// the application's profile key HKEY_CURRENT_USER\Software\<registry key>\<profile name>
// first; it is skipped when either name is empty, which would delete a whole branch.
// A null app means the application of the current module state; without one and without
// usePrefs there is nothing to read or record, and the answer is 0.
int IsFirstLaunch(CWinApp* app, int resetRegistry, int usePrefs, int* major, int* minor);
// The same for a build identified by the given texts.
int IsFirstLaunchOfBuild(CWinApp* app, int resetRegistry, int usePrefs, int* major, int* minor,
                         const CString& buildDate, const CString& buildTime);
// The build stamp of the library, as "Jun 22 2009" and "11:54:22".
CString GetLibraryBuildDate();
CString GetLibraryBuildTime();

// Preference record of the first-launch test.
inline constexpr UINT kFirstLaunchKeyA = 'SETT';
inline constexpr UINT kFirstLaunchKeyB = '1STL';

// The calling thread's user-interface language, in which resource texts are found.
void SetThreadLanguage(LANGID language);

// The "Product information" block, each line ending with "\r\n": a line of 42 hyphens,
// "Product information", the hyphens, the real operating system, the caller's version
// text, "64-bit version" (or "32-bit version"), the hyphens.
CString GetProductInformation(const CString& versionText);

// For tests: empties the four cached folders, so that the getters choose them again.
void ForgetApplicationPaths();

// The process-wide state, defined in OrvToolsStatics.cpp in the library's load order.
extern CString gApplicationPath;
extern CCriticalSection gPathLock;
extern CString gApplicationDataPath;
extern CString gCommonPreferencesPath;
extern CString gUserPreferencesPath;
