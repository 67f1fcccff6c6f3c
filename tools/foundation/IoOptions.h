#pragma once
// The options of one load or save run and its log: CIoOptions holds whether the run loads
// (which decides the words of a success) and the lines the run wrote, each with a level.
// The image and scene libraries derive their option classes from it.
#include "platform/core/Collections.h"
#include "platform/core/String.h"
#include "platform/core/WinTypes.h"

// One line of a run's log.
struct IoLogInfo {
    // Levels are bits, so that a display mask selects several (255 selects all).
    enum loglevel : UINT {
        IOLOG_INFO = 1,
        IOLOG_WARNING = 2,
        IOLOG_ERROR = 4,
    };
    loglevel level = IOLOG_INFO;
    CString text;
};

// Name of the log dialog's request (DIALOG_REQUEST in platform/core/UserPrompt.h): items
// are the texts of all lines in log order, values[0] the display mask and values[1 + i] the
// level of line i; the dialog shows the lines whose level shares a bit with the mask.
// Shown without owner, modally; the answer is not looked at.
inline constexpr const char16_t* kIoLogDialog = u"IoLog";

class CIoOptions {
public:
    explicit CIoOptions(int loading);

    void AddLogInfo(IoLogInfo::loglevel level, const CString& text);
    // The text of an IO_FILE_RESULT, in the words of a load or a save as this run is one.
    void AddLogInfo(IoLogInfo::loglevel level, UINT code);
    // Shows the lines whose level shares a bit with mask in the IO log dialog; nothing when
    // the log is empty.
    void DisplayLog(UINT mask);

    int loading;
    CArray<IoLogInfo, const IoLogInfo&> log;
};

// The IO log dialog for a log, as CIoOptions::DisplayLog and CFileIo::ReportIoError show it.
void ioShowLogDialog(const CArray<IoLogInfo, const IoLogInfo&>& log, UINT mask);
