// The registry calls: handles that name a key by its path in one hive, resolved again on
// every call (a handle to a deleted key answers ERROR_KEY_DELETED), and changes written
// through to the hive file under its lock.
#include "platform/registry/Registry.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/core/File.h"
#include "platform/core/Module.h"
#include "platform/core/ResourceTable.h"
#include "platform/core/TextCodec.h"
#include "platform/registry/RegistryHive.h"
#include "platform/registry/SettingsFolder.h"

namespace {

// A call that reads or changes keys takes one process-wide lock, turns the HKEY into a hive number
// and a key path, and brings that hive up to date before it looks at the tree. Readers walk the
// path and copy the answer out while they still hold the lock. Writers pass a lambda to changeKey,
// which takes the hive's file lock, reads the tree again, applies the change and stores it.
// Handles hold paths, not pointers, because a refresh replaces the whole tree, so a RegistryKey
// pointer is good only until the next refresh.
enum HiveIndex { kClassesRoot, kCurrentUser, kLocalMachine, kUsers, kCurrentConfig, kHiveCount };
// Indexed by HiveIndex, so both lists must keep the same order. The names also become file names
// in hiveFile; renaming one would leave the settings stored under the old name behind.
constexpr const char* kHiveNames[kHiveCount] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                                                "HKEY_USERS", "HKEY_CURRENT_CONFIG"};
// Accepted in a request but dropped by newHandle: there is one view of the tree, and no lookup
// depends on these bits.
constexpr REGSAM kWow64Bits = KEY_WOW64_32KEY | KEY_WOW64_64KEY;

using KeyPath = std::vector<std::u16string>;

// What an HKEY from newHandle points to. The path runs from the hive's root and is walked again on
// each use, so the handle outlives reloads of the tree and notices when its key is gone.
struct KeyHandle {
    int hive;
    KeyPath path;
    REGSAM access;
};

// The mutex guards both containers and also the trees inside the hives, since a refresh or a
// change in one thread would free keys another is reading.
struct RegistryState {
    std::mutex lock;
    std::map<std::string, std::unique_ptr<CRegistryHive>> hives;   // by file
    // The addresses of open handles. An HKEY is looked up here before it is dereferenced, so a
    // closed or made-up handle gives an error and is not read as memory.
    std::set<const void*> handles;
};

RegistryState& registryState() {
    static RegistryState state;
    return state;
}

// The machine-wide values that exist without being written.
void machineDefaults(RegistryKey& root) {
    // Runs after the hive's file has been parsed, so the path may exist already. AddSubKey then
    // returns the stored key, and only levels created here are marked builtIn, which keeps them
    // out of the file.
    RegistryKey* key = &root;
    for (const char16_t* name : {u"SOFTWARE", u"Varnholt", u"Zentrim"}) {
        bool created = false;
        key = key->AddSubKey(name, &created);
        if (created) key->builtIn = true;
    }
    // A stored DIR wins over the default.
    if (key->FindValue(u"DIR")) return;
    RegistryValue folder;
    folder.name = u"DIR";
    folder.type = REG_SZ;
    folder.builtIn = true;
    const CString text = GetInstallFolderDefault();
    const auto* bytes = reinterpret_cast<const BYTE*>(text.GetString());
    // The length leaves out the terminator, so one unit is added: a folder of 4 characters gives
    // (4 + 1) * 2 = 10 bytes.
    folder.data.assign(bytes, bytes + (text.GetLength() + 1) * sizeof(char16_t));
    key->values.push_back(std::move(folder));
}

// Gives -1 for ordinary handles, and also for HKEY_PERFORMANCE_DATA and HKEY_DYN_DATA, which have
// no hive.
int predefinedHive(HKEY key) {
    if (key == HKEY_CLASSES_ROOT) return kClassesRoot;
    if (key == HKEY_CURRENT_USER) return kCurrentUser;
    if (key == HKEY_LOCAL_MACHINE) return kLocalMachine;
    if (key == HKEY_USERS) return kUsers;
    if (key == HKEY_CURRENT_CONFIG) return kCurrentConfig;
    return -1;
}

// Compares as unsigned numbers over the whole run of predefined values. That includes the two
// without a hive, so resolve can reject them and RegCloseKey can accept them.
bool isPredefined(HKEY key) {
    const auto value = reinterpret_cast<ULONG_PTR>(key);
    return value >= reinterpret_cast<ULONG_PTR>(HKEY_CLASSES_ROOT) && value <= reinterpret_cast<ULONG_PTR>(HKEY_DYN_DATA);
}

std::string hiveFile(int hive) {
    return ToUtf8(GetSettingsFolder()) + "/registry/" + kHiveNames[hive] + ".reg";
}

// Hives are kept by file path, and the path is worked out on each call, so a different settings
// folder leads to a different hive object. The refresh here may free keys found earlier in the
// same hive.
CRegistryHive& openHive(RegistryState& state, int hive) {
    const std::string file = hiveFile(hive);
    auto found = state.hives.find(file);
    if (found == state.hives.end())
        found = state.hives.emplace(file, std::make_unique<CRegistryHive>(file, hive == kLocalMachine ? machineDefaults : nullptr)).first;
    found->second->Refresh();
    return *found->second;
}

// A copy of what the handle says, so the caller does not depend on the KeyHandle after resolve.
struct Target {
    int hive = -1;
    KeyPath path;
    REGSAM access = 0;
};

// Says where a key should be, not that it still exists; callers find that out when they walk the
// path. Predefined roots get an empty path and full access. The caller must hold the state's lock.
LONG resolve(const RegistryState& state, HKEY key, Target& target) {
    if (const int hive = predefinedHive(key); hive >= 0) {
        target = Target{hive, {}, KEY_ALL_ACCESS};
        return ERROR_SUCCESS;
    }
    if (isPredefined(key) || !state.handles.count(key)) return ERROR_INVALID_HANDLE;
    const auto* handle = reinterpret_cast<const KeyHandle*>(key);
    target = Target{handle->hive, handle->path, handle->access};
    return ERROR_SUCCESS;
}

// Empty parts are dropped, so "\A\\B\" gives {A, B}, and null or "" gives an empty path, which
// stands for the base key itself.
KeyPath splitSubKey(LPCWSTR subKey) {
    KeyPath parts;
    if (!subKey) return parts;
    std::u16string part;
    for (const char16_t* at = subKey;; ++at) {
        // The terminator counts as a separator, so the last part is stored by the same branch as
        // the others.
        if (*at == u'\\' || *at == 0) {
            if (!part.empty()) parts.push_back(std::move(part));
            part.clear();
            if (*at == 0) break;
        } else {
            part.push_back(*at);
        }
    }
    return parts;
}

// Follows at most `count` levels and gives null at the first missing one. An empty path gives
// `from` itself; deleteKey passes one level less than the path has to reach the parent.
RegistryKey* walk(RegistryKey& from, const KeyPath& path, size_t count = SIZE_MAX) {
    RegistryKey* key = &from;
    count = std::min(count, path.size());
    for (size_t i = 0; i < count && key; ++i) key = key->FindSubKey(path[i]);
    return key;
}

KeyPath joined(const KeyPath& base, const KeyPath& more) {
    KeyPath path = base;
    path.insert(path.end(), more.begin(), more.end());
    return path;
}

// The handle is owned by the caller until RegCloseKey, which takes it out of the set and deletes
// it.
HKEY newHandle(RegistryState& state, int hive, KeyPath path, REGSAM access) {
    auto* handle = new KeyHandle{hive, std::move(path), access & ~kWow64Bits};
    state.handles.insert(handle);
    return reinterpret_cast<HKEY>(handle);
}

// Runs `change` on the handle's key under the hive's lock, on the tree as it is on disk,
// and writes the hive when it reports a change.
template <typename Change>
LONG changeKey(CRegistryHive& hive, const KeyPath& path, Change change) {
    // The order matters: the lock comes first, then the forced read. A tree read before the lock
    // could lack another process's change, and storing it would wipe that change out.
    CRegistryHive::WriteLock lock(hive);
    hive.Refresh(true);
    RegistryKey* key = walk(hive.Root(), path);
    if (!key) return ERROR_KEY_DELETED;
    bool changed = false;
    const LONG result = change(*key, changed);
    // Nothing is undone on this path, so `change` must return its error before it touches the
    // tree, and must set `changed` whenever it did alter something.
    if (result != ERROR_SUCCESS || !changed) return result;
    const LONG stored = hive.Store();
    // The tree in memory now holds a change the file lacks, so it must not go on being served as
    // current.
    if (stored != ERROR_SUCCESS) hive.Invalidate();
    return stored;
}

// The handle's target, when the handle was opened with the `needed` access.
LONG resolveFor(const RegistryState& state, HKEY key, REGSAM needed, Target& target) {
    if (const LONG error = resolve(state, key, target)) return error;
    // One common bit is enough, so `needed` should be a single right. A key opened with KEY_READ
    // (0x20019) passes for KEY_QUERY_VALUE (0x0001) and fails for KEY_SET_VALUE (0x0002).
    return target.access & needed ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// The handle's key as the hive holds it now, for a reader that needs the `needed` access.
LONG readableKey(RegistryState& state, HKEY key, REGSAM needed, RegistryKey*& found) {
    Target target;
    if (const LONG error = resolveFor(state, key, needed, target)) return error;
    found = walk(openHive(state, target.hive).Root(), target.path);
    return found ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

LONG copyName(const std::u16string& name, LPWSTR buffer, LPDWORD length) {
    // The buffer needs room for the null as well: "DIR" needs a length of 4, and 3 gives
    // ERROR_MORE_DATA with *length left as it was. On success *length becomes 3.
    if (*length <= name.size()) return ERROR_MORE_DATA;
    std::memcpy(buffer, name.data(), name.size() * sizeof(char16_t));
    buffer[name.size()] = 0;
    *length = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

LONG copyData(const std::vector<BYTE>& data, LPBYTE buffer, LPDWORD bytes) {
    // Without a size pointer nothing is copied or reported; both callers have already refused a
    // buffer that comes without one.
    if (!bytes) return ERROR_SUCCESS;
    const DWORD size = static_cast<DWORD>(data.size());
    if (buffer) {
        if (*bytes < size) {
            *bytes = size;
            return ERROR_MORE_DATA;
        }
        if (size) std::memcpy(buffer, data.data(), size);
    }
    *bytes = size;
    return ERROR_SUCCESS;
}

// A null name and an empty one both mean the key's unnamed value.
std::u16string valueNameOf(LPCWSTR name) {
    return name ? std::u16string(name) : std::u16string();
}

}  // namespace

CString GetRegistryHiveFile(HKEY root) {
    const int hive = predefinedHive(root);
    return hive < 0 ? CString() : FromUtf8(hiveFile(hive));
}

CString GetInstallFolderDefault() {
    Dl_info info{};
    CString path;
    // Asks the loader which binary contains this very function, so a shared library finds its own
    // folder and not that of the program that loaded it. The module path is the fallback.
    if (::dladdr(reinterpret_cast<const void*>(&GetInstallFolderDefault), &info) != 0 && info.dli_fname && *info.dli_fname)
        path = absoluteFilePath(FromUtf8(info.dli_fname));
    else
        path = GetModulePath(nullptr);
    const int slash = path.ReverseFind(u'/');
    // "/opt/lib/libx.so" has its last slash at 8, which gives "/opt/lib". A slash at 0 or none at
    // all gives "/".
    return slash <= 0 ? CString(u"/") : path.Left(slash);
}

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM access, PHKEY result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    RegistryState& state = registryState();
    std::lock_guard guard(state.lock);
    Target target;
    if (const LONG error = resolve(state, key, target)) return error;
    CRegistryHive& hive = openHive(state, target.hive);
    RegistryKey* base = walk(hive.Root(), target.path);
    // Two walks tell two failures apart: the handle's own key has vanished, or the sub-key asked
    // for is not there.
    if (!base) return ERROR_KEY_DELETED;
    const KeyPath extra = splitSubKey(subKey);
    if (!walk(*base, extra)) return ERROR_FILE_NOT_FOUND;
    *result = newHandle(state, target.hive, joined(target.path, extra), access);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM access, LPSECURITY_ATTRIBUTES, PHKEY result,
                     LPDWORD disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    RegistryState& state = registryState();
    std::lock_guard guard(state.lock);
    Target target;
    if (const LONG error = resolve(state, key, target)) return error;
    CRegistryHive& hive = openHive(state, target.hive);
    const KeyPath extra = splitSubKey(subKey);

    // A key that exists and is stored is only opened; one that holds only defaults is
    // stored from now on, as a created one is.
    bool stored = true;
    RegistryKey* existing = walk(hive.Root(), target.path);
    if (!existing) return ERROR_KEY_DELETED;
    for (size_t i = 0; i < extra.size() && existing; ++i) {
        existing = existing->FindSubKey(extra[i]);
        if (existing && existing->builtIn) stored = false;
    }
    bool createdAny = false;
    if (!existing || !stored) {
        // The right is needed only when a level is missing; opening an existing key passes without
        // it.
        if (!existing && !(target.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
        // changeKey reloads the tree, so `existing` must not be used after this call. The lambda
        // starts again from the fresh base and tolerates levels that another process has created
        // meanwhile, which is why createdAny is settled there.
        const LONG error = changeKey(hive, target.path, [&](RegistryKey& base, bool& changed) {
            RegistryKey* level = &base;
            for (const std::u16string& name : extra) {
                bool created = false;
                level = level->AddSubKey(name, &created);
                createdAny = createdAny || created;
                if (created || level->builtIn) changed = true;
                // Clearing the mark on each level makes a default key a stored one, so it is
                // written even if it holds no values.
                level->builtIn = false;
            }
            return ERROR_SUCCESS;
        });
        if (error) return error;
    }
    if (disposition) *disposition = createdAny ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = newHandle(state, target.hive, joined(target.path, extra), access);
    return ERROR_SUCCESS;
}

LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD dataBytes) {
    if (data && !dataBytes) return ERROR_INVALID_PARAMETER;
    RegistryState& state = registryState();
    std::lock_guard guard(state.lock);
    RegistryKey* found = nullptr;
    if (const LONG error = readableKey(state, key, KEY_QUERY_VALUE, found)) return error;
    const RegistryValue* value = found->FindValue(valueNameOf(valueName));
    if (!value) return ERROR_FILE_NOT_FOUND;
    // Set before the data is copied, so the caller learns the type even when the answer is
    // ERROR_MORE_DATA.
    if (type) *type = value->type;
    return copyData(value->data, data, dataBytes);
}

LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD dataBytes) {
    if (!data && dataBytes) return ERROR_INVALID_PARAMETER;
    RegistryState& state = registryState();
    std::lock_guard guard(state.lock);
    Target target;
    if (const LONG error = resolveFor(state, key, KEY_SET_VALUE, target)) return error;
    const std::u16string name = valueNameOf(valueName);
    const std::vector<BYTE> bytes(data, data + dataBytes);
    return changeKey(openHive(state, target.hive), target.path, [&](RegistryKey& base, bool& changed) {
        RegistryValue* value = base.FindValue(name);
        // Setting what is already stored does not rewrite the file. A built-in value does not
        // count as stored: writing DIR with its default text still saves it.
        if (value && !value->builtIn && value->type == type && value->data == bytes) return ERROR_SUCCESS;
        if (!value) {
            base.values.push_back(RegistryValue{name, type, {}, false});
            // The pointer is taken after push_back, which may move the whole vector.
            value = &base.values.back();
        }
        value->type = type;
        value->data = bytes;
        value->builtIn = false;
        changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteValueW(HKEY key, LPCWSTR valueName) {
    RegistryState& state = registryState();
    std::lock_guard guard(state.lock);
    Target target;
    if (const LONG error = resolveFor(state, key, KEY_SET_VALUE, target)) return error;
    const std::u16string name = valueNameOf(valueName);
    return changeKey(openHive(state, target.hive), target.path, [&](RegistryKey& base, bool& changed) {
        if (!base.RemoveValue(name)) return ERROR_FILE_NOT_FOUND;
        changed = true;
        return ERROR_SUCCESS;
    });
}

namespace {

// Deletes the sub-key `subKey` names below the handle's key (the handle's key itself when
// subKey is empty); with `tree`, whatever it holds goes too.
LONG deleteKey(HKEY key, LPCWSTR subKey, bool tree) {
    RegistryState& state = registryState();
    std::lock_guard guard(state.lock);
    Target target;
    if (const LONG error = resolve(state, key, target)) return error;
    KeyPath base = target.path;
    KeyPath extra = splitSubKey(subKey);
    if (extra.empty()) {
        if (base.empty()) return ERROR_ACCESS_DENIED;   // a root stays
        // The key is removed through its parent, so the last part of the handle's path moves over:
        // base {A, B} becomes {A}, with B as the victim.
        extra.push_back(base.back());
        base.pop_back();
    }
    return changeKey(openHive(state, target.hive), base, [&](RegistryKey& from, bool& changed) {
        RegistryKey* parent = walk(from, extra, extra.size() - 1);
        RegistryKey* victim = parent ? parent->FindSubKey(extra.back()) : nullptr;
        if (!victim) return ERROR_FILE_NOT_FOUND;
        if (!tree && !victim->subKeys.empty()) return ERROR_ACCESS_DENIED;
        parent->RemoveSubKey(extra.back());
        changed = true;
        return ERROR_SUCCESS;
    });
}

}  // namespace

LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
    if (!subKey) return ERROR_INVALID_PARAMETER;
    return deleteKey(key, subKey, false);
}

LONG RegDeleteTreeW(HKEY key, LPCWSTR subKey) {
    // Parts are counted rather than characters, so a subKey of only backslashes empties the key,
    // just as null does.
    if (subKey && !splitSubKey(subKey).empty()) return deleteKey(key, subKey, true);
    RegistryState& state = registryState();
    std::lock_guard guard(state.lock);
    Target target;
    if (const LONG error = resolve(state, key, target)) return error;
    return changeKey(openHive(state, target.hive), target.path, [](RegistryKey& base, bool& changed) {
        changed = !base.values.empty() || !base.subKeys.empty();
        base.values.clear();
        base.subKeys.clear();
        return ERROR_SUCCESS;
    });
}

LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD, LPWSTR keyClass, LPDWORD classLength,
                   FILETIME* lastWriteTime) {
    if (!name || !nameLength) return ERROR_INVALID_PARAMETER;
    RegistryState& state = registryState();
    std::lock_guard guard(state.lock);
    RegistryKey* found = nullptr;
    if (const LONG error = readableKey(state, key, KEY_ENUMERATE_SUB_KEYS, found)) return error;
    if (index >= found->subKeys.size()) return ERROR_NO_MORE_ITEMS;
    // The sub-keys are sorted, so an index can mean another key once one has been added or removed
    // between calls.
    if (const LONG error = copyName(found->subKeys[index]->name, name, nameLength)) return error;
    if (keyClass && classLength && *classLength > 0) keyClass[0] = 0;
    if (classLength) *classLength = 0;
    if (lastWriteTime) *lastWriteTime = FILETIME{0, 0};
    return ERROR_SUCCESS;
}

LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD, LPDWORD type, LPBYTE data,
                   LPDWORD dataBytes) {
    if (!name || !nameLength || (data && !dataBytes)) return ERROR_INVALID_PARAMETER;
    RegistryState& state = registryState();
    std::lock_guard guard(state.lock);
    RegistryKey* found = nullptr;
    if (const LONG error = readableKey(state, key, KEY_QUERY_VALUE, found)) return error;
    if (index >= found->values.size()) return ERROR_NO_MORE_ITEMS;
    const RegistryValue& value = found->values[index];
    // The name is copied first, so when the data does not fit, *nameLength already holds the
    // name's length. The caller must set it back to the buffer's size before trying again.
    if (const LONG error = copyName(value.name, name, nameLength)) return error;
    if (type) *type = value.type;
    return copyData(value.data, data, dataBytes);
}

LONG RegCloseKey(HKEY key) {
    if (isPredefined(key)) return ERROR_SUCCESS;
    RegistryState& state = registryState();
    std::lock_guard guard(state.lock);
    // Erasing comes before the delete, and a second close of the same handle finds nothing and
    // gets ERROR_INVALID_HANDLE.
    if (!state.handles.erase(key)) return ERROR_INVALID_HANDLE;
    delete reinterpret_cast<KeyHandle*>(key);
    return ERROR_SUCCESS;
}
