/*
 * Moves values between a dialog's controls and variables, in the direction m_bSaveAndValidate
 * gives: TRUE reads the controls, FALSE fills them. A DDX function has CDataExchange look up and
 * remember its control, then transfers the value; a DDV function checks a value and relies on that
 * remembered control, so it belongs directly after the DDX call for the same control. Bad input is
 * reported and ends the pass with a thrown CUserException, which CDialog::UpdateData turns into
 * FALSE. If a control is not found, the value transfers leave the variable alone, while
 * DDX_Control fails.
 */
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

#include "afxdlg.h"

namespace {

CString ControlText(HWND control)
{
    CString text;
    const int length = ::GetWindowTextLength(control);
    ::GetWindowText(control, text.GetBuffer(length), length + 1);
    // The reported length may exceed the text really copied, so the string's length is taken again
    // from the terminating null.
    text.ReleaseBuffer();
    return text;
}

// Does not return, because Fail throws; callers rely on this to keep a rejected value out of their
// variable. The message box comes first, so the focus moves to the faulty control after the box
// has closed.
void ReportAndFail(CDataExchange* dx, LPCSTR message)
{
    AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
    dx->Fail();
}

// Numbers in edits are read and written in the C locale, as Format writes them.
locale_t CLocale()
{
    // Created on the first call and kept for the life of the process, so no caller may free it.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

bool ParseLong(const CString& text, long long& value)
{
    CString trimmed = text;
    trimmed.Trim();
    if (trimmed.IsEmpty())
        return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    value = std::strtoll(trimmed, &end, 10);
    // The whole text must be used up: " 42 " gives 42 after trimming, while "12a" stops at the 'a'
    // and is refused. `value` has been written even when the answer is false.
    return errno == 0 && end && *end == '\0';
}

bool ParseDouble(const CString& text, double& value)
{
    CString trimmed = text;
    trimmed.Trim();
    if (trimmed.IsEmpty())
        return false;
    char* end = nullptr;
    errno = 0;
    value = strtod_l(trimmed, &end, CLocale());
    // strtod also accepts words such as "inf" and "nan"; the isfinite test refuses them.
    return errno == 0 && end && *end == '\0' && std::isfinite(value);
}

} // namespace

HWND CDataExchange::PrepareCtrl(int id)
{
    HWND control = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
    // Remembered even when null, so that Fail and the DDV checks never act on the control of an
    // earlier call.
    m_hWndLastControl = control;
    m_bEditLastControl = FALSE;
    return control;
}

HWND CDataExchange::PrepareEditCtrl(int id)
{
    HWND control = PrepareCtrl(id);
    // Set after PrepareCtrl, which clears the flag.
    m_bEditLastControl = TRUE;
    return control;
}

// Throws on both paths. While saving, it first brings the user back to the control last prepared;
// while filling the controls there is no input to correct, so the focus stays where it is.
// Variables that earlier calls in the same pass have stored keep their new values.
void CDataExchange::Fail()
{
    if (!m_bSaveAndValidate)
        throw new CUserException;
    if (m_hWndLastControl && ::IsWindow(m_hWndLastControl)) {
        ::SendMessage(m_pDlgWnd->m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(m_hWndLastControl), TRUE);
        // Selecting everything lets the next keystroke replace the rejected text; EM_SETSEL means
        // this only to an edit control.
        if (m_bEditLastControl)
            ::SendMessage(m_hWndLastControl, EM_SETSEL, 0, -1);
    }
    throw new CUserException;
}

void DDX_Text(CDataExchange* dx, int id, CString& value)
{
    HWND control = dx->PrepareEditCtrl(id);
    if (!control)
        return;
    if (dx->m_bSaveAndValidate)
        value = ControlText(control);
    else
        ::SetWindowText(control, value);
}

namespace {

// A whole number between `lowest` and `highest` in an edit.
template <class Number>
void ExchangeWhole(CDataExchange* dx, int id, Number& value, long long lowest, long long highest, LPCSTR format,
                   LPCSTR complaint)
{
    HWND control = dx->PrepareEditCtrl(id);
    if (!control)
        return;
    if (dx->m_bSaveAndValidate) {
        long long parsed = 0;
        // The comparison is made in long long, wide enough for both the int and the UINT range:
        // for a UINT, "-5" is refused as below 0 instead of wrapping round, and 4294967295 is
        // accepted.
        if (!ParseLong(ControlText(control), parsed) || parsed < lowest || parsed > highest)
            ReportAndFail(dx, complaint);
        value = static_cast<Number>(parsed);
    } else {
        CString text;
        text.Format(format, value);
        ::SetWindowText(control, text);
    }
}

} // namespace

void DDX_Text(CDataExchange* dx, int id, int& value)
{
    ExchangeWhole(dx, id, value, INT32_MIN, INT32_MAX, "%d", "Please enter a whole number.");
}

void DDX_Text(CDataExchange* dx, int id, UINT& value)
{
    ExchangeWhole(dx, id, value, 0, UINT32_MAX, "%u", "Please enter a positive whole number.");
}

void DDX_Text(CDataExchange* dx, int id, double& value)
{
    HWND control = dx->PrepareEditCtrl(id);
    if (!control)
        return;
    if (dx->m_bSaveAndValidate) {
        double parsed = 0;
        if (!ParseDouble(ControlText(control), parsed))
            ReportAndFail(dx, "Please enter a number.");
        value = parsed;
    } else {
        CString text;
        // Fifteen significant digits keep a decimal input readable: 0.1 is shown as 0.1, where
        // seventeen digits would give 0.10000000000000001.
        text.Format("%.15g", value);
        ::SetWindowText(control, text);
    }
}

void DDX_Text(CDataExchange* dx, int id, float& value)
{
    double wide = value;
    // If the control is missing, `wide` is unchanged and converts back to the same float.
    DDX_Text(dx, id, wide);
    value = static_cast<float>(wide);
}

void DDX_Check(CDataExchange* dx, int id, int& value)
{
    HWND control = dx->PrepareCtrl(id);
    if (!control)
        return;
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessage(control, BM_GETCHECK, 0, 0));
    else
        ::SendMessage(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

void DDX_Radio(CDataExchange* dx, int id, int& value)
{
    HWND control = dx->PrepareCtrl(id);
    if (!control)
        return;
    // Stays -1 when no button of the group is checked. When filling, a `value` of -1 matches no
    // index and so clears them all.
    if (dx->m_bSaveAndValidate)
        value = -1;
    // The group runs from the first button to the next control with WS_GROUP.
    int index = 0;
    for (HWND button = control; button; button = ::GetWindow(button, GW_HWNDNEXT)) {
        // The first button normally carries WS_GROUP itself, so it is exempt from the test that
        // ends the group.
        if (button != control && (::GetWindowLong(button, GWL_STYLE) & WS_GROUP))
            break;
        // Other controls between the buttons are passed over without being counted: with a label
        // between the first and second radio button, the second still has index 1.
        if (!(::SendMessage(button, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON))
            continue;
        if (dx->m_bSaveAndValidate) {
            if (::SendMessage(button, BM_GETCHECK, 0, 0) == BST_CHECKED)
                value = index;
        } else {
            ::SendMessage(button, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        ++index;
    }
}

namespace {

// The messages of the list part of a list box or combo box.
struct ListMessages {
    UINT getCurSel;
    UINT setCurSel;
    UINT getTextLen;
    UINT getText;
};

// Both tables are filled by position and must follow the field order of ListMessages.
constexpr ListMessages kComboMessages { CB_GETCURSEL, CB_SETCURSEL, CB_GETLBTEXTLEN, CB_GETLBTEXT };
constexpr ListMessages kListMessages { LB_GETCURSEL, LB_SETCURSEL, LB_GETTEXTLEN, LB_GETTEXT };

void ExchangeIndex(CDataExchange* dx, int id, int& index, const ListMessages& m)
{
    HWND control = dx->PrepareCtrl(id);
    if (!control)
        return;
    // With nothing selected the index read is -1, and sending -1 back clears the selection.
    if (dx->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessage(control, m.getCurSel, 0, 0));
    else
        ::SendMessage(control, m.setCurSel, static_cast<WPARAM>(index), 0);
}

// Answers false when nothing is selected.
bool SelectedText(HWND control, const ListMessages& m, CString& value)
{
    const int selected = static_cast<int>(::SendMessage(control, m.getCurSel, 0, 0));
    if (selected < 0)
        return false;
    const int length = static_cast<int>(::SendMessage(control, m.getTextLen, static_cast<WPARAM>(selected), 0));
    if (length < 0)
        return false;
    ::SendMessage(control, m.getText, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(value.GetBuffer(length)));
    value.ReleaseBuffer();
    return true;
}

} // namespace

void DDX_CBIndex(CDataExchange* dx, int id, int& index)
{
    ExchangeIndex(dx, id, index, kComboMessages);
}

void DDX_CBString(CDataExchange* dx, int id, CString& value)
{
    HWND control = dx->PrepareCtrl(id);
    if (!control)
        return;
    if (dx->m_bSaveAndValidate) {
        if (!SelectedText(control, kComboMessages, value))
            value = ControlText(control); // the edit part of a drop-down combo
    } else if (::SendMessage(control, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                             reinterpret_cast<LPARAM>(static_cast<LPCSTR>(value)))
               == CB_ERR) {
        ::SetWindowText(control, value);
    }
}

void DDX_LBIndex(CDataExchange* dx, int id, int& index)
{
    ExchangeIndex(dx, id, index, kListMessages);
}

void DDX_LBString(CDataExchange* dx, int id, CString& value)
{
    HWND control = dx->PrepareCtrl(id);
    if (!control)
        return;
    if (dx->m_bSaveAndValidate) {
        if (!SelectedText(control, kListMessages, value))
            value.Empty();
    } else {
        ::SendMessage(control, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(static_cast<LPCSTR>(value)));
    }
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    // The exchange runs again on each UpdateData, but a window can be attached only once, so later
    // passes stop here.
    if (control.m_hWnd)
        return;
    HWND item = dx->PrepareCtrl(id);
    if (!item || !control.SubclassWindow(item))
        dx->Fail();
}

void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars)
{
    // When filling, the limit goes to the edit itself, so typing stops at it; the check below
    // covers text that got in by other means, and exactly `maxChars` characters pass.
    if (!dx->m_bSaveAndValidate) {
        if (dx->m_hWndLastControl && dx->m_bEditLastControl)
            ::SendMessage(dx->m_hWndLastControl, EM_LIMITTEXT, static_cast<WPARAM>(maxChars), 0);
        return;
    }
    if (value.GetLength() > maxChars) {
        CString message;
        message.Format("Enter no more than %d characters.", maxChars);
        ReportAndFail(dx, message);
    }
}

void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue)
{
    // Both limits are allowed values. Nothing is checked while filling, so a variable that starts
    // out of range is still shown.
    if (dx->m_bSaveAndValidate && (value < minValue || value > maxValue)) {
        CString message;
        message.Format("Enter a whole number between %d and %d.", minValue, maxValue);
        ReportAndFail(dx, message);
    }
}

void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minValue, UINT maxValue)
{
    if (dx->m_bSaveAndValidate && (value < minValue || value > maxValue)) {
        CString message;
        message.Format("Enter a whole number between %u and %u.", minValue, maxValue);
        ReportAndFail(dx, message);
    }
}

void DDV_MinMaxDouble(CDataExchange* dx, double value, double minValue, double maxValue)
{
    if (dx->m_bSaveAndValidate && (value < minValue || value > maxValue)) {
        CString message;
        message.Format("Enter a number between %g and %g.", minValue, maxValue);
        ReportAndFail(dx, message);
    }
}
