// A run's options and log lines, and the log dialog (asked through the dialog hook until
// the window system shows it).
#include "tools/foundation/IoOptions.h"

#include "platform/core/UserPrompt.h"
#include "tools/foundation/IoResult.h"

CIoOptions::CIoOptions(int isLoading) : loading(isLoading) {}

void CIoOptions::AddLogInfo(IoLogInfo::loglevel level, const CString& text) {
    IoLogInfo line;
    line.level = level;
    line.text = text;
    log.Add(line);
}

void CIoOptions::AddLogInfo(IoLogInfo::loglevel level, UINT code) {
    AddLogInfo(level, ioResultText(loading, static_cast<int>(code)));
}

void CIoOptions::DisplayLog(UINT mask) {
    ioShowLogDialog(log, mask);
}

void ioShowLogDialog(const CArray<IoLogInfo, const IoLogInfo&>& log, UINT mask) {
    if (log.GetSize() == 0) return;
    DIALOG_REQUEST request;
    request.dialog = kIoLogDialog;
    request.values.push_back(mask);
    for (INT_PTR i = 0; i < log.GetSize(); ++i) {
        request.items.push_back(log[i].text);
        request.values.push_back(log[i].level);
    }
    AskDialog(request, IDOK);
}
