// ".prefs" files against bytes written by hand: a new file, records of the same keys
// collapsing to one at the end, loads, damaged files that the next load or save deletes,
// files that cannot be read and are left alone, and a save cut off before its rename.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/TextCodec.h"
#include "platform/registry/ReplacingFile.h"
#include "platform/testing/TempFolder.h"
#include "tools/foundation/CustomData.h"
#include "tools/foundation/tests/CustomDataTestSupport.h"

using bag_test::Bytes;
using bag_test::intOf;

namespace {

// A file that cannot be opened gives an empty vector, the same as an empty file, so tests that
// care about the difference also check that the path exists. The stream-buffer iterators take raw
// bytes and skip no whitespace.
std::vector<BYTE> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncation matters because a case may be written over a longer file. The stream closes on
// return, so the bytes are in the file before the code under test opens it.
void writeBytes(const std::string& path, const std::vector<BYTE>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A ".prefs" record {key A, key B, archive of a bag holding one ' INT' record}.
Bytes& intRecord(Bytes& file, UINT keyA, UINT keyB, UINT id, int value) {
    // One record takes 52 bytes: two keys of 4, a magic of 4, a length of 4 and 36 bytes of
    // archive. Those 36 are the 20-byte header on the next line plus one 16-byte entry.
    // Four-character codes are stored low byte first, which is why ' INT' is spelled "TNI " here.
    // The damage offsets further down depend on this layout.
    file.u32(keyA).u32(keyB).text("4SUC").u32(36);
    file.u16(1).u16(0).u32(1).u32(4).u32(0).u32(0);
    return file.u32(id).u32(4).text("TNI ").u32(static_cast<std::uint32_t>(value));
}

CCustomData intBag(UINT id, int value) {
    CCustomData bag;
    bag.SetInt(id, value);
    return bag;
}

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted before they are compared
    // with a list.
    std::sort(names.begin(), names.end());
    return names;
}

// GoogleTest builds a new fixture for each test, so no test sees the files of another. The members
// initialize in declaration order, and each one needs the one above it: `path` is made from
// `folder`, and `file` from `path`.
class PrefsFile : public ::testing::Test {
protected:
    testing_support::TempFolder folder;
    const std::string path = folder.Join("io.prefs");
    const CString file = FromUtf8(path);
};

}  // namespace

TEST_F(PrefsFile, SavingToAMissingFileCreatesItWithOneRecord) {
    // The answer of a save is the number of records the file holds afterwards, 1 for a new file
    // and 0 for a failure.
    EXPECT_EQ(intBag('DGXP', 5).SaveToPrefs(file, 'SETT', '1STL'), 1);
    Bytes expected;
    expected.u32(1);
    intRecord(expected, 'SETT', '1STL', 'DGXP', 5);
    EXPECT_EQ(readBytes(path), expected.vec());
    // The folder listing also shows that no temporary file stays behind after a successful save.
    EXPECT_EQ(filesIn(folder.Path()), std::vector<std::string>{"io.prefs"});
}

TEST_F(PrefsFile, RecordsOfTheSameKeysCollapseToOneAtTheEnd) {
    Bytes before;
    before.u32(3);
    intRecord(before, 'DLGP', 'NOTI', 'AAAA', 1);
    intRecord(before, '3DVW', 'PREF', 'BBBB', 2);
    intRecord(before, 'DLGP', 'NOTI', 'AAAA', 3);
    writeBytes(path, before.vec());

    // Both old DLGP/NOTI records go and one new record is appended, so the count becomes 3 - 2 + 1
    // = 2. The 3DVW record keeps its bytes and moves to the front.
    EXPECT_EQ(intBag('AAAA', 9).SaveToPrefs(file, 'DLGP', 'NOTI'), 2);
    Bytes after;
    after.u32(2);
    intRecord(after, '3DVW', 'PREF', 'BBBB', 2);
    intRecord(after, 'DLGP', 'NOTI', 'AAAA', 9);
    EXPECT_EQ(readBytes(path), after.vec());
}

TEST_F(PrefsFile, LoadFindsTheFirstRecordOfItsKeys) {
    Bytes bytes;
    bytes.u32(3);
    intRecord(bytes, 'DLGP', 'NOTI', 'AAAA', 1);
    intRecord(bytes, '3DVW', 'PREF', 'BBBB', 2);
    intRecord(bytes, 'DLGP', 'NOTI', 'AAAA', 3);
    writeBytes(path, bytes.vec());

    // The bag starts with an unrelated entry to show that a load replaces the content and does not
    // merge into it. A load that finds nothing empties the bag too, as the later checks show.
    CCustomData bag = intBag('KEEP', 7);
    EXPECT_EQ(bag.LoadFromPrefs(file, 'DLGP', 'NOTI'), 1);
    // The value 1 belongs to the first of the two matching records; the last one would have given
    // 3.
    EXPECT_EQ(intOf(bag, 'AAAA'), 1);
    EXPECT_FALSE(bag.HasData('KEEP'));
    EXPECT_EQ(bag.LoadFromPrefs(file, '3DVW', 'PREF'), 1);
    EXPECT_EQ(intOf(bag, 'BBBB'), 2);
    EXPECT_EQ(bag.LoadFromPrefs(file, 'ZNTR', 'BATC'), 0);
    EXPECT_FALSE(bag.HasData());
    EXPECT_EQ(readBytes(path), bytes.vec()) << "loading changes nothing";

    CCustomData none = intBag('KEEP', 7);
    EXPECT_EQ(none.LoadFromPrefs(FromUtf8(folder.Join("missing.prefs")), 'DLGP', 'NOTI'), 0);
    EXPECT_FALSE(none.HasData());
}

TEST_F(PrefsFile, DamagedFileIsDeletedByTheNextLoadOrSave) {
    Bytes good;
    good.u32(2);
    intRecord(good, 'DLGP', 'NOTI', 'AAAA', 1);
    intRecord(good, '3DVW', 'PREF', 'BBBB', 2);
    std::vector<std::pair<std::string, std::vector<BYTE>>> cases;
    // The whole file is 4 + 2 * 52 = 108 bytes, and each cut ends in another part of it: 0 is an
    // empty file, 2 is inside the count, 4 leaves a count without records, 10 is inside key B, 30
    // inside the first archive, 52 just before its value, 60 after key A of the second record, and
    // 107 one byte short of the end.
    for (size_t cut : {size_t(0), size_t(2), size_t(4), size_t(10), size_t(30), size_t(52), size_t(60), size_t(good.size() - 1)})
        cases.emplace_back("cut at " + std::to_string(cut), std::vector<BYTE>(good.vec().begin(), good.vec().begin() + cut));
    std::vector<BYTE> badMagic = good.vec();
    // Offset 12 is the first byte of the first record's magic: 4 bytes of count and 8 bytes of
    // keys come before it.
    badMagic[12] = 'X';
    cases.emplace_back("bad magic", badMagic);
    std::vector<BYTE> countTooLarge = good.vec();
    countTooLarge[0] = 3;
    cases.emplace_back("count beyond the records", countTooLarge);
    std::vector<BYTE> hugeCount = good.vec();
    // The count is stored low byte first, so this changes 2 into 0x7F000002, far more records than
    // 108 bytes could hold.
    hugeCount[3] = 0x7F;
    cases.emplace_back("count the file cannot hold", hugeCount);
    std::vector<BYTE> badBlob = good.vec();
    // Offset 24 skips the file's count, the keys, the magic with the length, and the two 16-bit
    // fields. The length still says 36, while nine entries of 16 bytes would need 164 with the
    // header.
    badBlob[4 + 8 + 8 + 4] = 9;   // the first blob's record count
    cases.emplace_back("blob header against its length", badBlob);

    for (const auto& [what, bytes] : cases) {
        writeBytes(path, bytes);
        CCustomData loaded;
        EXPECT_EQ(loaded.LoadFromPrefs(file, 'ZNTR', 'BATC'), 0) << what;   // keys of no record: read to the end
        EXPECT_FALSE(std::filesystem::exists(path)) << what << ": load";

        // The load has just deleted the file, so the damage is written again for the save.
        writeBytes(path, bytes);
        // A save that meets a damaged file deletes it and stores nothing, not even its own record.
        // Only the save after that creates a file, as the end of the test shows.
        EXPECT_EQ(intBag('CCCC', 3).SaveToPrefs(file, 'ZNMX', 'ZNMX'), 0) << what;
        EXPECT_FALSE(std::filesystem::exists(path)) << what << ": save";
        EXPECT_EQ(filesIn(folder.Path()), std::vector<std::string>{}) << what << ": nothing left behind";
    }
    // The next save starts a new file.
    EXPECT_EQ(intBag('CCCC', 3).SaveToPrefs(file, 'ZNMX', 'ZNMX'), 1);
}

TEST_F(PrefsFile, FileInTheWayOfAFolderIsLeftAlone) {
    // A folder where the file should be fails to read for every user, the superuser too.
    std::filesystem::create_directory(path);
    CCustomData bag;
    EXPECT_EQ(bag.LoadFromPrefs(file, 'DLGP', 'NOTI'), 0);
    // Zero here means "could not read", not "damaged". The folder is empty, so a plain remove()
    // would succeed on it; that it survives shows that no deletion was tried.
    EXPECT_EQ(intBag('AAAA', 1).SaveToPrefs(file, 'DLGP', 'NOTI'), 0);
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_EQ(filesIn(folder.Path()), std::vector<std::string>{"io.prefs"});
}

TEST_F(PrefsFile, FileThatFailsWhileBeingReadIsLeftAlone) {
    // Reading this process's memory at offset 0 fails with an input/output error, also
    // for the superuser: a file that opens but cannot be read.
    const int probe = ::open("/proc/self/mem", O_RDONLY);
    if (probe < 0) GTEST_SKIP() << "/proc/self/mem cannot be opened here, so no read error can be provoked";
    char byte;
    // The order of the operands matters: errno means something only after read() has failed.
    const bool fails = ::read(probe, &byte, 1) < 0 && errno == EIO;
    ::close(probe);
    if (!fails) GTEST_SKIP() << "reading /proc/self/mem at 0 does not fail here";
    ASSERT_EQ(::symlink("/proc/self/mem", path.c_str()), 0);

    CCustomData bag;
    EXPECT_EQ(bag.LoadFromPrefs(file, 'DLGP', 'NOTI'), 0);
    EXPECT_EQ(intBag('AAAA', 1).SaveToPrefs(file, 'DLGP', 'NOTI'), 0);
    struct stat info;
    // lstat looks at the link itself. Deleting the path would remove the link and leave its
    // target, so a plain stat could not answer the question here.
    ASSERT_EQ(::lstat(path.c_str(), &info), 0) << "the file was deleted";
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(filesIn(folder.Path()), std::vector<std::string>{"io.prefs"});
}

TEST_F(PrefsFile, FileWithoutReadPermissionIsLeftAlone) {
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser reads files without permission; the folder and read-error tests cover this";
    Bytes bytes;
    bytes.u32(1);
    intRecord(bytes, 'DLGP', 'NOTI', 'AAAA', 1);
    writeBytes(path, bytes.vec());
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    CCustomData bag;
    EXPECT_EQ(bag.LoadFromPrefs(file, 'DLGP', 'NOTI'), 0);
    EXPECT_EQ(intBag('BBBB', 2).SaveToPrefs(file, '3DVW', 'PREF'), 0);
    ::chmod(path.c_str(), 0600);
    // The mode has to be restored first, since without read permission readBytes would return an
    // empty vector.
    EXPECT_EQ(readBytes(path), bytes.vec());
    EXPECT_EQ(filesIn(folder.Path()), std::vector<std::string>{"io.prefs"});
}

TEST_F(PrefsFile, SaveCutOffBeforeItsRenameLeavesTheOldFile) {
    Bytes before;
    before.u32(1);
    intRecord(before, 'DLGP', 'NOTI', 'AAAA', 1);
    writeBytes(path, before.vec());

    // The child works on a copy of this process's memory, so the hook it installs does not exist
    // in the parent, whose own save below runs through to its rename.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The process dies once the new file is complete, before it replaces the old one.
        CReplacingFile::SetBeforeReplaceHook([](const CString&, const CString&) { _exit(7); });
        intBag('BBBB', 2).SaveToPrefs(FromUtf8(path), '3DVW', 'PREF');
        // Reached only when the hook never ran; the parent tells this 0 from the hook's 7. _exit
        // also skips destructors, so the child does not tear down its copy of the fixture.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 7) << "the save did not reach its rename";

    EXPECT_EQ(readBytes(path), before.vec());
    Bytes written;
    written.u32(2);
    intRecord(written, 'DLGP', 'NOTI', 'AAAA', 1);
    intRecord(written, '3DVW', 'PREF', 'BBBB', 2);
    EXPECT_EQ(readBytes(path + ".tmp"), written.vec()) << "the new file was complete";

    // The next save takes the next temporary name and leaves the stale one alone.
    EXPECT_EQ(intBag('BBBB', 3).SaveToPrefs(file, '3DVW', 'PREF'), 2);
    CCustomData bag;
    EXPECT_EQ(bag.LoadFromPrefs(file, '3DVW', 'PREF'), 1);
    EXPECT_EQ(intOf(bag, 'BBBB'), 3);
    EXPECT_EQ(filesIn(folder.Path()), (std::vector<std::string>{"io.prefs", "io.prefs.tmp"}));
}

TEST_F(PrefsFile, TemporaryNameThatIsALinkIsNotFollowed) {
    const std::string victim = folder.Join("victim");
    writeBytes(victim, {'k', 'e', 'e', 'p'});
    // The link sits on the first temporary name a save would use. Opening it for writing in the
    // ordinary way would truncate the victim through the link.
    ASSERT_EQ(::symlink(victim.c_str(), (path + ".tmp").c_str()), 0);
    EXPECT_EQ(intBag('AAAA', 1).SaveToPrefs(file, 'DLGP', 'NOTI'), 1);
    EXPECT_EQ(readBytes(victim), (std::vector<BYTE>{'k', 'e', 'e', 'p'}));
    CCustomData bag;
    EXPECT_EQ(bag.LoadFromPrefs(file, 'DLGP', 'NOTI'), 1);
    EXPECT_EQ(intOf(bag, 'AAAA'), 1);
}
