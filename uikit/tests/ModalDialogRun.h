// Running a modal dialog without a person: the test acts inside the dialog's
// own loop once it shows, through input injected as a person would give it.
#pragma once

#include "afxdlg.h"
#include "user.h"
#include "user_harness.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace uitest {

namespace detail {
inline CDialog*& RunningDialog()
{
    static CDialog* running = nullptr;
    return running;
}
inline std::vector<std::function<bool()>>& Steps()
{
    static std::vector<std::function<bool()>> steps;
    return steps;
}
inline void CALLBACK TakeStep(HWND, UINT, UINT_PTR, DWORD)
{
    // A step that pumps messages itself (typing, for one) meets the next
    // tick inside it: that tick waits for the step to end.
    static bool inStep = false;
    CDialog* dialog = RunningDialog();
    if (inStep || !dialog || !dialog->GetSafeHwnd() || !::IsWindowVisible(dialog->GetSafeHwnd()) || Steps().empty())
        return;
    inStep = true;
    // A step answering false is tried again at the next tick.
    const bool done = Steps().front()();
    inStep = false;
    if (done && !Steps().empty())
        Steps().erase(Steps().begin());
}
inline void CALLBACK GiveUp(HWND, UINT, UINT_PTR, DWORD)
{
    // A window the dialog opened (a message box, a dialog of its own) ends
    // first, so that the dialog's own loop gets to end too.
    HWND active = ::GetActiveWindow();
    if (RunningDialog() && active && active != RunningDialog()->GetSafeHwnd())
        ::PostMessage(active, WM_COMMAND, IDCANCEL, 0);
    else if (RunningDialog() && RunningDialog()->GetSafeHwnd())
        RunningDialog()->EndDialog(-2);
}
} // namespace detail

// Runs `dialog` modally and takes `steps` in turn inside its loop, one per
// 20 ms tick once the dialog shows; a step answering false waits for the next
// tick (a condition not yet met). A dialog still open after a minute (a
// guard against a hang, not a time limit) ends with -2.
inline INT_PTR RunModal(CDialog& dialog, std::vector<std::function<bool()>> steps)
{
    detail::RunningDialog() = &dialog;
    detail::Steps() = std::move(steps);
    const UINT_PTR tick = ::SetTimer(nullptr, 0, 20, detail::TakeStep);
    const UINT_PTR deadline = ::SetTimer(nullptr, 0, 60000, detail::GiveUp); // again every minute
    const INT_PTR result = dialog.DoModal();
    ::KillTimer(nullptr, tick);
    ::KillTimer(nullptr, deadline);
    detail::RunningDialog() = nullptr;
    detail::Steps().clear();
    return result;
}

// A click at the middle of a window, handled by the loop that runs next.
inline void ClickMiddle(HWND window)
{
    RECT r {};
    ::GetClientRect(window, &r);
    POINT p { (r.right - r.left) / 2, (r.bottom - r.top) / 2 };
    ::ClientToScreen(window, &p);
    lum::user::InjectMouse(WM_MOUSEMOVE, p);
    lum::user::InjectMouse(WM_LBUTTONDOWN, p, MK_LBUTTON);
    lum::user::InjectMouse(WM_LBUTTONUP, p);
}

inline void ClickItem(CDialog& dialog, int id) { ClickMiddle(::GetDlgItem(dialog.GetSafeHwnd(), id)); }

// What the dialog shows, as a PNG in the tests' picture folder; its path.
inline std::string SaveDialogPicture(CDialog& dialog, const std::string& name)
{
    lum::user::PumpUntilIdle();
    return lum::user::SaveTestPicture(lum::user::GrabWindowPixels(dialog.GetSafeHwnd()), name);
}

// Types text into a dialog's control over its whole text, key by key.
inline void TypeInto(HWND dialog, int id, const std::string& text)
{
    HWND field = ::GetDlgItem(dialog, id);
    ::SetFocus(field);
    ::SendMessage(field, EM_SETSEL, 0, -1);
    if (text.empty()) {
        lum::user::InjectKey(VK_DELETE, true);
        lum::user::InjectKey(VK_DELETE, false);
    }
    for (char ch : text) {
        const std::u32string typed(1, static_cast<char32_t>(static_cast<unsigned char>(ch)));
        // Letters, digits and the space have a key of their own; any other
        // character's code is some other key's ('%' is Left, '.' Delete), so
        // it comes as a character without a key, as an input method sends it.
        const bool ownKey = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == ' ';
        const UINT key = !ownKey                  ? static_cast<UINT>(VK_PACKET)
                         : ch >= 'a' && ch <= 'z' ? static_cast<UINT>(ch - 'a' + 'A')
                                                  : static_cast<UINT>(ch);
        lum::user::InjectKey(key, true, typed);
        lum::user::InjectKey(key, false);
    }
    lum::user::PumpUntilIdle();
}

inline std::string WindowText(HWND window)
{
    char text[4096] {};
    ::GetWindowText(window, text, sizeof text);
    return text;
}

} // namespace uitest
