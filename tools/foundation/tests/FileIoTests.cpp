// The IO front end's base: result texts in both languages, errors with texts and logs, the
// flag word, dialog rules, reports, stored parser options (also from damaged files), the
// parser choice for plug-in types, the file dialogs, and the files of numbered sequences.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/Language.h"
#include "platform/core/TextCodec.h"
#include "platform/core/UserPrompt.h"
#include "platform/core/tests/TextPrinting.h"
#include "platform/testing/TempFolder.h"
#include "tools/foundation/AppPaths.h"
#include "tools/foundation/FileIo.h"
#include "tools/foundation/FileTypeRegistry.h"

namespace {

using testing_support::TempFolder;

// Temporary folders hand out UTF-8 std::string paths, while the front end and the expected lists
// work with CString; test paths cross over here.
CString cs(const std::string& utf8) { return FromUtf8(utf8); }

// The stream is a temporary, so the file is written and closed when the statement ends, and a
// following search sees it. A failed open is not reported here and would show up later as a
// missing name.
void touch(const std::string& path) { std::ofstream(path) << "x"; }

// Copying into a vector lets one EXPECT_EQ compare size, order and elements together, and print
// both lists when they differ.
std::vector<CString> contents(const CStringArray& array) {
    std::vector<CString> result;
    for (INT_PTR i = 0; i < array.GetSize(); ++i) result.push_back(array[i]);
    return result;
}

// A front end whose parser choice can be called from the test.
class CTestFileIo : public CFileIo {
public:
    using CFileIo::CFileIo;
    // Hands out the pointer InitParser returns. The front end keeps the same parser as its current
    // one, so tests do not delete it.
    CFileParser* CreateParser() { return InitParser(); }
};

// Test file types, registered for a test and withdrawn after it.
class FileIoTest : public ::testing::Test {
protected:
    // The tests compare literal English texts, so the thread's language is fixed first. The former
    // language is remembered because the setting outlives the test.
    void SetUp() override {
        m_language = GetThreadUILanguage();
        SetThreadUILanguage(kLanguageEnglish);
    }
    void TearDown() override {
        // The registry is global: a class left behind would still answer for its extension in
        // later tests. TearDown also runs after a failed ASSERT, so the types go even when a test
        // stops early.
        for (UINT fileClass : m_classes) gRegisteredFiles.RemoveClass(fileClass);
        SetThreadUILanguage(m_language);
    }
    // The class is noted in m_classes right after registration, which is what lets TearDown
    // withdraw it; types registered past this helper would stay. Without a callback the type has
    // no plug-in entry, a case the parser test uses on purpose.
    void registerType(UINT fileClass, const char16_t* extension, UINT properties, UINT loader, UINT saver,
                      IoPluginEntry callback = nullptr) {
        CFileExt type;
        type.m_description = u"Test type";
        type.m_extensions = extension;
        type.m_class = fileClass;
        type.m_properties = properties;
        type.m_loader = loader;
        type.m_saver = saver;
        type.m_callback = callback;
        fileRegisterFile(type);
        m_classes.push_back(fileClass);
    }

    std::vector<UINT> m_classes;
    LANGID m_language = 0;
};

// Codes reach the lookup as UINT, so -1 arrives as 0xFFFFFFFF and must still find its text. The
// codes 0, -11, -12 and 7 share the general text, so an unlisted code yields a readable message
// instead of an empty one.
TEST_F(FileIoTest, ResultTextsInBothLanguages) {
    struct Case { int code; const char16_t* english; const char16_t* french; };
    const Case cases[] = {
        {0, u"An unknown error occurs during file access", u"Une erreur inconnue s'est produite lors de l'acc\u00E8s au fichier"},
        {-1, u"Can't open the file.\nFile might be already opened in another process?",
         u"Impossible d'ouvrir le fichier.\nLe fichier est peut-\u00EAtre d\u00E9j\u00E0 ouvert par un autre processus ?"},
        {-2, u"Unknown file type", u"Type de fichier inconnu"},
        {-3, u"Bad file format", u"Format de fichier incorrect"},
        {-4, u"No enough memory", u"M\u00E9moire insuffisante"},
        {-5, u"Disk full", u"Disque plein"},
        {-6, u"Unauthorized access", u"Acc\u00E8s non autoris\u00E9"},
        {-7, u"There is nothing to save.\nFile saving is canceled.", u"Il n'y a rien \u00E0 enregistrer.\nL'enregistrement du fichier est annul\u00E9."},
        {-8, u"Can't save in this format with these options", u"Impossible d'enregistrer dans ce format avec ces options"},
        {-9, u"There is no information in the file. The operation is canceled.", u"Le fichier ne contient aucune information. L'op\u00E9ration est annul\u00E9e."},
        {-10, u"Operation canceled", u"Op\u00E9ration annul\u00E9e"},
        {-11, u"An unknown error occurs during file access", u"Une erreur inconnue s'est produite lors de l'acc\u00E8s au fichier"},
        {-12, u"An unknown error occurs during file access", u"Une erreur inconnue s'est produite lors de l'acc\u00E8s au fichier"},
        {7, u"An unknown error occurs during file access", u"Une erreur inconnue s'est produite lors de l'acc\u00E8s au fichier"},
    };
    // English is asked with 1 and French with 0 as the first argument. Both values are therefore
    // tried on each failure code, and the wording does not depend on them.
    for (const Case& c : cases) {
        SetThreadUILanguage(kLanguageEnglish);
        EXPECT_EQ(CFileIo::GetIoErrorTxtFromCode(1, static_cast<UINT>(c.code)), CString(c.english)) << c.code;
        SetThreadUILanguage(kLanguageFrench);
        EXPECT_EQ(CFileIo::GetIoErrorTxtFromCode(0, static_cast<UINT>(c.code)), CString(c.french)) << c.code;
    }
    // Success is the one result here whose wording follows the first argument: 1 gives the loading
    // text, 0 the saving text.
    SetThreadUILanguage(kLanguageEnglish);
    EXPECT_EQ(CFileIo::GetIoErrorTxtFromCode(1, 1), CString(u"File successfuly loaded"));
    EXPECT_EQ(CFileIo::GetIoErrorTxtFromCode(0, 1), CString(u"File successfuly saved"));
    SetThreadUILanguage(kLanguageFrench);
    EXPECT_EQ(CFileIo::GetIoErrorTxtFromCode(1, 1), CString(u"Fichier charg\u00E9 avec succ\u00E8s"));
    EXPECT_EQ(CFileIo::GetIoErrorTxtFromCode(0, 1), CString(u"Fichier enregistr\u00E9 avec succ\u00E8s"));
    EXPECT_EQ(ioErrorCaption(), CString(u"\u00C9chec de l'acc\u00E8s au fichier"));
}

TEST_F(FileIoTest, ErrorsKeepTheirTextUntilACodeReplacesIt) {
    CFileIo io(CFileNameSpec(u"/data/a.max"), FILE_PARSER_LOADING, nullptr);
    EXPECT_EQ(io.GetIoError(), IO_FILE_SUCCESS);
    EXPECT_EQ(io.GetIoErrorTxt(), CString(u"File successfuly loaded"));

    CIoOptions log(0);   // a save's log: success reads "saved"
    // Passing a text sets the code to IO_FILE_TEXT_ERROR, keeps the text for GetIoErrorTxt and
    // adds one line to the log at the given level.
    io.SetIoError(CString(u"The scene has no camera"), &log, IoLogInfo::IOLOG_WARNING);
    EXPECT_EQ(io.GetIoError(), IO_FILE_TEXT_ERROR);
    EXPECT_EQ(io.GetIoErrorTxt(), CString(u"The scene has no camera"));
    // Setting a code drops the earlier text, so GetIoErrorTxt goes back to the code's own wording.
    // No level is passed, and the log line is expected as an error.
    io.SetIoError(IO_FILE_BAD_FORMAT, &log);
    EXPECT_EQ(io.GetIoError(), IO_FILE_BAD_FORMAT);
    EXPECT_EQ(io.GetIoErrorTxt(), CString(u"Bad file format"));
    // The front end is loading, yet the logged line must read "saved": the log was built with 0,
    // and its own direction picks the wording.
    io.SetIoError(IO_FILE_SUCCESS, &log, IoLogInfo::IOLOG_INFO);
    // This goes straight to the log, which turns the code into text itself; the front end's result
    // is not involved.
    log.AddLogInfo(IoLogInfo::IOLOG_ERROR, static_cast<UINT>(IO_FILE_DISK_FULL));

    struct Line { IoLogInfo::loglevel level; const char16_t* text; };
    const Line expected[] = {
        {IoLogInfo::IOLOG_WARNING, u"The scene has no camera"},
        {IoLogInfo::IOLOG_ERROR, u"Bad file format"},
        {IoLogInfo::IOLOG_INFO, u"File successfuly saved"},
        {IoLogInfo::IOLOG_ERROR, u"Disk full"},
    };
    // A fatal check, because the loop below indexes four entries and must not run past a shorter
    // log.
    ASSERT_EQ(log.log.GetSize(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(log.log[i].level, expected[i].level) << i;
        EXPECT_EQ(log.log[i].text, CString(expected[i].text)) << i;
    }
}

TEST_F(FileIoTest, FlagWordAndPreferencesFlags) {
    CFileIo io(CFileNameSpec(u"/data/a.max"), FILE_PARSER_LOADING | 0x30000, nullptr);
    // IsFlagSet wants every bit of the mask. Loading alone does not satisfy 0x3; once silent mode
    // joins it the answer is 1, and clearing the loading flag brings it back to 0.
    EXPECT_EQ(io.IsFlagSet(0x3), 0);
    io.SetSilentMode(1);
    EXPECT_EQ(io.IsFlagSet(0x3), 1);
    EXPECT_EQ(io.IsSilentMode(), 1);
    io.SetFlag(FILE_PARSER_LOADING, 0);
    EXPECT_EQ(io.IsLoading(), 0);
    EXPECT_EQ(io.IsFlagSet(0x3), 0);
    io.SetFlag(FILE_PARSER_NO_STORED_OPTIONS, 1);
    // The bits of 0x30000 are still set at this point but do not appear in the result, so code
    // that stores these flags does not carry them along.
    EXPECT_EQ(io.GetPreferencesFlags(), static_cast<UINT>(FILE_PARSER_SILENT | FILE_PARSER_NO_STORED_OPTIONS));

    io.SetPreferencesFlags(0);
    EXPECT_EQ(io.GetPreferencesFlags(), 0u);
    EXPECT_EQ(io.IsLoading(), 0);
    EXPECT_EQ(io.IsSilentMode(), 0);
    EXPECT_EQ(io.IsFlagSet(0x30000), 1);   // the bits from 0x10000 up survive
    // The mask 0x30001 asks for the new loading flag and both kept bits at once, so the setter has
    // to merge its argument with the upper bits instead of overwriting the word.
    io.SetPreferencesFlags(FILE_PARSER_LOADING);
    EXPECT_EQ(io.IsFlagSet(0x30001), 1);
}

TEST_F(FileIoTest, DialogRulesOfTheFileTypes) {
    // Each type sets a different mix of property bits, and the table below gives the outcome per
    // direction. TDL1 has 0x20 and 0x40 and requires a dialog on loading; TDL2 has 0x20 without
    // 0x40, and its loading dialog is optional. For saving, TDL2 with 0x80 is optional and TDL3
    // with 0x100 required. An unregistered class such as 'NONE' has no dialog.
    registerType('TDL1', u".tdl1", 0x1 | 0x20 | 0x40, 'ORVP', 'UNKN');
    registerType('TDL2', u".tdl2", 0x3 | 0x20 | 0x80, 'ORVP', 'ORVP');
    registerType('TDL3', u".tdl3", 0x3 | 0x100, 'ORVP', 'ORVP');
    struct Case { UINT fileClass; int loading; IoShowDialog expected; };
    const Case cases[] = {
        {'TDL1', 1, IO_DIALOG_REQUIRED}, {'TDL1', 0, IO_DIALOG_NONE},
        {'TDL2', 1, IO_DIALOG_OPTIONAL}, {'TDL2', 0, IO_DIALOG_OPTIONAL},
        {'TDL3', 1, IO_DIALOG_NONE},     {'TDL3', 0, IO_DIALOG_REQUIRED},
        {'NONE', 1, IO_DIALOG_NONE},     {'NONE', 0, IO_DIALOG_NONE},
    };
    for (const Case& c : cases) {
        const UINT code = c.fileClass;
        // The class code is printed as its four raw bytes, followed by the direction. On a
        // little-endian machine the letters come out reversed, so 'TDL1' reads "1LDT" in a failure
        // message.
        EXPECT_EQ(CFileIo::HasDialog(c.fileClass, c.loading), c.expected) << std::string(reinterpret_cast<const char*>(&code), 4) << c.loading;
    }

    // A parser asks its front end's current type: the alternative class when one is set.
    CFileIo io(CFileNameSpec(u"/data/a.tdl1"), FILE_PARSER_LOADING, nullptr);
    // The parser refers to io and asks it anew at each call, so the class changes below show
    // through the same parser object. The front end has to outlive it.
    CFileParser parser(io);
    EXPECT_EQ(parser.MustShowDialog(), IO_DIALOG_REQUIRED);
    io.SetAlternativeClass('TDL2');
    EXPECT_EQ(io.GetClass(), static_cast<UINT>('TDL2'));
    EXPECT_EQ(io.GetExtension(), CString(u".tdl1"));   // names stay the file's own
    // TDL2's loading dialog is optional in the table above, and MustShowDialog answers NONE for
    // it: an optional dialog is not one that must be shown.
    EXPECT_EQ(parser.MustShowDialog(), IO_DIALOG_NONE);
    // Zero takes the alternative away, and the class found from the file's extension counts again.
    io.SetAlternativeClass(0);
    EXPECT_EQ(io.GetClass(), static_cast<UINT>('TDL1'));
    // A parser without a front end has no type to ask about and must answer NONE instead of
    // failing.
    EXPECT_EQ(CFileParser().MustShowDialog(), IO_DIALOG_NONE);

    // A front end for a class alone stands on the class's main extension.
    CFileIo byClass('TDL3', 0, nullptr);
    // The flags are 0, so this front end saves. That is why the last check gets REQUIRED, TDL3's
    // answer for saving, and not its NONE for loading.
    EXPECT_EQ(byClass.GetClass(), static_cast<UINT>('TDL3'));
    EXPECT_EQ(byClass.GetExtension(), CString(u".tdl3"));
    EXPECT_EQ(byClass.GetParser(), static_cast<UINT>('ORVP'));
    EXPECT_EQ(CFileParser(byClass).MustShowDialog(), IO_DIALOG_REQUIRED);
}

TEST_F(FileIoTest, ReportsGoToAWarningBoxOrTheLogDialog) {
    std::vector<MESSAGE_BOX_REQUEST> boxes;
    std::vector<DIALOG_REQUEST> dialogs;
    // The hooks record each request and answer it, so no real window opens. They hold references
    // to the two vectors, which are declared first and so outlive them.
    CMessageBoxHookScope boxHook([&](const MESSAGE_BOX_REQUEST& r) { boxes.push_back(r); return IDOK; });
    CDialogHookScope dialogHook([&](DIALOG_REQUEST& r) { dialogs.push_back(r); return IDOK; });

    CFileIo io(CFileNameSpec(u"/data/a.max"), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
    io.SetIoError(IO_FILE_OPEN_FAILED);
    EXPECT_EQ(io.ReportIoError(nullptr, 255), 1);   // this form shows even when silent
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, CString(u"File access failed"));
    EXPECT_EQ(boxes[0].text, CString(u"Can't open the file.\nFile might be already opened in another process?"));
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));

    CIoOptions log(1);
    EXPECT_EQ(io.ReportIoError(&log, 255), 1);   // an empty log shows nothing
    EXPECT_TRUE(dialogs.empty());
    log.AddLogInfo(IoLogInfo::IOLOG_INFO, CString(u"read 3 layers"));
    log.AddLogInfo(IoLogInfo::IOLOG_ERROR, static_cast<UINT>(IO_FILE_BAD_FORMAT));
    // The level passed here does not drop lines: the INFO entry is still listed. It travels as the
    // first of the dialog's values, followed by one level per item in the order they were added.
    io.ReportIoError(&log, IoLogInfo::IOLOG_ERROR);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].dialog, CString(kIoLogDialog));
    EXPECT_EQ(dialogs[0].items, (std::vector<CString>{u"read 3 layers", u"Bad file format"}));
    EXPECT_EQ(dialogs[0].values, (std::vector<UINT>{IoLogInfo::IOLOG_ERROR, IoLogInfo::IOLOG_INFO, IoLogInfo::IOLOG_ERROR}));
    // The count is unchanged, so a report with a log uses the dialog alone and opens no warning
    // box besides it.
    EXPECT_EQ(boxes.size(), 1u);

    // With a text: kept, and shown unless the run is silent.
    EXPECT_EQ(io.ReportIoError(CString(u"No layer")), 1);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(io.GetIoErrorTxt(), CString(u"No layer"));
    // ReportIoError replaces the text but leaves the code alone, unlike SetIoError with a text,
    // which would have turned it into IO_FILE_TEXT_ERROR.
    EXPECT_EQ(io.GetIoError(), IO_FILE_OPEN_FAILED);
    io.SetSilentMode(0);
    io.ReportIoError(CString(u"No frame"));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, CString(u"No frame"));
}

// Stored options live in the IO preferences file of the settings folder the test main made.
class StoredOptionsTest : public FileIoTest {
protected:
    // Removing the file first makes each test start with nothing stored, even after an aborted
    // run. A missing file is no error for remove.
    void SetUp() override {
        FileIoTest::SetUp();
        m_path = ToUtf8(m_io.GetPreferencesFilePath());
        std::filesystem::remove(m_path);
    }
    // The preferences file is shared with other front ends of this program. Left in place, its
    // records could be read by later tests, such as the plug-in test that expects empty stored
    // options.
    void TearDown() override {
        std::filesystem::remove(m_path);
        FileIoTest::TearDown();
    }
    // The number tells a test which record it got back: 80 was stored for loading and 95 for
    // saving, while 1 marks a bag that has not been refilled.
    CCustomData bagWith(int quality) {
        CCustomData bag;
        bag.SetInt('QUAL', quality);
        return bag;
    }

    // The name only gives the front end something to stand on; the tests pass the class of the
    // stored options explicitly.
    CFileIo m_io{CFileNameSpec(u"/data/a.jpg"), FILE_PARSER_LOADING, nullptr};
    std::string m_path;
};

TEST_F(StoredOptionsTest, AreKeptPerClassAndDirection) {
    // The program's name without extension, then "io.prefs", in the user preferences folder.
    EXPECT_EQ(m_path, ToUtf8(GetUserPreferencesPath(1)) + "foundation_testsio.prefs");
    // Both records share a class and differ only in the direction argument. If direction were not
    // part of the key, the 95 would overwrite the 80 and the first load below would fail.
    EXPECT_GT(m_io.SaveIoParameters(1, bagWith(80), 'JPEG'), 0);
    EXPECT_GT(m_io.SaveIoParameters(0, bagWith(95), 'JPEG'), 0);

    CCustomData bag = bagWith(1);
    ASSERT_EQ(m_io.LoadIoParameters(1, bag, 'JPEG'), 1);
    int quality = 0;
    UINT storedClass = 0;
    EXPECT_TRUE(bag.GetInt('QUAL', quality) && quality == 80);
    // bagWith does not set this entry; SaveIoParameters adds it. Loading checks the mark, as the
    // test of foreign records shows.
    EXPECT_TRUE(bag.GetUInt(IO_OPTIONS_CLASS_ID, storedClass) && storedClass == static_cast<UINT>('JPEG'));
    ASSERT_EQ(m_io.LoadIoParameters(0, bag, 'JPEG'), 1);
    EXPECT_TRUE(bag.GetInt('QUAL', quality) && quality == 95);

    EXPECT_EQ(m_io.LoadIoParameters(1, bag, 'TIFF'), 0);   // nothing stored for it
    // The bag still held the record with 95 before this call. A load that finds nothing must empty
    // it, or the caller would apply another class's options.
    EXPECT_FALSE(bag.HasData());

    // Without stored options: nothing read, nothing written, success.
    m_io.SetFlag(FILE_PARSER_NO_STORED_OPTIONS, 1);
    CCustomData kept = bagWith(5);
    EXPECT_EQ(m_io.LoadIoParameters(1, kept, 'JPEG'), 1);
    EXPECT_TRUE(kept.GetInt('QUAL', quality) && quality == 5);
    EXPECT_EQ(m_io.SaveIoParameters(1, bagWith(10), 'JPEG'), 1);
    m_io.SetFlag(FILE_PARSER_NO_STORED_OPTIONS, 0);
    // With the flag cleared the stored value is still 80 and not 10, which proves that the save
    // above reported success without writing.
    ASSERT_EQ(m_io.LoadIoParameters(1, bag, 'JPEG'), 1);
    EXPECT_TRUE(bag.GetInt('QUAL', quality) && quality == 80);
}

TEST_F(StoredOptionsTest, DamagedFilesAndForeignRecordsAreRefused) {
    ASSERT_GT(m_io.SaveIoParameters(1, bagWith(80), 'JPEG'), 0);
    const std::uintmax_t size = std::filesystem::file_size(m_path);
    // The intact bytes are kept in memory, so both kinds of damage start from the same good file
    // and not from each other.
    std::vector<char> whole(size);
    std::ifstream(m_path, std::ios::binary).read(whole.data(), static_cast<std::streamsize>(size));

    // Cut short inside the record, then with its bytes scrambled.
    std::ofstream(m_path, std::ios::binary | std::ios::trunc).write(whole.data(), static_cast<std::streamsize>(size - 3));
    // Filled beforehand on purpose: only a bag that held something can show that a refused load
    // empties it.
    CCustomData bag = bagWith(1);
    EXPECT_EQ(m_io.LoadIoParameters(1, bag, 'JPEG'), 0);
    EXPECT_FALSE(bag.HasData());
    std::vector<char> scrambled(whole);
    // The first 8 bytes and the file's length stay as they were, so this case has to be refused
    // for its content, while the one before it was refused for being short.
    for (size_t i = 8; i < scrambled.size(); ++i) scrambled[i] = static_cast<char>(0xFF);
    std::ofstream(m_path, std::ios::binary | std::ios::trunc).write(scrambled.data(), static_cast<std::streamsize>(size));
    bag = bagWith(1);
    EXPECT_EQ(m_io.LoadIoParameters(1, bag, 'JPEG'), 0);
    EXPECT_FALSE(bag.HasData());

    // A record under the key pair that is not marked with its class.
    std::filesystem::remove(m_path);
    // SaveToPrefs is called directly, past SaveIoParameters, so the record sits under the right
    // key pair but lacks IO_OPTIONS_CLASS_ID. Matching keys alone must not be enough to accept it.
    ASSERT_GT(bagWith(3).SaveToPrefs(cs(m_path), 'JPEG', 1), 0);
    bag = bagWith(1);
    EXPECT_EQ(m_io.LoadIoParameters(1, bag, 'JPEG'), 0);
    EXPECT_FALSE(bag.HasData());
    // The store goes on working afterwards.
    EXPECT_GT(m_io.SaveIoParameters(1, bagWith(70), 'JPEG'), 0);
    EXPECT_EQ(m_io.LoadIoParameters(1, bag, 'JPEG'), 1);
}

// Parser creation for plug-in types, with entries of the test standing in for plug-ins.
int createdParsers = 0;

// What data points to depends on the mode, so the mode is tested before the cast. The new parser
// goes back through request->parser, a slot the caller passes in empty, and the return value 1
// says it was filled. The counter lets the test see how often the entry really ran.
int acceptingEntry(IoPluginMode mode, void* data) {
    if (mode != IOPLUGIN_CREATE_PARSER) return 0;
    auto* request = static_cast<IoParserRequest*>(data);
    EXPECT_EQ(request->parser, nullptr);
    request->parser = new CFileParser(*request->io);
    ++createdParsers;
    return 1;
}
int refusingEntry(IoPluginMode, void*) { return 0; }
// The thrown value is a plain int, so a handler for std::exception alone would let it through. The
// front end is expected to contain it and report an unknown type.
int throwingEntry(IoPluginMode, void*) { throw 42; }

TEST_F(FileIoTest, PluginTypesGetTheirParserFromTheirEntry) {
    registerType('TPL1', u".tpl1", 0x3, 'PLGP', 'PLGP', acceptingEntry);
    registerType('TPL2', u".tpl2", 0x3, 'PLGP', 'PLGP', refusingEntry);
    registerType('TPL3', u".tpl3", 0x3, 'PLGP', 'PLGP');   // declared without an entry
    registerType('TPL4', u".tpl4", 0x3, 'PLGP', 'PLGP', throwingEntry);
    // The entry would accept, but the loader is 'ORVP' and not 'PLGP', so it must not be asked.
    registerType('TPL5', u".tpl5", 0x3, 'ORVP', 'UNKN', acceptingEntry);

    CTestFileIo io(CFileNameSpec(u"/data/a.tpl1"), FILE_PARSER_LOADING, nullptr);
    // A leftover entry, so that the HasData check below can tell whether creating a parser really
    // replaces the options.
    io.GetCustomData().SetInt('JUNK', 1);
    CFileParser* parser = io.CreateParser();
    ASSERT_NE(parser, nullptr);
    EXPECT_EQ(io.GetCurrentParser(), parser);
    EXPECT_EQ(parser->GetFileIo(), &io);
    EXPECT_EQ(io.GetIoError(), IO_FILE_SUCCESS);
    EXPECT_FALSE(io.GetCustomData().HasData());   // refilled from the (empty) stored options
    EXPECT_NE(io.CreateParser(), nullptr);          // replaces the first one
    // The count of 2 shows that the second call asked the entry again instead of handing back the
    // parser it already had.
    EXPECT_EQ(createdParsers, 2);

    struct Case { const char16_t* file; UINT flags; int expectedResult; };
    const Case cases[] = {
        {u"/data/a.tpl2", FILE_PARSER_LOADING, IO_FILE_UNKNOWN_TYPE},
        {u"/data/a.tpl3", FILE_PARSER_LOADING, IO_FILE_UNKNOWN_TYPE},
        {u"/data/a.tpl4", FILE_PARSER_LOADING, IO_FILE_UNKNOWN_TYPE},
        {u"/data/a.tpl5", FILE_PARSER_LOADING, IO_FILE_SUCCESS},   // a built-in parser: the derived front end's
        {u"/data/a.tpl5", 0, IO_FILE_SUCCESS},                     // nobody saves it
    };
    for (const Case& c : cases) {
        CTestFileIo other(CFileNameSpec(c.file), c.flags, nullptr);
        other.SetIoError(CString(u"earlier text"));
        // Creating a parser does not clear an old error, so rows that expect success start from
        // success. The other rows keep the earlier text, which the unknown type error has to
        // replace.
        if (c.expectedResult == IO_FILE_SUCCESS) other.SetIoError(IO_FILE_SUCCESS);
        // Null comes back in every row, including those that end in success. A caller has to look
        // at GetIoError to tell a failure from a type that simply has no plug-in parser.
        EXPECT_EQ(other.CreateParser(), nullptr) << Utf8Of(c.file);
        EXPECT_EQ(other.GetIoError(), c.expectedResult) << Utf8Of(c.file);
        if (c.expectedResult == IO_FILE_UNKNOWN_TYPE) {
            EXPECT_EQ(other.GetIoErrorTxt(), CString(u"Unknown file type"));
        }
    }
    // Still 2: the accepting entry of TPL5 ran neither for loading nor for saving.
    EXPECT_EQ(createdParsers, 2);
}

TEST_F(FileIoTest, FileDialogsAnswerThroughTheHook) {
    registerType('TDLG', u".tdlg", 0x3, 'ORVP', 'ORVP');
    std::vector<DIALOG_REQUEST> asked;
    int answer = IDOK;
    // The request is copied before it is changed, so asked holds what the front end sent and not
    // the reply. The variable answer is captured by reference, which lets later steps switch to
    // IDCANCEL under the same hook.
    CDialogHookScope hook([&](DIALOG_REQUEST& r) {
        asked.push_back(r);
        if (r.dialog == kMultipleFilesDialog) r.chosen = {r.items[1]};
        else r.text = u"/chosen/b.tdlg";
        return answer;
    });

    CFileIo io(CFileNameSpec(u"/data/a.max"), FILE_PARSER_LOADING, nullptr);
    EXPECT_EQ(io.FileDialogBox(0x4000), 1);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].dialog, CString(kFileOpenDialog));
    EXPECT_EQ(asked[0].text, CString(u"/data/a.max"));
    EXPECT_EQ(asked[0].values, (std::vector<UINT>{0x4000, 'ALLF', '3MAX', 0}));
    EXPECT_EQ(io.GetCompleteName(), CString(u"/chosen/b.tdlg"));
    // The class follows the chosen name: the extension .tdlg leads to the type registered above.
    EXPECT_EQ(io.GetClass(), static_cast<UINT>('TDLG'));

    answer = IDCANCEL;
    io.SetFlag(FILE_PARSER_LOADING, 0);
    EXPECT_EQ(io.FileDialogBox(0x4000), 0);
    // The loading flag selects the dialog: cleared just before, it turns the open dialog into the
    // save dialog.
    EXPECT_EQ(asked.back().dialog, CString(kFileSaveDialog));
    EXPECT_EQ(io.GetCompleteName(), CString(u"/chosen/b.tdlg"));

    CStringArray files, chosen;
    for (const char16_t* f : {u"/chosen/a.tdlg", u"/chosen/b.tdlg", u"/chosen/c.tdlg"}) files.Add(f);
    EXPECT_EQ(io.SelectFilesFromList(chosen, files), 0);   // cancelled with nothing chosen
    // The list dialog also receives the front end's current file name as its text, next to the
    // three items.
    EXPECT_EQ(asked.back().text, CString(u"/chosen/b.tdlg"));
    EXPECT_EQ(asked.back().items.size(), 3u);
    answer = IDOK;
    // The hook picks items[1], so of the three files only b.tdlg may end up in chosen.
    EXPECT_EQ(io.SelectFilesFromList(chosen, files), 1);
    EXPECT_EQ(contents(chosen), (std::vector<CString>{u"/chosen/b.tdlg"}));
}

// Find gives -1 when the text is absent, so "shot_0010.png" yields 1 and is taken, while
// "shot_0007.png" yields 0 and is left out.
int acceptAllButSeven(const char16_t* name, void*) {
    return CString(name).Find(u"0007") < 0;
}

TEST_F(FileIoTest, NumberedSequencesAreListedInNumberOrder) {
    TempFolder folder;
    // Besides the true members there is one near miss per rule: no number (shot_a), another
    // extension (.jpg, .pngx), another stem (other_) and a stem in other case (SHOT_). They are
    // created out of order, so the sorting is tested too.
    for (const char* name : {"shot_0001.png", "shot_0010.png", "shot_0002.png", "shot_a.png", "shot_0007.png",
                             "shot_0003.jpg", "shot_0004.pngx", "other_0005.png", "shot_0020.PNG", "SHOT_0021.png"})
        touch(folder.Join(name));
    ASSERT_EQ(::mkdir(folder.Join("shot_0030.png").c_str(), 0755), 0);   // a folder is no file of the sequence

    // A file from the middle names the sequence; the list still begins at 0001, not at the file
    // given.
    CFileIo io(CFileNameSpec(cs(folder.Join("shot_0007.png"))), FILE_PARSER_LOADING, nullptr);
    CStringArray names;
    ASSERT_EQ(io.GetFileList(names, nullptr, nullptr, 1), 1);
    // Names compare with case, extensions without.
    EXPECT_EQ(contents(names), (std::vector<CString>{u"shot_0001.png", u"shot_0002.png", u"shot_0007.png", u"shot_0010.png",
                                                      u"shot_0020.PNG"}));

    CStringArray paths;
    paths.Add(cs(folder.Join("shot_0015.png")));   // already there: kept, and sorted with the rest
    // The last argument 0 asks for whole paths, where 1 above gave bare names. The 0015 file was
    // never created, so its presence shows that existing entries are neither cleared nor checked
    // against the disk.
    ASSERT_EQ(io.GetFileList(paths, acceptAllButSeven, nullptr, 0), 1);
    EXPECT_EQ(contents(paths), (std::vector<CString>{cs(folder.Join("shot_0001.png")), cs(folder.Join("shot_0002.png")),
                                                      cs(folder.Join("shot_0010.png")), cs(folder.Join("shot_0015.png")),
                                                      cs(folder.Join("shot_0020.PNG"))}));

    // No file of this sequence exists, not even the one named: the result is 0 and the list stays
    // empty.
    CFileIo lonely(CFileNameSpec(cs(folder.Join("alone_1.tga"))), FILE_PARSER_LOADING, nullptr);
    CStringArray none;
    EXPECT_EQ(lonely.GetFileList(none, nullptr, nullptr, 1), 0);
    EXPECT_EQ(none.GetSize(), 0);
}

TEST_F(FileIoTest, MatchingFilesAreFoundByTheirNumber) {
    TempFolder folder;
    // Numbers are compared by value, so img12 and img0012 both stand for 12. In imgx0012 the star
    // of "img*" would have to cover "x0012", which is not a number, so it matches only "imgx*".
    for (const char* name : {"img12.tif", "img0012.tif", "img0007.tif", "imgx0012.tif", "img0013.tif"}) touch(folder.Join(name));
    struct Case { std::string pattern; int number; int expected; std::string found; };
    const Case cases[] = {
        {folder.Join("img*.tif"), 12, 1, folder.Join("img0012.tif")},   // the first of the search
        {folder.Join("img*.TIF"), 7, 1, folder.Join("img0007.tif")},
        {folder.Join("IMG*.tif"), 7, 0, ""},   // names compare with case
        {folder.Join("img*.tif"), 8, 0, ""},
        {folder.Join("imgx*.tif"), 12, 1, folder.Join("imgx0012.tif")},
        {folder.Join("img12.tif"), 99, 1, folder.Join("img12.tif")},    // no star: the file itself
        {folder.Join("img99.tif"), 99, 0, ""},
    };
    for (const Case& c : cases) {
        CString found(u"before");
        EXPECT_EQ(CFileIo::FindMatchingFile(found, cs(c.pattern), c.number), c.expected) << c.pattern << " " << c.number;
        // After a failed search the content of found is left unchecked, so callers should go by
        // the return value.
        if (c.expected) {
            EXPECT_EQ(found, cs(c.found)) << c.pattern;
        }
    }
}

}  // namespace
