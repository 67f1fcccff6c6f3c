#pragma once
// The optimizer library's entry points for the host plug-in: the counted start and stop
// pair, the records of an interactive optimization and of a batch, the crash callback, the
// library's own resources and the window messages it registers.
//
// The library is an extension library: when it loads it joins the resource chain of the
// module state current during the load. The host calls InitZentrim once after the three
// other libraries' starts and CloseZentrim before their stops; the calls are counted and
// only the first start does work (English texts when the marker file
// "ZentrimEnglishCheck.txt" lies in the application folder, then the first-launch check
// that resets the application's registry settings after a new build). All of this runs on
// the host's user-interface thread and takes no lock.
//
// The interactive calls (InitOptimizer, StartOptimizer, GetOptimizerResult, StopOptimizer),
// DoBatchOptimization and SetupZentrimCrashHandler come with the optimizer window, the
// batch sheet and problem reporting.
#include "engine/simplify/SceneOptimizer.h"
#include "platform/core/Collections.h"
#include "platform/core/Module.h"
#include "platform/core/String.h"
#include "platform/core/WinTypes.h"
#include "tools/foundation/ResourceText.h"

class C3DScene;
class CCrashHandler;
class CCustomData;
class COptimizerWnd;
class CSceneExportOptions;
class CWnd;
class CZentrimSheet;

// Start flag: the library also joins the resource chain of the caller's module state; this
// is done on every call that gives it, not only the first.
inline constexpr UINT ZENTRIM_JOIN_CALLER_CHAIN = 0x100;

// The version the library reports (crash reports, the window title).
inline constexpr const char16_t* kZentrimVersionText = u"8.03";

// The marker file of the application folder that forces English texts.
inline constexpr const char16_t* kZentrimEnglishMarker = u"ZentrimEnglishCheck.txt";

// The profile value (section "settings") that names the file being optimized, from
// InitOptimizer to StopOptimizer, so that a crash report can carry it.
inline constexpr const char16_t* kZentrimSettingsSection = u"settings";
inline constexpr const char16_t* kCurrentOptimizedFileEntry = u"CurrentOptimizedFile";

void InitZentrim(UINT flags);
// The flags are not looked at; a stop without a start before it is ignored.
void CloseZentrim(UINT flags);

// The library's own module, whose string table holds the texts of the engine.
HINSTANCE ZentrimEngineResourceHandle();
// String `id` of the library's own table, in the calling thread's language.
CString LoadEngineString(UINT id);
// That string as a printf-style format (C locale) of the arguments.
template <typename... Args>
CString FormatEngineString(UINT id, const Args&... args) {
    return FormatString(LoadEngineString(id).GetString(), args...);
}

// Registered window messages of the optimizer window, obtained when the library loads.
extern const UINT WM_DIFFER_OPTIMIZE;   // "DifferOptimize"
extern const UINT WM_DIFFER_SELECTION;  // "DifferSelection"
extern const UINT WM_DIFFER_CHANGE;     // "DifferChange"

// The callback the crash handler calls before it writes a report: when the profile value
// "CurrentOptimizedFile" names a file that exists, the report carries that file and becomes
// a files report (flags 0x102), else an error report (0x101); the value is emptied. 1: go
// on with the report. Without an application object there is no value to read or empty.
int ZentrimCrashCallback(CCrashHandler* handler);

// ---- the record of one interactive optimization, from InitOptimizer to StopOptimizer
enum _ZENTRIM_INFO_FLAGS : UINT {
    ZENTRIM_INFO_SPLASH = 0x1,       // the first optimization after the plug-in started
    ZENTRIM_INFO_NEW_SCENE = 0x100,  // another scene was opened inside the optimizer window
};

struct _ZentrimInfo {
    COptimizerWnd* window = nullptr;
    CSceneOptimizer* optimizer = nullptr;  // the window's, held by its option sheet
    CZentrimSheet* sheet = nullptr;
    UINT flags = 0;
};

// ---- the record of a batch, filled by the host and read by the batch sheet
enum _BATCH_ZENTRIM_FLAGS : UINT {
    BATCH_SOURCE_MODE_1 = 0x1,       // source-selection modes of the sheet's source page
    BATCH_SOURCE_MODE_2 = 0x2,
    BATCH_HIDE_SELECT_BUTTON = 0x4,  // the source page shows no "Select..." button
    BATCH_ALBUM_FILES = 0x8,         // the album file list is given
    BATCH_WITHOUT_DIALOG = 0x40,     // run at once, without showing the sheet
};

// Reads one source file into a scene that the host owns until the end call of the save
// callback for that file; null with the reason in `error`. flag 1: option 'HDND' is off.
using ZentrimOpenCallback = C3DScene* (*)(int flag, const CString& file, CString& error, void* userData);
// end 0: writes the scene to the path with the options, non-zero on success (0 with the
// reason in `error`); end 1 (empty path, no scene): the batch is done with the current
// file and the host releases what it opened.
using ZentrimSaveCallback = int (*)(int end, int flag, const CString& path, const CSceneExportOptions& options,
                                    C3DScene* scene, CString& error, void* userData);

struct _BatchZentrimOptions {
    CCustomData* options = nullptr;  // the batch settings bag; the sheet writes the choices back
    UINT flags = 0;                  // _BATCH_ZENTRIM_FLAGS
    CWnd* parent = nullptr;
    ZentrimSaveCallback save = nullptr;
    ZentrimOpenCallback open = nullptr;
    // Replaces the batch sheet's own progress display; null for none.
    ZentrimProgressCallback progress = nullptr;
    void* userData = nullptr;  // last argument of the three callbacks
    CString folder;            // the source folder to start with
    CStringArray files;        // the source files selected to start with
    CStringArray albumFiles;   // with BATCH_ALBUM_FILES
};

// For tests: the start count and how often the first start's work ran.
int ZentrimStartCount();
int ZentrimStartWorkRuns();
