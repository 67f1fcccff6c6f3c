#pragma once
// The Windows scalar types the system's code is written in. Widths are those of 64-bit
// Windows: LONG, ULONG, DWORD, BOOL, UINT and COLORREF are 32-bit (C `long` is 64-bit on
// Linux and never holds a stored value); pointer-sized types are 64-bit.
#include <cstddef>
#include <cstdint>

using BOOL = std::int32_t;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using INT = std::int32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using QWORD = std::uint64_t;
using DWORD64 = std::uint64_t;
using UINT64 = std::uint64_t;
using INT64 = std::int64_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using SIZE_T = std::size_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using COLORREF = DWORD;
using FLOAT = float;

// Text is UTF-16 inside the system.
using WCHAR = char16_t;
using TCHAR = char16_t;
using LPWSTR = char16_t*;
using LPCWSTR = const char16_t*;
using LPTSTR = char16_t*;
using LPCTSTR = const char16_t*;
using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPBYTE = BYTE*;

#define _T(x) u##x
#define TEXT(x) u##x

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

using HANDLE = void*;
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))

// Opaque handles: distinct pointer types so that overloads do not mix them up.
#define ZENTRIM_DECLARE_HANDLE(name) struct name##__ { int unused; }; using name = name##__*
ZENTRIM_DECLARE_HANDLE(HINSTANCE);
ZENTRIM_DECLARE_HANDLE(HWND);
ZENTRIM_DECLARE_HANDLE(HMENU);
ZENTRIM_DECLARE_HANDLE(HKEY);
using HMODULE = HINSTANCE;
#undef ZENTRIM_DECLARE_HANDLE

constexpr DWORD MAKELONG(WORD low, WORD high) { return DWORD(low) | (DWORD(high) << 16); }
constexpr WORD LOWORD(DWORD_PTR v) { return WORD(v & 0xFFFF); }
constexpr WORD HIWORD(DWORD_PTR v) { return WORD((v >> 16) & 0xFFFF); }
constexpr BYTE LOBYTE(DWORD_PTR v) { return BYTE(v & 0xFF); }
constexpr BYTE HIBYTE(DWORD_PTR v) { return BYTE((v >> 8) & 0xFF); }
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) { return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16); }
constexpr BYTE GetRValue(COLORREF c) { return BYTE(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return BYTE((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return BYTE((c >> 16) & 0xFF); }

#ifndef MAX_PATH
#define MAX_PATH 260
#endif
