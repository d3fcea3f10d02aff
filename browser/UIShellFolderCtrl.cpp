/*
 * Shows the shell's folders as a tree below the desktop and tells the parent window which folder
 * was chosen. An item's data is a Node that the item owns and OnDeleteItem frees. Opening an item
 * runs OnItemExpanding and FillChildren, which delete the old children and list new ones through
 * EnumerateChildren and MakeNode. A refill destroys items, so paths are kept across it and looked
 * up again with FindItemByPath or FindPath. Selections and clicks end in ReportPath, unless
 * m_suppressReports is set. The tree also takes and starts file drags, and watches for missing
 * desktop places.
 */
#include "browser/UIShellFolderCtrl.h"

#include "appshared/ApplicationStack.h"
#include "env/AppEnv.h"
#include "env/PathUtil.h"
#include "env/PrivateMessages.h"
#include "photodb/PhotoFileChanges.h"
#include "render/WrapCoreFinderFolder.h"
#include "render/ShellDropBlocks.h"
#include "uikit/ScrollBarPainter.h"

#include "afxfile.h"
#include "afxmsg.h"
#include "kernel_files.h"
#include "kernel_locale.h"
#include "kernel_notify.h"
#include "kernel_sync.h"
#include "kernel_system.h"
#include "shell.h"
#include "shell_folder.h"
#include "user_clipboard.h"

#include <cstring>
#include <set>

namespace {

constexpr ULONG kAskedAttributes = SFGAO_HASSUBFOLDER | SFGAO_FILESYSTEM | SFGAO_FOLDER | SFGAO_FILESYSANCESTOR
                                   | SFGAO_REMOVABLE | SFGAO_HASPROPSHEET;
// All bits set doubles as the mark for "not asked yet". A volume root keeps this value from
// EnumerateChildren, so it passes the folder test there, gets an expand button and has its real
// attributes read later in FillChildren.
constexpr ULONG kAllAttributes = 0xFFFFFFFFu;

// Strips repeated slashes too, but leaves a lone one: "/a//" gives "/a", "//" gives "/", and an
// empty path stays empty.
std::string WithoutFinalSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// "/a/b/" gives "/a", "/a" gives "/", and a name without a slash gives an empty string. "/" gives
// "/" again, so a loop that climbs with this function has to stop at "/" itself.
std::string FolderOfFile(const std::string& path)
{
    const std::string plain = WithoutFinalSlash(path);
    const size_t slash = plain.rfind('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? "/" : plain.substr(0, slash);
}

// An empty path equals nothing, not even another empty one. Items without a path therefore can't
// match a search, whatever is searched for. The comparison is by bytes, so case counts.
bool SamePath(const std::string& a, const std::string& b)
{
    return !a.empty() && !b.empty() && WithoutFinalSlash(a) == WithoutFinalSlash(b);
}

// `path` lies in or below `folder`.
bool StartsWithFolder(const std::string& path, const std::string& folder)
{
    return SamePath(path, folder) || PathUtil().IsSubPath(folder.c_str(), path.c_str());
}

// The mount points of the mounted volumes, each without its final '/'
// (except "/"), read once for a listing.
std::set<std::string> VolumeRoots()
{
    std::set<std::string> roots;
    std::vector<char> buffer(4096);
    DWORD length = GetLogicalDriveStrings(static_cast<DWORD>(buffer.size()), buffer.data());
    // A result as large as the buffer or larger is the size needed, and nothing usable was
    // written. The second call gets that size with a little to spare.
    if (length >= buffer.size()) {
        buffer.resize(length + 2);
        length = GetLogicalDriveStrings(static_cast<DWORD>(buffer.size()), buffer.data());
    }
    // The roots follow one another, each closed by a null, and an empty string ends the list. The
    // length test also ends the walk if that last null is not met.
    for (const char* root = buffer.data(); *root && root < buffer.data() + length; root += std::strlen(root) + 1)
        roots.insert(WithoutFinalSlash(root));
    return roots;
}

// Gives an empty string when the shell has no such name, because the buffer starts zeroed.
// EnumerateChildren relies on this when it tests the parsing name for emptiness.
std::string DisplayText(IShellFolder* folder, LPCITEMIDLIST item, DWORD flags)
{
    STRRET text {};
    char buffer[MAX_PATH] = {};
    if (SUCCEEDED(folder->GetDisplayNameOf(item, flags, &text)))
        StrRetToBuf(&text, item, buffer, sizeof buffer);
    return buffer;
}

int SmallIcon(LPCITEMIDLIST absolute, UINT extra)
{
    // With SHGFI_PIDL the first argument is read as an ID list, hence the cast from a pointer that
    // is no string. The icon is an index into the system image list that OnCreate gives to the
    // tree. If the call fails, the zeroed index 0 is returned.
    SHFILEINFO info {};
    SHGetFileInfo(reinterpret_cast<LPCSTR>(absolute), 0, &info, sizeof info,
                  SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON | extra);
    return info.iIcon;
}

} // namespace

// The data behind one tree item, reached through the item's lParam. It owns its bound folder and
// both ID lists, and it goes when the item is deleted, so a Node pointer must not be kept across a
// refill of the folder above it.
struct UIShellFolderCtrl::Node {
    // Not owned. The desktop's node points to itself, which is where the climb in FolderOf ends.
    Node* parent { nullptr };
    // Tells that the shell gave a filesystem path for the item. It stays true for a folder link
    // that could not be resolved, whose path is empty, so code that needs a usable path has to
    // test the path as well.
    bool hasPath { false };
    std::string path;
    std::string name;
    ULONG attributes { kAllAttributes };
    // False for volume roots until FillChildren first reads them. It is set there even when the
    // query fails, so the question is asked once per node.
    bool attributesKnown { false };
    // Bound by FolderOf when first needed, except for the desktop, which gets it in MakeNode.
    IShellFolder* folder { nullptr };
    // Relative to the parent's folder, as BindToObject wants it; `absolute` starts at the desktop,
    // as the icon calls and CompareIDs on the desktop folder want it.
    LPITEMIDLIST relative { nullptr };
    LPITEMIDLIST absolute { nullptr };

    ~Node()
    {
        if (folder)
            folder->Release();
        ILFree(relative);
        ILFree(absolute);
    }
};

BEGIN_MESSAGE_MAP(UIShellFolderCtrl, CTreeCtrl)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_TIMER()
    ON_WM_ERASEBKGND()
    ON_WM_CONTEXTMENU()
    ON_NOTIFY_REFLECT(TVN_DELETEITEM, OnDeleteItem)
    ON_NOTIFY_REFLECT(TVN_ITEMEXPANDING, OnItemExpanding)
    ON_NOTIFY_REFLECT(TVN_SELCHANGED, OnSelChanged)
    ON_NOTIFY_REFLECT(NM_CLICK, OnClick)
    ON_NOTIFY_REFLECT(TVN_BEGINDRAG, OnBeginDrag)
    ON_NOTIFY_REFLECT(NM_RCLICK, OnRightClick)
END_MESSAGE_MAP()

UIShellFolderCtrl::UIShellFolderCtrl() = default;

// The window has to go while the object is still of this class. In the base class's destructor
// this message map would no longer be in force, OnDestroy would not run, and the nodes, watches
// and timers would be left behind.
UIShellFolderCtrl::~UIShellFolderCtrl()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL UIShellFolderCtrl::CreateTree(CWnd* parent, const RECT& rect, UINT id)
{
    return Create(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | TVS_HASBUTTONS | TVS_HASLINES | TVS_EDITLABELS
                      | TVS_SHOWSELALWAYS,
                  rect, parent, id);
}

int UIShellFolderCtrl::OnCreate(LPCREATESTRUCT create)
{
    if (CTreeCtrl::OnCreate(create) == -1)
        return -1;
    SHFILEINFO info {};
    // Any path will do here: the call returns the handle of the shell's shared image list, and the
    // file information itself is not used. The indexes from SmallIcon mean something only with
    // this list set on the tree.
    auto list = reinterpret_cast<HIMAGELIST>(
        SHGetFileInfo("/", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    if (list) {
        ImageList_SetBkColor(list, CLR_NONE);
        SendMessage(TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(list));
    }
    // Label editing stays off: a folder is renamed through the browser's command.
    ModifyStyle(TVS_EDITLABELS, TVS_HASBUTTONS | TVS_HASLINES | TVS_SHOWSELALWAYS);
    SendMessage(TVM_SETTEXTCOLOR, 0, RGB(0, 0, 0));
    SendMessage(TVM_SETBKCOLOR, 0, RGB(255, 255, 255));
    // The drop target and the scroll bar hook both need an existing window, so they are set up
    // here and not in the constructor.
    m_dropTarget.SetHandler(this);
    m_dropTarget.Register(this);
    m_scrollPainter = std::make_unique<ScrollBarPainter>();
    m_scrollPainter->HookWindow(this);
    return 0;
}

void UIShellFolderCtrl::OnDestroy()
{
    // Timers, watches and items are cleared while the window still exists. DeleteAllItems then
    // sends a delete notification for the items, and OnDeleteItem frees their nodes.
    if (m_timer)
        KillTimer(m_timer);
    m_timer = 0;
    StopPlaceWatches();
    // The items' folders go with them.
    DeleteAllItems();
    m_desktop = nullptr;
    CTreeCtrl::OnDestroy();
    m_dropTarget.Revoke();
}

BOOL UIShellFolderCtrl::OnEraseBkgnd(CDC*) { return FALSE; }

// The folder tree offers no context menu.
void UIShellFolderCtrl::OnContextMenu(CWnd*, CPoint) { }

void UIShellFolderCtrl::OnRightClick(NMHDR*, LRESULT* result) { *result = 0; }

UIShellFolderCtrl::Node* UIShellFolderCtrl::NodeOf(HTREEITEM item) const
{
    return item ? reinterpret_cast<Node*>(GetItemData(item)) : nullptr;
}

// An empty result covers no item, a shell item without a filesystem path, and a folder link that
// could not be resolved. Callers take it as "nothing to work with".
std::string UIShellFolderCtrl::GetItemPath(HTREEITEM item) const
{
    const Node* node = NodeOf(item);
    return node && node->hasPath ? node->path : std::string();
}

void UIShellFolderCtrl::OnDeleteItem(NMHDR* notification, LRESULT* result)
{
    auto* tree = reinterpret_cast<NMTREEVIEW*>(notification);
    // For a deletion the notification carries the old item's data in itemOld; itemNew holds
    // nothing of use.
    Node* node = reinterpret_cast<Node*>(tree->itemOld.lParam);
    // FindPath and the sort in FillChildren use m_desktop, so it must not outlive its node.
    if (node == m_desktop)
        m_desktop = nullptr;
    delete node;
    *result = 0;
}

// Builds the node for a child of `parent`, or for the desktop when `parent` is null. Passing
// kAllAttributes means they are not known; then no link is resolved either. A null display name
// has the shell asked for one. The caller owns the result until it has been inserted into the
// tree.
std::unique_ptr<UIShellFolderCtrl::Node> UIShellFolderCtrl::MakeNode(Node* parent, const ITEMIDLIST* relative,
                                                                     const char* displayName, ULONG attributes)
{
    auto node = std::make_unique<Node>();
    node->attributes = attributes;
    node->attributesKnown = attributes != kAllAttributes;
    if (!parent) {
        node->parent = node.get();
        SHGetDesktopFolder(&node->folder);
        // Fetched twice on purpose: the destructor frees `relative` and `absolute` separately, so
        // they can't share one list.
        SHGetSpecialFolderLocation(m_hWnd, CSIDL_DESKTOP, &node->relative);
        SHGetSpecialFolderLocation(m_hWnd, CSIDL_DESKTOP, &node->absolute);
    } else {
        node->parent = parent;
        // Copied because the enumeration in EnumerateChildren frees its own list after each child.
        node->relative = ILClone(relative);
        node->absolute = ILCombine(parent->absolute, relative);
    }
    char path[MAX_PATH] = {};
    // Fails for shell items that are no place in the filesystem, such as the computer; those keep
    // an empty path.
    node->hasPath = node->absolute && SHGetPathFromIDList(node->absolute, path);
    node->path = node->hasPath ? path : "";
    // A link to a folder stands for its target; one that cannot be resolved
    // keeps its item with an empty path.
    if (node->hasPath && attributes != kAllAttributes && (attributes & SFGAO_LINK) && (attributes & SFGAO_FOLDER)) {
        IShellLinkA* link = nullptr;
        // Emptied before the link is opened, so that a failure at any step below leaves the empty
        // path and not the path of the link file itself.
        node->path.clear();
        if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                       reinterpret_cast<void**>(&link)))) {
            IPersistFile* file = nullptr;
            if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
                std::vector<OLECHAR> name;
                // IPersistFile takes a wide name. The first call measures, with the closing null
                // counted because of the -1, and the second converts. If measuring fails, one
                // zeroed character stands as an empty name.
                const int length = MultiByteToWideChar(CP_UTF8, 0, path, -1, nullptr, 0);
                name.resize(static_cast<size_t>(length > 0 ? length : 1));
                MultiByteToWideChar(CP_UTF8, 0, path, -1, name.data(), length);
                char target[MAX_PATH] = {};
                // With SLR_NO_UI the upper 16 bits are a time limit in milliseconds, so a target
                // that can't be found holds up the listing for about one second and shows no
                // dialog.
                if (SUCCEEDED(file->Load(name.data(), 0)) && SUCCEEDED(link->Resolve(m_hWnd, SLR_NO_UI | (1000 << 16)))
                    && SUCCEEDED(link->GetPath(target, MAX_PATH, nullptr, SLGP_UNCPRIORITY)))
                    node->path = target;
                file->Release();
            }
            link->Release();
        }
    }
    if (displayName) {
        node->name = displayName;
    } else {
        SHFILEINFO info {};
        SHGetFileInfo(reinterpret_cast<LPCSTR>(node->absolute), 0, &info, sizeof info, SHGFI_PIDL | SHGFI_DISPLAYNAME);
        node->name = info.szDisplayName;
        // The desktop names itself.
        if (node->name.empty() && node->folder)
            node->name = DisplayText(node->folder, node->absolute, SHGDN_NORMAL);
    }
    return node;
}

// Binds the folder on first use, after binding those above it by recursion, and keeps it in the
// node. The result still belongs to the node, so callers must not release it. It is null when a
// folder on the way up can't be bound; that failure is not remembered, and the next call tries
// again.
IShellFolder* UIShellFolderCtrl::FolderOf(Node* node)
{
    if (!node)
        return nullptr;
    if (!node->folder && node->parent && node->parent != node) {
        IShellFolder* parentFolder = FolderOf(node->parent);
        if (parentFolder)
            parentFolder->BindToObject(node->relative, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&node->folder));
    }
    return node->folder;
}

// Appends the subfolders of `node` below `item` and returns how many were inserted, or -1 when the
// folder can't be listed. It does not look for items already there: FillChildren has to remove
// them first, or they would appear twice.
int UIShellFolderCtrl::EnumerateChildren(HTREEITEM item, Node* node)
{
    IShellFolder* folder = FolderOf(node);
    IEnumIDList* children = nullptr;
    if (!folder || FAILED(folder->EnumObjects(m_hWnd, SHCONTF_FOLDERS, &children)) || !children)
        return -1;
    int inserted = 0;
    // The first child goes to the front and each later one after the last inserted, which keeps
    // the shell's order until FillChildren sorts.
    HTREEITEM after = TVI_FIRST;
    // A volume's root is its drive, which is never touched while the tree is
    // only listed.
    const std::set<std::string> volumeRoots = VolumeRoots();
    LPITEMIDLIST child = nullptr;
    ULONG fetched = 0;
    while (children->Next(1, &child, &fetched) == S_OK && fetched == 1) {
        const std::string parsing = DisplayText(folder, child, SHGDN_FORPARSING);
        ULONG attributes = kAllAttributes;
        const bool volumeRoot = !parsing.empty() && volumeRoots.count(WithoutFinalSlash(parsing)) != 0;
        // A volume root skips the attribute query, which might reach for the medium, and goes on
        // with all bits set.
        if (!volumeRoot) {
            // The value works both ways: going in it names the attributes wanted, coming out it
            // holds those the item has. On failure it becomes 0, and the test below drops the
            // item.
            attributes = kAskedAttributes;
            LPCITEMIDLIST one = child;
            if (FAILED(folder->GetAttributesOf(1, &one, &attributes)))
                attributes = 0;
        }
        // Keeps folders that are in the filesystem or lead to it, such as the computer. Other
        // shell folders are left out, since no photo path could come from them.
        if ((attributes & SFGAO_FOLDER) && (attributes & (SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR))) {
            const std::string name = DisplayText(folder, child, SHGDN_INFOLDER);
            std::unique_ptr<Node> made = MakeNode(node, child, name.c_str(), attributes);
            TVINSERTSTRUCT insert;
            insert.hParent = item;
            insert.hInsertAfter = after;
            insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN;
            // Points into the node's own string, so the node has to live through InsertItem.
            insert.item.pszText = const_cast<LPSTR>(made->name.c_str());
            // An ordinary folder inside a folder of the filesystem shows the
            // same pictures as every other: they are asked for once.
            const bool ordinary = node->hasPath && !volumeRoot && !(attributes & SFGAO_REMOVABLE);
            // A negative m_folderIcon means that the shared pictures have not been fetched yet.
            // Volumes, removable items and children of folders without a path are asked for one by
            // one, as their icons may differ.
            if (!ordinary || m_folderIcon < 0) {
                insert.item.iImage = SmallIcon(made->absolute, 0);
                insert.item.iSelectedImage = SmallIcon(made->absolute, SHGFI_OPENICON);
                if (ordinary) {
                    m_folderIcon = insert.item.iImage;
                    m_openFolderIcon = insert.item.iSelectedImage;
                }
            } else {
                insert.item.iImage = m_folderIcon;
                insert.item.iSelectedImage = m_openFolderIcon;
            }
            // SFGAO_HASSUBFOLDER is the top bit, so a negative number means there are subfolders.
            // A volume root with all bits set reads as -1 and gets its button without being looked
            // into.
            insert.item.cChildren = static_cast<LONG>(attributes) < 0 ? 1 : 0;
            insert.item.lParam = reinterpret_cast<LPARAM>(made.get());
            // When the insertion fails, `made` keeps the node and frees it at the end of the
            // block.
            if (HTREEITEM added = InsertItem(&insert)) {
                made.release(); // the item owns it
                after = added;
                ++inserted;
            }
        }
        // The enumerator hands over a list for each child, including those filtered out above, and
        // it has to be freed in both cases.
        ILFree(child);
        child = nullptr;
    }
    children->Release();
    return inserted;
}


// Reads the folder again from scratch. Item handles and nodes below `item` are invalid afterwards,
// open subfolders are closed, and a selection among them is lost, so callers that care save paths
// first. `item` itself stays valid.
BOOL UIShellFolderCtrl::FillChildren(HTREEITEM item)
{
    Node* node = NodeOf(item);
    if (!node)
        return FALSE;
    SendMessage(WM_SETREDRAW, FALSE);
    for (HTREEITEM child = GetChildItem(item); child;) {
        // Taken before the deletion, as a deleted item can't be asked for its sibling.
        HTREEITEM next = GetNextSiblingItem(child);
        DeleteItem(child);
        child = next;
    }
    // -1 for a folder that can't be read is handled below like 0: no children.
    const int added = EnumerateChildren(item, node);
    // This is where a volume is finally asked for its attributes, once someone opens it. If both
    // queries fail, all bits stay set, and with them SFGAO_REMOVABLE, so the volume keeps its
    // expand button.
    if (!node->attributesKnown) {
        SHFILEINFO info {};
        if (node->hasPath && SHGetFileInfo(node->path.c_str(), 0, &info, sizeof info, SHGFI_ATTRIBUTES))
            node->attributes = info.dwAttributes;
        else if (SHGetFileInfo(reinterpret_cast<LPCSTR>(node->absolute), 0, &info, sizeof info, SHGFI_PIDL | SHGFI_ATTRIBUTES))
            node->attributes = info.dwAttributes;
        node->attributesKnown = true;
    }
    // The expand button follows what was read: a folder that had none may
    // have folders now (a removable medium keeps its button while empty).
    if (added > 0 || !(node->attributes & SFGAO_REMOVABLE)) {
        TVITEM change;
        change.mask = TVIF_CHILDREN;
        change.hItem = item;
        change.cChildren = added > 0 ? 1 : 0;
        SetItem(&change);
    }
    // Folders in the filesystem are sorted by name. The root is excepted because Populate gives it
    // SFGAO_FILESYSTEM too, and would otherwise lose the shell's order.
    if ((node->attributes & SFGAO_FILESYSTEM) && item != GetRootItem()) {
        SortChildren(item);
    } else if (m_desktop && m_desktop->folder) {
        // The shell's own order for the desktop, the computer and the network.
        TVSORTCB sort;
        sort.hParent = item;
        sort.lParam = reinterpret_cast<LPARAM>(m_desktop->folder);
        sort.lpfnCompare = [](LPARAM a, LPARAM b, LPARAM desktop) {
            auto* folder = reinterpret_cast<IShellFolder*>(desktop);
            // The desktop folder can compare these items because the lists are absolute, that is,
            // relative to the desktop.
            const HRESULT order = folder->CompareIDs(0, reinterpret_cast<Node*>(a)->absolute, reinterpret_cast<Node*>(b)->absolute);
            // The order is a signed number in the low 16 bits of the result: 0xFFFF becomes -1, so
            // `a` comes first. Without the cast to short it would be 65535 and turn the order
            // round.
            return FAILED(order) ? 0 : static_cast<int>(static_cast<short>(order & 0xFFFF));
        };
        SortChildrenCB(&sort);
    }
    SendMessage(WM_SETREDRAW, TRUE);
    Invalidate(FALSE);
    // Only a fill of the root can change which places the desktop lists, so the watches are
    // renewed here and not for other folders.
    if (item == GetRootItem())
        WatchMissingPlaces();
    return TRUE;
}

// ---- the desktop's places

void UIShellFolderCtrl::StopPlaceWatches()
{
    // The handles belong to m_placeWatches and must be closed before the list is emptied.
    for (const PlaceWatch& watch : m_placeWatches)
        FindCloseChangeNotification(watch.change);
    m_placeWatches.clear();
    if (m_placeTimer && m_hWnd)
        KillTimer(m_placeTimer);
    m_placeTimer = 0;
}

// Sets up a change watch for each desktop place that has no item under the root. The old watches
// are dropped first, so it can be called again at any time. When nothing is missing, no timer
// runs.
void UIShellFolderCtrl::WatchMissingPlaces()
{
    StopPlaceWatches();
    HTREEITEM top = GetRootItem();
    if (!top || !m_hWnd)
        return;
    // The places the desktop lists when their folders exist. One renamed or
    // removed by another program left the desktop's items when they were
    // last read; nothing else would read them again when it comes back.
    for (int place : lum::shell::kDesktopPlaces) {
        char path[MAX_PATH] = {};
        // A place the system has no path for can't be watched.
        if (FAILED(SHGetFolderPath(m_hWnd, place, nullptr, 0, path)) || !path[0])
            continue;
        bool listed = false;
        for (HTREEITEM child = GetChildItem(top); child && !listed; child = GetNextSiblingItem(child))
            listed = SamePath(GetItemPath(child), path);
        if (listed)
            continue;
        // It comes back as a folder made or renamed into one above it: the
        // nearest that exists (its parent, unless that is gone too).
        std::string above = FolderOfFile(path);
        // With "/home/u/Pictures" gone and "/home/u" present, "/home/u" is watched; with both gone
        // it is "/home". The test for "/" ends the climb, because FolderOfFile would return "/"
        // again and again.
        while (!above.empty() && above != "/" && !PathUtil().Exists(above.c_str()))
            above = FolderOfFile(above);
        if (above.empty())
            continue;
        // File names too: a place may come back as a link to a folder.
        HANDLE change = FindFirstChangeNotification(above.c_str(), FALSE,
                                                    FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_FILE_NAME);
        if (change == INVALID_HANDLE_VALUE || !change)
            continue;
        // The list takes over the handle, and StopPlaceWatches closes it.
        m_placeWatches.push_back({ WithoutFinalSlash(path), change });
    }
    if (!m_placeWatches.empty()) {
        m_placeFirstLook = true;
        // One timer serves all the watches: CheckMissingPlaces polls them at each tick, so no
        // thread has to wait.
        m_placeTimer = SetTimer(kPlaceTimer, kPlaceCheckDelay, nullptr);
    }
}

// Runs at each tick of the place timer. It reads the desktop again when a missing place exists
// once more, and otherwise leaves the tree alone, at most renewing the watches.
void UIShellFolderCtrl::CheckMissingPlaces()
{
    bool changed = false;
    // A timeout of 0 asks without waiting. The wait stands before `|| changed` so that no handle
    // is skipped once a change has been seen.
    for (const PlaceWatch& watch : m_placeWatches)
        changed = WaitForSingleObject(watch.change, 0) == WAIT_OBJECT_0 || changed;
    // The first tick after the watches were made looks without a change: a
    // place that came back while they were being made is not missed.
    const bool look = changed || m_placeFirstLook;
    m_placeFirstLook = false;
    if (!look)
        return;
    bool back = false;
    for (const PlaceWatch& watch : m_placeWatches)
        back = back || PathUtil().Exists(watch.place.c_str());
    if (!back) {
        // Something else changed there, or a folder above the place came
        // back first: watched anew, nearer to the place where it can be.
        if (changed)
            WatchMissingPlaces();
        return;
    }
    // The desktop is read again with the folders that were open; the folder
    // chosen stays chosen, without a report (nothing was chosen anew).
    const std::string selected = GetItemPath(GetSelectedItem());
    SendMessage(WM_SETREDRAW, FALSE);
    // Refresh fills the root, and that sets up the watches anew for the places still missing, so
    // nothing more needs to be done about them here.
    Refresh();
    if (HTREEITEM again = FindItemByPath(selected.c_str())) {
        // Set only now because Refresh leaves the flag at FALSE when it returns.
        m_suppressReports = TRUE;
        SelectItem(again);
        m_suppressReports = FALSE;
    }
    SendMessage(WM_SETREDRAW, TRUE);
    Invalidate(FALSE);
}

void UIShellFolderCtrl::OnItemExpanding(NMHDR* notification, LRESULT* result)
{
    auto* tree = reinterpret_cast<NMTREEVIEW*>(notification);
    BeginWaitCursor();
    // The children are read each time this notification comes, so the tree shows the disk as it is
    // now. The result 0 lets the control go on with the expansion.
    FillChildren(tree->itemNew.hItem);
    EndWaitCursor();
    *result = 0;
}

// Starts the tree over with the desktop as its one top item. The attributes are given outright, so
// the node counts as known and FillChildren does not query them.
void UIShellFolderCtrl::Populate()
{
    DeleteAllItems();
    std::unique_ptr<Node> desktop = MakeNode(nullptr, nullptr, nullptr,
                                             SFGAO_HASSUBFOLDER | SFGAO_FILESYSTEM | SFGAO_FOLDER
                                                 | SFGAO_FILESYSANCESTOR | SFGAO_HASPROPSHEET);
    TVINSERTSTRUCT insert;
    insert.hParent = TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN;
    insert.item.pszText = const_cast<LPSTR>(desktop->name.c_str());
    insert.item.iImage = SmallIcon(desktop->absolute, 0);
    insert.item.iSelectedImage = SmallIcon(desktop->absolute, SHGFI_OPENICON);
    // The item claims to have children before it has any, so that it can be expanded below and
    // OnItemExpanding can fetch them.
    insert.item.cChildren = 1;
    insert.item.lParam = reinterpret_cast<LPARAM>(desktop.get());
    HTREEITEM top = InsertItem(&insert);
    if (!top)
        return;
    // Has to be set before the expansion, since FillChildren sorts the root with m_desktop's
    // folder.
    m_desktop = desktop.release();
    Expand(top, TVE_EXPAND);
}

// ---- reporting

void UIShellFolderCtrl::OnSelChanged(NMHDR*, LRESULT* result)
{
    *result = 0;
    // A selection counts as the user's only while the tree has the focus and the code is not
    // selecting by itself.
    if (m_suppressReports || ::GetFocus() != m_hWnd)
        return;
    // Each new selection starts the delay over. Moving through ten folders with the arrow keys
    // therefore reports the one where the user stops, not all ten.
    if (m_timer)
        KillTimer(m_timer);
    m_timer = 0;
    if (m_reportSelections)
        m_timer = SetTimer(kSelectionTimer, kSelectionDelay, nullptr);
}

// Serves three timers: the delayed report of a selection, the poll for missing places, and the
// removal of a folder that a click found gone. The first and the last are stopped at their first
// tick and so act once.
void UIShellFolderCtrl::OnTimer(UINT_PTR id)
{
    if (id == kSelectionTimer) {
        KillTimer(id);
        m_timer = 0;
        const std::string path = GetItemPath(GetSelectedItem());
        // The folder may have gone during the delay, and a path already reported is not sent
        // again.
        if (!path.empty() && PathUtil().Exists(path.c_str()) && path != m_currentPath)
            ReportPath(path);
    } else if (id == kPlaceTimer) {
        CheckMissingPlaces();
    } else if (id == kGoneTimer) {
        KillTimer(id);
        std::string parent = std::move(m_goneParent);
        // A moved-from string has no defined content, so it is emptied explicitly.
        m_goneParent.clear();
        // If "/p/a/b" was clicked and "/p/a" is gone as well, the climb ends at "/p", and the
        // refill there removes the whole dead branch.
        while (!parent.empty() && parent != "/" && !PathUtil().Exists(parent.c_str()))
            parent = FolderOfFile(parent);
        // The folders there as they are now: the one gone leaves, any made
        // meanwhile come; the folder chosen before stays chosen, unreported.
        m_suppressReports = TRUE;
        RefreshFolder(parent.c_str());
        if (HTREEITEM chosen = FindItemByPath(m_currentPath.c_str()))
            SelectItem(chosen);
        m_suppressReports = FALSE;
    }
    CTreeCtrl::OnTimer(id);
}

void UIShellFolderCtrl::ReportPath(const std::string& path)
{
    // Stored before the message goes out, and the message points to this copy. The argument may be
    // the path inside a node, which would be lost if the receiver had the tree refilled. The
    // pointer stays good until the next report, so a receiver that wants the path longer must copy
    // it.
    m_currentPath = path;
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_SHELL_FOLDER_CHOSEN, reinterpret_cast<WPARAM>(m_currentPath.c_str()), 0);
}

void UIShellFolderCtrl::OnClick(NMHDR*, LRESULT* result)
{
    *result = 0;
    // The click notification carries no position, so the cursor is asked.
    CPoint point;
    ::GetCursorPos(&point);
    ScreenToClient(&point);
    UINT flags = 0;
    HTREEITEM item = HitTest(point, &flags);
    // The expand button and the empty space beside an item are left to the control, so opening a
    // folder does not choose it.
    if (!item || !(flags & TVHT_ONITEM))
        return;
    Node* node = NodeOf(item);
    if (!node || !node->hasPath || node->path.empty())
        return;
    // A selection report still waiting would otherwise follow the one made here.
    if (m_timer)
        KillTimer(m_timer);
    m_timer = 0;
    const DWORD attributes = GetFileAttributes(node->path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        // Removed or renamed by another program since the tree read it: the
        // list would show a folder that is not there, and take photos
        // dropped on it as a file of its name. Nothing is chosen, and the
        // item leaves the tree when its parent is read again.
        m_goneParent = FolderOfFile(node->path);
        // Left to a timer because the refill deletes the clicked item, which must not happen while
        // the control is still handling the click on it.
        SetTimer(kGoneTimer, 0, nullptr);
        *result = 1;
        return;
    }
    // The former value is put back afterwards, not FALSE, in case a caller had reports switched
    // off already.
    const BOOL suppressed = m_suppressReports;
    m_suppressReports = TRUE; // this click reports by itself
    SelectItem(item);
    m_suppressReports = suppressed;
    // A click reports even when the folder is already the current one, unlike the delayed
    // selection in OnTimer.
    ReportPath(node->path);
    *result = 1; // selected here
}

// ---- finding

HTREEITEM UIShellFolderCtrl::FindItemByPath(const char* path)
{
    // Looks through the items already in the tree and expands nothing, so a folder whose parent
    // was not opened yet is not found. FindPath is the search that opens folders.
    if (!path || !*path)
        return nullptr;
    std::vector<HTREEITEM> pending;
    for (HTREEITEM item = GetRootItem(); item; item = GetNextSiblingItem(item))
        pending.push_back(item);
    while (!pending.empty()) {
        HTREEITEM item = pending.back();
        pending.pop_back();
        if (SamePath(GetItemPath(item), path))
            return item;
        std::vector<HTREEITEM> children;
        for (HTREEITEM child = GetChildItem(item); child; child = GetNextSiblingItem(child))
            children.push_back(child);
        // Added in reverse, so the first child is taken from the end first and the walk follows
        // the order on screen. When a folder appears in two places, the upper item is found.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return nullptr;
}

// Fails for a folder not loaded yet; call FindPath first to have the tree opened down to it.
BOOL UIShellFolderCtrl::SelectPath(const char* path)
{
    HTREEITEM item = FindItemByPath(path);
    if (!item)
        return FALSE;
    SelectItem(item);
    EnsureVisible(item);
    return TRUE;
}

// Opens the tree step by step towards `target`, entering only children whose path holds it. For
// "/home/u/a/b" below "/home/u" it expands "/home/u", passes over the siblings of "/home/u/a",
// expands that and returns "b". Folders opened on the way stay open even when nothing is found.
HTREEITEM UIShellFolderCtrl::SearchBelow(HTREEITEM item, const std::string& target)
{
    if (SamePath(GetItemPath(item), target))
        return item;
    // Has the children loaded through OnItemExpanding if the item was not opened before.
    Expand(item, TVE_EXPAND);
    for (HTREEITEM child = GetChildItem(item); child; child = GetNextSiblingItem(child)) {
        const std::string path = GetItemPath(child);
        if (path.empty())
            continue;
        if (SamePath(path, target))
            return child;
        if (StartsWithFolder(target, path)) {
            // The recursion refills items below `child`, not `child` itself, so the loop can go on
            // from it after a failure.
            if (HTREEITEM found = SearchBelow(child, target))
                return found;
        }
    }
    return nullptr;
}

// The search below the computer or the network. Unlike SearchBelow it compares all the children
// before going down, and it follows one of them without trying others afterwards.
HTREEITEM UIShellFolderCtrl::SearchFrom(HTREEITEM item, const std::string& target, bool network)
{
    Expand(item, TVE_EXPAND);
    // The child that holds the target most closely: a volume mounted inside
    // another is searched as itself.
    HTREEITEM best = nullptr;
    size_t bestLength = 0;
    for (HTREEITEM child = GetChildItem(item); child; child = GetNextSiblingItem(child)) {
        const std::string path = GetItemPath(child);
        if (path.empty()) {
            // On the network the levels above the shares may have no path to compare, so they are
            // searched in turn. Elsewhere an item without a path is passed over.
            if (network) {
                if (HTREEITEM found = SearchFrom(child, target, network))
                    return found;
            }
            continue;
        }
        if (SamePath(path, target))
            return child;
        // With children "/mnt" and "/mnt/usb" and the target "/mnt/usb/x", the longer "/mnt/usb"
        // wins, whichever comes first in the list.
        if (PathUtil().IsSubPath(path.c_str(), target.c_str()) && path.size() >= bestLength) {
            best = child;
            bestLength = path.size();
        }
    }
    return best ? SearchFrom(best, target, network) : nullptr;
}

// Finds the item for a path and loads the folders on the way to it. It tries the desktop's own
// folder, the places under the desktop, the present selection, and last the network or the
// computer. It selects nothing, and some callers use it just to have the branch opened.
HTREEITEM UIShellFolderCtrl::FindPath(const char* path)
{
    HTREEITEM top = GetRootItem();
    if (!path || !*path || !top || !m_desktop)
        return nullptr;
    const std::string target = WithoutFinalSlash(path);
    if (m_desktop->hasPath && SamePath(m_desktop->path, target))
        return top;
    if (m_desktop->hasPath && StartsWithFolder(target, m_desktop->path)) {
        if (HTREEITEM found = SearchBelow(top, target))
            return found;
    }
    // The desktop's own places (the home folder, Pictures, Documents) before
    // the volumes.
    Expand(top, TVE_EXPAND);
    for (HTREEITEM child = GetChildItem(top); child; child = GetNextSiblingItem(child)) {
        const std::string place = GetItemPath(child);
        // A volume mounted below a place is found under the computer.
        if (!place.empty() && StartsWithFolder(target, place) && PathUtil().IsSameVolume(place.c_str(), target.c_str())) {
            if (HTREEITEM found = SearchBelow(child, target))
                return found;
        }
    }
    if (SamePath(GetItemPath(GetSelectedItem()), target))
        return GetSelectedItem();
    // "//server/share" is looked for under the network, other paths under the computer.
    const bool network = target.compare(0, 2, "//") == 0;
    LPITEMIDLIST wanted = nullptr;
    SHGetSpecialFolderLocation(m_hWnd, network ? CSIDL_NETWORK : CSIDL_DRIVES, &wanted);
    HTREEITEM start = nullptr;
    for (HTREEITEM child = GetChildItem(top); child && wanted; child = GetNextSiblingItem(child)) {
        Node* node = NodeOf(child);
        // Equal lists compare as 0, which is S_OK. Both are absolute, so the desktop's folder can
        // judge them.
        if (node && m_desktop->folder && m_desktop->folder->CompareIDs(0, node->absolute, wanted) == S_OK) {
            start = child;
            break;
        }
    }
    ILFree(wanted);
    return start ? SearchFrom(start, target, network) : nullptr;
}

// ---- refreshing

BOOL UIShellFolderCtrl::Refresh()
{
    m_suppressReports = TRUE;
    const std::string selected = GetItemPath(GetSelectedItem());
    // The folders the user had opened stay open (those that still exist),
    // outer ones first.
    std::vector<std::string> opened;
    // Walks the open items before they are destroyed and keeps their paths, since the handles will
    // be useless after the refill. A closed item is not entered, so open folders hidden below it
    // are not remembered.
    std::vector<HTREEITEM> pending { GetRootItem() };
    while (!pending.empty()) {
        HTREEITEM item = pending.back();
        pending.pop_back();
        if (!item || !(GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED))
            continue;
        if (item != GetRootItem()) {
            const std::string path = GetItemPath(item);
            if (!path.empty())
                opened.push_back(path);
        }
        std::vector<HTREEITEM> children;
        for (HTREEITEM child = GetChildItem(item); child; child = GetNextSiblingItem(child))
            children.push_back(child);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    // A tree without a root makes this return FALSE, and nothing is restored.
    const BOOL filled = FillChildren(GetRootItem());
    if (filled) {
        for (const std::string& path : opened)
            if (PathUtil().Exists(path.c_str()))
                if (HTREEITEM item = FindPath(path.c_str()))
                    Expand(item, TVE_EXPAND);
        // Loads the branch of the former selection but does not select it; that is the caller's
        // part, as in CheckMissingPlaces.
        if (!selected.empty() && PathUtil().Exists(selected.c_str()))
            FindPath(selected.c_str());
    }
    // Set to FALSE whatever it was before, so a caller that wants to stay silent after Refresh has
    // to set it again.
    m_suppressReports = FALSE;
    return filled;
}

void UIShellFolderCtrl::RefreshFolder(const char* path)
{
    if (!path || !PathUtil().Exists(path))
        return;
    // A folder not yet in the tree needs no refresh: it will be read when it is opened.
    if (HTREEITEM item = FindItemByPath(path)) {
        FillChildren(item);
        // Called for its side effect of opening the folders above the path; the item it returns is
        // not needed.
        FindPath(path);
    }
}

// ---- drag source

void UIShellFolderCtrl::OnBeginDrag(NMHDR* notification, LRESULT* result)
{
    *result = 0;
    auto* tree = reinterpret_cast<NMTREEVIEW*>(notification);
    const std::string path = GetItemPath(tree->itemNew.hItem);
    if (path.empty())
        return;
    // Holds for as long as DoDragDrop runs, which returns when the drag has ended.
    m_dragItem = tree->itemNew.hItem;
    CStringArray paths;
    paths.Add(path.c_str());
    COleDataSource source;
    CSharedFile drop(GMEM_MOVEABLE | GMEM_SHARE, 512);
    if (WriteHDrop(paths, drop))
        source.CacheGlobalData(CF_HDROP, drop.Detach());
    CSharedFile list(GMEM_MOVEABLE | GMEM_SHARE, 512);
    // The same folder is offered a second time as an ID list, for targets that take shell items
    // and not plain paths.
    if (WriteShellIdList(paths, list))
        source.CacheGlobalData(static_cast<CLIPFORMAT>(RegisterClipboardFormat("Shell IDList Array")), list.Detach());
    source.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE);
    m_dragItem = nullptr;
}

// ---- drop target

DROPEFFECT UIShellFolderCtrl::DropEffectFor(const std::vector<std::string>& files, const std::string& target,
                                            DWORD keyState, bool fileGroupDescriptor)
{
    if (files.empty() || target.empty() || !PathUtil().Exists(target.c_str()))
        return DROPEFFECT_NONE;
    DROPEFFECT effect = DROPEFFECT_NONE;
    for (const std::string& file : files) {
        // The arguments are this way round because the question is whether the target lies in the
        // dragged folder: "/a" can't go into "/a/b".
        if (StartsWithFolder(target, file))
            return DROPEFFECT_NONE; // into itself or below itself
        const std::string folder = FolderOfFile(file);
        if (SamePath(folder, target))
            return DROPEFFECT_NONE; // where the files already are
        if (PathUtil().IsSameVolume(folder.c_str(), target.c_str())) {
            // One file from another volume makes the whole drop a copy, whatever the order: same,
            // other, same gives move, copy, copy.
            if (effect != DROPEFFECT_COPY)
                effect = DROPEFFECT_MOVE;
        } else {
            effect = DROPEFFECT_COPY;
        }
    }
    // The keys override the choice by volume, and Ctrl wins when both are held.
    if (keyState & MK_CONTROL)
        effect = DROPEFFECT_COPY;
    else if (keyState & MK_SHIFT)
        effect = DROPEFFECT_MOVE;
    // Comes after the keys, so that with a file group descriptor even Shift ends in a copy.
    if (effect == DROPEFFECT_MOVE && fileGroupDescriptor)
        effect = DROPEFFECT_COPY;
    return effect;
}

// Turns the names of a name map into full paths in `target`. Only the last part of a name counts:
// "/tmp/x/img1.jpg" with the target "/photos/" gives "/photos/img1.jpg". One unusable name empties
// the result, and HandleDroppedFiles then drops the files under their own names.
std::vector<std::string> UIShellFolderCtrl::MappedTargets(const std::vector<std::string>& mapped, const std::string& target)
{
    std::vector<std::string> targets;
    for (const std::string& name : mapped) {
        const std::string plain = WithoutFinalSlash(name);
        const size_t slash = plain.rfind('/');
        const std::string leaf = slash == std::string::npos ? plain : plain.substr(slash + 1);
        if (leaf.empty() || leaf == "." || leaf == ".." || leaf == "/")
            return {}; // a name that would leave the folder: no mapping at all
        targets.push_back(WithoutFinalSlash(target) + "/" + leaf);
    }
    return targets;
}

// Gives no effect yet; OnDragOver works it out from the item under the cursor.
DROPEFFECT UIShellFolderCtrl::OnDragEnter(COleDataObject*, DWORD, int, int) { return DROPEFFECT_NONE; }

DROPEFFECT UIShellFolderCtrl::OnDragOver(COleDataObject* data, DWORD keyState, int x, int y)
{
    static const CLIPFORMAT descriptor = static_cast<CLIPFORMAT>(RegisterClipboardFormat("FileGroupDescriptor"));
    if (!m_dropsEnabled || !data)
        return DROPEFFECT_NONE;
    const bool hasDescriptor = data->IsDataAvailable(descriptor) != FALSE;
    if (!data->IsDataAvailable(CF_HDROP) && !hasDescriptor)
        return DROPEFFECT_NONE;
    HTREEITEM item = HitTest(CPoint(x, y));
    // Without an item below the cursor this takes the highlight off the last one.
    SelectDropTarget(item);
    if (!item)
        return DROPEFFECT_NONE;
    return DropEffectFor(DroppedFilePaths(data), GetItemPath(item), keyState, hasDescriptor);
}

BOOL UIShellFolderCtrl::OnDrop(COleDataObject*, DROPEFFECT, int, int)
{
    // The files are handled in OnDropEx; here just the highlight is cleared and nothing is
    // reported as done.
    SelectDropTarget(nullptr);
    return FALSE;
}

void UIShellFolderCtrl::OnDragLeave() { SelectDropTarget(nullptr); }

DROPEFFECT UIShellFolderCtrl::OnDropEx(COleDataObject* data, DROPEFFECT effect, DROPEFFECT, int x, int y)
{
    effect &= DROPEFFECT_COPY | DROPEFFECT_MOVE;
    HTREEITEM item = HitTest(CPoint(x, y));
    // After the mask exactly one effect must be left; copy and move together are refused. File
    // paths are required too, so a file group descriptor alone is not enough to drop.
    if (!data || !item || (effect != DROPEFFECT_COPY && effect != DROPEFFECT_MOVE) || !data->IsDataAvailable(CF_HDROP)) {
        SelectDropTarget(nullptr);
        return DROPEFFECT_NONE;
    }
    SendMessage(WM_SETREDRAW, FALSE);
    // Kept as a path because the drop refills folders and may destroy this item; the scroll
    // position is restored from it afterwards.
    const std::string firstVisible = GetItemPath(GetFirstVisibleItem());
    const DROPEFFECT done = HandleDroppedFiles(data, effect, item);
    if (HTREEITEM again = FindItemByPath(firstVisible.c_str()))
        Select(again, TVGN_FIRSTVISIBLE);
    SendMessage(WM_SETREDRAW, TRUE);
    SelectDropTarget(nullptr);
    Invalidate(FALSE);
    // The source is told what was done: a move only when every file left its
    // place, nothing when the user cancelled before any file.
    return done;
}

DROPEFFECT UIShellFolderCtrl::HandleDroppedFiles(COleDataObject* data, DROPEFFECT effect, HTREEITEM target)
{
    const std::string folder = GetItemPath(target);
    const std::vector<std::string> files = DroppedFilePaths(data);
    if (folder.empty() || files.empty() || !PathUtil().Exists(folder.c_str()))
        return DROPEFFECT_NONE;
    std::string from;
    for (const std::string& file : files) {
        // The same refusals as in DropEffectFor, made again on the data actually dropped. One such
        // file turns down the whole drop before anything is moved.
        if (StartsWithFolder(folder, file) || SamePath(FolderOfFile(file), folder))
            return DROPEFFECT_NONE; // into itself, or where the files already are
        from += file;
        from += '\0';
    }
    // The file operation expects a list in which a null closes each path and one more ends the
    // whole: "/a/1", null, "/a/2", null, null. Without the last one it would read on past the end.
    from += '\0';

    std::string to = folder + '\0';
    FILEOP_FLAGS flags = 0;
    static const CLIPFORMAT mapping = static_cast<CLIPFORMAT>(RegisterClipboardFormat("FileNameMap"));
    if (data->IsDataAvailable(mapping)) {
        std::vector<std::string> names;
        if (HGLOBAL block = data->GetGlobalData(mapping)) {
            const char* text = static_cast<const char*>(GlobalLock(block));
            const size_t size = GlobalSize(block);
            size_t at = 0;
            // An empty name ends the map. The length is limited to what is left of the block, so a
            // last name without its null is still read within bounds.
            while (text && at < size && text[at]) {
                const size_t length = strnlen(text + at, size - at);
                names.emplace_back(text + at, length);
                at += length + 1;
            }
            GlobalUnlock(block);
            // GetGlobalData gives the memory to its caller, who has to free it.
            GlobalFree(block);
        }
        const std::vector<std::string> targets = MappedTargets(names, folder);
        // FOF_MULTIDESTFILES pairs sources and targets one to one, so the map is used only if
        // there is a target for each file. Otherwise `to` stays the folder and the files keep
        // their names.
        if (targets.size() == files.size()) {
            to.clear();
            for (const std::string& name : targets) {
                to += name;
                to += '\0';
            }
            flags |= FOF_MULTIDESTFILES;
        }
    }
    to += '\0';
    if (effect == DROPEFFECT_COPY && files.size() == 1 && SamePath(FolderOfFile(files[0]), folder))
        flags |= FOF_RENAMEONCOLLISION;

    SHFILEOPSTRUCT operation {};
    operation.hwnd = AfxGetMainWnd() ? AfxGetMainWnd()->GetSafeHwnd() : m_hWnd;
    operation.wFunc = effect == DROPEFFECT_MOVE ? FO_MOVE : FO_COPY;
    // Points into `from` and `to`, which must not be changed or go away before the operation is
    // over.
    operation.pFrom = from.c_str();
    operation.pTo = to.c_str();
    operation.fFlags = flags;
    bool libraryChanged = false;
    const DROPEFFECT done = RunDroppedFileOperation(&operation, files, &libraryChanged);
    if (libraryChanged)
        if (ApplicationStack* stack = ApplicationStack::GetInstance())
            stack->Broadcast(WM_PHOTO_INDEX_CHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);

    // Read before the refills below, which may delete the selected item.
    const std::string selected = GetItemPath(GetSelectedItem());
    RefreshFolder(folder.c_str());
    // The folder the files came from is read again too, going by the first file. The root is left
    // out, since a refill there would replace the whole tree.
    if (HTREEITEM source = FindItemByPath(FolderOfFile(files[0]).c_str()); source && source != GetRootItem()) {
        FillChildren(source);
        FindPath(FolderOfFile(files[0]).c_str());
    }
    if (HTREEITEM again = FindItemByPath(selected.c_str())) {
        // The former folder is chosen again silently: the user dropped files and did not choose
        // another folder.
        m_suppressReports = TRUE;
        SelectItem(again);
        m_suppressReports = FALSE;
    }
    return done;
}
