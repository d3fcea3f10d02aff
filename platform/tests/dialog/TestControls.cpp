/*
 * Window procedures for three small control classes, and helpers that drive a dialog with injected
 * keys. The controls keep their state in the window itself: a button's kind in the low nibble of
 * its style, its check state in GWLP_USERDATA, an edit's text as the window text. Focus changes
 * and select-all requests are appended to two process-wide vectors which nothing here empties, so
 * entries from an earlier test stay until the caller clears them. Register the classes before
 * creating windows of them.
 */
#include "TestControls.h"

#include "user/Harness.h"

#include <mutex>

namespace dialogtest {
namespace {

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Read afresh for each message, so a kind changed by BM_SETSTYLE_ counts from the next message
    // on.
    const DWORD type = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)) & 0xF;
    switch (msg) {
    case WM_GETDLGCODE:
        if (type == 0)
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        if (type == BS_DEFPUSHBUTTON_)
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (type == BS_AUTORADIOBUTTON_)
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        return DLGC_BUTTON;
    case WM_SETFOCUS:
        FocusOrder().push_back(GetDlgCtrlID(hwnd));
        return 0;
    case BM_SETSTYLE_: {
        DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
        // Only the low nibble is replaced, so bits such as WS_VISIBLE and WS_TABSTOP survive:
        // 0x50010000 with wParam 1 becomes 0x50010001.
        SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>((style & ~0xFu) | (wParam & 0xF)));
        return 0;
    }
    case BM_GETCHECK_: return GetWindowLongPtr(hwnd, GWLP_USERDATA);
    case BM_SETCHECK_: SetWindowLongPtr(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(wParam)); return 0;
    case BM_CLICK_:
        if (type == BS_AUTOCHECKBOX_)
            SetWindowLongPtr(hwnd, GWLP_USERDATA, !GetWindowLongPtr(hwnd, GWLP_USERDATA));
        if (type == BS_AUTORADIOBUTTON_) {
            HWND parent = GetParent(hwnd);
            // Walks all the parent's children, storing 1 in the clicked radio button and 0 in the
            // others, so one stays checked.
            for (HWND h = GetWindow(parent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
                if ((GetWindowLong(h, GWL_STYLE) & 0xF) == static_cast<LONG>(BS_AUTORADIOBUTTON_))
                    SetWindowLongPtr(h, GWLP_USERDATA, h == hwnd);
        }
        // Sent after the check state has changed, so the parent's handler already reads the new
        // one. The high word 0 is BN_CLICKED.
        SendMessage(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), 0), reinterpret_cast<LPARAM>(hwnd));
        return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_SETFOCUS: FocusOrder().push_back(GetDlgCtrlID(hwnd)); return 0;
    case EM_SETSEL_:
        // 0 and -1 together select the whole text; other ranges are accepted but not recorded.
        if (wParam == 0 && lParam == -1)
            EditSelects().push_back(GetDlgCtrlID(hwnd));
        return 0;
    case WM_CHAR: {
        char text[256];
        GetWindowText(hwnd, text, sizeof text);
        std::string s = text;
        // Control characters such as Tab or Backspace leave the text as it was.
        if (wParam >= ' ' && wParam < 0x80)
            s += static_cast<char>(wParam);
        SetWindowText(hwnd, s.c_str());
        return 0;
    }
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_GETDLGCODE)
        return DLGC_STATIC;
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

void Register(const char* name, WNDPROC proc)
{
    WNDCLASS wc;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    RegisterClass(&wc);
}

} // namespace

void RegisterTestControls()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Register("TestButton", ButtonProc);
        Register("TestEdit", EditProc);
        Register("TestStatic", StaticProc);
    });
}

std::vector<int>& FocusOrder()
{
    static std::vector<int> order;
    return order;
}

std::vector<int>& EditSelects()
{
    static std::vector<int> ids;
    return ids;
}

void PumpDialog(HWND dialog)
{
    MSG msg;
    // PeekMessage does not wait, so the loop ends once the queue is empty. A message the dialog
    // has handled must not be dispatched a second time.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!IsDialogMessage(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
}

void PressKey(HWND dialog, UINT vk, const std::u32string& text)
{
    lum::user::InjectKey(vk, true, text);
    lum::user::InjectKey(vk, false);
    PumpDialog(dialog);
}

void PressWithModifier(HWND dialog, UINT modifier, UINT vk, const std::u32string& text)
{
    // The modifier goes down first and up last, so it is held for both the press and the release
    // of the key.
    lum::user::InjectKey(modifier, true);
    lum::user::InjectKey(vk, true, text);
    lum::user::InjectKey(vk, false);
    lum::user::InjectKey(modifier, false);
    PumpDialog(dialog);
}

} // namespace dialogtest
