// The registry wrapper: a key path opened on demand for each operation, typed values in it
// and in its sub-keys, deletion and enumeration.
#include "tools/foundation/RegUtil.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/core/UserPrompt.h"
#include "platform/registry/Environment.h"

namespace {

// Rights with which the sub-key operations open their sub-key.
constexpr REGSAM kSubKeyRead = KEY_READ;
// The sub-key calls ask for these fixed rights, while the levels of the path itself are opened
// with m_Access. Writing and deleting values need this wider set; plain reads make do with
// KEY_READ, so they also work where the user may not write.
constexpr REGSAM kSubKeyReadWrite = KEY_READ | KEY_WRITE;

// How often a read starts over when the value grows between asking its size and reading.
constexpr int kReadAttempts = 4;

// The table is searched both ways: StrToRootKey goes from name to handle, rootKeyName from handle
// to name.
struct RootName {
    const char16_t* name;
    HKEY key;
};

// In the order the names are looked up.
const std::vector<RootName>& rootNames() {
    static const std::vector<RootName> names = {
        {u"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},     {u"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
        {u"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},   {u"HKEY_USERS", HKEY_USERS},
        {u"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG}, {u"HKEY_DYN_DATA", HKEY_DYN_DATA},
    };
    return names;
}

// A null handle, or one outside the table, gives an empty text; InitPath then builds a path text
// that names no root.
CString rootKeyName(HKEY root) {
    for (const RootName& entry : rootNames())
        if (entry.key == root) return CString(entry.name);
    return CString();
}

// A key name names something: it is not empty and not made of separators only.
bool namesKey(LPCWSTR name) {
    if (!name) return false;
    // Only the backslash counts as a separator here: "\\" names nothing, "\a" does.
    for (const char16_t* unit = name; *unit; ++unit)
        if (*unit != u'\\') return true;
    return false;
}

// The bytes of a REG_SZ value with its terminating null; none for a null text.
DWORD stringValueBytes(LPCWSTR text) {
    // The size is in bytes and counts the null: "ab" gives (2 + 1) * 2 = 6. An empty text still
    // takes 2 bytes, which keeps it apart from a null text with 0.
    return text ? static_cast<DWORD>((std::char_traits<char16_t>::length(text) + 1) * sizeof(char16_t)) : 0;
}

// The value's bytes, read again while it grows; false when it cannot be read.
bool readValue(HKEY key, const CString& name, DWORD& type, std::vector<BYTE>& bytes, LONG& code) {
    // Another process may enlarge the value between the two queries. ERROR_MORE_DATA then starts a
    // new round with a fresh size; any other error ends the read at once. After the last round the
    // caller gets false with ERROR_MORE_DATA in code.
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        DWORD size = 0;
        code = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
        if (code != ERROR_SUCCESS) return false;
        bytes.assign(size, 0);
        code = RegQueryValueExW(key, name, nullptr, &type, bytes.empty() ? nullptr : bytes.data(), &size);
        if (code == ERROR_SUCCESS) {
            // The value may also have shrunk in between, so the buffer is cut to what was
            // delivered. The lower of the two sizes is taken, so that no bytes are added that were
            // never read.
            bytes.resize(size < bytes.size() ? size : bytes.size());
            return true;
        }
        if (code != ERROR_MORE_DATA) return false;
    }
    return false;
}

}  // namespace

CRegUtil::CRegUtil(DWORD access) : m_Access(access) {}

CRegUtil::CRegUtil(const CString& appName, DWORD access) : m_AppName(appName), m_Access(access) {}

// The path is parsed again from its text instead of copying the fields one by one. With create 0
// the copy makes no keys, but a path with names below the root is opened once as a test; the
// outcome is left in GetLastResult.
CRegUtil::CRegUtil(const CRegUtil& other) : m_Access(other.m_Access), m_RootKey(HKEY_CURRENT_USER) {
    SetPath(other.m_PathText, 0);
}

// Closes the key that an enumeration or value section left open without its End call.
CRegUtil::~CRegUtil() { CloseOpenKey(); }

// Turns a registry code into the 1 or 0 that callers see. Closing a key does not touch
// m_LastResult, so operations may close first and report afterwards.
int CRegUtil::Result(LONG code) {
    m_LastResult = code;
    return code == ERROR_SUCCESS ? 1 : 0;
}

HKEY CRegUtil::StrToRootKey(const CString& name) {
    for (const RootName& entry : rootNames())
        if (name.CompareNoCase(entry.name) == 0) return entry.key;
    return nullptr;
}

void CRegUtil::SetComponents(const CStringArray& components) {
    // An open key belongs to the old path. OpenBase answers 1 as soon as any key is open, so
    // without this the next operation would go on working in the old key.
    CloseOpenKey();
    m_Components.RemoveAll();
    m_Components.Append(components);
}

int CRegUtil::SetPath(const CPathString& path, int create) {
    m_PathText = path;
    CStringArray components;
    m_PathText.Split(components);
    if (components.GetSize() > 0) {
        // A first component that is a root name becomes m_RootKey and leaves the list:
        // HKEY_CURRENT_USER\Software\App keeps Software and App. Any other first component stays a
        // key name, and the root set earlier remains in force.
        if (HKEY root = StrToRootKey(components[0])) {
            m_RootKey = root;
            components.RemoveAt(0);
        }
    }
    SetComponents(components);
    if (m_Components.IsEmpty()) return 1;
    // The path is opened only to test it, or to make it with create, and closed again at once;
    // later operations open it when they need it.
    const int opened = OpenBase(create);
    CloseBase();
    return opened;
}

// Builds the path text from the names, the reverse of SetPath, which gets the names from the text.
// Root HKEY_CURRENT_USER with Software and Test gives "HKEY_CURRENT_USER\Software\Test". A null
// array counts as no names.
int CRegUtil::InitPath(const char16_t** components, int count, int create) {
    CStringArray names;
    for (int i = 0; components && i < count; ++i) names.Add(CString(components[i]));
    // The path text names the root too, so that copies and relative paths find the key.
    CString text = rootKeyName(m_RootKey);
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        if (!text.IsEmpty()) text += u"\\";
        text += names[i];
    }
    m_PathText = text;
    SetComponents(names);
    if (count < 1) return 1;
    const int opened = OpenBase(create);
    CloseBase();
    return opened;
}

int CRegUtil::SetPath(const char16_t** components, int count, HKEY root, int create) {
    // The root must be set before InitPath runs, which writes its name into the path text and
    // opens the keys below it.
    m_RootKey = root;
    return InitPath(components, count, create);
}

int CRegUtil::SetPath() {
    if (m_AppName.IsEmpty()) {
        MessageBoxW(nullptr, u"Default form of SetPath requires you to specify the appname in the constructor.",
                    u"CRegUtil - Error", MB_OK | MB_ICONSTOP);
        return 0;
    }
    const char16_t* components[] = {u"Software", u"Test", m_AppName.GetString()};
    return InitPath(components, 3, 1);
}

// The joined path becomes the object's new path, so successive calls build on each other. It goes
// through the text form, from which SetPath recovers the root.
int CRegUtil::SetRelPath(const CPathString& relative, int create) {
    if (m_PathText.IsEmpty()) return 0;
    return SetPath(m_PathText.Join(relative), create);
}

int CRegUtil::OpenBase(int create) {
    // An enumeration or value section may hold this key. It is kept whatever it is, and
    // m_LastResult stays as it was.
    if (m_OpenKey) return 1;
    if (!m_RootKey) return Result(ERROR_INVALID_HANDLE);
    if (m_Components.IsEmpty()) {
        // The predefined root handle is borrowed, not opened; the cleared flag keeps CloseOpenKey
        // from closing it.
        m_OpenKey = m_RootKey;
        m_OwnsOpenKey = false;
        return Result(ERROR_SUCCESS);
    }
    HKEY current = m_RootKey;
    bool ownsCurrent = false;
    // Walks down one level at a time, each key opened relative to the one before. For A\B below
    // the root, A is opened, then B through A, then A is closed and B is kept. Levels made before
    // a later one fails are not removed.
    for (INT_PTR i = 0; i < m_Components.GetSize(); ++i) {
        HKEY next = nullptr;
        LONG code = RegOpenKeyExW(current, m_Components[i], 0, m_Access, &next);
        // With create, any failure to open leads to an attempt to make the key, not just a missing
        // key; the code of that attempt is the one reported.
        if (code != ERROR_SUCCESS && create) {
            char16_t noClass[] = u"";
            code = RegCreateKeyExW(current, m_Components[i], 0, noClass, REG_OPTION_NON_VOLATILE, m_Access, nullptr, &next,
                                   nullptr);
        }
        // The parent is closed before the code is checked, so a failed level leaves no handle
        // behind. In the first round the parent is the predefined root, which is not ours to
        // close.
        if (ownsCurrent) RegCloseKey(current);
        if (code != ERROR_SUCCESS) return Result(code);
        current = next;
        ownsCurrent = true;
    }
    m_OpenKey = current;
    m_OwnsOpenKey = true;
    return Result(ERROR_SUCCESS);
}

void CRegUtil::CloseOpenKey() {
    if (m_OpenKey && m_OwnsOpenKey) RegCloseKey(m_OpenKey);
    m_OpenKey = nullptr;
    m_OwnsOpenKey = false;
}

void CRegUtil::CloseBase() { CloseOpenKey(); }

// Pairs with CloseBase in each operation: opened is true only if this call opened the key. A key
// held by an enumeration or section is therefore used but stays open. The path is never created
// here.
bool CRegUtil::OpenForCall(bool& opened) {
    opened = false;
    if (m_OpenKey) return true;
    if (!OpenBase(0)) return false;
    opened = true;
    return true;
}

// Reports through found whether a text was read, since an empty result may also be a genuine empty
// value. GetSubKeyString relies on this to choose its default.
CString CRegUtil::ReadString(HKEY key, const CString& name, int expand, bool& found) {
    found = false;
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;
    LONG code = ERROR_SUCCESS;
    const bool read = readValue(key, name, type, bytes, code);
    m_LastResult = code;
    // A value of another type leaves ERROR_SUCCESS in m_LastResult, because the read itself
    // worked; only found tells that there is no text.
    if (!read || (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ)) return CString();
    // Up to the first null; an odd last byte is no character.
    std::u16string text(bytes.size() / sizeof(char16_t), u'\0');
    if (!text.empty()) std::memcpy(text.data(), bytes.data(), text.size() * sizeof(char16_t));
    const size_t end = text.find(u'\0');
    if (end != std::u16string::npos) text.resize(end);
    found = true;
    CString result(std::move(text));
    return type == REG_EXPAND_SZ && expand ? ExpandEnvironmentText(result) : result;
}

CString CRegUtil::GetKeyString(const CString& name, int expand) {
    bool opened = false;
    if (!OpenForCall(opened)) return CString();
    bool found = false;
    const CString text = ReadString(m_OpenKey, name, expand, found);
    if (opened) CloseBase();
    return text;
}

int CRegUtil::WriteKeyString(const CString& name, LPCWSTR text) {
    return WriteKeyBinTyped(name, text, stringValueBytes(text), REG_SZ);
}

int CRegUtil::WriteKeyInt(const CString& name, DWORD value) {
    return WriteKeyBinTyped(name, &value, sizeof value, REG_DWORD);
}

int CRegUtil::WriteKeyBin(const CString& name, const void* data, DWORD size) {
    return WriteKeyBinTyped(name, data, size, REG_BINARY);
}

// All writes to the path key end here. The path must exist already, since OpenForCall does not
// make it.
int CRegUtil::WriteKeyBinTyped(const CString& name, const void* data, DWORD size, DWORD type) {
    bool opened = false;
    if (!OpenForCall(opened)) return 0;
    const LONG code = RegSetValueExW(m_OpenKey, name, 0, type, static_cast<const BYTE*>(data), size);
    if (opened) CloseBase();
    return Result(code);
}

int CRegUtil::GetKeyBin(const CString& name, void* buffer, DWORD& size) {
    bool opened = false;
    if (!OpenForCall(opened)) return 0;
    // size goes in as the buffer's capacity and comes out as the value's size. If the buffer is
    // too small the call fails with ERROR_MORE_DATA and size holds what is needed.
    const LONG code = RegQueryValueExW(m_OpenKey, name, nullptr, nullptr, static_cast<BYTE*>(buffer), &size);
    if (opened) CloseBase();
    return Result(code);
}

int CRegUtil::GetKeyInt(const CString& name, DWORD& value) {
    DWORD size = sizeof value;
    return GetKeyBin(name, &value, size);
}

// Needs m_OpenKey to be open, so callers go through OpenForCall or OpenBase first. On success the
// caller owns the handle and must close it.
bool CRegUtil::OpenSubKey(const CString& subKey, REGSAM access, bool create, HKEY& key) {
    key = nullptr;
    LONG code;
    if (create) {
        char16_t noClass[] = u"";
        code = RegCreateKeyExW(m_OpenKey, subKey, 0, noClass, REG_OPTION_NON_VOLATILE, access, nullptr, &key, nullptr);
    } else {
        code = RegOpenKeyExW(m_OpenKey, subKey, 0, access, &key);
    }
    m_LastResult = code;
    return code == ERROR_SUCCESS;
}

CString CRegUtil::GetSubKeyString(const CString& subKey, const CString& name, const CString& defaultText, int expand) {
    bool opened = false;
    if (!OpenForCall(opened)) return defaultText;
    CString text;
    bool found = false;
    HKEY key = nullptr;
    if (OpenSubKey(subKey, kSubKeyRead, false, key)) {
        text = ReadString(key, name, expand, found);
        RegCloseKey(key);
    }
    if (opened) CloseBase();
    // The default stands in for a missing key, a missing value or a value that is no text; a
    // stored empty text is returned as empty.
    return found ? text : defaultText;
}

int CRegUtil::GetSubKeyInt(const CString& subKey, const CString& name, int defaultValue) {
    bool opened = false;
    if (!OpenForCall(opened)) return defaultValue;
    int value = defaultValue;
    HKEY key = nullptr;
    if (OpenSubKey(subKey, kSubKeyRead, false, key)) {
        DWORD size = sizeof value;
        m_LastResult = RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
        RegCloseKey(key);
    }
    if (opened) CloseBase();
    return value;
}

int CRegUtil::WriteSubKeyValue(const CString& subKey, const CString& name, DWORD type, const void* data, DWORD size) {
    bool opened = false;
    if (!OpenForCall(opened)) return 0;
    HKEY key = nullptr;
    // Only the sub-key is made when missing, not the path above it. If this fails, m_LastResult
    // already holds the reason and the final test reports it.
    if (OpenSubKey(subKey, kSubKeyReadWrite, true, key)) {
        m_LastResult = RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
        RegCloseKey(key);
    }
    if (opened) CloseBase();
    return m_LastResult == ERROR_SUCCESS ? 1 : 0;
}

int CRegUtil::WriteSubKeyString(const CString& subKey, const CString& name, LPCWSTR text) {
    return WriteSubKeyValue(subKey, name, REG_SZ, text, stringValueBytes(text));
}

int CRegUtil::WriteSubKeyInt(const CString& subKey, const CString& name, DWORD value) {
    return WriteSubKeyValue(subKey, name, REG_DWORD, &value, sizeof value);
}

int CRegUtil::DeleteValue(const CString& subKey, const CString& name) {
    bool opened = false;
    if (!OpenForCall(opened)) return 0;
    HKEY key = nullptr;
    // Opened without create, so deleting from a missing sub-key fails instead of leaving a new
    // empty key.
    if (OpenSubKey(subKey, kSubKeyReadWrite, false, key)) {
        m_LastResult = RegDeleteValueW(key, name);
        RegCloseKey(key);
    }
    if (opened) CloseBase();
    return m_LastResult == ERROR_SUCCESS ? 1 : 0;
}

int CRegUtil::DeleteKey(LPCWSTR subKey, int recursive) {
    // Without a name the call would take the path key itself, and with an object bound to
    // a root alone, everything under that root.
    if (!namesKey(subKey)) return Result(ERROR_INVALID_PARAMETER);
    bool opened = false;
    if (!OpenForCall(opened)) return 0;
    const LONG code = recursive ? RegDeleteTreeW(m_OpenKey, subKey) : RegDeleteKeyW(m_OpenKey, subKey);
    if (opened) CloseBase();
    return Result(code);
}

// Leaves the path key open on purpose: GetNextSubKeyName does not open it and answers 0 without
// it. If a key is open already, the enumeration runs in that one.
int CRegUtil::StartSubKeyEnum() {
    m_SubKeyIndex = 0;
    return OpenBase(0);
}

int CRegUtil::GetNextSubKeyName(LPWSTR buffer, DWORD size) {
    if (!buffer || size == 0 || !m_OpenKey) return 0;
    buffer[0] = 0;
    DWORD length = size;
    // The index moves on even when the call fails, so a name too long for the buffer is skipped by
    // the next call. At the end the answer is 0 with ERROR_NO_MORE_ITEMS in GetLastResult, which
    // sets it apart from other errors.
    return Result(RegEnumKeyExW(m_OpenKey, m_SubKeyIndex++, buffer, &length, nullptr, nullptr, nullptr, nullptr));
}

void CRegUtil::EndSubKeyEnum() { CloseBase(); }

int CRegUtil::StartValueSection(const CString& subKey) {
    m_ValueIndex = 0;
    // Closes an earlier section first; otherwise OpenBase would keep it and subKey would be looked
    // up below it instead of below the path.
    CloseBase();
    if (!OpenBase(0)) return 0;
    HKEY section = nullptr;
    const bool found = OpenSubKey(subKey, m_Access, false, section);
    CloseBase();
    if (!found) return 0;
    // The section's handle takes the place of the path key, so OpenForCall finds it open. Until
    // EndValueSection the sub-key operations also resolve their names below the section.
    m_OpenKey = section;
    m_OwnsOpenKey = true;
    return 1;
}

// Go by the answer, not the text, to find the end: a key's default value has an empty name and
// still gives 1.
int CRegUtil::GetNextValueName(LPWSTR buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    buffer[0] = 0;
    if (!m_OpenKey) return 0;
    DWORD length = size;
    return Result(RegEnumValueW(m_OpenKey, m_ValueIndex++, buffer, &length, nullptr, nullptr, nullptr, nullptr));
}

void CRegUtil::EndValueSection() { CloseOpenKey(); }
