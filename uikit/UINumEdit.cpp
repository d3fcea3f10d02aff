/*
 * An edit control that holds a number and refuses input which would break its form or its range.
 * Typing, deleting, cutting and pasting are tested on a copy of the text as it would become, and
 * reach the control only when that result passes. m_value follows the text through the change
 * notification and is the source of the text that ShowText writes. With the focus the field shows
 * the bare number, without it the number between prefix and suffix.
 */
#include "uikit/UINumEdit.h"

#include "kernel_locale.h"
#include "user_clipboard.h"

#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace {

bool IsDigit(UINT ch) { return ch >= '0' && ch <= '9'; }

bool IsPrinting(UINT ch) { return ch >= 0x20 && ch != 0x7F; }

// Position of `ch` in the text, or -1.
int FindNumEdit(const std::string& text, char ch)
{
    size_t at = text.find(ch);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

// Needs 0 <= start <= end <= the text's length, as substr throws for a start past the end.
std::string Replaced(const std::string& text, int start, int end, const std::string& with)
{
    return text.substr(0, static_cast<size_t>(start)) + with + text.substr(static_cast<size_t>(end));
}

} // namespace

std::string NumEditText(double value, int decimals)
{
    // The largest double has 309 digits before the point, so usual precisions fit; a result that
    // doesn't fit comes back as an empty text. to_chars ignores the locale, so the separator is a
    // point: 2.5 with two decimals gives "2.50".
    char buffer[512];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                            decimals < 0 ? 0 : decimals);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

double NumEditNumber(const std::string& text)
{
    // Made once and kept. The C locale makes the point the decimal separator whatever the
    // program's locale is. A text with no number, such as an empty one or a lone minus, reads as
    // 0.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c ? strtod_l(text.c_str(), nullptr, c) : std::atof(text.c_str());
}

std::string ClipboardTextOf(HWND owner)
{
    std::string text;
    if (::OpenClipboard(owner)) {
        if (HANDLE block = ::GetClipboardData(CF_TEXT)) {
            if (const char* data = static_cast<const char*>(::GlobalLock(block))) {
                // Copied before the unlock; the block belongs to the clipboard, so it is not freed
                // here.
                text = data;
                ::GlobalUnlock(block);
            }
        }
        ::CloseClipboard();
    }
    return text;
}

BEGIN_MESSAGE_MAP(UINumEdit, CEdit)
    ON_WM_CHAR()
    ON_WM_KEYDOWN()
    ON_MESSAGE(WM_CLEAR, OnClearOrCut)
    ON_MESSAGE(WM_CUT, OnClearOrCut)
    ON_MESSAGE(WM_PASTE, OnPaste)
    ON_CONTROL_REFLECT(EN_SETFOCUS, OnSetFocusReflect)
    ON_CONTROL_REFLECT(EN_KILLFOCUS, OnKillFocusReflect)
    ON_CONTROL_REFLECT_EX(EN_CHANGE, OnChangeReflect)
END_MESSAGE_MAP()

BOOL UINumEdit::Create(const RECT* rect, CWnd* parent, UINT id)
{
    if (!rect)
        return FALSE;
    return CEdit::Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | ES_RIGHT, *rect, parent, id);
}

BOOL UINumEdit::CreateOver(UINT placeholderId, CWnd* parent, UINT id)
{
    if (!parent)
        return FALSE;
    HWND placeholder = ::GetDlgItem(parent->GetSafeHwnd(), static_cast<int>(placeholderId));
    if (!placeholder)
        return FALSE;
    // Read before the placeholder is destroyed, then turned from screen into parent coordinates,
    // which a child window is created in.
    RECT rect;
    ::GetWindowRect(placeholder, &rect);
    parent->ScreenToClient(&rect);
    ::DestroyWindow(placeholder);
    return Create(&rect, parent, id);
}

bool UINumEdit::InRange(double value) const
{
    // With decimals 0 passes even outside the range: for 0.5 to 2 the user has to type "0" on the
    // way to "0.5".
    return (m_min <= value && value <= m_max) || (m_precision > 0 && value == 0);
}

BOOL UINumEdit::AcceptsChar(const std::string& text, int start, int end, UINT ch) const
{
    const int length = static_cast<int>(text.size());
    const bool tooLong = m_maxLength > 0 && length - (end - start) + 1 > m_maxLength;
    const int minus = FindNumEdit(text, '-');
    const int point = FindNumEdit(text, '.');
    if (IsDigit(ch)) {
        // A digit can't go in front of a minus that stays; a minus inside the selection is being
        // replaced and doesn't count.
        if (tooLong || minus >= end)
            return FALSE;
        // The left side is the number of decimals after the insertion. With two allowed, a digit
        // at the end of "1.2" gives 3 + 3 - 1 - 3 = 2 and passes, while at the end of "1.25" it
        // gives 3 and is refused.
        if (m_precision > 0 && point >= 0 && point < start && length + start - point - end > m_precision)
            return FALSE;
        return InRange(NumEditNumber(Replaced(text, start, end, std::string(1, static_cast<char>(ch)))));
    }
    if (ch == VK_BACK) {
        if (start == end && start > 0)
            --start;
        return AcceptsDeletion(text, start, end);
    }
    // Other control characters, such as those that Ctrl with a letter sends, are left to the edit
    // control.
    if (!IsPrinting(ch))
        return TRUE;
    if (tooLong)
        return FALSE;
    if (ch == '-')
        return m_min < 0 && start == 0 && (minus < 0 || (minus >= start && minus < end));
    // The characters behind the caret become decimals: with two allowed, "1234" takes a point
    // after the 2 but not after the 1.
    if (ch == '.')
        return m_precision > 0 && (point < 0 || (point >= start && point < end)) && (minus < 0 || minus < end) &&
               length - end <= m_precision;
    return FALSE;
}

BOOL UINumEdit::AcceptsDeletion(const std::string& text, int start, int end) const
{
    // Deleting everything leaves an empty text that reads as 0, so it passes only when InRange
    // takes 0.
    return InRange(NumEditNumber(Replaced(text, start, end, std::string())));
}

std::string UINumEdit::CurrentText() const
{
    CString text;
    GetWindowText(text);
    return text.Str();
}

void UINumEdit::OnChar(UINT ch, UINT repeat, UINT flags)
{
    // No double-byte character enters: both of its bytes are swallowed.
    if (m_leadBytePending) {
        m_leadBytePending = FALSE;
        return;
    }
    if (ch < 0x100 && ch >= 0x80 && IsDBCSLeadByte(static_cast<BYTE>(ch))) {
        m_leadBytePending = TRUE;
        return;
    }
    int start = 0;
    int end = 0;
    GetSel(start, end);
    if (AcceptsChar(CurrentText(), start, end, ch))
        CEdit::OnChar(ch, repeat, flags);
}

void UINumEdit::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (key == VK_DELETE) {
        const std::string text = CurrentText();
        int start = 0;
        int end = 0;
        GetSel(start, end);
        // Without a selection Delete removes the character after the caret; at the end of the text
        // there is none and the range stays empty.
        if (start == end && end < static_cast<int>(text.size()))
            ++end;
        if (!AcceptsDeletion(text, start, end))
            return;
    }
    CEdit::OnKeyDown(key, repeat, flags);
}

LRESULT UINumEdit::OnClearOrCut(WPARAM, LPARAM)
{
    int start = 0;
    int end = 0;
    GetSel(start, end);
    if (start != end && !AcceptsDeletion(CurrentText(), start, end))
        return 0;
    return Default();
}

LRESULT UINumEdit::OnPaste(WPARAM, LPARAM)
{
    const std::string pasted = ClipboardTextOf(m_hWnd);
    // Every character is tried, in thought, as if typed in turn at the caret;
    // the paste happens only when all of them pass.
    int start = 0;
    int end = 0;
    GetSel(start, end);
    std::string text = Replaced(CurrentText(), start, end, std::string());
    int at = start;
    for (char c : pasted) {
        const UINT ch = static_cast<unsigned char>(c);
        if ((ch >= 0x80 && IsDBCSLeadByte(static_cast<BYTE>(ch))) || !AcceptsChar(text, at, at, ch))
            return 0;
        // Control characters that pass are not added to the trial text.
        if (IsPrinting(ch)) {
            text.insert(static_cast<size_t>(at), 1, c);
            ++at;
        }
    }
    return Default();
}

std::string UINumEdit::FormText(bool decorated) const
{
    const std::string number = NumEditText(m_value, m_precision);
    return decorated ? m_prefix + number + m_suffix : number;
}

void UINumEdit::ShowText(bool decorated)
{
    // Changing the text makes the control send EN_CHANGE before SetWindowText returns; the flag
    // lets OnChangeReflect tell it from typing.
    m_showing = true;
    SetWindowText(FormText(decorated).c_str());
    m_showing = false;
}

void UINumEdit::SetValue(double value, BOOL decorated, BOOL force)
{
    if (value > m_max)
        value = m_max;
    // Written as a negation so that NaN, which fails every comparison, becomes the minimum.
    if (!(value >= m_min))
        value = m_min;
    if (!force && value == m_value)
        return;
    m_value = value;
    if (m_hWnd)
        ShowText(decorated != FALSE);
}

// Input methods are switched off for the field. The selection is set after the text, because
// replacing the text resets it.
void UINumEdit::OnSetFocusReflect()
{
    ::ImmAssociateContext(m_hWnd, nullptr);
    ShowText(false);
    SetSel(0, -1);
    SendMessage(EM_SCROLLCARET);
}

// Rewrites the text from m_value, so a typed text that was not taken as a value gives way to the
// last one that was.
void UINumEdit::OnKillFocusReflect() { ShowText(true); }

BOOL UINumEdit::OnChangeReflect()
{
    // The control's own forms are no typing: a decorated text does not read as
    // its number, and the bare one may be rounded.
    if (m_showing)
        return TRUE;
    const double value = NumEditNumber(CurrentText());
    // TRUE keeps the notification from the parent. It hears only of a new value within the range,
    // and m_value is already set by then.
    if (!(m_min <= value && value <= m_max) || value == m_value)
        return TRUE;
    m_value = value;
    return FALSE;
}
