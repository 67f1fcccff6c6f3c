#pragma once
// CFileInfo: one path parsed into root, folder, name and extension, with the registered
// type of the file it names; and the path operations built on it (top and parent folders,
// same file, same folder). POSIX paths, compared with case; "\" splits like "/" so that
// paths stored by the Windows builds still split, but only "/" roots a path.
#include "platform/core/String.h"
#include "platform/core/WinTypes.h"
#include "tools/foundation/FileName.h"
#include "tools/foundation/FileTypeRegistry.h"

enum _FILEINFO_TYPE {
    FILEINFO_DEFAULT = 0,         // the text and the disk decide whether the path is a folder
    FILEINFO_FILE = 1,            // a file, decided without asking the disk
    FILEINFO_DIRECTORY = 2,       // a folder, decided without asking the disk
    FILEINFO_KEEP_RELATIVE = 4,   // as FILEINFO_DEFAULT, but a relative folder stays relative
};

class CFileInfo {
public:
    // The state bits.
    enum : UINT {
        kDirectory = 0x1,
        kUNCPath = 0x2,            // valid once kUNCTested is set
        kShortcut = 0x4,           // a link that resolved; valid once kShortcutTested is set
        kPathExtracted = 0x1000,
        kUNCTested = 0x2000,
        kShortcutTested = 0x4000,
        kKeepRelative = 0x8000,
    };

    CFileInfo();
    CFileInfo(const CFileInfo&) = default;
    CFileInfo& operator=(const CFileInfo&) = default;
    virtual ~CFileInfo();

    // Parses the name; may be called again to reuse the object. A relative folder that
    // exists is made absolute (without changing the process's current folder) unless
    // type is FILEINFO_KEEP_RELATIVE; FILEINFO_FILE and FILEINFO_DIRECTORY never touch the
    // disk and keep relative folders as they are.
    void Init(const CFileNameSpec& spec, _FILEINFO_TYPE type = FILEINFO_DEFAULT);

    // The path as given; for a folder, its folder part.
    CString GetCompleteName() const { return m_completeName; }
    // The folder part, "/"-terminated; empty for a bare name such as "car.max".
    CString GetPath() const { return m_path; }
    // "/" for an absolute path, empty for a relative one.
    CString GetRoot() const { return m_root; }
    CString GetExtension() const { return m_extension; }
    CString GetNameWithoutExt() const { return m_name; }
    CString GetName() const { return m_name + m_extension; }
    // The folder part behind the root; empty when the root is not in it.
    CString GetPathWithoutRoot() const;
    // The last folder of the folder part: "b" for "/a/b/", empty for "/".
    CString GetTopDirectory() const;
    // The folder above the folder part: "/a/" for "/a/b/", "/" for "/a/", empty for "/".
    CString GetParentDirectory() const;

    UINT GetClass() const { return m_class; }
    UINT GetProperties() const { return m_properties; }
    UINT GetKindOf() const { return m_properties & 0xff000; }
    UINT GetLoader() const { return m_loader; }
    UINT GetSaver() const { return m_saver; }
    IoPluginEntry GetInitIoCallback() const { return m_callback; }

    BOOL IsDirectory() const { return (m_flags & kDirectory) != 0; }
    // Always false here (no UNC servers); answered once and kept.
    BOOL IsUNCPath();
    // Whether the file is a symbolic link that resolved; answered once and kept.
    BOOL IsShortcut();
    // The link's target for a link, else the complete name.
    CString ResolveShortcut();

    // For numbered files such as image sequences: the last run of decimal digits of the
    // name (without extension) goes to `digits`, the text around it to `prefix` (with "*"
    // in its place when addStar is not 0). Answers the run's value, -1 when the name has no
    // digit (then prefix is the whole name); a value too large for an int answers the
    // largest int.
    int GetDigitInfo(CString& prefix, CString& digits, int addStar) const;

    // The complete names (resp. folder parts) are equal, with case, to those of `path`
    // parsed with FILEINFO_DEFAULT.
    BOOL IsSameFile(const CString& path) const;
    BOOL IsSameDir(const CString& path) const;

protected:
    void ExtractRoot();
    void ExtractPath();
    void ExtractName();
    void ExtractExtension();

private:
    void ResolveLinkOnce();
    void LookUpType();
    void MeasureName();

    CString m_completeName;
    CString m_name;
    CString m_path;
    CString m_extension;
    CString m_root;
    CString m_linkTarget;
    UINT m_loader;
    UINT m_saver;
    UINT m_class;
    UINT m_properties;
    IoPluginEntry m_callback;
    UINT m_flags;
    int m_dotPosition;
    int m_separatorPosition;
};

// The relation of two folders.
enum DirCompare {
    DIRCMP_UNRELATED = 0,
    DIRCMP_SAME = 1,
    DIRCMP_FIRST_INSIDE = 2,    // the first folder lies inside the second
    DIRCMP_SECOND_INSIDE = 3,   // the second folder lies inside the first
};

// Each operation parses its path with class 0 and FILEINFO_DEFAULT.
CString fileTopDirectory(const CString& path);
// Replaces path by the folder above its folder part; false when that is no other folder
// (the text is replaced all the same).
BOOL fileGetParentDirectory(CString& path);
BOOL fileIsSameFile(const CString& a, const CString& b);
BOOL fileIsSameDir(const CString& a, const CString& b);

// Both folders "/"-terminated (an empty one stands for "/") and compared with case; a
// relative one is related to nothing but itself. Inside means below as a whole folder:
// "/a/bc" is not inside "/a/b".
DirCompare fileCompareDirectory(CString a, CString b);
// The path relative to the folder base ("./maps/a.jpg" for "/scenes/maps/a.jpg" and the
// base "/scenes" or "/scenes/"); the path unchanged when it does not lie in base as a
// whole folder, or base is empty. Never produces "..".
CString fileMakeRelativePath(const CString& base, const CString& path);
// A relative path joined to the folder base (a separator added when base has none) with
// its "." and ".." steps resolved; any other path unchanged, and so is every path when
// base is empty.
CString fileMakeAbsolutePath(const CString& base, const CString& path);
