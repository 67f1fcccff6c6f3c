// Profile binaries and floats in both homes of the profile, the memory file's growth, the
// stopwatch on a hand-driven clock, module descriptions from a version resource written
// by hand, library versions and program paths of registry command strings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "platform/core/App.h"
#include "platform/core/Clock.h"
#include "platform/core/Handle.h"
#include "platform/core/ResourceTable.h"
#include "platform/core/TextCodec.h"
#include "platform/core/Thread.h"
#include "platform/core/UserPrompt.h"
#include "platform/registry/Registry.h"
#include "platform/registry/SettingsFolder.h"
#include "platform/testing/TempFolder.h"
#include "tools/foundation/CustomMemFile.h"
#include "tools/foundation/ProfileHelpers.h"
#include "tools/foundation/ProfileTimer.h"
#include "tools/foundation/tests/CustomDataTestSupport.h"

using bag_test::Bytes;

namespace {

// A fresh settings folder for the profile of one test.
class SettingsFolderScope {
public:
    // The variable is set in the constructor, so a scope must be created before the application
    // object that reads its settings. Scopes may nest, since each puts back the value it found.
    SettingsFolderScope() {
        // The old value is copied into a string because the pointer from getenv may become invalid
        // once setenv changes the variable.
        if (const char* old = std::getenv(kSettingsFolderVariable)) m_previous = old;
        setenv(kSettingsFolderVariable, m_folder.Path().c_str(), 1);
    }
    ~SettingsFolderScope() {
        // The environment is restored in the destructor's body, before the members are destroyed,
        // so the variable does not name the temporary folder while that is going away.
        if (m_previous)
            setenv(kSettingsFolderVariable, m_previous->c_str(), 1);
        else
            unsetenv(kSettingsFolderVariable);
    }
    std::string Join(const std::string& name) const { return m_folder.Join(name); }

private:
    testing_support::TempFolder m_folder;
    // Empty when the variable was not set at all, which is not the same as set to an empty string;
    // the destructor unsets it in the first case only.
    std::optional<std::string> m_previous;
};

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Copies the bytes into a vector and frees the array, which GetProfileBinary allocates and leaves
// to its caller to release with delete[]. Failure and an entry without bytes both come back as an
// empty vector.
std::vector<BYTE> profileBytes(LPCWSTR section, LPCWSTR entry) {
    BYTE* data = nullptr;
    UINT size = 0;
    if (!GetProfileBinary(section, entry, &data, &size)) return {};
    std::vector<BYTE> bytes(data, data + size);
    delete[] data;
    return bytes;
}

}  // namespace

// --- profile binaries and floats ------------------------------------------------------------

TEST(ProfileBinary, ProfileFileHoldsTwoLettersAByte) {
    // The declaration order counts: the settings folder is in place before the application exists
    // and outlives it.
    SettingsFolderScope settings;
    CWinApp app(u"Helpers");
    const BYTE bytes[] = {0x12, 0xAB};
    EXPECT_EQ(WriteProfileBinary(u"settings", u"pair", bytes, 2), 1);
    // Each byte becomes two letters counted from 'A', the low half first: 0x12 gives 2 and 1,
    // "CB"; 0xAB gives 11 and 10, "LK".
    EXPECT_EQ(readText(settings.Join("Helpers.ini")), "[settings]\npair=CBLK\n");
    EXPECT_EQ(profileBytes(u"settings", u"pair"), (std::vector<BYTE>{0x12, 0xAB}));

    EXPECT_EQ(WriteProfileFloat(u"settings", u"ratio", 0.5f), 1);
    // The last byte, 0x3F, has the halves 15 and 3 and so becomes "PD"; the three zero bytes
    // before it are "AA" each.
    EXPECT_NE(readText(settings.Join("Helpers.ini")).find("ratio=AAAAAAPD\n"), std::string::npos);   // 00 00 00 3F
    float value = 0;
    EXPECT_EQ(GetProfileFloat(u"settings", u"ratio", value, 2.0f), 1);
    EXPECT_EQ(value, 0.5f);

    // Three bytes are no float; absent and empty entries are no bytes.
    EXPECT_EQ(app.WriteProfileString(u"settings", u"three", u"BAAACA"), TRUE);
    EXPECT_EQ(profileBytes(u"settings", u"three"), (std::vector<BYTE>{0x01, 0x00, 0x02}));
    // A size other than that of a float counts as failure, and the output then receives the
    // default instead of keeping its old 0.5.
    EXPECT_EQ(GetProfileFloat(u"settings", u"three", value, 2.0f), 0);
    EXPECT_EQ(value, 2.0f);
    EXPECT_EQ(app.WriteProfileString(u"settings", u"empty", u""), TRUE);
    // Both outputs start with values other than null and zero, so the checks below prove that a
    // failed read resets them.
    BYTE* data = reinterpret_cast<BYTE*>(&value);
    UINT size = 9;
    EXPECT_EQ(GetProfileBinary(u"settings", u"empty", &data, &size), 0);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(GetProfileBinary(u"settings", u"absent", &data, &size), 0);
}

TEST(ProfileBinary, RegistryKeepsBinaryValuesOfAnyType) {
    SettingsFolderScope settings;
    CWinApp app(u"Zentrim");
    // With a registry key set, the same helpers store their values under HKEY_CURRENT_USER and no
    // longer in an .ini file. The path opened below is built from this key, the application's name
    // and the section.
    app.SetRegistryKey(u"Varnholt");
    EXPECT_EQ(WriteProfileFloat(u"Render", u"gamma", 2.2f), 1);
    float value = 0;
    EXPECT_EQ(GetProfileFloat(u"Render", u"gamma", value, 1.0f), 1);
    EXPECT_EQ(value, 2.2f);

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Varnholt\\Zentrim\\Render", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD type = 0, bytes = 0;
    // A null data pointer asks for the type and the size only: the float is stored as its four raw
    // bytes, not as letters.
    EXPECT_EQ(RegQueryValueExW(key, u"gamma", nullptr, &type, nullptr, &bytes), ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_BINARY));
    EXPECT_EQ(bytes, 4u);
    RegCloseKey(key);

    EXPECT_TRUE(app.WriteProfileString(u"Render", u"name", u"ab"));   // 61 00 62 00 00 00
    // The read does not look at the value's type, so a string comes back as its UTF-16 bytes with
    // the null: three units, six bytes. Six is not the size of a float, and the read below falls
    // back to its default.
    EXPECT_EQ(profileBytes(u"Render", u"name"), (std::vector<BYTE>{0x61, 0, 0x62, 0, 0, 0}));
    EXPECT_EQ(GetProfileFloat(u"Render", u"name", value, 1.0f), 0);
    EXPECT_EQ(value, 1.0f);
}

TEST(ProfileBinary, NothingWithoutAnApplication) {
    // The tests above create their applications on the stack; this confirms that none is still
    // registered, without which the rest would prove nothing.
    ASSERT_EQ(AfxGetApp(), nullptr);
    const BYTE bytes[] = {1};
    EXPECT_EQ(WriteProfileBinary(u"settings", u"x", bytes, 1), 0);
    float value = 0;
    // Even without an application the caller gets the default in `value`, along with the answer 0.
    EXPECT_EQ(GetProfileFloat(u"settings", u"x", value, 3.0f), 0);
    EXPECT_EQ(value, 3.0f);
}

// --- the memory file ------------------------------------------------------------------------

TEST(CustomMemFile, GeometricGrowthRaisesTheStep) {
    struct Case {
        UINT flags;
        SIZE_T growBytes;
        SIZE_T bufferSize;
    };
    // Both files start with a full buffer of 10000 bytes and a step of 1024, and one more byte
    // makes them grow. With the flag the step rises to 6000 and the buffer to 10000 + 6000 =
    // 16000; without it the step stays and the buffer becomes 11024.
    const Case cases[] = {{CCustomMemFile::GEOMETRIC_GROWTH, 6000, 16000}, {0, 1024, 11024}};
    for (const Case& c : cases) {
        // The buffer comes from malloc because the file takes it over, may reallocate it while
        // growing, and hands it back for free() at the end.
        BYTE* buffer = static_cast<BYTE*>(std::malloc(10000));
        std::memset(buffer, 0x5A, 10000);
        CCustomMemFile file(buffer, 10000, 1024, c.flags);
        EXPECT_EQ(file.GetLength(), 10000u) << "the buffer is the file's content";
        file.SeekToEnd();
        file.Write("!", 1);
        EXPECT_EQ(file.GetGrowBytes(), c.growBytes) << c.flags;
        EXPECT_EQ(file.GetBufferSize(), c.bufferSize) << c.flags;
        EXPECT_EQ(file.GetLength(), 10001u);
        // The first byte is read back to show that growing kept the old content.
        BYTE first = 0;
        file.SeekToBegin();
        file.Read(&first, 1);
        EXPECT_EQ(first, 0x5A);
        // Detach returns the current buffer, which may have moved during the write, so `buffer`
        // must not be freed or used in its place.
        std::free(file.Detach());
    }

    // A default file starts with nothing and grows at least by its step.
    CCustomMemFile file;
    EXPECT_EQ(file.GetFlags(), UINT(CCustomMemFile::GEOMETRIC_GROWTH));
    EXPECT_EQ(file.GetBufferSize(), 0u);
    file.Write("abc", 3);
    // Three bytes would fit in far less, but the buffer grows by a whole step of 1024.
    EXPECT_EQ(file.GetBufferSize(), 1024u);
}

// --- the stopwatch --------------------------------------------------------------------------

TEST(ProfileTimer, MeasuresTicksShowsThemAndRestoresThePriority) {
    CManualClock clock(5000);
    std::vector<CString> shown;
    // The hook receives the message boxes in place of a user and records their texts, so the test
    // can count them and does not wait for a click.
    CMessageBoxHookScope boxes([&](const MESSAGE_BOX_REQUEST& request) {
        shown.push_back(request.text);
        return IDOK;
    });
    // The thread function captures nothing, so that it converts to a plain function pointer; its
    // clock and its results travel through this struct. Only the thread writes the results, and
    // the test reads them after the wait, so no lock is needed.
    struct Seen {
        CManualClock* clock;
        int during = 0, after = 0;
        DWORD first = 0, second = 0;
    } seen{&clock};
    // Priorities are those of platform threads.
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID parameter) -> DWORD {
            auto* seen = static_cast<Seen*>(parameter);
            // A priority other than the normal one shows that End puts back what Start found, and
            // not a fixed level.
            SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
            CProfileTimer timer;
            timer.Start();
            seen->during = GetThreadPriority(GetCurrentThread());
            seen->clock->Advance(1234);
            // The copy is taken while the first timer runs. Both then measure from clock value
            // 5000, and the second End gives 1234 + 66 = 1300.
            CProfileTimer copy;
            copy = timer;
            seen->first = timer.End(u"Contraction");
            seen->after = GetThreadPriority(GetCurrentThread());
            seen->clock->Advance(66);
            seen->second = copy.End(CString());
            return 0;
        },
        &seen, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    WaitForSingleObject(thread, 0xFFFFFFFF);
    CloseHandle(thread);

    EXPECT_EQ(seen.during, int(THREAD_PRIORITY_HIGHEST));
    EXPECT_EQ(seen.after, int(THREAD_PRIORITY_BELOW_NORMAL));
    EXPECT_EQ(seen.first, 1234u);
    EXPECT_EQ(seen.second, 1300u) << "a copy measures from the same start";
    ASSERT_EQ(shown.size(), 1u) << "no label, no box";
    EXPECT_EQ(shown[0], CString(u"Contraction 1234 ms 1.2340 s\n"));
}

// --- versions -------------------------------------------------------------------------------

namespace {

// One block of a version resource, laid out by hand: length, value length, type, the key
// and its null, padding to four bytes, the value, padding, then the children.
Bytes versionBlock(const char16_t* key, bool text, const Bytes& value, WORD valueLength, const std::vector<Bytes>& children) {
    // The length in the first two bytes is unknown until the children are in, so it starts as zero
    // and is patched at the end, low byte first. Padding is counted from the start of the block,
    // which works for nested blocks because each child begins on a multiple of four. An empty
    // FileDescription string takes 6 + 32 bytes, 2 of padding and 2 of value: 42.
    Bytes block;
    block.u16(0).u16(valueLength).u16(text ? 1 : 0);
    for (const char16_t* at = key; *at; ++at) block.u16(*at);
    block.u16(0);
    while (block.size() % 4) block.zeros(1);
    block.vec().insert(block.vec().end(), value.vec().begin(), value.vec().end());
    // Padding goes before each child and not after the last one, so the stored length ends with
    // the last real byte.
    for (const Bytes& child : children) {
        while (block.size() % 4) block.zeros(1);
        block.vec().insert(block.vec().end(), child.vec().begin(), child.vec().end());
    }
    block.vec()[0] = BYTE(block.size() & 0xFF);
    block.vec()[1] = BYTE(block.size() >> 8);
    return block;
}

Bytes versionString(const char16_t* key, const char16_t* text) {
    Bytes value;
    // Text values give their length in UTF-16 units, including the null, and not in bytes:
    // "Zentrim" counts 8 and fills 16 bytes. Binary values, such as the translation list, give
    // bytes.
    WORD units = 1;
    for (const char16_t* at = text; *at; ++at, ++units) value.u16(*at);
    value.u16(0);
    return versionBlock(key, true, value, units, {});
}

}  // namespace

TEST(VersionHelpers, DescriptionComesFromTheFirstTranslationThatHasOne) {
    Bytes fixed;
    fixed.u32(0xFEEF04BD).zeros(48);
    Bytes translations;
    // Two pairs of language and code page, 4 bytes each, hence the value length 8 below. Written
    // as eight hex digits, a pair names its string table: 0x0407 and 0x04B0 give 040704b0. That
    // first table has an empty description, so the search must go on to the second.
    translations.u16(0x0407).u16(0x04B0).u16(0x0409).u16(0x04B0);
    const Bytes resource = versionBlock(
        u"VS_VERSION_INFO", false, fixed, 52,
        {versionBlock(u"StringFileInfo", true, Bytes(), 0,
                      {versionBlock(u"040704b0", true, Bytes(), 0, {versionString(u"FileDescription", u"")}),
                       versionBlock(u"040904B0", true, Bytes(), 0,
                                    {versionString(u"ProductName", u"Zentrim"),
                                     versionString(u"FileDescription", u"Zentrim test tools")})}),
         versionBlock(u"VarFileInfo", true, Bytes(), 0, {versionBlock(u"Translation", false, translations, 8, {})})});
    // The item is static because the static table keeps its address; its content is assigned on
    // each run, since the resource bytes live only as long as this test. `resource` is declared
    // before the registration and therefore outlives it.
    static RESOURCE_ITEM item;
    item = RESOURCE_ITEM{16, 1, 1033, resource.data(), resource.size()};
    static const RESOURCE_TABLE table{nullptr, 0, &item, 1};
    CResourceRegistration registration(&table, &table);
    ASSERT_NE(registration.Module(), nullptr);

    EXPECT_EQ(GetApplicationDescription(GetModulePath(registration.Module())), CString(u"Zentrim test tools"));
}

TEST(VersionHelpers, ModulesWithoutVersionResourceGiveTheirFileName) {
    struct Case {
        CString path;
        CString description;
    };
    const CString library = GetModulePath(GetModuleHandleW(u"libOrvPlatformRegistry.so"));
    // An empty path would turn the last row below into a second copy of the first, and the case of
    // a loaded library would go untested.
    ASSERT_FALSE(library.IsEmpty());
    // Both kinds of slash separate folders, and neither of the two made-up files has to exist. An
    // empty path gives an empty description.
    const Case cases[] = {
        {CString(), CString()},
        {u"/nowhere/Tool.so", u"Tool.so"},
        {u"\\\\server\\share\\Tool.exe", u"Tool.exe"},
        {library, library.Mid(library.ReverseFind(u'/') + 1)},
    };
    for (const Case& c : cases) EXPECT_EQ(GetApplicationDescription(c.path), c.description) << ToUtf8(c.path);
}

TEST(VersionHelpers, LibrariesWithoutVersionExportAnswerAllOnes) {
    CString notLoaded(u"libNotLoadedAnywhere.so");
    EXPECT_EQ(GetDllVersion(notLoaded), kNoDllVersion);
    CString loaded(u"libOrvPlatformRegistry.so");
    // Makes sure the second question is about a loaded library that lacks the export, and not
    // again about one that is not loaded.
    ASSERT_NE(GetModuleHandleW(loaded), nullptr);
    EXPECT_EQ(GetDllVersion(loaded), kNoDllVersion);
    EXPECT_EQ(IsXPCommonControls(), 1);
    EXPECT_EQ(IsXPCommonControls(), 1);
}

TEST(VersionHelpers, ProgramPathOfARegistryCommand) {
    setenv("ZENTRIM_TEST_TOOLS", "/opt/tools", 1);
    struct Case {
        const char16_t* value;
        UINT type;
        int result;
        const char16_t* path;
    };
    // A quoted command gives the text between its quotes, blanks included. An unquoted one ends
    // after ".exe" in either case, so the arguments are dropped, and a command without ".exe" is
    // refused. Of the types listed, the three string types are accepted, and REG_EXPAND_SZ has its
    // variables replaced first.
    const Case cases[] = {
        {u"\"C:\\Program Files\\Tool\\Tool.exe\" -open \"%1\"", REG_SZ, 1, u"C:\\Program Files\\Tool\\Tool.exe"},
        {u"C:\\TOOLS\\VIEW.EXE %1", REG_MULTI_SZ, 1, u"C:\\TOOLS\\VIEW.EXE"},
        {u"%ZENTRIM_TEST_TOOLS%/Run.exe --x", REG_EXPAND_SZ, 1, u"/opt/tools/Run.exe"},
        {u"/usr/bin/tool %1", REG_SZ, 0, u"unchanged"},
        {u"C:\\Tool.exe", REG_DWORD, 0, u"unchanged"},
        {u"C:\\Tool.exe", REG_BINARY, 0, u"unchanged"},
    };
    for (const Case& c : cases) {
        // The preset text shows that a refusal leaves the caller's string as it was.
        CString path(u"unchanged");
        EXPECT_EQ(GetNameFromRegistry(c.value, c.type, path), c.result) << Utf8Of(c.value);
        EXPECT_EQ(path, CString(c.path)) << Utf8Of(c.value);
    }
    // An expansion longer than a path is refused.
    setenv("ZENTRIM_TEST_TOOLS", std::string(300, 'x').c_str(), 1);
    CString path;
    // The expanded text is 304 characters long and ends in ".exe", so its length is the only thing
    // that can make it fail.
    EXPECT_EQ(GetNameFromRegistry(u"%ZENTRIM_TEST_TOOLS%.exe", REG_EXPAND_SZ, path), 0);
}
