// Per-thread locale switching. The names a CSwitchLocale sets live in a table of the
// calling thread, so that scopes on different threads cannot restore each other's locale.
#include "tools/foundation/Locale.h"

#include "platform/core/LocaleCategories.h"
#include "platform/core/WideCrt.h"

namespace {

// Keeps a table of locale names for each thread and lets scopes override it like a stack. The
// constructor saves the thread's table and then overwrites the chosen categories; the destructor
// writes the saved entries back. Scopes must therefore end on the thread that began them, in
// reverse order of their start. Lookups prefer the thread's entry and otherwise ask the process.
struct ThreadLocales {
    bool set[kLocaleCategoryCount] = {};
    std::u16string names[kLocaleCategoryCount];
};

ThreadLocales& threadLocales() {
    thread_local ThreadLocales locales;
    return locales;
}

// "" asks for the user's locale, as setlocale reads it from the environment.
std::u16string resolveName(const char16_t* locale, const char* variable) {
    if (locale && *locale)
        return std::u16string(locale);
    const char* value = localeFromEnvironment(variable);
    return value ? CString(value).Units() : std::u16string(u"C");
}

std::u16string currentName(int index) {
    const ThreadLocales& locales = threadLocales();
    if (locales.set[index])
        return locales.names[index];
    // A null locale argument only queries; the process's locale stays as it is.
    const char16_t* process = _wsetlocale(kLocaleCategories[index].id, nullptr);
    return process ? std::u16string(process) : std::u16string(u"C");
}

}  // namespace

CSwitchLocale::CSwitchLocale(int category, const char16_t* locale) {
    const int only = localeCategoryIndex(category);
    // Leaves m_switched false, so the destructor will not write the unfilled saved entries over
    // the table.
    if (category != LC_ALL && only < 0)
        return;
    ThreadLocales& locales = threadLocales();
    for (int i = 0; i < kLocaleCategoryCount; ++i) {
        // Saved for categories that stay unchanged too, because the destructor restores the whole
        // table.
        m_savedSet[i] = locales.set[i];
        m_saved[i] = locales.names[i];
        if (category == LC_ALL || i == only) {
            locales.set[i] = true;
            locales.names[i] = resolveName(locale, kLocaleCategories[i].variable);
        }
    }
    m_switched = true;
}

CSwitchLocale::~CSwitchLocale() {
    if (!m_switched)
        return;
    ThreadLocales& locales = threadLocales();
    for (int i = 0; i < kLocaleCategoryCount; ++i) {
        // The flag goes back with the name, so a category that was unset follows the process
        // again.
        locales.set[i] = m_savedSet[i];
        locales.names[i] = m_saved[i];
    }
}

CString CSwitchLocale::GetLocale(int category) {
    const int index = localeCategoryIndex(category);
    if (index >= 0)
        return CString(currentName(index));
    if (category != LC_ALL)
        return CString();
    std::u16string names[kLocaleCategoryCount];
    for (int i = 0; i < kLocaleCategoryCount; ++i)
        names[i] = currentName(i);
    return CString(compositeLocaleName(names));
}
