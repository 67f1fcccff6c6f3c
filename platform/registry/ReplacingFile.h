#pragma once
// CReplacingFile: the safe way to rewrite a file that others rely on (settings, ".prefs").
// The new content goes to a temporary file beside the target, "<target>.tmp", or
// "<target>.tmp1", "<target>.tmp2", ... while those exist, each created exclusively
// (O_CREAT | O_EXCL, links not followed) so that no other program can slip a file or a
// link in. Commit flushes it to the disk and renames it over the target in one step, so
// that the target is at every moment either the old file or the complete new one. A file
// that is not committed is removed when the object goes.
#include <sys/types.h>

#include "platform/core/File.h"

class CReplacingFile : public CFile {
public:
    CReplacingFile() = default;
    // Removes the temporary file unless it was committed.
    ~CReplacingFile() override;

    // Creates the temporary file for `target`, open for reading and writing. The mode is
    // that of the target when it exists, else `mode` (less the umask). FALSE on failure,
    // with the cause in *error.
    BOOL Create(const CString& target, CFileException* error = nullptr, mode_t mode = 0666);
    // Flushes, closes and renames over the target. Raises CFileException* on failure; the
    // temporary file is then removed and the target left as it was.
    void Commit();
    // Closes and removes the temporary file; the target stays as it was. Never throws.
    void Discard();

    const CString& GetTargetPath() const { return m_target; }
    const CString& GetTemporaryPath() const { return m_temporary; }

    // Called in Commit once the new file is complete on the disk, before it replaces the
    // target. Tests end the process there to show that an interrupted save loses nothing.
    using BeforeReplaceHook = void (*)(const CString& temporaryPath, const CString& targetPath);
    static BeforeReplaceHook SetBeforeReplaceHook(BeforeReplaceHook hook);

private:
    void removeTemporary();

    CString m_target;
    CString m_temporary;
};
