/*
 * Supplies the shared behaviour of the name dialogs: a derived OnInitDialog calls ShowName, after
 * which OnCommand keeps OK in step with the edit. Reading goes through TypedName, so the button
 * and the derived OnOK judge the same text.
 */
#include "browser/NameEditDlg.h"

#include "browser/DialogText.h"
#include "env/PathUtil.h"
#include "resources/browser_ids.h"

#include "user_controls.h"

std::string TrimBlanks(const std::string& text)
{
    // For "  a b" and a trailing tab, first is 2 and the last kept position 4, so three characters
    // remain. The search from the end cannot fail once a first character was found.
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

UINameEditDlg::UINameEditDlg(UINT templateId, int editId, int maxLength, bool trimmed, CWnd* parent)
    : UIDialog(templateId, parent), m_maxLength(maxLength), m_editId(editId), m_trimmed(trimmed)
{
}

void UINameEditDlg::DoDataExchange(CDataExchange* dx)
{
    UIDialog::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
}

void UINameEditDlg::ShowName(const std::string& text)
{
    SendDlgItemMessage(m_editId, EM_LIMITTEXT, m_maxLength, 0);
    SetDlgItemText(m_editId, text.c_str());
    browserdlg::FocusAndSelectAll(this, m_editId);
    // Called directly so that OK suits the initial text without waiting for a change notification.
    UpdateOk();
}

std::string UINameEditDlg::TypedName()
{
    const std::string text = browserdlg::ItemText(this, m_editId);
    return m_trimmed ? TrimBlanks(text) : text;
}

bool UINameEditDlg::IsAcceptable(const std::string& name) const { return !TrimBlanks(name).empty(); }

void UINameEditDlg::UpdateOk()
{
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(IsAcceptable(TypedName()));
}

bool UINameEditDlg::RefuseInvalidCharacters(const std::string& name, UINT boxType)
{
    // True means refused and already reported, so the caller just returns.
    if (!PathUtil().HasInvalidFileNameChar(name.c_str()))
        return false;
    MessageBox(browserdlg::LoadText(IDS_NAME_INVALID_CHARACTER).c_str(), nullptr, boxType);
    return true;
}

BOOL UINameEditDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == EN_CHANGE && LOWORD(wParam) == m_editId) {
        UpdateOk();
        return TRUE;
    }
    return UIDialog::OnCommand(wParam, lParam);
}
