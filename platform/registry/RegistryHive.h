#pragma once
// One hive of the registry in memory and in its file (the format is described in
// Registry.h): a tree of keys, read again whenever the file changed on disk, and written
// back whole through a replacing file after every change.
#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/WinTypes.h"

struct RegistryValue {
    std::u16string name;   // empty: the key's unnamed value
    DWORD type = 0;
    std::vector<BYTE> data;
    bool builtIn = false;  // a default of ours, never written to the file
};

struct RegistryKey {
    std::u16string name;
    std::vector<RegistryValue> values;              // in the order they were first set
    std::vector<std::unique_ptr<RegistryKey>> subKeys;  // sorted by name, without case
    bool builtIn = false;  // made only to hold defaults

    RegistryKey* FindSubKey(std::u16string_view child) const;
    // The sub-key, made (in its sorted place) when missing.
    RegistryKey* AddSubKey(std::u16string_view child, bool* created = nullptr);
    // false when there is no such sub-key.
    bool RemoveSubKey(std::u16string_view child);
    RegistryValue* FindValue(std::u16string_view valueName);
    bool RemoveValue(std::u16string_view valueName);
    // Whether anything below (or in) this key is to be written to the file.
    bool HasStoredContent() const;
};

// Names compare as the registry compares them: without regard to case.
bool RegistryNamesEqual(std::u16string_view a, std::u16string_view b);

// The text of a hive file, and back. Parsing answers false for text that is not exactly
// in the format (root is then left empty).
std::string FormatRegistryText(const RegistryKey& root);
bool ParseRegistryText(std::string_view text, RegistryKey& root);

class CRegistryHive {
public:
    // `defaults` fills a freshly read tree with the built-in values of this hive.
    CRegistryHive(std::string file, void (*defaults)(RegistryKey& root));

    // Reads the file again when it changed since it was last read or written, or always
    // with `force`. A damaged file is moved aside and the hive starts empty; a file that
    // exists but cannot be read leaves the hive empty and refuses writes, so that it is not
    // overwritten.
    void Refresh(bool force = false);
    RegistryKey& Root() { return *m_root; }
    // Writes the tree to the file; a Win32 result code.
    LONG Store();
    // Forgets what was read, so that the next Refresh reads the file again.
    void Invalidate() { m_known = false; }

    // Takes the hive's lock file for a read-modify-write cycle across processes.
    class WriteLock {
    public:
        explicit WriteLock(const CRegistryHive& hive);
        ~WriteLock();
        WriteLock(const WriteLock&) = delete;
        WriteLock& operator=(const WriteLock&) = delete;

    private:
        int m_fd;
    };

private:
    struct Signature {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        long long mtimeSec = 0;
        long mtimeNsec = 0;
        bool operator==(const Signature&) const = default;
    };
    Signature currentSignature() const;
    void load();
    void moveAside();

    // File times are coarse and inode numbers come back: a file changed within about a
    // second of our last look may show the signature we know, so it is read again.
    bool mayHaveChangedUnseen() const;

    std::string m_file;
    void (*m_defaults)(RegistryKey& root);
    std::unique_ptr<RegistryKey> m_root;
    bool m_known = false;
    bool m_unreadable = false;
    Signature m_signature;
    long long m_syncedAtSec = 0;   // wall clock of the last read or write
};
