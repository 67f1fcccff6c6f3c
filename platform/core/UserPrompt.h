#pragma once
// The one call through which every message box of the system goes. Without a hook the
// system runs headless: the box is written to the standard error stream and answered with
// its default button. The window system installs a hook that shows real boxes; a test
// installs one that answers and records what was asked.
#include <functional>
#include <vector>

#include "platform/core/String.h"
#include "platform/core/WinTypes.h"

enum : UINT {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_CANCELTRYCONTINUE = 0x6,
    MB_TYPEMASK = 0xF,

    MB_ICONHAND = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONASTERISK = 0x40,
    MB_ICONERROR = MB_ICONHAND,
    MB_ICONSTOP = MB_ICONHAND,
    MB_ICONWARNING = MB_ICONEXCLAMATION,
    MB_ICONINFORMATION = MB_ICONASTERISK,
    MB_ICONMASK = 0xF0,

    MB_DEFBUTTON1 = 0x000,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
    MB_DEFBUTTON4 = 0x300,
    MB_DEFMASK = 0xF00,

    MB_APPLMODAL = 0x0000,
    MB_SYSTEMMODAL = 0x1000,
    MB_TASKMODAL = 0x2000,
    MB_MODEMASK = 0x3000,
    MB_HELP = 0x4000,
    MB_SETFOREGROUND = 0x10000,
    MB_TOPMOST = 0x40000,
};

enum : int {
    IDOK = 1,
    IDCANCEL = 2,
    IDABORT = 3,
    IDRETRY = 4,
    IDIGNORE = 5,
    IDYES = 6,
    IDNO = 7,
    IDCLOSE = 8,
    IDHELP = 9,
    IDTRYAGAIN = 10,
    IDCONTINUE = 11,
};

// What a message box asks.
struct MESSAGE_BOX_REQUEST {
    HWND owner;
    CString text;
    CString caption;
    UINT type;     // MB_ flags
    UINT helpId;   // 0: none
};

// Answers a request with an ID result.
using MessageBoxHook = std::function<int(const MESSAGE_BOX_REQUEST& request)>;
// Installs the hook (empty: headless again) and answers the one it replaces.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

// The button that the box's type makes the default: the MB_DEFBUTTONn one among the
// buttons of the type, or the first when the type has fewer buttons.
int MessageBoxDefaultButton(UINT type);

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
inline int MessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) { return MessageBoxW(owner, text, caption, type); }

// A box captioned with the application's name.
int AfxMessageBox(LPCWSTR text, UINT type = MB_OK, UINT helpId = 0);
// The same with resource string `promptId`; helpId (UINT)-1 takes promptId as help id.
int AfxMessageBox(UINT promptId, UINT type = MB_OK, UINT helpId = static_cast<UINT>(-1));

// Holds a hook for a scope (a test's), putting the previous one back at its end.
class CMessageBoxHookScope {
public:
    explicit CMessageBoxHookScope(MessageBoxHook hook) : m_previous(SetMessageBoxHook(std::move(hook))) {}
    ~CMessageBoxHookScope() { SetMessageBoxHook(std::move(m_previous)); }
    CMessageBoxHookScope(const CMessageBoxHookScope&) = delete;
    CMessageBoxHookScope& operator=(const CMessageBoxHookScope&) = delete;

private:
    MessageBoxHook m_previous;
};

// Dialogs that exist before the window system does (file open and save, the IO log, the
// choice among files, ...) go through one hook of their own in the same way: the request
// names the dialog and carries what it shows; the hook answers with the dialog's result
// (IDOK, IDCANCEL, ...) and writes what the user chose back into the request. Without a
// hook the request is written to the standard error stream and gets the caller's
// headless answer. The window system's hook shows the real dialogs.
struct DIALOG_REQUEST {
    CString dialog;                // which dialog, by name (the caller documents its names)
    HWND owner = nullptr;
    CString caption;
    CString text;                  // in: what the dialog starts with; out: the text chosen
    std::vector<CString> items;    // in: the lines it offers or shows
    std::vector<CString> chosen;   // out: the lines chosen
    std::vector<UINT> values;      // in and out: the numbers it needs (masks, classes, levels)
};

using DialogHook = std::function<int(DIALOG_REQUEST& request)>;
// Installs the hook (empty: headless again) and answers the one it replaces.
DialogHook SetDialogHook(DialogHook hook);
// Asks the hook; without one, headlessAnswer.
int AskDialog(DIALOG_REQUEST& request, int headlessAnswer);

// Holds a dialog hook for a scope, putting the previous one back at its end.
class CDialogHookScope {
public:
    explicit CDialogHookScope(DialogHook hook) : m_previous(SetDialogHook(std::move(hook))) {}
    ~CDialogHookScope() { SetDialogHook(std::move(m_previous)); }
    CDialogHookScope(const CDialogHookScope&) = delete;
    CDialogHookScope& operator=(const CDialogHookScope&) = delete;

private:
    DialogHook m_previous;
};
