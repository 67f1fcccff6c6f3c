// The text file: the byte-order-mark probe, UTF-16 and 8-bit lines with their line ends,
// long and damaged input, writing in both forms, and the code-page conversions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/core/TextCodec.h"
#include "platform/core/tests/TextPrinting.h"
#include "platform/testing/FileContents.h"
#include "platform/testing/TempFolder.h"
#include "tools/foundation/StdioFileEx.h"

namespace {

using namespace std::string_literals;
using testing_support::TempFolder;

// Reading in text mode is the combination in which Open looks for the byte order mark; the tests
// of UTF-16 reading depend on both flags.
constexpr UINT kReadText = CFile::modeRead | CFile::typeText;
constexpr UINT kCreateText = CFile::modeCreate | CFile::modeWrite | CFile::typeText;

using testing_support::contentOf;
using testing_support::writeFile;

// Every line the file gives, read in text mode (with the code page for 8-bit content).
std::vector<std::u16string> linesOf(const std::string& path, UINT codePage = 1252) {
    // The code page is set after Open and before the first read, because 8-bit bytes are converted
    // as each line is read. UTF-16 content gives the same lines whatever the code page.
    CStdioFileEx file;
    EXPECT_TRUE(file.Open(FromUtf8(path), kReadText));
    file.SetCodePage(codePage);
    std::vector<std::u16string> lines;
    CString line;
    while (file.ReadString(line)) lines.push_back(line.Units());
    return lines;
}

using Lines = std::vector<std::u16string>;

}  // namespace

// Both bytes, FF then FE, are needed and they are enough, even with no text after them. The static
// check by path and the opened file must agree. Texts with null bytes carry the s suffix, which
// keeps their length. The literals are split after \xFE because a hex escape takes in every hex
// digit that follows, and 'a' is one.
TEST(StdioFileEx, TheProbeFindsTheLittleEndianMarkOnly) {
    TempFolder folder;
    struct Case { const char* name; std::string bytes; bool unicode; };
    const Case cases[] = {
        {"text", ("\xFF\xFE" "a\0"s), true},
        {"mark only", "\xFF\xFE", true},
        {"half a mark", "\xFF", false},
        {"empty", "", false},
        {"big-endian mark", ("\xFE\xFF\0a"s), false},
        {"8-bit", "plain", false},
    };
    for (const Case& c : cases) {
        const std::string path = folder.Join(c.name);
        writeFile(path, c.bytes);
        EXPECT_EQ(CStdioFileEx::IsFileUnicode(FromUtf8(path)), c.unicode) << c.name;
        CStdioFileEx file;
        ASSERT_TRUE(file.Open(FromUtf8(path), kReadText)) << c.name;
        EXPECT_EQ(file.IsFileUnicodeText(), c.unicode) << c.name;
    }
    // A file that cannot be opened counts as not Unicode, without an error.
    EXPECT_FALSE(CStdioFileEx::IsFileUnicode(FromUtf8(folder.Join("missing"))));
}

// The file carries the mark in every pass, so only the open flags can make the answer false.
// Binary mode, write access and read-write access each turn the probe off; the last one uses
// modeNoTruncate so that the mark is still there when the file is opened.
TEST(StdioFileEx, OnlyAFileOpenedToBeReadInTextModeIsProbed) {
    TempFolder folder;
    const std::string path = folder.Join("unicode.txt");
    const UINT flagsNotProbed[] = {
        CFile::modeRead | CFile::typeBinary,
        CFile::modeWrite | CFile::typeText,
        CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite | CFile::typeText,
    };
    for (UINT flags : flagsNotProbed) {
        // Written anew in each pass, since some of the modes open the file for writing.
        writeFile(path, ("\xFF\xFE" "a\0"s));
        CStdioFileEx file;
        ASSERT_TRUE(file.Open(FromUtf8(path), flags));
        EXPECT_FALSE(file.IsFileUnicodeText()) << std::hex << flags;
    }
}

// A line ends at LF, and a CR directly before it goes too. A CR as the last character of the file
// is dropped as well, but one between other characters stays in the text. An LF at the end of the
// file does not start another line, so LF, CR, LF gives two empty lines, not three. Units are
// little-endian: AC 20 is U+20AC.
TEST(StdioFileEx, ReadsUtf16LinesWithoutTheMarkAndTheirLineEnds) {
    TempFolder folder;
    struct Case { const char* name; std::string bytes; Lines lines; };
    const Case cases[] = {
        {"crlf", ("\xFF\xFE" "a\0b\0\r\0\n\0" "c\0\n\0" "d\0"s), {u"ab", u"c", u"d"}},
        {"non-ascii", ("\xFF\xFE\xE9\0\xAC\x20\n\0"s), {u"\u00E9\u20AC"}},
        {"empty lines", ("\xFF\xFE\n\0\r\0\n\0"s), {u"", u""}},
        {"a lone cr ends nothing", ("\xFF\xFE" "a\0\r\0b\0"s), {u"a\rb"}},
        {"cr at the end", ("\xFF\xFE" "a\0\r\0"s), {u"a"}},
        {"cr only", ("\xFF\xFE\r\0"s), {u""}},
        {"mark only", "\xFF\xFE", {}},
        // An odd last byte is no whole character; it shows as the replacement character.
        {"odd byte count", ("\xFF\xFE" "a\0b"s), {u"a\uFFFD"}},
        {"odd byte after a line", ("\xFF\xFE" "a\0\n\0b"s), {u"a", u"\uFFFD"}},
    };
    for (const Case& c : cases) {
        const std::string path = folder.Join(c.name);
        writeFile(path, c.bytes);
        EXPECT_EQ(linesOf(path), c.lines) << c.name;
    }
}

// The line rules are those of the UTF-16 test, applied to bytes. The code page decides the
// characters: byte 80 is the euro sign in 1252 but the control character U+0080 in 28591. In
// UTF-8, C3 must be followed by a continuation byte; before "(" it becomes one replacement
// character and the "(" is kept. After a null byte the rest of the line is passed over, so "cd"
// does not turn up in the next line.
TEST(StdioFileEx, ReadsEightBitLinesInTheCodePage) {
    TempFolder folder;
    struct Case { const char* name; std::string bytes; UINT codePage; Lines lines; };
    const Case cases[] = {
        {"crlf and lf", "ab\r\ncd\n", 1252, {u"ab", u"cd"}},
        {"last line without end", "ab\nx", 1252, {u"ab", u"x"}},
        {"cr only", "\r", 1252, {u""}},
        {"lone cr inside", "a\rb\n", 1252, {u"a\rb"}},
        {"two empty lines", "\n\r\n", 1252, {u"", u""}},
        {"windows-1252", "caf\xE9 \x80\n", 1252, {u"caf\u00E9 \u20AC"}},
        {"ansi", "caf\xE9\n", 0, {u"caf\u00E9"}},
        {"latin-1", "\x80\xE9\n", 28591, {u"\u0080\u00E9"}},
        {"utf-8", "caf\xC3\xA9\n", 65001, {u"caf\u00E9"}},
        {"bad utf-8", "a\xC3(\n", 65001, {u"a\uFFFD("}},
        {"empty file", "", 1252, {}},
        // The text of a line stops at a null byte, as a terminated string does.
        {"null inside", ("ab\0cd\nz"s), 1252, {u"ab", u"z"}},
    };
    for (const Case& c : cases) {
        const std::string path = folder.Join(c.name);
        writeFile(path, c.bytes);
        EXPECT_EQ(linesOf(path, c.codePage), c.lines) << c.name;
    }
}

// The middle line holds two null bytes and so converts to no characters. Reading it still succeeds
// and has to empty the caller's string. The same variable is used throughout so that a leftover
// "first" would be seen. False is returned only at the end of the file, which keeps an empty line
// from ending a read loop early.
TEST(StdioFileEx, ALineWithoutCharactersReadsEmptyNotAsTheLineBefore) {
    TempFolder folder;
    const std::string path = folder.Join("nulls.txt");
    writeFile(path, ("first\n\0\0\nlast\n"s));
    CStdioFileEx file;
    ASSERT_TRUE(file.Open(FromUtf8(path), kReadText));
    CString line;
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, CString(u"first"));
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, CString(u""));
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, CString(u"last"));
    EXPECT_FALSE(file.ReadString(line));
}

// One read gives at most 4095 bytes of a line, so 5000 letters come as 4095 and 905. A line end
// directly after a full piece belongs to it, or an empty line would follow. With 4094 letters, a
// CR or the first byte of a UTF-8 character takes the last place, and the rest is fetched to
// complete it. In 1252 the bytes C3 A9 are two characters, so they are split between two pieces.
TEST(StdioFileEx, LongEightBitLinesComeInPiecesWithoutSpuriousLinesOrCutCharacters) {
    TempFolder folder;
    const std::string a4094(4094, 'a'), a4095(4095, 'a'), a5000(5000, 'a');
    struct Case { const char* name; std::string bytes; UINT codePage; Lines lines; };
    const Case cases[] = {
        {"longer", a5000 + "\nz", 1252, {std::u16string(4095, u'a'), std::u16string(905, u'a'), u"z"}},
        {"exactly full with lf", a4095 + "\nz", 1252, {std::u16string(4095, u'a'), u"z"}},
        {"exactly full with crlf", a4095 + "\r\nz", 1252, {std::u16string(4095, u'a'), u"z"}},
        {"crlf across the end", a4094 + "\r\nz", 1252, {std::u16string(4094, u'a'), u"z"}},
        {"full at the end of the file", a4095, 1252, {std::u16string(4095, u'a')}},
        {"utf-8 character across the end", a4094 + "\xC3\xA9\n", 65001, {std::u16string(4094, u'a') + u"\u00E9"}},
        {"utf-8 cut off by the end of the file", a4094 + "\xE2\x82", 65001, {std::u16string(4094, u'a') + u"\uFFFD"}},
        {"single bytes are never joined", a4094 + "\xC3\xA9\n", 1252, {std::u16string(4094, u'a') + u"\u00C3", u"\u00A9"}},
    };
    for (const Case& c : cases) {
        const std::string path = folder.Join(c.name);
        writeFile(path, c.bytes);
        const Lines lines = linesOf(path, c.codePage);
        // The counts must match before the loop indexes both lists. Comparing line by line also
        // names the line that differs.
        ASSERT_EQ(lines.size(), c.lines.size()) << c.name;
        for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], c.lines[i]) << c.name << " line " << i;
    }
}

// Three writes, one of them empty, leave one mark before the first character. The CR and LF are
// written as given, with no CR added although the file is in text mode.
TEST(StdioFileEx, WritesUtf16WithTheMarkOnceAtTheStart) {
    TempFolder folder;
    const std::string path = folder.Join("out.txt");
    {
        CStdioFileEx file(FromUtf8(path), kCreateText | CSTDIOFILEEX_WRITE_UNICODE);
        file.WriteString(u"a\u00E9");
        file.WriteString(u"\r\n");
        file.WriteString(u"");
        // Closed before the bytes are compared, so that nothing still waits in a buffer.
        file.Close();
    }
    EXPECT_EQ(contentOf(path), ("\xFF\xFE" "a\0\xE9\0\r\0\n\0"s));
    // Reading the file back drops the mark, and the final line end adds no empty line.
    EXPECT_EQ(linesOf(path), (Lines{u"a\u00E9"}));

    // A long text crosses the block size of the writer.
    const std::u16string text(700, u'\u20AC');
    {
        CStdioFileEx file(FromUtf8(path), kCreateText | CSTDIOFILEEX_WRITE_UNICODE);
        file.WriteString(text.c_str());
        file.Close();
    }
    std::string expected("\xFF\xFE");
    // The mark and 700 units make 2 + 1400 = 1402 bytes, with no unit lost or doubled where blocks
    // meet. Neither byte of U+20AC is null, so appending it as a plain literal is enough.
    for (size_t i = 0; i < text.size(); ++i) expected += "\xAC\x20";
    EXPECT_EQ(contentOf(path), expected);
}

// A character outside the code page becomes "#", so it stays distinct from a "?" that was in the
// text. A letter followed by a combining accent is first joined to one character if there is one:
// e with U+0301 is E9, while x has no such form and gives "x#". A surrogate pair counts as one
// character and gives one "#", as does half a pair standing alone.
TEST(StdioFileEx, WritesEightBitTextInTheCodePage) {
    TempFolder folder;
    const std::string path = folder.Join("out.txt");
    struct Case { const char16_t* text; UINT codePage; std::string bytes; };
    const Case cases[] = {
        {u"caf\u00E9 \u20AC\r\n", 1252, "caf\xE9 \x80\r\n"},
        {u"\u0101", 1252, "#"},                      // not in the code page
        {u"?", 1252, "?"},
        {u"e\u0301", 1252, "\xE9"},                  // letter and accent become one letter
        {u"S\u030C", 1252, "\x8A"},
        {u"x\u0301", 1252, "x#"},                    // no such letter: both separately
        {u"\U0001F600", 1252, "#"},                  // a surrogate pair is one character
        {u"\xD800" "a", 1252, "#a"},
        {u"\u20AC", 28591, "#"},
        {u"\u00E9", 28591, "\xE9"},
        {u"caf\u00E9\u20AC", 65001, "caf\xC3\xA9\xE2\x82\xAC"},
        {u"", 1252, ""},
    };
    for (const Case& c : cases) {
        {
            CStdioFileEx file(FromUtf8(path), kCreateText);
            // Needed before WriteString, which would otherwise encode the text in the default code
            // page, 1252.
            file.SetCodePage(c.codePage);
            file.WriteString(c.text);
            file.Close();
        }
        EXPECT_EQ(contentOf(path), c.bytes) << Utf8Of(c.text);
    }
}

// The count is in characters, line ends included and the mark left out: the Unicode file has 8
// bytes, and (8 - 2) / 2 = 3. Without an open file it is 0.
TEST(StdioFileEx, CountsCharactersAndSkipsLines) {
    TempFolder folder;
    const std::string unicode = folder.Join("u.txt"), ansi = folder.Join("a.txt");
    writeFile(unicode, ("\xFF\xFE" "1\0\n\0" "2\0"s));
    writeFile(ansi, "1\n2\n3\n");

    CStdioFileEx file;
    EXPECT_EQ(file.GetCharCount(), 0u);
    ASSERT_TRUE(file.Open(FromUtf8(unicode), kReadText));
    EXPECT_EQ(file.GetCharCount(), 3u);
    CString line;
    // The second argument chooses where skipping begins: 0 goes from the start of the file, 1 from
    // the current position. Passing one line from the start leaves "2" as the next line.
    file.SkipLines(1, 0);
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, CString(u"2"));
    file.SkipLines(0, 0);   // back to the start, the mark skipped again
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, CString(u"1"));

    // The same object is opened on a second file, so the count and the way of reading must follow
    // the new content, which is 8-bit.
    ASSERT_TRUE(file.Open(FromUtf8(ansi), kReadText));
    EXPECT_EQ(file.GetCharCount(), 6u);
    // Two skips from the current position add up, passing "1" and "2".
    file.SkipLines(1, 1);
    file.SkipLines(1, 1);
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, CString(u"3"));
    file.SkipLines(5, 1);   // stops at the end
    EXPECT_FALSE(file.ReadString(line));
}

// The first argument is the number of arguments after the format, and more than ten are refused
// before anything is read. The refused call leaves i at 0 and the stream at its start, which is
// why the next scan still finds 12.
TEST(StdioFileEx, ScansTheStreamWithAtMostTenDestinations) {
    TempFolder folder;
    const std::string path = folder.Join("numbers.txt");
    writeFile(path, "12 3.5 word 7");
    CStdioFileEx file;
    ASSERT_TRUE(file.Open(FromUtf8(path), kReadText));
    int i = 0, j = 0;
    double d = 0;
    char16_t word[8] = {};
    EXPECT_EQ(file.FScanfS(11, u"%d", &i), 0);
    EXPECT_EQ(i, 0);
    // The count is 4 because %s takes two arguments, the buffer and its room in characters. The
    // result is 3, the number of fields converted.
    EXPECT_EQ(file.FScanfS(4, u"%d %lf %s", &i, &d, word, 8u), 3);
    EXPECT_EQ(i, 12);
    EXPECT_EQ(d, 3.5);
    EXPECT_EQ(std::u16string(word), u"word");
    // Goes on where the scan before it stopped, at the 7.
    EXPECT_EQ(file.FScanfS(1, u"%d", &j), 1);
    EXPECT_EQ(j, 7);
}

// Open reports a failure by its return value and fills the exception object it is given; the
// constructor has no return value and throws instead. Both give the same cause.
TEST(StdioFileEx, OpenFailuresAndTheClassRecord) {
    TempFolder folder;
    const CString missing = FromUtf8(folder.Join("missing.txt"));
    CStdioFileEx file;
    CFileException error;
    EXPECT_FALSE(file.Open(missing, kReadText, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);

    int cause = -1;
    try {
        CStdioFileEx thrown(missing, kReadText);
    } catch (CFileException* e) {
        cause = e->m_cause;
        // The exception is thrown as a pointer, so whoever catches it releases it through Delete.
        e->Delete();
    }
    EXPECT_EQ(cause, CFileException::fileNotFound);

    // The runtime class record gives the class its own name and links it to CFile, on which
    // IsKindOf depends.
    EXPECT_STREQ(file.GetRuntimeClass()->m_lpszClassName, "CStdioFileEx");
    EXPECT_TRUE(file.IsKindOf(RUNTIME_CLASS(CFile)));
}

// A refused code page raises CInvalidArgException and leaves the one set before in use, so the
// file object can still be used afterwards.
TEST(StdioFileEx, AnUnknownCodePageIsRefused) {
    CStdioFileEx file;
    EXPECT_EQ(file.GetCodePage(), 1252u);
    bool refused = false;
    try {
        file.SetCodePage(437);
    } catch (CInvalidArgException* e) {
        refused = true;
        e->Delete();
    }
    EXPECT_TRUE(refused);
    EXPECT_EQ(file.GetCodePage(), 1252u);
    EXPECT_EQ(CStdioFileEx::GetCurrentLocaleCodePage(), 1252u);
}

// Room counts the terminating null but the result does not: "abcd" needs room for 5 and returns 4.
// With too little room or an unknown code page the result is 0 and the target an empty text, not a
// shortened one. An empty source gives 0 as well, so 0 alone does not mean failure. Code page -1
// gives the same text here as 1252.
TEST(StdioFileEx, ConvertsBetweenCodePagesIntoBoundedBuffers) {
    struct ToWide { const char* source; int codePage; int room; int result; const char16_t* text; };
    const ToWide toWide[] = {
        {"caf\xE9", 1252, 16, 4, u"caf\u00E9"},
        {"caf\xE9", -1, 16, 4, u"caf\u00E9"},
        {"caf\xC3\xA9", 65001, 16, 4, u"caf\u00E9"},
        {"abcd", 1252, 5, 4, u"abcd"},
        {"abcd", 1252, 4, 0, u""},       // no room for the null
        {"abcd", 437, 16, 0, u""},       // unknown code page
        {"", 1252, 16, 0, u""},
    };
    for (const ToWide& c : toWide) {
        char16_t target[16];
        // Filled with 'x' so that a null missing from the result shows, as fresh memory might hold
        // one by chance.
        std::fill(std::begin(target), std::end(target), u'x');
        EXPECT_EQ(CStdioFileEx::GetUnicodeStringFromMultiByteString(c.source, target, c.room, c.codePage), c.result) << c.source;
        EXPECT_EQ(std::u16string(target), c.text) << c.source;
    }
    char16_t target[4];
    // A null source or a null target gives 0 and no conversion.
    EXPECT_EQ(CStdioFileEx::GetUnicodeStringFromMultiByteString(nullptr, target, 4, 1252), 0);
    EXPECT_EQ(CStdioFileEx::GetUnicodeStringFromMultiByteString("a", nullptr, 4, 1252), 0);

    // The required length includes the null, so it is one more than the result when there is room:
    // the text with é is 5 bytes in UTF-8 and needs 6. It does not depend on the room given, and
    // the row that fails with room 4 still reports 5, the size to ask for. An unknown code page
    // reports 0.
    struct ToBytes { const char16_t* source; int codePage; int room; int result; const char* bytes; int required; };
    const ToBytes toBytes[] = {
        {u"caf\u00E9\u20AC", 1252, 16, 5, "caf\xE9\x80", 6},
        {u"caf\u00E9", 65001, 16, 5, "caf\xC3\xA9", 6},
        {u"\u0101b", 1252, 16, 2, "#b", 3},
        {u"abcd", 1252, 4, 0, "", 5},    // no room for the null
        {u"abcd", 437, 16, 0, "", 0},
    };
    for (const ToBytes& c : toBytes) {
        char bytes[16];
        std::fill(std::begin(bytes), std::end(bytes), 'x');
        EXPECT_EQ(CStdioFileEx::GetMultiByteStringFromUnicodeString(c.source, bytes, c.room, c.codePage), c.result) << Utf8Of(c.source);
        EXPECT_EQ(std::string(bytes), c.bytes) << Utf8Of(c.source);
        EXPECT_EQ(CStdioFileEx::GetRequiredMultiByteLengthForUnicodeString(c.source, c.codePage), c.required) << Utf8Of(c.source);
    }
    char bytes[4];
    // With a room of 0 there is no place even for the null, so the result is 0.
    EXPECT_EQ(CStdioFileEx::GetMultiByteStringFromUnicodeString(u"a", bytes, 0, 1252), 0);
    EXPECT_EQ(CStdioFileEx::GetRequiredMultiByteLengthForUnicodeString(nullptr, 1252), 0);
}
