#include "browser/RenameDialogs.h"

#include "browser/DialogText.h"
#include "browser/NameDialogs.h"
#include "env/PathUtil.h"
#include "photodb/DbManager.h"
#include "photodb/KeywordRecords.h"
#include "photodb/PhotoFileChanges.h"
#include "resources/browser_ids.h"
#include "resources/browser_trees_ids.h"
#include "uikit/UIMessageBoxDlg.h"

#include "afxmsg.h"
#include "kernel_files.h"
#include "shell.h"

#include <algorithm>

using browserdlg::LoadText;

// ---- file or folder

void UIRenameFileDlg::SplitPath(const std::string& path, std::string* folder, std::string* base, std::string* extension)
{
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::string name = path.substr(nameStart);
    size_t dot = name.rfind('.');
    if (dot == 0)
        dot = std::string::npos;
    if (folder)
        *folder = path.substr(0, nameStart);
    if (base)
        *base = name.substr(0, dot);
    if (extension)
        *extension = dot == std::string::npos ? std::string() : name.substr(dot);
}

UIRenameFileDlg::UIRenameFileDlg(const char* path, CWnd* parent)
    : UINameEditDlg(IDD_RENAME_FILE, IDC_RENAME_NAME, kMinNameLength, false, parent), m_path(path ? path : "")
{
    std::string base;
    SplitPath(m_path, nullptr, &base, nullptr);
    m_maxLength = std::max(kMinNameLength, static_cast<int>(base.size()));
}

std::string UIRenameFileDlg::GetNewPath() const
{
    std::string folder;
    std::string extension;
    SplitPath(m_path, &folder, nullptr, &extension);
    return folder + m_name + extension;
}

BOOL UIRenameFileDlg::OnInitDialog()
{
    UIDialog::OnInitDialog();
    if (m_path.empty())
        return TRUE;
    const DWORD attributes = GetFileAttributes(m_path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        SetWindowText(LoadText(IDS_RENAME_FOLDER_TITLE).c_str());
        SetDlgItemText(IDC_RENAME_NAME_LABEL, LoadText(IDS_RENAME_FOLDER_LABEL).c_str());
        SetDlgItemText(IDC_RENAME_EXTENSION_LABEL, LoadText(IDS_RENAME_FOLDER_EXTENSION_LABEL).c_str());
    }
    SplitPath(m_path, nullptr, &m_name, &m_extension);
    SetDlgItemText(IDC_RENAME_EXTENSION, m_extension.c_str());
    ShowName(m_name);
    m_shownName = TypedName();
    return FALSE; // the focus is set
}

void UIRenameFileDlg::OnOK()
{
    const std::string name = TypedName();
    if (!IsAcceptable(name) || RefuseInvalidCharacters(name, MB_OK))
        return;
    // A name that is no valid text (a camera's or another system's bytes)
    // shows with stand-ins for the bytes it cannot show; taken back as it
    // was shown, it would lose them. Untouched, it is the name as it was.
    if (name != m_shownName)
        m_name = name;
    const std::string target = GetNewPath();
    if (target != m_path) {
        // Each name ends in a zero and the list in one more.
        const std::string from = m_path + '\0' + '\0';
        const std::string to = target + '\0' + '\0';
        SHFILEOPSTRUCT operation {};
        operation.hwnd = AfxGetMainWnd() ? AfxGetMainWnd()->GetSafeHwnd() : nullptr;
        operation.wFunc = FO_RENAME;
        operation.pFrom = from.c_str();
        operation.pTo = to.c_str();
        RunPhotoFileOperation(&operation, nullptr, &m_libraryChanged);
    }
    UIDialog::OnOK();
}

// ---- keyword

UIKeywordNameDlg::UIKeywordNameDlg(const char* keywordUri, const char* currentName, CWnd* parent)
    : UINameEditDlg(IDD_RENAME_KEYWORD, IDC_RENAME_KEYWORD_NAME, kMaxName, true, parent),
      m_uri(keywordUri ? keywordUri : ""), m_oldName(currentName ? currentName : "")
{
    m_name = m_oldName;
}

BOOL UIKeywordNameDlg::OnInitDialog()
{
    UIDialog::OnInitDialog();
    ShowName(m_name);
    // The name as it stands is no rename, whatever blanks it holds.
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(FALSE);
    return FALSE;
}

void UIKeywordNameDlg::OnOK()
{
    const std::string name = TypedName();
    const int keywordId = KeywordIdOfUri(m_uri);
    if (keywordId <= 0 || name.empty())
        return;
    DbManager* library = DbManager::Instance();
    std::string message;
    // A library that cannot be asked or written keeps the dialog open with
    // the name typed, and says so: OK must not seem to do nothing.
    const std::string failed = browserdlg::Format(LoadText(IDS_KEYWORD_NOT_RENAMED).c_str(), name.c_str());
    if (!library->CheckKeywordRename(keywordId, name.c_str(), message)) {
        if (!message.empty()) {
            UIMessageBoxDlg box(message.c_str(), MB_OK);
            box.DoModal();
        } else {
            MessageBox(failed.c_str(), nullptr, MB_ICONERROR);
        }
        return;
    }
    RecordRef rename(new UpdateKeywordName(&library->GetListenerWindows(), keywordId, name.c_str()));
    if (!library->Submit(rename.Get(), nullptr, TRUE)) {
        // Refused by another program's lock, the library tells the user why.
        if (!DbManager::LastSubmitRefusedByLock())
            MessageBox(failed.c_str(), nullptr, MB_ICONERROR);
        return;
    }
    m_renamed = TRUE;
    m_name = name;
    SetDlgItemText(IDC_RENAME_KEYWORD_NAME, m_name.c_str());
    UIDialog::OnOK();
}
