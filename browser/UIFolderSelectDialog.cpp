/*
 * Lets the user pick a folder from a tree whose items each own a TShellFolder, passed to the item
 * at insertion and deleted with it. ListChildren reads a level just before it opens and queues the
 * new items; a worker thread hands them back one by one as posted messages, and the user-interface
 * thread then fetches each icon. A selection change decides whether OK is enabled, feeds the
 * preview and keeps the folder for the caller. Closing stops the worker, stores the selection's ID
 * list and then empties the tree; the next opening walks that list again.
 */
#include "browser/UIFolderSelectDialog.h"

#include "appshared/SceneManager.h"
#include "env/AppEnv.h"
#include "env/CondVar.h"
#include "env/Mutex.h"
#include "env/PathUtil.h"
#include "env/PrivateMessages.h"
#include "env/RegKey.h"
#include "render/DataCacheManager.h"
#include "render/RenderCellCaption.h"
#include "render/WrapCoreForImage.h"
#include "resources/browser_trees_ids.h"
#include "uikit/AnchorLayout.h"
#include "uikit/SkinImage.h"
#include "uikit/UILayoutRecord.h"
#include "uikit/UISplitterWnd.h"

#include "afxcmn.h"
#include "afxmsg.h"
#include "duzo_image.h"
#include "duzo_shell.h"
#include "kernel_files.h"
#include "shell.h"
#include "shell_folder.h"
#include "user_resource.h"

#include <cstring>
#include <deque>
#include <thread>

namespace {

constexpr UINT kIconWanted = WM_APP + 0x2A1;
constexpr int kTopMargin = 5;
constexpr int kBottomMargin = 40;
constexpr SIZE kPreviewCell { 86, 86 };

// An item ID list as stored: items of {16-bit size counting itself, data},
// ending in a zero size exactly at the end of the bytes. The settings file is
// outside input, and a size that leads past the end would have the list read
// beyond the bytes.
bool IsWholeIDList(const std::vector<BYTE>& bytes)
{
    // Stays at or below bytes.size(), so the subtraction in the loop cannot wrap. For 04 00 AA BB
    // 00 00 the first item has size 4, the walk moves to 4, finds size 0, and 4 + 2 equals 6:
    // whole.
    size_t at = 0;
    while (bytes.size() - at >= 2) {
        const size_t size = bytes[at] | static_cast<size_t>(bytes[at + 1]) << 8;
        if (size == 0)
            return at + 2 == bytes.size();
        // A size of 1 could not even cover its own two bytes; a size that passes moves the walk on
        // by at least 2, so the loop ends.
        if (size < 2 || size > bytes.size() - at)
            return false;
        at += size;
    }
    return false;
}

} // namespace

// ---- preview pane

FolderPreviewWnd::FolderPreviewWnd() : ImageRenderWnd(RGB(255, 255, 255), &kPreviewCell, 0, 0, 13) { }

FolderPreviewWnd::~FolderPreviewWnd() { ClearCells(); }

void FolderPreviewWnd::ClearCells()
{
    for (RenderCell* cell : m_cells)
        delete cell; // releases its item
    m_cells.clear();
    m_hotCell = nullptr;
    m_shown.clear();
}

void FolderPreviewWnd::SetPaths(const std::vector<std::string>& paths)
{
    ClearCells();
    DataCacheManager* manager = GetDataCacheManager();
    for (const std::string& path : paths) {
        auto* item = new WrapCoreForImage(path.c_str(), m_hWnd, manager, TRUE);
        item->SetCellSize(72, 72);
        const int id = manager ? manager->AddItem(item) : -1;
        auto* cell = new RenderCellCaption;
        cell->SetPath(path.c_str());
        cell->SetItem(item);
        cell->SetFrameColor(RGB(213, 213, 222));
        m_cells.push_back(cell);
        m_shown.emplace_back(path, id);
    }
    SelectItem(-1);
    if (CWnd* parent = GetParent()) {
        const auto count = static_cast<WPARAM>(m_cells.size());
        parent->SendMessage(WM_ITEM_PICKED, count, static_cast<LPARAM>(count));
    }
    RecalcLayout();
}

// ---- the icon worker

// The items whose own icon is still to be shown, shared by the dialog and
// its worker; the worker holds it until it has ended. One item at a time is
// in the dialog's queue, so that the user's input goes between them.
struct UIFolderSelectDialog::IconQueue {
    lum::Mutex lock;
    lum::CondVar changed;
    std::deque<HTREEITEM> pending GUARDED_BY(lock);
    bool stop GUARDED_BY(lock) { false };
    bool posted GUARDED_BY(lock) { false }; // until the dialog took it
    HWND dialog { nullptr };
    std::thread worker;
};

// ---- the dialog

BEGIN_MESSAGE_MAP(UIFolderSelectDialog, UIResizableDlg)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_MESSAGE(kIconWanted, OnIconWanted)
END_MESSAGE_MAP()

BOOL UIFolderSelectDialog::PickAnyFolder(CWnd* owner, std::string& folder)
{
    // Runs modally; the path is read from the dialog object, which outlives its window. OK without
    // a filesystem path counts as no choice, and folder is then left as it was.
    UIFolderSelectDialog dialog(owner, kAnyFolder | kNoPreview);
    if (dialog.DoModal() != IDOK || dialog.GetSelectedFolder().empty())
        return FALSE;
    folder = dialog.GetSelectedFolder();
    return TRUE;
}

UIFolderSelectDialog::UIFolderSelectDialog(CWnd* parent, UINT mode)
    : UIResizableDlg(IDD_FOLDER_SELECT, parent), m_mode(mode), m_tree(std::make_unique<CTreeCtrl>())
{
    const std::string grip = std::string(AppEnv::Instance()->GetSharedUIDataPath()) + "/ResizeGrip.bmp";
    m_grip = static_cast<HBITMAP>(::LoadImage(nullptr, grip.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    // Without the suite's grip, the program's own of the same name.
    if (!m_grip)
        m_grip = static_cast<HBITMAP>(::LoadImage(ToolkitResources(), "ResizeGrip.bmp", IMAGE_BITMAP, 0, 0, 0));
    if (m_grip) {
        BITMAP info {};
        ::GetObject(m_grip, sizeof info, &info);
        m_gripSize = SIZE { info.bmWidth, info.bmHeight };
    }
}

UIFolderSelectDialog::~UIFolderSelectDialog()
{
    // Covers a dialog destroyed without OnDestroy having run; after OnDestroy it finds no queue
    // and returns. A thread still joinable when its std::thread object dies would end the program.
    StopIconThread();
    if (m_grip)
        ::DeleteObject(m_grip);
}

void UIFolderSelectDialog::DoDataExchange(CDataExchange* dx)
{
    UIResizableDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, IDC_FOLDER_SELECT_TREE, *m_tree);
}

CTreeCtrl* UIFolderSelectDialog::GetTree() const
{
    return m_tree->m_hWnd ? m_tree.get() : nullptr;
}

// Returns the pointer stored as the item's data. It is borrowed: the item owns the folder, which
// is gone after TVN_DELETEITEM.
TShellFolder* UIFolderSelectDialog::FolderOf(HTREEITEM item) const
{
    CTreeCtrl* tree = GetTree();
    return item && tree ? reinterpret_cast<TShellFolder*>(tree->GetItemData(item)) : nullptr;
}

int UIFolderSelectDialog::OnCreate(LPCREATESTRUCT create)
{
    if (UIResizableDlg::OnCreate(create) == -1)
        return -1;
    AddAnchor(IDOK, 3);
    AddAnchor(IDCANCEL, 3);
    // The pane is made here with a placeholder size of one pixel; OnInitDialog gives it its real
    // place once the client size is known. It must exist before the tree is filled, because
    // restoring the selection already sends it pictures.
    if (!(m_mode & kNoPreview) && !m_preview) {
        m_preview = std::make_unique<FolderPreviewWnd>();
        const RECT place { 0, 0, 1, 1 };
        m_preview->Create(&place, this, 0);
        m_preview->SetInputDisabled(TRUE);
    }
    return 0;
}

BOOL UIFolderSelectDialog::OnInitDialog()
{
    // Runs the data exchange that attaches the tree, so it comes before anything that calls
    // GetTree.
    UIResizableDlg::OnInitDialog();

    // The queue has to stand before FillTree, since ListChildren queues items only when there is
    // one.
    m_icons = std::make_shared<IconQueue>();
    m_icons->dialog = m_hWnd;
    m_icons->worker = std::thread([queue = m_icons] {
        // Held throughout except inside Wait, which gives it up while sleeping. Posting under it
        // cannot block on the dialog, as PostMessage does not wait for the receiver.
        lum::MutexLock guard(queue->lock);
        for (;;) {
            // Rechecked after every wake-up: work goes on only with an item pending and the
            // previous message already taken.
            while (!queue->stop && (queue->posted || queue->pending.empty()))
                queue->changed.Wait(queue->lock);
            if (queue->stop)
                return;
            const HTREEITEM item = queue->pending.front();
            // Removed before posting, so a failed post drops this item, leaves posted false and
            // lets the loop try the next.
            queue->pending.pop_front();
            // The icon itself is made on the user-interface thread, which
            // owns the tree and the pictures.
            queue->posted = ::PostMessage(queue->dialog, kIconWanted, 0, reinterpret_cast<LPARAM>(item)) != FALSE;
        }
    });

    // Before FillTree, because restoring the remembered selection there may enable the button
    // again.
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(FALSE);
    CTreeCtrl* tree = GetTree();
    if (tree) {
        tree->ModifyStyle(0, TVS_HASBUTTONS | TVS_HASLINES | TVS_SHOWSELALWAYS);
        FillTree();
    }
    if (CWnd* spare = GetDlgItem(IDC_FOLDER_SELECT_SPARE))
        spare->DestroyWindow();
    if (tree) {
        tree->SendMessage(TVM_SETTEXTCOLOR, 0, RGB(0, 0, 0));
        tree->SendMessage(TVM_SETBKCOLOR, 0, RGB(255, 255, 255));
    }

    CRect client;
    GetClientRect(&client);
    const int width = client.Width();
    const int height = client.Height();
    // Both panes end at the same height: the tree starts at 9 and is height - 63 tall, the
    // preview's bottom is height - 54. In a client of 700 x 460 the tree covers 12 to 331 across,
    // the preview 351 to 688, and both run from 9 to 406 down.
    if (tree)
        tree->MoveWindow(12, 9, m_preview ? 319 : width - 24, height - 63);
    if (m_preview) {
        RECT layout { 351, 9, width - 12, height - 54 };
        m_preview->SetLayoutRect(&layout);
        m_preview->MoveWindow(&layout);
    }

    m_splitter = std::make_unique<UISplitterWnd>();
    m_splitter->SetValueName(CurrentSceneValueName());
    if (m_splitter->Create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, client, this, 0)) {
        UILayoutRecord layout;
        if (m_preview) {
            layout = UILayoutRecord { 52, 1, 200, 200, 5, 4, 6, 5, 12, 8, 0, 0, 0 };
            m_splitter->SetLayout(&layout, 200);
            if (tree)
                m_splitter->AddPane(tree, kAnchorStretchWidth | kAnchorStretchHeight, 0);
            m_splitter->AddPane(m_preview.get(), kAnchorStretchWidth | kAnchorStretchHeight, 1);
        } else {
            layout = UILayoutRecord { 52, -1, 0, 0, 8, 8, 8, 8, 16, 8, 0, 0, 0 };
            m_splitter->SetLayout(&layout, 200);
            if (tree)
                m_splitter->AddPane(tree, kAnchorStretchWidth | kAnchorStretchHeight, 0);
        }
        PlaceSplitter();
        for (CWnd* pane : { static_cast<CWnd*>(tree), static_cast<CWnd*>(m_preview.get()) })
            if (pane && pane->m_hWnd)
                ::SetWindowPos(pane->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    return TRUE;
}

void UIFolderSelectDialog::PlaceSplitter()
{
    if (!m_splitter || !m_splitter->m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    m_splitter->MoveWindow(0, kTopMargin, client.Width(), client.Height() - kBottomMargin - kTopMargin);
}

void UIFolderSelectDialog::OnSize(UINT type, int cx, int cy)
{
    UIResizableDlg::OnSize(type, cx, cy);
    PlaceSplitter();
    // The grip is painted relative to the lower right corner, so after a resize its old place has
    // to be redrawn too.
    Invalidate();
}

void UIFolderSelectDialog::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // Painted first and then cut out of the clip region: the background drawn afterwards leaves
    // the grip untouched, without flicker.
    if (m_grip) {
        CDC source;
        source.CreateCompatibleDC(&dc);
        HGDIOBJ old = ::SelectObject(source.GetSafeHdc(), m_grip);
        const int x = client.right - 1 - m_gripSize.cx;
        const int y = client.bottom - 1 - m_gripSize.cy;
        dc.BitBlt(x, y, m_gripSize.cx, m_gripSize.cy, &source, 0, 0, SRCCOPY);
        ::SelectObject(source.GetSafeHdc(), old);
        dc.ExcludeClipRect(x, y, x + m_gripSize.cx, y + m_gripSize.cy);
    }
    DrawBackground(&dc);
}

void UIFolderSelectDialog::FillTree()
{
    CTreeCtrl* tree = GetTree();
    SHFILEINFO info {};
    // The handle is the system's shared image list; the tree borrows it, and OnDestroy detaches it
    // again.
    auto list = reinterpret_cast<HIMAGELIST>(
        SHGetFileInfo("/", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    if (list) {
        ImageList_SetBkColor(list, RGB(255, 255, 255));
        tree->SendMessage(TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(list));
    }
    tree->SetIndent(16);
    tree->DeleteAllItems();
    // The generic folder icons, until each folder's own is known.
    const char* home = AppEnv::Instance()->GetMyDocumentsPath();
    SHGetFileInfo(home, 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
    m_closedIcon = info.iIcon;
    SHGetFileInfo(home, 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_OPENICON);
    m_openIcon = info.iIcon;

    std::unique_ptr<TShellFolder> desktop = TShellFolder::CreateDesktop(m_hWnd);
    if (!desktop)
        return;
    TVINSERTSTRUCT insert;
    insert.hParent = TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN;
    const std::string name = desktop->GetDisplayName();
    insert.item.pszText = const_cast<LPSTR>(name.c_str());
    insert.item.iImage = desktop->GetIconIndex(FALSE);
    insert.item.iSelectedImage = desktop->GetIconIndex(TRUE);
    insert.item.cChildren = 1;
    insert.item.lParam = reinterpret_cast<LPARAM>(desktop.get());
    HTREEITEM top = tree->InsertItem(&insert);
    if (!top)
        return;
    desktop.release(); // the item owns it
    ListChildren(top);
    tree->Expand(top, TVE_EXPAND);
    for (HTREEITEM child = tree->GetChildItem(top); child; child = tree->GetNextSiblingItem(child)) {
        TShellFolder* folder = FolderOf(child);
        if (folder && folder->GetFolderType(0) == TShellFolder::kComputerFolder) {
            ListChildren(child);
            tree->Expand(child, TVE_EXPAND);
            break;
        }
    }
    SelectRemembered();
}

// Fills one level. With children already present it returns at once, so callers may repeat it
// freely; an item that turned out empty is enumerated again at the next call.
void UIFolderSelectDialog::ListChildren(HTREEITEM item)
{
    CTreeCtrl* tree = GetTree();
    TShellFolder* folder = FolderOf(item);
    if (!tree || !folder || tree->GetChildItem(item))
        return;
    if (folder->FindFirst(TShellFolder::kFindFolders)) {
        while (std::unique_ptr<TShellFolder> child = folder->FindNext()) {
            if (child->IsLink() || !child->IsFile())
                continue;
            const std::string name = child->GetDisplayName();
            TVINSERTSTRUCT insert;
            insert.hParent = item;
            insert.hInsertAfter = TVI_LAST;
            insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN;
            insert.item.pszText = const_cast<LPSTR>(name.c_str());
            insert.item.iImage = m_closedIcon;
            insert.item.iSelectedImage = m_openIcon;
            insert.item.cChildren = child->HasSubFolder() ? 1 : 0;
            insert.item.lParam = reinterpret_cast<LPARAM>(child.get());
            if (HTREEITEM added = tree->InsertItem(&insert)) {
                // From here the tree item owns the folder; when insertion fails, the unique_ptr
                // deletes it.
                child.release();
                if (m_icons) {
                    lum::MutexLock guard(m_icons->lock);
                    m_icons->pending.push_back(added);
                }
            }
        }
        folder->FindLast();
    }
    std::string path;
    // A folder with an existing path is sorted by the tree's own text order. The root, and a
    // folder that has no such path, take the order given by TShellFolder's Compare instead.
    if (tree->GetParentItem(item) && folder->GetPath(path) && PathUtil().Exists(path.c_str())) {
        tree->SortChildren(item);
    } else {
        TVSORTCB sort;
        sort.hParent = item;
        sort.lpfnCompare = [](LPARAM a, LPARAM b, LPARAM) {
            return reinterpret_cast<TShellFolder*>(a)->Compare(*reinterpret_cast<TShellFolder*>(b));
        };
        tree->SortChildrenCB(&sort);
    }
    if (m_icons)
        m_icons->changed.NotifyOne();
}

LRESULT UIFolderSelectDialog::OnIconWanted(WPARAM, LPARAM lParam)
{
    // Done before the item is looked at: even for a deleted item the worker must learn that its
    // message was taken, or it would wait for ever. The queue is null once the worker has been
    // stopped.
    if (m_icons) {
        lum::MutexLock guard(m_icons->lock);
        m_icons->posted = false;
        m_icons->changed.NotifyAll();
    }
    CTreeCtrl* tree = GetTree();
    auto item = reinterpret_cast<HTREEITEM>(lParam);
    TVITEM current;
    current.mask = TVIF_PARAM | TVIF_IMAGE;
    current.hItem = item;
    if (!tree || !tree->GetItem(&current) || !current.lParam)
        return 0; // gone meanwhile
    const int icon = reinterpret_cast<TShellFolder*>(current.lParam)->GetIconIndex(FALSE);
    // A folder whose icon equals the generic closed one keeps its separate open icon; any other
    // gets the same picture for both states.
    if (icon != current.iImage) {
        tree->SetItemImage(item, icon, icon);
        CRect rect;
        if (tree->GetItemRect(item, &rect, FALSE))
            tree->InvalidateRect(&rect);
    }
    return 0;
}

void UIFolderSelectDialog::SelectRemembered()
{
    std::vector<BYTE> wanted;
    // Checked before the bytes are treated as an ITEMIDLIST, because everything behind the cast
    // follows the sizes stored in them.
    if (!RegKey(RegKey::UserProgramVersion, nullptr).GetBinary(kSelectedValue, wanted) || !IsWholeIDList(wanted))
        return;
    TShellFolder target;
    if (!target.CreateFromIDList(reinterpret_cast<const ITEMIDLIST*>(wanted.data())))
        return;
    CTreeCtrl* tree = GetTree();
    // The desktop's own list is empty: the walk starts with its children.
    HTREEITEM item = tree->GetChildItem(tree->GetRootItem());
    // Goes along the siblings and descends where an item is an ancestor of the target, never back
    // up. When a level has no match, item becomes null and nothing is selected, though the
    // ancestors stay expanded.
    while (item) {
        TShellFolder* folder = FolderOf(item);
        if (folder && folder->GetIDListSize() == target.GetIDListSize() && folder->Compare(target) == 0) {
            // Raises TVN_SELCHANGED, so OnSelectionChanged sets the path, the preview and the OK
            // state as for a click.
            tree->SelectItem(item);
            tree->EnsureVisible(item);
            return;
        }
        const UINT size = folder ? folder->GetIDListSize() : 0;
        // An ancestor's list, less its two-byte terminator, is the beginning of the target's: a
        // list of 22 bytes is compared over 20. The empty list is refused, as it would match
        // everything, and the last bound keeps memcmp inside the stored bytes.
        const bool prefix = folder && size >= 2 && size - 2 >= 2 && size - 2 < wanted.size()
                            && std::memcmp(folder->GetIDList(), wanted.data(), size - 2) == 0;
        if (prefix) {
            ListChildren(item);
            tree->Expand(item, TVE_EXPAND);
            item = tree->GetChildItem(item);
        } else {
            item = tree->GetNextSiblingItem(item);
        }
    }
}

BOOL UIFolderSelectDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header && header->idFrom == IDC_FOLDER_SELECT_TREE) {
        auto* tree = reinterpret_cast<NMTREEVIEW*>(lParam);
        switch (header->code) {
        // Also sent on collapsing, where ListChildren finds children and returns. The zero result
        // lets the tree go on.
        case TVN_ITEMEXPANDING:
            ListChildren(tree->itemNew.hItem);
            *result = 0;
            return TRUE;
        case TVN_SELCHANGED:
            OnSelectionChanged(tree->itemNew.hItem);
            *result = 0;
            return TRUE;
        // The counterpart of the release() calls after insertion: here a tree item's folder is
        // freed.
        case TVN_DELETEITEM:
            delete reinterpret_cast<TShellFolder*>(tree->itemOld.lParam);
            *result = 0;
            return TRUE;
        case NM_CUSTOMDRAW:
            *result = 0;
            return TRUE;
        default:
            break;
        }
    }
    return UIResizableDlg::OnNotify(wParam, lParam, result);
}

void UIFolderSelectDialog::OnSelectionChanged(HTREEITEM item)
{
    TShellFolder* folder = FolderOf(item);
    if (!folder)
        return;
    std::string path;
    CWnd* ok = GetDlgItem(IDOK);
    // Stays invalid when the folder has no path, so virtual folders take the same branch as
    // vanished ones.
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    if (folder->GetPath(path))
        attributes = GetFileAttributes(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        if (ok)
            ok->EnableWindow(FALSE);
        path.clear();
    } else {
        std::vector<std::string> images;
        WIN32_FIND_DATA entry {};
        HANDLE find = FindFirstFile((path + "/*.*").c_str(), &entry);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    continue;
                const std::string file = path + "/" + entry.cFileName;
                if (TImageGenerator::GetImageType(file.c_str(), 0xFFFF, 1) != 0)
                    images.push_back(file);
            } while (FindNextFile(find, &entry));
            FindClose(find);
        }
        if (m_preview)
            m_preview->SetPaths(images);
        // With PickAnyFolder's mode 3 the kAnyFolder bit is set, so an empty folder is enough;
        // with mode 0 at least one image is needed.
        if (ok)
            ok->EnableWindow(!images.empty() || (m_mode & kAnyFolder));
    }
    m_selectedPath = path;
    // A folder object apart from the tree's, which is deleted with its item. It is kept for
    // folders without a path too, so those are also remembered at closing.
    m_selectedFolder = std::make_unique<TShellFolder>();
    m_selectedFolder->CreateFromIDList(folder->GetIDList());
}

void UIFolderSelectDialog::OnOK()
{
    // The folder chosen may have gone while the dialog stood open (another
    // program moved, renamed or deleted it): the caller would get a folder
    // that is not there, and the user no word of it. Told, the user chooses
    // again.
    if (!m_selectedPath.empty()) {
        const DWORD attributes = GetFileAttributes(m_selectedPath.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            CString text;
            text.Format(IDS_FOLDER_SELECT_GONE, m_selectedPath.c_str());
            AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
            if (CWnd* ok = GetDlgItem(IDOK))
                ok->EnableWindow(FALSE);
            return;
        }
    }
    UIResizableDlg::OnOK();
}

void UIFolderSelectDialog::StopIconThread()
{
    if (!m_icons)
        return;
    {
        // The scope ends before the join: the worker needs the lock to leave Wait, and joining
        // under it would deadlock.
        lum::MutexLock guard(m_icons->lock);
        m_icons->pending.clear();
        m_icons->stop = true;
    }
    m_icons->changed.NotifyAll();
    // Asked to stop, it ends within one item: it is waited for, never killed.
    if (m_icons->worker.joinable())
        m_icons->worker.join();
    m_icons.reset();
}

void UIFolderSelectDialog::OnDestroy()
{
    UIResizableDlg::OnDestroy();
    // Comes before the tree is emptied, so that no more item handles are posted meanwhile.
    StopIconThread();
    if (m_selectedFolder && m_selectedFolder->GetIDListSize() > 0)
        RegKey(RegKey::UserProgramVersion, nullptr)
            .SetBinary(kSelectedValue, m_selectedFolder->GetIDList(), m_selectedFolder->GetIDListSize());
    if (m_preview && m_preview->m_hWnd)
        m_preview->DestroyWindow();
    // The child windows still exist during the parent's WM_DESTROY, so the tree can still send
    // TVN_DELETEITEM here and the folders are freed.
    if (CTreeCtrl* tree = GetTree()) {
        tree->SendMessage(TVM_SETIMAGELIST, TVSIL_NORMAL, 0); // the system's list stays
        tree->DeleteAllItems();                                // the folders go with their items
    }
    if (m_splitter && m_splitter->m_hWnd)
        m_splitter->DestroyWindow();
}
