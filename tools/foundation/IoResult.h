#pragma once
// The results of every file reader and writer of the system and the texts that tell them
// to the user. A run ends with one IO_FILE_RESULT; IO_FILE_TEXT_ERROR means that the run
// left a text of its own instead (CFileIo::SetIoError with a text).
#include "platform/core/String.h"
#include "platform/core/WinTypes.h"

enum IO_FILE_RESULT : int {
    IO_FILE_SUCCESS = 1,
    IO_FILE_UNKNOWN_ERROR = 0,
    IO_FILE_OPEN_FAILED = -1,
    IO_FILE_UNKNOWN_TYPE = -2,
    IO_FILE_BAD_FORMAT = -3,
    IO_FILE_NO_MEMORY = -4,
    IO_FILE_DISK_FULL = -5,
    IO_FILE_ACCESS_DENIED = -6,
    IO_FILE_NOTHING_TO_SAVE = -7,
    IO_FILE_BAD_SAVE_OPTIONS = -8,
    IO_FILE_NO_DATA = -9,
    IO_FILE_CANCELED = -10,
    IO_FILE_TEXT_ERROR = -11,
};

// The base library's strings of the results.
enum : UINT {
    IDS_IO_FILE_LOADED = 5199,
    IDS_IO_FILE_SAVED = 5200,
    IDS_IO_FILE_UNKNOWN_ERROR = 5321,
    IDS_IO_FILE_OPEN_FAILED = 5161,
    IDS_IO_FILE_UNKNOWN_TYPE = 5322,
    IDS_IO_FILE_BAD_FORMAT = 5314,
    IDS_IO_FILE_NO_MEMORY = 5319,
    IDS_IO_FILE_DISK_FULL = 5316,
    IDS_IO_FILE_ACCESS_DENIED = 5313,
    IDS_IO_FILE_NOTHING_TO_SAVE = 5320,
    IDS_IO_FILE_BAD_SAVE_OPTIONS = 5315,
    IDS_IO_FILE_NO_DATA = 5318,
    IDS_IO_FILE_CANCELED = 5324,
    IDS_IO_ERROR_CAPTION = 5317,   // caption of the boxes that report a failed run
};

// The string id of a result: the loaded or saved text for IO_FILE_SUCCESS, the unknown
// error's text for IO_FILE_TEXT_ERROR and for any value that is no result.
UINT ioResultStringId(int loading, int code);
// That string from the base library's own table, in the thread's language.
CString ioResultText(int loading, int code);
// The caption string 5317 from the base library's table.
CString ioErrorCaption();

// The warning box of a failed run: exclamation icon, OK, on top, with the caption (the
// application's name when empty). Goes through the message-box hook.
void ioWarningBox(const CString& caption, const CString& text);
