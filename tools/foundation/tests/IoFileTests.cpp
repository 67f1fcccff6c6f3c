// The file object: typed little-endian writes and byte-reversed transfers against bytes
// written by hand, short reads of truncated files, buffered reading, seeks while writing,
// text lines, folder searches and the framework's error messages.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/core/Language.h"
#include "platform/core/TextCodec.h"
#include "platform/core/UserPrompt.h"
#include "platform/core/tests/TextPrinting.h"
#include "platform/testing/ExceptionCause.h"
#include "platform/testing/FileContents.h"
#include "platform/testing/TempFolder.h"
#include "tools/foundation/IoFile.h"

namespace {

using namespace std::string_literals;
using testing_support::TempFolder;

using testing_support::contentOf;
using testing_support::fileCause;
using testing_support::writeFile;

// Records the message boxes shown while it lives.
class BoxRecorder {
public:
    // The hook captures this, so a recorder must stay at one address while it lives. It answers
    // each request with IDOK, which lets the code under test carry on as if the box had been
    // confirmed.
    BoxRecorder()
        : m_scope([this](const MESSAGE_BOX_REQUEST& request) {
              boxes.push_back(request);
              return IDOK;
          }) {}
    // Declared before m_scope on purpose: members are built in this order and destroyed in
    // reverse, so the vector exists for as long as the hook can write to it.
    std::vector<MESSAGE_BOX_REQUEST> boxes;

private:
    CMessageBoxHookScope m_scope;
};

// A file exception without a message of its own, as a platform may give.
class SilentFileException : public CFileException {
public:
    using CFileException::CFileException;
    // Returning FALSE with an empty text leaves the caller without a message and makes it pick a
    // prompt of its own. The help context is still filled in, so a test can tell an id that came
    // from the exception (0x1234) from one the caller chose.
    BOOL GetErrorMessage(LPTSTR text, UINT maxLength, UINT* helpContext) const override {
        if (text && maxLength) text[0] = 0;
        if (helpContext) *helpContext = 0x1234;
        return FALSE;
    }
};

// English texts unless a test asks otherwise.
class IoFileTest : public ::testing::Test {
protected:
    // The value returned by the call is kept and handed back in TearDown, so a test may switch the
    // language without affecting later ones.
    void SetUp() override { m_language = SetThreadUILanguage(kLanguageEnglish); }
    void TearDown() override { SetThreadUILanguage(m_language); }
    // The same file has two spellings here: path() gives the CString that IoFile takes, and file()
    // the UTF-8 string for the helpers that read and write files directly.
    CString path(const std::string& name) const { return FromUtf8(m_folder.Join(name)); }
    std::string file(const std::string& name) const { return m_folder.Join(name); }

    // GoogleTest builds a new fixture for each test, so files left by one test are not seen by
    // another.
    TempFolder m_folder;

private:
    LANGID m_language = 0;
};

}  // namespace

TEST(ReverseBuffer, SwapsEndsTowardsTheMiddle) {
    struct Case { std::vector<BYTE> in; std::vector<BYTE> out; };
    // The empty row passes length 0 with a data pointer that may be null. With an odd length the
    // middle byte stays in place, as the 2 does in {1, 2, 3}.
    const Case cases[] = {{{}, {}}, {{7}, {7}}, {{1, 2}, {2, 1}}, {{1, 2, 3}, {3, 2, 1}}, {{1, 2, 3, 4}, {4, 3, 2, 1}}};
    for (const Case& c : cases) {
        std::vector<BYTE> bytes = c.in;
        ReverseBuffer(bytes.data(), static_cast<int>(bytes.size()));
        EXPECT_EQ(bytes, c.out) << c.in.size();
    }
}

TEST_F(IoFileTest, TypedWritesAreLittleEndianAndReverseWritesBigEndian) {
    IoFile io;
    // The second argument chooses the direction: 0 opens for writing, creating the file, and 1
    // opens for reading.
    ASSERT_EQ(io.OpenFile(path("typed.bin"), 0), 1);
    EXPECT_TRUE(io.IsWriting());
    EXPECT_TRUE(io.IsBinaryMode());
    io.WriteChar(-1);
    io.WriteUChar(0x80);
    io.WriteShort(-2);
    io.WriteUShort(0x1234);
    io.WriteInt(-3);
    io.WriteUInt(0x01020304);
    io.WriteLong(0x7FFFFFFF);
    io.WriteULong(0x80000000u);
    io.WriteFloat(1.0f);
    const BYTE word[4] = {0x11, 0x22, 0x33, 0x44};
    io.FileReverseWrite(word, 4);
    // With three arguments the second is the number of values and the third the size of each, so
    // two 2-byte values give 22 11 44 33. With two arguments the number is the size of a single
    // value, and the call above gives 44 33 22 11.
    io.FileReverseWrite(word, 2, 2);
    io.FileWrite(word, 1);
    io.CloseFile();
    EXPECT_EQ(word[0], 0x11);   // the caller's bytes stay as they were

    // The expected bytes follow the order of the calls: -2 as a short is FE FF, and 1.0f, whose
    // bits are 0x3F800000, is 00 00 80 3F. The s suffix is needed because the text contains zero
    // bytes, at which a plain char pointer would end.
    EXPECT_EQ(contentOf(file("typed.bin")),
              "\xFF\x80\xFE\xFF\x34\x12\xFD\xFF\xFF\xFF\x04\x03\x02\x01\xFF\xFF\xFF\x7F\x00\x00\x00\x80"
              "\x00\x00\x80\x3F\x44\x33\x22\x11\x22\x11\x44\x33\x11"s);
}

TEST_F(IoFileTest, ALargeReverseWriteReversesEveryValue) {
    std::vector<BYTE> values(300);
    // The cast wraps after 255, so the bytes run 0 to 255 and then 0 to 43.
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<BYTE>(i);
    IoFile io;
    ASSERT_EQ(io.OpenFile(path("large.bin"), 0), 1);
    io.FileReverseWrite(values.data(), 100, 3);
    io.CloseFile();
    const std::string written = contentOf(file("large.bin"));
    ASSERT_EQ(written.size(), 300u);
    // Each 3-byte value is reversed by itself: 0, 1, 2 becomes 2, 1, 0. The first and last bytes
    // are compared through BYTE, so i + 2 wraps in the same way as the source data.
    for (size_t i = 0; i < 300; i += 3) {
        EXPECT_EQ(BYTE(written[i]), BYTE(i + 2));
        EXPECT_EQ(BYTE(written[i + 2]), BYTE(i));
    }
}

TEST_F(IoFileTest, ReverseReadsGiveBigEndianValuesAndLeaveAShortReadAlone) {
    writeFile(file("three.bin"), "\0\0\0\x01\0\0\0\x02\0\0\0\x03"s);
    writeFile(file("eight.bin"), "\0\0\0\x01\0\0\0\x02"s);
    // Both passes expect the same results, so reading from memory and reading from the file cannot
    // drift apart.
    for (UINT flags : {0u, UINT(IOFILE_BUFFERED)}) {
        IoFile io(IOFILE_SILENT | flags);
        ASSERT_EQ(io.OpenFile(path("three.bin"), 1), 1);
        UINT values[3] = {};
        // The bytes 00 00 00 01 are turned into 01 00 00 00, which a little-endian machine reads
        // as 1.
        ASSERT_EQ(io.FileReverseRead(values, 3, 4), 1) << flags;
        EXPECT_EQ(values[0], 1u);
        EXPECT_EQ(values[1], 2u);
        EXPECT_EQ(values[2], 3u);
        io.CloseFile();

        ASSERT_EQ(io.OpenFile(path("eight.bin"), 1), 1);
        BYTE bytes[12] = {};
        // Twelve bytes are asked for and eight exist. The call returns 0, but the eight bytes are
        // delivered in file order, without being reversed.
        EXPECT_EQ(io.FileReverseRead(bytes, 3, 4), 0) << flags;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 8), "\0\0\0\x01\0\0\0\x02"s);
        // The short read consumed the file, so the position has to go back first. The next two
        // 2-byte reads then take 00 00 and 00 01, giving 0 and 1.
        io.FileSeek(0, CFile::begin);
        USHORT value = 0;
        ASSERT_EQ(io.FileReverseRead(&value, 2), 1);
        EXPECT_EQ(value, 0u);
        ASSERT_EQ(io.FileReverseRead(&value, 2), 1);
        EXPECT_EQ(value, 1u);
        io.CloseFile();
    }
}

TEST_F(IoFileTest, AShortReadGivesZeroOrTheEndOfFileException) {
    writeFile(file("short.bin"), "abc");
    for (UINT flags : {0u, UINT(IOFILE_BUFFERED)}) {
        IoFile io(IOFILE_SILENT | flags);
        ASSERT_EQ(io.OpenFile(path("short.bin"), 1), 1);
        char buffer[4];
        EXPECT_EQ(io.FileRead(buffer, 4), 0) << flags;
        io.CloseFile();

        IoFile throwing(IOFILE_SILENT | IOFILE_THROW_AT_END | flags);
        ASSERT_EQ(throwing.OpenFile(path("short.bin"), 1), 1);
        // This read succeeds and leaves one of the three bytes, so the next request for two runs
        // past the end.
        ASSERT_EQ(throwing.FileRead(buffer, 2), 1);
        try {
            throwing.FileRead(buffer, 2);
            ADD_FAILURE() << "no exception " << flags;
        } catch (CFileException* e) {
            EXPECT_EQ(e->m_cause, CFileException::endOfFile);
            // Running out of data is not a failure of the operating system, so the exception
            // carries -1 as its system error, and no file name either.
            EXPECT_EQ(e->m_lOsError, -1);
            EXPECT_TRUE(e->m_strFileName.IsEmpty());
            // The exception is caught by pointer, so the handler has to release it with Delete.
            e->Delete();
        }
        throwing.CloseFile();
    }
}

TEST_F(IoFileTest, ABufferedFileIsReadFromMemoryAndItsTextFromTheFile) {
    writeFile(file("lines.txt"), "one\r\ntwo\n");
    IoFile io(IOFILE_SILENT | IOFILE_BUFFERED | IOFILE_TEXT);
    ASSERT_EQ(io.OpenFile(path("lines.txt"), 1), 1);
    EXPECT_NE(io.GetCFile(), nullptr);
    // In buffered reading the object behind GetCFile is not the text file. The two keep separate
    // positions, which the reads below rely on.
    EXPECT_NE(io.GetCFile(), static_cast<CFile*>(io.GetTextFile()));
    EXPECT_EQ(io.FileGetLength(), 9u);
    char bytes[9];
    ASSERT_EQ(io.FileRead(bytes, 9), 1);
    EXPECT_EQ(std::string(bytes, 9), "one\r\ntwo\n");
    CString line;
    // All nine bytes have just been read through the buffer, yet the first line comes back, since
    // ReadString takes its text from the file, still at its start. The line ends, \r\n as well as
    // \n, are removed.
    ASSERT_EQ(io.ReadString(line), 1);
    EXPECT_EQ(line, CString(u"one"));
    ASSERT_EQ(io.ReadString(line), 1);
    EXPECT_EQ(line, CString(u"two"));
    EXPECT_EQ(io.ReadString(line), 0);
    io.CloseFile();
    EXPECT_EQ(io.GetCFile(), nullptr);

    // A file of no bytes must still open when buffered; it has length 0, and a read of one byte
    // returns 0.
    writeFile(file("empty.bin"), "");
    ASSERT_EQ(io.OpenFile(path("empty.bin"), 1), 1);
    EXPECT_EQ(io.FileGetLength(), 0u);
    EXPECT_EQ(io.FileRead(bytes, 1), 0);
    io.CloseFile();

    // Buffering does not apply to writing.
    ASSERT_EQ(io.OpenFile(path("written.bin"), 0), 1);
    // Without a buffer both accessors give the same underlying file.
    EXPECT_EQ(io.GetCFile(), static_cast<CFile*>(io.GetTextFile()));
    io.CloseFile();
}

TEST_F(IoFileTest, SeeksAndLengthsWhileWritingCountEveryByteWritten) {
    IoFile io;
    ASSERT_EQ(io.OpenFile(path("seek.bin"), 0), 1);
    io.FileWrite("0123456789", 10);
    EXPECT_EQ(io.FileGetLength(), 10u);
    EXPECT_EQ(io.FileGetPosition(), 10u);
    EXPECT_EQ(io.FileSeek(2, CFile::begin), 1);
    io.WriteChar('x');
    EXPECT_EQ(io.FileGetPosition(), 3u);
    // The offset parameter is unsigned, so -2 is passed as a wrapped 64-bit value and must act as
    // a signed step back from the end: 10 - 2 = 8, where y replaces the 8.
    io.FileSeek(static_cast<UINT64>(-2), CFile::end);
    io.WriteChar('y');
    // After y the position is 9. One step forward keeps the 9 and reaches offset 10, the end, so z
    // extends the file to 11 bytes.
    io.FileSeek(1, CFile::current);
    io.WriteChar('z');
    EXPECT_EQ(io.FileGetLength(), 11u);
    io.CloseFile();
    EXPECT_EQ(contentOf(file("seek.bin")), "01x34567y9z");
}

TEST_F(IoFileTest, TextLinesInBothEncodings) {
    IoFile io(IOFILE_SILENT | IOFILE_TEXT);
    ASSERT_EQ(io.OpenFile(path("out.txt"), 0), 1);
    EXPECT_FALSE(io.IsBinaryMode());
    io.WriteString(u"caf\u00E9\r\n");
    io.WriteString(u"second\n");
    io.CloseFile();
    EXPECT_EQ(contentOf(file("out.txt")), "caf\xE9\r\nsecond\n");

    struct Case { const char* name; std::string bytes; std::vector<std::u16string> lines; };
    // The bytes FF FE at the start select UTF-16 little-endian; without them the text is read as
    // single bytes. The literal is split after \xFE because a following a or b would be taken as
    // another hexadecimal digit. A lone last byte, half a character, is read as U+FFFD.
    const Case cases[] = {
        {"ansi", "caf\xE9\r\nsecond\n", {u"caf\u00E9", u"second"}},
        {"unicode", "\xFF\xFE" "a\0\r\0\n\0" "b\0"s, {u"a", u"b"}},
        {"unicode cut in a character", "\xFF\xFE" "a\0\n\0" "b"s, {u"a", u"\uFFFD"}},
    };
    for (const Case& c : cases) {
        writeFile(file(c.name), c.bytes);
        ASSERT_EQ(io.OpenFile(path(c.name), 1), 1);
        std::vector<std::u16string> lines;
        CString line;
        while (io.ReadString(line)) lines.push_back(line.Units());
        EXPECT_EQ(lines, c.lines) << c.name;
        io.CloseFile();
    }

    IoFile throwing(IOFILE_SILENT | IOFILE_TEXT | IOFILE_THROW_AT_END);
    // Uses the file that the loop above left behind. It has two lines, so the third ReadString is
    // the one that meets the end.
    ASSERT_EQ(throwing.OpenFile(path("ansi"), 1), 1);
    CString line;
    throwing.ReadString(line);
    throwing.ReadString(line);
    EXPECT_EQ(fileCause([&] { throwing.ReadString(line); }), CFileException::endOfFile);
    throwing.CloseFile();
}

TEST_F(IoFileTest, AClosedObjectRefusesTransfers) {
    IoFile io;
    char byte = 0;
    CString line;
    // Transfers on a closed object throw invalidFile even though the default constructor sets
    // IOFILE_SILENT: the flag does not suppress these exceptions. GetFileStream returns null
    // instead of throwing.
    EXPECT_EQ(fileCause([&] { io.FileRead(&byte, 1); }), CFileException::invalidFile);
    EXPECT_EQ(fileCause([&] { io.FileWrite(&byte, 1); }), CFileException::invalidFile);
    EXPECT_EQ(fileCause([&] { io.FileGetLength(); }), CFileException::invalidFile);
    EXPECT_EQ(fileCause([&] { io.ReadString(line); }), CFileException::invalidFile);
    EXPECT_EQ(io.GetFileStream(), nullptr);
    io.CloseFile();   // nothing to close
}

TEST_F(IoFileTest, NamesOfTheStoredPathAndFlags) {
    // In the two-argument constructor a first argument of 1 adds IOFILE_SILENT to the given flags
    // and 0 adds nothing. The constructor without arguments is silent.
    IoFile io(0, IOFILE_TEXT);
    EXPECT_EQ(io.GetFlags(), UINT(IOFILE_TEXT));
    IoFile silent(1, IOFILE_TEXT);
    EXPECT_EQ(silent.GetFlags(), UINT(IOFILE_TEXT | IOFILE_SILENT));
    EXPECT_EQ(IoFile().GetFlags(), UINT(IOFILE_SILENT));

    ASSERT_EQ(silent.OpenFile(path("name.txt"), 0), 1);
    EXPECT_EQ(silent.GetFileName(), path("name.txt"));
    EXPECT_EQ(silent.GetName(), CString(u"name.txt"));
    // The folder part keeps its closing separator, so joining it with GetName gives back the full
    // path.
    EXPECT_EQ(silent.GetFilePath(), FromUtf8(m_folder.Path() + "/"));
    EXPECT_NE(silent.GetFileStream(), nullptr);
    silent.CloseAndDeleteFile();
    struct stat info;
    // stat has to fail here, which shows that the file itself is gone and not merely closed.
    EXPECT_NE(::stat(file("name.txt").c_str(), &info), 0);

    // Init replaces the flags and does not add to them: IOFILE_TEXT and IOFILE_SILENT are both
    // gone afterwards.
    silent.Init(IOFILE_BUFFERED);
    EXPECT_EQ(silent.GetFlags(), UINT(IOFILE_BUFFERED));
}

TEST_F(IoFileTest, AFailedOpenShowsTheFileExceptionsMessageUnlessSilent) {
    const CString missing = path("missing.bin");
    {
        BoxRecorder recorder;
        // Without IOFILE_SILENT a failed open both returns 0 and shows a box; the default object
        // in the second block fails in the same way but shows none.
        IoFile io(0u);
        EXPECT_EQ(io.OpenFile(missing, 1), 0);
        EXPECT_EQ(io.GetCFile(), nullptr);
        EXPECT_EQ(io.GetTextFile(), nullptr);
        ASSERT_EQ(recorder.boxes.size(), 1u);
        EXPECT_GE(recorder.boxes[0].text.Find(missing), 0) << ToUtf8(recorder.boxes[0].text);
        EXPECT_EQ(recorder.boxes[0].type, UINT(MB_ICONEXCLAMATION | MB_OK));
        // The help id is the base id plus the cause of the exception, so each file cause has an id
        // of its own.
        EXPECT_EQ(recorder.boxes[0].helpId, AFX_IDP_FILE_NONE + CFileException::fileNotFound);
    }
    {
        BoxRecorder recorder;
        IoFile io;
        EXPECT_EQ(io.OpenFile(missing, 1), 0);
        EXPECT_TRUE(recorder.boxes.empty());
    }
}

TEST_F(IoFileTest, ReportErrorChoosesTheFrameworksPrompt) {
    const CString stored = path("doc.bin");
    const std::u16string p = stored.Units();
    // The prefix column holds the text expected after the stored path, including the line break
    // that separates the two.
    struct Case { const char* name; CException* exception; bool reading; const char16_t* prefix; UINT helpId; };
    CUserException user(FALSE);
    CArchiveException badClass(CArchiveException::badClass), endOfArchive(CArchiveException::endOfFile),
        readOnly(CArchiveException::readOnly);
    // These exceptions supply no text, so ReportError has to choose a prompt by cause. Their help
    // id 0x1234 survives in the box, whereas the other rows get 0xF101 when reading and 0xF100
    // when writing.
    SilentFileException notFound(CFileException::fileNotFound), badPath(CFileException::badPath),
        denied(CFileException::accessDenied), full(CFileException::diskFull), other(CFileException::hardIO);
    CMemoryException memory(FALSE);
    const Case cases[] = {
        {"archive bad class", &badClass, true, u"\nThe file is not in the expected format.", 0xF101},
        {"archive end", &endOfArchive, false, u"\nThe file is not in the expected format.", 0xF100},
        {"archive other, reading", &readOnly, true, u"\nThe document could not be opened.", 0xF101},
        {"archive other, writing", &readOnly, false, u"\nThis file name is not valid.", 0xF100},
        {"not found", &notFound, true, u"\nThe path of this file does not exist.", 0x1234},
        {"bad path", &badPath, false, u"\nThe path of this file does not exist.", 0x1234},
        {"denied, reading", &denied, true, u"\nThe file could not be read: access was denied.", 0x1234},
        {"denied, writing", &denied, false, u"\nThe file could not be written: access was denied.", 0x1234},
        {"disk full", &full, false, u"\nThe disk is full: the file could not be written completely.", 0x1234},
        {"other file cause", &other, true, u"\nThe document could not be opened.", 0x1234},
        {"other exception", &memory, false, u"\nThis file name is not valid.", 0xF100},
        {"none", nullptr, true, u"\nThe document could not be opened.", 0xF101},
    };
    for (const Case& c : cases) {
        // The object takes its reading state from a real open.
        IoFile io(IOFILE_SILENT);
        // Opening for reading needs an existing file, while opening for writing creates it.
        if (c.reading) writeFile(file("doc.bin"), "x");
        ASSERT_EQ(io.OpenFile(stored, c.reading ? 1 : 0), 1);
        io.CloseFile();
        // The reading state is kept among the flags, and Init replaces them all. Passing the
        // current flags back without IOFILE_SILENT turns the boxes on and keeps the direction,
        // which decides between the reading and writing prompts.
        io.Init(io.GetFlags() & ~IOFILE_SILENT);
        // A new recorder for each row makes the expected count exactly one.
        BoxRecorder recorder;
        io.ReportError(c.exception);
        ASSERT_EQ(recorder.boxes.size(), 1u) << c.name;
        EXPECT_EQ(recorder.boxes[0].text.Units(), p + c.prefix) << c.name;
        EXPECT_EQ(recorder.boxes[0].helpId, c.helpId) << c.name;
        EXPECT_EQ(recorder.boxes[0].type, UINT(MB_ICONEXCLAMATION | MB_OK)) << c.name;
    }
    EXPECT_EQ(notFound.m_strFileName, stored);   // a file exception learns the stored path

    BoxRecorder recorder;
    IoFile io(0u);
    // A user exception shows no box even though this object is not silent; in MFC it means that
    // the user has already been told.
    io.ReportError(&user);
    EXPECT_TRUE(recorder.boxes.empty());
}

TEST_F(IoFileTest, PromptsAreInTheUsersLanguage) {
    SetThreadUILanguage(kLanguageFrench);
    writeFile(file("doc.bin"), "x");
    IoFile io(IOFILE_SILENT);
    ASSERT_EQ(io.OpenFile(path("doc.bin"), 1), 1);
    io.CloseFile();
    // Sets the reading state directly and drops IOFILE_SILENT, so the prompt for a document that
    // could not be opened is chosen and shown.
    io.Init(IOFILE_READING);
    BoxRecorder recorder;
    io.ReportError(nullptr);
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].text.Units(), path("doc.bin").Units() + u"\nLe document n'a pas pu être ouvert.");
}

TEST_F(IoFileTest, FolderSearchesByPatternAndExtension) {
    const std::string dir = m_folder.Join("shots");
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((dir + "/sub.d").c_str(), 0700), 0);
    // The names differ in letter case, in extension length and in their first letters, so that
    // each search below keeps some of them and rejects others.
    for (const char* name : {"a.jpg", "b.JPG", "c.jpeg", "d.png", "img1.jpg"}) writeFile(dir + "/" + name, "x");
    const CString folder = FromUtf8(dir);

    struct Entry { std::u16string name; int exact; };
    // The search is left open on return, because later checks go on using it; the caller closes it
    // with FindFileClose.
    auto search = [](IoFile& io, const CString& searchPath, const CString& pattern, int namesOnly) {
        std::vector<Entry> entries;
        if (!io.FindFileOpen(searchPath, pattern)) return entries;
        CString name;
        // Starting from -1 reveals a call that returns a name without setting exact.
        int exact = -1;
        while (io.FindFileNext(name, exact, namesOnly)) entries.push_back({name.Units(), exact});
        return entries;
    };
    // Sorted, because the order in which a folder lists its entries is not fixed.
    auto names = [](const std::vector<Entry>& entries) {
        std::vector<std::u16string> out;
        for (const Entry& e : entries) out.push_back(e.name);
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::u16string f = folder.Units();

    IoFile io;
    // An empty pattern matches everything. With namesOnly at 0 the entries are full paths, and a
    // folder is marked by a closing separator.
    std::vector<Entry> all = search(io, folder + u"/", CString(), 0);
    EXPECT_EQ(names(all), (std::vector<std::u16string>{f + u"/a.jpg", f + u"/b.JPG", f + u"/c.jpeg", f + u"/d.png",
                                                       f + u"/img1.jpg", f + u"/sub.d/"}));
    for (const Entry& e : all) EXPECT_EQ(e.exact, 1);
    io.FindFileClose();

    // A folder named without its closing separator is searched too; bare names on request.
    EXPECT_EQ(names(search(io, folder, u"*.*", 1)),
              (std::vector<std::u16string>{u"a.jpg", u"b.JPG", u"c.jpeg", u"d.png", u"img1.jpg", u"sub.d"}));
    io.FindFileClose();

    // The comparison ignores case, so b.JPG is found, while c.jpeg is not taken for a .jpg file.
    std::vector<Entry> jpegs = search(io, folder + u"/", u"*.jpg", 1);
    EXPECT_EQ(names(jpegs), (std::vector<std::u16string>{u"a.jpg", u"b.JPG", u"img1.jpg"}));
    for (const Entry& e : jpegs) EXPECT_EQ(e.exact, 1);
    io.FindFileClose();

    // The mask in the search path narrows the result: a.jpg and b.JPG also fit *.jpg but are not
    // listed.
    EXPECT_EQ(names(search(io, folder + u"/img*", u"*.jpg", 1)), (std::vector<std::u16string>{u"img1.jpg"}));
    io.FindFileClose();

    // The searched extension stays with the object; a longer one the pattern lets through
    // is told apart.
    std::vector<Entry> longer = search(io, folder + u"/*.jp*", CString(), 1);
    // This search gives no pattern, so exact is still judged against the .jpg of the searches
    // before it, and moving it ahead of them would change the result. The mask *.jp* lets four
    // files through, of which only c.jpeg has a longer extension.
    ASSERT_EQ(longer.size(), 4u);
    for (const Entry& e : longer) EXPECT_EQ(e.exact, e.name == u"c.jpeg" ? 0 : 1) << Utf8Of(e.name.c_str());
    io.FindFileClose();

    EXPECT_TRUE(search(io, folder + u"/*.gif", CString(), 0).empty());
    CString name;
    int exact = 0;
    // After a search without matches, and again after closing it, asking for the next entry
    // returns 0 and does not throw.
    EXPECT_EQ(io.FindFileNext(name, exact, 0), 0);
    io.FindFileClose();
    EXPECT_EQ(io.FindFileNext(name, exact, 0), 0);
}
