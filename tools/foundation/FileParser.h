#pragma once
// CFileParser: the base of every file reader and writer. A parser works for one front end
// (CFileIo), which creates it, owns it and deletes it; it reads the run's flags and the
// file type's dialog rules through it. The image and scene parser families add their own
// virtual operations after the destructor.
#include "platform/core/WinTypes.h"

class CFileIo;
class CWnd;

// Whether a run shows the options dialog of its file type.
enum IoShowDialog {
    IO_DIALOG_NONE = 0,
    IO_DIALOG_OPTIONAL = 1,   // the type has an options dialog that the user may open
    IO_DIALOG_REQUIRED = 2,   // the dialog is shown on every run
};

class CFileParser {
public:
    // A parser without a front end: no flags, no dialog.
    CFileParser();
    explicit CFileParser(CFileIo& io);
    virtual ~CFileParser();
    CFileParser(const CFileParser&) = delete;
    CFileParser& operator=(const CFileParser&) = delete;

    // IO_DIALOG_REQUIRED when the front end's current type (its alternative class, when
    // set) always shows its dialog for this direction; otherwise IO_DIALOG_NONE.
    IoShowDialog MustShowDialog() const;
    int IsSilentMode() const;
    // 1 when all the bits are set in the front end's flags.
    int IsFlagSet(UINT bits) const;

    CFileIo* GetFileIo() const { return m_pFileIo; }
    CWnd* GetParentWnd() const { return m_pParentWnd; }

protected:
    CFileIo* m_pFileIo;
    CWnd* m_pParentWnd;
};
