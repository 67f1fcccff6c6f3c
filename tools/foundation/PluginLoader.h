#pragma once
// The plug-in loader: finds, checks, loads, counts and frees the plug-in libraries of the
// "Plugins" folder (parsers of image and 3D formats, command plug-ins). Process-wide and
// without a lock: it runs on the thread that starts and stops the libraries.
//
// A plug-in is a ".so" that exports, as C names:
//     UINT GetLibraryVersion(void)            the release it was built against, 0x50000
//     UINT GetLoadErrorMsg(void)              optional: it has an explanation of load failures
//     int InitBitmapParser(IoPluginMode, void*) / int Init3DParser(IoPluginMode, void*)
//     InitCommandPlugin                        the command framework's entry
//
// What is opened, and how:
// - only files of the plug-ins folder, by their absolute path (no library search path);
//   the file must be a regular file, not a link, and the file, the folder and every folder
//   above it must belong to root or to the user, and none of them may be writable by group
//   or others (a folder above the plug-ins folder may be, when it is sticky, as /tmp is);
// - the file's ELF symbol table is read first (CElfProbe): a file that is no library for
//   this machine, or that lacks GetLibraryVersion or the asked entry, is refused without
//   letting the dynamic loader run any of its code;
// - only then the dynamic loader opens it (lazy, local binding) and GetLibraryVersion is
//   asked; a wrong release is refused with message 5140.
// A refused library is put in the rejected table for that entry and never tried again for
// it in this process. Refusals of our own (5900 to 5903) go to the loader's log.
#include <vector>

#include "platform/core/Collections.h"
#include "platform/core/String.h"
#include "platform/core/WinTypes.h"
#include "tools/foundation/HashMap.h"

// The release of the libraries, major in the high 16 bits, minor in the low.
inline constexpr UINT PLUGIN_LIBRARY_VERSION = 0x50000;

// Names of the plug-in interface.
inline constexpr const char16_t* kPluginVersionExport = u"GetLibraryVersion";
inline constexpr const char16_t* kPluginLoadErrorExport = u"GetLoadErrorMsg";
inline constexpr const char16_t* kBitmapParserEntry = u"InitBitmapParser";
inline constexpr const char16_t* k3DParserEntry = u"Init3DParser";
inline constexpr const char16_t* kCommandPluginEntry = u"InitCommandPlugin";

// A loaded plug-in: its module and the address of the asked entry; both null after a
// failure.
struct _DllInfo {
    HINSTANCE module;
    void* entry;
};

// The plug-ins folder: the one set, else the application folder + "Plugins/" (created,
// one level, mode 0755, when create is set and it is missing). Its case is kept.
CString GetPluginsDirectory(int create);
// Replaces the folder, exactly as given.
void SetPluginsDirectory(const CString& folder);

// 1 with info filled when the library was loaded and offers the entry; 0 otherwise.
int LoadPlugin(const CString& path, const CString& entryName, _DllInfo& info);
// Releases one load of the plug-in; with reject set it is also never loaded again for the
// entry.
void FreePlugin(HINSTANCE module, CString& entryName, int reject);
// Releases one load of every plug-in loaded for the entry.
void FreePlugins(CString& entryName);

// 0x1000 (bitmap) loads the image-parser plug-ins, 0x4000 (3D) the 3D-parser plug-ins;
// other kinds do nothing.
void RegisterIOPlugins(UINT kind);
void FreeIOPlugins(UINT kind);
// Loads every ".so" of the plug-ins folder that offers the entry and registers the file
// types of the kind it declares, with the entry as their parser callback. A library that
// declares none stays unloaded and rejected for the entry.
void ScanParserPlugins(const CString& entryName, UINT kind);

// How often the plug-in is loaded for the entry; 0 when it is not.
int GetPluginLockCount(HINSTANCE module, const CString& entryName);
// Whether the library is in the rejected table for the entry.
BOOL IsPluginRejected(const CString& path, const CString& entryName);
// The loader's log: one text per refusal of ours, oldest first (also written to the
// standard error stream).
const CStringArray& GetPluginLoaderLog();

// The process-wide state, defined in OrvToolsStatics.cpp in the library's load order.
// Keys compare exactly, with case.
struct PluginRejectKey {
    CString path;
    CString entryName;
    UINT GetHashValue() const;
    bool operator==(const PluginRejectKey& other) const { return path == other.path && entryName == other.entryName; }
};

struct PluginLockKey {
    HINSTANCE module = nullptr;
    CString entryName;
    UINT GetHashValue() const;
    bool operator==(const PluginLockKey& other) const { return module == other.module && entryName == other.entryName; }
};

struct PluginLock {
    int count = 0;
    CString path;
};

struct PluginTables {
    // Libraries never to be tried again for an entry.
    CHashTable<PluginRejectKey> rejected{101};
    // Plug-ins loaded and how often, per entry.
    CHashMap<PluginLockKey, const PluginLockKey&, PluginLock> locks{101};
    // The dynamic loader's handle of every module this loader opened, and its opens.
    struct OpenedModule {
        HINSTANCE module;
        void* handle;
        int opens;
    };
    std::vector<OpenedModule> opened;
    CStringArray log;
};

extern CString gPluginsDirectory;
extern PluginTables gPluginTables;
