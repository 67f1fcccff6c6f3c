// The hookable message box: default answers, the hook and the application caption.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/App.h"
#include "platform/core/UserPrompt.h"
#include "platform/core/tests/TextPrinting.h"

// Checks how message boxes are answered without a user: by the button that the type flags make the
// default, or by a hook that receives the whole request. The hook belongs to a scope object, so
// boxes raised inside its block get the hook's answer and the one after it gets the default again.
// The last test covers the application object, which is registered only while it lives and whose
// name serves as the caption.
TEST(MessageBoxTest, DefaultButtonFollowsTypeAndDefaultFlag) {
    struct Case { UINT type; int answer; };
    const Case cases[] = {
        {MB_OK, IDOK},
        {MB_OK | MB_DEFBUTTON2, IDOK},   // fewer buttons than asked: the first
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
        {MB_RETRYCANCEL, IDRETRY},
        {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
        {MB_YESNO | MB_DEFBUTTON4, IDYES},
    };
    // A default flag beyond the last button falls back to the first: MB_DEFBUTTON4 on the two
    // buttons of MB_YESNO gives IDYES, while MB_DEFBUTTON3 on three buttons really picks the
    // third.
    for (const Case& c : cases) EXPECT_EQ(MessageBoxDefaultButton(c.type), c.answer) << std::hex << c.type;
}

TEST(MessageBoxTest, HeadlessAnswerIsTheDefaultAndGoesToStandardError) {
    ::testing::internal::CaptureStderr();
    const int answer = MessageBoxW(nullptr, u"Replace the file?", u"Zentrim", MB_YESNO | MB_DEFBUTTON2);
    const std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, IDNO);
    EXPECT_NE(logged.find("Zentrim: Replace the file? -> No"), std::string::npos) << logged;
}

TEST(MessageBoxTest, HookAnswersAndSeesTextCaptionTypeAndHelp) {
    std::vector<MESSAGE_BOX_REQUEST> asked;
    {
        CMessageBoxHookScope hook([&asked](const MESSAGE_BOX_REQUEST& r) {
            // The request is copied because the checks run after the hook's scope has ended.
            // IDRETRY is not a button of MB_OK or MB_YESNO, so getting it back there shows that
            // the hook's answer is passed on unaltered.
            asked.push_back(r);
            return IDRETRY;
        });
        EXPECT_EQ(MessageBoxW(nullptr, u"Disk full", u"Saving", MB_RETRYCANCEL), IDRETRY);
        {
            CWinApp app(u"Zentrim Test");
            EXPECT_EQ(AfxMessageBox(u"No objects selected.", MB_OK | MB_ICONWARNING, 33), IDRETRY);
        }
        const LANGID language = GetThreadUILanguage();
        // The text of string 110 depends on the thread's language, so it is fixed for this call
        // and restored afterwards for later tests.
        SetThreadUILanguage(1033);
        EXPECT_EQ(AfxMessageBox(110, MB_YESNO), IDRETRY);   // a string of the program's resources
        SetThreadUILanguage(language);
    }
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].text, CString(u"Disk full"));
    EXPECT_EQ(asked[0].caption, CString(u"Saving"));
    EXPECT_EQ(asked[0].type, UINT(MB_RETRYCANCEL));
    EXPECT_EQ(asked[1].caption, CString(u"Zentrim Test"));
    EXPECT_EQ(asked[1].helpId, 33u);
    EXPECT_EQ(asked[1].type, UINT(MB_OK | MB_ICONWARNING));
    EXPECT_EQ(asked[2].text, CString(u"Delete the file?"));
    EXPECT_EQ(asked[2].caption, CString(u"platform_core_tests"));   // no application: the program's name
    // No help id was passed, so the string's own id takes its place.
    EXPECT_EQ(asked[2].helpId, 110u);

    // The scope put the headless answer back.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(AfxMessageBox(u"Done."), IDOK);
    ::testing::internal::GetCapturedStderr();
}

TEST(ApplicationTest, AppObjectNamesItselfAndKeepsTheRegistryKey) {
    EXPECT_EQ(AfxGetApp(), nullptr);
    {
        CWinApp app;
        EXPECT_EQ(AfxGetApp(), &app);
        EXPECT_EQ(AfxGetThread(), &app);
        EXPECT_EQ(CString(app.m_pszAppName), CString(u"platform_core_tests"));
        EXPECT_EQ(CString(AfxGetAppName()), CString(u"platform_core_tests"));
        EXPECT_EQ(app.m_pszRegistryKey, nullptr);
        app.SetRegistryKey(u"Varnholt");
        EXPECT_EQ(CString(app.m_pszRegistryKey), CString(u"Varnholt"));
        EXPECT_EQ(CString(app.m_pszProfileName), CString(u"platform_core_tests"));
        EXPECT_EQ(app.m_nThreadID, GetCurrentThreadId());
        EXPECT_EQ(app.m_pMainWnd, nullptr);
    }
    EXPECT_EQ(AfxGetApp(), nullptr);
    EXPECT_EQ(AfxGetThread(), nullptr);
}
