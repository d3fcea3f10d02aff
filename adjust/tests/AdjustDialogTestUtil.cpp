/*
 * Runs a dialog's modal loop from a test and feeds it input from inside. RunModal parks the dialog
 * and the action in two file-wide variables, because the timer callbacks get no data of their own,
 * and clears them when the loop returns, so runs must not nest. The other helpers are meant for
 * use inside the action: clicks stay queued for the loop, while typed keys are pumped through one
 * at a time.
 */
#include "AdjustDialogTestUtil.h"

#include "comctl.h"

namespace lum::adjust::test {

namespace {

CDialog* g_running = nullptr;
std::function<void()> g_action;

void CALLBACK StartAction(HWND, UINT, UINT_PTR id, DWORD)
{
    // Until the dialog is visible the timer is left running, so this check repeats about every 20
    // ms.
    if (!g_running || !g_running->GetSafeHwnd() || !::IsWindowVisible(g_running->GetSafeHwnd()))
        return;
    ::KillTimer(nullptr, id);
    // The action is moved out before it runs, because it may pump messages and must not be started
    // again.
    std::function<void()> action = std::move(g_action);
    g_action = nullptr;
    if (action)
        action();
}

void CALLBACK Deadline(HWND, UINT, UINT_PTR, DWORD)
{
    if (g_running && g_running->GetSafeHwnd())
        g_running->EndDialog(-2);
}

} // namespace

INT_PTR RunModal(CDialog& dialog, std::function<void()> act)
{
    g_running = &dialog;
    g_action = std::move(act);
    const UINT_PTR start = ::SetTimer(nullptr, 0, 20, StartAction);
    // A guard against a hang, not a time limit: a sanitizer build on a busy
    // machine runs these dialogs several times slower than a normal one.
    const UINT_PTR deadline = ::SetTimer(nullptr, 0, 60000, Deadline);
    const INT_PTR result = dialog.DoModal();
    ::KillTimer(nullptr, start);
    ::KillTimer(nullptr, deadline);
    g_running = nullptr;
    g_action = nullptr;
    return result;
}

void QueueClick(HWND window, int x, int y)
{
    POINT p { x, y };
    ::ClientToScreen(window, &p);
    lum::user::InjectMouse(WM_MOUSEMOVE, p);
    lum::user::InjectMouse(WM_LBUTTONDOWN, p, MK_LBUTTON);
    lum::user::InjectMouse(WM_LBUTTONUP, p);
}

void TypeInto(CDialog& dialog, UINT id, const std::string& text)
{
    HWND field = ::GetDlgItem(dialog.GetSafeHwnd(), static_cast<int>(id));
    ::SetFocus(field);
    ::SendMessage(field, EM_SETSEL, 0, -1);
    for (char ch : text) {
        const std::u32string typed(1, static_cast<char32_t>(ch));
        // The character codes of '-' and '.' are the key codes of Insert and Delete, hence the
        // mapping; digits and capital letters serve as their own key codes.
        const UINT key = ch == '-' ? VK_OEM_MINUS : ch == '.' ? VK_OEM_PERIOD : static_cast<UINT>(ch);
        lum::user::InjectKey(key, true, typed);
        lum::user::InjectKey(key, false);
        lum::user::PumpUntilIdle();
    }
}

void MoveSlider(CDialog& dialog, UINT id, int position)
{
    HWND slider = ::GetDlgItem(dialog.GetSafeHwnd(), static_cast<int>(id));
    ::SendMessage(slider, TBM_SETPOS, TRUE, position);
    ::SendMessage(dialog.GetSafeHwnd(), WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, position), reinterpret_cast<LPARAM>(slider));
    ::SendMessage(dialog.GetSafeHwnd(), WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(slider));
}

std::string TextOf(HWND window)
{
    char text[256] {};
    ::GetWindowText(window, text, sizeof text);
    return text;
}

} // namespace lum::adjust::test
