#pragma once
// Key conversions between typed characters, hot-key control values, registered hot keys
// and the library's own key-and-modifier pairs (a virtual-key code and Shift 1, Ctrl 2,
// Alt 4), and the Windows version number and name that other services test and report.
#include "platform/core/String.h"
#include "platform/core/WinTypes.h"

// Flags of CharToVKey beside the modifier bits (flags & 0xF).
enum : UINT {
    CHARTOVKEY_NUMPAD = 0x100,   // the character was typed on the numeric keypad
    CHARTOVKEY_VKEY = 0x200,     // the code is already a virtual key
};

// The virtual-key code of a typed character: keypad digits, "+", "-" and "." give the
// keypad keys (Shift alone turns the digits into the keypad's navigation keys); any other
// character gives its low 16 bits.
UINT CharToVKey(UINT ch, UINT flags);

// A hot-key control value (virtual key in the low byte, HOTKEYF_ bits in the high byte) as
// the key and modifiers of RegisterHotKey (MOD_ALT 1, MOD_CONTROL 2, MOD_SHIFT 4).
void HotKey2RegisterKey(WORD hotKey, BYTE& key, BYTE& modifiers);
// A hot-key control value as the library's key and modifiers (Shift 1, Ctrl 2, Alt 4).
void HotKey2OrvKey(WORD hotKey, UINT& key, UINT& modifiers);
// The library's key and modifiers as a hot-key control value; other modifier bits drop.
WORD OrvKey2HotKey(UINT key, UINT modifiers);

// The version table: 1 to 7 the Windows 9x releases, 101 to 106 the NT releases, 201
// Windows CE. platformId is a VER_PLATFORM_ value of platform/core/SystemInfo.h, or 3 for
// Windows CE. Returns false for a combination the table does not know; number and name
// are then left as they are. Only the low 16 bits of the build count.
bool ClassifyWinVer(DWORD platformId, DWORD major, DWORD minor, DWORD build, int& number, CString& name);

// The number (always) and the name (when asked) of the running system; kept for the
// process after the first successful detection. Returns 1.
int GetWinVer(int* number, CString* name);
