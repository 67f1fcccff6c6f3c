#pragma once
// Small services of the base library around the application profile and module versions:
// binary and float profile values, a module's description from its version resource, the
// version of a loaded library, the common-controls test and the program path of a
// registry command string. The stopwatch and the memory file of the same family are in
// ProfileTimer.h and CustomMemFile.h.
#include "platform/core/String.h"
#include "platform/core/WinTypes.h"

// Profile values of the application of the current module state; every one answers 0
// without an application. With a registry key they are REG_BINARY values of the section
// key (any type is read); otherwise profile-file strings of two letters a byte, 'A' + low
// four bits, then 'A' + high four bits.
// 1 and a new byte array (freed with delete[]) with its length; 0, null and 0 when absent.
int GetProfileBinary(LPCWSTR section, LPCWSTR entry, BYTE** data, UINT* bytes);
int WriteProfileBinary(LPCWSTR section, LPCWSTR entry, const BYTE* data, UINT bytes);
// 1 and the value when exactly four bytes are stored; else value = defaultValue and 0.
int GetProfileFloat(LPCWSTR section, LPCWSTR entry, float& value, float defaultValue);
int WriteProfileFloat(LPCWSTR section, LPCWSTR entry, float value);

// The file description, else the product name, of the module's version resource (the
// first translation that has one). Modules are looked for among the loaded ones; a path
// of none of them, or of a module without version resource, gives the file's name with
// its extension; a version resource without translations gives an empty text.
CString GetApplicationDescription(const CString& modulePath);

// major * 65536 + minor from the DllGetVersion export of the loaded library; 0xFFFFFFFF
// when it is not loaded, has no such export or the call fails.
DWORD GetDllVersion(CString& libraryName);
inline constexpr DWORD kNoDllVersion = 0xFFFFFFFF;

// 1 when the loaded common-controls library is version 6 or later, or its version cannot
// be read (as here, where no such library is loaded); asked once per process.
int IsXPCommonControls();

// The program of a registry command string (REG_SZ and REG_MULTI_SZ as they are,
// REG_EXPAND_SZ with its variables expanded): the text up to ".exe" (found without regard
// to case), behind an opening double quote when there is one. 1 and the path, keeping its
// case; 0 when there is no ".exe" or the type is another one.
int GetNameFromRegistry(const CString& value, UINT registryType, CString& path);
