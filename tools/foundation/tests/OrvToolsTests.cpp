// Start and stop of OrvTools, its place in the resource chain, the resource-handle guard
// and its registered messages.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/Messages.h"
#include "platform/core/TextCodec.h"
#include "tools/foundation/OrvTools.h"
#include "tools/foundation/UseResourceHandle.h"

namespace {

// A chain entry is recognised by its module handle, so the check does not depend on the entry's
// name or its position.
bool hasOrvTools(const AFX_MODULE_STATE& state) {
    const std::vector<CDynLinkLibrary*> libraries = state.GetLibraries();
    return std::any_of(libraries.begin(), libraries.end(),
                       [](CDynLinkLibrary* l) { return l->m_hModule == OrvToolsResourceHandle(); });
}

// Looks the string up through the current resource chain with the thread's language switched for
// the call only. When the string is not found the result is an empty CString, which the tests use
// as the sign that OrvTools is not in the chain.
CString chainString(UINT id, LANGID language) {
    const LANGID previous = GetThreadUILanguage();
    SetThreadUILanguage(language);
    CString text;
    AfxLoadString(id, text);
    SetThreadUILanguage(previous);
    return text;
}

// Every test starts and ends with the library stopped.
class OrvToolsStartTest : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so a count left by another test cannot
    // distort this one.
    void SetUp() override { ASSERT_EQ(OrvToolsStartCount(), 0) << "a test left OrvTools started"; }
    void TearDown() override {
        while (OrvToolsStartCount() > 0) CloseOrvTools(0);
    }
};

}  // namespace

TEST_F(OrvToolsStartTest, OnlyTheFirstStartAndTheLastStopDoWork) {
    enum Call { Start, Stop };
    struct Step { Call call; int count; int startRuns; int stopRuns; };
    // Counts after each call; runs relative to the beginning of the sequence.
    const Step sequences[][6] = {
        {{Start, 1, 1, 0}, {Start, 2, 1, 0}, {Stop, 1, 1, 0}, {Stop, 0, 1, 1}, {Start, 1, 2, 1}, {Stop, 0, 2, 2}},
        // A stop before any start is ignored, so the next two starts do the work only once.
        {{Stop, 0, 0, 0}, {Start, 1, 1, 0}, {Start, 2, 1, 0}, {Stop, 1, 1, 0}, {Stop, 0, 1, 1}, {Stop, 0, 1, 1}},
    };
    for (const auto& sequence : sequences) {
        // The run counters are not reset between sequences: the first sequence adds two start runs
        // and two stop runs. The second therefore has to measure from new bases.
        const int startBase = OrvToolsStartWorkRuns(), stopBase = OrvToolsStopWorkRuns();
        int index = 0;
        for (const Step& step : sequence) {
            if (step.call == Start) InitOrvTools(0);
            else CloseOrvTools(0x100);
            EXPECT_EQ(OrvToolsStartCount(), step.count) << "step " << index;
            EXPECT_EQ(OrvToolsStartWorkRuns() - startBase, step.startRuns) << "step " << index;
            EXPECT_EQ(OrvToolsStopWorkRuns() - stopBase, step.stopRuns) << "step " << index;
            ++index;
        }
    }
}

TEST_F(OrvToolsStartTest, FlagJoinsTheCallersChainOnFirstStartOnly) {
    struct Case { UINT flags; bool joins; };
    // The last case passes 0x201, which is not zero yet must not join: what counts is the join
    // flag, not whether some flag is set.
    const Case cases[] = {{0, false}, {ORVTOOLS_JOIN_CALLER_CHAIN, true}, {0x1 | 0x200, false}};
    for (const Case& c : cases) {
        // The module state of a regular library, whose own module has no strings.
        AFX_MODULE_STATE caller(TRUE, GetModuleHandleW(nullptr));
        // Makes caller the current module state until the end of this pass. It is declared after
        // caller, so the earlier state is back before caller is destroyed.
        AFX_MANAGE_STATE(&caller);
        InitOrvTools(c.flags);
        InitOrvTools(ORVTOOLS_JOIN_CALLER_CHAIN);   // counted only
        EXPECT_EQ(hasOrvTools(caller), c.joins) << c.flags;
        EXPECT_EQ(caller.GetLibraries().size(), c.joins ? 1u : 0u);
        EXPECT_EQ(chainString(1000, 1036), c.joins ? CString(u"Bibliothèque de base de Zentrim") : CString()) << c.flags;
        // Two stops answer the two starts above. With only one, the count would stay at 1 and the
        // next case's InitOrvTools would be a second start, whose flags have no effect on the
        // chain.
        CloseOrvTools(0);
        CloseOrvTools(0);
        // The library stays in the chain after the stop; this test removes it itself.
        EXPECT_EQ(hasOrvTools(caller), c.joins);
        for (CDynLinkLibrary* library : caller.GetLibraries()) delete library;
    }
}

TEST(OrvToolsLoadTest, LibraryJoinedTheProgramsChainWhenItLoaded) {
    // The handle is compared with the module that contains the code of InitOrvTools, so it must be
    // the library's own handle and not the program's.
    EXPECT_EQ(OrvToolsResourceHandle(), ModuleHandleFromAddress(reinterpret_cast<const void*>(&InitOrvTools)));
    // A check that the path ends in the library's name: "/libOrvTools.so" has 15 characters, so
    // its last occurrence must begin 15 before the end.
    EXPECT_EQ(ToUtf8(GetModulePath(OrvToolsResourceHandle())).rfind("/libOrvTools.so"),
              ToUtf8(GetModulePath(OrvToolsResourceHandle())).size() - 15);
    // No InitOrvTools call comes before this: loading the library is enough to put it in the
    // program's chain.
    EXPECT_TRUE(hasOrvTools(*AfxGetAppModuleState()));
    EXPECT_EQ(chainString(1000, 1033), CString(u"Zentrim base library"));
    EXPECT_EQ(chainString(1000, 1036), CString(u"Bibliothèque de base de Zentrim"));
}

TEST(UseResourceHandleTest, GuardsNestAndRestoreInReverse) {
    const HINSTANCE outer = AfxGetResourceHandle();
    const HINSTANCE a = OrvToolsResourceHandle();
    // A made-up handle. It is only set and compared, and no resource is loaded while it is
    // current.
    const HINSTANCE b = reinterpret_cast<HINSTANCE>(0x3000);
    {
        // Guarding with the handle that is already current must be harmless, both on entry and on
        // exit.
        CUseResourceHandle same(outer);
        EXPECT_EQ(AfxGetResourceHandle(), outer);
    }
    EXPECT_EQ(AfxGetResourceHandle(), outer);
    {
        CUseResourceHandle first(a);
        EXPECT_EQ(AfxGetResourceHandle(), a);
        {
            CUseResourceHandle second(b);
            EXPECT_EQ(AfxGetResourceHandle(), b);
        }
        EXPECT_EQ(AfxGetResourceHandle(), a);
    }
    EXPECT_EQ(AfxGetResourceHandle(), outer);
}

TEST(UseResourceHandleTest, AssignmentTakesOverTheSavedHandle) {
    const HINSTANCE outer = AfxGetResourceHandle();
    const HINSTANCE a = reinterpret_cast<HINSTANCE>(0x4000);
    const HINSTANCE b = reinterpret_cast<HINSTANCE>(0x5000);
    {
        CUseResourceHandle first(a);        // saved: outer
        CUseResourceHandle second(b);       // saved: a
        second = first;                     // second now restores outer
        // Assignment copies only the handle to restore. The current resource handle stays b until
        // the destructors run.
        EXPECT_EQ(AfxGetResourceHandle(), b);
    }
    // second ran first (restoring outer), then first (restoring outer).
    EXPECT_EQ(AfxGetResourceHandle(), outer);
}

TEST(UseResourceHandleTest, OwnStringsAreFoundThroughTheGuard) {
    AFX_MODULE_STATE caller(TRUE, GetModuleHandleW(nullptr));
    AFX_MANAGE_STATE(&caller);   // a chain without OrvTools
    // Shows that the string is out of reach in this state, so the later success can only come from
    // the guard.
    EXPECT_EQ(chainString(1000, 1033), CString());
    // Declared after AFX_MANAGE_STATE, so it is destroyed first and puts the handle back while
    // caller is still the current state.
    CUseResourceHandle own(OrvToolsResourceHandle());
    EXPECT_EQ(chainString(1000, 1033), CString(u"Zentrim base library"));
}

TEST(OrvToolsMessagesTest, RegisteredAtLoadUnderTheirStrings) {
    struct Case { UINT number; const char16_t* name; };
    // The order of the rows matters: the loop expects the numbers to rise from row to row.
    const Case cases[] = {
        {CustomFileRegisterMsg, u"CustomFileRegisterMsg"},
        {WM_CUSTOMFRAME_DIFFER_MSG, u"CustomFrameRegisterMsg"},
        {WM_SPLITTER_SIZE_CHANGE, u"OnSplitterSize"},
        {CustomTreeDifferMsg, u"CustomTreeDifferMsg"},
        {WM_DLG_REGISTER_MSG, u"OrvDialogRegisterMsg"},
        {FileComboBoxDifferSelection, u"FileComboBoxDifferSelection"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_GE(cases[i].number, kFirstRegisteredMessage);
        // Registering a name a second time returns the number it already has, so this call reveals
        // which string stands behind each number.
        EXPECT_EQ(RegisterWindowMessageW(cases[i].name), cases[i].number);
        // Registered in the table's order.
        if (i > 0) {
            EXPECT_GT(cases[i].number, cases[i - 1].number);
        }
    }
}
