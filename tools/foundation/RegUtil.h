#pragma once
// CRegUtil: an object bound to one registry key path (a root and the names below it) that
// opens the path for each operation and closes it again, with typed reads and writes of
// values in the key or in a sub-key of it, deletion of values and keys, and enumeration
// of sub-keys and values.
//
// A path is given as text whose first component may name the root, compared without
// regard to case: HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS,
// HKEY_CURRENT_CONFIG, HKEY_DYN_DATA ("HKEY_LOCAL_MACHINE\Software\Varnholt" or
// "hkey_local_machine/Software:Varnholt"). Operations that answer int give 1 on success
// and 0 on failure, and keep the result code of their last registry call (GetLastResult).
// A path without a root cannot be opened.
//
// Between StartSubKeyEnum and EndSubKeyEnum the path key stays open, and between
// StartValueSection and EndValueSection the section's sub-key stays open; the value
// operations then work in that open key.
#include "platform/core/Collections.h"
#include "platform/core/String.h"
#include "platform/core/WinTypes.h"
#include "platform/registry/Registry.h"
#include "tools/foundation/PathString.h"

class CRegUtil {
public:
    // Empty path, no root; last result ERROR_NOT_READY.
    explicit CRegUtil(DWORD access = KEY_ALL_ACCESS);
    // The application name serves the default form of SetPath.
    CRegUtil(const CString& appName, DWORD access = KEY_ALL_ACCESS);
    // The other's access and path (root HKEY_CURRENT_USER unless the path names one); the
    // application name is not copied, nor any open key.
    CRegUtil(const CRegUtil& other);
    CRegUtil& operator=(const CRegUtil&) = delete;
    virtual ~CRegUtil();

    // Binds the object to the path; with create, missing keys are made. A path that names
    // only a root answers 1 without touching the registry; otherwise whether the key could
    // be opened.
    int SetPath(const CPathString& path, int create);
    // The same with the root and the key names given; 1 for count below 1.
    int SetPath(const char16_t** components, int count, HKEY root, int create);
    // Software\Test\<application name> below the current root, made when missing. Without
    // an application name a message box says so and the answer is 0.
    int SetPath();
    // The path joined with a relative one (see CPathString::Join); 0 without a path.
    int SetRelPath(const CPathString& relative, int create);
    const CPathString& GetPath() const { return m_PathText; }
    HKEY GetRootKey() const { return m_RootKey; }
    // The key names below the root.
    const CStringArray& GetComponents() const { return m_Components; }

    // The predefined key of a root name; null for any other name.
    static HKEY StrToRootKey(const CString& name);

    // Opens the path key (making missing levels with create) and keeps it open; 1 at once
    // when a key is open already.
    int OpenBase(int create);
    void CloseBase();

    // Values of the path key.
    // A REG_SZ, REG_EXPAND_SZ or REG_MULTI_SZ value (of a multi-string, the first text),
    // with environment variables expanded for REG_EXPAND_SZ when expand is set; empty
    // otherwise.
    CString GetKeyString(const CString& name, int expand);
    // REG_SZ with its terminating null; a null text writes an empty value of no bytes.
    int WriteKeyString(const CString& name, LPCWSTR text);
    int WriteKeyInt(const CString& name, DWORD value);
    int WriteKeyBin(const CString& name, const void* data, DWORD size);
    // The value's bytes into buffer; size gives the buffer's size and receives the value's.
    // The type is not looked at.
    int GetKeyBin(const CString& name, void* buffer, DWORD& size);
    int GetKeyInt(const CString& name, DWORD& value);

    // Values of a sub-key of the path key (an empty name: the path key itself).
    CString GetSubKeyString(const CString& subKey, const CString& name, const CString& defaultText, int expand);
    // The first four bytes of the value; the default when they cannot be read.
    int GetSubKeyInt(const CString& subKey, const CString& name, int defaultValue);
    // The sub-key is made when missing.
    int WriteSubKeyString(const CString& subKey, const CString& name, LPCWSTR text);
    int WriteSubKeyInt(const CString& subKey, const CString& name, DWORD value);
    int DeleteValue(const CString& subKey, const CString& name);
    // Deletes a sub-key of the path key: with recursive, with everything below it, else
    // only an empty one. A null or empty name is refused: it would take the path key itself,
    // and for an object bound to a root alone, the whole root.
    int DeleteKey(LPCWSTR subKey, int recursive);

    // Enumeration of the path key's sub-keys: size is the buffer's in characters.
    int StartSubKeyEnum();
    int GetNextSubKeyName(LPWSTR buffer, DWORD size);
    void EndSubKeyEnum();
    // Enumeration of the values of a sub-key, which the value operations then use.
    int StartValueSection(const CString& subKey);
    int GetNextValueName(LPWSTR buffer, DWORD size);
    void EndValueSection();

    LONG GetLastResult() const { return m_LastResult; }

protected:
    // As the array form of SetPath, keeping the root.
    int InitPath(const char16_t** components, int count, int create);

private:
    // Replaces the key names (closing any open key) and records the path text they make.
    void SetComponents(const CStringArray& components);
    // Opens the path key for one operation unless one is open; `opened` tells whether it
    // must be closed again afterwards. False when the key cannot be opened.
    bool OpenForCall(bool& opened);
    void CloseOpenKey();
    // Stores the result code; 1 for ERROR_SUCCESS.
    int Result(LONG code);
    CString ReadString(HKEY key, const CString& name, int expand, bool& found);
    int WriteKeyBinTyped(const CString& name, const void* data, DWORD size, DWORD type);
    // Opens (with create, makes) a sub-key of the open path key.
    bool OpenSubKey(const CString& subKey, REGSAM access, bool create, HKEY& key);
    int WriteSubKeyValue(const CString& subKey, const CString& name, DWORD type, const void* data, DWORD size);

    CPathString m_PathText;
    CString m_AppName;
    CStringArray m_Components;
    DWORD m_Access;
    DWORD m_SubKeyIndex = 0;
    DWORD m_ValueIndex = 0;
    HKEY m_OpenKey = nullptr;
    HKEY m_RootKey = nullptr;
    LONG m_LastResult = ERROR_NOT_READY;
    // The open key is a handle of ours (not the predefined root) that must be closed.
    bool m_OwnsOpenKey = false;
};
