// The application profile in its two homes: the registry key of the application and its
// profile file; and profile files on their own, against text written by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/core/App.h"
#include "platform/registry/ProfileFile.h"
#include "platform/registry/Registry.h"
#include "platform/registry/tests/SettingsScope.h"
#include "platform/testing/FileContents.h"

using testing_support::contentOf;
using registry_test::SettingsScope;
using testing_support::writeFile;

namespace {

// Asks twice: first without a buffer, to learn the size, then with one of exactly that size. The
// key is closed on either outcome once it was opened; false means that the key or the value is
// missing.
bool readRegistryValue(const char16_t* path, const char16_t* name, DWORD& type, std::vector<BYTE>& data) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD size = 0;
    bool ok = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
    data.assign(size, 0);
    ok = ok && RegQueryValueExW(key, name, nullptr, &type, data.data(), &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

}  // namespace

TEST(AppProfile, RegistryKeyHoldsTheSectionsAsKeysAndValues) {
    SettingsScope settings;
    CWinApp app(u"Zentrim");
    app.SetRegistryKey(u"Varnholt");
    const char16_t* section = u"Software\\Varnholt\\Zentrim\\settings";

    EXPECT_EQ(app.GetProfileInt(u"settings", u"count", 7), 7u);
    EXPECT_EQ(app.GetProfileString(u"settings", u"name", u"none"), CString(u"none"));
    // The hive file appears only with the first write, so looking up defaults must leave the disk
    // untouched.
    EXPECT_FALSE(std::filesystem::exists(settings.Hive("HKEY_CURRENT_USER"))) << "reading creates no key";

    EXPECT_TRUE(app.WriteProfileInt(u"settings", u"count", -3));
    EXPECT_TRUE(app.WriteProfileString(u"settings", u"name", u"Zentrim 8"));
    BYTE bytes[] = {0x12, 0xAB, 0x00};
    EXPECT_TRUE(app.WriteProfileBinary(u"settings", u"bytes", bytes, 3));

    // The profile returns unsigned numbers: -3 comes back as 4294967293, the same 32 bits.
    EXPECT_EQ(app.GetProfileInt(u"settings", u"count", 7), UINT(-3));
    EXPECT_EQ(app.GetProfileString(u"settings", u"name"), CString(u"Zentrim 8"));
    LPBYTE data = nullptr;
    UINT size = 0;
    ASSERT_TRUE(app.GetProfileBinary(u"settings", u"bytes", &data, &size));
    EXPECT_EQ(std::vector<BYTE>(data, data + size), std::vector<BYTE>(bytes, bytes + 3));
    // GetProfileBinary allocates the buffer, and the caller must release it with delete[].
    delete[] data;

    DWORD type = 0;
    std::vector<BYTE> stored;
    ASSERT_TRUE(readRegistryValue(section, u"count", type, stored));
    EXPECT_EQ(type, DWORD(REG_DWORD));
    // -3 is 0xFFFFFFFD, stored with its lowest byte first.
    EXPECT_EQ(stored, (std::vector<BYTE>{0xFD, 0xFF, 0xFF, 0xFF}));
    ASSERT_TRUE(readRegistryValue(section, u"name", type, stored));
    EXPECT_EQ(type, DWORD(REG_SZ));
    // "Zentrim 8" has 9 characters; with the null that makes 10 units of 2 bytes each.
    EXPECT_EQ(stored.size(), 20u) << "the text and its terminator";
    ASSERT_TRUE(readRegistryValue(section, u"bytes", type, stored));
    EXPECT_EQ(type, DWORD(REG_BINARY));

    // A number stored as text is not a number of the profile.
    EXPECT_TRUE(app.WriteProfileString(u"settings", u"count", u"12"));
    // The text "12" replaced the REG_DWORD under the same name, so the caller's default is
    // returned rather than 12.
    EXPECT_EQ(app.GetProfileInt(u"settings", u"count", 7), 7u);

    // A null text deletes the entry, and a null entry name deletes the whole section, here with
    // "count" and "bytes" still in it.
    EXPECT_TRUE(app.WriteProfileString(u"settings", u"name", nullptr));
    EXPECT_EQ(app.GetProfileString(u"settings", u"name", u"gone"), CString(u"gone"));
    EXPECT_TRUE(app.WriteProfileString(u"settings", nullptr, nullptr));
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, section, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);

    HKEY application = app.GetAppRegistryKey();
    ASSERT_NE(application, nullptr);
    RegCloseKey(application);
    // Removes the company key together with the application key below it, so that not even an
    // empty "Varnholt" remains.
    EXPECT_EQ(app.DelRegTree(HKEY_CURRENT_USER, u"Software\\Varnholt"), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Varnholt", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST(AppProfile, WithoutRegistryKeyTheProfileFileHoldsTheEntries) {
    SettingsScope settings;
    CWinApp app(u"Viewer");
    // SetRegistryKey was not called, so there is no key to open and the profile calls go to
    // "Viewer.ini" in the settings folder.
    EXPECT_EQ(app.GetAppRegistryKey(), nullptr);

    EXPECT_TRUE(app.WriteProfileInt(u"Render", u"width", 640));
    EXPECT_TRUE(app.WriteProfileString(u"Render", u"title", u"Scène"));
    BYTE bytes[] = {0x12, 0xAB};
    EXPECT_TRUE(app.WriteProfileBinary(u"2DViewer", u"state", bytes, 2));
    // Binary data is text of two letters a byte, the low half first, counted from 'A': 0x12 gives
    // 2 and 1, so "CB"; 0xAB gives 11 and 10, so "LK". A blank line parts the sections, and the
    // title is UTF-8.
    EXPECT_EQ(contentOf(settings.Join("Viewer.ini")),
              "[Render]\n"
              "width=640\n"
              "title=Sc\xC3\xA8ne\n"
              "\n"
              "[2DViewer]\n"
              "state=CBLK\n");

    // Section and entry names are matched without regard to case.
    EXPECT_EQ(app.GetProfileInt(u"render", u"WIDTH", 0), 640u);
    EXPECT_EQ(app.GetProfileString(u"Render", u"title"), CString(u"Scène"));
    LPBYTE data = nullptr;
    UINT size = 0;
    ASSERT_TRUE(app.GetProfileBinary(u"2DViewer", u"state", &data, &size));
    EXPECT_EQ(std::vector<BYTE>(data, data + size), (std::vector<BYTE>{0x12, 0xAB}));
    delete[] data;
    EXPECT_FALSE(app.GetProfileBinary(u"2DViewer", u"missing", &data, &size));
    // `data` still held the address released above; a failed read has to reset both outputs, so
    // that a caller who deletes the buffer anyway does no harm.
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
}

TEST(ProfileFile, HandWrittenFileIsReadAndEditedInPlace) {
    SettingsScope settings;
    const std::string path = settings.Join("tool.ini");
    // Gathers what editors and people leave in such files: a byte order mark, CRLF line ends,
    // spaces round names and values, quotes, and a number with letters behind it.
    writeFile(path,
              "\xEF\xBB\xBF; tool settings\r\n"
              "[General]\r\n"
              "  Name =  \"quoted value\"  \r\n"
              "Count=-12abc\r\n"
              "Plain=x\r\n"
              "\r\n"
              "[Other]\r\n"
              "a=1\r\n");
    char16_t buffer[64];
    // The outer spaces and the quotes are not part of the value. The result counts characters
    // without the null.
    EXPECT_EQ(GetPrivateProfileStringW(u"general", u"name", u"", buffer, 64, u"tool.ini"), 12u);
    EXPECT_EQ(std::u16string(buffer), u"quoted value");
    // A buffer of 7 holds 6 characters and the null, so the value is cut to "quoted".
    EXPECT_EQ(GetPrivateProfileStringW(u"General", u"Name", u"", buffer, 7, u"tool.ini"), 6u);
    EXPECT_EQ(std::u16string(buffer), u"quoted");
    // Trailing spaces are taken off the default too: "fallback" is 8 characters.
    EXPECT_EQ(GetPrivateProfileStringW(u"General", u"Missing", u"fallback  ", buffer, 64, u"tool.ini"), 8u);
    EXPECT_EQ(std::u16string(buffer), u"fallback");
    // Reading the number stops at the first character that is no digit, so "-12abc" is -12.
    EXPECT_EQ(GetPrivateProfileIntW(u"General", u"Count", 5, u"tool.ini"), UINT(-12));
    // An entry that is there but holds no number gives 0; the default of 5 is only for a missing
    // entry, as the next line shows.
    EXPECT_EQ(GetPrivateProfileIntW(u"General", u"Plain", 5, u"tool.ini"), 0u);
    EXPECT_EQ(GetPrivateProfileIntW(u"General", u"None", 5, u"tool.ini"), 5u);

    // Lists: every name with its null, and one more null.
    EXPECT_EQ(GetPrivateProfileStringW(nullptr, nullptr, nullptr, buffer, 64, u"tool.ini"), 14u);
    EXPECT_EQ(std::u16string(buffer, 14), std::u16string(u"General\0Other\0", 14));
    EXPECT_EQ(buffer[14], 0);
    EXPECT_EQ(GetPrivateProfileStringW(u"General", nullptr, nullptr, buffer, 64, u"tool.ini"), 17u);
    EXPECT_EQ(std::u16string(buffer, 17), std::u16string(u"Name\0Count\0Plain\0", 17));
    // A list that does not fit is cut to leave room for two nulls: 8 units hold the 6 of "Name",
    // its null and "C", and the result is the size less 2.
    EXPECT_EQ(GetPrivateProfileStringW(u"General", nullptr, nullptr, buffer, 8, u"tool.ini"), 6u);
    EXPECT_EQ(std::u16string(buffer, 8), std::u16string(u"Name\0C\0\0", 8));

    // The name is matched without case, but the line is written anew with the caller's spelling,
    // so "Plain=x" becomes "plain=y" in its old place.
    EXPECT_TRUE(WritePrivateProfileStringW(u"GENERAL", u"plain", u"y", u"tool.ini"));
    EXPECT_TRUE(WritePrivateProfileStringW(u"General", u"Added", u"z", u"tool.ini"));
    EXPECT_TRUE(WritePrivateProfileStringW(u"General", u"Count", nullptr, u"tool.ini"));
    EXPECT_TRUE(WritePrivateProfileStringW(u"Other", nullptr, nullptr, u"tool.ini"));
    // The new entry goes after the last one of its section, before the blank line. The untouched
    // "Name" line keeps its spaces and quotes, while the byte order mark and the CRLF line ends
    // are gone after the rewrite.
    EXPECT_EQ(contentOf(path),
              "; tool settings\n"
              "[General]\n"
              "  Name =  \"quoted value\"  \n"
              "plain=y\n"
              "Added=z\n"
              "\n");
}

TEST(ProfileFile, FileThatCannotBeReadIsNotReplaced) {
    SettingsScope settings;
    // A folder under the file's name stands for a file that exists but cannot be read. The write
    // has to fail, rather than take it for an empty profile and put a new file in its place.
    std::filesystem::create_directories(settings.Join("blocked.ini"));
    EXPECT_FALSE(WritePrivateProfileStringW(u"a", u"b", u"c", u"blocked.ini"));
    EXPECT_TRUE(std::filesystem::is_directory(settings.Join("blocked.ini")));
}
