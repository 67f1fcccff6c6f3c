// Disk files (open flags, errors, sharing, paths, rename and remove), memory files (growth,
// attached buffers, holes) and stdio files (8-bit lines without newline translation).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/Exceptions.h"
#include "platform/core/File.h"
#include "platform/core/MemFile.h"
#include "platform/core/StdioFile.h"
#include "platform/core/TextCodec.h"
#include "platform/core/tests/TextPrinting.h"
#include "platform/testing/ExceptionCause.h"
#include "platform/testing/FileContents.h"
#include "platform/testing/TempFolder.h"

namespace {

using testing_support::TempFolder;

using testing_support::contentOf;
using testing_support::fileCause;
using testing_support::writeFile;

// The temporary folder gives its paths as UTF-8 bytes while the file classes take CString, so
// paths pass through here on their way in.
CString wide(const std::string& utf8) {
    return FromUtf8(utf8);
}

// ---------------------------------------------------------------- CFile

TEST(DiskFile, WritesReadsSeeksAndMeasures) {
    TempFolder folder;
    const CString path = wide(folder.Join("data.bin"));
    {
        CFile file(path, CFile::modeCreate | CFile::modeReadWrite);
        file.Write("hello world", 11);
        EXPECT_EQ(file.GetLength(), 11u);
        EXPECT_EQ(file.GetPosition(), 11u);
        // The end is at 11, so five back is 6, where "world" begins.
        EXPECT_EQ(file.Seek(-5, CFile::end), 6u);
        // The zero fill terminates the five bytes read below, which lets them be compared as a C
        // string.
        char part[8] = {};
        // Asking for more than is left gives a short count, here 5 of 8. At the end of the file
        // the count is 0 and nothing is thrown, so callers must look at the count.
        EXPECT_EQ(file.Read(part, 8), 5u);
        EXPECT_STREQ(part, "world");
        EXPECT_EQ(file.Read(part, 8), 0u);
        EXPECT_EQ(file.Seek(2, CFile::begin), 2u);
        EXPECT_EQ(file.Seek(1, CFile::current), 3u);
        // This cuts the file to its first four bytes, "hell", which is what the final check finds
        // on disk.
        file.SetLength(4);
        EXPECT_EQ(file.GetLength(), 4u);
        // A target before the start of the file is refused with an exception and not moved to 0.
        EXPECT_EQ(fileCause([&] { file.Seek(-1, CFile::begin); }), CFileException::badSeek);
        file.Close();
        // After Close there is no handle left, and using the object reports invalidFile.
        EXPECT_EQ(fileCause([&] { file.Read(part, 1); }), CFileException::invalidFile);
    }
    EXPECT_EQ(contentOf(folder.Join("data.bin")), "hell");
}

TEST(DiskFile, CreateTruncatesUnlessToldNotTo) {
    TempFolder folder;
    const std::string path = folder.Join("keep.txt");
    writeFile(path, "old content");
    {
        CFile file(wide(path), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite);
        EXPECT_EQ(file.GetLength(), 11u);
        // Writing starts at position 0 and replaces three bytes. The other eight stay, so the
        // length remains 11.
        file.Write("OLD", 3);
    }
    // The block above has ended, so the destructor has closed the file before its content is read
    // here.
    EXPECT_EQ(contentOf(path), "OLD content");
    { CFile file(wide(path), CFile::modeCreate | CFile::modeWrite); }
    EXPECT_EQ(contentOf(path), "");
}

TEST(DiskFile, FailedOpensReportCauseErrorAndName) {
    TempFolder folder;
    writeFile(folder.Join("plain"), "x");
    struct Case { std::string path; UINT flags; int cause; };
    // The file "plain" cannot serve as a folder, which makes the path below it a bad path. The
    // system itself would open a folder for reading, so that refusal has to come from the file
    // class. An empty name counts as not found.
    const Case cases[] = {
        {folder.Join("missing.txt"), CFile::modeRead, CFileException::fileNotFound},
        {folder.Join("nofolder/new.txt"), CFile::modeCreate | CFile::modeWrite, CFileException::fileNotFound},
        {folder.Join("plain/below.txt"), CFile::modeRead, CFileException::badPath},
        {folder.Path(), CFile::modeRead, CFileException::accessDenied},
        {"", CFile::modeRead, CFileException::fileNotFound},
    };
    for (const Case& c : cases) {
        CFile file;
        CFileException error;
        // Given an error object, Open fills it and answers FALSE instead of throwing. The name it
        // records is the one that was asked for, even an empty one.
        EXPECT_FALSE(file.Open(wide(c.path), c.flags, &error)) << c.path;
        EXPECT_EQ(error.m_cause, c.cause) << c.path;
        EXPECT_GT(error.m_lOsError, 0) << c.path;
        EXPECT_EQ(error.m_strFileName, wide(c.path));
        // A failed Open leaves the handle at its null value, so the object does not look open.
        EXPECT_EQ(file.m_hFile, CFile::hFileNull);
    }
    // The constructor has no way to return a failure, so it throws the same cause that Open would
    // report.
    EXPECT_EQ(fileCause([&] { CFile file(wide(folder.Join("missing.txt")), CFile::modeRead); }),
              CFileException::fileNotFound);
}

TEST(DiskFile, SharingModesKeepConflictingOpensOut) {
    TempFolder folder;
    const std::string path = folder.Join("shared.txt");
    writeFile(path, "content");
    struct Case { UINT first; UINT second; bool secondOpens; };
    // The check works in both directions: in the second row the first opener allows everything,
    // but the newcomer wants the file alone and is refused. Two readers that each deny only
    // writing get along, and so do openers that deny nothing.
    const Case cases[] = {
        {CFile::modeWrite | CFile::shareExclusive, CFile::modeRead | CFile::shareDenyNone, false},
        {CFile::modeRead | CFile::shareDenyNone, CFile::modeWrite | CFile::shareExclusive, false},
        {CFile::modeRead, CFile::modeRead | CFile::shareDenyWrite, false},   // compatibility is exclusive
        {CFile::modeRead | CFile::shareDenyRead, CFile::modeRead | CFile::shareDenyNone, false},
        {CFile::modeRead | CFile::shareDenyWrite, CFile::modeRead | CFile::shareDenyWrite, true},
        {CFile::modeReadWrite | CFile::shareDenyNone, CFile::modeWrite | CFile::shareDenyNone, true},
    };
    // Both files are closed by their destructors at the end of each round, so no claim on the file
    // carries over into the next row.
    for (const Case& c : cases) {
        CFile first(wide(path), c.first);
        CFile second;
        CFileException error;
        EXPECT_EQ(second.Open(wide(path), c.second, &error) != 0, c.secondOpens) << c.first << " then " << c.second;
        if (!c.secondOpens) {
            EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
        }
    }
    // A refused create leaves the file as it was; once the holder closes, it opens.
    CFile holder(wide(path), CFile::modeRead | CFile::shareDenyWrite);
    CFile creator;
    // Create would empty the file, so the sharing check has to come before the truncation.
    // Otherwise an Open that answers FALSE would already have destroyed the content the holder is
    // reading.
    EXPECT_FALSE(creator.Open(wide(path), CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive));
    EXPECT_EQ(contentOf(path), "content");
    holder.Close();
    EXPECT_TRUE(creator.Open(wide(path), CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive));
}

TEST(DiskFile, PathsAreKeptAbsoluteAndSplitIntoNameAndTitle) {
    TempFolder folder;
    ::mkdir(folder.Join("sub").c_str(), 0700);
    const std::string name = "R\xC3\xA9sum\xC3\xA9.tar.gz";   // "Résumé.tar.gz" in UTF-8
    CFile file(wide(folder.Join("sub/../" + name)), CFile::modeCreate | CFile::modeWrite);
    EXPECT_EQ(file.GetFilePath(), wide(folder.Join(name)));
    EXPECT_EQ(file.GetFileName(), CString(u"R\u00E9sum\u00E9.tar.gz"));
    // The title loses only the last extension, so ".tar" stays.
    EXPECT_EQ(file.GetFileTitle(), CString(u"R\u00E9sum\u00E9.tar"));
    // The name reached the file system as UTF-8.
    struct stat info;
    EXPECT_EQ(::stat(folder.Join(name).c_str(), &info), 0);

    char* here = ::getcwd(nullptr, 0);
    // A relative name is resolved against the current folder, so the process moves into the
    // temporary folder for the next open.
    ASSERT_EQ(::chdir(folder.Path().c_str()), 0);
    CFile relative(u"./sub/../local.txt", CFile::modeCreate | CFile::modeWrite);
    // The stored path is absolute, with "./" and "sub/.." already worked out, so it does not
    // depend on where the process goes later.
    EXPECT_EQ(relative.GetFilePath(), wide(folder.Join("local.txt")));
    EXPECT_EQ(::chdir(here), 0);
    std::free(here);
}

TEST(DiskFile, RenameNeverReplacesAndRemoveTakesOnlyFiles) {
    TempFolder folder;
    writeFile(folder.Join("a"), "A");
    writeFile(folder.Join("b"), "B");
    // The system's plain rename would silently replace b. Here an existing target is refused, and
    // both files stay: b still holds "B", and a can be renamed in the next step.
    EXPECT_EQ(fileCause([&] { CFile::Rename(wide(folder.Join("a")), wide(folder.Join("b"))); }), CFileException::accessDenied);
    EXPECT_EQ(contentOf(folder.Join("b")), "B");
    // A result of -1 from fileCause means that no file exception came, so the rename went through.
    EXPECT_EQ(fileCause([&] { CFile::Rename(wide(folder.Join("a")), wide(folder.Join("c"))); }), -1);
    EXPECT_EQ(contentOf(folder.Join("c")), "A");
    // By now a has become c, so the old name is not found.
    EXPECT_EQ(fileCause([&] { CFile::Rename(wide(folder.Join("a")), wide(folder.Join("d"))); }), CFileException::fileNotFound);

    EXPECT_EQ(fileCause([&] { CFile::Remove(wide(folder.Join("c"))); }), -1);
    // Removing the same file twice is an error the second time, not a silent success.
    EXPECT_EQ(fileCause([&] { CFile::Remove(wide(folder.Join("c"))); }), CFileException::fileNotFound);
    ::mkdir(folder.Join("dir").c_str(), 0700);
    EXPECT_EQ(fileCause([&] { CFile::Remove(wide(folder.Join("dir"))); }), CFileException::accessDenied);
}

TEST(DiskFile, StatusGivesSizeTimesAttributesAndTheFullName) {
    TempFolder folder;
    ::mkdir(folder.Join("sub").c_str(), 0700);
    const std::string path = folder.Join(".config");
    writeFile(path, "12345");
    // Access time comes first and write time second. They differ so that a mix-up of the two would
    // show.
    const struct timespec times[2] = {{1000000000, 0}, {1234567890, 0}};
    // The times are set after the content is written, since writing would stamp the file with the
    // present time.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    ::chmod(path.c_str(), 0444);

    CFileStatus status{};
    ASSERT_TRUE(CFile::GetStatus(wide(folder.Join("sub/../.config")), status));
    EXPECT_EQ(status.m_size, 5u);
    EXPECT_EQ(status.m_mtime.GetTime(), 1234567890);
    EXPECT_EQ(status.m_atime.GetTime(), 1000000000);
    // The comparison is exact: missing write permission gives readOnly, the leading dot gives
    // hidden, and no further bit may be set.
    EXPECT_EQ(status.m_attribute, CFile::readOnly | CFile::hidden);
    EXPECT_EQ(CString(status.m_szFullName), wide(path));

    CFile file(wide(path), CFile::modeRead);
    // For an open file the status comes from the object, and the full name is the path kept since
    // the opening.
    CFileStatus open{};
    ASSERT_TRUE(file.GetStatus(open));
    EXPECT_EQ(open.m_size, 5u);
    EXPECT_EQ(CString(open.m_szFullName), wide(path));

    ASSERT_TRUE(CFile::GetStatus(wide(folder.Path()), status));
    // Only the folder bit is tested, because the other bits depend on the name and permissions of
    // the temporary folder.
    EXPECT_EQ(status.m_attribute & CFile::directory, CFile::directory);
    EXPECT_FALSE(CFile::GetStatus(wide(folder.Join("missing")), status));
    // A name of 300 characters is longer than the 255 that file systems usually take. The answer
    // is FALSE, as for a file that does not exist, and nothing is thrown.
    EXPECT_FALSE(CFile::GetStatus(wide(folder.Join(std::string(300, 'n'))), status));
}

// ---------------------------------------------------------------- CMemFile

// Shows the block size and counts the allocator calls a derived memory file sees.
class CountingMemFile : public CMemFile {
public:
    using CMemFile::CMemFile;
    // Closing has to happen here, while the object is still a CountingMemFile. In the base
    // destructor a virtual call no longer reaches this class, so Free would run without being
    // counted.
    ~CountingMemFile() override { Close(); }
    SIZE_T BufferSize() const { return m_nBufferSize; }
    int allocs = 0;
    int frees = 0;

protected:
    // The override only counts and passes the request on, so blocks still come from the base class
    // and can go back to its Free.
    BYTE* Alloc(SIZE_T bytes) override {
        ++allocs;
        return CMemFile::Alloc(bytes);
    }
    void Free(BYTE* block) override {
        ++frees;
        CMemFile::Free(block);
    }
};

TEST(MemoryFile, GrowsInStepsOfTheGrowBytes) {
    CountingMemFile file(1024);
    struct Step { UINT write; SIZE_T buffer; };
    // The buffer is rounded up to a multiple of 1024. The totals are 1, 1024, 1025 and 6025 bytes:
    // the second fits exactly, the third needs 2048, and the last needs six steps, 6144.
    const Step steps[] = {{1, 1024}, {1023, 1024}, {1, 2048}, {5000, 6144}};
    const BYTE data[5000] = {};
    for (const Step& s : steps) {
        file.Write(data, s.write);
        EXPECT_EQ(file.BufferSize(), s.buffer) << s.write;
    }
    EXPECT_EQ(file.GetLength(), 6025u);
    // Only the first block comes from Alloc. The two later enlargements take another route, so
    // counting Alloc calls does not count growth.
    EXPECT_EQ(file.allocs, 1);
    file.Close();
    // The count is read after an explicit Close. The destructor closes once more, which a closed
    // file has to tolerate.
    EXPECT_EQ(file.frees, 1);
}

TEST(MemoryFile, HolesReadAsZerosAndPositionsBehaveAsOnDisk) {
    CMemFile file;
    file.Write("ab", 2);
    // Seeking past the end is allowed: 2 plus 3 gives 5, and the bytes at 2, 3 and 4 become a hole
    // once something is written behind it.
    EXPECT_EQ(file.Seek(3, CFile::current), 5u);
    file.Write("c", 1);
    // The "c" at position 5 made the length 6. Going to 8 adds two more bytes, which must read as
    // zeros too.
    file.SetLength(8);
    file.SeekToBegin();
    char all[10];
    ASSERT_EQ(file.Read(all, 10), 8u);
    // The explicit length is needed because a string built from the literal alone would stop at
    // the first zero.
    EXPECT_EQ(std::string(all, 8), std::string("ab\0\0\0c\0\0", 8));
    EXPECT_EQ(file.Read(all, 10), 0u);
    // The position was 8 and cannot stay behind the new end, so it is pulled back to 1.
    file.SetLength(1);
    EXPECT_EQ(file.GetPosition(), 1u);
    // Going from 1 back by 2 would give -1. The seek fails and leaves the position where it was.
    EXPECT_EQ(fileCause([&] { file.Seek(-2, CFile::current); }), CFileException::badSeek);
    EXPECT_EQ(file.GetPosition(), 1u);
}

TEST(MemoryFile, AnAttachedBufferIsTheCallersAndGrowsOnlyWhenAllowed) {
    BYTE fixed[4] = {1, 2, 3, 4};
    {
        // Without grow bytes the buffer counts as existing content, so the file starts with length
        // 4 and position 0.
        CMemFile file(fixed, 4);
        EXPECT_EQ(file.GetLength(), 4u);
        BYTE first = 0;
        file.Read(&first, 1);
        EXPECT_EQ(first, 1);
        // The read above moved the position to 1, so this byte goes straight into the caller's
        // second cell, with no copy in between.
        file.Write("\x09", 1);
        EXPECT_EQ(fixed[1], 9);
        file.SeekToEnd();
        bool refused = false;
        try {
            // A fifth byte would need growth, which a fixed buffer does not permit. The write
            // throws a memory exception instead of running over the end of the array.
            file.Write("x", 1);
        } catch (CMemoryException* e) {
            refused = true;
            e->Delete();
        }
        EXPECT_TRUE(refused);
    }
    EXPECT_EQ(fixed[3], 4);   // still the caller's, untouched by the destructor

    // With grow bytes the buffer is room to write into, from an empty file.
    auto* room = static_cast<BYTE*>(std::malloc(4));
    CMemFile file;
    file.Attach(room, 4, 16);
    EXPECT_EQ(file.GetLength(), 0u);
    // Eight bytes do not fit into the four attached, so the block has to grow here.
    file.Write("abcdefgh", 8);
    EXPECT_EQ(file.GetLength(), 8u);
    // Detach gives the block to the caller and leaves the file empty. The caller frees it, and the
    // file's destructor has nothing left to release.
    BYTE* block = file.Detach();
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 8), "abcdefgh");
    EXPECT_EQ(file.GetLength(), 0u);
    std::free(block);
}

// ---------------------------------------------------------------- CStdioFile

TEST(StdioFile, LinesEndAtTheNewlineAndKeepACarriageReturn) {
    TempFolder folder;
    const std::string path = folder.Join("lines.txt");
    // Windows-1252 bytes; the file ends without a newline.
    const char bytes[] = "first\r\n\nsecond \x80\n\x81x\0y\nlast";
    // The array size less one leaves out the closing zero but keeps the zero inside the fourth
    // line, which a plain C string would lose.
    writeFile(path, std::string(bytes, sizeof bytes - 1));
    CStdioFile file(wide(path), CFile::modeRead | CFile::typeText);
    // An empty line is a real result and differs from the end of the file. Byte 0x80 becomes the
    // euro sign, while 0x81, which has no character in Windows-1252, becomes U+0081. The zero
    // inside a line does not end it, so that row needs its length of 4.
    const CString expected[] = {CString(u"first\r"), CString(u""), CString(u"second \u20AC"),
                                CString(std::u16string(u"\u0081x\0y", 4)), CString(u"last")};
    CString line;
    for (const CString& e : expected) {
        ASSERT_TRUE(file.ReadString(line));
        EXPECT_EQ(line, e);
    }
    // The variable line still held "last", so finding it empty shows that the failing call clears
    // it.
    EXPECT_FALSE(file.ReadString(line));
    EXPECT_TRUE(line.IsEmpty());
}

TEST(StdioFile, BufferedReadsComeInPiecesWithTheirNewline) {
    TempFolder folder;
    const std::string path = folder.Join("pieces.txt");
    writeFile(path, "abcdef\nz");
    CStdioFile file(wide(path), CFile::modeRead);
    // Five cells hold four characters and the terminator. The first line "abcdef" therefore
    // arrives as "abcd" and then "ef" with its newline.
    char16_t buffer[5];
    const char16_t* expected[] = {u"abcd", u"ef\n", u"z"};
    for (const char16_t* e : expected) {
        // Unlike the CString form, this one keeps the newline. That is how a caller can tell a
        // finished line from a piece of a longer one.
        ASSERT_NE(file.ReadString(buffer, 5), nullptr);
        EXPECT_EQ(CString(buffer), CString(e));
    }
    // The end of the file is reported as a null pointer, not as an empty string.
    EXPECT_EQ(file.ReadString(buffer, 5), nullptr);
}

TEST(StdioFile, WritesTextAsItIsInWindows1252) {
    TempFolder folder;
    const std::string path = folder.Join("out.txt");
    {
        CStdioFile file(wide(path), CFile::modeCreate | CFile::modeWrite | CFile::typeText);
        // Each character becomes one byte, so this line takes 8 bytes and the next one 2. That
        // gives the length of 10 checked below.
        file.WriteString(u"caf\u00E9 \u20AC\r\n");
        // This character does not exist in Windows-1252 and is written as a question mark.
        file.WriteString(u"\u4E2D\n");
        EXPECT_EQ(file.GetLength(), 10u);   // counts what is still buffered
        file.Close();
    }
    // Even with typeText the single newline stays single; no carriage return is put before it.
    EXPECT_EQ(contentOf(path), "caf\xE9 \x80\r\n?\n");
}

TEST(StdioFile, WritingWithoutCreateAppendsAndDirectionsMayAlternate) {
    TempFolder folder;
    const std::string path = folder.Join("log.txt");
    writeFile(path, "one\n");
    {
        CStdioFile file(wide(path), CFile::modeWrite);
        // Without modeCreate a write-only file appends, and seeking to the start does not change
        // that: the text still lands behind "one".
        file.SeekToBegin();
        file.WriteString(u"two\n");
    }
    EXPECT_EQ(contentOf(path), "one\ntwo\n");

    CStdioFile file(wide(path), CFile::modeReadWrite);
    CString line;
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, CString(u"one"));
    // C streams need a repositioning or flush between reading and writing, and the caller does
    // neither here, so the class has to see to it. The write must land at 4, right after the line
    // just read, although the stream may have read further ahead. It overwrites "two" instead of
    // appending.
    file.WriteString(u"TWO\n");
    file.SeekToBegin();
    ASSERT_TRUE(file.ReadString(line));
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, CString(u"TWO"));
    // Closing writes out what the stream still buffers, so it must precede the look at the disk.
    file.Close();
    EXPECT_EQ(contentOf(path), "one\nTWO\n");
}

TEST(StdioFile, OpenFailuresAreReportedAsForDiskFiles) {
    TempFolder folder;
    CStdioFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(wide(folder.Join("none.txt")), CFile::modeRead | CFile::typeText, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    EXPECT_EQ(file.m_pStream, nullptr);
    // After the failed Open there is no stream. Reading reports invalidFile just as a closed disk
    // file does.
    EXPECT_EQ(fileCause([&] { CString line; file.ReadString(line); }), CFileException::invalidFile);
}

}  // namespace
