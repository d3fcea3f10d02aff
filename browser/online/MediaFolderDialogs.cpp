/*
 * Drives three media-server dialogs: one checks a new folder's name against its container, one
 * passes typed text on to a node, and one picks the folder that photos are uploaded to. The
 * destination dialog fills its tree from the manager's server list and adds folder rows when a row
 * is selected or a listing ends. The last selected URI stays in m_destination, while OK uploads to
 * the row selected at that moment. Manager reports reach the dialog between OnInitDialog, which
 * registers its window, and OnDestroy, which removes it.
 */
#include "browser/online/MediaFolderDialogs.h"

#include "browser/DialogText.h"
#include "online/ChoiceTree.h"
#include "online/MediaNodes.h"
#include "online/MediaTransferDlgs.h"
#include "online/VespraManager.h"
#include "resources/browser_ids.h"
#include "resources/online_ids.h"
#include "uikit/UITreeCtrl.h"

#include "env/PrivateMessages.h"

#include "afxmsg.h"

using browserdlg::LoadText;

// ---- new folder on a media server

UINewFolderDlg::UINewFolderDlg(MediaContainerNode* container, CWnd* parent)
    : UINewFolderNameDlg(IDD_NEW_SERVER_FOLDER, parent), m_container(container)
{
}

bool UINewFolderDlg::Holds(const std::string& name) const
{
    // Without a container no name counts as taken.
    return m_container && m_container->HasChildNamed(name.c_str());
}

// ---- a name the server asks for

UINameEntryDlg::UINameEntryDlg(MediaNode* node, CWnd* parent)
    : UINameEditDlg(IDD_NAME_ENTRY, IDC_NAME_ENTRY_EDIT, kMaxName, false, parent), m_node(node)
{
}

BOOL UINameEntryDlg::OnInitDialog()
{
    // Calls UIDialog's version directly, so any set-up in UINameEditDlg is bypassed. Returning
    // FALSE leaves the keyboard focus as it is instead of giving it to the first control.
    UIDialog::OnInitDialog();
    ShowName(m_name);
    return FALSE;
}

void UINameEntryDlg::OnOK()
{
    // Without a node there is nobody to hand the name to: OK waits.
    if (!m_node)
        return;
    m_name = TypedName();
    // The cast needs this test. For a node that is no container the dialog still closes with IDOK,
    // and the name stays in m_name.
    if (m_node->IsContainer())
        static_cast<MediaContainerNode*>(m_node)->SubmitText(m_name.c_str());
    UIDialog::OnOK();
}

// The transfer dialogs ask a server's text with this dialog.
const bool g_textEntryInstalled = [] {
    // Runs while this file's globals are initialised; the bool exists only to give the call a
    // place to run.
    SetMediaTextEntry([](MediaContainerNode* container, CWnd* owner) {
        UINameEntryDlg entry(container, owner);
        // OnOK has already handed the text to the container, so the caller learns just whether to
        // try again.
        return entry.DoModal() == IDOK;
    });
    return true;
}();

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

// OnDestroy normally deletes the tree and nulls the pointer, which makes this a no-op; it matters
// when no window was ever destroyed.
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
    // Registered before the first fill, so a server that turns up in between is still reported.
    // The overlap makes no double rows, because AppendMissingServers skips URIs already shown.
    VespraManager::Instance()->AddNotifyWindow(m_hWnd);
    AddServers();
    m_timer = SetTimer(kSearchTimer, kSearchWait, nullptr);
    // OK stays off until OnTreeSelChanged reports a row.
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
    // A cleared selection turns OK off but leaves the previous URI in m_destination.
    if (!item || !m_tree) {
        m_ok.EnableWindow(FALSE);
        return 0;
    }
    const char* uri = item->GetURI();
    m_destination = uri ? uri : "";
    VespraManager* manager = VespraManager::Instance();
    MediaContainerNode* node = nullptr;
    // Any other row type leaves node null, and AppendListedFolders then returns false without
    // adding rows.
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
    // Zero means a server left. The message does not say which one, so its URI is fetched from the
    // manager.
    if (lParam) {
        AddServers();
    } else if (m_tree) {
        const std::string gone = VespraManager::Instance()->GetNotifiedURI();
        if (UITreeItem* item = FindChildByURI(*m_tree, nullptr, gone.c_str())) {
            // The item's URI has to be compared before DeleteItem, after which the pointer is
            // dead.
            if (m_destination == (item->GetURI() ? item->GetURI() : ""))
                m_ok.EnableWindow(FALSE);
            m_tree->DeleteItem(item);
        }
    }
    return 0;
}

// The state of a server search shows nowhere here; only its end is acted on.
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
    // The listed container is found in two steps: its server by the full URI, then the node by the
    // object id split from it.
    if (server && server->FindNode(objectId.c_str(), &found) && found && found->IsContainer()) {
        if (UITreeItem* item = m_tree->FindItemByURI(found->GetURI(), TRUE)) {
            // New rows are added for whichever folder was listed, but only the chosen destination
            // is opened.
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
    // Makes the timer a one-shot. It is stopped before the message box, whose own message loop
    // would otherwise deliver another tick after 10000 ms.
    KillTimer(kSearchTimer);
    m_timer = 0;
    if (!AnyMediaServer())
        AfxMessageBox(LoadText(IDS_MEDIA_NO_SERVER).c_str(), MB_OK);
}

void UIMediaServerDestinationDlg::OnOK()
{
    UITreeItem* item = m_tree ? m_tree->GetSelectedItem() : nullptr;
    // The upload runs only with files to send and a selected row whose node the manager still
    // finds. Otherwise the dialog simply closes with IDOK.
    if (m_files && !m_files->empty() && item && item->GetURI() && *item->GetURI()
        && VespraManager::Instance()->FindNode(item->GetURI())) {
        MediaServerUploadDlg upload(m_files, item->GetURI(), this);
        upload.SetDestinationText(LoadText(IDS_MEDIA_UPLOAD_MESSAGE).c_str());
        upload.DoModal();
        // Told to choose another folder, the user chooses it here.
        if (upload.WasRefused())
            return;
    }
    UIDialog::OnOK();
}

void UIMediaServerDestinationDlg::OnDestroy()
{
    VespraManager::Instance()->RemoveNotifyWindow(m_hWnd);
    if (m_tree && m_tree->m_hWnd)
        m_tree->DestroyWindow();
    // Deleted after its window is gone. The null pointer set next keeps the destructor from
    // deleting it twice and lets the message handlers skip the tree.
    delete m_tree;
    m_tree = nullptr;
    UIDialog::OnDestroy();
}
