#include "browser/NameDialogs.h"

#include "env/PathUtil.h"
#include "photodb/DbManager.h"
#include "photodb/KeywordRecords.h"
#include "photodb/RecordRef.h"
#include "resources/browser_ids.h"

#include "afxmsg.h"
#include "afxstr.h"

#include <cstdlib>
#include <cstring>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string LoadDialogText(UINT id)
{
    CString text;
    text.LoadString(id);
    return static_cast<LPCSTR>(text);
}

void ShowFormatted(CWnd* owner, UINT id, const std::string& insert, UINT type)
{
    CString text;
    text.Format(LoadDialogText(id).c_str(), insert.c_str());
    owner->MessageBox(text, nullptr, type);
}

std::string EditText(CWnd* dialog, int id)
{
    CString text;
    dialog->GetDlgItemText(id, text);
    return static_cast<LPCSTR>(text);
}

bool FolderHas(const std::string& base, const std::string& candidate)
{
    return PathUtil().Exists((base + "/" + candidate).c_str()) != FALSE;
}

// Puts the focus on the edit with all of its text selected.
void FocusAndSelectName(CWnd* dialog, int id)
{
    if (CWnd* edit = dialog->GetDlgItem(id)) {
        edit->SetFocus();
        edit->SendMessage(EM_SETSEL, 0, -1);
    }
}

} // namespace

int KeywordIdOfUri(const std::string& uri)
{
    const size_t slash = uri.rfind('/');
    if (slash == std::string::npos || slash + 1 >= uri.size())
        return 0;
    return std::atoi(uri.c_str() + slash + 1);
}

std::string TrimLeadingBlanks(const std::string& text)
{
    size_t start = 0;
    while (start < text.size() && IsBlank(text[start]))
        ++start;
    return text.substr(start);
}

std::string TrimBlanks(const std::string& text)
{
    std::string trimmed = TrimLeadingBlanks(text);
    while (!trimmed.empty() && IsBlank(trimmed.back()))
        trimmed.pop_back();
    return trimmed;
}

// ---- delete question

BEGIN_MESSAGE_MAP(UICheckMessageDlg, UIDialog)
    ON_BN_CLICKED(IDC_CHECK_DELETE_FILES, OnDeleteFilesClicked)
END_MESSAGE_MAP()

UICheckMessageDlg::UICheckMessageDlg(CWnd* parent) : UIDialog(IDD_CHECK_MESSAGE, parent) { }

void UICheckMessageDlg::DoDataExchange(CDataExchange* dx)
{
    UIDialog::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
}

BOOL UICheckMessageDlg::OnInitDialog()
{
    UIDialog::OnInitDialog();
    CheckDlgButton(IDC_CHECK_REMOVE_FROM_LIBRARY, m_force ? BST_CHECKED : BST_UNCHECKED);
    if (CWnd* remove = GetDlgItem(IDC_CHECK_REMOVE_FROM_LIBRARY))
        remove->EnableWindow(!m_force);
    CheckDlgButton(IDC_CHECK_DELETE_FILES, BST_UNCHECKED);
    SetDlgItemText(IDC_CHECK_MESSAGE_TEXT, m_text.c_str());
    return TRUE;
}

void UICheckMessageDlg::OnDeleteFilesClicked()
{
    CWnd* remove = GetDlgItem(IDC_CHECK_REMOVE_FROM_LIBRARY);
    if (IsDlgButtonChecked(IDC_CHECK_DELETE_FILES) == BST_CHECKED) {
        CheckDlgButton(IDC_CHECK_REMOVE_FROM_LIBRARY, BST_CHECKED);
        if (remove)
            remove->EnableWindow(FALSE);
    } else if (!m_force) {
        CheckDlgButton(IDC_CHECK_REMOVE_FROM_LIBRARY, BST_UNCHECKED);
        if (remove)
            remove->EnableWindow(TRUE);
    }
}

void UICheckMessageDlg::OnOK()
{
    m_removeFromLibrary = IsDlgButtonChecked(IDC_CHECK_REMOVE_FROM_LIBRARY) == BST_CHECKED;
    m_deleteFiles = IsDlgButtonChecked(IDC_CHECK_DELETE_FILES) == BST_CHECKED;
    UIDialog::OnOK();
}

// ---- new folder

BEGIN_MESSAGE_MAP(UINewFolderNameDlg, UIDialog)
    ON_EN_CHANGE(IDC_FOLDER_NAME, OnNameChanged)
END_MESSAGE_MAP()

UINewFolderNameDlg::UINewFolderNameDlg(BOOL uniqueDefault, BOOL checkCharacters, CWnd* parent)
    : UIDialog(IDD_NEW_FOLDER_NAME, parent), m_uniqueDefault(uniqueDefault), m_checkCharacters(checkCharacters) { }

UINewFolderNameDlg::UINewFolderNameDlg(const char* baseFolder, CWnd* parent)
    : UIDialog(IDD_NEW_FOLDER_NAME, parent), m_baseFolder(baseFolder ? baseFolder : ""), m_uniqueDefault(TRUE),
      m_checkCharacters(TRUE) { }

void UINewFolderNameDlg::DoDataExchange(CDataExchange* dx)
{
    UIDialog::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
}

std::string UINewFolderNameDlg::ProposeName(const std::string& base, const std::string& name,
                                            bool (*taken)(const std::string& base, const std::string& candidate))
{
    if (!taken(base, name))
        return name;
    for (int number = 1;; ++number) {
        const std::string candidate = name + " (" + std::to_string(number) + ")";
        if (!taken(base, candidate))
            return candidate;
    }
}

BOOL UINewFolderNameDlg::OnInitDialog()
{
    UIDialog::OnInitDialog();
    m_name = LoadDialogText(IDS_NEW_FOLDER_NAME);
    if (m_uniqueDefault)
        m_name = ProposeName(m_baseFolder, m_name, FolderHas);
    SendDlgItemMessage(IDC_FOLDER_NAME, EM_LIMITTEXT, kMaxName, 0);
    SetDlgItemText(IDC_FOLDER_NAME, m_name.c_str());
    FocusAndSelectName(this, IDC_FOLDER_NAME);
    OnNameChanged();
    return FALSE; // the focus is set
}

void UINewFolderNameDlg::OnNameChanged()
{
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(!TrimLeadingBlanks(EditText(this, IDC_FOLDER_NAME)).empty());
}

void UINewFolderNameDlg::OnOK()
{
    const std::string name = EditText(this, IDC_FOLDER_NAME);
    if (m_checkCharacters && PathUtil().HasInvalidFileNameChar(name.c_str())) {
        MessageBox(LoadDialogText(IDS_NAME_INVALID_CHARACTER).c_str(), nullptr, MB_ICONEXCLAMATION);
        return;
    }
    if (m_uniqueDefault && FolderHas(m_baseFolder, name)) {
        ShowFormatted(this, IDS_NAME_EXISTS, m_baseFolder + "/" + name, MB_ICONEXCLAMATION);
        return;
    }
    m_name = name;
    UIDialog::OnOK();
}

// ---- new keyword

BEGIN_MESSAGE_MAP(UINewKeywordDlg, UIDialog)
    ON_EN_CHANGE(IDC_KEYWORD_NAME, OnNameChanged)
END_MESSAGE_MAP()

UINewKeywordDlg::UINewKeywordDlg(CWnd* parent) : UIDialog(IDD_NEW_KEYWORD, parent) { }

void UINewKeywordDlg::DoDataExchange(CDataExchange* dx)
{
    UIDialog::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
}

BOOL UINewKeywordDlg::OnInitDialog()
{
    UIDialog::OnInitDialog();
    SendDlgItemMessage(IDC_KEYWORD_NAME, EM_LIMITTEXT, kMaxName, 0);
    SetDlgItemText(IDC_KEYWORD_NAME, LoadDialogText(IDS_NEW_KEYWORD_NAME).c_str());
    FocusAndSelectName(this, IDC_KEYWORD_NAME);
    OnNameChanged();
    return FALSE;
}

void UINewKeywordDlg::OnNameChanged()
{
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(!TrimBlanks(EditText(this, IDC_KEYWORD_NAME)).empty());
}

void UINewKeywordDlg::OnOK()
{
    const std::string name = TrimBlanks(EditText(this, IDC_KEYWORD_NAME));
    DbManager* library = DbManager::Instance();
    std::string message;
    const bool underParent = !m_parentUri.empty() && m_parentUri != "KEY://1";
    if (!library->CheckNewKeyword(underParent ? m_parentUri.c_str() : nullptr, name.c_str(), message)) {
        MessageBox(message.c_str(), nullptr, MB_ICONERROR);
        return;
    }
    const int parentId = underParent ? KeywordIdOfUri(m_parentUri) : 0;
    if (underParent && parentId == 0)
        return;
    // The library's listeners (the keyword trees among them) are told of the new keyword.
    RecordRef<ADODBAccessor> record(new CreateKeywordRecord(&library->GetListenerWindows(), parentId, name.c_str(), -1));
    m_created = library->Submit(record.Get(), nullptr, TRUE) && record->GetResult() > 0;
    if (!m_created)
        return;
    m_name = name;
    m_newId = library->GetKeywordID(name.c_str(), TRUE);
    UIDialog::OnOK();
}
