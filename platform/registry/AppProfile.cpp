// The application profile of CWinApp: the registry key of the application once it has
// one, its profile file otherwise. Reads never create keys; writes create what they need.
#include <cstring>

#include "platform/core/App.h"
#include "platform/registry/ProfileFile.h"
#include "platform/registry/Registry.h"

namespace {

// GetSectionKey creates a subkey through the handle from GetAppRegistryKey, and the writers then
// set or delete values through the section's handle, so read access alone would not do.
constexpr REGSAM kProfileAccess = KEY_READ | KEY_WRITE;

// Closes a key at the end of a scope.
class OpenKey {
public:
    OpenKey() = default;
    explicit OpenKey(HKEY key) : m_key(key) {}
    ~OpenKey() {
        if (m_key) RegCloseKey(m_key);
    }
    // A copy would hold the same handle, and both destructors would close it.
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    // For a create or open call to fill in. Use it on an empty object, since a handle already held
    // would be overwritten without being closed.
    HKEY* Out() { return &m_key; }
    HKEY Get() const { return m_key; }
    explicit operator bool() const { return m_key != nullptr; }

private:
    HKEY m_key = nullptr;
};

// The section key of the profile for reading, or null when any level is missing.
HKEY openSectionForReading(const CWinApp& app, LPCWSTR section) {
    if (!section) return nullptr;
    // Callers check usesRegistry first, so both names are non-null here. Registry key "Firm",
    // profile name "Editor" and section "View" give "Software\Firm\Editor\View". Opening the whole
    // path in one call creates none of its levels.
    CString path = CString(u"Software\\") + app.m_pszRegistryKey + u"\\" + app.m_pszProfileName + u"\\" + section;
    HKEY key = nullptr;
    return RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) == ERROR_SUCCESS ? key : nullptr;
}

bool usesRegistry(const CWinApp& app) {
    // An empty registry key counts as none and sends the profile to the file.
    return app.m_pszRegistryKey && *app.m_pszRegistryKey && app.m_pszProfileName;
}

CString profileFile(const CWinApp& app) {
    if (app.m_pszProfileName && *app.m_pszProfileName) return app.m_pszProfileName;
    // An application named "Editor" without a profile name uses "Editor.ini", which
    // GetProfileFilePath then places in the settings folder.
    return CString(app.m_pszAppName) + u".ini";
}

}  // namespace

HKEY CWinApp::GetAppRegistryKey() {
    if (!usesRegistry(*this)) return nullptr;
    OpenKey software, company;
    HKEY application = nullptr;
    // Each call needs the handle filled in by the one before. A nonzero result is an error, so ||
    // stops at the first failure, and the two parent keys close themselves on either way out.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software", 0, nullptr, 0, kProfileAccess, nullptr, software.Out(), nullptr) ||
        RegCreateKeyExW(software.Get(), m_pszRegistryKey, 0, nullptr, 0, kProfileAccess, nullptr, company.Out(), nullptr) ||
        RegCreateKeyExW(company.Get(), m_pszProfileName, 0, nullptr, 0, kProfileAccess, nullptr, &application, nullptr))
        return nullptr;
    // The caller owns this handle and must close it.
    return application;
}

HKEY CWinApp::GetSectionKey(LPCWSTR section) {
    if (!section) return nullptr;
    // The application key is needed just to reach the section and closes on return. The section
    // key goes to the caller, who must close it.
    OpenKey application(GetAppRegistryKey());
    if (!application) return nullptr;
    HKEY key = nullptr;
    if (RegCreateKeyExW(application.Get(), section, 0, nullptr, 0, kProfileAccess, nullptr, &key, nullptr)) return nullptr;
    return key;
}

LONG CWinApp::DelRegTree(HKEY parent, const CString& keyName) {
    // An empty name would stand for the parent itself, and the call below deletes a whole tree.
    if (keyName.IsEmpty()) return ERROR_INVALID_PARAMETER;
    return RegDeleteTreeW(parent, keyName);
}

UINT CWinApp::GetProfileInt(LPCWSTR section, LPCWSTR entry, int defaultValue) {
    if (!section || !entry) return static_cast<UINT>(defaultValue);
    if (!usesRegistry(*this)) return GetPrivateProfileIntW(section, entry, defaultValue, profileFile(*this));
    OpenKey key(openSectionForReading(*this, section));
    // The size goes in as the room available, 4 bytes, and comes back as the size stored. A longer
    // value fails the query, while a shorter one or another type fails the checks after it; both
    // give the default.
    DWORD type = 0, value = 0, size = sizeof value;
    if (key && RegQueryValueExW(key.Get(), entry, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) == ERROR_SUCCESS &&
        type == REG_DWORD && size == sizeof value)
        return value;
    return static_cast<UINT>(defaultValue);
}

BOOL CWinApp::WriteProfileInt(LPCWSTR section, LPCWSTR entry, int value) {
    if (!section || !entry) return FALSE;
    if (!usesRegistry(*this)) {
        CString text;
        // Signed decimal text, so -5 is stored as "-5" and GetPrivateProfileIntW reads the minus
        // sign back.
        text.Format(u"%d", value);
        return WritePrivateProfileStringW(section, entry, text, profileFile(*this));
    }
    OpenKey key(GetSectionKey(section));
    // A negative number keeps its bits: -1 is stored as 0xFFFFFFFF, and GetProfileInt's result
    // cast to int is -1 again.
    const DWORD stored = static_cast<DWORD>(value);
    return key && RegSetValueExW(key.Get(), entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&stored), sizeof stored) == ERROR_SUCCESS;
}

CString CWinApp::GetProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR defaultValue) {
    const CString fallback(defaultValue);
    if (!section || !entry) return fallback;
    if (!usesRegistry(*this)) {
        CString value;
        return ReadProfileFileValue(profileFile(*this), section, entry, value) ? value : fallback;
    }
    OpenKey key(openSectionForReading(*this, section));
    DWORD type = 0, size = 0;
    // The first query passes no buffer and learns the type and the size in bytes. REG_EXPAND_SZ
    // text is accepted too, but its %NAME% parts are returned unexpanded.
    if (!key || RegQueryValueExW(key.Get(), entry, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return fallback;
    // Rounded up so that an odd size still fits: 7 bytes get 4 units of room, and the later resize
    // to 7 / 2 = 3 drops the half unit. Size 0 skips the second query and gives an empty string.
    std::u16string units((size + 1) / 2, u'\0');
    if (size && RegQueryValueExW(key.Get(), entry, nullptr, &type, reinterpret_cast<LPBYTE>(units.data()), &size) != ERROR_SUCCESS)
        return fallback;
    units.resize(size / 2);
    // The text ends at its terminator, or at the end of a value stored without one.
    const size_t end = units.find(u'\0');
    if (end != std::u16string::npos) units.resize(end);
    return CString(std::move(units));
}

BOOL CWinApp::WriteProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR value) {
    if (!section) return FALSE;
    if (!usesRegistry(*this)) return WritePrivateProfileStringW(section, entry, value, profileFile(*this));
    // A null entry deletes the whole section and a null value further down deletes one entry, the
    // same two cases WritePrivateProfileStringW handles for the file.
    if (!entry) {
        OpenKey application(GetAppRegistryKey());
        return application && RegDeleteKeyW(application.Get(), section) == ERROR_SUCCESS;
    }
    OpenKey key(GetSectionKey(section));
    if (!key) return FALSE;
    if (!value) return RegDeleteValueW(key.Get(), entry) == ERROR_SUCCESS;
    // The terminating null is stored with the text: "abc" takes (3 + 1) * 2 = 8 bytes.
    const DWORD bytes = static_cast<DWORD>((std::char_traits<char16_t>::length(value) + 1) * sizeof(char16_t));
    return RegSetValueExW(key.Get(), entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), bytes) == ERROR_SUCCESS;
}

// On TRUE the caller owns the array and frees it with delete[], even when the count is 0. On
// FALSE, given valid pointers, the outputs are null and 0.
BOOL CWinApp::GetProfileBinary(LPCWSTR section, LPCWSTR entry, LPBYTE* data, UINT* bytes) {
    if (!data || !bytes) return FALSE;
    *data = nullptr;
    *bytes = 0;
    if (!section || !entry) return FALSE;
    if (!usesRegistry(*this)) {
        CString text;
        if (!ReadProfileFileValue(profileFile(*this), section, entry, text) || text.GetLength() < 2) return FALSE;
        // Two letters make one byte; an odd letter at the end is ignored.
        const UINT count = static_cast<UINT>(text.GetLength() / 2);
        *data = new BYTE[count];
        // Letters 'A' to 'P' stand for 0 to 15, low half first, as WriteProfileBinary writes them.
        // "LB" gives 11 and 1, hence 0x1B.
        for (UINT i = 0; i < count; ++i)
            (*data)[i] = BYTE(((text[int(2 * i + 1)] - u'A') & 0x0F) << 4 | ((text[int(2 * i)] - u'A') & 0x0F));
        *bytes = count;
        return TRUE;
    }
    OpenKey key(openSectionForReading(*this, section));
    DWORD type = 0, size = 0;
    // The type is not checked, so a value of another type comes back as its raw bytes.
    if (!key || RegQueryValueExW(key.Get(), entry, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return FALSE;
    BYTE* buffer = new BYTE[size];
    if (size && RegQueryValueExW(key.Get(), entry, nullptr, &type, buffer, &size) != ERROR_SUCCESS) {
        // The outputs are not yet set at this point, so the buffer has to be freed here.
        delete[] buffer;
        return FALSE;
    }
    *data = buffer;
    *bytes = size;
    return TRUE;
}

BOOL CWinApp::WriteProfileBinary(LPCWSTR section, LPCWSTR entry, LPBYTE data, UINT bytes) {
    // Null data is accepted with a count of 0, which stores an empty value.
    if (!section || !entry || (!data && bytes)) return FALSE;
    if (!usesRegistry(*this)) {
        CString text;
        for (UINT i = 0; i < bytes; ++i) {
            // Low half first: 0x1B becomes 'L' (11) and then 'B' (1). GetProfileBinary depends on
            // this order.
            text += char16_t(u'A' + (data[i] & 0x0F));
            text += char16_t(u'A' + (data[i] >> 4));
        }
        return WritePrivateProfileStringW(section, entry, text, profileFile(*this));
    }
    OpenKey key(GetSectionKey(section));
    return key && RegSetValueExW(key.Get(), entry, 0, REG_BINARY, data, bytes) == ERROR_SUCCESS;
}
