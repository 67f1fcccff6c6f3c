#pragma once
// CFileFind: the entries of one folder whose names match a wildcard pattern.
//
//     CFileFind finder;
//     BOOL more = finder.FindFile(u"/data/shots/*.jpg");
//     while (more) { more = finder.FindNextFile(); use(finder.GetFilePath()); }
//
// FindFile takes the folder's entries at once, sorted by name (ignoring case, then with case),
// so that every search gives the same order. FindNextFile moves to the next entry and
// answers whether another follows; the entry it moved to is valid either way.
//
// Matching follows the system's rules: '*' stands for any run of characters, '?' for one;
// "*.*" matches every name, also names without a dot, as a pattern ending in ".*" matches
// the name without an extension; a pattern ending in '.' matches names without a dot. Names
// compare with case, their extensions (after the last dot) without. "." and ".." are
// entries like the others (IsDots tells them).
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/String.h"
#include "platform/core/Time.h"
#include "platform/core/WinTypes.h"

class CFileFind : public CObject {
    DECLARE_DYNAMIC(CFileFind)
public:
    CFileFind();
    ~CFileFind() override;

    // Starts a search; null means "*.*" in the current folder. FALSE when nothing matches or
    // the folder cannot be read.
    virtual BOOL FindFile(LPCTSTR pstrName = nullptr, DWORD dwUnused = 0);
    virtual BOOL FindNextFile();
    void Close();

    ULONGLONG GetLength() const;
    virtual CString GetFileName() const;
    virtual CString GetFilePath() const;
    virtual CString GetFileTitle() const;
    // The searched folder, absolute, without a trailing separator ("/" for the root).
    virtual CString GetRoot() const;
    BOOL GetLastWriteTime(FILETIME* pTimeStamp) const;
    BOOL GetLastWriteTime(CTime& refTime) const;

    BOOL IsDots() const;
    BOOL IsDirectory() const;
    BOOL IsReadOnly() const;
    // Names beginning with a dot, apart from "." and "..".
    BOOL IsHidden() const;

    // Whether a name matches a pattern by the rules above.
    static BOOL MatchesPattern(LPCTSTR pstrName, LPCTSTR pstrPattern);

private:
    struct Entry {
        CString name;
        bool isDirectory;
        bool isReadOnly;
        ULONGLONG length;
        ULONGLONG lastWrite;   // FILETIME ticks
    };
    const Entry* found() const;

    CString m_strRoot;
    std::vector<Entry> m_entries;
    size_t m_next = 0;
    size_t m_current = 0;
    bool m_hasCurrent = false;
};
