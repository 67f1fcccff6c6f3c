#pragma once
// Links as the file helpers meet them: here a link is a symbolic link, whatever its name's
// extension, and its target is what the link points to.
#include "platform/core/String.h"

class CShortcut {
public:
    CShortcut();
    virtual ~CShortcut();
    CShortcut(const CShortcut&) = delete;
    CShortcut& operator=(const CShortcut&) = delete;

    // Empties the object, then reads path as a link: 1 with the target kept, 0 when the
    // path is no link or its target is no name the system's text can carry. smallIcons
    // chooses the icon size of a shell view; links here have no icons.
    int Init(const CString& path, int smallIcons);
    // The target as a complete absolute path (a folder "/"-terminated), as the last
    // successful Init read it; empty before.
    const CString& GetLinkPath() const { return m_linkPath; }

private:
    CString m_linkPath;
};

// The type name of a file for lists and tags: the description of the file type registered
// for the path's extension; empty for an empty path, a folder or an unregistered type.
CString ShellGetType(const CString& path);
