// Profile binaries and floats, module descriptions from version resources, library
// versions and the program path of registry command strings.
#include "tools/foundation/ProfileHelpers.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "platform/core/App.h"
#include "platform/core/ResourceTable.h"
#include "platform/core/TextCodec.h"
#include "platform/core/WideCrt.h"
#include "platform/registry/Environment.h"
#include "platform/registry/Registry.h"
#include "tools/foundation/PathText.h"
#include "tools/foundation/Strings.h"

namespace {

// Closes a registry key at the end of a scope.
class SectionKey {
public:
    explicit SectionKey(HKEY key) : m_key(key) {}
    ~SectionKey() {
        if (m_key) RegCloseKey(m_key);
    }
    // A copy would close the same key a second time.
    SectionKey(const SectionKey&) = delete;
    SectionKey& operator=(const SectionKey&) = delete;
    HKEY Get() const { return m_key; }

private:
    HKEY m_key;
};

// Each byte becomes two letters from A to P, low half first: 0x3C gives "MD", M for 12 and D for
// 3. GetProfileBinary relies on that order.
CString bytesToLetters(const BYTE* data, UINT bytes) {
    CString text;
    text.Preallocate(static_cast<int>(2 * bytes));
    for (UINT i = 0; i < bytes; ++i) {
        text += char16_t(u'A' + (data[i] & 0x0F));
        text += char16_t(u'A' + (data[i] >> 4));
    }
    return text;
}

// --- version resources --------------------------------------------------------------------
// A version resource is a tree of blocks {WORD length, WORD value length, WORD type (1 text,
// 0 binary), key and its null, padding to 4 bytes, value, padding, child blocks}, offsets
// counted from the start of the resource. Every length is checked against its parent.

constexpr WORD kVersionInfoId = 1;
constexpr WORD kTextBlock = 1;
constexpr size_t kBlockHeaderBytes = 6;

struct VersionBlock {
    size_t end = 0;
    std::u16string key;
    size_t value = 0;
    size_t valueBytes = 0;
    size_t children = 0;
};

// Put together byte by byte, low byte first, so the offset needs no alignment; the caller makes
// sure that at + 1 lies inside the data.
WORD loadWord(const BYTE* data, size_t at) {
    return WORD(data[at] | (data[at + 1] << 8));
}

size_t align4(size_t offset) {
    return (offset + 3) & ~size_t(3);
}

// The limit is the end of the parent, so a child cannot reach past it. For a block at 0 with the
// key "Translation" and a 4-byte binary value, the key's null is at 28, the value starts at
// align4(30) = 32 and the children at 36.
bool readBlock(const BYTE* data, size_t limit, size_t at, VersionBlock& block) {
    if (at > limit || limit - at < kBlockHeaderBytes) return false;
    const WORD length = loadWord(data, at);
    const WORD valueLength = loadWord(data, at + 2);
    const bool text = loadWord(data, at + 4) == kTextBlock;
    // The least length of 6 also makes the sibling loop of findVersionBlock move forward with each
    // block.
    if (length < kBlockHeaderBytes || length > limit - at) return false;
    block.end = at + length;
    block.key.clear();
    size_t p = at + kBlockHeaderBytes;
    for (;; p += 2) {
        if (block.end - p < 2) return false;
        const char16_t unit = loadWord(data, p);
        if (unit == 0) break;
        block.key.push_back(unit);
    }
    block.value = std::min(align4(p + 2), block.end);
    // A text value gives its length in 16-bit units, a binary one in bytes. A length that runs
    // past the block is cut to the block's end.
    block.valueBytes = std::min<size_t>(text ? size_t(valueLength) * 2 : valueLength, block.end - block.value);
    block.children = std::min(align4(block.value + block.valueBytes), block.end);
    return true;
}

// Case is ignored because GetApplicationDescription formats table names in lower-case hex:
// "040904b0" has to find "040904B0" too.
bool sameKey(const std::u16string& a, const std::u16string& b) {
    return a.size() == b.size() && _wcsicmp(a.c_str(), b.c_str()) == 0;
}

// The block at a path of keys below the root ("\StringFileInfo\040904b0\ProductName").
bool findVersionBlock(const BYTE* data, size_t size, const std::u16string& path, VersionBlock& block) {
    if (!readBlock(data, size, 0, block)) return false;
    size_t start = 0;
    while (start < path.size()) {
        if (path[start] == u'\\') {
            ++start;
            continue;
        }
        size_t stop = path.find(u'\\', start);
        if (stop == std::u16string::npos) stop = path.size();
        const std::u16string wanted = path.substr(start, stop - start);
        start = stop;
        bool found = false;
        for (size_t at = block.children; at < block.end;) {
            VersionBlock child;
            if (!readBlock(data, block.end, at, child)) break;
            if (sameKey(child.key, wanted)) {
                // The match becomes the parent for the next key, so each step searches only inside
                // the last block found.
                block = child;
                found = true;
                break;
            }
            at = align4(child.end);
        }
        if (!found) return false;
    }
    return true;
}

CString versionText(const BYTE* data, size_t size, const std::u16string& path) {
    VersionBlock block;
    if (!findVersionBlock(data, size, path, block)) return CString();
    std::u16string text;
    for (size_t at = block.value; at + 2 <= block.value + block.valueBytes; at += 2) {
        const char16_t unit = loadWord(data, at);
        if (unit == 0) break;
        text.push_back(unit);
    }
    return CString(std::move(text));
}

CString fileNameOf(const CString& path) {
    return path.Mid(pathLastSeparator(path) + 1);
}

struct DLLVERSIONINFO {
    DWORD cbSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformID;
};
using DllGetVersionProc = LONG (*)(DLLVERSIONINFO*);

}  // namespace

int GetProfileBinary(LPCWSTR section, LPCWSTR entry, BYTE** data, UINT* bytes) {
    // Reset before the other checks, so a failed call leaves null and 0, and GetProfileFloat can
    // delete the pointer in either case.
    if (data) *data = nullptr;
    if (bytes) *bytes = 0;
    CWinApp* app = AfxGetApp();
    if (!app || !section || !entry || !data || !bytes) return 0;
    if (app->m_pszRegistryKey) {
        const SectionKey key(app->GetSectionKey(section));
        DWORD type = 0, size = 0;
        if (!key.Get() || RegQueryValueExW(key.Get(), entry, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return 0;
        // The caller owns the buffer and frees it with delete[]. A registry value of size 0 still
        // succeeds, with a non-null buffer of no bytes.
        BYTE* buffer = new BYTE[size];
        if (size && RegQueryValueExW(key.Get(), entry, nullptr, &type, buffer, &size) != ERROR_SUCCESS) {
            delete[] buffer;
            return 0;
        }
        *data = buffer;
        *bytes = size;
        return 1;
    }
    const CString text = app->GetProfileString(section, entry);
    // An odd last letter is dropped: 3 letters make 1 byte. Fewer than two letters, as from an
    // empty text, count as not found.
    const UINT count = static_cast<UINT>(text.GetLength() / 2);
    if (count == 0) return 0;
    BYTE* buffer = new BYTE[count];
    for (UINT i = 0; i < count; ++i)
        buffer[i] = BYTE(((text[int(2 * i + 1)] - u'A') & 0x0F) << 4 | ((text[int(2 * i)] - u'A') & 0x0F));
    *data = buffer;
    *bytes = count;
    return 1;
}

int WriteProfileBinary(LPCWSTR section, LPCWSTR entry, const BYTE* data, UINT bytes) {
    CWinApp* app = AfxGetApp();
    if (!app || !section || !entry || (!data && bytes)) return 0;
    if (app->m_pszRegistryKey) {
        const SectionKey key(app->GetSectionKey(section));
        return key.Get() && RegSetValueExW(key.Get(), entry, 0, REG_BINARY, data, bytes) == ERROR_SUCCESS;
    }
    return app->WriteProfileString(section, entry, bytesToLetters(data, bytes)) ? 1 : 0;
}

int GetProfileFloat(LPCWSTR section, LPCWSTR entry, float& value, float defaultValue) {
    BYTE* data = nullptr;
    UINT bytes = 0;
    // A value whose size is not that of a float counts as not found; its buffer is still freed
    // below.
    const int found = GetProfileBinary(section, entry, &data, &bytes) && bytes == sizeof(float);
    if (found)
        std::memcpy(&value, data, sizeof value);
    else
        value = defaultValue;
    delete[] data;
    return found;
}

int WriteProfileFloat(LPCWSTR section, LPCWSTR entry, float value) {
    BYTE bytes[sizeof value];
    // The bytes are stored as they lie in memory. On a little-endian machine 1.0f is 00 00 80 3F,
    // written as "AAAAAIPD" when the profile holds text.
    std::memcpy(bytes, &value, sizeof value);
    return WriteProfileBinary(section, entry, bytes, sizeof bytes);
}

CString GetApplicationDescription(const CString& modulePath) {
    if (modulePath.IsEmpty()) return CString();
    // Paths of Windows network shares have no module here.
    if (modulePath.Left(2) == u"\\\\") return fileNameOf(modulePath);
    const HMODULE module = GetModuleHandleW(modulePath);
    const HRSRC resource = module ? FindResourceW(module, MAKEINTRESOURCEW(kVersionInfoId), RT_VERSION) : nullptr;
    const DWORD size = resource ? SizeofResource(module, resource) : 0;
    const auto* data = size ? static_cast<const BYTE*>(LockResource(LoadResource(module, resource))) : nullptr;
    if (!data) return fileNameOf(modulePath);

    VersionBlock translations;
    if (!findVersionBlock(data, size, u"\\VarFileInfo\\Translation", translations) || translations.valueBytes < 4)
        return CString();
    for (size_t at = translations.value; at + 4 <= translations.value + translations.valueBytes; at += 4) {
        CString table;
        // Each translation is two words, language and code page: the bytes 09 04 B0 04 give
        // "\StringFileInfo\040904b0\". Both names are tried in one table before the next, so the
        // first table's ProductName wins over the second's FileDescription.
        table.Format(u"\\StringFileInfo\\%04x%04x\\", unsigned(loadWord(data, at)), unsigned(loadWord(data, at + 2)));
        for (const char16_t* name : {u"FileDescription", u"ProductName"}) {
            const CString text = versionText(data, size, (table + name).Units());
            if (!text.IsEmpty()) return text;
        }
    }
    return CString();
}

DWORD GetDllVersion(CString& libraryName) {
    const HMODULE module = GetModuleHandleW(libraryName);
    if (!module) return kNoDllVersion;
    // RTLD_NOLOAD gives a handle only for a library already in the process, and raises its
    // reference count, so the dlclose below is due even when DllGetVersion is missing.
    void* library = ::dlopen(ToUtf8(GetModulePath(module)).c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!library) return kNoDllVersion;
    const auto proc = reinterpret_cast<DllGetVersionProc>(::dlsym(library, "DllGetVersion"));
    DLLVERSIONINFO info{sizeof(DLLVERSIONINFO), 0, 0, 0, 0};
    const LONG result = proc ? proc(&info) : -1;
    ::dlclose(library);
    if (result != 0) return kNoDllVersion;
    // The major version goes in the high word: 5.82 gives 0x50052, which IsXPCommonControls takes
    // apart with HIWORD.
    return info.dwMajorVersion * 65536 + info.dwMinorVersion;
}

int IsXPCommonControls() {
    // -1 means not asked yet. Threads that arrive together may each work out the answer; once
    // stored, it is not asked for again.
    static std::atomic<int> answer{-1};
    int known = answer.load();
    if (known != -1) return known;
    CString library(u"COMCTL32.DLL");
    const DWORD version = GetDllVersion(library);
    // A library that is not loaded or reports no version counts as yes; 5.82 gives 0 and 6.0 gives
    // 1.
    known = version == kNoDllVersion || HIWORD(version) >= 6 ? 1 : 0;
    answer.store(known);
    return known;
}

int GetNameFromRegistry(const CString& value, UINT registryType, CString& path) {
    CString command;
    if (registryType == REG_EXPAND_SZ) {
        char16_t expanded[MAX_PATH];
        const DWORD length = ExpandEnvironmentStringsW(value, expanded, MAX_PATH);
        // The length includes the null, so exactly MAX_PATH still fits; a larger one is the size
        // needed, and the buffer is not usable.
        if (length == 0 || length > MAX_PATH) return 0;
        command = expanded;
    } else if (registryType == REG_SZ || registryType == REG_MULTI_SZ) {
        command = value;
    } else {
        return 0;
    }
    const int extension = StringFindNoCase(command, u".exe", 0);
    if (extension < 0) return 0;
    // The cut comes before the quote search: in C:\Apps\View.exe "%1" the argument's quote would
    // otherwise be taken for the opening one. From "C:\Apps\View.exe" /open it leaves the opening
    // quote, and the text after that is the path.
    command = command.Left(extension + 4);
    const int quote = command.Find(u'"');
    if (quote >= 0) command = command.Mid(quote + 1);
    path = command;
    return 1;
}
