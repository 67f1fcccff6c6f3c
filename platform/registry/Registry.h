#pragma once
// The registry: keys holding named, typed values under a few predefined roots, with the
// Windows calls and result codes the system's code uses.
//
// Each root (hive) is one file of the settings folder (SettingsFolder.h), in the folder
// "registry" there: HKEY_CURRENT_USER.reg, HKEY_LOCAL_MACHINE.reg, HKEY_CLASSES_ROOT.reg,
// HKEY_USERS.reg, HKEY_CURRENT_CONFIG.reg. Every change is written through at once (a new
// file beside the old one, flushed, renamed over it) under a lock file, and a hive whose
// file changed on disk (another process, a test) is read again before it is used. Key and
// value names compare without regard to case and keep the case they were created with.
// Sub-keys enumerate in alphabetical order, values in the order they were first set.
//
// File format, UTF-8 text, one item per line ('\n', a '\r' before it is ignored):
//   zentrim-registry 1                    first line, the format and its version
//   ; text                                a comment
//   [Software\Varnholt\Zentrim]           a key, its path from the root; '%', ']', '['
//                                         and control units are written %XX (lone
//                                         surrogates %uXXXX); the parent keys exist too
//   "name"=sz:"text"                      REG_SZ holding a terminated text
//   "name"=expand_sz:"text"               REG_EXPAND_SZ the same way
//   "name"=dword:0000002a                 REG_DWORD of four bytes
//   "name"=hex(3):0a0b0c                  any type and bytes as they were set
//   @=...                                 the key's unnamed (default) value
// Quoted texts escape '\' and '"' with a backslash, and control units and lone surrogates
// as \uXXXX. A file that does not read exactly this way is damaged: it is moved aside as
// "<file>.damaged" (".damaged1", ... when that exists) and the hive starts empty.
//
// Machine-wide defaults: HKEY_LOCAL_MACHINE\SOFTWARE\Varnholt\Zentrim holds "DIR", the
// folder the libraries are installed in, until a value of that name is written; the
// default itself is never stored.
#include "platform/core/String.h"
#include "platform/core/Thread.h"
#include "platform/core/Time.h"
#include "platform/core/WinTypes.h"

using REGSAM = DWORD;
using PHKEY = HKEY*;
using LSTATUS = LONG;

// Predefined roots, with the values Windows gives them (sign-extended on 64 bits).
#define ZENTRIM_PREDEFINED_KEY(value) (reinterpret_cast<HKEY>(static_cast<LONG_PTR>(static_cast<LONG>(value))))
#define HKEY_CLASSES_ROOT ZENTRIM_PREDEFINED_KEY(0x80000000u)
#define HKEY_CURRENT_USER ZENTRIM_PREDEFINED_KEY(0x80000001u)
#define HKEY_LOCAL_MACHINE ZENTRIM_PREDEFINED_KEY(0x80000002u)
#define HKEY_USERS ZENTRIM_PREDEFINED_KEY(0x80000003u)
#define HKEY_PERFORMANCE_DATA ZENTRIM_PREDEFINED_KEY(0x80000004u)
#define HKEY_CURRENT_CONFIG ZENTRIM_PREDEFINED_KEY(0x80000005u)
#define HKEY_DYN_DATA ZENTRIM_PREDEFINED_KEY(0x80000006u)

// Value types.
enum : DWORD {
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_DWORD_LITTLE_ENDIAN = 4,
    REG_DWORD_BIG_ENDIAN = 5,
    REG_LINK = 6,
    REG_MULTI_SZ = 7,
    REG_QWORD = 11,
};

// Access rights of an open key. A call that the key was not opened for fails with
// ERROR_ACCESS_DENIED; the predefined roots allow everything.
enum : REGSAM {
    KEY_QUERY_VALUE = 0x0001,
    KEY_SET_VALUE = 0x0002,
    KEY_CREATE_SUB_KEY = 0x0004,
    KEY_ENUMERATE_SUB_KEYS = 0x0008,
    KEY_NOTIFY = 0x0010,
    KEY_CREATE_LINK = 0x0020,
    KEY_WOW64_64KEY = 0x0100,
    KEY_WOW64_32KEY = 0x0200,
    KEY_READ = 0x20019,
    KEY_WRITE = 0x20006,
    KEY_EXECUTE = 0x20019,
    KEY_ALL_ACCESS = 0xF003F,
};

// Options and dispositions of RegCreateKeyExW; every key here is kept in its hive file,
// so REG_OPTION_VOLATILE keys are kept too.
enum : DWORD {
    REG_OPTION_NON_VOLATILE = 0,
    REG_OPTION_VOLATILE = 1,
    REG_OPTION_OPEN_LINK = 8,
    REG_CREATED_NEW_KEY = 1,
    REG_OPENED_EXISTING_KEY = 2,
};

// Win32 result codes.
enum : LONG {
    ERROR_SUCCESS = 0,
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_PATH_NOT_FOUND = 3,
    ERROR_ACCESS_DENIED = 5,
    ERROR_INVALID_HANDLE = 6,
    ERROR_NOT_ENOUGH_MEMORY = 8,
    ERROR_NOT_READY = 21,
    ERROR_WRITE_FAULT = 29,
    ERROR_INVALID_PARAMETER = 87,
    ERROR_BAD_PATHNAME = 161,
    ERROR_MORE_DATA = 234,
    ERROR_NO_MORE_ITEMS = 259,
    ERROR_KEY_DELETED = 1018,
};

// Opens an existing key below `key` (null or empty subKey: the key itself, in a new
// handle). ERROR_FILE_NOT_FOUND when a level is missing.
LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);
// Opens the key, creating every missing level; *disposition (when given) tells which.
// Creating needs KEY_CREATE_SUB_KEY on `key`. The class and security are not kept.
LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM access,
                     LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition);
// Null data: *dataBytes receives the size. A buffer shorter than the value: ERROR_MORE_DATA
// and the size in *dataBytes, nothing copied. The bytes come back exactly as they were set.
LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataBytes);
// Stores dataBytes bytes as they are (strings are not terminated for the caller).
LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataBytes);
LONG RegDeleteValueW(HKEY key, LPCWSTR valueName);
// Deletes a sub-key without sub-keys of its own (ERROR_ACCESS_DENIED when it has some).
LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey);
// Deletes a sub-key with everything below it; a null subKey empties `key` itself.
LONG RegDeleteTreeW(HKEY key, LPCWSTR subKey);
// The name of sub-key `index`; *nameLength holds the buffer's size in units with its null
// and receives the name's length without it. ERROR_MORE_DATA when the buffer is too short,
// ERROR_NO_MORE_ITEMS past the last. Keys have no class here (empty) and no write time (0).
LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved, LPWSTR keyClass,
                   LPDWORD classLength, FILETIME* lastWriteTime);
// Value `index`: its name as RegEnumKeyExW gives names, its type and bytes as
// RegQueryValueExW gives them.
LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved, LPDWORD type,
                   LPBYTE data, LPDWORD dataBytes);
LONG RegCloseKey(HKEY key);

inline LONG RegOpenKeyEx(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result) {
    return RegOpenKeyExW(key, subKey, options, access, result);
}
inline LONG RegCreateKeyEx(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM access,
                           LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition) {
    return RegCreateKeyExW(key, subKey, reserved, keyClass, options, access, security, result, disposition);
}
inline LONG RegQueryValueEx(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataBytes) {
    return RegQueryValueExW(key, valueName, reserved, type, data, dataBytes);
}
inline LONG RegSetValueEx(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataBytes) {
    return RegSetValueExW(key, valueName, reserved, type, data, dataBytes);
}
inline LONG RegDeleteValue(HKEY key, LPCWSTR valueName) { return RegDeleteValueW(key, valueName); }
inline LONG RegDeleteKey(HKEY key, LPCWSTR subKey) { return RegDeleteKeyW(key, subKey); }
inline LONG RegDeleteTree(HKEY key, LPCWSTR subKey) { return RegDeleteTreeW(key, subKey); }
inline LONG RegEnumKeyEx(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved, LPWSTR keyClass,
                         LPDWORD classLength, FILETIME* lastWriteTime) {
    return RegEnumKeyExW(key, index, name, nameLength, reserved, keyClass, classLength, lastWriteTime);
}
inline LONG RegEnumValue(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved, LPDWORD type,
                         LPBYTE data, LPDWORD dataBytes) {
    return RegEnumValueW(key, index, name, nameLength, reserved, type, data, dataBytes);
}

// The file that holds a predefined root; empty for a root that has none.
CString GetRegistryHiveFile(HKEY root);
// The folder of the installed libraries, the default of the machine-wide "DIR" value.
CString GetInstallFolderDefault();
