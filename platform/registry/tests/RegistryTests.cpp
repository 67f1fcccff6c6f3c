// The registry: values of every type kept exactly through the hive file, the file's text
// against text written by hand, short buffers, keys and handles, access rights, the
// machine-wide defaults, damaged and unreadable hive files, and writers in two processes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/TextCodec.h"
#include "platform/registry/Registry.h"
#include "platform/registry/tests/SettingsScope.h"
#include "platform/testing/FileContents.h"

using testing_support::contentOf;
using registry_test::SettingsScope;
using testing_support::writeFile;

namespace {

// Drives the registry calls and checks their return codes, the bytes they read back and the text
// of the hive file they leave behind. A SettingsScope is set up before the first registry call of
// each test, so the keys land in a fresh temporary folder. The helpers wrap create, set, query and
// enumerate; a failed create or set is a non-fatal expectation, so the test runs on. Tests of the
// file itself go round the calls: they write or read the hive directly and expect the next call to
// notice the change.
const char* const kUserHive = "HKEY_CURRENT_USER";

// Splits each UTF-16 unit low byte first, as the hive's hex data has it: the euro sign, 0x20AC,
// becomes AC 20. No terminator is added, so a caller that wants one puts it in the view or uses
// textBytes.
std::vector<BYTE> bytesOf(std::u16string_view units) {
    std::vector<BYTE> bytes;
    for (char16_t unit : units) {
        bytes.push_back(BYTE(unit & 0xFF));
        bytes.push_back(BYTE(unit >> 8));
    }
    return bytes;
}

// A text value as RegSetValueExW callers store it: the units and their terminator.
std::vector<BYTE> textBytes(std::u16string_view text) {
    std::u16string units(text);
    units.push_back(0);
    return bytesOf(units);
}

// A null path gives a handle to the root itself. If the call fails without setting key, the test
// runs on with a null handle. The caller owns the result and has to close it.
HKEY createKey(HKEY root, const char16_t* path, REGSAM access = KEY_ALL_ACCESS) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, access, nullptr, &key, nullptr), ERROR_SUCCESS) << Utf8Of(path);
    return key;
}

// The size passed on is a byte count, which for text includes the terminator from textBytes.
// Nothing is fitted to the type, so a test can store two bytes as REG_DWORD or a text without its
// null.
void setValue(HKEY key, const char16_t* name, DWORD type, const std::vector<BYTE>& data) {
    EXPECT_EQ(RegSetValueExW(key, name, 0, type, data.data(), DWORD(data.size())), ERROR_SUCCESS) << Utf8Of(name);
}

// Type and bytes of a value, read the way callers do: the size first, then the bytes.
bool queryValue(HKEY key, const char16_t* name, DWORD& type, std::vector<BYTE>& data) {
    // The first call fills size, the second takes it as the room in the buffer and answers the
    // bytes copied. For a value without bytes data.data() may be null, which makes the second call
    // one more size query; it still has to succeed with size 0.
    DWORD size = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
    data.assign(size, 0);
    return RegQueryValueExW(key, name, nullptr, &type, data.data(), &size) == ERROR_SUCCESS && size == data.size();
}

// Walks the indexes until a call fails, so the end of the list and an error look the same to the
// caller.
std::vector<std::u16string> subKeyNames(HKEY key) {
    std::vector<std::u16string> names;
    for (DWORD index = 0;; ++index) {
        char16_t name[256];
        // Goes in as room for 255 units and a null and comes back as the length of the name
        // without it, so it has to be set again for every index.
        DWORD length = 256;
        if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.emplace_back(name, length);
    }
    return names;
}

// The same walk over values; the null type and data pointers ask for names alone. The unnamed
// default value shows up as an empty name.
std::vector<std::u16string> valueNames(HKEY key) {
    std::vector<std::u16string> names;
    for (DWORD index = 0;; ++index) {
        char16_t name[256];
        DWORD length = 256;
        if (RegEnumValueW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.emplace_back(name, length);
    }
    return names;
}

}  // namespace

// --- values through the file ---------------------------------------------------------------

TEST(RegistryValues, EveryTypeComesBackExactlyFromTheFile) {
    struct Case {
        const char16_t* name;
        DWORD type;
        std::vector<BYTE> data;
    };
    // 0xD800 without its partner has no valid UTF-8 form, yet the hive file has to carry it. The
    // trailing 0 lets the array serve as a name and as a text: textBytes stops there and adds its
    // own, giving 4 units or 8 bytes.
    const char16_t lone[] = {u'a', char16_t(0xD800), u'b', 0};
    // Several cases hold data that does not fit its type: REG_SZ without a null, with an odd
    // number of bytes or with a null inside, and REG_DWORD with two bytes. Literals with inner
    // nulls pass their length, since they would otherwise end at the first one: "one", null,
    // "two", null, null makes 9 units.
    const Case cases[] = {
        {u"Text", REG_SZ, textBytes(u"C:\\Program Files\\\"quoted\" é €")},
        {u"Empty text", REG_SZ, textBytes(u"")},
        {u"Unterminated", REG_SZ, bytesOf(u"abc")},
        {u"Odd bytes", REG_SZ, {0x41, 0x00, 0x42}},
        {u"Inner null", REG_SZ, bytesOf(std::u16string(u"a\0b\0", 4))},
        {u"Expand", REG_EXPAND_SZ, textBytes(u"%HOME%/x")},
        {u"Binary", REG_BINARY, {0x00, 0xFF, 0x10, 0x0A, 0x0D}},
        {u"No bytes", REG_BINARY, {}},
        {u"Number", REG_DWORD, {0x2A, 0x00, 0x00, 0x80}},
        {u"Short number", REG_DWORD, {0x01, 0x02}},
        {u"Big endian", REG_DWORD_BIG_ENDIAN, {0x00, 0x00, 0x00, 0x07}},
        {u"Texts", REG_MULTI_SZ, bytesOf(std::u16string(u"one\0two\0\0", 9))},
        {u"Wide", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
        {u"Untyped", REG_NONE, {}},
        {u"Odd type", 0xFFFFFFFF, {9}},
        {u"", REG_SZ, textBytes(u"default value")},
        {u"name \"with\" \\ = [brackets] ; and\nnew line\ttab", REG_SZ, textBytes(u"line\r\nbreak")},
        {lone, REG_SZ, textBytes(lone)},
        {u"日本語 \U0001F600", REG_SZ, textBytes(u"\U0001F600")},
    };
    // Mixes characters that have a meaning in a bracketed key line with a control unit and
    // non-ASCII text, so the name has to survive the escaping of keys, which differs from that of
    // values.
    const char16_t* keyPath = u"Software\\Odd % [key] \x01 名前";

    // Both scopes live to the end of the test. The reader, built second, takes over the settings
    // variable; destruction in reverse order hands it back to the writer's folder and then to the
    // value from before the test.
    SettingsScope writer;
    HKEY key = createKey(HKEY_CURRENT_USER, keyPath);
    for (const Case& c : cases) setValue(key, c.name, c.type, c.data);
    RegCloseKey(key);

    // Another settings folder holding only a copy of the file: everything must come from it.
    SettingsScope reader;
    // The new folder has no registry subfolder yet, and copy_file does not create missing parents.
    std::filesystem::create_directories(reader.Join("registry"));
    std::filesystem::copy_file(writer.Hive(kUserHive), reader.Hive(kUserHive));
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &key), ERROR_SUCCESS);
    for (const Case& c : cases) {
        DWORD type = 0;
        std::vector<BYTE> data;
        ASSERT_TRUE(queryValue(key, c.name, type, data)) << Utf8Of(c.name);
        EXPECT_EQ(type, c.type) << Utf8Of(c.name);
        EXPECT_EQ(data, c.data) << Utf8Of(c.name);
    }
    // The table order is the order of setting, so this also checks that the order of values
    // survives the file.
    std::vector<std::u16string> expectedNames;
    for (const Case& c : cases) expectedNames.emplace_back(c.name);
    EXPECT_EQ(valueNames(key), expectedNames);
    RegCloseKey(key);
}

// Compares the whole file as one string, which fixes the order of keys and values, the escapes and
// the case of hex digits. A format change that still reads back correctly would fail here. Parents
// come before their sub-keys, and each level of a path has its own line.
TEST(RegistryValues, FileTextIsTheDocumentedFormat) {
    SettingsScope settings;
    HKEY key = createKey(HKEY_CURRENT_USER, u"Software\\Varnholt\\Zentrim\\settings");
    setValue(key, u"Name", REG_SZ, textBytes(u"a\"b\\c"));
    setValue(key, u"Count", REG_DWORD, {0x2A, 0, 0, 0});
    setValue(key, u"Raw", REG_BINARY, {0x00, 0xFF});
    setValue(key, nullptr, REG_SZ, textBytes(u"x"));
    // The 5 units a, null, b, null, null are 10 bytes, written as 20 hex digits in storage order.
    // A four-byte REG_DWORD is written as a number instead, so 2A 00 00 00 becomes 0000002a.
    setValue(key, u"Multi", REG_MULTI_SZ, bytesOf(std::u16string(u"a\0b\0\0", 5)));
    setValue(key, u"Path", REG_EXPAND_SZ, textBytes(u"%HOME%\x1F"));
    RegCloseKey(key);
    // In a key line '%' starts an escape, so it is itself written as %25, and ']' as %5d because
    // it would close the line. The key has no values; its line alone records that it exists.
    RegCloseKey(createKey(HKEY_CURRENT_USER, u"Software\\100%]"));

    EXPECT_EQ(contentOf(settings.Hive(kUserHive)),
              "zentrim-registry 1\n"
              "; Settings of Zentrim. The program rewrites this file whole on every change.\n"
              "[Software]\n"
              "[Software\\100%25%5d]\n"
              "[Software\\Varnholt]\n"
              "[Software\\Varnholt\\Zentrim]\n"
              "[Software\\Varnholt\\Zentrim\\settings]\n"
              "\"Name\"=sz:\"a\\\"b\\\\c\"\n"
              "\"Count\"=dword:0000002a\n"
              "\"Raw\"=hex(3):00ff\n"
              "@=sz:\"x\"\n"
              "\"Multi\"=hex(7):61000000620000000000\n"
              "\"Path\"=expand_sz:\"%HOME%\\u001f\"\n");
    struct stat info;
    ASSERT_EQ(::stat(settings.Hive(kUserHive).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Nothing of the rewrites is left beside the file.
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(settings.Join("registry")))
        files.push_back(entry.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted before the comparison. The
    // lock file is expected to stay beside the hive.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"HKEY_CURRENT_USER.reg", "HKEY_CURRENT_USER.reg.lock"}));
}

// Feeds in text that the program would not write itself: CRLF mixed with bare LF, a blank line,
// upper-case hex digits, a sub-key ahead of its parent and a repeated value. The lookups then use
// a different letter case from the file, for the key path and for value names.
TEST(RegistryValues, HandWrittenFileIsRead) {
    SettingsScope settings;
    std::filesystem::create_directories(settings.Join("registry"));
    writeFile(settings.Hive(kUserHive),
              "zentrim-registry 1\r\n"
              "; written by hand\r\n"
              "\r\n"
              "[Software\\A%5bB\\C]\r\n"
              "\"Line\\u000aName\"=sz:\"caf\xC3\xA9\"\r\n"
              "\"Bytes\"=hex(3):0A0b\r\n"
              "\"Bytes\"=hex(3):ff\r\n"
              "[Software\\A%5bB]\n"
              "@=dword:ffffffff\n");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"software\\a[b\\c", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD type = 0;
    std::vector<BYTE> data;
    ASSERT_TRUE(queryValue(key, u"line\nname", type, data));
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(data, textBytes(u"café"));
    // A name met twice keeps the last value.
    ASSERT_TRUE(queryValue(key, u"BYTES", type, data));
    EXPECT_EQ(data, (std::vector<BYTE>{0xFF}));
    RegCloseKey(key);
    // This key was already a level in the path of the section above it in the file; its own later
    // section adds the default value. The %5b in the file has to match the plain '[' given here.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\A[B", 0, KEY_READ, &key), ERROR_SUCCESS);
    ASSERT_TRUE(queryValue(key, nullptr, type, data));
    EXPECT_EQ(type, DWORD(REG_DWORD));
    EXPECT_EQ(data, (std::vector<BYTE>{0xFF, 0xFF, 0xFF, 0xFF}));
    RegCloseKey(key);
}

// The size arguments work both ways: room in the buffer going in, the length of the data or name
// coming out. They are therefore set again before each call whose result depends on them.
TEST(RegistryValues, ShortBuffersAnswerMoreDataAndTheSize) {
    SettingsScope settings;
    HKEY key = createKey(HKEY_CURRENT_USER, u"Software\\Sizes");
    setValue(key, u"Folder", REG_SZ, textBytes(u"settings"));   // 18 bytes

    BYTE buffer[32];
    // The stored text begins with the byte 0x73, so a copy into the short buffer would show
    // against this fill.
    std::memset(buffer, 0xCC, sizeof buffer);
    DWORD type = 0, size = 4;
    EXPECT_EQ(RegQueryValueExW(key, u"Folder", nullptr, &type, buffer, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 18u);
    EXPECT_EQ(buffer[0], 0xCC) << "nothing is copied into a short buffer";
    // Without a buffer the call is a size request, and it succeeds even though size says 0.
    size = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"Folder", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 18u);
    size = 18;
    EXPECT_EQ(RegQueryValueExW(key, u"Folder", nullptr, &type, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::vector<BYTE>(buffer, buffer + 18), textBytes(u"settings"));
    // A buffer without a size is refused, as nothing would bound the copy.
    EXPECT_EQ(RegQueryValueExW(key, u"Folder", nullptr, &type, buffer, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, &type, buffer, &size), ERROR_FILE_NOT_FOUND);

    // Enumeration: a name needs room for its null; data the same rule as the query.
    char16_t name[8];
    DWORD nameLength = 6;   // "Folder" without room for the null
    size = 4;
    EXPECT_EQ(RegEnumValueW(key, 0, name, &nameLength, nullptr, &type, buffer, &size), ERROR_MORE_DATA);
    // Name lengths count units, not bytes. With 7 the name and its null fit, so the 4-byte data
    // buffer is now what falls short, and the 18 bytes needed are still reported.
    nameLength = 7;
    size = 4;
    EXPECT_EQ(RegEnumValueW(key, 0, name, &nameLength, nullptr, &type, buffer, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 18u);
    nameLength = 7;
    size = sizeof buffer;
    EXPECT_EQ(RegEnumValueW(key, 0, name, &nameLength, nullptr, &type, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name), u"Folder");
    EXPECT_EQ(nameLength, 6u);
    EXPECT_EQ(size, 18u);
    nameLength = 7;
    EXPECT_EQ(RegEnumValueW(key, 1, name, &nameLength, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    RegCloseKey(key);

    // The handle to Sizes is closed, but the key stays in the hive and is the sub-key at index 0
    // here.
    HKEY software = createKey(HKEY_CURRENT_USER, u"Software");
    nameLength = 5;   // "Sizes"
    EXPECT_EQ(RegEnumKeyExW(software, 0, name, &nameLength, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    nameLength = 6;
    EXPECT_EQ(RegEnumKeyExW(software, 0, name, &nameLength, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name), u"Sizes");
    EXPECT_EQ(RegEnumKeyExW(software, 1, name, &nameLength, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    RegCloseKey(software);
}

// --- keys and handles --------------------------------------------------------------------

TEST(RegistryKeys, NamesIgnoreCaseKeepTheirOwnAndEnumerateInOrder) {
    SettingsScope settings;
    DWORD disposition = 0;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Beta", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
    RegCloseKey(key);
    // Differs from the first path in letter case alone, so it has to find the same key and report
    // it as opened. The spelling used at creation remains the key's name.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\beta", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, DWORD(REG_OPENED_EXISTING_KEY));
    RegCloseKey(key);
    RegCloseKey(createKey(HKEY_CURRENT_USER, u"software\\alpha"));
    RegCloseKey(createKey(HKEY_CURRENT_USER, u"Software\\\\Gamma\\"));   // empty levels are skipped

    // The null path yields a handle to the root itself, which shows that the three spellings of
    // Software made one key.
    HKEY root = createKey(HKEY_CURRENT_USER, nullptr);
    EXPECT_EQ(subKeyNames(root), (std::vector<std::u16string>{u"Software"}));
    RegCloseKey(root);
    HKEY software = createKey(HKEY_CURRENT_USER, u"Software");
    // The order ignores case: by code unit 'B', 0x42, would come before 'a', 0x61, and put Beta
    // first. Beta was also created first, so this is not the order of creation either.
    EXPECT_EQ(subKeyNames(software), (std::vector<std::u16string>{u"alpha", u"Beta", u"Gamma"}));

    // Values keep the order they were first set in; a new value of a name keeps its place.
    setValue(software, u"z", REG_DWORD, {1, 0, 0, 0});
    setValue(software, u"a", REG_DWORD, {2, 0, 0, 0});
    setValue(software, u"M", REG_DWORD, {3, 0, 0, 0});
    // "A" and "a" are one name, so this replaces the type and data of the second value, which
    // keeps its place and its first spelling.
    setValue(software, u"A", REG_BINARY, {4});
    EXPECT_EQ(valueNames(software), (std::vector<std::u16string>{u"z", u"a", u"M"}));
    DWORD type = 0;
    std::vector<BYTE> data;
    ASSERT_TRUE(queryValue(software, u"a", type, data));
    EXPECT_EQ(type, DWORD(REG_BINARY));
    EXPECT_EQ(RegDeleteValueW(software, u"Z"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(software, u"z"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(valueNames(software), (std::vector<std::u16string>{u"a", u"M"}));
    RegCloseKey(software);

    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Delta", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    // The variable still held the handle closed above, so this shows that a failed open clears its
    // output and leaves no stale handle in it.
    EXPECT_EQ(key, nullptr);
}

// Holds tool open across the deletions to tell the key, which goes, from the handle, which still
// has to be closed. RegDeleteKeyW takes a key without sub-keys, while RegDeleteTreeW takes
// everything below along with it.
TEST(RegistryKeys, DeletingKeysAndTheHandlesLeftBehind) {
    SettingsScope settings;
    HKEY tool = createKey(HKEY_CURRENT_USER, u"Software\\Tool\\Sub");
    RegCloseKey(tool);
    tool = createKey(HKEY_CURRENT_USER, u"Software\\Tool");
    setValue(tool, u"v", REG_DWORD, {1, 0, 0, 0});

    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Tool"), ERROR_ACCESS_DENIED) << "it has a sub-key";
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Tool\\Missing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Tool\\SUB"), ERROR_SUCCESS);
    EXPECT_EQ(subKeyNames(tool), std::vector<std::u16string>{});
    // Given a path, the call removes the named key as well, and Tool with it. With a null path, as
    // for box further down, the key itself stays and loses its values and sub-keys.
    EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, u"Software"), ERROR_SUCCESS);

    // The handle outlived its key.
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(tool, u"v", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
    EXPECT_EQ(RegSetValueExW(tool, u"v", 0, REG_BINARY, nullptr, 0), ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(tool), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(tool), ERROR_INVALID_HANDLE) << "a handle closes once";

    // The address of a local did not come from an open or create call, so it has to be refused as
    // a handle.
    int notAKey = 0;
    EXPECT_EQ(RegSetValueExW(reinterpret_cast<HKEY>(&notAKey), u"v", 0, REG_BINARY, nullptr, 0), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCreateKeyExW(HKEY_PERFORMANCE_DATA, u"x", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &tool, nullptr),
              ERROR_INVALID_HANDLE);
    // Closing a predefined root succeeds and leaves it usable: the next createKey starts from it
    // again.
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);

    // Emptying a key itself.
    HKEY box = createKey(HKEY_CURRENT_USER, u"Box\\Inner");
    RegCloseKey(box);
    box = createKey(HKEY_CURRENT_USER, u"Box");
    setValue(box, u"v", REG_DWORD, {1, 0, 0, 0});
    EXPECT_EQ(RegDeleteTreeW(box, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(subKeyNames(box), std::vector<std::u16string>{});
    EXPECT_EQ(valueNames(box), std::vector<std::u16string>{});
    RegCloseKey(box);
}

// Two handles to one key, opened with different rights, show that access belongs to the handle and
// not to the key. KEY_WRITE does not include reading values, so even a size query fails through
// it.
TEST(RegistryKeys, HandlesAllowOnlyWhatTheyWereOpenedFor) {
    SettingsScope settings;
    RegCloseKey(createKey(HKEY_CURRENT_USER, u"Software"));
    HKEY reading = nullptr, writing = nullptr, created = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, &reading), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_WRITE, &writing), ERROR_SUCCESS);
    const BYTE one[4] = {1, 0, 0, 0};
    EXPECT_EQ(RegSetValueExW(reading, u"v", 0, REG_DWORD, one, 4), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegSetValueExW(writing, u"v", 0, REG_DWORD, one, 4), ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(writing, u"v", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegQueryValueExW(reading, u"v", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    // Asking for KEY_ALL_ACCESS on the new key does not help, since the handle it would be created
    // under was opened for reading.
    EXPECT_EQ(RegCreateKeyExW(reading, u"New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created, nullptr), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValueW(reading, u"v"), ERROR_ACCESS_DENIED);
    RegCloseKey(reading);
    RegCloseKey(writing);
}

// Goes through three stages: DIR is read with no hive file present, another value is stored beside
// it, and DIR is then set explicitly.
TEST(RegistryKeys, InstallFolderIsAMachineDefaultThatIsNeverStored) {
    SettingsScope settings;
    const CString folder = GetInstallFolderDefault();
    EXPECT_TRUE(std::filesystem::exists(ToUtf8(folder) + "/libOrvPlatformRegistry.so")) << ToUtf8(folder);

    HKEY key = nullptr;
    // The key is opened, not created. In a fresh settings folder it can be found only through the
    // built-in default.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Varnholt\\Zentrim", 0, KEY_READ | KEY_WRITE, &key), ERROR_SUCCESS);
    DWORD type = 0;
    std::vector<BYTE> data;
    ASSERT_TRUE(queryValue(key, u"DIR", type, data));
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(data, textBytes(folder.Units()));

    setValue(key, u"MAYA", REG_SZ, textBytes(u"/opt/maya"));
    const std::string machineHive = settings.Hive("HKEY_LOCAL_MACHINE");
    // DIR was read before this write, yet the expected text has no line for it, so reading a
    // default does not turn it into a stored value. The SOFTWARE level has no line of its own
    // either.
    EXPECT_EQ(contentOf(machineHive),
              "zentrim-registry 1\n"
              "; Settings of Zentrim. The program rewrites this file whole on every change.\n"
              "[SOFTWARE\\Varnholt\\Zentrim]\n"
              "\"MAYA\"=sz:\"/opt/maya\"\n");
    // Once set, DIR is stored like other values, and the next read prefers it to the default.
    setValue(key, u"DIR", REG_SZ, textBytes(u"/opt/zentrim"));
    EXPECT_NE(contentOf(machineHive).find("\"DIR\"=sz:\"/opt/zentrim\"\n"), std::string::npos);
    ASSERT_TRUE(queryValue(key, u"DIR", type, data));
    EXPECT_EQ(data, textBytes(u"/opt/zentrim"));
    RegCloseKey(key);
}

// --- the hive file ---------------------------------------------------------------------------

TEST(RegistryFile, ChangesOnDiskAreSeen) {
    SettingsScope settings;
    HKEY key = createKey(HKEY_CURRENT_USER, u"Software");
    setValue(key, u"v", REG_DWORD, {1, 0, 0, 0});
    // Replaces the file while the key is open. The same handle then has to answer 2 instead of the
    // 1 it stored, and hex(3) with nothing after the colon is a value of zero bytes.
    writeFile(settings.Hive(kUserHive), "zentrim-registry 1\n[Software]\n\"v\"=dword:00000002\n\"w\"=hex(3):\n");
    DWORD type = 0;
    std::vector<BYTE> data;
    ASSERT_TRUE(queryValue(key, u"v", type, data));
    EXPECT_EQ(data, (std::vector<BYTE>{2, 0, 0, 0}));
    EXPECT_EQ(valueNames(key), (std::vector<std::u16string>{u"v", u"w"}));
    RegCloseKey(key);
}

// Takes texts that each break one rule of the format and expects the whole file to be rejected,
// even where some lines are well formed. Opening the key is enough to trigger the move; no write
// is needed.
TEST(RegistryFile, DamagedFileIsMovedAsideAndTheHiveStartsEmpty) {
    const std::string good = "zentrim-registry 1\n[Software]\n\"v\"=dword:00000002\n";
    // Dropping the last newline counts as a cut, although the line looks complete. The header line
    // is 19 bytes, so 25 bytes end in "[Softw". The type 99999999999 does not fit in 32 bits, and
    // the last text passes its length, 31, because it would otherwise end at the null.
    const std::string damaged[] = {
        "",                                                      // not even the header
        "zentrim-registry 2\n[Software]\n",                      // another version
        good.substr(0, good.size() - 1),                          // cut inside the last line
        good.substr(0, 25),                                       // cut inside a key line
        "zentrim-registry 1\n\"v\"=dword:00000002\n",             // a value outside any key
        "zentrim-registry 1\n[Software]\n\"v\"=dword:0000002\n",  // seven digits
        "zentrim-registry 1\n[Software]\n\"v\"=hex(3):abc\n",     // half a byte
        "zentrim-registry 1\n[Software]\n\"v\"=hex(99999999999):\n",
        "zentrim-registry 1\n[Software]\n\"v\"=sz:\"open\n",
        "zentrim-registry 1\n[Software]\n\"v\\q\"=sz:\"x\"\n",    // unknown escape
        "zentrim-registry 1\n[Software]\n\"v\"=sz:\"x\"junk\n",
        "zentrim-registry 1\n[Software\\\\Twice]\n",              // empty level
        "zentrim-registry 1\n[Soft%zzware]\n",
        "zentrim-registry 1\n[Software]\n\"v\"=dword:00000002\nv=1\n",
        "zentrim-registry 1\n[Software]\n\"\xC3(\"=sz:\"x\"\n",   // not UTF-8
        std::string("zentrim-registry 1\n[Soft\0ware]\n", 31),  // a control byte unescaped
    };
    SettingsScope settings;
    std::filesystem::create_directories(settings.Join("registry"));
    const std::string hive = settings.Hive(kUserHive);
    // The texts share one settings folder, so each new file has to be noticed after the one before
    // it. Removing the file kept aside frees its name for the next round.
    for (const std::string& text : damaged) {
        writeFile(hive, text);
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND) << text;
        EXPECT_FALSE(std::filesystem::exists(hive)) << text;
        EXPECT_EQ(contentOf(hive + ".damaged"), text) << "kept aside as it was";
        std::filesystem::remove(hive + ".damaged");
    }

    // A second damaged file does not replace the first one kept aside, and the hive works on.
    writeFile(hive, "first");
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    // This time the create call meets the damaged file. It moves the file to the next free name
    // and goes on with an empty hive.
    writeFile(hive, "second");
    key = createKey(HKEY_CURRENT_USER, u"Software");
    setValue(key, u"v", REG_DWORD, {3, 0, 0, 0});
    RegCloseKey(key);
    EXPECT_EQ(contentOf(hive + ".damaged"), "first");
    EXPECT_EQ(contentOf(hive + ".damaged1"), "second");
    EXPECT_NE(contentOf(hive).find("\"v\"=dword:00000003"), std::string::npos);
}

// Separates a hive that cannot be read from one that is damaged: here nothing may be moved aside
// or overwritten, because the contents are unknown.
TEST(RegistryFile, HiveThatCannotBeReadIsNeverReplaced) {
    SettingsScope settings;
    // A folder in the hive file's place reads as an error, also for the superuser.
    const std::string hive = settings.Hive(kUserHive);
    std::filesystem::create_directories(hive);
    writeFile(hive + "/inside", "kept");
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    // Opening merely finds no key, but creating one would mean writing the hive, so this call has
    // to fail.
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(contentOf(hive + "/inside"), "kept");
    // A folder could be renamed as easily as a file, so its staying in place has to be checked.
    EXPECT_FALSE(std::filesystem::exists(hive + ".damaged"));
}

// Every change rewrites the file whole. A process that wrote from an outdated copy would drop what
// the other had added in between, and the final count would fall short.
TEST(RegistryFile, WritersInTwoProcessesLoseNothing) {
    SettingsScope settings;
    RegCloseKey(createKey(HKEY_CURRENT_USER, u"Software"));
    constexpr int kValues = 40;
    // The prefix keeps the names of the two processes apart, and two digits keep them distinct up
    // to 100 values: i = 37 with 'c' gives c37. Results of the set calls are not checked here; a
    // lost value shows in the count at the end.
    auto writeValues = [](char16_t prefix) {
        HKEY key = createKey(HKEY_CURRENT_USER, u"Software");
        for (int i = 0; i < kValues; ++i) {
            const std::u16string name = std::u16string(1, prefix) + char16_t(u'0' + i / 10) + char16_t(u'0' + i % 10);
            const BYTE value[4] = {BYTE(i), 0, 0, 0};
            RegSetValueExW(key, name.c_str(), 0, REG_DWORD, value, 4);
        }
        RegCloseKey(key);
    };
    // The child inherits the environment, so both processes work in the same settings folder. Each
    // opens its own handle inside writeValues.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        writeValues(u'c');
        // Ends the child at once, so it neither runs the destructor of the settings scope nor goes
        // on with the remaining tests.
        _exit(0);
    }
    writeValues(u'p');
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    HKEY key = createKey(HKEY_CURRENT_USER, u"Software");
    // Two prefixes with 40 names each make 80 distinct values.
    EXPECT_EQ(valueNames(key).size(), size_t(2 * kValues));
    RegCloseKey(key);
}
