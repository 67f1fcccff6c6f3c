#pragma once
// The locale categories that _wsetlocale keeps a name for, in the order of a composite
// LC_ALL name ("LC_COLLATE=...;LC_CTYPE=...;..."), shared by the per-thread locale switch
// so that both name and order the categories alike.
#include <clocale>
#include <string>

struct LocaleCategory {
    int id;
    const char16_t* name;
    const char* variable;   // the environment variable that names it
};

inline constexpr int kLocaleCategoryCount = 5;
inline constexpr LocaleCategory kLocaleCategories[kLocaleCategoryCount] = {
    {LC_COLLATE, u"LC_COLLATE", "LC_COLLATE"}, {LC_CTYPE, u"LC_CTYPE", "LC_CTYPE"},
    {LC_MONETARY, u"LC_MONETARY", "LC_MONETARY"}, {LC_NUMERIC, u"LC_NUMERIC", "LC_NUMERIC"},
    {LC_TIME, u"LC_TIME", "LC_TIME"},
};

// The category's place in the table; -1 for LC_ALL and for anything that is no category.
int localeCategoryIndex(int category);

// The user's locale for a category, as setlocale reads it for "": LC_ALL, the category's
// own variable, then LANG; null when none of them is set to a text.
const char* localeFromEnvironment(const char* variable);

// The LC_ALL name of the categories' names (one per table entry): the common name when
// all agree, else "LC_COLLATE=a;LC_CTYPE=b;...".
std::u16string compositeLocaleName(const std::u16string (&names)[kLocaleCategoryCount]);
