// Per-thread locale switching. The names a CSwitchLocale sets live in a table of the
// calling thread, so that scopes on different threads cannot restore each other's locale.
#include "tools/foundation/Locale.h"

#include <cstdlib>
#include <initializer_list>

#include "platform/core/WideCrt.h"

namespace {

struct CategoryName {
    int id;
    const char16_t* name;
    const char* variable;
};
// The order of a composite LC_ALL name, as _wsetlocale gives it.
const CategoryName kCategories[] = {
    {LC_COLLATE, u"LC_COLLATE", "LC_COLLATE"}, {LC_CTYPE, u"LC_CTYPE", "LC_CTYPE"},
    {LC_MONETARY, u"LC_MONETARY", "LC_MONETARY"}, {LC_NUMERIC, u"LC_NUMERIC", "LC_NUMERIC"},
    {LC_TIME, u"LC_TIME", "LC_TIME"},
};
constexpr int kCount = 5;

struct ThreadLocales {
    bool set[kCount] = {};
    std::u16string names[kCount];
};

ThreadLocales& threadLocales() {
    thread_local ThreadLocales locales;
    return locales;
}

int categoryIndex(int category) {
    for (int i = 0; i < kCount; ++i) {
        if (kCategories[i].id == category)
            return i;
    }
    return -1;
}

// "" asks for the user's locale, as setlocale reads it from the environment.
std::u16string resolveName(const char16_t* locale, const char* variable) {
    if (locale && *locale)
        return std::u16string(locale);
    for (const char* name : {"LC_ALL", variable, "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return CString(value).Units();
    }
    return u"C";
}

std::u16string currentName(int index) {
    const ThreadLocales& locales = threadLocales();
    if (locales.set[index])
        return locales.names[index];
    const char16_t* process = _wsetlocale(kCategories[index].id, nullptr);
    return process ? std::u16string(process) : std::u16string(u"C");
}

}  // namespace

CSwitchLocale::CSwitchLocale(int category, const char16_t* locale) {
    const int only = categoryIndex(category);
    if (category != LC_ALL && only < 0)
        return;
    ThreadLocales& locales = threadLocales();
    for (int i = 0; i < kCount; ++i) {
        m_savedSet[i] = locales.set[i];
        m_saved[i] = locales.names[i];
        if (category == LC_ALL || i == only) {
            locales.set[i] = true;
            locales.names[i] = resolveName(locale, kCategories[i].variable);
        }
    }
    m_switched = true;
}

CSwitchLocale::~CSwitchLocale() {
    if (!m_switched)
        return;
    ThreadLocales& locales = threadLocales();
    for (int i = 0; i < kCount; ++i) {
        locales.set[i] = m_savedSet[i];
        locales.names[i] = m_saved[i];
    }
}

CString CSwitchLocale::GetLocale(int category) {
    const int index = categoryIndex(category);
    if (index >= 0)
        return CString(currentName(index));
    if (category != LC_ALL)
        return CString();
    std::u16string names[kCount];
    bool same = true;
    for (int i = 0; i < kCount; ++i) {
        names[i] = currentName(i);
        same = same && names[i] == names[0];
    }
    if (same)
        return CString(names[0]);
    std::u16string composite;
    for (int i = 0; i < kCount; ++i) {
        if (i > 0)
            composite += u';';
        composite += kCategories[i].name;
        composite += u'=';
        composite += names[i];
    }
    return CString(composite);
}
