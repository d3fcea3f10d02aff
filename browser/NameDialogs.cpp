/*
 * Asks whether photos should be removed or their files deleted, and takes the name for a new
 * folder or keyword. OnOK stores the answers in members before it calls the base OnOK, so the
 * caller can read them once the dialog has ended. Both name dialogs finish OnInitDialog with
 * ShowName and start OnOK with TypedName; returning early from OnOK is what keeps them open after
 * a refusal. The folder dialog just reports a name, while the keyword dialog writes the keyword
 * through DbManager before it closes.
 */
#include "browser/NameDialogs.h"

#include "browser/DialogText.h"
#include "env/PathUtil.h"
#include "photodb/DbManager.h"
#include "photodb/KeywordRecords.h"
#include "photodb/RecordRef.h"
#include "resources/browser_ids.h"

#include "afxmsg.h"

#include <cstdlib>

using browserdlg::LoadText;

int KeywordIdOfUri(const std::string& uri)
{
    const size_t slash = uri.rfind('/');
    if (slash == std::string::npos || slash + 1 >= uri.size())
        return 0;
    return std::atoi(uri.c_str() + slash + 1);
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
    // A forced dialog shows the first box checked and greyed. OnOK reads the state of a greyed box
    // like that of any other, so the answer is still "remove".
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
        // Unchecking the second box clears the first as well, even if the user had checked it
        // beforehand. A forced dialog skips this branch, so its first box stays checked and
        // locked.
        CheckDlgButton(IDC_CHECK_REMOVE_FROM_LIBRARY, BST_UNCHECKED);
        if (remove)
            remove->EnableWindow(TRUE);
    }
}

void UICheckMessageDlg::OnOK()
{
    // The boxes are read before the base call, which ends the dialog. Cancel does not come through
    // here, so both answers then keep their initial FALSE.
    m_removeFromLibrary = IsDlgButtonChecked(IDC_CHECK_REMOVE_FROM_LIBRARY) == BST_CHECKED;
    m_deleteFiles = IsDlgButtonChecked(IDC_CHECK_DELETE_FILES) == BST_CHECKED;
    UIDialog::OnOK();
}

// ---- new folder

UINewFolderNameDlg::UINewFolderNameDlg(BOOL uniqueDefault, BOOL checkCharacters, CWnd* parent)
    : UINameEditDlg(IDD_NEW_FOLDER_NAME, IDC_FOLDER_NAME, kMaxName, false, parent), m_uniqueDefault(uniqueDefault),
      m_checkCharacters(checkCharacters) { }

UINewFolderNameDlg::UINewFolderNameDlg(const char* baseFolder, CWnd* parent)
    : UINameEditDlg(IDD_NEW_FOLDER_NAME, IDC_FOLDER_NAME, kMaxName, false, parent),
      m_baseFolder(baseFolder ? baseFolder : ""), m_uniqueDefault(TRUE), m_checkCharacters(TRUE) { }

UINewFolderNameDlg::UINewFolderNameDlg(UINT templateId, CWnd* parent)
    : UINameEditDlg(templateId, IDC_FOLDER_NAME, kMaxName, true, parent), m_uniqueDefault(TRUE),
      m_checkCharacters(TRUE) { }

std::string UINewFolderNameDlg::ProposeName(const std::string& name,
                                            const std::function<bool(const std::string&)>& taken)
{
    if (!taken(name))
        return name;
    // With "New Folder" and "New Folder (1)" taken, number reaches 2 and "New Folder (2)" is
    // returned. The loop has no upper bound: `taken` must answer false for some number.
    for (int number = 1;; ++number) {
        const std::string candidate = name + " (" + std::to_string(number) + ")";
        if (!taken(candidate))
            return candidate;
    }
}

bool UINewFolderNameDlg::Holds(const std::string& name) const
{
    return PathUtil().Exists((m_baseFolder + "/" + name).c_str()) != FALSE;
}

std::string UINewFolderNameDlg::HeldName(const std::string& name) const { return m_baseFolder + "/" + name; }

BOOL UINewFolderNameDlg::OnInitDialog()
{
    UIDialog::OnInitDialog();
    m_name = LoadText(IDS_NEW_FOLDER_NAME);
    // Holds is virtual, so a dialog for another kind of folder proposes names against its own
    // contents. That works because this runs in OnInitDialog; a call from the constructor would
    // not reach the override.
    if (m_uniqueDefault)
        m_name = ProposeName(m_name, [this](const std::string& candidate) { return Holds(candidate); });
    ShowName(m_name);
    return FALSE; // the focus is set
}

void UINewFolderNameDlg::OnOK()
{
    // This name keeps its outer blanks unless the dialog was built to trim. IsAcceptable trims a
    // copy just for its test, so " a " passes and is stored with both blanks.
    const std::string name = TypedName();
    if (!IsAcceptable(name))
        return;
    if (m_checkCharacters && RefuseInvalidCharacters(name, MB_OK | MB_ICONEXCLAMATION))
        return;
    // The unique proposal does not settle this: the user may have typed another name, or the
    // folder may have appeared since the dialog opened.
    if (m_uniqueDefault && Holds(name)) {
        MessageBox(browserdlg::Format(LoadText(IDS_NAME_EXISTS).c_str(), HeldName(name).c_str()).c_str(), nullptr,
                   MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    m_name = name;
    UIDialog::OnOK();
}

// ---- new keyword

UINewKeywordDlg::UINewKeywordDlg(CWnd* parent)
    : UINameEditDlg(IDD_NEW_KEYWORD, IDC_KEYWORD_NAME, kMaxName, true, parent) { }

BOOL UINewKeywordDlg::OnInitDialog()
{
    UIDialog::OnInitDialog();
    ShowName(LoadText(IDS_NEW_KEYWORD_NAME));
    return FALSE;
}

void UINewKeywordDlg::OnOK()
{
    const std::string name = TypedName();
    DbManager* library = DbManager::Instance();
    std::string message;
    // The top entry counts as no parent. Its URI would otherwise give the id 1, whereas a top
    // keyword is created with parent id 0.
    const bool underParent = !m_parentUri.empty() && m_parentUri != "KEY://1";
    // A library that cannot be asked or written keeps the dialog open with
    // the name typed, and says so: OK must not seem to do nothing.
    const std::string failed = browserdlg::Format(LoadText(IDS_KEYWORD_NOT_CREATED).c_str(), name.c_str());
    // The library may refuse without filling in a message; the general text prepared above then
    // stands in for it.
    if (!library->CheckNewKeyword(underParent ? m_parentUri.c_str() : nullptr, name.c_str(), message)) {
        MessageBox(message.empty() ? failed.c_str() : message.c_str(), nullptr, MB_ICONERROR);
        return;
    }
    const int parentId = underParent ? KeywordIdOfUri(m_parentUri) : 0;
    if (underParent && parentId == 0)
        return;
    // The library's listeners (the keyword trees among them) are told of the new keyword.
    RecordRef<ADODBAccessor> record(new CreateKeywordRecord(&library->GetListenerWindows(), parentId, name.c_str(), -1));
    // Both conditions matter: the record must have been submitted and its result must be positive.
    // IsCreated reports exactly this, and the name and id below are set on success alone.
    m_created = library->Submit(record.Get(), nullptr, TRUE) && record->GetResult() > 0;
    if (!m_created) {
        // Refused by another program's lock, the library tells the user why.
        if (!DbManager::LastSubmitRefusedByLock())
            MessageBox(failed.c_str(), nullptr, MB_ICONERROR);
        return;
    }
    m_name = name;
    m_newId = library->GetKeywordID(name.c_str(), TRUE);
    UIDialog::OnOK();
}
