// The platform's plain message box: a dialog made by the dialog manager with
// an icon, the text and the buttons of its type (or, for the shell's own
// questions, buttons named by the caller). It needs nothing from the resource
// library, so it can report a failure to load it.
#include "dialog/Dialog.h"
#include "dialog/QuestionBox.h"

#include "gdi.h"
#include "user_dialog_template.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kTextId = 0xFFFF;
constexpr int kIconId = 20;
constexpr int kMargin = 12;
constexpr int kGap = 6;
constexpr int kButtonWidth = 75; // at least; a longer label widens every button
constexpr int kButtonHeight = 23;
constexpr int kMaxTextWidth = 420;

using ButtonSpec = lum::dialog::BoxButton;

std::vector<ButtonSpec> ButtonsOf(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return { { IDOK, "OK" }, { IDCANCEL, "Cancel" } };
    case MB_ABORTRETRYIGNORE: return { { IDABORT, "&Abort" }, { IDRETRY, "&Retry" }, { IDIGNORE, "&Ignore" } };
    case MB_YESNOCANCEL: return { { IDYES, "&Yes" }, { IDNO, "&No" }, { IDCANCEL, "Cancel" } };
    case MB_YESNO: return { { IDYES, "&Yes" }, { IDNO, "&No" } };
    case MB_RETRYCANCEL: return { { IDRETRY, "&Retry" }, { IDCANCEL, "Cancel" } };
    case MB_CANCELTRYCONTINUE: return { { IDCANCEL, "Cancel" }, { IDTRYAGAIN, "&Try Again" }, { IDCONTINUE, "&Continue" } };
    default: return { { IDOK, "OK" } };
    }
}

LPCSTR IconOf(UINT type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return IDI_HAND;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
    case MB_ICONASTERISK: return IDI_ASTERISK;
    default: return nullptr;
    }
}

struct Box {
    UINT type;
    std::vector<ButtonSpec> buttons;
    int defaultIndex { 0 };
    // What Escape and the close box answer; 0: the Cancel button's, else
    // nothing unless OK is the only button.
    int cancelId { 0 };
};

// A text too tall for the screen goes into a read-only edit of the height
// that is left, which scrolls (the wheel, the keys, its scroll bar): the
// buttons stay on the screen. It takes the text's place among the children.
HWND ScrollingText(HWND dialog, HWND text, const std::string& content)
{
    HWND edit = CreateWindowEx(0, "Edit", "",
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY
                                   | ES_AUTOVSCROLL,
                               0, 0, 0, 0, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTextId)), nullptr,
                               nullptr);
    if (!edit)
        return text;
    SendMessage(edit, WM_SETFONT, SendMessage(dialog, WM_GETFONT, 0, 0), FALSE);
    SetWindowText(edit, content.c_str());
    SetWindowPos(edit, text, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    DestroyWindow(text);
    return edit;
}

// Lays the box out in pixels of its font: the text wrapped to at most
// kMaxTextWidth, the icon on its left, the buttons centred below, the whole
// box within the screen's work area.
void Layout(HWND dialog, const Box& box)
{
    HWND text = GetDlgItem(dialog, kTextId);
    HWND icon = GetDlgItem(dialog, kIconId);
    std::string content(static_cast<size_t>(std::max(0, GetWindowTextLength(text))) + 1, '\0');
    content.resize(static_cast<size_t>(std::max(0, GetWindowText(text, content.data(), static_cast<int>(content.size())))));
    HDC dc = GetDC(dialog);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(dialog, WM_GETFONT, 0, 0)));
    RECT measured = { 0, 0, kMaxTextWidth, 0 };
    DrawText(dc, content.c_str(), -1, &measured, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    int buttonWidth = kButtonWidth;
    for (const ButtonSpec& b : box.buttons) {
        RECT label {};
        DrawText(dc, b.text, -1, &label, DT_CALCRECT | DT_SINGLELINE);
        buttonWidth = std::max(buttonWidth, static_cast<int>(label.right) + 2 * kMargin);
    }
    SelectObject(dc, old);
    ReleaseDC(dialog, dc);

    const DWORD style = static_cast<DWORD>(GetWindowLong(dialog, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(GetWindowLong(dialog, GWL_EXSTYLE));
    RECT screen;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &screen, 0);
    RECT chrome = { 0, 0, 0, 0 };
    AdjustWindowRectEx(&chrome, style, FALSE, exStyle);
    const int tallest = (screen.bottom - screen.top) - (chrome.bottom - chrome.top) - 3 * kMargin - kButtonHeight;
    if (measured.bottom > tallest && tallest > 0) {
        text = ScrollingText(dialog, text, content);
        // Room for the scroll bar and the edit's own margins beside the lines.
        measured.right += GetSystemMetrics(SM_CXVSCROLL) + 8;
        measured.bottom = tallest;
    }

    const int iconSize = icon ? GetSystemMetrics(SM_CXICON) : 0;
    const int textLeft = kMargin + (icon ? iconSize + kMargin : 0);
    const int textTop = kMargin + (icon && measured.bottom < iconSize ? (iconSize - measured.bottom) / 2 : 0);
    if (icon)
        MoveWindow(icon, kMargin, kMargin, iconSize, iconSize, FALSE);
    MoveWindow(text, textLeft, textTop, measured.right, measured.bottom, FALSE);

    const int count = static_cast<int>(box.buttons.size());
    const int rowWidth = count * buttonWidth + (count - 1) * kGap;
    const int width = std::max(textLeft + static_cast<int>(measured.right) + kMargin, rowWidth + 2 * kMargin);
    const int top = std::max(textTop + static_cast<int>(measured.bottom), kMargin + iconSize) + kMargin;
    int x = (width - rowWidth) / 2;
    for (const ButtonSpec& b : box.buttons) {
        MoveWindow(GetDlgItem(dialog, b.id), x, top, buttonWidth, kButtonHeight, FALSE);
        x += buttonWidth + kGap;
    }
    RECT frame = { 0, 0, width, top + kButtonHeight + kMargin };
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    const int w = frame.right - frame.left, h = frame.bottom - frame.top;
    RECT area = screen;
    HWND owner = GetWindow(dialog, GW_OWNER);
    if (owner && IsWindowVisible(owner))
        GetWindowRect(owner, &area);
    // Centred on the owner, but never out of the screen (an owner moved
    // partly off it, or smaller than the box).
    const int left = std::max(static_cast<int>(screen.left),
                              std::min(area.left + (area.right - area.left - w) / 2, static_cast<int>(screen.right) - w));
    const int topEdge = std::max(static_cast<int>(screen.top),
                                 std::min(area.top + (area.bottom - area.top - h) / 2, static_cast<int>(screen.bottom) - h));
    SetWindowPos(dialog, nullptr, left, topEdge, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK MessageBoxProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: {
        auto* box = reinterpret_cast<Box*>(lParam);
        SetWindowLongPtr(dialog, DWLP_USER, lParam);
        if (LPCSTR icon = IconOf(box->type))
            SendDlgItemMessage(dialog, kIconId, STM_SETICON, reinterpret_cast<WPARAM>(LoadIcon(nullptr, icon)), 0);
        Layout(dialog, *box);
        size_t index = static_cast<size_t>(box->defaultIndex);
        if (index >= box->buttons.size())
            index = 0;
        const int defId = box->buttons[index].id;
        SendMessage(dialog, DM_SETDEFID, static_cast<WPARAM>(defId), 0);
        SendMessage(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, defId)), TRUE);
        return FALSE; // the focus is set
    }
    case WM_COMMAND: {
        auto* box = reinterpret_cast<Box*>(GetWindowLongPtr(dialog, DWLP_USER));
        const int id = LOWORD(wParam);
        if (!box || HIWORD(wParam) != 0)
            return FALSE;
        bool known = std::any_of(box->buttons.begin(), box->buttons.end(), [&](const ButtonSpec& b) { return b.id == id; });
        if (known) {
            EndDialog(dialog, id);
        } else if (id == IDCANCEL && box->cancelId) {
            EndDialog(dialog, box->cancelId);
        } else if (id == IDCANCEL && (box->type & MB_TYPEMASK) == MB_OK) {
            // Esc and the close box end a box whose only button is OK with IDOK.
            EndDialog(dialog, IDOK);
        }
        return TRUE;
    }
    default:
        return FALSE;
    }
}

} // namespace

namespace {

int RunBox(HWND owner, LPCSTR text, LPCSTR caption, Box& box)
{
    const UINT type = box.type;
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    DWORD exStyle = (type & MB_TOPMOST) ? WS_EX_TOPMOST : 0;
    lum::DialogTemplateWriter t(style, exStyle, 0, 0, 100, 50, caption ? caption : "Error");
    t.SetFont(9, "DejaVu Sans");
    if (IconOf(type))
        t.AddItem(kIconId, 0x82, "", WS_CHILD | WS_VISIBLE | SS_ICON, 0, 0, 0, 0);
    t.AddItem(kTextId, 0x82, text ? text : "", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | WS_GROUP, 0, 0, 0, 0);
    bool first = true;
    for (const ButtonSpec& b : box.buttons) {
        t.AddItem(static_cast<DWORD>(b.id), 0x80, b.text,
                  WS_CHILD | WS_VISIBLE | WS_TABSTOP | (first ? WS_GROUP : 0) | BS_PUSHBUTTON, 0, 0, 0, 0);
        first = false;
    }
    INT_PTR result = DialogBoxIndirectParam(nullptr, t.Template(), owner, MessageBoxProc,
                                            reinterpret_cast<LPARAM>(&box));
    return result < 0 ? 0 : static_cast<int>(result);
}

} // namespace

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    Box box { type, ButtonsOf(type) };
    box.defaultIndex = static_cast<int>((type & MB_DEFMASK) >> 8);
    return RunBox(owner, text, caption, box);
}

namespace lum::dialog {

int QuestionBox(HWND owner, const std::string& text, const std::string& caption, UINT icon,
                const std::vector<BoxButton>& buttons, int defaultIndex, int cancelId)
{
    if (buttons.empty())
        return 0;
    Box box { static_cast<UINT>(icon & MB_ICONMASK), buttons, defaultIndex, cancelId };
    return RunBox(owner, text.c_str(), caption.c_str(), box);
}

} // namespace lum::dialog
