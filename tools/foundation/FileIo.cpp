// The IO front end's base: plug-in parser creation, results and their reports, stored
// parser options, the file dialogs and the files of a numbered sequence.
#include "tools/foundation/FileIo.h"

#include "platform/core/UserPrompt.h"
#include "tools/foundation/AppPaths.h"
#include "tools/foundation/FileTypeRegistry.h"
#include "tools/foundation/IoFile.h"
#include "tools/foundation/PathText.h"
#include "tools/foundation/Strings.h"

namespace {

// Carries the state shared by one load or save: the file, the flags, the plug-in's parser and the
// last result. InitParser asks the file type's plug-in for a parser and then loads the stored
// options; SetIoError records a failure, which GetIoErrorTxt words and ReportIoError shows.
// Numbered sequences rest on sequenceKey, which reduces a file name to a starred pattern and a
// number, so that two files belong together when their patterns match.
constexpr UINT kAllFilesClass = 'ALLF';

// The name of a file around the last run of digits of its name, "*" in their place, and
// the run's value (-1 without digits).
int sequenceKey(const CString& path, CString& prefix) {
    CFileInfo info;
    // FILEINFO_FILE keeps the parse off the disk, which matters as this runs for the entries of a
    // folder scan. "shot012.tga" gives "shot*" and 12.
    info.Init(CFileNameSpec(path), FILEINFO_FILE);
    CString digits;
    return info.GetDigitInfo(prefix, digits, 1);
}

}  // namespace

CFileIo::CFileIo(const CFileNameSpec& name, UINT flags, CWnd* parent)
    : m_alternativeClass(0), m_flags(flags), m_result(IO_FILE_SUCCESS), m_parser(nullptr), m_parentWnd(parent) {
    m_file.Init(name);
}

CFileIo::CFileIo(UINT fileClass, UINT flags, CWnd* parent)
    : m_alternativeClass(0), m_flags(flags), m_result(IO_FILE_SUCCESS), m_parser(nullptr), m_parentWnd(parent) {
    // Only the class's extension is known at this point; SetNewFileName or the file dialog
    // supplies a real name later.
    m_file.Init(CFileNameSpec(fileGetMainExtension(fileClass)));
}

CFileIo::~CFileIo() {
    // The object owns the parser that the plug-in handed over.
    delete m_parser;
}

void CFileIo::SetNewFileName(const CFileNameSpec& name) {
    m_file.Init(name);
}

void CFileIo::SetAlternativeClass(UINT fileClass) {
    m_alternativeClass = fileClass;
    // Built from the file name of this moment. A later SetNewFileName does not renew it, so set
    // the name first and the alternative class after it.
    if (fileClass)
        m_alternativeFile.Init(CFileNameSpec(fileRemoveExtension(m_file.GetCompleteName()) + fileGetMainExtension(fileClass)));
}

UINT CFileIo::GetParser() const {
    return IsLoading() ? currentType().GetLoader() : currentType().GetSaver();
}

void CFileIo::SetFlag(FILE_PARSER_FLAGS flag, int on) {
    if (on)
        m_flags |= flag;
    else
        m_flags &= ~static_cast<UINT>(flag);
}

CFileParser* CFileIo::InitParser() {
    // The previous parser goes first, so none is left over whichever way this method returns.
    CloseParser();
    const UINT parserId = GetParser();
    // A type handled by something other than a plug-in also gives null, but leaves m_result as it
    // was. Null alone is therefore no sign of an error.
    if (parserId != FILEIO_PLUGIN) return nullptr;

    // The plug-in that declared the file's own type creates the parser.
    const IoPluginEntry entry = m_file.GetInitIoCallback();
    // The plug-in is told the alternative class if there is one, although its entry comes from the
    // file's own type.
    IoParserRequest request{this, m_alternativeClass ? m_alternativeClass : m_file.GetClass(), nullptr};
    int created = 0;
    if (entry) {
        try {
            created = entry(IOPLUGIN_CREATE_PARSER, &request);
        } catch (...) {
            // A plug-in that fails in its entry gives no parser; the run reports it.
            created = 0;
            request.parser = nullptr;
        }
    }
    if (created && request.parser) {
        m_parser = request.parser;
        // The options are looked up under the file's own class, not the alternative one. The
        // answer is not used: a parser without stored options is still returned.
        LoadIoParameters(IsLoading(), m_options, m_file.GetClass());
        return m_parser;
    }
    // With the text empty, GetIoErrorTxt words the result code instead of an older message.
    m_errorText.Empty();
    m_result = IO_FILE_UNKNOWN_TYPE;
    return nullptr;
}

void CFileIo::CloseParser() {
    delete m_parser;
    // Cleared so that the destructor or the next InitParser does not delete the same parser again.
    m_parser = nullptr;
}

void CFileIo::SetIoError(IO_FILE_RESULT code, CIoOptions* log, IoLogInfo::loglevel level) {
    // A text left from an earlier error would hide this code, because GetIoErrorTxt prefers the
    // text.
    m_errorText.Empty();
    m_result = code;
    // The wording follows the direction stored in the log, not this object's own loading state.
    if (log) log->AddLogInfo(level, GetIoErrorTxtFromCode(log->loading, static_cast<UINT>(code)));
}

void CFileIo::SetIoError(const CString& text, CIoOptions* log, IoLogInfo::loglevel level) {
    m_errorText = text;
    m_result = IO_FILE_TEXT_ERROR;
    if (log) log->AddLogInfo(level, text);
}

CString CFileIo::GetIoErrorTxt() const {
    return m_errorText.IsEmpty() ? GetIoErrorTxtFromCode(IsLoading(), static_cast<UINT>(m_result)) : m_errorText;
}

CString CFileIo::GetIoErrorTxtFromCode(int loading, UINT code) {
    return ioResultText(loading, static_cast<int>(code));
}

int CFileIo::ReportIoError(CIoOptions* log, UINT mask) {
    if (!log)
        ioWarningBox(ioErrorCaption(), GetIoErrorTxt());
    else
        ioShowLogDialog(log->log, mask);
    return 1;
}

int CFileIo::ReportIoError(const CString& text) {
    // The text is kept for GetIoErrorTxt even in silent mode, which suppresses only the box.
    // m_result does not change.
    m_errorText = text;
    if (!IsSilentMode()) ioWarningBox(ioErrorCaption(), text);
    return 1;
}

CString CFileIo::GetPreferencesFilePath() const {
    return GetUserPreferencesPath(1) + fileStripPath(GetApplicationName(), 1) + u"io.prefs";
}

int CFileIo::SaveIoParameters(int loading, const CCustomData& options, UINT fileClass) {
    if (IsFlagSet(FILE_PARSER_NO_STORED_OPTIONS)) return 1;
    // The class mark goes into a copy, so the caller's options stay as they were. LoadIoParameters
    // refuses a record without this mark.
    CCustomData marked(options);
    marked.SetUInt(IO_OPTIONS_CLASS_ID, fileClass);
    return marked.SaveToPrefs(GetPreferencesFilePath(), fileClass, loading ? 1 : 0);
}

int CFileIo::LoadIoParameters(int loading, CCustomData& options, UINT fileClass) {
    // With stored options switched off this counts as success and leaves the options untouched.
    if (IsFlagSet(FILE_PARSER_NO_STORED_OPTIONS)) return 1;
    if (!options.LoadFromPrefs(GetPreferencesFilePath(), fileClass, loading ? 1 : 0)) return 0;
    // A record that does not carry its own class is not one of ours: refused.
    UINT storedClass = 0;
    if (!options.GetUInt(IO_OPTIONS_CLASS_ID, storedClass) || storedClass != fileClass) {
        // The record has already been read into options, so it is emptied; the caller must not
        // expect its earlier values after a refusal.
        options.RemoveAll();
        return 0;
    }
    return 1;
}

int CFileIo::FileDialogBox(UINT kindMask) {
    const CFileNameSpec name(m_file.GetCompleteName());
    DIALOG_REQUEST request;
    request.dialog = IsLoading() ? kFileOpenDialog : kFileSaveDialog;
    request.text = name.GetFileName();
    // The first three values are input for the dialog; the fourth is the place where it leaves the
    // chosen class.
    request.values = {kindMask, kAllFilesClass, name.GetClass(), 0};
    if (AskDialog(request, IDCANCEL) != IDOK) return 0;
    // Falls back to class 0 if the answer came back with fewer values.
    const UINT chosenClass = request.values.size() > 3 ? request.values[3] : 0;
    SetNewFileName(CFileNameSpec(request.text, chosenClass));
    return 1;
}

int CFileIo::SelectFilesFromList(CStringArray& chosen, CStringArray& files) {
    DIALOG_REQUEST request;
    request.dialog = kMultipleFilesDialog;
    request.text = m_file.GetCompleteName();
    for (INT_PTR i = 0; i < files.GetSize(); ++i) request.items.push_back(files[i]);
    if (AskDialog(request, IDCANCEL) == IDOK) {
        for (const CString& file : request.chosen) chosen.Add(file);
    }
    // Choices are added to what the array held before, and those earlier entries count for the
    // answer too.
    return chosen.GetSize() > 0 ? 1 : 0;
}

int CFileIo::GetFileList(CStringArray& files, int (*accept)(const char16_t* name, void* data), void* data, int namesOnly) {
    CString prefix, digits;
    m_file.GetDigitInfo(prefix, digits, 1);
    CStringArray kept;
    IoFile finder;
    if (finder.FindFileOpen(m_file.GetPath() + prefix, m_file.GetExtension())) {
        CString entry;
        int exactExtension = 0;
        while (finder.FindFileNext(entry, exactExtension, 0)) {
            CString entryPrefix;
            if (!exactExtension || pathEndsWithSeparator(entry)) continue;
            sequenceKey(entry, entryPrefix);
            // The search pattern alone is too wide: for "shot012.tga" the pattern "shot*" also
            // finds "shotA3.tga", whose key is "shotA*". Only entries with the same key, ignoring
            // case, belong to the sequence.
            if (entryPrefix.CompareNoCase(prefix) != 0) continue;
            kept.Add(namesOnly ? fileStripPath(entry, 0) : entry);
        }
    }
    finder.FindFileClose();
    // The filter runs after the search is closed and gets each name in the form in which it would
    // be returned. The backward order does not matter, since the list is sorted below.
    for (INT_PTR i = kept.GetSize(); i > 0; --i) {
        if (!accept || accept(kept[i - 1].GetString(), data)) files.Add(kept[i - 1]);
    }
    // The caller's array is not emptied first, so entries it already held count here and are
    // sorted in with the new ones.
    if (files.GetSize() == 0) return 0;
    SortStringArray(files, COMPARE_FILE_NUMBER);
    return 1;
}

int CFileIo::FindMatchingFile(CString& found, const CString& pattern, int number) {
    // Without a star the pattern is a plain file name, and the number plays no part.
    if (pattern.Find(u'*') < 0) {
        if (!fileExists(pattern)) return 0;
        found = pattern;
        return 1;
    }
    found.Empty();
    CFileInfo patternInfo;
    patternInfo.Init(CFileNameSpec(pattern), FILEINFO_FILE);
    const CString wanted = patternInfo.GetNameWithoutExt();
    IoFile finder(IOFILE_SILENT);
    int result = 0;
    if (finder.FindFileOpen(pattern, CString())) {
        CString entry;
        int exactExtension = 0;
        while (finder.FindFileNext(entry, exactExtension, 0)) {
            CString prefix;
            // Numbers are compared by value, so for "shot*.tga" and 12 both "shot12.tga" and
            // "shot012.tga" fit, and the first one found is taken.
            if (pathEndsWithSeparator(entry) || sequenceKey(entry, prefix) != number) continue;
            if (prefix.CompareNoCase(wanted) == 0) {
                found = entry;
                result = 1;
                break;
            }
        }
    }
    finder.FindFileClose();
    return result;
}

IoShowDialog CFileIo::HasDialog(UINT fileClass, int loading) {
    CFileExt type;
    if (!fileGetExtensionInfo(fileClass, type)) return IO_DIALOG_NONE;
    const UINT properties = type.GetProperties();
    const UINT always = loading ? FILEEXT_LOAD_OPTIONS_ALWAYS : FILEEXT_SAVE_OPTIONS_ALWAYS;
    const UINT onRequest = loading ? FILEEXT_LOAD_OPTIONS : FILEEXT_SAVE_OPTIONS;
    // The always bit is tested first, so a type with both bits set reports a required dialog.
    if (properties & always) return IO_DIALOG_REQUIRED;
    return (properties & onRequest) ? IO_DIALOG_OPTIONAL : IO_DIALOG_NONE;
}
