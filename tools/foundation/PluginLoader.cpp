// The plug-in loader over the dynamic loader: where plug-ins may come from, the symbol-table
// probe before any of their code runs, the release check, the lock and rejected tables,
// and the scan that registers the file types of parser plug-ins.
#include "tools/foundation/PluginLoader.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/ResourceTable.h"
#include "platform/core/TextCodec.h"
#include "platform/core/UserPrompt.h"
#include "tools/foundation/AppPaths.h"
#include "tools/foundation/ElfProbe.h"
#include "tools/foundation/FileName.h"
#include "tools/foundation/FileTypeRegistry.h"
#include "tools/foundation/IoFile.h"
#include "tools/foundation/OrvTools.h"
#include "tools/foundation/PathText.h"
#include "tools/foundation/ResourceText.h"
#include "tools/foundation/UseResourceHandle.h"

namespace {

// Opens plug-in libraries in stages and remembers the outcome per library and entry name.
// LoadPlugin consults the rejected table, then checks the file's place, its symbol table, the
// dynamic loader's answer, the reported release and at last the entry; a refusal at one of these
// checks adds the pair to the rejected table. The opened list counts opens per module, whatever
// the entry, while the locks table counts them per module and entry, so a successful LoadPlugin
// needs one FreePlugin to bring both down. ScanParserPlugins drives this over the plug-ins folder
// and keeps the loads that declared file types.
enum : UINT {
    IDS_PLUGIN_WRONG_RELEASE = 5140,
    IDS_PLUGIN_UNSAFE_PLACE = 5900,
    IDS_PLUGIN_OUTSIDE_FOLDER = 5901,
    IDS_PLUGIN_NOT_A_LIBRARY = 5902,
    IDS_PLUGIN_LOAD_FAILED = 5903,
};

using VersionFunction = UINT (*)();

// Entry names are plain ASCII; the export name is their 8-bit form.
std::string exportName(const CString& entryName) {
    return Utf16ToCp1252(entryName.Units());
}

template <typename... Args>
CString ownText(UINT id, const Args&... args) {
    CUseResourceHandle useOwn(OrvToolsResourceHandle());
    return FormatString(id, args...);
}

void logRefusal(const CString& text) {
    gPluginTables.log.Add(text);
    std::fprintf(stderr, "[plug-ins] %s\n", ToUtf8(text).c_str());
}

void reject(const CString& path, const CString& entryName) {
    // FreePlugin passes an empty path when it has no lock record for the module; there is no file
    // to name then.
    if (path.IsEmpty()) return;
    gPluginTables.rejected.Insert(PluginRejectKey{path, entryName});
}

// The real path of a folder, or empty.
std::string realFolder(const std::string& folder) {
    char* resolved = ::realpath(folder.c_str(), nullptr);
    // Two failures would compare equal, which is why isTrustedPlace tests pluginFolder for
    // emptiness before comparing.
    if (!resolved) return std::string();
    std::string result(resolved);
    std::free(resolved);
    return result;
}

bool trustedOwner(const struct stat& info) {
    return info.st_uid == 0 || info.st_uid == ::geteuid();
}

bool writableByOthers(const struct stat& info) {
    return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// Whether the file may be opened as a plug-in; a refusal is logged with the reason.
bool isTrustedPlace(const CString& path) {
    const CString folder = GetPluginsDirectory(0);
    std::string systemPath, systemFolder;
    const int separator = path.ReverseFind(u'/');
    if (pathIsRelative(path) || separator < 0 || !pathToSystem(path, systemPath) || !pathToSystem(folder, systemFolder)) {
        logRefusal(ownText(IDS_PLUGIN_OUTSIDE_FOLDER, path, folder));
        return false;
    }
    // The file's folder must be the plug-ins folder itself.
    const std::string pluginFolder = realFolder(systemFolder);
    // For "/opt/app/Plugins/a.so" the last slash is at 16 and the folder is "/opt/app/Plugins";
    // for "/a.so" it is at 0, and the minimum of 1 keeps "/" instead of an empty text.
    const std::string fileFolder = realFolder(systemPath.substr(0, std::max<size_t>(1, systemPath.rfind('/'))));
    struct stat info;
    // Both folders are resolved first, so a link on the way to the plug-ins folder does not
    // matter, while lstat looks at the last name itself and a link there fails S_ISREG.
    if (pluginFolder.empty() || fileFolder != pluginFolder || ::lstat(systemPath.c_str(), &info) != 0 ||
        !S_ISREG(info.st_mode)) {
        logRefusal(ownText(IDS_PLUGIN_OUTSIDE_FOLDER, path, folder));
        return false;
    }
    if (!trustedOwner(info) || writableByOthers(info)) {
        logRefusal(ownText(IDS_PLUGIN_UNSAFE_PLACE, path, path));
        return false;
    }
    // The folder and every folder above it, up to the root.
    std::string current = pluginFolder;
    for (bool first = true;; first = false) {
        // From "/opt/app/Plugins" the walk tests that folder, "/opt/app", "/opt" and "/". The
        // sticky bit excuses write access by others only above the first folder, because there it
        // keeps them from renaming or deleting entries they do not own.
        if (::stat(current.c_str(), &info) != 0 || !trustedOwner(info) ||
            (writableByOthers(info) && (first || (info.st_mode & S_ISVTX) == 0))) {
            logRefusal(ownText(IDS_PLUGIN_UNSAFE_PLACE, path, FromUtf8(current)));
            return false;
        }
        if (current == "/") return true;
        const size_t cut = current.rfind('/');
        current = cut == 0 ? std::string("/") : current.substr(0, cut);
    }
}

// The module's record among the libraries this loader opened.
std::vector<PluginTables::OpenedModule>::iterator findOpened(HINSTANCE module) {
    auto& opened = gPluginTables.opened;
    return std::find_if(opened.begin(), opened.end(), [module](const PluginTables::OpenedModule& m) { return m.module == module; });
}

// Releases one open of a module this loader opened; nothing for any other module.
void closeModule(HINSTANCE module) {
    auto it = findOpened(module);
    if (it == gPluginTables.opened.end()) return;
    // Copied out first, since the erase destroys the record that holds it. One dlclose answers one
    // dlopen, so a module opened twice stays mapped after the first call.
    void* handle = it->handle;
    if (--it->opens == 0) gPluginTables.opened.erase(it);
    ::dlclose(handle);
}

// The library's own definition of a name: dlsym also searches the library's dependencies,
// which must not stand in for an export the library lacks.
void* ownSymbol(void* handle, HINSTANCE module, const std::string& name) {
    void* address = ::dlsym(handle, name.c_str());
    return address && ModuleHandleFromAddress(address) == module ? address : nullptr;
}

}  // namespace

UINT PluginRejectKey::GetHashValue() const {
    // The joined text gives "ab" + "c" and "a" + "bc" the same hash; operator== compares the two
    // parts apart, so such keys stay distinct.
    return CHashKeyTraits<CString>::Hash(path + entryName);
}

UINT PluginLockKey::GetHashValue() const {
    const UINT low = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(module));
    return (low + static_cast<UINT>(entryName.GetLength())) * 16;
}

CString GetPluginsDirectory(int create) {
    if (!gPluginsDirectory.IsEmpty()) return gPluginsDirectory;
    CString folder = GetApplicationPath();
    fileSlashTerminate(folder);
    folder += u"Plugins/";
    std::string systemPath;
    // Mode 0755 gives group and others no write access, which isTrustedPlace requires of this
    // folder.
    if (create && !fileDirectoryExists(folder) && pathToSystem(folder, systemPath)) ::mkdir(systemPath.c_str(), 0755);
    gPluginsDirectory = folder;
    return gPluginsDirectory;
}

void SetPluginsDirectory(const CString& folder) {
    gPluginsDirectory = folder;
}

int LoadPlugin(const CString& path, const CString& entryName, _DllInfo& info) {
    info = _DllInfo{nullptr, nullptr};
    if (gPluginTables.rejected.IsFound(PluginRejectKey{path, entryName})) return 0;
    if (!isTrustedPlace(path)) {
        reject(path, entryName);
        return 0;
    }

    // The symbol table first: nothing of a library that cannot serve runs.
    CElfProbe probe;
    if (probe.ProbeFile(path) != CElfProbe::ELF_PROBE_OK || !probe.IsNativeMachine()) {
        logRefusal(ownText(IDS_PLUGIN_NOT_A_LIBRARY, path));
        reject(path, entryName);
        return 0;
    }
    const std::string versionName = exportName(kPluginVersionExport);
    const std::string entry = exportName(entryName);
    // No log text here: a plug-in for one kind of parser is a normal find when scanning for the
    // other. The rejection holds for this entry only.
    if (!probe.ExportsSymbol(versionName.c_str()) || !probe.ExportsSymbol(entry.c_str())) {
        reject(path, entryName);
        return 0;
    }

    const std::string systemPath = ToUtf8(path);
    ::dlerror();
    // The dlerror call above clears an older message, so the one read after a failure belongs to
    // this dlopen. Opening already runs the library's initialisers, which is why the place and the
    // symbols are checked first.
    void* handle = ::dlopen(systemPath.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        const char* reason = ::dlerror();
        const CString text = ownText(IDS_PLUGIN_LOAD_FAILED, path, FromUtf8(reason ? reason : ""));
        reject(path, entryName);
        logRefusal(text);
        // A plug-in that explains its load failures gets them shown.
        if (probe.ExportsSymbol(exportName(kPluginLoadErrorExport).c_str())) AfxMessageBox(text.GetString(), MB_OK);
        return 0;
    }
    void* versionAddress = ::dlsym(handle, versionName.c_str());
    const HINSTANCE module = ModuleHandleFromAddress(versionAddress);
    if (!module || ownSymbol(handle, module, versionName) != versionAddress) {
        ::dlclose(handle);
        reject(path, entryName);
        return 0;
    }
    // The open is recorded before the plug-in is asked anything, so the failures below can undo it
    // with closeModule. Loading one library for both parser entries makes opens 2 and gives two
    // lock records of count 1.
    auto opened = findOpened(module);
    if (opened == gPluginTables.opened.end())
        gPluginTables.opened.push_back({module, handle, 1});
    else
        ++opened->opens;

    const UINT version = reinterpret_cast<VersionFunction>(versionAddress)();
    if (version != PLUGIN_LIBRARY_VERSION) {
        closeModule(module);
        reject(path, entryName);
        // 0x40002 is shown as 4 and 2. The 5 and 0 passed below spell out PLUGIN_LIBRARY_VERSION
        // and have to change with it.
        const int major = static_cast<int>(version >> 16), minor = static_cast<int>(version & 0xFFFF);
        AfxMessageBox(ownText(IDS_PLUGIN_WRONG_RELEASE, path, major, minor, 5, 0).GetString(), MB_OK);
        return 0;
    }
    void* entryAddress = ownSymbol(handle, module, entry);
    if (!entryAddress) {
        closeModule(module);
        reject(path, entryName);
        return 0;
    }
    info = _DllInfo{module, entryAddress};
    // The first load for the entry takes the count from 0 to 1, a repeated one from 1 to 2. The
    // path is kept because FreePlugin gets only the module and needs the file's name to reject it.
    PluginLock lock;
    gPluginTables.locks.Find(PluginLockKey{module, entryName}, lock);
    lock.path = path;
    ++lock.count;
    gPluginTables.locks.Insert(PluginLockKey{module, entryName}, lock);
    return 1;
}

void FreePlugin(HINSTANCE module, CString& entryName, int rejectIt) {
    // After this the module may be unmapped; below, its handle serves only as a table key.
    closeModule(module);
    const PluginLockKey key{module, entryName};
    PluginLock lock;
    if (gPluginTables.locks.Find(key, lock)) {
        if (--lock.count != 0)
            gPluginTables.locks.Insert(key, lock);
        else
            gPluginTables.locks.Remove(key);
    }
    if (rejectIt) reject(lock.path, entryName);
}

void FreePlugins(CString& entryName) {
    // The keys first: each release changes the table.
    std::vector<HINSTANCE> modules;
    for (UINT pos = gPluginTables.locks.GetFirst(); pos != hash_detail::kNoPosition;) {
        PluginLock lock;
        const PluginLockKey& key = gPluginTables.locks.GetNext(pos, lock);
        if (key.entryName == entryName) modules.push_back(key.module);
    }
    for (HINSTANCE module : modules) FreePlugin(module, entryName, 0);
}

void ScanParserPlugins(const CString& entryName, UINT kind) {
    IoFile finder(IOFILE_SILENT);
    if (finder.FindFileOpen(GetPluginsDirectory(1), u"*.so")) {
        CString path;
        int exactExtension = 0;
        while (finder.FindFileNext(path, exactExtension, 0)) {
            if (!exactExtension || pathEndsWithSeparator(path)) continue;
            _DllInfo info;
            if (!LoadPlugin(path, entryName, info)) continue;
            const auto entry = reinterpret_cast<IoPluginEntry>(info.entry);
            CArray<CFileExt, const CFileExt&> types;
            int declared = 0;
            try {
                declared = entry(IOPLUGIN_DECLARE_FILE_TYPES, &types);
            } catch (...) {
                declared = 0;   // a plug-in that fails here is treated as one that declares nothing
            }
            if (!declared || types.GetSize() == 0) {
                CString name(entryName);
                // Gives back the load just taken and rejects the path, so a later scan for the
                // entry passes the file over at the first test of LoadPlugin.
                FreePlugin(info.module, name, 1);
                continue;
            }
            for (INT_PTR i = 0; i < types.GetSize(); ++i) {
                CFileExt& type = types[i];
                if ((type.GetProperties() & kind) == 0) continue;
                // The callback points into the library, so the load taken above has to outlast its
                // use.
                type.m_callback = entry;
                fileRegisterFile(type);
            }
        }
    }
    finder.FindFileClose();
}

// The kind is compared whole, so 0x5000, both kinds together, does nothing. A second call for one
// kind scans again and raises the count of the plug-ins it keeps, which then takes a second
// FreeIOPlugins to undo.
void RegisterIOPlugins(UINT kind) {
    if (kind == FILEKIND_BITMAP)
        ScanParserPlugins(kBitmapParserEntry, FILEKIND_BITMAP);
    else if (kind == FILEKIND_3D)
        ScanParserPlugins(k3DParserEntry, FILEKIND_3D);
}

void FreeIOPlugins(UINT kind) {
    CString entryName;
    if (kind == FILEKIND_BITMAP)
        entryName = kBitmapParserEntry;
    else if (kind == FILEKIND_3D)
        entryName = k3DParserEntry;
    else
        return;
    FreePlugins(entryName);
}

int GetPluginLockCount(HINSTANCE module, const CString& entryName) {
    PluginLock lock;
    return gPluginTables.locks.Find(PluginLockKey{module, entryName}, lock) ? lock.count : 0;
}

BOOL IsPluginRejected(const CString& path, const CString& entryName) {
    return gPluginTables.rejected.IsFound(PluginRejectKey{path, entryName}) ? TRUE : FALSE;
}

const CStringArray& GetPluginLoaderLog() {
    return gPluginTables.log;
}
