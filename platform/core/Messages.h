#pragma once
// Registered window messages: one table for the whole process, so that every library and
// every window agrees on the number of a message named by a string.
#include "platform/core/WinTypes.h"

// The first number handed out; numbers run up to 0xFFFF.
inline constexpr UINT kFirstRegisteredMessage = 0xC000;

// The number of the message named `name`: the same for the same name (compared without
// regard to case, as the system's atoms are) for the life of the process; new names get
// the next free number from 0xC000. 0 for a null or empty name, a name longer than 255
// characters, or when all numbers are taken. Safe to call from any thread.
UINT RegisterWindowMessageW(LPCWSTR name);
inline UINT RegisterWindowMessage(LPCWSTR name) { return RegisterWindowMessageW(name); }
