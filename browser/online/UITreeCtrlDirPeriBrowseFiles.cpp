/*
 * Shows online albums and media servers as a tree and turns selections, manager reports, menu
 * commands and file drops into calls on the two services. Init builds the root rows; choosing one
 * fills it, and choosing an album, server or folder stores its URI in m_currentLocation. Later
 * reports are compared with that URI to decide what the parent window hears and whether a warning
 * was already shown. Messages to the parent can rebuild the tree, and dialogs run message loops of
 * their own, so row pointers and row texts must not be relied on across either.
 */
#include "browser/online/UITreeCtrlDirPeriBrowseFiles.h"

#include "appshared/GlobalValues.h"
#include "appshared/SceneManager.h"
#include "browser/NameDialogs.h"
#include "browser/online/MediaFolderDialogs.h"
#include "online/GlimmerpostService.h"
#include "online/MediaNodes.h"
#include "online/MediaTransferDlgs.h"
#include "online/VespraManager.h"
#include "render/DataCacheManager.h"
#include "render/WrapCoreFinderFolder.h"
#include "resources/online_ids.h"
#include "uikit/FlatPopupMenu.h"
#include "uikit/FlatPopupMenuManager.h"

#include "duzo_image.h"
#include "env/AppEnv.h"
#include "env/PrivateMessages.h"

#include "afxmsg.h"
#include "afxole.h"
#include "afxstr.h"

#include <cstring>
#include <strings.h>
#include <sys/stat.h>

namespace {

// Set when the network root is first chosen and read by Init, so that a tree built later can show
// the known servers at once.
constexpr const char* kManagerStartedValue = "VLVespraMangaerInstance";
// InsertAlbums puts this before an album's id to form the row's URI, and DeleteAlbum strips it
// again.
constexpr const char* kAlbumPrefix = "YRK://";
constexpr int kMenuIconSize = 16;
const RECT kRootRow { 0, 0, 185, 26 };
const RECT kSeparatorRow { 0, 0, 185, 1 };

std::string TreeText(UINT id)
{
    // The text is copied out because the CString ends with this function. A caller's c_str() on
    // the result lasts to the end of its full expression.
    CString text;
    text.LoadString(id);
    return static_cast<LPCSTR>(text);
}

GlimmerpostService* Service() { return GlimmerpostService::Instance(); }

bool LoggedIn()
{
    GlimmerpostService* service = Service();
    return service && service->IsLoggedIn();
}

GlobalValues* Values()
{
    SceneManager* manager = GetSceneManager();
    // Null when there is no scene manager, so callers have to test it. The object belongs to the
    // manager.
    return manager ? &manager->GetValues() : nullptr;
}

// Whether a dropped path may be copied to a media server: an existing file
// of one of the photo formats the servers take.
bool IsUploadablePhoto(const std::string& path)
{
    // A missing path or a folder is refused here. stat follows links, so a link to a photo counts
    // as the photo.
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    switch (TImageGenerator::GetImageType(path.c_str(), 0xFFFF, 1)) {
    case DUZO_IMAGE_PNG:
    case DUZO_IMAGE_GIF:
    case DUZO_IMAGE_TIFF:
    case DUZO_IMAGE_JPEG:
    case DUZO_IMAGE_BMP:
        return true;
    default:
        return false;
    }
}

bool IsDescendant(UITreeItem* ancestor, UITreeItem* item)
{
    // Starts at the parent, so an item is not its own descendant and callers test equality
    // separately. A null item gives false.
    for (UITreeItem* up = item ? item->GetParent() : nullptr; up; up = up->GetParent()) {
        if (up == ancestor)
            return true;
    }
    return false;
}

} // namespace

BEGIN_MESSAGE_MAP(UITreeCtrlDirPeriBrowseFiles, UITreeCtrlPhotoFolder)
    ON_WM_CONTEXTMENU()
    ON_WM_RBUTTONUP()
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_MEDIA_SERVERS_CHANGED, OnServersChanged)
    ON_MESSAGE(WM_MEDIA_SEARCH_STATE, OnSearchState)
    ON_MESSAGE(WM_MEDIA_SEARCH_DONE, OnSearchDone)
    ON_MESSAGE(WM_MEDIA_SERVER_SILENT, OnServerSilent)
    ON_MESSAGE(WM_MEDIA_NAMES_ALTERED, OnNamesAltered)
    ON_MESSAGE(WM_MEDIA_DISK_FULL, OnDiskFull)
    ON_MESSAGE(WM_PHOTO_INDEX_CHANGED, OnPhotoIndexChanged)
END_MESSAGE_MAP()

UITreeCtrlDirPeriBrowseFiles::UITreeCtrlDirPeriBrowseFiles() = default;

UITreeCtrlDirPeriBrowseFiles::~UITreeCtrlDirPeriBrowseFiles() = default;

// ---- building

int UITreeCtrlDirPeriBrowseFiles::Init(int)
{
    // The keyword tree's colours, without its keyword table.
    RegisterItemType(1);
    SetBkColor(RGB(255, 255, 255));
    SetSelectedBkColor(kDarkBlue);
    SetHotBkColor(kLilac);
    SetInsertMarkColor(kInsertBlue);
    SetMaxDepth(0);

    // The index is kept in a member, so the Init that follows a rebuild adds no second set.
    if (m_separatorSet < 0)
        m_separatorSet = AddImage(nullptr, nullptr, kSeparatorRow, kSeparatorRow, 36, static_cast<COLORREF>(-1));
    const COLORREF grey = RGB(109, 109, 109);
    // One grey for all the states keeps the separator from looking selected or hovered.
    UITreeItem* separator = InsertItemWithColors(nullptr, nullptr, kTreeSeparator, nullptr, m_separatorSet,
                                                 kSeparatorRow, TVI_ROOT, TVI_FIRST, TRUE, grey, grey, grey, grey,
                                                 grey, grey, grey, grey);
    if (separator)
        separator->SetBkColor(RGB(177, 179, 175));
    // The row after which the next root is inserted: first the separator, then the online root. If
    // nothing could be inserted so far, the next root goes to TVI_FIRST.
    UITreeItem* last = separator;

    // Loads a root picture on first use and stores its index in the member passed by reference, so
    // later builds reuse it.
    const auto rootSet = [&](int& set, const char* file) {
        if (set < 0) {
            const RECT text { 60, 3, 180, 21 };
            set = AddSkinImage(file, nullptr, kRootRow, text, 36, 255);
        }
        return set;
    };
    if (GlimmerpostService::IsInstalled()) {
        UITreeItem* root = InsertPlainItem(*this, TreeText(IDS_TREE_ONLINE_ROOT).c_str(), nullptr, kTreeOnlineRoot,
                                           rootSet(m_onlineRootSet, "PhotoCategoryGP.bmp"), kRootRow, TVI_ROOT,
                                           last ? UITreeItemRef(last) : UITreeItemRef(TVI_FIRST));
        if (root) {
            last = root;
            // When already logged in, LoginToGlimmerpost lists the albums without a question.
            // Calling it otherwise would put up the login offer while the tree is being built.
            if (LoggedIn()) {
                LoginToGlimmerpost(root);
                Expand(root, UITREE_EXPAND);
            }
        }
    }
    // Kept in a member because selection, RevealMediaFolder and OnDestroy depend on the same
    // answer.
    m_mediaSupport = AppEnv::Instance()->IsSupportZenoMedia();
    if (!m_mediaSupport)
        return 0;
    InsertPlainItem(*this, TreeText(IDS_TREE_NETWORK_ROOT).c_str(), nullptr, kTreeNetworkRoot,
                    rootSet(m_networkRootSet, "PhotoCategoryNetwork.bmp"), kRootRow, TVI_ROOT,
                    last ? UITreeItemRef(last) : UITreeItemRef(TVI_FIRST));
    GlobalValues* values = Values();
    // The stored flag is tested first, so Init does not turn to the manager before the network
    // root has been chosen once.
    if (values && values->GetBool(kManagerStartedValue) && VespraManager::Instance()->IsServerListReady())
        AddServers(0);
    return 0;
}

BOOL UITreeCtrlDirPeriBrowseFiles::SelectByLocation(const char* location)
{
    if (!location)
        return FALSE;
    UITreeItem* item = FindItemByURI(location, TRUE);
    // After a rebuild the folder may have no row yet; RevealMediaFolder then tries to restore the
    // rows that lead to it.
    if (!item)
        item = RevealMediaFolder(location);
    if (!item)
        return FALSE;
    SetSelection(item, FALSE);
    const int type = item->GetType();
    // Any other row, such as a root, leaves the location empty, and reports about folders then
    // match nothing.
    const bool located = type == kTreeAlbum || type == kTreeMediaServer || type == kTreeMediaFolder;
    m_currentLocation = located && item->GetURI() ? item->GetURI() : "";
    // With the marks emptied, each of these three warnings can appear once more for the location
    // just selected.
    m_toldSilent.clear();
    m_toldUnreadable.clear();
    m_toldDiskFull.clear();
    return TRUE;
}

namespace {

// The containers from `from` down to the one of `objectId`, both included,
// among those listed; false when it is not listed below `from`.
bool ListedPathTo(MediaContainerNode* from, const std::string& objectId, std::vector<MediaContainerNode*>* path)
{
    // Depth-first search that adds a container on the way down and takes it off again if its
    // branch fails. Looking for 5 below 0, where 0 holds 1 and 2, and 2 holds 5, the path goes
    // [0], [0,1], [0], [0,2], [0,2,5]. On failure the vector is left as it was on entry.
    path->push_back(from);
    if (objectId == from->GetObjectId())
        return true;
    std::vector<MediaContainerNode*> children;
    if (from->GetChildContainers(&children)) {
        for (MediaContainerNode* child : children)
            if (ListedPathTo(child, objectId, path))
                return true;
    }
    path->pop_back();
    return false;
}

} // namespace

UITreeItem* UITreeCtrlDirPeriBrowseFiles::RevealMediaFolder(const char* uri)
{
    // A tree made anew (the scene came back from the viewer, the library
    // changed) holds the servers only: the folders the user had opened down
    // to the one shown come back, opened, from what their servers listed.
    if (strncasecmp(uri, "QV://", 5) != 0)
        return nullptr;
    VespraManager* manager = VespraManager::Instance();
    std::string serverName, objectId;
    SplitMediaPath(uri, &serverName, &objectId);
    const std::string serverUri = "QV://" + serverName + "\\0";
    UITreeItem* row = FindMediaItemByURI(serverUri.c_str());
    // A fresh tree may lack the server rows, so they are added and the lookup is repeated once.
    if (!row && m_mediaSupport && manager->IsServerListReady()) {
        AddServers(0);
        row = FindMediaItemByURI(serverUri.c_str());
    }
    // The hold keeps the server's nodes alive while path stores plain pointers to them. Once it is
    // taken, each way out has to pass ReleaseHold.
    MediaContainerNode* server = row ? manager->HoldContainer(serverUri.c_str()) : nullptr;
    if (!server)
        return nullptr;
    std::vector<MediaContainerNode*> path;
    if (ListedPathTo(server, objectId, &path)) {
        // At the start of a pass, row is the row of path[i]; its children are added, it is opened,
        // and row moves to path[i + 1]. For server, A, B that is two passes ending on B. A path of
        // the server alone needs none. A child without a row makes row null and ends the loop.
        for (size_t i = 0; row && i + 1 < path.size(); ++i) {
            std::vector<MediaContainerNode*> children;
            if (path[i]->GetChildContainers(&children)) {
                lum::MutexLock hold(path[i]->GetLock());
                AppendMissingFolders(*this, m_images, row, children, true);
            }
            // Needed although AppendMissingFolders expands too, since that happens only when it
            // adds a row.
            Expand(row, UITREE_EXPAND);
            row = FindChildByURI(*this, row, path[i + 1]->GetURI());
        }
    } else {
        row = nullptr;
    }
    server->ReleaseHold();
    return row;
}

void UITreeCtrlDirPeriBrowseFiles::SendChosen(int kind, const char* text)
{
    // Sent rather than posted, so the parent has finished with the text on return. It may also
    // have changed the tree or the location, which is why callers pass a local copy.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_TREE_ITEM_CHOSEN, static_cast<WPARAM>(kind), reinterpret_cast<LPARAM>(text));
}

// ---- selection

int UITreeCtrlDirPeriBrowseFiles::OnSelChanged(const char* text, UITreeItem* item)
{
    UITreeCtrlPhotoFolder::OnSelChanged(text, item);
    if (!item)
        return 0;
    switch (item->GetType()) {
    case kTreeOnlineRoot:
        if (GlimmerpostService::IsInstalled()) {
            // The result is not needed: if the albums are already there or the login is declined,
            // the root is still expanded.
            LoginToGlimmerpost(item);
            Expand(item, UITREE_EXPAND);
        }
        break;
    case kTreeAlbum: {
        m_currentLocation = item->GetURI() ? item->GetURI() : "";
        const std::string uri = m_currentLocation; // the parent may rebuild the tree
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_NAVIGATE_URI, reinterpret_cast<WPARAM>(uri.c_str()), 0);
        break;
    }
    case kTreeNetworkRoot: {
        if (!m_mediaSupport)
            break;
        // The window is registered once, at the first visit to the network root. The flag also
        // tells OnDestroy that there is a registration to undo.
        if (!m_registered) {
            VespraManager::Instance()->AddNotifyWindow(m_hWnd);
            if (GlobalValues* values = Values())
                values->SetBool(kManagerStartedValue, TRUE);
            m_registered = true;
        }
        m_currentLocation.clear();
        // Servers already known appear at once; those found later arrive through OnServersChanged.
        if (VespraManager::Instance()->GetServers(false))
            AddServers(0);
        // Choosing the root again restarts a running timer with the same id, so the full wait
        // begins anew.
        m_timer = SetTimer(kSearchTimer, kSearchWait, nullptr);
        break;
    }
    case kTreeMediaServer:
    case kTreeMediaFolder: {
        // Set before the folder is listed, because AddNotifiedChildren compares the finished
        // listing with it.
        m_currentLocation = item->GetURI() ? item->GetURI() : "";
        m_toldSilent.clear();
        m_toldUnreadable.clear();
        m_toldDiskFull.clear();
        MediaContainerNode* node = NodeOfItem(item);
        // Entered again, a folder found empty is asked again.
        if (node)
            node->ForgetEmptyListing();
        // False means no node or no list yet. In the second case AddNotifiedChildren adds the rows
        // when the manager reports the end of the listing.
        const bool listed = AppendListedFolders(*this, m_images, item, node, true);
        // A folder still being listed reports when its listing ends.
        if (listed || item->GetType() == kTreeMediaServer) {
            // Copied because the parent may delete the row while it handles the message.
            const std::string label = item->GetText() ? item->GetText() : "";
            SendChosen(3, label.c_str());
        }
        break;
    }
    default:
        break;
    }
    return 0;
}

namespace {

// The container of a media-server row, held while a command works on it
// across its dialogs and its requests to the server: a server that leaves
// meanwhile deletes its nodes only once the command let go
// (VespraManager::HoldContainer). Holding a container keeps its whole server
// tree.
class HeldContainer {
public:
    // Gives a null node for a null item, a row without a URI or a row of another type, so users of
    // get() have to test it.
    explicit HeldContainer(UITreeItem* item)
        : m_node(item && item->GetURI() && (item->GetType() == kTreeMediaServer || item->GetType() == kTreeMediaFolder)
                     ? VespraManager::Instance()->HoldContainer(item->GetURI())
                     : nullptr)
    {
    }
    // Lets go on every way out of the command, early returns included.
    ~HeldContainer()
    {
        if (m_node)
            m_node->ReleaseHold();
    }
    // A copy would release the same hold twice.
    HeldContainer(const HeldContainer&) = delete;
    HeldContainer& operator=(const HeldContainer&) = delete;
    MediaContainerNode* get() const { return m_node; }

private:
    MediaContainerNode* m_node;
};

} // namespace

// The node returned is not held, so it suits immediate use only. A command that opens dialogs has
// to keep a HeldContainer as well.
MediaContainerNode* UITreeCtrlDirPeriBrowseFiles::NodeOfItem(UITreeItem* item)
{
    if (!item || !item->GetURI())
        return nullptr;
    VespraManager* manager = VespraManager::Instance();
    if (item->GetType() == kTreeMediaServer)
        return manager->FindServer(item->GetURI());
    if (item->GetType() != kTreeMediaFolder)
        return nullptr;
    MediaNode* node = manager->FindNode(item->GetURI());
    return node && node->IsContainer() ? static_cast<MediaContainerNode*>(node) : nullptr;
}

void UITreeCtrlDirPeriBrowseFiles::ListChildContainers(UITreeItem* item, const std::vector<MediaContainerNode*>& children)
{
    // Rows already present stay as they are, and the item is opened only if a child was added.
    AppendMissingFolders(*this, m_images, item, children, true);
}

// ---- media servers

BOOL UITreeCtrlDirPeriBrowseFiles::AddServers(int)
{
    // Can be repeated for every report, as servers already shown are skipped. FALSE means that the
    // manager has no server list.
    return AppendMissingServers(*this, m_images, FindItemByType(kTreeNetworkRoot)) ? TRUE : FALSE;
}

void UITreeCtrlDirPeriBrowseFiles::RemoveNotifiedServer()
{
    UITreeItem* network = FindItemByType(kTreeNetworkRoot);
    if (!network)
        return;
    const std::string gone = VespraManager::Instance()->GetNotifiedURI();
    for (UITreeItem* child = GetChildItem(network); child; child = GetNextSiblingItem(child)) {
        if (child->GetURI() && gone == child->GetURI()) {
            // Deleting the server row takes its folder rows along, and the drop target may be one
            // of them. The pointer is cleared first, because MarkDropTarget would otherwise write
            // to a deleted row.
            if (m_dropTarget == child || IsDescendant(child, m_dropTarget))
                m_dropTarget = nullptr;
            DeleteItem(child, TRUE);
            // The loop cannot go on from here: its next step would read a sibling from the deleted
            // row.
            return;
        }
    }
}

void UITreeCtrlDirPeriBrowseFiles::RemoveRowsWithoutNodes()
{
    UITreeItem* network = FindItemByType(kTreeNetworkRoot);
    if (!network)
        return;
    // The drop target is checked before the deletion, while its parent chain can still be walked.
    const auto remove = [this](UITreeItem* row) {
        if (m_dropTarget == row || IsDescendant(row, m_dropTarget))
            m_dropTarget = nullptr;
        DeleteItem(row, TRUE);
    };
    VespraManager* manager = VespraManager::Instance();
    for (UITreeItem* row = GetChildItem(network); row;) {
        // Fetched now because the row may be deleted before the loop moves on.
        UITreeItem* next = GetNextSiblingItem(row);
        if (row->GetType() != kTreeMediaServer) {
            row = next;
            continue;
        }
        // A server that left and came back before its leaving was read here
        // is a new node: the folders its row still shows are of the old one,
        // and nothing could be copied into them.
        MediaContainerNode* server = row->GetURI() ? manager->HoldContainer(row->GetURI()) : nullptr;
        // The manager no longer has this server, or the row has no URI: the row goes with
        // everything below it.
        if (!server) {
            remove(row);
        } else {
            // The null vector asks only whether the node has a list. Without one, the folder rows
            // cannot come from this node and are removed, while the server's own row stays.
            if (!server->GetChildContainers(nullptr)) {
                for (UITreeItem* child = GetChildItem(row); child;) {
                    // The sibling is read before its neighbour is deleted.
                    UITreeItem* after = GetNextSiblingItem(child);
                    remove(child);
                    child = after;
                }
            }
            server->ReleaseHold();
        }
        row = next;
    }
}

void UITreeCtrlDirPeriBrowseFiles::AddNotifiedChildren()
{
    VespraManager* manager = VespraManager::Instance();
    const std::string uri = manager->GetCurrentNodeURI();
    // Decides two things below: whether the listed row is opened and whether the parent is told. A
    // folder the user has moved on from still gets its rows, but quietly.
    const bool current = !uri.empty() && m_currentLocation == uri;
    MediaServerNode* server = manager->FindServer(uri.c_str());
    std::string serverName, objectId;
    SplitMediaPath(uri.c_str(), &serverName, &objectId);
    MediaNode* node = nullptr;
    if (server && server->FindNode(objectId.c_str(), &node) && node && node->IsContainer()) {
        if (UITreeItem* item = FindMediaItemByURI(node->GetURI()))
            AppendListedFolders(*this, m_images, item, static_cast<MediaContainerNode*>(node), current);
    }
    if (current) {
        // A copy, since the parent's handling may change m_currentLocation while the text is in
        // use.
        const std::string location = m_currentLocation;
        SendChosen(3, location.c_str());
    }
}

LRESULT UITreeCtrlDirPeriBrowseFiles::OnServersChanged(WPARAM, LPARAM lParam)
{
    if (lParam)
        AddServers(0);
    else
        RemoveNotifiedServer();
    RemoveRowsWithoutNodes();
    if (!lParam) {
        // A location on a server that left names nothing any more; the
        // browser, which may show one of its folders, is told too.
        if (!m_currentLocation.empty() && !VespraManager::Instance()->FindServer(m_currentLocation.c_str())) {
            // Cleared before the parent is told, so that anything it sets off finds no location on
            // the departed server.
            m_currentLocation.clear();
            m_toldSilent.clear();
            m_toldUnreadable.clear();
            m_toldDiskFull.clear();
        }
        // Sent whichever server left and without naming it, even if the current location is on
        // another one.
        SendChosen(kServerGone, nullptr);
    }
    return 0;
}

// The state of a server search shows nowhere here; only its end is acted on.
LRESULT UITreeCtrlDirPeriBrowseFiles::OnSearchState(WPARAM, LPARAM) { return 0; }

LRESULT UITreeCtrlDirPeriBrowseFiles::OnSearchDone(WPARAM wParam, LPARAM lParam)
{
    // A nonzero wParam brings rows to add. With zero no row is added, but the parent is still told
    // about the current location.
    if (wParam) {
        AddNotifiedChildren();
        return 0;
    }
    if (m_currentLocation.empty())
        return 0;
    // The copy serves twice: as the text for the parent and, afterwards, to see whether the parent
    // moved to another location meanwhile. If it did, no warning is shown.
    const std::string location = m_currentLocation;
    SendChosen(3, location.c_str());
    // The pane now shows nothing of a folder whose listing could not be
    // read: the user is told it was not listed, lest it pass for empty.
    if (lParam != VespraManager::kListingUnreadable || m_currentLocation != location ||
        m_toldUnreadable == location ||
        strcasecmp(VespraManager::Instance()->GetUnreadableURI().c_str(), location.c_str()) != 0)
        return 0;
    // Marked before the message box, whose loop can deliver the same report again.
    m_toldUnreadable = location;
    // Looked up only now because SendChosen may have rebuilt the tree. If the row is gone, the
    // message has an empty name.
    UITreeItem* row = FindMediaItemByURI(location.c_str());
    CString text;
    text.Format(TreeText(IDS_MEDIA_FOLDER_UNREADABLE).c_str(), row && row->GetText() ? row->GetText() : "");
    AfxMessageBox(text, MB_OK | MB_ICONWARNING);
    return 0;
}

LRESULT UITreeCtrlDirPeriBrowseFiles::OnServerSilent(WPARAM, LPARAM)
{
    VespraManager* manager = VespraManager::Instance();
    const std::string silent = manager->GetSilentServer();
    std::string shown;
    // Just the server part is compared, so silence matters whichever of that server's folders is
    // shown.
    SplitMediaPath(m_currentLocation.c_str(), &shown, nullptr);
    if (silent.empty() || shown.empty() || strcasecmp(silent.c_str(), shown.c_str()) != 0 ||
        m_toldSilent == m_currentLocation)
        return 0;
    // Before the message: its loop runs the other reports of the same silence.
    m_toldSilent = m_currentLocation;
    CString text;
    text.Format(TreeText(IDS_MEDIA_SERVER_SILENT).c_str(), manager->GetServerTitle(silent).c_str());
    AfxMessageBox(text, MB_OK | MB_ICONWARNING);
    return 0;
}

LRESULT UITreeCtrlDirPeriBrowseFiles::OnDiskFull(WPARAM, LPARAM)
{
    // Blank thumbnails said nothing of why.
    if (m_currentLocation.empty() || m_toldDiskFull == m_currentLocation)
        return 0;
    // Set before the box opens, since further reports can arrive in its message loop.
    m_toldDiskFull = m_currentLocation;
    AfxMessageBox(TreeText(IDS_MEDIA_DISK_FULL).c_str(), MB_OK | MB_ICONWARNING);
    return 0;
}

LRESULT UITreeCtrlDirPeriBrowseFiles::OnNamesAltered(WPARAM, LPARAM)
{
    if (m_currentLocation.empty() || m_toldAltered == m_currentLocation)
        return 0;
    // Selecting a folder again does not clear this mark, unlike the other three. It remembers one
    // location only: after a warning for A and then one for B, A can be warned about again.
    m_toldAltered = m_currentLocation;
    AfxMessageBox(TreeText(IDS_MEDIA_NAMES_ALTERED).c_str(), MB_OK | MB_ICONINFORMATION);
    return 0;
}

void UITreeCtrlDirPeriBrowseFiles::OnTimer(UINT_PTR id)
{
    if (id == kSearchTimer) {
        // Stops the repeating timer before the message box, so the user is told once per visit to
        // the network root. The id is still passed on to UITreeCtrl below.
        KillTimer(kSearchTimer);
        m_timer = 0;
        if (!AnyMediaServer())
            AfxMessageBox(TreeText(IDS_MEDIA_NO_SERVER).c_str(), MB_OK);
    }
    UITreeCtrl::OnTimer(id);
}

BOOL UITreeCtrlDirPeriBrowseFiles::DeleteAllItems()
{
    // A keyword change rebuilds the tree too, while a drag may be over it.
    m_dropTarget = nullptr;
    return UITreeCtrlPhotoFolder::DeleteAllItems();
}

LRESULT UITreeCtrlDirPeriBrowseFiles::OnPhotoIndexChanged(WPARAM wParam, LPARAM)
{
    // A message that carries this window's own handle is acknowledged without a rebuild.
    if (reinterpret_cast<HWND>(wParam) == m_hWnd)
        return 1;
    // Saved before the rows go, so that SelectByLocation can find the place again in the new tree,
    // reopening media folders on the way.
    const std::string location = m_currentLocation;
    DeleteAllItems();
    Init(0);
    ScrollToPosition(0, 0);
    if (!location.empty())
        SelectByLocation(location.c_str());
    // Comes last, when the rows and the selection are in place again.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_TREE_REBUILT, 0, 0);
    return 1;
}

void UITreeCtrlDirPeriBrowseFiles::OnDestroy()
{
    // Has to happen while the window handle is still valid, so the manager stops posting to a
    // window that is going away.
    if (m_mediaSupport && m_registered)
        VespraManager::Instance()->RemoveNotifyWindow(m_hWnd);
    m_registered = false;
    UITreeCtrlPhotoFolder::OnDestroy();
}

// ---- the online album service

void UITreeCtrlDirPeriBrowseFiles::InsertAlbums(UITreeItem* root, int count)
{
    GlimmerpostService* service = Service();
    UITreeItem* previous = nullptr;
    for (int index = 0; service && index < count; ++index) {
        // An album without an id is skipped, because the id is what its row's URI is built from.
        GlimmerpostAlbum* album = service->GetAlbumAt(index);
        if (!album || !album->GetID() || !*album->GetID())
            continue;
        const std::string uri = std::string(kAlbumPrefix) + album->GetID();
        // The first album goes to the top and each later one after the previous row, which keeps
        // the service's order. A skipped album leaves previous unchanged.
        previous = m_images.InsertRow(*this, album->GetName(), uri.c_str(), kTreeAlbum, m_images.Folder(*this), root,
                                      previous ? UITreeItemRef(previous) : UITreeItemRef(TVI_FIRST));
    }
    Expand(root, UITREE_EXPAND);
}

BOOL UITreeCtrlDirPeriBrowseFiles::LoginToGlimmerpost(UITreeItem* root)
{
    GlimmerpostService* service = Service();
    if (!service || !root)
        return FALSE;
    int count = 0;
    if (service->IsLoggedIn()) {
        count = service->GetAlbumCount();
        // Here FALSE means that the albums are already shown, not that the login failed. Without
        // this test each selection of the root would add them again.
        if (GetChildItem(root))
            return FALSE;
    } else {
        if (AfxMessageBox(TreeText(IDS_ONLINE_OFFER_LOGIN).c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return FALSE;
        // Zero is success, and the call also fills in the number of albums that InsertAlbums
        // needs.
        if (service->LoginWithStoredAccount(m_hWnd, &count, 0) != 0)
            return FALSE;
    }
    InsertAlbums(root, count);
    return TRUE;
}

BOOL UITreeCtrlDirPeriBrowseFiles::RescanGlimmerpost(UITreeItem* root)
{
    GlimmerpostService* service = Service();
    if (!root || !service || !service->IsLoggedIn())
        return FALSE;
    // Collapsing with reset discards the child rows, as in a Win32 tree view, so the new list does
    // not join the old one. Pointers to album rows are dead from here on.
    Expand(root, UITREE_COLLAPSE_RESET);
    int count = 0;
    // If the refresh fails, the root stays without albums.
    if (service->RefreshAlbums(&count, m_hWnd) != 0)
        count = 0;
    InsertAlbums(root, count);
    Relayout();
    Invalidate();
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_NAVIGATE_URI, 0, 0);
    return TRUE;
}

BOOL UITreeCtrlDirPeriBrowseFiles::LogoutFromGlimmerpost(UITreeItem* root)
{
    GlimmerpostService* service = Service();
    if (!root || !service || !service->IsLoggedIn())
        return FALSE;
    service->Logout();
    // The pointer in service must not be used after this call; later code fetches the service anew
    // through Service().
    GlimmerpostService::Shutdown();
    GlimmerpostService::AllowRestart();
    Expand(root, UITREE_COLLAPSE_RESET);
    Relayout();
    Invalidate();
    SendChosen(-1, nullptr);
    return TRUE;
}

BOOL UITreeCtrlDirPeriBrowseFiles::CreateAlbum(UITreeItem* root)
{
    UINewFolderNameDlg dialog(FALSE, FALSE, this);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    // Fetched after the dialog, because the service may have changed while it was open.
    GlimmerpostService* service = Service();
    if (!service || service->CreateAlbum(dialog.GetName().c_str(), m_hWnd) != 0)
        return FALSE;
    // The new album gets its row by reading the whole list again, not by a single insertion.
    return RescanGlimmerpost(root);
}

BOOL UITreeCtrlDirPeriBrowseFiles::DeleteAlbum(UITreeItem* album)
{
    if (!album)
        return FALSE;
    CString question;
    question.Format(TreeText(IDS_ALBUM_DELETE_ASK).c_str(), album->GetText() ? album->GetText() : "");
    if (AfxMessageBox(question, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return FALSE;
    const std::string uri = album->GetURI() ? album->GetURI() : "";
    const std::string id = uri.rfind(kAlbumPrefix, 0) == 0 ? uri.substr(std::strlen(kAlbumPrefix)) : std::string();
    if (id.empty())
        return FALSE;
    // No thumbnail of the album may be in the making while it goes.
    if (DataCacheManager* cache = GetDataCacheManager()) {
        // Pending work is cancelled first, so the wait below is only for what is already running.
        // The loop has no limit and blocks this thread until the cache is idle.
        cache->GetScheduler().CancelAll();
        while (!cache->WaitIdle(200)) {
        }
    }
    GlimmerpostService* service = Service();
    // Read while the album row still exists, since the rescan discards it.
    UITreeItem* root = GetParentItem(album);
    if (!service || service->DeleteAlbum(id.c_str(), m_hWnd) != 0)
        return FALSE;
    // The selection is dropped before the rescan, so it does not point to a row about to go.
    SetSelection(nullptr, FALSE);
    return RescanGlimmerpost(root);
}

// ---- context menus

UITreeCtrlDirPeriBrowseFiles::MenuPlan UITreeCtrlDirPeriBrowseFiles::PlanContextMenu(UITreeItem* item)
{
    // Returned unchanged when there is nothing to offer, and OnContextMenu then shows no menu.
    MenuPlan plan;
    if (!item)
        return plan;
    switch (item->GetType()) {
    case kTreeOnlineRoot: {
        const BOOL in = LoggedIn() ? TRUE : FALSE;
        plan.menu = IDR_TREE_ONLINE_ROOT;
        // All four states come from one login test, so login is enabled exactly when the other
        // three are not.
        plan.entries = { { ID_TREE_CREATE_ALBUM, in }, { ID_TREE_LOGOUT, in }, { ID_TREE_RESCAN_ALBUMS, in },
                         { ID_TREE_LOGIN, !in } };
        break;
    }
    case kTreeAlbum:
        // No entries are listed, so the items keep the state they have in the menu resource.
        if (GlimmerpostService* service = Service(); service && service->IsAvailable())
            plan.menu = IDR_TREE_ALBUM;
        break;
    case kTreeMediaServer:
    case kTreeMediaFolder: {
        // Asking the server whether it takes changes takes a while.
        const HeldContainer held(item);
        MediaContainerNode* node = held.get();
        // The server or folder has left since its row was drawn, so there is no menu.
        if (!node)
            break;
        plan.menu = IDR_TREE_MEDIA_FOLDER;
        const bool folder = item->GetType() == kTreeMediaFolder;
        // The row type is tested first, so for a server row IsWritable is not called at all.
        // DeleteContainer repeats the other two tests, because things may change while the menu is
        // open.
        const BOOL deletable = folder && node->IsWritable() && !node->HasChildren() ? TRUE : FALSE;
        plan.entries = { { ID_TREE_DELETE_MEDIA_FOLDER, deletable } };
        break;
    }
    default:
        break;
    }
    return plan;
}

void UITreeCtrlDirPeriBrowseFiles::RunMenuCommand(UITreeItem* item, UINT command)
{
    // An id without a case does nothing. The item is the row the menu was planned for.
    switch (command) {
    case ID_TREE_LOGIN:
        LoginToGlimmerpost(item);
        break;
    case ID_TREE_LOGOUT:
        LogoutFromGlimmerpost(item);
        break;
    case ID_TREE_RESCAN_ALBUMS:
        RescanGlimmerpost(item);
        break;
    case ID_TREE_CREATE_ALBUM:
        CreateAlbum(item);
        break;
    case ID_TREE_DELETE_ALBUM:
        DeleteAlbum(item);
        break;
    case ID_TREE_NEW_MEDIA_FOLDER:
        CreateContainer(item);
        break;
    case ID_TREE_DELETE_MEDIA_FOLDER:
        DeleteContainer(item);
        break;
    default:
        break;
    }
}

void UITreeCtrlDirPeriBrowseFiles::OnRButtonUp(UINT, CPoint point)
{
    // As a tree view does: the menu of the item under a right click.
    ClientToScreen(&point);
    // WM_CONTEXTMENU carries screen coordinates, hence the conversion above; OnContextMenu
    // converts them back for its hit test.
    SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_hWnd), MAKELPARAM(point.x, point.y));
}

void UITreeCtrlDirPeriBrowseFiles::OnContextMenu(CWnd*, CPoint point)
{
    // Windows sends -1, -1 when the menu is asked for from the keyboard. There is no point to
    // hit-test then, and no menu appears.
    if (point.x == -1 && point.y == -1)
        return;
    CPoint client = point;
    ScreenToClient(&client);
    int part = 0;
    BOOL onButton = FALSE;
    UITreeItem* item = HitTest(client.x, client.y, &part, &onButton);
    if (!item)
        return;
    // The two roots are reported to the parent here, as kinds 4 and 5. An album is not selected,
    // so a right click does not navigate to it.
    switch (item->GetType()) {
    case kTreeOnlineRoot:
        SetSelection(item, FALSE);
        SendChosen(4, nullptr);
        break;
    case kTreeAlbum:
        break;
    case kTreeNetworkRoot:
        SetSelection(item, FALSE);
        SendChosen(5, nullptr);
        break;
    default:
        SetSelection(item, TRUE);
        break;
    }
    // The selection report may have rebuilt the tree.
    item = HitTest(client.x, client.y, &part, &onButton);
    // The second hit test may find no row, or a different one; a null item gives an empty plan.
    const MenuPlan plan = PlanContextMenu(item);
    if (!plan.menu)
        return;
    FlatPopupMenuManager* manager = FlatPopupMenuManager::Instance();
    FlatPopupMenu* menu = manager->LoadMenu(plan.menu, kMenuIconSize);
    if (!menu)
        return;
    for (const auto& [id, enabled] : plan.entries)
        manager->EnableMenuItem(menu, id, enabled);
    // Gives the chosen id, or zero when the menu was dismissed.
    const UINT command = menu->Track(point.x, point.y, m_hWnd, TRUE, FALSE, FALSE, TRUE);
    // The popup goes before the command runs, as the command may open dialogs.
    manager->DestroyPopup(menu);
    if (command)
        RunMenuCommand(item, command);
}

// ---- media-server folders

void UITreeCtrlDirPeriBrowseFiles::CreateContainer(UITreeItem* item)
{
    // Covers the name dialog and every attempt below, so node stays valid until the method
    // returns.
    const HeldContainer held(item);
    MediaContainerNode* node = held.get();
    if (!node)
        return;
    UINewFolderDlg dialog(node, this);
    if (dialog.DoModal() != IDOK)
        return;
    // When the server wants a text, the attempt fails with retry set. UINameEntryDlg passes the
    // text to the node, and the same folder name is tried again. The loop ends on success, on a
    // failure without retry or when the entry is cancelled.
    for (;;) {
        bool retry = false;
        if (node->CreateContainer(dialog.GetName().c_str(), &retry)) {
            // The location becomes the container the folder was made in, not the new folder.
            m_currentLocation = node->GetURI();
            AppendListedFolders(*this, m_images, item, node, true);
            const std::string location = m_currentLocation;
            SendChosen(3, location.c_str());
            return;
        }
        if (!retry) {
            AfxMessageBox(TreeText(IDS_MEDIA_FOLDER_NOT_CREATED).c_str(), MB_OK);
            return;
        }
        UINameEntryDlg entry(node, this);
        if (entry.DoModal() != IDOK)
            return;
    }
}

void UITreeCtrlDirPeriBrowseFiles::DeleteContainer(UITreeItem* item)
{
    if (!item || item->GetType() != kTreeMediaFolder)
        return;
    // The parent holds the folder too, across the questions and the request.
    const HeldContainer held(GetParentItem(item));
    MediaContainerNode* parent = held.get();
    // Looked up only once the parent is held, since that hold keeps the whole server tree and thus
    // this node as well.
    MediaContainerNode* node = parent ? NodeOfItem(item) : nullptr;
    if (!node)
        return;
    if (!node->IsWritable()) {
        AfxMessageBox(TreeText(IDS_MEDIA_FOLDER_READ_ONLY).c_str(), MB_OK);
        return;
    }
    if (AfxMessageBox(TreeText(IDS_MEDIA_FOLDER_DELETE_ASK).c_str(), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    // Tested after the question, so a child that appeared while it was open still stops the
    // deletion.
    if (node->HasChildren()) {
        AfxMessageBox(TreeText(IDS_MEDIA_FOLDER_HAS_CHILDREN).c_str(), MB_OK);
        return;
    }
    // Works like the loop in CreateContainer, except that the text goes to the folder being
    // deleted, while the request is made to its parent.
    for (;;) {
        bool retry = false;
        if (parent->RemoveChild(node, &retry)) {
            if (m_dropTarget == item)
                m_dropTarget = nullptr;
            // After the removal only the row is used, not node, which the parent has given up.
            DeleteItem(item, TRUE);
            return;
        }
        if (!retry) {
            AfxMessageBox(TreeText(IDS_MEDIA_SERVER_GONE).c_str(), MB_OK);
            return;
        }
        UINameEntryDlg entry(node, this);
        if (entry.DoModal() != IDOK)
            return;
    }
}

// ---- drops of image files on media-server folders

BOOL UITreeCtrlDirPeriBrowseFiles::CanDrag(UITreeItem* item)
{
    const int type = item ? item->GetType() : 0;
    // Relies on the row types being consecutive, 3 to 8 from the online root to the separator:
    // none of these can be dragged. Other types can, and a null item counts as type 0 and gives
    // TRUE.
    return type >= kTreeOnlineRoot && type <= kTreeSeparator ? FALSE : TRUE;
}

UITreeItem* UITreeCtrlDirPeriBrowseFiles::DropTargetAt(int x, int y, bool* middle)
{
    int part = 0;
    BOOL onButton = FALSE;
    UITreeItem* item = HitTest(x, y, &part, &onButton);
    *middle = part == UITREE_PART_ON;
    // Only folder rows take drops, server rows do not. The part hit is reported separately, so the
    // caller decides what a hit near the edge means.
    return item && item->GetType() == kTreeMediaFolder ? item : nullptr;
}

void UITreeCtrlDirPeriBrowseFiles::MarkDropTarget(UITreeItem* item)
{
    // Returning early avoids repainting the same row on each mouse move.
    if (item == m_dropTarget)
        return;
    if (m_dropTarget) {
        // Writes to the old row, so m_dropTarget must always be a living row or null. The methods
        // that delete rows clear it for this reason.
        m_dropTarget->SetHot(FALSE);
        InvalidateItem(m_dropTarget);
    }
    m_dropTarget = item;
    if (item) {
        item->SetHot(TRUE);
        InvalidateItem(item);
    }
}

DROPEFFECT UITreeCtrlDirPeriBrowseFiles::OnDragEnter(COleDataObject* data, DWORD, int, int)
{
    // Only the kind of data is judged here; OnDragOver looks at the row under the pointer.
    return data && data->IsDataAvailable(CF_HDROP) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

DROPEFFECT UITreeCtrlDirPeriBrowseFiles::OnDragOver(COleDataObject* data, DWORD, int x, int y)
{
    if (!data || !data->IsDataAvailable(CF_HDROP))
        return DROPEFFECT_NONE;
    bool middle = false;
    UITreeItem* item = DropTargetAt(x, y, &middle);
    // Passing null also removes the mark from the row left behind, so at most one row is marked at
    // a time.
    MarkDropTarget(item && middle ? item : nullptr);
    return item ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

DROPEFFECT UITreeCtrlDirPeriBrowseFiles::OnDropEx(COleDataObject* data, DROPEFFECT, DROPEFFECT, int x, int y)
{
    bool middle = false;
    UITreeItem* item = DropTargetAt(x, y, &middle);
    // The mark is removed before the upload dialog runs, in whose message loop rows may be
    // deleted.
    MarkDropTarget(nullptr);
    DROPEFFECT effect = DROPEFFECT_NONE;
    if (item && middle && item->GetURI()) {
        // Copied because the row may be gone by the time the upload dialog needs the address.
        const std::string uri = item->GetURI();
        const std::vector<std::string> paths = DroppedFilePaths(data);
        // The drag source hears of the copy before the upload dialog runs.
        effect = DROPEFFECT_COPY;
        Relayout();
        Invalidate();
        SetFocus();
        UploadDroppedFiles(uri.c_str(), paths);
        return effect;
    }
    Relayout();
    Invalidate();
    SetFocus();
    return effect;
}

void UITreeCtrlDirPeriBrowseFiles::UploadDroppedFiles(const char* uri, const std::vector<std::string>& paths)
{
    if (paths.empty())
        return;
    // All paths are checked before anything is sent, and a single unsuitable one refuses the whole
    // drop: four photos and a text file upload nothing.
    for (const std::string& path : paths) {
        if (!IsUploadablePhoto(path)) {
            AfxMessageBox(TreeText(IDS_MEDIA_DROP_MIXED).c_str(), MB_OK);
            return;
        }
    }
    // The dialog is given a pointer to the list, which has to live until DoModal returns.
    MediaServerUploadDlg upload(&paths, uri, AfxGetMainWnd());
    upload.SetDestinationText(TreeText(IDS_MEDIA_UPLOAD_MESSAGE).c_str());
    upload.SetRelistAfterUpload(FALSE);
    upload.DoModal();
}
