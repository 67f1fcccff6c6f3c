// Message boxes: the hook, or headless answers written to the standard error stream.
#include "platform/core/UserPrompt.h"

#include <cstdio>

#include "platform/core/App.h"
#include "platform/core/HookSlot.h"
#include "platform/core/Module.h"
#include "platform/core/TextCodec.h"

namespace {

// Routes message boxes and dialogs to a replaceable hook and answers them itself when none is set.
// The MessageBoxW and AfxMessageBox variants pack their arguments into a request and pass it to
// ask, which calls the hook or else logs the box to stderr and returns its default button. Dialogs
// have a separate hook, and there the caller supplies the headless answer. Both hook slots are
// function-local statics, built on first use, so a hook can be set during static initialisation.
HookSlot<MessageBoxHook>& messageBoxHook() {
    static HookSlot<MessageBoxHook> slot;
    return slot;
}

struct ButtonSet {
    int buttons[3];
    int count;
};

// Buttons are listed in display order, because MessageBoxDefaultButton indexes them by position.
// An unlisted type gets OK alone.
ButtonSet buttonsOf(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, IDCANCEL}, 2};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, IDRETRY, IDIGNORE}, 3};
    case MB_YESNOCANCEL: return {{IDYES, IDNO, IDCANCEL}, 3};
    case MB_YESNO: return {{IDYES, IDNO}, 2};
    case MB_RETRYCANCEL: return {{IDRETRY, IDCANCEL}, 2};
    case MB_CANCELTRYCONTINUE: return {{IDCANCEL, IDTRYAGAIN, IDCONTINUE}, 3};
    default: return {{IDOK}, 1};
    }
}

const char* buttonName(int id) {
    switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "Abort";
    case IDRETRY: return "Retry";
    case IDIGNORE: return "Ignore";
    case IDYES: return "Yes";
    case IDNO: return "No";
    case IDTRYAGAIN: return "Try Again";
    case IDCONTINUE: return "Continue";
    default: return "?";
    }
}

int answerHeadless(const MESSAGE_BOX_REQUEST& request) {
    const int answer = MessageBoxDefaultButton(request.type);
    std::fprintf(stderr, "[message box] %s: %s -> %s\n", ToUtf8(request.caption).c_str(), ToUtf8(request.text).c_str(),
                 buttonName(answer));
    return answer;
}

CString applicationCaption() {
    if (CWinApp* app = AfxGetApp(); app && app->m_pszAppName) return CString(app->m_pszAppName);
    if (LPCWSTR name = AfxGetAppName()) return CString(name);
    CString path = GetModulePath(nullptr);
    // With no slash ReverseFind gives -1, so Mid(0) keeps the whole path.
    return path.Mid(path.ReverseFind(u'/') + 1);
}

int ask(const MESSAGE_BOX_REQUEST& request) {
    // The local copy keeps the callable alive if the hook replaces itself while it runs.
    const MessageBoxHook hook = messageBoxHook().Get();
    return hook ? hook(request) : answerHeadless(request);
}

}  // namespace

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) { return messageBoxHook().Exchange(std::move(hook)); }

int MessageBoxDefaultButton(UINT type) {
    const ButtonSet set = buttonsOf(type);
    // MB_YESNO | MB_DEFBUTTON2 is 0x104: index 1, so IDNO. With MB_DEFBUTTON4 the index is 3, past
    // the two buttons, and the answer is IDYES.
    const int index = static_cast<int>((type & MB_DEFMASK) >> 8);
    return set.buttons[index < set.count ? index : 0];
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    MESSAGE_BOX_REQUEST request{owner, CString(text), caption ? CString(caption) : CString(u"Error"), type, 0};
    return ask(request);
}

int AfxMessageBox(LPCWSTR text, UINT type, UINT helpId) {
    MESSAGE_BOX_REQUEST request{nullptr, CString(text), applicationCaption(), type, helpId};
    return ask(request);
}

int AfxMessageBox(UINT promptId, UINT type, UINT helpId) {
    CString text;
    AfxLoadString(promptId, text);
    return AfxMessageBox(text.GetString(), type, helpId == static_cast<UINT>(-1) ? promptId : helpId);
}

namespace {

HookSlot<DialogHook>& dialogHook() {
    static HookSlot<DialogHook> slot;
    return slot;
}

}  // namespace

DialogHook SetDialogHook(DialogHook hook) { return dialogHook().Exchange(std::move(hook)); }

int AskDialog(DIALOG_REQUEST& request, int headlessAnswer) {
    // The headless path leaves the request as it was, so its out fields still hold what the caller
    // put there.
    if (const DialogHook hook = dialogHook().Get()) return hook(request);
    std::fprintf(stderr, "[dialog %s] %s: %s\n", ToUtf8(request.dialog).c_str(), ToUtf8(request.caption).c_str(),
                 ToUtf8(request.text).c_str());
    for (const CString& item : request.items) std::fprintf(stderr, "    %s\n", ToUtf8(item).c_str());
    return headlessAnswer;
}
