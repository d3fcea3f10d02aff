#include "browser/online/MediaFolderDialogs.h"

#include "browser/NameDialogs.h"
#include "online/ChoiceTree.h"
#include "online/MediaNodes.h"
#include "online/MediaTransferDlgs.h"
#include "online/VespraManager.h"
#include "resources/browser_ids.h"
#include "resources/online_ids.h"
#include "uikit/UITreeCtrl.h"

#include "env/PathUtil.h"
#include "env/PrivateMessages.h"

#include "afxmsg.h"
#include "afxstr.h"

#include <strings.h>

namespace {

std::string Text(UINT id)
{
    CString text;
    text.LoadString(id);
    return static_cast<LPCSTR>(text);
}

std::string EditText(CWnd* dialog, int id)
{
    CString text;
    dialog->GetDlgItemText(id, text);
    return static_cast<LPCSTR>(text);
}

void LimitAndFocus(CWnd* dialog, int id, int limit, const std::string& text)
{
    dialog->SendDlgItemMessage(id, EM_LIMITTEXT, limit, 0);
    dialog->SetDlgItemText(id, text.c_str());
    if (CWnd* edit = dialog->GetDlgItem(id)) {
        edit->SetFocus();
        edit->SendMessage(EM_SETSEL, 0, -1);
        edit->SendMessage(EM_SCROLLCARET, 0, 0);
    }
}

} // namespace

// ---- new folder on a media server

BEGIN_MESSAGE_MAP(UINewFolderDlg, UIDialog)
    ON_EN_CHANGE(IDC_FOLDER_NAME, OnNameChanged)
END_MESSAGE_MAP()

UINewFolderDlg::UINewFolderDlg(MediaContainerNode* container, CWnd* parent)
    : UIDialog(IDD_NEW_SERVER_FOLDER, parent), m_container(container)
{
}

void UINewFolderDlg::DoDataExchange(CDataExchange* dx)
{
    UIDialog::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
}

BOOL UINewFolderDlg::OnInitDialog()
{
    UIDialog::OnInitDialog();
    const std::string base = Text(IDS_NEW_FOLDER_NAME);
    m_name = base;
    if (m_container && m_container->HasChildNamed(base.c_str())) {
        for (int number = 1;; ++number) {
            const std::string candidate = base + " (" + std::to_string(number) + ")";
            if (!m_container->HasChildNamed(candidate.c_str())) {
                m_name = candidate;
                break;
            }
        }
    }
    LimitAndFocus(this, IDC_FOLDER_NAME, kMaxName, m_name);
    OnNameChanged();
    return FALSE; // the focus is set
}

void UINewFolderDlg::OnNameChanged()
{
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(!TrimBlanks(EditText(this, IDC_FOLDER_NAME)).empty());
}

void UINewFolderDlg::OnOK()
{
    const std::string name = TrimBlanks(EditText(this, IDC_FOLDER_NAME));
    if (name.empty())
        return;
    if (PathUtil().HasInvalidFileNameChar(name.c_str())) {
        AfxMessageBox(Text(IDS_NAME_INVALID_CHARACTER).c_str(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (m_container && m_container->HasChildNamed(name.c_str())) {
        CString text;
        text.Format(Text(IDS_NAME_EXISTS).c_str(), name.c_str());
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    m_name = name;
    UIDialog::OnOK();
}

// ---- a name the server asks for

UINameEntryDlg::UINameEntryDlg(MediaNode* node, CWnd* parent) : UIDialog(IDD_NAME_ENTRY, parent), m_node(node) { }

void UINameEntryDlg::DoDataExchange(CDataExchange* dx)
{
    UIDialog::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
}

BOOL UINameEntryDlg::OnInitDialog()
{
    UIDialog::OnInitDialog();
    LimitAndFocus(this, IDC_NAME_ENTRY_EDIT, kMaxName, m_name);
    return FALSE;
}

void UINameEntryDlg::OnOK()
{
    // Without a node there is nobody to hand the name to: OK waits.
    if (!m_node)
        return;
    m_name = EditText(this, IDC_NAME_ENTRY_EDIT);
    if (m_node->IsContainer())
        static_cast<MediaContainerNode*>(m_node)->SubmitText(m_name.c_str());
    UIDialog::OnOK();
}

// ---- destination of an upload

BEGIN_MESSAGE_MAP(UIMediaServerDestinationDlg, UIDialog)
    ON_MESSAGE(WM_TREE_SELCHANGED, OnTreeSelChanged)
    ON_MESSAGE(WM_MEDIA_SERVERS_CHANGED, OnServersChanged)
    ON_MESSAGE(WM_MEDIA_SEARCH_STATE, OnSearchState)
    ON_MESSAGE(WM_MEDIA_SEARCH_DONE, OnSearchDone)
    ON_WM_TIMER()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

UIMediaServerDestinationDlg::UIMediaServerDestinationDlg(const std::vector<std::string>* files, CWnd* parent)
    : UIDialog(IDD_MEDIA_DESTINATION, parent), m_files(files)
{
}

UIMediaServerDestinationDlg::~UIMediaServerDestinationDlg() { delete m_tree; }

void UIMediaServerDestinationDlg::DoDataExchange(CDataExchange* dx)
{
    UIDialog::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
}

BOOL UIMediaServerDestinationDlg::OnInitDialog()
{
    UIDialog::OnInitDialog();
    m_tree = MakeChoiceTree(this, IDC_MEDIA_DEST_TREE, 0, UITS_DEFAULT);
    m_images.UseControlColours(true);
    if (m_tree)
        m_tree->SetTextFitMode(2);
    VespraManager::Instance()->AddNotifyWindow(m_hWnd);
    AddServers();
    m_timer = SetTimer(kSearchTimer, kSearchWait, nullptr);
    m_ok.EnableWindow(FALSE);
    return TRUE;
}

void UIMediaServerDestinationDlg::AddServers()
{
    if (m_tree && m_tree->m_hWnd)
        AppendMissingServers(*m_tree, m_images, nullptr);
}

LRESULT UIMediaServerDestinationDlg::OnTreeSelChanged(WPARAM, LPARAM lParam)
{
    auto* item = reinterpret_cast<UITreeItem*>(lParam);
    if (!item || !m_tree) {
        m_ok.EnableWindow(FALSE);
        return 0;
    }
    const char* uri = item->GetURI();
    m_destination = uri ? uri : "";
    VespraManager* manager = VespraManager::Instance();
    MediaContainerNode* node = nullptr;
    if (item->GetType() == kTreeMediaServer) {
        node = manager->FindServer(m_destination.c_str());
    } else if (item->GetType() == kTreeMediaFolder) {
        MediaNode* found = manager->FindNode(m_destination.c_str());
        node = found && found->IsContainer() ? static_cast<MediaContainerNode*>(found) : nullptr;
    }
    AppendListedFolders(*m_tree, m_images, item, node, false);
    m_ok.EnableWindow(TRUE);
    return 0;
}

LRESULT UIMediaServerDestinationDlg::OnServersChanged(WPARAM, LPARAM lParam)
{
    if (lParam) {
        AddServers();
    } else if (m_tree) {
        const std::string gone = VespraManager::Instance()->GetNotifiedURI();
        if (UITreeItem* item = FindChildByURI(*m_tree, nullptr, gone.c_str())) {
            if (m_destination == (item->GetURI() ? item->GetURI() : ""))
                m_ok.EnableWindow(FALSE);
            m_tree->DeleteItem(item);
        }
    }
    return 0;
}

LRESULT UIMediaServerDestinationDlg::OnSearchState(WPARAM, LPARAM) { return 0; }

LRESULT UIMediaServerDestinationDlg::OnSearchDone(WPARAM wParam, LPARAM)
{
    if (!wParam || !m_tree)
        return 0;
    VespraManager* manager = VespraManager::Instance();
    const std::string current = manager->GetCurrentNodeURI();
    const bool isDestination = current == m_destination;
    std::string serverName, objectId;
    SplitMediaPath(current.c_str(), &serverName, &objectId);
    MediaServerNode* server = manager->FindServer(current.c_str());
    MediaNode* found = nullptr;
    if (server && server->FindNode(objectId.c_str(), &found) && found && found->IsContainer()) {
        if (UITreeItem* item = m_tree->FindItemByURI(found->GetURI(), TRUE)) {
            if (AppendListedFolders(*m_tree, m_images, item, static_cast<MediaContainerNode*>(found), false)
                && isDestination)
                m_tree->Expand(item, UITREE_EXPAND);
        }
    }
    if (CWnd* owner = GetParent())
        owner->SendMessage(WM_TREE_ITEM_CHOSEN, 3, reinterpret_cast<LPARAM>(m_destination.c_str()));
    return 0;
}

void UIMediaServerDestinationDlg::OnTimer(UINT_PTR id)
{
    if (id != kSearchTimer) {
        UIDialog::OnTimer(id);
        return;
    }
    KillTimer(kSearchTimer);
    m_timer = 0;
    if (!AnyMediaServer())
        AfxMessageBox(Text(IDS_MEDIA_NO_SERVER).c_str(), MB_OK);
}

void UIMediaServerDestinationDlg::OnOK()
{
    UITreeItem* item = m_tree ? m_tree->GetSelectedItem() : nullptr;
    if (m_files && !m_files->empty() && item && item->GetURI() && *item->GetURI()
        && VespraManager::Instance()->FindNode(item->GetURI())) {
        MediaServerUploadDlg upload(m_files, item->GetURI(), this);
        upload.SetDestinationText(Text(IDS_MEDIA_UPLOAD_MESSAGE).c_str());
        upload.DoModal();
    }
    UIDialog::OnOK();
}

void UIMediaServerDestinationDlg::OnDestroy()
{
    VespraManager::Instance()->RemoveNotifyWindow(m_hWnd);
    if (m_tree && m_tree->m_hWnd)
        m_tree->DestroyWindow();
    delete m_tree;
    m_tree = nullptr;
    UIDialog::OnDestroy();
}
