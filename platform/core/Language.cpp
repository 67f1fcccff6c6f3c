// The user's language from the environment and the per-thread user-interface language.
#include "platform/core/Language.h"

#include <cstring>

#include "platform/core/LocaleCategories.h"

namespace {

// Turns the locale environment into one language id for the process and lets each thread override
// it. A name matches a table entry when its two letters are the whole name or are followed by '_',
// '.' or '@': "fr_CA.UTF-8" gives French, while "fra" falls through to English. The default
// getters share the cached result, and the thread getter falls back to it while the thread's own
// value is 0.
LANGID languageFromLocaleName(const char* name) {
    struct Known { const char* prefix; LANGID language; };
    static const Known known[] = {
        {"fr", MAKELANGID(LANG_FRENCH, SUBLANG_DEFAULT)},
        {"de", MAKELANGID(LANG_GERMAN, SUBLANG_DEFAULT)},
        {"es", MAKELANGID(LANG_SPANISH, SUBLANG_DEFAULT)},
        {"it", MAKELANGID(LANG_ITALIAN, SUBLANG_DEFAULT)},
    };
    for (const Known& k : known)
        if (std::strncmp(name, k.prefix, 2) == 0 && (name[2] == 0 || name[2] == '_' || name[2] == '.' || name[2] == '@'))
            return k.language;
    return kLanguageEnglish;
}

LANGID userLanguage() {
    // Worked out once, on the first call from whichever thread; later changes to the environment
    // have no effect.
    static const LANGID language = [] {
        const char* value = localeFromEnvironment("LC_MESSAGES");
        return value ? languageFromLocaleName(value) : kLanguageEnglish;
    }();
    return language;
}

// 0 means "not chosen": the thread follows the user's language.
thread_local LANGID tThreadLanguage = 0;

}  // namespace

LANGID GetUserDefaultUILanguage() { return userLanguage(); }
LANGID GetSystemDefaultUILanguage() { return userLanguage(); }

LANGID GetThreadUILanguage() { return tThreadLanguage ? tThreadLanguage : userLanguage(); }

LANGID SetThreadUILanguage(LANGID language) {
    tThreadLanguage = language;
    return GetThreadUILanguage();
}
