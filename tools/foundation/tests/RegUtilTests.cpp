// Registry access: root names and separators of path texts, the name helpers of
// CPathString, relative paths, typed values with expanded strings and defaults, sub-key
// values, guarded key deletion, enumeration, the default path and copies.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/TextCodec.h"
#include "platform/core/UserPrompt.h"
#include "platform/registry/Registry.h"
#include "platform/registry/SettingsFolder.h"
#include "platform/testing/TempFolder.h"
#include "tools/foundation/RegUtil.h"

namespace {

// Copies the names out of the object, so that whole paths can be compared with one EXPECT_EQ and
// the result does not change when reg gets another path.
std::vector<CString> components(const CRegUtil& reg) {
    const CStringArray& names = reg.GetComponents();
    return std::vector<CString>(names.GetData(), names.GetData() + names.GetSize());
}

// Builds the expected side in the type components returns, which keeps the tables down to plain
// literals.
std::vector<CString> texts(std::initializer_list<const char16_t*> list) {
    std::vector<CString> result;
    for (const char16_t* text : list) result.emplace_back(text);
    return result;
}

// Each test gets a registry of its own.
class RegUtilTest : public ::testing::Test {
protected:
    // Points the registry at this test's own temporary folder, so keys left by one test cannot
    // reach another. It has to run before the first registry call of the test.
    void SetUp() override {
        // The old value is copied into a string because the pointer from getenv may become invalid
        // with the setenv that follows.
        if (const char* old = std::getenv(kSettingsFolderVariable)) m_previous = old;
        ::setenv(kSettingsFolderVariable, m_settings.Path().c_str(), 1);
    }
    // A variable that was unset before is removed again rather than set to an empty text; the
    // optional keeps the two cases apart. This runs before m_settings is destroyed, so the
    // variable does not outlive the folder it names.
    void TearDown() override {
        if (m_previous) ::setenv(kSettingsFolderVariable, m_previous->c_str(), 1);
        else ::unsetenv(kSettingsFolderVariable);
    }

    // Sets a value of any type below HKEY_CURRENT_USER.
    static void SetRaw(const char16_t* key, const char16_t* name, DWORD type, const void* data, DWORD size) {
        HKEY opened = nullptr;
        // Opens the key or creates it along with its missing parents, so tests can name deep paths
        // directly. A failing ASSERT leaves just this helper, and the test body goes on.
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &opened, nullptr),
                  ERROR_SUCCESS);
        // The size counts bytes, not characters, and the data is stored as given, with no
        // terminator added. That lets tests store malformed texts.
        ASSERT_EQ(RegSetValueExW(opened, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
        RegCloseKey(opened);
    }
    // Asks the registry functions directly instead of CRegUtil, so the class under test does not
    // vouch for itself. It opens without creating, so the check leaves no key behind.
    static bool KeyExists(HKEY root, const char16_t* key) {
        HKEY opened = nullptr;
        if (RegOpenKeyExW(root, key, 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
        RegCloseKey(opened);
        return true;
    }

    testing_support::TempFolder m_settings;
    std::optional<std::string> m_previous;
};

TEST_F(RegUtilTest, RootNamesIgnoreCase) {
    struct Case { const char16_t* name; HKEY key; };
    // The whole name has to match: the extra S of HKEY_CURRENT_USERS and the short form HKCU both
    // give null. So does HKEY_PERFORMANCE_DATA, although Windows has a root of that name.
    const Case cases[] = {
        {u"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},     {u"hkey_current_user", HKEY_CURRENT_USER},
        {u"Hkey_Local_Machine", HKEY_LOCAL_MACHINE},   {u"HKEY_USERS", HKEY_USERS},
        {u"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG}, {u"HKEY_DYN_DATA", HKEY_DYN_DATA},
        {u"HKEY_PERFORMANCE_DATA", nullptr},           {u"HKEY_CURRENT_USERS", nullptr},
        {u"HKCU", nullptr},                            {u"", nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(CRegUtil::StrToRootKey(c.name), c.key) << ToUtf8(c.name);
}

TEST_F(RegUtilTest, PathTextsSplitAtEverySeparatorRun) {
    struct Case { const char16_t* path; HKEY root; std::vector<CString> names; };
    // Backslash, slash and colon all separate, and a run of them counts as one, so no empty names
    // arise. Separators at the start or end are dropped as well.
    const Case cases[] = {
        {u"HKEY_CURRENT_USER", HKEY_CURRENT_USER, {}},
        {u"hkey_local_machine/Software:Vendor", HKEY_LOCAL_MACHINE, texts({u"Software", u"Vendor"})},
        {u"HKEY_CURRENT_USER\\\\Software//Varnholt\\:", HKEY_CURRENT_USER, texts({u"Software", u"Varnholt"})},
        {u"\\HKEY_USERS\\.DEFAULT", HKEY_USERS, texts({u".DEFAULT"})},
        {u"Software\\Vendor", HKEY_USERS, texts({u"Software", u"Vendor"})},   // keeps the root it had
    };
    // One object serves all rows, and their order matters: the last path names no root and is
    // expected to keep HKEY_USERS from the row before it.
    CRegUtil reg;
    for (const Case& c : cases) {
        reg.SetPath(c.path, 1);
        EXPECT_EQ(reg.GetRootKey(), c.root) << ToUtf8(c.path);
        EXPECT_EQ(components(reg), c.names) << ToUtf8(c.path);
        // The text comes back as it was given, with its separators and letter case; the splitting
        // does not normalise it.
        EXPECT_EQ(reg.GetPath(), CString(c.path));
    }
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, u"Software\\Vendor"));   // made by create
}

TEST_F(RegUtilTest, OpeningNeedsARootAndTheKeys) {
    CRegUtil reg;
    // Before the first SetPath the object already reports an error, so an unused object cannot be
    // mistaken for one whose last call succeeded.
    EXPECT_EQ(reg.GetLastResult(), ERROR_NOT_READY);
    EXPECT_EQ(reg.SetPath(u"HKEY_CURRENT_USER", 0), 1);   // a root alone is there
    CRegUtil noRoot;
    // The create flag does not help here: without a root there is nowhere to make the key, and the
    // write after it fails as well.
    EXPECT_EQ(noRoot.SetPath(u"Software\\Varnholt", 1), 0);
    EXPECT_EQ(noRoot.WriteKeyInt(u"n", 1), 0);
    EXPECT_EQ(reg.SetPath(u"HKEY_CURRENT_USER\\Software\\Missing", 0), 0);
    EXPECT_EQ(reg.GetLastResult(), ERROR_FILE_NOT_FOUND);
    // After a failed SetPath a read gives an empty text; it does not fall back to the root that
    // was open before.
    EXPECT_EQ(reg.GetKeyString(u"name", 0), CString());
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, u"Software\\Missing"));

    // A read-only object neither makes keys nor writes values.
    CRegUtil reader(KEY_READ);
    EXPECT_EQ(reader.SetPath(u"HKEY_CURRENT_USER\\Software\\New", 1), 0);
    EXPECT_EQ(reader.SetPath(u"HKEY_CURRENT_USER\\Software", 0), 1);
    // The key itself opened, so this failure comes from the access rights given to the
    // constructor, as the error code confirms.
    EXPECT_EQ(reader.WriteKeyInt(u"n", 1), 0);
    EXPECT_EQ(reader.GetLastResult(), ERROR_ACCESS_DENIED);
}

TEST_F(RegUtilTest, PathStringNameParts) {
    struct Case { const char16_t* text; const char16_t* extension; const char16_t* title; const char16_t* name; const char16_t* drive; };
    // The name is what follows the last separator, and the extension what follows the last dot
    // inside that name. Dots in parent folders therefore do not count: "folder.d\" has an empty
    // name and no extension. The title of "archive.tar.gz" loses just the last part. A colon after
    // a longer word, as in "Vendor:Tool", separates but makes no drive.
    const Case cases[] = {
        {u"HKEY_CLASSES_ROOT\\.max\\shell.open", u"open", u"shell", u"shell.open", u""},
        {u"Software/Vendor:Tool", u"", u"Tool", u"Tool", u""},
        {u"C:\\Programs\\zentrim.exe", u"exe", u"zentrim", u"zentrim.exe", u"C:"},
        {u"archive.tar.gz", u"gz", u"archive.tar", u"archive.tar.gz", u""},
        {u"folder.d\\", u"", u"", u"", u""},
    };
    for (const Case& c : cases) {
        const CPathString path(c.text);
        EXPECT_EQ(path.GetExtension(), CString(c.extension)) << ToUtf8(c.text);
        EXPECT_EQ(path.GetTitle(), CString(c.title)) << ToUtf8(c.text);
        EXPECT_EQ(path.GetName(), CString(c.name)) << ToUtf8(c.text);
        EXPECT_EQ(path.GetDrive(), CString(c.drive)) << ToUtf8(c.text);
    }
    struct Command { const char16_t* text; const char16_t* program; };
    // The text is cut at a space followed by a quote, a slash or a dash, and the space goes too.
    // The slashes inside the program path stay, as no space stands before them.
    const Command commands[] = {
        {u"/usr/bin/viewer \"%1\"", u"/usr/bin/viewer"},
        {u"/usr/bin/viewer /open -x", u"/usr/bin/viewer"},
        {u"/usr/bin/viewer -x", u"/usr/bin/viewer"},
        {u"/usr/bin/viewer", u"/usr/bin/viewer"},
        {u" -x", u" -x"},   // only after the first character
    };
    for (const Command& c : commands) {
        // Not const, unlike the path above, because RemoveArguments shortens the text in place.
        CPathString path(c.text);
        path.RemoveArguments();
        EXPECT_EQ(path, CString(c.program)) << ToUtf8(c.text);
    }
}

TEST_F(RegUtilTest, RelativePathsClimbByDots) {
    struct Case { const char16_t* stored; const char16_t* relative; std::vector<CString> names; };
    // One dot stays at the stored key and each further dot climbs one level, so "..." from
    // Software\Vendor\Tool ends at Software. The dots count just when a separator or the end
    // follows; "..x" is an ordinary key name. A separator at the end of the stored path or at the
    // start of the relative one changes nothing.
    const Case cases[] = {
        {u"HKEY_CURRENT_USER\\Software\\Vendor", u"Tool", texts({u"Software", u"Vendor", u"Tool"})},
        {u"HKEY_CURRENT_USER\\Software\\Vendor\\", u"/Tool\\Sub", texts({u"Software", u"Vendor", u"Tool", u"Sub"})},
        {u"HKEY_CURRENT_USER\\Software\\Vendor", u".\\Tool", texts({u"Software", u"Vendor", u"Tool"})},
        {u"HKEY_CURRENT_USER\\Software\\Vendor", u"..\\Other", texts({u"Software", u"Other"})},
        {u"HKEY_CURRENT_USER\\Software\\Vendor\\", u"..\\Other", texts({u"Software", u"Other"})},
        {u"HKEY_CURRENT_USER\\Software\\Vendor\\Tool", u"...", texts({u"Software"})},
        {u"HKEY_CURRENT_USER\\Software\\Vendor", u"..", texts({u"Software"})},
        {u"HKEY_CURRENT_USER\\Software\\Vendor", u"..x", texts({u"Software", u"Vendor", u"..x"})},
    };
    for (const Case& c : cases) {
        // A new object for each row, because SetRelPath moves the path it starts from.
        CRegUtil reg;
        ASSERT_EQ(reg.SetPath(c.stored, 1), 1);
        EXPECT_EQ(reg.SetRelPath(c.relative, 1), 1) << ToUtf8(c.relative);
        EXPECT_EQ(reg.GetRootKey(), HKEY_CURRENT_USER);
        EXPECT_EQ(components(reg), c.names) << ToUtf8(c.stored) << " + " << ToUtf8(c.relative);
    }
    // With no stored path there is nothing to be relative to, and the create flag does not change
    // that.
    CRegUtil empty;
    EXPECT_EQ(empty.SetRelPath(u"Tool", 1), 0);
}

TEST_F(RegUtilTest, ValuesOfThePathKey) {
    CRegUtil reg;
    ASSERT_EQ(reg.SetPath(u"HKEY_CURRENT_USER\\Software\\Varnholt\\Zentrim", 1), 1);
    EXPECT_EQ(reg.WriteKeyString(u"DIR", u"/opt/Zentrim"), 1);
    EXPECT_EQ(reg.GetKeyString(u"DIR", 0), CString(u"/opt/Zentrim"));
    EXPECT_EQ(reg.WriteKeyInt(u"count", 42), 1);
    DWORD value = 0;
    EXPECT_EQ(reg.GetKeyInt(u"count", value), 1);
    EXPECT_EQ(value, 42u);
    // A number is not converted to text; the result is the same empty string as for a missing
    // value.
    EXPECT_EQ(reg.GetKeyString(u"count", 0), CString());   // not a text

    const BYTE bytes[] = {1, 2, 3, 4, 5};
    EXPECT_EQ(reg.WriteKeyBin(u"blob", bytes, sizeof bytes), 1);
    BYTE buffer[8] = {};
    // The size goes in as the capacity of the buffer and comes back as the length of the value, 5
    // of 8 here.
    DWORD size = sizeof buffer;
    EXPECT_EQ(reg.GetKeyBin(u"blob", buffer, size), 1);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(std::vector<BYTE>(buffer, buffer + 5), std::vector<BYTE>(bytes, bytes + 5));
    // A capacity of 2 is too small for 5 bytes. The call fails but still reports 5, so a caller
    // can allocate that much and try again.
    size = 2;
    EXPECT_EQ(reg.GetKeyBin(u"blob", buffer, size), 0);   // too small: the size comes back
    EXPECT_EQ(size, 5u);
    // Five binary bytes are not a number, so the type or size mismatch is a failure and not a
    // partial read.
    EXPECT_EQ(reg.GetKeyInt(u"blob", value), 0);

    // A null text is a value of no bytes.
    EXPECT_EQ(reg.WriteKeyString(u"none", nullptr), 1);
    // GetKeyString returns an empty text for both an empty and a missing value, so the stored type
    // and length are read through the registry functions.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Varnholt\\Zentrim", 0, KEY_READ, &key), ERROR_SUCCESS);
    // The length starts at 99 so that the 0 expected below must come from the query.
    DWORD type = 0, stored = 99;
    EXPECT_EQ(RegQueryValueExW(key, u"none", nullptr, &type, nullptr, &stored), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(stored, 0u);
    EXPECT_EQ(reg.GetKeyString(u"none", 0), CString());
    EXPECT_EQ(reg.GetKeyString(u"absent", 0), CString());
    // The last result is what separates a missing value from one that is merely empty.
    EXPECT_EQ(reg.GetLastResult(), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegUtilTest, StringsOfEveryTextTypeAndExpansion) {
    ::setenv("ZENTRIM_REGUTIL_FOLDER", "/srv/scenes", 1);
    const char16_t expandable[] = u"%ZENTRIM_REGUTIL_FOLDER%/in";
    // The literal adds its own terminator to the two written here, which makes the double null
    // that ends a REG_MULTI_SZ list: 6 + 7 + 1 = 14 units.
    const char16_t multi[] = u"first\0second\0";
    // Four bytes with no terminator, so a reader has to stop at the stored size and not search for
    // a null.
    const char16_t unterminated[] = {u'a', u'b'};
    const BYTE odd[] = {'x', 0, 'y'};   // a dangling byte is no character
    SetRaw(u"Software\\Types", u"expand", REG_EXPAND_SZ, expandable, sizeof expandable);
    SetRaw(u"Software\\Types", u"multi", REG_MULTI_SZ, multi, sizeof multi);
    SetRaw(u"Software\\Types", u"plain", REG_SZ, expandable, sizeof expandable);
    SetRaw(u"Software\\Types", u"open", REG_SZ, unterminated, sizeof unterminated);
    SetRaw(u"Software\\Types", u"odd", REG_SZ, odd, sizeof odd);
    SetRaw(u"Software\\Types", u"binary", REG_BINARY, expandable, sizeof expandable);

    struct Case { const char16_t* name; int expand; const char16_t* expected; };
    // A list gives just its first text. The expand flag acts on the type of the value, not on
    // percent signs found in it.
    const Case cases[] = {
        {u"expand", 1, u"/srv/scenes/in"},
        {u"expand", 0, u"%ZENTRIM_REGUTIL_FOLDER%/in"},
        {u"plain", 1, u"%ZENTRIM_REGUTIL_FOLDER%/in"},   // only REG_EXPAND_SZ expands
        {u"multi", 0, u"first"},
        {u"open", 0, u"ab"},
        {u"odd", 0, u"x"},
        {u"binary", 1, u""},
    };
    CRegUtil reg;
    // Opened without the create flag, since the SetRaw calls above have already made the key.
    ASSERT_EQ(reg.SetPath(u"HKEY_CURRENT_USER\\Software\\Types", 0), 1);
    for (const Case& c : cases) {
        EXPECT_EQ(reg.GetKeyString(c.name, c.expand), CString(c.expected)) << ToUtf8(c.name);
        // A value of another type counts as missing: the default.
        const CString subKeyExpected = CString(c.name) == u"binary" ? CString(u"default") : CString(c.expected);
        // An empty sub-key name addresses the path key itself. The two readers differ for the
        // binary value: GetKeyString gives an empty text, while this one gives the default.
        EXPECT_EQ(reg.GetSubKeyString(u"", c.name, u"default", c.expand), subKeyExpected) << ToUtf8(c.name);
    }
    ::unsetenv("ZENTRIM_REGUTIL_FOLDER");
}

TEST_F(RegUtilTest, SubKeyValuesAndTheirDefaults) {
    CRegUtil reg;
    ASSERT_EQ(reg.SetPath(u"HKEY_CURRENT_USER\\Software\\Varnholt", 1), 1);
    EXPECT_EQ(reg.GetSubKeyString(u"Zentrim", u"DIR", u"/default", 0), CString(u"/default"));   // no key
    EXPECT_EQ(reg.GetSubKeyInt(u"Zentrim", u"count", -7), -7);
    // Neither Zentrim nor Paths exists yet, so the write has to create both levels on the way to
    // the value.
    EXPECT_EQ(reg.WriteSubKeyString(u"Zentrim\\Paths", u"DIR", u"/opt/Zentrim"), 1);
    EXPECT_EQ(reg.WriteSubKeyInt(u"Zentrim", u"count", 3), 1);
    EXPECT_EQ(reg.GetSubKeyString(u"Zentrim\\Paths", u"DIR", u"/default", 0), CString(u"/opt/Zentrim"));
    EXPECT_EQ(reg.GetSubKeyString(u"Zentrim\\Paths", u"other", u"/default", 0), CString(u"/default"));   // no value
    EXPECT_EQ(reg.GetSubKeyInt(u"Zentrim", u"count", -7), 3);
    EXPECT_EQ(reg.GetSubKeyInt(u"Zentrim", u"missing", -7), -7);

    EXPECT_EQ(reg.DeleteValue(u"Zentrim", u"count"), 1);
    EXPECT_EQ(reg.GetSubKeyInt(u"Zentrim", u"count", -7), -7);
    // The second delete finds no value and reports 0, the same result as for the missing key in
    // the next call.
    EXPECT_EQ(reg.DeleteValue(u"Zentrim", u"count"), 0);
    EXPECT_EQ(reg.DeleteValue(u"Nowhere", u"count"), 0);
}

TEST_F(RegUtilTest, DeleteKeyNeedsASubKeyName) {
    // The four bytes are the DWORD 1 in little-endian order; the terminator of the literal is left
    // out by the size.
    SetRaw(u"Software\\Varnholt\\Zentrim\\Render", u"gamma", REG_DWORD, "\x01\x00\x00\x00", 4);
    // This serves to make a key that has a value but no sub-keys. The empty name stands for the
    // key's default value.
    SetRaw(u"Software\\Varnholt\\Empty", u"", REG_NONE, nullptr, 0);

    CRegUtil root;
    ASSERT_EQ(root.SetPath(u"HKEY_CURRENT_USER", 0), 1);
    // Each of these names comes down to no sub-key at all, which would leave the open key itself
    // as the target, here the whole of HKEY_CURRENT_USER. The cast is needed because a bare
    // nullptr would give the list two element types.
    for (LPCWSTR name : {static_cast<LPCWSTR>(nullptr), u"", u"\\", u"\\\\"}) {
        for (int recursive : {0, 1}) EXPECT_EQ(root.DeleteKey(name, recursive), 0);
    }
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, u"Software\\Varnholt\\Zentrim\\Render"));

    CRegUtil vendor;
    ASSERT_EQ(vendor.SetPath(u"HKEY_CURRENT_USER\\Software\\Varnholt", 0), 1);
    EXPECT_EQ(vendor.DeleteKey(u"", 1), 0);
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, u"Software\\Varnholt\\Zentrim"));
    // Without the recursive flag a key with sub-keys is refused, and nothing below it is touched.
    // Values do not block the deletion, as the key Empty shows next.
    EXPECT_EQ(vendor.DeleteKey(u"Zentrim", 0), 0);   // it has sub-keys
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, u"Software\\Varnholt\\Zentrim"));
    EXPECT_EQ(vendor.DeleteKey(u"Empty", 0), 1);
    EXPECT_EQ(vendor.DeleteKey(u"Zentrim", 1), 1);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, u"Software\\Varnholt\\Zentrim"));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, u"Software\\Varnholt\\Empty"));
    // The recursive delete stops at the named key, so its parent is still there.
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, u"Software\\Varnholt"));
}

TEST_F(RegUtilTest, EnumeratesSubKeysAndValues) {
    const DWORD one = 1;
    // The keys are made in the order beta, Alpha but are expected back as Alpha, beta. The values
    // of Alpha come back in the order they were written, second before first.
    SetRaw(u"Software\\List\\beta", u"x", REG_DWORD, &one, 4);
    SetRaw(u"Software\\List\\Alpha", u"second", REG_DWORD, &one, 4);
    SetRaw(u"Software\\List\\Alpha", u"first", REG_DWORD, &one, 4);

    CRegUtil reg;
    ASSERT_EQ(reg.SetPath(u"HKEY_CURRENT_USER\\Software\\List", 0), 1);
    // The start call must succeed before names are fetched. The enumeration stays open until the
    // matching end call, even after the last name was returned.
    ASSERT_EQ(reg.StartSubKeyEnum(), 1);
    char16_t name[64];
    std::vector<CString> keys;
    while (reg.GetNextSubKeyName(name, 64)) keys.emplace_back(name);
    reg.EndSubKeyEnum();
    EXPECT_EQ(keys, texts({u"Alpha", u"beta"}));

    ASSERT_EQ(reg.StartValueSection(u"Alpha"), 1);
    // A buffer of no characters fails without using up a value: the loop below still gets "second"
    // as its first name.
    EXPECT_EQ(reg.GetNextValueName(name, 0), 0);
    std::vector<CString> values;
    while (reg.GetNextValueName(name, 64)) values.emplace_back(name);
    EXPECT_EQ(values, texts({u"second", u"first"}));
    DWORD value = 0;
    EXPECT_EQ(reg.GetKeyInt(u"first", value), 1);   // the section's key serves the value calls
    EXPECT_EQ(value, 1u);
    reg.EndValueSection();
    // The value "first" exists in Alpha but not in List, so the failure shows that ending the
    // section switched the key back.
    EXPECT_EQ(reg.GetKeyInt(u"first", value), 0);   // the path key again
    EXPECT_EQ(reg.StartValueSection(u"Missing"), 0);

    // A short buffer ends the walk instead of cutting a name.
    ASSERT_EQ(reg.StartSubKeyEnum(), 1);
    // "Alpha" needs six characters with its terminator and the buffer takes three. The return
    // value is the same 0 as at the end of the list, so the last result has to tell the two apart.
    EXPECT_EQ(reg.GetNextSubKeyName(name, 3), 0);
    EXPECT_EQ(reg.GetLastResult(), ERROR_MORE_DATA);
    reg.EndSubKeyEnum();
}

TEST_F(RegUtilTest, DefaultPathNeedsTheApplicationName) {
    std::vector<MESSAGE_BOX_REQUEST> boxes;
    // The hook answers message boxes in place of a user, so the test does not wait for a click. It
    // writes to boxes by reference, so boxes is declared first and outlives it.
    CMessageBoxHookScope hook([&](const MESSAGE_BOX_REQUEST& request) {
        boxes.push_back(request);
        return IDOK;
    });
    CRegUtil anonymous;
    ASSERT_EQ(anonymous.SetPath(u"HKEY_CURRENT_USER", 0), 1);
    EXPECT_EQ(anonymous.SetPath(), 0);
    // An ASSERT, because the lines below index the first box and must not run when there is none.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, CString(u"Default form of SetPath requires you to specify the appname in the constructor."));
    EXPECT_EQ(boxes[0].caption, CString(u"CRegUtil - Error"));
    // The type also carries button flags, so the mask leaves just the icon bits for the
    // comparison.
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONSTOP));

    CRegUtil named(u"Zentrim");
    ASSERT_EQ(named.SetPath(u"HKEY_CURRENT_USER", 0), 1);
    EXPECT_EQ(named.SetPath(), 1);
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, u"Software\\Test\\Zentrim"));
    // Still one box, the one from the anonymous object, so the named object reported no error.
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(RegUtilTest, CopiesFindTheSameKey) {
    const char16_t* names[] = {u"SOFTWARE", u"Varnholt", u"Zentrim"};
    CRegUtil machine(KEY_READ | KEY_WRITE);
    // This form takes the names already split, with their count and the root as separate
    // arguments, so no path text is parsed.
    ASSERT_EQ(machine.SetPath(names, 3, HKEY_LOCAL_MACHINE, 1), 1);
    EXPECT_EQ(machine.WriteKeyString(u"MAYA", u"/opt/maya"), 1);

    // A copy keeps the root and the component names even though this path was set from an array
    // and not from a text.
    const CRegUtil copy(machine);
    EXPECT_EQ(copy.GetRootKey(), HKEY_LOCAL_MACHINE);
    EXPECT_EQ(components(copy), texts({u"SOFTWARE", u"Varnholt", u"Zentrim"}));
    // A copy of a copy, so reading the value shows that the key can still be found after two
    // steps.
    CRegUtil reader(copy);
    EXPECT_EQ(reader.GetKeyString(u"MAYA", 0), CString(u"/opt/maya"));
    // Climbs from Zentrim to Varnholt and creates Other there, so the copy can also move and make
    // keys, which an object with read access alone cannot do.
    EXPECT_EQ(reader.SetRelPath(u"..\\Other", 1), 1);
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Varnholt\\Other"));

    // A path text without a root name: the copy starts at HKEY_CURRENT_USER.
    CRegUtil user;
    user.SetPath(u"HKEY_USERS", 0);
    // This text names no root, so the object stays at HKEY_USERS from the call before it, and Tool
    // is made there.
    ASSERT_EQ(user.SetPath(u"Software\\Tool", 1), 1);
    const CRegUtil userCopy(user);
    EXPECT_EQ(userCopy.GetRootKey(), HKEY_CURRENT_USER);
}

}  // namespace
