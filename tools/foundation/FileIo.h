#pragma once
// CFileIo: the front end of every load and save of a document file. It knows the file (its
// name and registered type, or an alternative class under which it is handled), whether
// the run loads or saves, the run's flags, the result of the run with its text, a bag of
// parser options, and the parser it created. The image and scene front ends derive from
// it and add their built-in parsers; the base creates the parsers of plug-in libraries,
// keeps parser options in the IO preferences file, reports results, and lists the files
// of a numbered sequence.
//
// Dialogs go through the dialog hook of platform/core/UserPrompt.h until the window system
// shows them; their requests are named by the constants below.
#include "platform/core/Collections.h"
#include "platform/core/String.h"
#include "platform/core/WinTypes.h"
#include "tools/foundation/CustomData.h"
#include "tools/foundation/FileInfo.h"
#include "tools/foundation/FileName.h"
#include "tools/foundation/FileParser.h"
#include "tools/foundation/IoOptions.h"
#include "tools/foundation/IoResult.h"

class CWnd;

// The run's flags known to the base; the derived front ends add bits of their own.
enum FILE_PARSER_FLAGS : UINT {
    FILE_PARSER_LOADING = 0x1,             // the run loads, else it saves
    FILE_PARSER_SILENT = 0x2,              // ReportIoError with a text shows nothing
    FILE_PARSER_NO_STORED_OPTIONS = 0x8,   // options are neither saved nor loaded
};

// What a parser plug-in's entry gets with IOPLUGIN_CREATE_PARSER: it creates its parser for
// the front end and the class, stores it in `parser` and returns non-zero. The front end
// owns the parser from then on.
struct IoParserRequest {
    CFileIo* io;
    UINT fileClass;
    CFileParser* parser;   // out; null on entry
};

// Record id of the file class inside a stored options bag.
inline constexpr UINT IO_OPTIONS_CLASS_ID = 'IOCL';

// Requests of the file dialogs (DIALOG_REQUEST): text is the complete file name on entry
// and the chosen one on IDOK; values are {kind mask, default class 'ALLF', the name's
// class, 0}, and on IDOK values[3] is the class of the type the user chose, or stays 0 for
// the type of the chosen name's extension.
inline constexpr const char16_t* kFileOpenDialog = u"FileOpen";
inline constexpr const char16_t* kFileSaveDialog = u"FileSave";
// The choice among files: items are the offered files, text the entry to preselect (all
// are preselected when it is not offered); on IDOK, chosen holds the selected files in
// list order.
inline constexpr const char16_t* kMultipleFilesDialog = u"MultipleFiles";

class CFileIo {
public:
    CFileIo(const CFileNameSpec& name, UINT flags, CWnd* parent);
    // For a class without a file: the file is the class's main extension alone.
    CFileIo(UINT fileClass, UINT flags, CWnd* parent);
    CFileIo(const CFileIo&) = delete;
    CFileIo& operator=(const CFileIo&) = delete;

protected:
    // Creates the parser of a plug-in library when the type's parser id asks for one
    // ('PLGP'); null otherwise. A derived front end calls this first and creates its own
    // parser when it returns null and the id is not 'UNKN'.
    virtual CFileParser* InitParser();
    // Deletes the current parser.
    virtual void CloseParser();

public:
    virtual ~CFileIo();

    void SetNewFileName(const CFileNameSpec& name);
    // 0 returns to the file's own type.
    void SetAlternativeClass(UINT fileClass);
    UINT GetAlternativeClass() const { return m_alternativeClass; }

    // The type: of the alternative class when set, else of the file.
    UINT GetKindOf() const { return currentType().GetKindOf(); }
    UINT GetClass() const { return currentType().GetClass(); }
    UINT GetProperties() const { return currentType().GetProperties(); }
    // The loader id when loading, the saver id when saving.
    UINT GetParser() const;

    // The name: always the file's own.
    CString GetCompleteName() const { return m_file.GetCompleteName(); }
    CString GetCurrentCompleteFileName() const { return m_file.GetCompleteName(); }
    CString GetPath() const { return m_file.GetPath(); }
    CString GetCurrentFilePath() const { return m_file.GetPath(); }
    CString GetExtension() const { return m_file.GetExtension(); }
    CString GetNameWithoutExt() const { return m_file.GetNameWithoutExt(); }
    CString GetCurrentShortFileName() const { return m_file.GetName(); }
    const CFileInfo& GetFileInfo() const { return m_file; }

    int IsLoading() const { return IsFlagSet(FILE_PARSER_LOADING); }
    int IsSilentMode() const { return IsFlagSet(FILE_PARSER_SILENT); }
    void SetSilentMode(int on) { SetFlag(FILE_PARSER_SILENT, on); }
    void SetFlag(FILE_PARSER_FLAGS flag, int on);
    // 1 when all the bits are set.
    int IsFlagSet(UINT bits) const { return (m_flags & bits) == bits ? 1 : 0; }
    // The low 16 bits of the flags; setting them replaces the low 16 bits (the three base
    // bits included) and keeps the others.
    UINT GetPreferencesFlags() const { return m_flags & 0xFFFF; }
    void SetPreferencesFlags(UINT value) { m_flags = (m_flags & 0xFFFF0000) | value; }

    CCustomData& GetCustomData() { return m_options; }
    CWnd* GetParentWnd() const { return m_parentWnd; }
    // The parser of the current run; null when none.
    CFileParser* GetCurrentParser() const { return m_parser; }

    // Results. A code clears the error text; a text makes the result IO_FILE_TEXT_ERROR.
    // With a log, the result's text (or the text) is appended to it at the level.
    void SetIoError(IO_FILE_RESULT code, CIoOptions* log = nullptr, IoLogInfo::loglevel level = IoLogInfo::IOLOG_ERROR);
    void SetIoError(const CString& text, CIoOptions* log = nullptr, IoLogInfo::loglevel level = IoLogInfo::IOLOG_ERROR);
    int GetIoError() const { return m_result; }
    // The error text when there is one, else the text of the result.
    CString GetIoErrorTxt() const;
    static CString GetIoErrorTxtFromCode(int loading, UINT code);

    // Without a log: a warning box with the result's text. With a log that holds lines: the
    // IO log dialog with the lines the mask selects. Always 1; the silent flag is not read.
    int ReportIoError(CIoOptions* log, UINT mask);
    // Keeps the text as the error text (the result stays) and shows it in a warning box
    // unless the run is silent. Always 1.
    int ReportIoError(const CString& text);

    // The IO preferences file: the user preferences folder + the program's name + "io.prefs".
    CString GetPreferencesFilePath() const;
    // Stores the bag, marked with its class, under (class, loading). 1 with
    // FILE_PARSER_NO_STORED_OPTIONS, else the result of the store (0 on failure).
    int SaveIoParameters(int loading, const CCustomData& options, UINT fileClass);
    // Replaces the bag by the record stored under (class, loading); 1 when one was found. A
    // damaged file or a record that is not marked with that class leaves the bag empty and
    // gives 0. With FILE_PARSER_NO_STORED_OPTIONS: 1 and the bag unchanged.
    int LoadIoParameters(int loading, CCustomData& options, UINT fileClass);

    // The open (loading) or save file dialog, starting at the file; when the user confirms,
    // the file becomes the chosen one. 1 when confirmed.
    int FileDialogBox(UINT kindMask);
    // The choice among files, with the file preselected; 1 when `chosen` holds a file after it.
    int SelectFilesFromList(CStringArray& chosen, CStringArray& files);
    // Appends the files of the numbered sequence of the file (same name around the last run
    // of digits, any case, same extension) that accept (when given) lets through, full paths
    // or names with extension; then sorts the whole array by the number in the names.
    // 0 when the array is empty.
    int GetFileList(CStringArray& files, int (*accept)(const char16_t* name, void* data), void* data, int namesOnly);
    // The file that a pattern with "*" ("img*.tif") names for a number (img0012.tif and
    // img12.tif both match 12; the first the search finds). A pattern without "*" is the
    // file itself. 1 when found.
    static int FindMatchingFile(CString& found, const CString& pattern, int number);
    static IoShowDialog HasDialog(UINT fileClass, int loading);

private:
    const CFileInfo& currentType() const { return m_alternativeClass ? m_alternativeFile : m_file; }

    UINT m_alternativeClass;
    CCustomData m_options;
    CFileInfo m_file;
    CFileInfo m_alternativeFile;
    UINT m_flags;
    int m_result;
    CString m_errorText;
    CFileParser* m_parser;
    CWnd* m_parentWnd;
};
