#include "uikit/UIDecimalEdit.h"

#include "uikit/UINumEdit.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

BEGIN_MESSAGE_MAP(UIDecimalEdit, CEdit)
    ON_WM_CHAR()
    ON_MESSAGE(WM_PASTE, OnPaste)
    ON_CONTROL_REFLECT(EN_SETFOCUS, OnSetFocusReflect)
    ON_CONTROL_REFLECT(EN_KILLFOCUS, OnKillFocusReflect)
    ON_CONTROL_REFLECT(EN_CHANGE, OnChangeReflect)
END_MESSAGE_MAP()

BOOL UIDecimalEdit::PreTranslateMessage(MSG* msg)
{
    // Delete is the control's at once, before a dialog around it sees the key.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_DELETE) {
        ::TranslateMessage(msg);
        ::DispatchMessage(msg);
        return TRUE;
    }
    return CEdit::PreTranslateMessage(msg);
}

std::string UIDecimalEdit::CurrentText() const
{
    CString text;
    GetWindowText(text);
    return text.Str();
}

BOOL UIDecimalEdit::AcceptsChar(UINT ch, int start, bool hasPoint) const
{
    if (ch >= '0' && ch <= '9')
        return TRUE;
    if (ch == '-')
        return m_allowNegative && start == 0;
    if (ch == '.')
        return !hasPoint;
    return ch < 0x20 || ch == 0x7F; // other printing characters are refused
}

void UIDecimalEdit::OnChar(UINT ch, UINT repeat, UINT flags)
{
    if (ch == VK_RETURN) {
        Commit();
        return;
    }
    int start = 0;
    int end = 0;
    GetSel(start, end);
    if (AcceptsChar(ch, start, m_hasPoint != FALSE))
        CEdit::OnChar(ch, repeat, flags);
}

LRESULT UIDecimalEdit::OnPaste(WPARAM, LPARAM)
{
    const std::string pasted = ClipboardTextOf(m_hWnd);
    int start = 0;
    int end = 0;
    GetSel(start, end);
    // A point inside the selection goes with it; one pasted counts from then on.
    const size_t point = CurrentText().find('.');
    bool hasPoint = point != std::string::npos && !(static_cast<int>(point) >= start && static_cast<int>(point) < end);
    for (size_t i = 0; i < pasted.size(); ++i) {
        const UINT ch = static_cast<unsigned char>(pasted[i]);
        if (!AcceptsChar(ch, start + static_cast<int>(i), hasPoint))
            return 0;
        hasPoint = hasPoint || ch == '.';
    }
    return Default();
}

std::string UIDecimalEdit::FormatValue(bool display) const
{
    // "%.*f" writes the sign, at least one integer digit and exactly the
    // decimals (no point for none).
    std::string number = NumEditText(m_value, m_decimals);
    if (!display)
        return number;
    if (m_grouping) {
        const size_t first = number[0] == '-' ? 1 : 0;
        size_t point = number.find('.');
        if (point == std::string::npos)
            point = number.size();
        for (size_t at = point; at > first + 3; at -= 3)
            number.insert(at - 3, 1, ',');
    }
    return m_prefix + number + m_suffix;
}

void UIDecimalEdit::ShowForm(bool display)
{
    if (!m_hWnd)
        return;
    const double written = NumEditNumber(NumEditText(m_value, m_decimals));
    if (written < m_min || written > m_max) {
        m_value = written < m_min ? m_min : m_max;
        SetWindowText(NumEditText(m_value, 1).c_str());
        SetSel(0, -1);
        SendMessage(EM_SCROLLCARET);
        return;
    }
    SetWindowText(FormatValue(display).c_str());
}

void UIDecimalEdit::SetValue(double value)
{
    m_value = value;
    m_valid = TRUE;
    ShowForm(true);
}

void UIDecimalEdit::SetFormat(short decimals, BOOL grouping)
{
    m_decimals = decimals < 0 ? 0 : decimals;
    m_grouping = grouping;
    ShowForm(true);
}

void UIDecimalEdit::SetPrefix(const CString& prefix)
{
    m_prefix = prefix.Str();
    ShowForm(true);
}

void UIDecimalEdit::SetSuffix(const CString& suffix)
{
    m_suffix = suffix.Str();
    ShowForm(true);
}

void UIDecimalEdit::Commit()
{
    const std::string text = CurrentText();
    if (text.empty()) {
        m_valid = FALSE;
        return;
    }
    m_valid = TRUE;
    // A commit while the display form is shown (the field was left already)
    // keeps the value: its separators, prefix and suffix are no typing.
    double value = text == FormatValue(true) ? m_value : NumEditNumber(text);
    // Half away from zero at the decimals, as long as the scaled value fits.
    const double scaled = value * std::pow(10.0, m_decimals);
    if (scaled >= INT_MIN && scaled <= INT_MAX)
        value = std::round(scaled) / std::pow(10.0, m_decimals);
    m_value = value;
    ShowForm(true);
}

void UIDecimalEdit::OnSetFocusReflect()
{
    if (m_valid && m_hWnd)
        SetWindowText(FormatValue(false).c_str());
}

void UIDecimalEdit::OnKillFocusReflect() { Commit(); }

void UIDecimalEdit::OnChangeReflect() { m_hasPoint = CurrentText().find('.') != std::string::npos; }
