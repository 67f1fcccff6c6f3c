// Lookups over the locale category table.
#include "platform/core/LocaleCategories.h"

#include <cstdlib>
#include <initializer_list>

// Walks the fixed category table to find a category's place and to join per-category names, and
// searches the environment in order of precedence for a locale name.
int localeCategoryIndex(int category) {
    for (int i = 0; i < kLocaleCategoryCount; ++i) {
        if (kLocaleCategories[i].id == category) return i;
    }
    return -1;
}

const char* localeFromEnvironment(const char* variable) {
    for (const char* name : {"LC_ALL", variable, "LANG"}) {
        const char* value = std::getenv(name);
        // A variable set to an empty text counts as unset, so LC_ALL="" still lets the next name
        // decide.
        if (value && *value) return value;
    }
    return nullptr;
}

std::u16string compositeLocaleName(const std::u16string (&names)[kLocaleCategoryCount]) {
    bool same = true;
    // Comparing each name with the first is enough to show that all agree.
    for (int i = 1; i < kLocaleCategoryCount; ++i) same = same && names[i] == names[0];
    if (same) return names[0];
    std::u16string text;
    for (int i = 0; i < kLocaleCategoryCount; ++i) {
        if (i > 0) text += u';';
        text += kLocaleCategories[i].name;
        text += u'=';
        text += names[i];
    }
    return text;
}
