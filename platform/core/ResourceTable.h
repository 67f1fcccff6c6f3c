#pragma once
// The resources compiled into a module (a shared library or the program) and the module
// handles that name them. A module's HINSTANCE is the address at which it is loaded, as
// on Windows; every module has one record that holds the resource tables its generated
// resource sources register when it loads (see platform/rc/ResourceCompiler.cpp).
//
// Lookups take a language and fall back in this order: that language, a neutral entry
// (language 0), another variety of the same language, English (1033), any English, and
// finally the entry with the lowest language id.
#include <string_view>

#include "platform/core/Language.h"
#include "platform/core/String.h"
#include "platform/core/WinTypes.h"

#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCE(i) MAKEINTRESOURCEW(i)
#define IS_INTRESOURCE(r) ((reinterpret_cast<ULONG_PTR>(r) >> 16) == 0)

#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_ACCELERATOR MAKEINTRESOURCEW(9)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_GROUP_CURSOR MAKEINTRESOURCEW(12)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)
#define RT_VERSION MAKEINTRESOURCEW(16)
#define RT_HTML MAKEINTRESOURCEW(23)

// One string of a string table.
struct RESOURCE_STRING {
    WORD id;
    LANGID language;
    const char16_t* text;   // `length` units, not necessarily null-terminated
    UINT length;
};

// One resource of another type (dialog templates, menus, bitmaps... as they join), its
// bytes in the layout of that type.
struct RESOURCE_ITEM {
    WORD type;
    WORD id;
    LANGID language;
    const BYTE* data;
    UINT size;
};

// What one compiled resource file holds; the data lives in the module's own constants.
struct RESOURCE_TABLE {
    const RESOURCE_STRING* strings;
    UINT stringCount;
    const RESOURCE_ITEM* items;
    UINT itemCount;
};

// Made by the generated resource source of a module at load time: adds the table to the
// record of the module that holds `addressInModule` (an object of that source), and takes
// it away again when the module unloads.
class CResourceRegistration {
public:
    CResourceRegistration(const void* addressInModule, const RESOURCE_TABLE* table);
    ~CResourceRegistration();
    CResourceRegistration(const CResourceRegistration&) = delete;
    CResourceRegistration& operator=(const CResourceRegistration&) = delete;

    HINSTANCE Module() const { return m_module; }

private:
    HINSTANCE m_module;
    const RESOURCE_TABLE* m_table;
};

// The module loaded at the address range that holds `address`; null when none does.
HINSTANCE ModuleHandleFromAddress(const void* address);

// Null name: the program itself. Otherwise the loaded module whose file name (with or
// without its folder) is `name`; null when none is loaded.
HMODULE GetModuleHandleW(LPCWSTR name);
inline HMODULE GetModuleHandle(LPCWSTR name) { return GetModuleHandleW(name); }

// The full path of a module (null: the program) into buffer, cut to size - 1 units and
// null-terminated; answers the units written without the null, 0 for an unknown module.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);
inline DWORD GetModuleFileName(HMODULE module, LPWSTR buffer, DWORD size) { return GetModuleFileNameW(module, buffer, size); }
// The same as a string; empty for an unknown module.
CString GetModulePath(HMODULE module);

// String `id` of the module in the best language for `language`. FALSE when the module
// has no string of that id in any language; `text` is then emptied.
BOOL LoadResourceString(HINSTANCE module, UINT id, LANGID language, CString& text);
// Whether the module has string `id` in any language.
BOOL HasResourceString(HINSTANCE module, UINT id);

// The Windows call, in the calling thread's language: copies at most bufferMax - 1 units
// and a null, and answers the units copied (0 when missing). With bufferMax 0 the buffer
// receives a pointer to the read-only text instead, which is not null-terminated.
int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int bufferMax);
inline int LoadString(HINSTANCE module, UINT id, LPWSTR buffer, int bufferMax) { return LoadStringW(module, id, buffer, bufferMax); }

// Typed resources by numeric type and id (MAKEINTRESOURCE); named ones are not kept.
struct HRSRC__ { int unused; };
using HRSRC = HRSRC__*;
using HGLOBAL = void*;
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, LANGID language);
inline HRSRC FindResource(HMODULE module, LPCWSTR name, LPCWSTR type) { return FindResourceW(module, name, type); }
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
inline BOOL FreeResource(HGLOBAL) { return FALSE; }
