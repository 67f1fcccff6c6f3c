// Module records, resource strings in the thread's language, module states and the chain
// of extension libraries. The program carries TestResources.rc; a second module is made by
// registering a table with the platform library's own record.
#include <gtest/gtest.h>

#include <thread>

#include "platform/core/Clock.h"
#include "platform/core/Module.h"
#include "platform/core/Thread.h"
#include "platform/testing/TempFolder.h"
#include "platform/core/tests/TextPrinting.h"

namespace {

// Exercises resource lookup across two modules, the test program with its compiled strings and the
// platform library with tables registered by hand. The first tests ask for strings, typed items
// and module paths directly. Those on the fixture make a private module state current and look
// strings up through its resource handle and its chain of extension libraries. Languages and
// resource handles belong to a thread, so the last tests compare threads started by the platform
// with plain std::thread ones.
HINSTANCE program() { return GetModuleHandleW(nullptr); }
// A module other than the program: the platform library itself.
HINSTANCE platformLibrary() { return ModuleHandleFromAddress(reinterpret_cast<const void*>(&GetTickCount)); }

// The last number is the length in UTF-16 units without the null, so it must change with the text:
// "Platform hello" has 14. Id 100 also exists in the program with another text, which shows which
// module answered.
const RESOURCE_STRING kPlatformStrings[] = {
    {100, 1033, u"Platform hello", 14},
    {200, 1036, u"Seulement dans la plateforme", 28},
};
const RESOURCE_TABLE kPlatformTable = {kPlatformStrings, 2, nullptr, 0};

const BYTE kItemEnglish[] = {1, 2, 3};
const BYTE kItemFrench[] = {4, 5};
// Only the address and the size given in kItems matter here; the records share these bytes but
// differ in size, so a size identifies the record that was found.
const BYTE kItemNeighbour[] = {9, 9, 9, 9, 9, 9, 9};
// Neighbours of type 10, id 7 on both sides of it, in type and in id, each its own size.
const RESOURCE_ITEM kItems[] = {
    {11, 7, 1033, kItemNeighbour, 7},
    {10, 7, 1036, kItemFrench, 2},
    {10, 9, 1033, kItemNeighbour, 6},
    {10, 7, 1033, kItemEnglish, 3},
    {9, 7, 1033, kItemNeighbour, 4},
    {10, 6, 1036, kItemNeighbour, 5},
};
// The counts stand beside the pointers and must match the arrays: no strings and six items.
const RESOURCE_TABLE kItemTable = {nullptr, 0, kItems, 6};

// Sets the calling thread's language for a scope. The destructor puts the earlier one back, so a
// test that leaves early through an ASSERT does not change the language for later tests on the
// same thread.
class ThreadLanguage {
public:
    // The initializer list reads the old language before the body replaces it; the other way round
    // the destructor would restore the wrong one.
    explicit ThreadLanguage(LANGID language) : m_previous(GetThreadUILanguage()) { SetThreadUILanguage(language); }
    ~ThreadLanguage() { SetThreadUILanguage(m_previous); }

private:
    LANGID m_previous;
};

// Drops the success flag, so a missing string shows up as empty text in the comparison.
CString loaded(HINSTANCE module, UINT id, LANGID language) {
    CString text;
    LoadResourceString(module, id, language, text);
    return text;
}

}  // namespace

TEST(ModuleRecordTest, StringsFollowTheLanguageWithFallback) {
    struct Case { UINT id; LANGID language; const char16_t* text; };
    const Case cases[] = {
        {100, 1033, u"Hello"},
        {100, 1036, u"Bonjour"},
        {100, 2060, u"Bonjour"},                  // another French: the French table
        {100, 1031, u"Hello"},                    // German: English
        {101, 1036, u"Only in English"},          // missing in French: English
        {102, 1033, u"Seulement en français"},    // only in French: that one
        {104, 1036, u"Belge"},                    // only in Belgian French
        {104, 1033, u"Belge"},
    };
    for (const Case& c : cases) EXPECT_EQ(loaded(program(), c.id, c.language), CString(c.text)) << c.id << " " << c.language;
}

TEST(ModuleRecordTest, MissingStringsAndModulesGiveFalseAndEmptyText) {
    CString text(u"old");
    EXPECT_FALSE(LoadResourceString(program(), 999, 1033, text));
    EXPECT_TRUE(text.IsEmpty());
    text = u"old";
    // 0x1000 is a made-up handle that matches no module. The old text must be cleared on this path
    // too, not only for a missing id.
    EXPECT_FALSE(LoadResourceString(reinterpret_cast<HINSTANCE>(0x1000), 100, 1033, text));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_TRUE(HasResourceString(program(), 102));
    EXPECT_FALSE(HasResourceString(program(), 999));
}

TEST(ModuleRecordTest, EscapesOfTheScriptArriveAsUnits) {
    EXPECT_EQ(loaded(program(), 103, 1033), CString(u"Line one\nLine two \"quoted\" caf\u00E9 \U0001F600"));
}

TEST(ModuleRecordTest, LoadStringWCopiesInTheThreadLanguageAndCuts) {
    ThreadLanguage french(1036);
    char16_t buffer[5] = {u'x', u'x', u'x', u'x', u'x'};
    // Five units hold four of text and the null, so "Bonjour" is cut to "Bonj" and the result
    // counts the 4 copied units.
    EXPECT_EQ(LoadStringW(program(), 100, buffer, 5), 4);
    EXPECT_EQ(CString(buffer), CString(u"Bonj"));
    EXPECT_EQ(LoadStringW(program(), 999, buffer, 5), 0);
    EXPECT_EQ(buffer[0], u'\0');

    const char16_t* direct = nullptr;
    // With a size of 0 the buffer argument is taken as the place for a pointer to the stored text.
    // Nothing is copied, and the result is the full length, 7.
    EXPECT_EQ(LoadStringW(program(), 100, reinterpret_cast<LPWSTR>(&direct), 0), 7);
    ASSERT_NE(direct, nullptr);
    // Built with the returned length, so the check does not depend on a null after the stored
    // text.
    EXPECT_EQ(CString(direct, 7), CString(u"Bonjour"));
}

TEST(ModuleRecordTest, RegistrationLastsAsLongAsItsObject) {
    {
        // The address only tells which module the table joins; any function inside the platform
        // library would do.
        CResourceRegistration registration(reinterpret_cast<const void*>(&GetTickCount), &kPlatformTable);
        EXPECT_EQ(registration.Module(), platformLibrary());
        EXPECT_EQ(loaded(platformLibrary(), 100, 1033), CString(u"Platform hello"));
        EXPECT_EQ(loaded(program(), 100, 1033), CString(u"Hello"));
    }
    EXPECT_FALSE(HasResourceString(platformLibrary(), 100));
}

TEST(ModuleRecordTest, TypedResourcesAreFoundByTypeIdAndLanguage) {
    CResourceRegistration registration(reinterpret_cast<const void*>(&GetTickCount), &kItemTable);
    HRSRC english = FindResourceExW(platformLibrary(), MAKEINTRESOURCEW(10), MAKEINTRESOURCEW(7), 1033);
    ASSERT_NE(english, nullptr);
    EXPECT_EQ(SizeofResource(platformLibrary(), english), 3u);
    EXPECT_EQ(static_cast<const BYTE*>(LockResource(LoadResource(platformLibrary(), english)))[2], 3);
    // 2060 is 0x80C and 1036 is 0x40C: both have 0x0C in the low ten bits, the primary language.
    // The French record of 2 bytes is therefore chosen over the English one of 3.
    HRSRC french = FindResourceExW(platformLibrary(), MAKEINTRESOURCEW(10), MAKEINTRESOURCEW(7), 2060);
    EXPECT_EQ(SizeofResource(platformLibrary(), french), 2u);
    // FindResourceW takes the id before the type, the reverse of FindResourceExW above. This asks
    // for id 8 of type 10, which no record has.
    EXPECT_EQ(FindResourceW(platformLibrary(), MAKEINTRESOURCEW(8), MAKEINTRESOURCEW(10)), nullptr);
    EXPECT_EQ(FindResourceW(platformLibrary(), u"named", MAKEINTRESOURCEW(10)), nullptr);

    struct Case { WORD type; WORD id; DWORD size; };
    // Each size belongs to one record only. Type 10, id 6 exists just in 1036, so asking in 1033
    // also shows that an item falls back to the language it has.
    const Case neighbours[] = {{9, 7, 4}, {10, 6, 5}, {10, 9, 6}, {11, 7, 7}};
    for (const Case& c : neighbours) {
        HRSRC found = FindResourceExW(platformLibrary(), MAKEINTRESOURCEW(c.type), MAKEINTRESOURCEW(c.id), 1033);
        EXPECT_EQ(SizeofResource(platformLibrary(), found), c.size) << c.type << "/" << c.id;
    }
}

TEST(ModuleRecordTest, ModuleNamesAndPaths) {
    const CString path = GetModulePath(nullptr);
    // The count covers the slash, so the whole file name is compared: 1 + 19 units.
    EXPECT_EQ(path.Right(20), CString(u"/platform_core_tests"));
    EXPECT_EQ(GetModuleHandleW(path), program());
    EXPECT_EQ(GetModuleHandleW(u"platform_core_tests"), program());
    EXPECT_EQ(GetModuleHandleW(u"no-such-library.so"), nullptr);
    EXPECT_EQ(GetModulePath(platformLibrary()).Right(22), CString(u"/libOrvPlatformCore.so"));

    char16_t small[6];
    // Six units leave room for five of the path and the null; the result is the number copied.
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 6), 5u);
    EXPECT_EQ(CString(small), path.Left(5));
}

// A module state of its own, as a regular library keeps; made current for the test.
class ModuleStateTest : public ::testing::Test {
protected:
    // Must stay declared before m_switch: members are built in this order and destroyed in
    // reverse, so the state exists for as long as it is current.
    AFX_MODULE_STATE m_state{TRUE, platformLibrary()};
    AFX_MAINTAIN_STATE2 m_switch{&m_state};
};

TEST_F(ModuleStateTest, ManagedStateSwitchesAndRestores) {
    EXPECT_EQ(AfxGetModuleState(), &m_state);
    EXPECT_EQ(AfxGetInstanceHandle(), platformLibrary());
    EXPECT_EQ(AfxGetResourceHandle(), platformLibrary());
    {
        // The switch lasts until the closing brace, after which the fixture's state must be
        // current again.
        AFX_MANAGE_STATE(AfxGetAppModuleState());
        EXPECT_EQ(AfxGetModuleState(), AfxGetAppModuleState());
        EXPECT_EQ(AfxGetInstanceHandle(), program());
    }
    EXPECT_EQ(AfxGetModuleState(), &m_state);
}

TEST_F(ModuleStateTest, ChainFindsStringsOfJoinedLibrariesNewestFirst) {
    ThreadLanguage english(1033);
    CString text;
    // The platform library has no strings registered yet and the chain is empty, so there is
    // nowhere to find 100.
    EXPECT_FALSE(AfxLoadString(100, text));
    EXPECT_EQ(AfxFindStringResourceHandle(100), platformLibrary());   // none has it: the current one

    AFX_EXTENSION_MODULE extension;
    ASSERT_TRUE(AfxInitExtensionModule(extension, program()));
    // The constructor links the object into the chain of the current state, here m_state, so the
    // state must be switched before the library is created.
    auto* library = new CDynLinkLibrary(extension);
    EXPECT_EQ(m_state.GetLibraries(), std::vector<CDynLinkLibrary*>{library});
    EXPECT_TRUE(AfxLoadString(100, text));
    EXPECT_EQ(text, CString(u"Hello"));
    EXPECT_EQ(AfxFindStringResourceHandle(100), program());

    // The current module has the string itself: it comes before the chain.
    CResourceRegistration registration(reinterpret_cast<const void*>(&GetTickCount), &kPlatformTable);
    EXPECT_TRUE(AfxLoadString(100, text));
    EXPECT_EQ(text, CString(u"Platform hello"));

    // A newer library is searched first.
    AfxSetResourceHandle(reinterpret_cast<HINSTANCE>(0x1000));
    // The handle set above matches no module, so the answer has to come from the chain. The newer
    // entry names the platform library and gives "Platform hello" before the older one can give
    // "Hello".
    auto* newer = new CDynLinkLibrary(platformLibrary(), platformLibrary());
    EXPECT_EQ(m_state.GetLibraries(), (std::vector<CDynLinkLibrary*>{newer, library}));
    EXPECT_TRUE(AfxLoadString(100, text));
    EXPECT_EQ(text, CString(u"Platform hello"));
    // Deleting an entry also unlinks it, and the search falls through to the older library.
    delete newer;
    EXPECT_TRUE(AfxLoadString(100, text));
    EXPECT_EQ(text, CString(u"Hello"));

    AfxTermExtensionModule(extension);
    EXPECT_TRUE(m_state.GetLibraries().empty());
    // The platform table is still registered, but the resource handle is the made-up one and the
    // chain is empty, so nothing leads to it.
    EXPECT_FALSE(AfxLoadString(100, text));
}

TEST_F(ModuleStateTest, TermOfOneStateLeavesTheOthersUnlessAll) {
    AFX_EXTENSION_MODULE extension;
    AfxInitExtensionModule(extension, program());
    // The same extension is joined to three states in turn: the fixture's, the program's and a
    // local one.
    new CDynLinkLibrary(extension);
    {
        AFX_MANAGE_STATE(AfxGetAppModuleState());
        new CDynLinkLibrary(extension);
    }
    AFX_MODULE_STATE other(TRUE, platformLibrary());
    {
        AFX_MANAGE_STATE(&other);
        new CDynLinkLibrary(extension);
        // Without the second argument only the current state, other, loses its library; m_state
        // keeps its one entry.
        AfxTermExtensionModule(extension);
        EXPECT_TRUE(other.GetLibraries().empty());
    }
    EXPECT_EQ(m_state.GetLibraries().size(), 1u);
    AfxTermExtensionModule(extension, TRUE);
    EXPECT_TRUE(m_state.GetLibraries().empty());
    // Looks for the module instead of an empty chain, as the program's state may hold libraries
    // that this test did not add.
    for (CDynLinkLibrary* l : AfxGetAppModuleState()->GetLibraries()) EXPECT_NE(l->m_hModule, program());
}

TEST(ExtensionModuleTest, InitialisesOnceAndRefusesANullModule) {
    AFX_EXTENSION_MODULE extension;
    EXPECT_FALSE(AfxInitExtensionModule(extension, nullptr));
    EXPECT_FALSE(extension.bInitialized);
    EXPECT_TRUE(AfxInitExtensionModule(extension, program()));
    // A second call reports success but keeps the first module, as the next two checks show.
    EXPECT_TRUE(AfxInitExtensionModule(extension, platformLibrary()));
    EXPECT_EQ(extension.hModule, program());
    EXPECT_EQ(extension.hResource, program());
}

TEST_F(ModuleStateTest, ResourceHandleIsPerThreadAndInheritedByPlatformThreads) {
    // This handle is only compared, never used to load anything, so it need not name a module.
    const HINSTANCE switched = reinterpret_cast<HINSTANCE>(0x2000);
    AfxSetResourceHandle(switched);
    EXPECT_EQ(AfxGetResourceHandle(), switched);

    // A thread the platform did not start sees the program's state and its own handle.
    HINSTANCE seenByForeignThread = nullptr;
    std::thread([&] { seenByForeignThread = AfxGetResourceHandle(); }).join();
    EXPECT_EQ(seenByForeignThread, program());

    // A platform thread starts in its creator's state with its creator's handle, and its
    // own switch stays its own.
    struct Seen { AFX_MODULE_STATE* state; HINSTANCE handle; } seen{};
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* s = static_cast<Seen*>(p);
            s->state = AfxGetModuleState();
            s->handle = AfxGetResourceHandle();
            // Changes the handle of the new thread only; the last check of the test confirms that
            // the creator still has its own.
            AfxSetResourceHandle(nullptr);
            return 0;
        },
        &seen, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // The thread writes into a local of this function, so it must have finished before seen is
    // read or goes out of scope.
    EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_EQ(seen.state, &m_state);
    EXPECT_EQ(seen.handle, switched);
    EXPECT_EQ(AfxGetResourceHandle(), switched);
}

TEST(LanguageTest, ThreadLanguageIsPerThreadAndInherited) {
    ThreadLanguage french(1036);
    EXPECT_EQ(GetThreadUILanguage(), 1036);
    LANGID inherited = 0;
    HANDLE thread = CreateThread(
        nullptr, 0, [](LPVOID p) -> DWORD { *static_cast<LANGID*>(p) = GetThreadUILanguage(); return 0; }, &inherited, 0,
        nullptr);
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);
    EXPECT_EQ(inherited, 1036);

    LANGID foreign = 0;
    std::thread([&] { foreign = GetThreadUILanguage(); }).join();
    // A plain std::thread inherits nothing and starts with the user's default, even though its
    // creator is set to French.
    EXPECT_EQ(foreign, GetUserDefaultUILanguage());
    // Zero selects the user's default again, and the call returns the language now in force. The
    // guard at the top still restores the earlier one.
    EXPECT_EQ(SetThreadUILanguage(0), GetUserDefaultUILanguage());
}
