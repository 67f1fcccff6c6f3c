#pragma once
// Profile files: "[section]" headers and "entry=value" lines, the form an application
// keeps its profile in when it has no registry key. Files are UTF-8 ('\n' line ends; a
// '\r' before one and a UTF-8 byte-order mark are accepted), sections and entries compare
// without regard to case, ';' starts a comment line, and a value loses the blanks around
// it and one pair of enclosing quotes. Writing keeps every other line as it was and
// replaces the file through a new one beside it. A file name without a '/' lies in the
// settings folder (SettingsFolder.h).
#include "platform/core/String.h"
#include "platform/core/WinTypes.h"

// The value, or `defaultValue` (without its trailing blanks, empty for null), copied into
// buffer cut to size - 1 units and a null; answers the units copied. A null section lists
// every section, a null entry every entry of the section, each name with its null and the
// list ended by another null (cut lists end in two nulls and answer size - 2).
DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR entry, LPCWSTR defaultValue, LPWSTR buffer, DWORD size,
                               LPCWSTR file);
// The value read as a decimal number (a leading '-' allowed, reading stops at the first
// other character, 0 when there is no digit), or defaultValue when the entry is absent.
UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR entry, INT defaultValue, LPCWSTR file);
// Writes the entry; a null value deletes the entry, a null entry the whole section.
// FALSE when the file cannot be written.
BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR entry, LPCWSTR value, LPCWSTR file);

// The same as strings: TRUE and the value when the entry exists.
BOOL ReadProfileFileValue(const CString& file, const CString& section, const CString& entry, CString& value);
// The file's path: as given when it has a folder, else in the settings folder.
CString GetProfileFilePath(const CString& file);
