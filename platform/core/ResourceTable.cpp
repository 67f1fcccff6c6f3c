// Module records: the resource tables of each loaded module, found by module handle, and
// the module handles themselves (load addresses from the dynamic loader).
#include "platform/core/ResourceTable.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "platform/core/TextCodec.h"

namespace {

// Keeps, for each loaded module, sorted lists of pointers into the resource tables registered for
// it, and answers string and item lookups from those lists. A registration finds its module by
// address, adds its table under the exclusive lock and rebuilds the lists; its destructor reverses
// this. Lookups hold the shared lock, turn a null module into the program, binary-search by key
// and then choose a language among equal keys. The lists point at data in the modules themselves,
// so a resource handle or a text pointer handed out is good only while its module stays loaded.
struct ModuleRecord {
    std::vector<const RESOURCE_TABLE*> tables;
    // Every string and item of the tables, ordered by id (type and id for items) and
    // language; among equal keys the table registered first comes first and wins.
    std::vector<const RESOURCE_STRING*> strings;
    std::vector<const RESOURCE_ITEM*> items;

    // Starts from nothing and walks the tables in registration order. It has to run after each
    // change to `tables`, with the registry locked exclusively, because readers use the lists
    // without checking them.
    void Rebuild() {
        strings.clear();
        items.clear();
        for (const RESOURCE_TABLE* table : tables) {
            for (UINT i = 0; i < table->stringCount; ++i) {
                const RESOURCE_STRING& s = table->strings[i];
                // A null text passes only with length 0, as an empty string. Readers can therefore
                // copy `length` units whenever the length is above 0 without testing the pointer.
                if (s.text || s.length == 0) strings.push_back(&s);
            }
            for (UINT i = 0; i < table->itemCount; ++i) {
                const RESOURCE_ITEM& item = table->items[i];
                if (item.data || item.size == 0) items.push_back(&item);
            }
        }
        // The sort must be stable: the push order is the registration order, and chooseLanguage
        // takes the first match it meets.
        std::stable_sort(strings.begin(), strings.end(), [](const RESOURCE_STRING* a, const RESOURCE_STRING* b) {
            return a->id != b->id ? a->id < b->id : a->language < b->language;
        });
        // This order must agree with itemKey, which findEntry searches by: type 5 id 9 comes
        // before type 6 id 1 in both.
        std::stable_sort(items.begin(), items.end(), [](const RESOURCE_ITEM* a, const RESOURCE_ITEM* b) {
            if (a->type != b->type) return a->type < b->type;
            return a->id != b->id ? a->id < b->id : a->language < b->language;
        });
    }
};

struct ModuleRegistry {
    // Guards the map and the contents of every record in it.
    std::shared_mutex lock;
    std::map<HINSTANCE, ModuleRecord> modules;
};

ModuleRegistry& registry() {
    // Built on first use, so registrations can run from static initialisers in any order. A
    // registration that gets this far calls it inside its constructor, so at exit the registry is
    // destroyed after that registration.
    static ModuleRegistry instance;
    return instance;
}

// The best of the candidates [first, last) (all of one key, ordered by language) for the
// wanted language, in the fallback order of the header.
template <typename Entry>
const Entry* chooseLanguage(const Entry* const* first, const Entry* const* last, LANGID wanted) {
    // Must come first, since the last fallback dereferences `first`.
    if (first == last) return nullptr;
    // Each call scans the whole range for one rule, so an earlier rule beats a better position in
    // the list.
    auto pick = [&](auto matches) -> const Entry* {
        for (const Entry* const* e = first; e != last; ++e)
            if (matches((*e)->language)) return *e;
        return nullptr;
    };
    // With 1036 wanted and entries for 1033 and 3084, there is no exact or neutral match; 3084 has
    // the same primary language (0x0C) and is chosen before the English entry.
    if (const Entry* e = pick([wanted](LANGID l) { return l == wanted; })) return e;
    if (const Entry* e = pick([](LANGID l) { return l == 0; })) return e;
    if (const Entry* e = pick([wanted](LANGID l) { return PRIMARYLANGID(l) == PRIMARYLANGID(wanted); })) return e;
    if (const Entry* e = pick([](LANGID l) { return l == kLanguageEnglish; })) return e;
    if (const Entry* e = pick([](LANGID l) { return PRIMARYLANGID(l) == LANG_ENGLISH; })) return e;
    return *first;
}

// Null stands for the program, as on Windows.
HINSTANCE resolveModule(HINSTANCE module) { return module ? module : GetModuleHandleW(nullptr); }

// The entry of one key for the language, from a list that Rebuild ordered by that key.
template <typename Entry, typename KeyOf>
const Entry* findEntry(const std::vector<const Entry*>& sorted, UINT key, KeyOf keyOf, LANGID language) {
    // The first search skips the smaller keys. From there on all keys are equal or larger, so a
    // test for equality splits the rest and a second binary search finds the end of the run. An
    // absent key gives an empty run, and so null.
    const auto first = std::partition_point(sorted.begin(), sorted.end(), [&](const Entry* e) { return keyOf(*e) < key; });
    const auto last = std::partition_point(first, sorted.end(), [&](const Entry* e) { return keyOf(*e) == key; });
    // to_address also works on an end iterator, which must not be dereferenced.
    return chooseLanguage(std::to_address(first), std::to_address(last), language);
}

const RESOURCE_STRING* findString(const ModuleRecord& record, UINT id, LANGID language) {
    // The id is compared at full UINT width, so 0x10001 finds nothing instead of wrapping to
    // string 1. The caller must hold the registry lock.
    return findEntry(record.strings, id, [](const RESOURCE_STRING& s) { return UINT(s.id); }, language);
}

// Type and id in one key that orders as the pair does.
UINT itemKey(WORD type, WORD id) { return (UINT(type) << 16) | id; }

struct LoadedModule {
    UINT_PTR base;
    std::string path;
};

// The loaded modules with their load addresses (the start of their first mapped segment,
// which is what dladdr reports) and paths; the program comes first.
std::vector<LoadedModule> loadedModules() {
    std::vector<LoadedModule> modules;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            // The largest value marks that no loadable segment has been seen yet.
            UINT_PTR lowest = ~UINT_PTR(0);
            for (int i = 0; i < info->dlpi_phnum; ++i)
                if (info->dlpi_phdr[i].p_type == PT_LOAD) lowest = std::min<UINT_PTR>(lowest, info->dlpi_phdr[i].p_vaddr);
            // Without a loadable segment there is no address to use as a handle. Returning 0 goes
            // on to the next module; any other value would end the walk.
            if (lowest == ~UINT_PTR(0)) return 0;
            const UINT_PTR page = static_cast<UINT_PTR>(sysconf(_SC_PAGESIZE));
            auto* list = static_cast<std::vector<LoadedModule>*>(data);
            std::string path = info->dlpi_name ? info->dlpi_name : "";
            // The program is reported first and usually with an empty name, so its path is read
            // from /proc instead. readlink adds no terminator, hence the explicit length.
            if (list->empty() && path.empty()) {
                char buffer[4096];
                const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
                if (n > 0) path.assign(buffer, static_cast<size_t>(n));
            }
            // Rounds down to the page: with 4096-byte pages a lowest address of 0x1234 counts as
            // 0x1000. The sum has to equal the base that dladdr gives, because handles from both
            // sources are compared.
            list->push_back({info->dlpi_addr + (lowest & ~(page - 1)), path});
            return 0;
        },
        &modules);
    return modules;
}

}  // namespace

CResourceRegistration::CResourceRegistration(const void* addressInModule, const RESOURCE_TABLE* table)
    : m_module(ModuleHandleFromAddress(addressInModule)), m_table(table) {
    // With an unknown module or a null table the object stays inert, and the destructor makes the
    // same test.
    if (!m_module || !m_table) return;
    ModuleRegistry& r = registry();
    std::unique_lock<std::shared_mutex> guard(r.lock);
    // Creates the record when this is the module's first table.
    ModuleRecord& record = r.modules[m_module];
    record.tables.push_back(m_table);
    record.Rebuild();
}

CResourceRegistration::~CResourceRegistration() {
    if (!m_module || !m_table) return;
    ModuleRegistry& r = registry();
    std::unique_lock<std::shared_mutex> guard(r.lock);
    auto found = r.modules.find(m_module);
    if (found == r.modules.end()) return;
    auto& tables = found->second.tables;
    tables.erase(std::remove(tables.begin(), tables.end(), m_table), tables.end());
    // The lists still point into the removed table, whose memory may be about to go, so they are
    // rebuilt before the lock is released. A module without tables loses its record.
    if (tables.empty()) r.modules.erase(found);
    else found->second.Rebuild();
}

HINSTANCE ModuleHandleFromAddress(const void* address) {
    Dl_info info;
    // dladdr answers 0 when no loaded object holds the address.
    if (!address || dladdr(address, &info) == 0 || !info.dli_fbase) return nullptr;
    return static_cast<HINSTANCE>(info.dli_fbase);
}

HMODULE GetModuleHandleW(LPCWSTR name) {
    // Worked out once, as the program stays loaded at one address for the life of the process.
    static const HMODULE program = [] {
        std::vector<LoadedModule> modules = loadedModules();
        return modules.empty() ? nullptr : reinterpret_cast<HMODULE>(modules.front().base);
    }();
    if (!name) return program;
    const std::string wanted = Utf16ToUtf8(std::u16string_view(name));
    // An empty name would otherwise match a module listed without a path.
    if (wanted.empty()) return nullptr;
    for (const LoadedModule& m : loadedModules()) {
        const size_t slash = m.path.rfind('/');
        const std::string fileName = slash == std::string::npos ? m.path : m.path.substr(slash + 1);
        // The match is exact and case-sensitive.
        if (m.path == wanted || fileName == wanted) return reinterpret_cast<HMODULE>(m.base);
    }
    return nullptr;
}

CString GetModulePath(HMODULE module) {
    const UINT_PTR base = reinterpret_cast<UINT_PTR>(resolveModule(module));
    // Scans the modules loaded at this moment, so the handle of an unloaded one gives an empty
    // string.
    for (const LoadedModule& m : loadedModules())
        if (m.base == base) return FromUtf8(m.path);
    return CString();
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    const CString path = GetModulePath(module);
    // Leaves room for the null: a path of 10 units in a buffer of 5 gives 4 units and the null.
    // Size 0 was turned away above, so the subtraction cannot wrap.
    const DWORD count = std::min<DWORD>(static_cast<DWORD>(path.GetLength()), size - 1);
    std::copy_n(path.GetString(), count, buffer);
    buffer[count] = 0;
    return count;
}

BOOL LoadResourceString(HINSTANCE module, UINT id, LANGID language, CString& text) {
    text.Empty();
    ModuleRegistry& r = registry();
    std::shared_lock<std::shared_mutex> guard(r.lock);
    auto found = r.modules.find(resolveModule(module));
    if (found == r.modules.end()) return FALSE;
    const RESOURCE_STRING* s = findString(found->second, id, language);
    if (!s) return FALSE;
    // The copy is made while the lock is held, so the result does not depend on the module staying
    // loaded.
    text = CString(std::u16string_view(s->text ? s->text : u"", s->length));
    return TRUE;
}

BOOL HasResourceString(HINSTANCE module, UINT id) {
    ModuleRegistry& r = registry();
    std::shared_lock<std::shared_mutex> guard(r.lock);
    auto found = r.modules.find(resolveModule(module));
    // The language passed does not affect the answer, because chooseLanguage falls back to some
    // entry whenever the id exists.
    return found != r.modules.end() && findString(found->second, id, kLanguageEnglish) ? TRUE : FALSE;
}

int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int bufferMax) {
    if (!buffer || bufferMax < 0) return 0;
    ModuleRegistry& r = registry();
    std::shared_lock<std::shared_mutex> guard(r.lock);
    auto found = r.modules.find(resolveModule(module));
    const RESOURCE_STRING* s = found == r.modules.end() ? nullptr : findString(found->second, id, GetThreadUILanguage());
    if (bufferMax == 0) {
        // The text stays where the module keeps it; the caller gets its address.
        *reinterpret_cast<const char16_t**>(buffer) = s ? s->text : nullptr;
        return s ? static_cast<int>(s->length) : 0;
    }
    // A text of 8 units with bufferMax 5 is cut to 4. A missing string gives 0, and the buffer
    // then receives just the null.
    const int count = s ? static_cast<int>(std::min<UINT>(s->length, static_cast<UINT>(bufferMax - 1))) : 0;
    if (count > 0) std::copy_n(s->text, count, buffer);
    buffer[count] = 0;
    return count;
}

HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, LANGID language) {
    // A value above 0xFFFF is a pointer to a name, and resources are held by number only.
    if (!IS_INTRESOURCE(type) || !IS_INTRESOURCE(name)) return nullptr;
    const WORD typeId = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(type));
    const WORD id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
    ModuleRegistry& r = registry();
    std::shared_lock<std::shared_mutex> guard(r.lock);
    auto found = r.modules.find(resolveModule(module));
    if (found == r.modules.end()) return nullptr;
    const RESOURCE_ITEM* item = findEntry(
        found->second.items, itemKey(typeId, id), [](const RESOURCE_ITEM& i) { return itemKey(i.type, i.id); }, language);
    // The handle is the address of the table entry itself, which LoadResource and SizeofResource
    // cast back. The const is dropped only to fit the handle type.
    return reinterpret_cast<HRSRC>(const_cast<RESOURCE_ITEM*>(item));
}

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
    // Type and name change places between the two calls.
    return FindResourceExW(module, type, name, GetThreadUILanguage());
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
    if (!resource) return nullptr;
    // Gives the address of the module's own bytes without copying, so callers must treat them as
    // read-only and have nothing to free.
    return const_cast<BYTE*>(reinterpret_cast<const RESOURCE_ITEM*>(resource)->data);
}

LPVOID LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE, HRSRC resource) {
    return resource ? reinterpret_cast<const RESOURCE_ITEM*>(resource)->size : 0;
}
