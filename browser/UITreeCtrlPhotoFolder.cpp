/*
 * Shows the photo library's keyword table as a tree of categories and keywords and builds it anew
 * when keywords or the photo index change. Loading takes two steps: Init sets up the control and
 * requests the table, and OnDbCommandDone later turns the rows into items through
 * InsertKeywordNode. Across that gap m_reselect and m_notifyParent carry what FinishRebuild must
 * restore and report. The location chosen last is kept as a URI, because item pointers do not
 * survive a rebuild. The remaining code frees item data, caches row images and restricts where a
 * dragged keyword may land.
 */
#include "browser/UITreeCtrlPhotoFolder.h"

#include "appshared/ApplicationStack.h"
#include "env/PrivateMessages.h"
#include "photodb/DbManager.h"
#include "photodb/KeywordNode.h"
#include "photodb/KeywordRecords.h"
#include "photodb/KeywordTree.h"
#include "resources/resource.h"

#include "afxmsg.h"
#include "afxstr.h"

#include <cstring>
#include <strings.h>

namespace {

// Image and text rectangles are relative to the row. A folder's text starts at 34, two pixels
// right of its 32-pixel image; a category's image fills its whole row, and the text is drawn
// inside it.
constexpr RECT kFolderRow { 0, 0, 185, 32 };
constexpr RECT kFolderImage { 0, 0, 32, 32 };
constexpr RECT kFolderText { 34, 0, 185, 32 };
constexpr RECT kCategoryRow { 0, 0, 185, 42 };
constexpr RECT kCategoryImage { 0, 0, 185, 42 };
constexpr RECT kCategoryText { 46, 7, 180, 38 };
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
// As a COLORREF, 255 is RGB(255, 0, 0): the red component sits in the lowest byte.
constexpr COLORREF kBitmapTransparent = 255;

} // namespace

BEGIN_MESSAGE_MAP(UITreeCtrlPhotoFolder, UITreeCtrl)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_DB_COMMAND_DONE, OnDbCommandDone)
    ON_MESSAGE(WM_PHOTO_INDEX_CHANGED, OnPhotoIndexChanged)
END_MESSAGE_MAP()

UITreeCtrlPhotoFolder::UITreeCtrlPhotoFolder() : UITreeCtrl(TRUE) { SetTextFitMode(2); }

UITreeCtrlPhotoFolder::~UITreeCtrlPhotoFolder()
{
    // A base class destructor cannot reach this class's overrides, so the item data is freed here.
    FreeSubtreeData(TVI_ROOT);
}

int UITreeCtrlPhotoFolder::OnCreate(LPCREATESTRUCT create)
{
    if (UITreeCtrl::OnCreate(create) == -1)
        return -1;
    // Registered only once the base has created the window; OnDestroy undoes both registrations by
    // the same handle.
    DbManager::Instance()->AddListener(m_hWnd);
    CString title;
    title.LoadString(IDS_PROGRAM_TITLE);
    if (ApplicationStack* stack = ApplicationStack::GetInstance())
        stack->Register(m_hWnd, title.IsEmpty() ? "Lumarchive" : static_cast<LPCSTR>(title));
    return 0;
}

void UITreeCtrlPhotoFolder::OnDestroy()
{
    // The handle is read before the base handler runs, so both removals below name the window that
    // was registered, whatever the base does to m_hWnd.
    const HWND window = m_hWnd;
    UITreeCtrl::OnDestroy();
    DbManager::Instance()->RemoveListener(window);
    if (ApplicationStack* stack = ApplicationStack::GetInstance())
        stack->Unregister(window);
}

// ---- types and data

BOOL UITreeCtrlPhotoFolder::IsItemOfType(UITreeItemRef item, int code)
{
    // The invisible root carries no type.
    return !item.IsSpecial() && item.Get() && item.Get()->GetType() == code;
}

BOOL UITreeCtrlPhotoFolder::IsFolderItem(UITreeItemRef item) { return IsItemOfType(item, 1); }

void UITreeCtrlPhotoFolder::RegisterItemType(int code) { m_registeredTypes.insert(code); }

BOOL UITreeCtrlPhotoFolder::IsItemTypeRegistered(int code) const { return m_registeredTypes.count(code) != 0; }

BOOL UITreeCtrlPhotoFolder::SelectByLocation(const char*) { return FALSE; }

BOOL UITreeCtrlPhotoFolder::AllowInsert(int, UITreeItemRef, UITreeItemRef) { return TRUE; }

// Special references and items without data are left alone. The pointer is cleared after the
// delete, so a second call for the same item does nothing.
void UITreeCtrlPhotoFolder::FreeItemData(UITreeItemRef item)
{
    UITreeItem* target = item.IsSpecial() ? nullptr : item.Get();
    if (!target || !target->GetData())
        return;
    delete static_cast<PhotoFolderItemData*>(target->GetData());
    target->SetData(nullptr);
    target->SetType(0);
}

// Frees the data of the item and everything below it, but leaves the items in the tree, so the
// sibling links stay valid during the walk. The root has no data of its own; only its children are
// visited.
void UITreeCtrlPhotoFolder::FreeSubtreeData(UITreeItemRef item)
{
    if (!item.IsRoot())
        FreeItemData(item);
    for (UITreeItem* child = GetChildItem(item); child; child = GetNextSiblingItem(child))
        FreeSubtreeData(child);
}

BOOL UITreeCtrlPhotoFolder::DeleteAllItems()
{
    FreeSubtreeData(TVI_ROOT);
    return UITreeCtrl::DeleteAllItems();
}

BOOL UITreeCtrlPhotoFolder::DeleteItem(UITreeItemRef item, BOOL redraw)
{
    // Must come before the base call: once the items are gone, their data can no longer be reached
    // through them.
    FreeSubtreeData(item);
    return UITreeCtrl::DeleteItem(item, redraw);
}

// The base's refusal is final. AllowInsert is asked only after type 1 is registered, which Init
// does.
BOOL UITreeCtrlPhotoFolder::CanInsert(int levels, UITreeItemRef parent, UITreeItemRef after)
{
    if (!UITreeCtrl::CanInsert(levels, parent, after))
        return FALSE;
    return !IsItemTypeRegistered(1) || AllowInsert(levels, parent, after);
}

// ---- images

int UITreeCtrlPhotoFolder::LoadImageSet(int& cache, const char* file, const char* expandedFile)
{
    // A negative cache means not loaded yet. The reference writes the result back to the caller's
    // member, so later calls answer it without loading the files again. An expanded file also
    // selects the category's rectangles.
    if (cache < 0)
        cache = expandedFile
            ? AddSkinImage(file, expandedFile, kCategoryImage, kCategoryText, kImageTextFormat, kBitmapTransparent)
            : AddSkinImage(file, nullptr, kFolderImage, kFolderText, kImageTextFormat, kBitmapTransparent);
    return cache;
}

int UITreeCtrlPhotoFolder::GetFolderImageSet(RECT* row)
{
    if (row)
        *row = kFolderRow;
    return LoadImageSet(m_folderSet, "PhotoFolderNromal.bmp", nullptr);
}

int UITreeCtrlPhotoFolder::GetServerImageSet(int kind, RECT* row)
{
    static const char* const files[4] = { "PhotoFolderp3.bmp", "PhotoFolderp3_.bmp", "PhotoFolderp2.bmp",
                                          "PhotoFolderUEtc.bmp" };
    // Kinds 1 to 4 map to slots 0 to 3; any other, such as 0 or 5, gets the plain folder image and
    // its row.
    if (kind < 1 || kind > 4)
        return GetFolderImageSet(row);
    if (row)
        *row = kFolderRow;
    return LoadImageSet(m_serverSets[kind - 1], files[kind - 1], nullptr);
}

int UITreeCtrlPhotoFolder::GetCategoryImageSet(RECT* row)
{
    if (row)
        *row = kCategoryRow;
    return LoadImageSet(m_categorySet, "PhotoCategoryNormal.bmp", "PhotoCategoryExpand.bmp");
}

// ---- filling

int UITreeCtrlPhotoFolder::Init(int)
{
    RegisterItemType(1);
    SetBkColor(kWhite);
    SetSelectedBkColor(kDarkBlue);
    SetHotBkColor(kLilac);
    SetInsertMarkColor(kInsertBlue);
    SetMaxDepth(3);
    // The tree stays empty after this call; the rows arrive with WM_DB_COMMAND_DONE.
    m_tableLoaded = FALSE;
    m_table.Request();
    return 0;
}

int UITreeCtrlPhotoFolder::Reload()
{
    if (!DeleteAllItems())
        return 0;
    Init(0);
    return 1;
}

UITreeItem* UITreeCtrlPhotoFolder::InsertKeywordItem(const char* text, const char* uri, UITreeItemRef parent,
                                                     UITreeItemRef after, BOOL redraw)
{
    RECT row {};
    const int image = GetFolderImageSet(&row);
    return InsertItemWithColors(text, uri, kKeyword, nullptr, image, row, parent, after, redraw, kDarkBlue, kDarkBlue,
                                kLilac, kDarkBlue, kWhite, kWhite, kBlack, kWhite);
}

UITreeItem* UITreeCtrlPhotoFolder::InsertCategoryItem(const char* text, const char* uri, BOOL redraw)
{
    // Ends up as the last category among the root items, so a new category goes behind the
    // existing ones and before root items of other types that follow them. With no category yet,
    // it becomes the first root item.
    UITreeItemRef after = TVI_FIRST;
    for (UITreeItem* item = GetRootItem(); item; item = GetNextSiblingItem(item))
        if (item->GetType() == kCategory)
            after = item;
    RECT row {};
    const int image = GetCategoryImageSet(&row);
    return InsertItemWithColors(text, uri, kCategory, nullptr, image, row, TVI_ROOT, after, redraw, kWhite, kWhite,
                                kWhite, kWhite, kBlack, kBlack, kBlack, kBlack);
}

// Inserts the node and, by recursion, everything below it. A top-level node ignores `parent` and
// `after`, since InsertCategoryItem finds its own place. Nothing is redrawn here; the caller lays
// out the tree once at the end.
void UITreeCtrlPhotoFolder::InsertKeywordNode(UITreeItemRef parent, UITreeItemRef after, KeywordNode* node)
{
    if (!node)
        return;
    std::string uri;
    node->GetURI(uri);
    UITreeItem* item = node->IsTopLevel() ? InsertCategoryItem(node->GetName(), uri.c_str(), FALSE)
                                          : InsertKeywordItem(node->GetName(), uri.c_str(), parent, after, FALSE);
    KeywordTree* children = node->GetChildren();
    if (!item || !children)
        return;
    UITreeItemRef previous = node->IsTopLevel() ? UITreeItemRef(TVI_LAST) : UITreeItemRef(item);
    for (int i = 0; i < children->GetTopCount(); ++i) {
        KeywordNode* child = children->GetAt(i);
        if (node->IsTopLevel()) {
            InsertKeywordNode(item, TVI_LAST, child);
        } else {
            // After the child inserted before; the first one after the new
            // item itself, which the base takes for the end.
            InsertKeywordNode(item, previous, child);
            // The recursive call does not return the item it made, so it is looked up as the last
            // child. With children D and E under B, D is inserted after B itself and E after D.
            if (UITreeItem* last = GetChildItem(item)) {
                while (GetNextSiblingItem(last))
                    last = GetNextSiblingItem(last);
                previous = last;
            }
        }
    }
}

// The comparison is case-sensitive. `start` itself is never a match, but its descendants and all
// that follows it are; if `start` is not in the tree, the answer is null.
UITreeItem* UITreeCtrlPhotoFolder::FindItemByLocation(const char* text, UITreeItemRef start)
{
    if (!text)
        return nullptr;
    // Preorder over the whole tree, the items up to `start` skipped.
    bool started = start.IsRoot();
    for (UITreeItem* item = GetRootItem(); item;) {
        if (started && item->GetURI() && std::strcmp(item->GetURI(), text) == 0)
            return item;
        if (item == start.Get())
            started = true;
        if (UITreeItem* child = GetChildItem(item)) {
            item = child;
            continue;
        }
        // Climbs until an ancestor has a next sibling; running out of parents makes `item` null
        // and ends the search.
        while (item && !GetNextSiblingItem(item))
            item = GetParentItem(item);
        item = item ? GetNextSiblingItem(item) : nullptr;
    }
    return nullptr;
}

UITreeItem* UITreeCtrlPhotoFolder::FindMediaItemByURI(const char* uri)
{
    // The answer here is the TVI_ROOT handle in pointer form, not a real item, so callers must not
    // dereference it.
    if (!uri)
        return reinterpret_cast<UITreeItem*>(TVI_ROOT);
    UITreeItem* network = FindItemByType(kNetworkRoot);
    struct Search {
        UITreeCtrlPhotoFolder* tree;
        const char* uri;
        UITreeItem* Below(UITreeItemRef parent)
        {
            for (UITreeItem* child = tree->GetChildItem(parent); child; child = tree->GetNextSiblingItem(child)) {
                if (child->GetURI() && strcasecmp(child->GetURI(), uri) == 0)
                    return child;
                if (UITreeItem* found = Below(child))
                    return found;
            }
            return nullptr;
        }
    } search { this, uri };
    // Searches only below the network root when there is one, without comparing that item itself,
    // otherwise the whole tree. Unlike FindItemByLocation, it ignores case.
    return search.Below(network ? UITreeItemRef(network) : UITreeItemRef(TVI_ROOT));
}

// ---- selection and the library's news

int UITreeCtrlPhotoFolder::OnSelChanged(const char* text, UITreeItem* item)
{
    if (item && (item->GetType() == kCategory || item->GetType() == kKeyword)) {
        // Stored before the parent is told, so the new location is already in place while the
        // parent handles the message.
        m_currentLocation = item->GetURI() ? item->GetURI() : "";
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_TREE_ITEM_CHOSEN, kKeywordChosen, reinterpret_cast<LPARAM>(text));
    }
    return 0;
}

void UITreeCtrlPhotoFolder::Rebuild(bool notifyParent)
{
    // m_currentLocation itself stays until FinishRebuild, so another rebuild before the table
    // arrives still knows what to select.
    m_reselect = m_currentLocation;
    m_notifyParent = notifyParent;
    UITreeCtrl::DeleteAllItems();
    Init(0);
    if (!m_table.IsWaiting())
        FinishRebuild(); // no table is coming
}

void UITreeCtrlPhotoFolder::FinishRebuild()
{
    if (!m_reselect.empty()) {
        // If the location no longer exists, it is forgotten, and the empty string makes the code
        // below report that nothing is chosen.
        if (UITreeItem* match = FindItemByLocation(m_reselect.c_str(), TVI_ROOT))
            SetSelection(match, FALSE);
        else
            m_currentLocation.clear();
    }
    m_reselect.clear();
    if (!m_notifyParent)
        return;
    // Cleared before the messages go out, so a rebuild started from the parent's handler can set
    // it again without losing it.
    m_notifyParent = false;
    if (CWnd* parent = GetParent()) {
        if (m_currentLocation.empty())
            parent->SendMessage(WM_TREE_ITEM_CHOSEN, 0, 0);
        parent->SendMessage(WM_TREE_REBUILT, 0, 0);
    }
}

LRESULT UITreeCtrlPhotoFolder::OnDbCommandDone(WPARAM wParam, LPARAM lParam)
{
    const char* name = reinterpret_cast<const char*>(wParam);
    if (!name || !lParam)
        return 0;
    // Only this tree's own table record is looked into: every listener hears
    // of every record, and another window's table or a change submitted
    // elsewhere may have been let go by its owner before this notice came.
    if (std::strcmp(name, "GetKeywordTableAll") == 0) {
        // The reference keeps the record, and with it the rows read below, for the rest of this
        // block.
        const RecordRef<ADODBAccessor> record = m_table.Take(lParam);
        if (!record)
            return 1; // another window's table, or a load replaced since
        if (const std::vector<KeywordRow>* rows = static_cast<GetKeywordTableAll*>(record.Get())->GetRows()) {
            KeywordTree tree(*rows);
            for (int i = 0; i < tree.GetTopCount(); ++i)
                InsertKeywordNode(TVI_ROOT, TVI_FIRST, tree.GetAt(i));
        }
        m_tableLoaded = TRUE;
        if (::IsWindow(m_hWnd)) {
            Relayout();
            Invalidate(FALSE);
        }
        // Runs even when the record has no rows, so a pending selection and notice are settled
        // with an empty tree too.
        FinishRebuild();
        return 1;
    }
    if (std::strcmp(name, "CreateKeywordRecord") == 0 || std::strcmp(name, "UpdateKeywordName") == 0
        || std::strcmp(name, "DeleteKeywordRecord") == 0) {
        // Any keyword change reloads the whole table; the parent is not notified.
        Rebuild(false);
        return 1;
    }
    return 0;
}

LRESULT UITreeCtrlPhotoFolder::OnPhotoIndexChanged(WPARAM wParam, LPARAM)
{
    // wParam names the window that announced the change; the tree skips its own announcements.
    if (reinterpret_cast<HWND>(wParam) == m_hWnd)
        return 1;
    Rebuild(true);
    return 1;
}

// ---- moving keywords

DROPEFFECT UITreeCtrlPhotoFolder::CanDropAt(DWORD keyState, int x, int y)
{
    const DROPEFFECT effect = UITreeCtrl::CanDropAt(keyState, x, y);
    UITreeItem* source = GetDragSourceItem();
    if (effect == DROPEFFECT_NONE || !source)
        return effect;
    int part = UITREE_PART_ON;
    UITreeItem* hit = HitTest(x, y, &part, nullptr);
    if (!hit)
        return effect;
    UITreeItem* parent = nullptr;
    if (part == UITREE_PART_ON) {
        parent = hit;
    } else if (part == UITREE_PART_BELOW) {
        // When the next visible row is the hit item's first child, the gap below it lies inside
        // that item; otherwise it lies among its siblings.
        parent = hit->GetFirstChild() && hit->GetNextVisible() == hit->GetFirstChild() ? hit : hit->GetParent();
    } else {
        // The gap above a row is judged by the row before it. If C, a child of B, stands directly
        // above D, dropping above D means parent B, just as dropping below C does.
        UITreeItem* above = hit->GetPrevVisible();
        parent = above && above != hit->GetParent() ? above->GetParent() : hit->GetParent();
    }
    const int depth = source->GetDepth();
    // An item at depth 1 may only be reordered under its present parent. One at depth 2 may change
    // parents, but not move directly under an item of depth 0.
    const bool refused = (depth == 1 && parent != source->GetParent()) || (depth == 2 && parent && parent->GetDepth() == 0);
    if (!refused)
        return effect;
    // A point outside every row hides the insert mark the base may have shown.
    UITreeCtrl::CanDropAt(keyState, -1, -1);
    return DROPEFFECT_NONE;
}
