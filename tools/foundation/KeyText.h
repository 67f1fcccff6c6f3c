#pragma once
// Readable names of keys with their modifiers, as menus, hot-key texts and shortcut lists
// show them: "Ctrl+Shift+Page up".
#include "platform/core/String.h"
#include "platform/core/WinTypes.h"

// Key modifier bits of Key2String; the flags of CharToVKey (0x100 keypad, 0x200 already a
// virtual key) may be given too.
enum : UINT {
    KEY_MODIFIER_SHIFT = 0x1,
    KEY_MODIFIER_CTRL = 0x2,
    KEY_MODIFIER_ALT = 0x4,
};

// "Ctrl+", "Alt+", "Shift+" for the modifiers, then the key's name with only its first
// letter upper case, or the key code itself as a character when the key has no name.
// Key 0 gives an empty text.
CString Key2String(UINT key, UINT modifiers);
