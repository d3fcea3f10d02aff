// The dialog keys: Tab order over WS_TABSTOP controls (descending into
// WS_EX_CONTROLPARENT children), arrow keys within WS_GROUP groups, Enter for
// the default button, Esc for Cancel, and mnemonics.
#include "dialog/Dialog.h"

#include <algorithm>
#include <cwctype>
#include <vector>

namespace lum::dialog {
namespace {

// Translates keyboard messages into dialog actions before the focused control sees them.
// IsDialogMessage asks that control through DlgCode which keys it wants for itself, then moves the
// focus, clicks a button or sends WM_COMMAND, or else translates and dispatches the message
// normally. Tab and mnemonics work on a flat list that CollectControls builds afresh for each
// search, while arrow keys stay among the siblings of one WS_GROUP. Focus moves made here go
// through DlgSetFocus, which keeps the default button's look and the remembered focus in step.
LONG Style(HWND hwnd) { return GetWindowLong(hwnd, GWL_STYLE); }

// A control's own styles decide, not its dialog's: a dialog that is still
// hidden (during WM_INITDIALOG) has controls to tab to.
bool Usable(HWND hwnd) { return (Style(hwnd) & (WS_VISIBLE | WS_DISABLED)) == WS_VISIBLE; }

// The dialog's controls in tab order; a visible, enabled control parent stands
// for its own controls.
void CollectControls(HWND parent, std::vector<HWND>& out)
{
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if ((GetWindowLong(child, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) && Usable(child)) {
            size_t before = out.size();
            CollectControls(child, out);
            // A control parent that contributed no controls is listed itself, so it can still be a
            // tab stop. So is one that is hidden or disabled, without its children.
            if (out.size() != before)
                continue;
        }
        out.push_back(child);
    }
}

// The first Unicode character of a UTF-8 text at `p`; advances `p`.
char32_t NextChar(const char*& p)
{
    unsigned char c = static_cast<unsigned char>(*p);
    if (!c)
        return 0;
    int n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    // The mask keeps the payload bits of the lead byte. For the bytes C3 A9, n is 2, C3 & 1F gives
    // 3, and (3 << 6) | 29 gives E9.
    char32_t cp = n == 1 ? c : c & (0xFF >> (n + 1));
    ++p;
    for (int k = 1; k < n; ++k) {
        unsigned char t = static_cast<unsigned char>(*p);
        // The offending byte is not consumed, so the next call starts on it. As the terminating
        // zero also fails this test, a cut-off sequence can't run past the end of the text.
        if ((t & 0xC0) != 0x80)
            return 0xFFFD;
        cp = (cp << 6) | (t & 0x3F);
        ++p;
    }
    return cp;
}

char32_t Fold(char32_t c) { return static_cast<char32_t>(std::towupper(static_cast<wint_t>(c))); }

bool HasMnemonic(HWND control, char32_t key)
{
    // Only visibility counts here, not whether the control is enabled, so a disabled label can
    // still lead to the control after it.
    if (!(Style(control) & WS_VISIBLE))
        return false;
    UINT code = DlgCode(control);
    if ((code & DLGC_STATIC) && (Style(control) & kSsNoPrefix))
        return false;
    char text[512];
    GetWindowText(control, text, sizeof text);
    for (const char* p = text; *p;) {
        if (*p != '&') {
            NextChar(p);
            continue;
        }
        ++p;
        // A doubled ampersand is a literal one and the search goes on. The first single one
        // decides: in "Save && E&xit" the key is X, and later marks are not looked at.
        if (*p == '&') {
            ++p;
            continue;
        }
        return *p && Fold(NextChar(p)) == Fold(key);
    }
    return false;
}

void Click(HWND dialog, HWND control, UINT code)
{
    // Push buttons are clicked without taking the focus first. Check boxes and radio buttons get
    // the focus and then the click; other controls get just the focus.
    if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
        SendMessage(control, kBmClick, 0, 0);
    } else if (code & (DLGC_RADIOBUTTON | DLGC_BUTTON)) {
        DlgSetFocus(dialog, control);
        SendMessage(control, kBmClick, 0, 0);
    } else {
        DlgSetFocus(dialog, control);
    }
}

// Acts on the next control after the focus whose text marks `key`; a static
// label passes the focus on to the control after it.
bool GotoMnemonic(HWND dialog, char32_t key)
{
    std::vector<HWND> controls;
    CollectControls(dialog, controls);
    if (controls.empty())
        return false;
    HWND focus = GetFocus();
    auto at = std::find(controls.begin(), controls.end(), focus);
    // When the focus is not in the list the start is the last entry, so the first step lands on
    // index 0.
    size_t start = at == controls.end() ? controls.size() - 1 : static_cast<size_t>(at - controls.begin());
    // Running up to and including the list's size tests the focused control too, but last.
    // Controls that share a mnemonic therefore take turns.
    for (size_t step = 1; step <= controls.size(); ++step) {
        HWND control = controls[(start + step) % controls.size()];
        if (!HasMnemonic(control, key))
            continue;
        UINT code = DlgCode(control);
        if (code & DLGC_STATIC) {
            size_t index = (start + step) % controls.size();
            for (size_t k = 1; k < controls.size(); ++k) {
                HWND next = controls[(index + k) % controls.size()];
                if (!Usable(next) || (DlgCode(next) & DLGC_STATIC))
                    continue;
                Click(dialog, next, DlgCode(next));
                return true;
            }
            // A matching label uses up the key even if no usable control follows it.
            return true;
        }
        if (!IsWindowEnabled(control))
            continue;
        Click(dialog, control, code);
        return true;
    }
    return false;
}

void SendCommand(HWND dialog, WORD id)
{
    HWND button = GetDlgItem(dialog, id);
    // A disabled button blocks its command with a beep. An absent one does not, so Esc reaches a
    // dialog without a Cancel button.
    if (button && !IsWindowEnabled(button)) {
        MessageBeep(0);
        return;
    }
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, kBnClicked), reinterpret_cast<LPARAM>(button));
}

void PressEnter(HWND dialog, HWND focus)
{
    // A focused push button wins over the dialog's default one. If it is disabled, Enter does
    // nothing instead of falling through to the default.
    if (focus && (DlgCode(focus) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) && IsChild(dialog, focus)) {
        if (IsWindowEnabled(focus))
            SendMessage(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(focus), kBnClicked),
                        reinterpret_cast<LPARAM>(focus));
        return;
    }
    LRESULT def = SendMessage(dialog, DM_GETDEFID, 0, 0);
    SendCommand(dialog, HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK);
}

} // namespace
} // namespace lum::dialog

using namespace lum::dialog;

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    if (!IsWindow(dialog))
        return nullptr;
    std::vector<HWND> controls;
    CollectControls(dialog, controls);
    if (controls.empty())
        return nullptr;
    auto at = std::find(controls.begin(), controls.end(), control);
    const size_t n = controls.size();
    // An unknown or null control starts just outside the list for the chosen direction: forwards
    // the first candidate is index 0, backwards it is the last one.
    size_t start = at != controls.end() ? static_cast<size_t>(at - controls.begin()) : (previous ? 0 : n - 1);
    for (size_t step = 1; step <= n; ++step) {
        // Adding n keeps the unsigned subtraction from wrapping. With n = 4 and start = 0, going
        // back one step gives (0 + 4 - 1) % 4 = 3. The last step comes back to the start itself.
        size_t index = previous ? (start + n - step % n) % n : (start + step) % n;
        HWND candidate = controls[index];
        if ((Style(candidate) & WS_TABSTOP) && Usable(candidate))
            return candidate;
    }
    return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous)
{
    if (!IsWindow(dialog))
        return nullptr;
    if (!control)
        return GetNextDlgTabItem(dialog, nullptr, previous);
    HWND parent = GetParent(control);
    std::vector<HWND> siblings;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        siblings.push_back(child);
    auto at = std::find(siblings.begin(), siblings.end(), control);
    if (at == siblings.end())
        return control;
    size_t index = static_cast<size_t>(at - siblings.begin());
    size_t first = index;
    // WS_GROUP marks the first control of a group, so the group runs from the nearest mark at or
    // before the control up to the next mark, which is excluded. With marks at 1 and 4, control 3
    // has first = 1 and last = 4; the next item after it wraps round to 1.
    while (first > 0 && !(Style(siblings[first]) & WS_GROUP))
        --first;
    size_t last = index + 1;
    while (last < siblings.size() && !(Style(siblings[last]) & WS_GROUP))
        ++last;
    const size_t size = last - first;
    const size_t position = index - first;
    for (size_t step = 1; step < size; ++step) {
        size_t k = previous ? (position + size - step) % size : (position + step) % size;
        HWND candidate = siblings[first + k];
        if (Usable(candidate))
            return candidate;
    }
    return control;
}

// TRUE means the message is finished with, even when it was merely dispatched below, so a message
// loop must not dispatch it again.
BOOL IsDialogMessage(HWND dialog, LPMSG msg)
{
    if (!msg || !dialog || !IsWindow(dialog))
        return FALSE;
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))
        return FALSE;
    switch (msg->message) {
    case WM_KEYDOWN: {
        const UINT code = DlgCode(msg->hwnd, msg);
        if (code & DLGC_WANTALLKEYS)
            break;
        const bool shift = GetKeyState(VK_SHIFT) < 0;
        const bool control = GetKeyState(VK_CONTROL) < 0;
        switch (msg->wParam) {
        case VK_TAB:
            // Leaving the inner switch leads to the normal dispatch at the end, so the control
            // receives the key. Ctrl+Tab is left to it as well.
            if ((code & DLGC_WANTTAB) || control)
                break;
            if (HWND next = GetNextDlgTabItem(dialog, GetFocus(), shift))
                DlgSetFocus(dialog, next);
            return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
            if (code & DLGC_WANTARROWS)
                break;
            const bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
            HWND focus = GetFocus();
            HWND next = GetNextDlgGroupItem(dialog, focus, back);
            if (next && next != focus) {
                const UINT nextCode = DlgCode(next);
                // Arrowing onto a radio button also clicks it, so the selection follows the focus.
                if (nextCode & DLGC_RADIOBUTTON) {
                    DlgSetFocus(dialog, next);
                    SendMessage(next, kBmClick, 0, 0);
                } else {
                    DlgSetFocus(dialog, next);
                }
            }
            return TRUE;
        }
        case VK_RETURN:
            PressEnter(dialog, GetFocus());
            return TRUE;
        case VK_ESCAPE:
            SendCommand(dialog, IDCANCEL);
            return TRUE;
        default:
            break;
        }
        break;
    }
    case WM_CHAR: {
        const UINT code = DlgCode(msg->hwnd, msg);
        if (code & DLGC_WANTALLKEYS)
            break;
        // The keys handled at WM_KEYDOWN make no character here.
        if (msg->wParam == '\t' && !(code & DLGC_WANTTAB))
            return TRUE;
        if ((msg->wParam == '\r' || msg->wParam == 0x1B) && !(code & DLGC_WANTCHARS))
            return TRUE;
        // Plain letters work as mnemonics only where the focused control does not take characters;
        // in an edit they are typed.
        if (code & DLGC_WANTCHARS)
            break;
        if (msg->wParam > ' ' && GotoMnemonic(dialog, static_cast<char32_t>(msg->wParam)))
            return TRUE;
        break;
    }
    // Alt with a letter is tried as a mnemonic without asking the focused control, so it works
    // from an edit too. Unmatched keys are dispatched as usual.
    case WM_SYSCHAR:
        if (msg->wParam > ' ' && GotoMnemonic(dialog, static_cast<char32_t>(msg->wParam)))
            return TRUE;
        break;
    default:
        break;
    }
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
}
