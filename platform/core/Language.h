#pragma once
// Language ids and the user-interface language of each thread, which decides in which
// language resource texts are found. The system ships English (1033) and French (1036).
#include "platform/core/WinTypes.h"

using LANGID = WORD;
using LCID = DWORD;

enum : WORD {
    LANG_NEUTRAL = 0x00,
    LANG_GERMAN = 0x07,
    LANG_ENGLISH = 0x09,
    LANG_SPANISH = 0x0A,
    LANG_FRENCH = 0x0C,
    LANG_ITALIAN = 0x10,
};

enum : WORD {
    SUBLANG_NEUTRAL = 0x00,
    SUBLANG_DEFAULT = 0x01,
    SUBLANG_SYS_DEFAULT = 0x02,
};

constexpr LANGID MAKELANGID(WORD primary, WORD sub) { return LANGID((sub << 10) | primary); }
constexpr WORD PRIMARYLANGID(LANGID language) { return WORD(language & 0x3FF); }
constexpr WORD SUBLANGID(LANGID language) { return WORD(language >> 10); }

inline constexpr LANGID kLanguageEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT);   // 1033
inline constexpr LANGID kLanguageFrench = MAKELANGID(LANG_FRENCH, SUBLANG_DEFAULT);     // 1036

// The user's language, from the locale variables (LC_ALL, LC_MESSAGES, LANG): a French
// locale gives 1036, German, Spanish and Italian ones their ids, anything else 1033.
LANGID GetUserDefaultUILanguage();
LANGID GetSystemDefaultUILanguage();

// The calling thread's language. A thread starts with the language of the thread that
// created it through the platform's thread calls, other threads with the user's.
LANGID GetThreadUILanguage();
// Sets it and answers the language now in force; 0 (user default) picks the user's.
LANGID SetThreadUILanguage(LANGID language);
