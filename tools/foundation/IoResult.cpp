// Result codes to texts, always from the base library's string table whatever resource
// module the caller runs in, so that every library reports a run in the same words.
#include "tools/foundation/IoResult.h"

#include "platform/core/UserPrompt.h"
#include "tools/foundation/OrvTools.h"
#include "tools/foundation/ResourceText.h"
#include "tools/foundation/UseResourceHandle.h"

// Turns a run's result code into words in two steps: the code picks a string id, then the id is
// loaded while the library's own resource handle is in force. The loading flag counts for success
// alone, so code 1 gives 5199 after a load and 5200 after a save.
UINT ioResultStringId(int loading, int code) {
    switch (code) {
    case IO_FILE_SUCCESS: return loading ? IDS_IO_FILE_LOADED : IDS_IO_FILE_SAVED;
    case IO_FILE_OPEN_FAILED: return IDS_IO_FILE_OPEN_FAILED;
    case IO_FILE_UNKNOWN_TYPE: return IDS_IO_FILE_UNKNOWN_TYPE;
    case IO_FILE_BAD_FORMAT: return IDS_IO_FILE_BAD_FORMAT;
    case IO_FILE_NO_MEMORY: return IDS_IO_FILE_NO_MEMORY;
    case IO_FILE_DISK_FULL: return IDS_IO_FILE_DISK_FULL;
    case IO_FILE_ACCESS_DENIED: return IDS_IO_FILE_ACCESS_DENIED;
    case IO_FILE_NOTHING_TO_SAVE: return IDS_IO_FILE_NOTHING_TO_SAVE;
    case IO_FILE_BAD_SAVE_OPTIONS: return IDS_IO_FILE_BAD_SAVE_OPTIONS;
    case IO_FILE_NO_DATA: return IDS_IO_FILE_NO_DATA;
    case IO_FILE_CANCELED: return IDS_IO_FILE_CANCELED;
    default: return IDS_IO_FILE_UNKNOWN_ERROR;
    }
}

CString ioResultText(int loading, int code) {
    // Needs a name to live until the return value is built; an unnamed temporary would end at its
    // own semicolon, before the string is looked up.
    CUseResourceHandle useOwn(OrvToolsResourceHandle());
    return LoadStringW(ioResultStringId(loading, code));
}

CString ioErrorCaption() {
    CUseResourceHandle useOwn(OrvToolsResourceHandle());
    return LoadStringW(IDS_IO_ERROR_CAPTION);
}

void ioWarningBox(const CString& caption, const CString& text) {
    // AfxMessageBox takes no caption, so an empty one goes there; both calls share this type and
    // so differ in nothing but the caption.
    const UINT type = MB_OK | MB_ICONEXCLAMATION | MB_TOPMOST;
    if (caption.IsEmpty())
        AfxMessageBox(text.GetString(), type);
    else
        MessageBoxW(nullptr, text.GetString(), caption.GetString(), type);
}
