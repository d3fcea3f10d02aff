/*
 * Shows the library's keywords as a tree of up to three levels and keeps the chosen keyword across
 * rebuilds. Loading takes two steps: RequestKeywords asks for the table, and OnDbCommandDone
 * builds the items when the record comes back. A rebuild destroys the items, so the choice travels
 * by value in m_reselectId, m_stepAside and m_remembered, and Reselect applies it to the new
 * items. ForgetItems has to come before the new items are added, because it clears the pointers
 * into the old ones. The browser's tree adds moving keywords by drag, dropping folders and images
 * on a keyword, and a context menu.
 */
#include "browser/KeywordBarWnd.h"

#include "appshared/ApplicationStack.h"
#include "browser/CalendarBarWnd.h"
#include "browser/KeywordDrops.h"
#include "env/PathFunctions.h"
#include "env/PrivateMessages.h"
#include "photodb/DbManager.h"
#include "photodb/FolderRecords.h"
#include "photodb/KeywordRecords.h"
#include "photodb/KeywordTree.h"
#include "photodb/RecordRef.h"
#include "render/WrapCoreFinderFolder.h"
#include "resources/browser_dates_ids.h"
#include "resources/browser_ids.h"
#include "resources/resource.h"
#include "uikit/FlatPopupMenu.h"
#include "uikit/FlatPopupMenuManager.h"
#include "uikit/UIImageStrip.h"
#include "uikit/WaitCursor.h"

#include "afxmsg.h"
#include "afxstr.h"
#include "duzo_image.h"
#include "kernel.h"
#include "user_menu.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <utility>

namespace {

constexpr int kKeywordRow = 34;
// The depth of a third-level keyword (a top keyword's is 0).
constexpr int kDeepestLevel = 2;
const int kKeywordStripMap[7] = { 1, 3, 4, 0, 0, 2, 0 };

std::string KeywordBarText(UINT id)
{
    CString text;
    text.LoadString(id);
    return static_cast<LPCSTR>(text);
}

bool SameName(const CString& a, const std::string& b) { return strcasecmp(a.GetString(), b.c_str()) == 0; }

// The child list the item sits in.
TreeWndItem* ParentOf(TreeWndItem* item) { return item ? item->GetParent() : nullptr; }

} // namespace

// ---- the item

KeywordBarItem::KeywordBarItem(const char* name, int keywordId, const std::string& uri) : m_keywordId(keywordId)
{
    // The item's first text holds its URI, which FindByText searches in SelectByUri. The keyword's
    // name goes into the second text.
    SetUri(uri);
    SetText2(CString(name ? name : ""));
    SetRowHeight(kKeywordRow);
}

void KeywordBarItem::SetUri(const std::string& uri)
{
    const CString text(uri.c_str());
    SetText(&text);
}

// Reaches the whole subtree, so keywords under the selected one change to the second image of
// their pair as well, and change back when the selection leaves.
void KeywordBarItem::SetBranch(BOOL on)
{
    m_branch = on;
    if (m_children)
        for (const auto& child : *m_children)
            static_cast<KeywordBarItem*>(child.get())->SetBranch(on);
}

void KeywordBarItem::SetSelected(BOOL selected)
{
    m_selected = selected;
    SetBranch(selected);
}

// The three states are those Draw picks: 0 plain, 1 selected, 2 hot, taken from frames 0, 1 and 5
// of the strip. A strip that is missing or not loaded leaves the kind as it was. Draw passes no
// image for a kind without bits.
void KeywordBarItem::SetKindImages(int kind, UIImageStrip* strip)
{
    if (kind < 0 || kind >= kKinds || !strip || !strip->IsLoaded())
        return;
    const int frames[3] = { 0, 1, 5 };
    for (int state = 0; state < 3; ++state) {
        m_kinds[kind][state].header = strip->GetBitmapInfo()->bmiHeader;
        m_kinds[kind][state].bits = strip->GetFrameBits(frames[state]);
    }
}

// The kinds come in pairs by depth, the second of a pair being for the selected branch. A
// second-level keyword (depth 1) in that branch gets 1 * 2 + 1 = 3. Below the third level there is
// no kind, and -1 makes Draw pass no image.
int KeywordBarItem::IconKind() const
{
    const int depth = GetDepth();
    if (depth > 2)
        return -1;
    return depth * 2 + (m_branch ? 1 : 0);
}

void KeywordBarItem::Draw(CDC* dc, const POINT* offset)
{
    const int state = m_selected ? 1 : m_hot ? 2 : 0;
    const int kind = IconKind();
    const DibRef* image = kind >= 0 ? &m_kinds[kind][state] : nullptr;
    if (image && image->bits)
        DrawItem(dc, offset, reinterpret_cast<const BITMAPINFO*>(&image->header), image->bits);
    else
        DrawItem(dc, offset, nullptr, nullptr);
}

// ---- the tree

BEGIN_MESSAGE_MAP(KeywordBarWnd, LocationBarWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_DB_COMMAND_DONE, OnDbCommandDone)
    ON_MESSAGE(WM_KEYWORD_TREE_EDITED, OnKeywordTreeEdited)
END_MESSAGE_MAP()

KeywordBarWnd::KeywordBarWnd() = default;

KeywordBarWnd::~KeywordBarWnd() = default;

BOOL KeywordBarWnd::Create(const RECT& rect, CWnd* parent, UINT id, BOOL showAll)
{
    // Stored before the window exists, so that AddKeywordItem finds it set when the first rows
    // arrive.
    m_showAll = showAll;
    return CWnd::Create(nullptr, "Keyword Bar Window", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

int KeywordBarWnd::OnCreate(LPCREATESTRUCT create)
{
    if (TreeWndBase::OnCreate(create) == -1)
        return -1;
    // The position of a name here is the index by which AddKeywordItem looks up its strip
    // (kLargeStrip, kAllPhoto and so on), so a reordering must be made in both places.
    static const char* const kStrips[kStripCount] = {
        "ShellTreeCategory_Large_24x24.bmp",    "ShellTreeCategory_Large_WithPhoto_24x24.bmp",
        "ShellTreeCategory_Middle_24x24.bmp",   "ShellTreeCategory_Middle_WithPhoto_24x24.bmp",
        "ShellTreeCategory_Small_24x24.bmp",    "ShellTreeCategory_Small_WithPhoto_24x24.bmp",
        "ShellTreeCategory_All_24x24.bmp",      "ShellTreeCategory_All_WithPhoto_24x24.bmp",
        "ShellTreeCategory_Imported_24x24.bmp", "ShellTreeCategory_Imported_WithPhoto_24x24.bmp",
    };
    for (int i = 0; i < kStripCount; ++i)
        m_strips[i] = AddSkinImage(kStrips[i], kKeywordStripMap);
    // Comes after the strips are loaded, because a table notice makes AddKeywordItem read
    // m_strips.
    StartListening();
    return 0;
}

void KeywordBarWnd::OnDestroy()
{
    LocationBarWnd::OnDestroy();
    if (m_selectionTimer) {
        KillTimer(m_selectionTimer);
        m_selectionTimer = 0;
    }
}

// Only starts the load. The rows arrive later with the "GetKeywordTableAll" notice, and until then
// m_table counts as waiting, which holds back the reselection in OnDbCommandDone.
int KeywordBarWnd::RequestKeywords()
{
    m_table.Request();
    return 1;
}

// Before the items go, notes where the selection should move if its keyword turns out to be
// deleted: first the next sibling, then the parent. With 12 selected, 15 after it and 4 above
// both, m_stepAside becomes from 12, to 15 and 4. Without a selection the earlier note stays, so
// the second call of a reload, made when the rows reach the emptied tree, does not wipe it.
void KeywordBarWnd::ForgetItems()
{
    if (const auto* selected = static_cast<KeywordBarItem*>(GetSelectedItem())) {
        m_stepAside = { selected->GetKeywordId(), {} };
        const TreeWndItem* after = selected->GetNextSibling();
        if (!after && !selected->GetParent()) {
            // A top keyword's siblings are the tree's top list.
            auto at = std::find_if(m_items.begin(), m_items.end(), [&](const auto& top) { return top.get() == selected; });
            if (at != m_items.end() && ++at != m_items.end())
                after = at->get();
        }
        if (after)
            m_stepAside.to.push_back(static_cast<const KeywordBarItem*>(after)->GetKeywordId());
        if (const TreeWndItem* parent = selected->GetParent())
            m_stepAside.to.push_back(static_cast<const KeywordBarItem*>(parent)->GetKeywordId());
    }
    // These point into the items about to be deleted. AddKeywordItem also needs them null to
    // recognise the two special keywords again in the new rows.
    m_allPhotos = nullptr;
    m_imported = nullptr;
    DeleteItems();
}

// Sets no m_reselectId, so once the table is back Reselect works from m_remembered and the note
// ForgetItems has just taken.
void KeywordBarWnd::Reload()
{
    ForgetItems();
    RecalcLayout();
    RequestKeywords();
    Invalidate();
    m_editCount = 0;
}

void KeywordBarWnd::BroadcastChange(HWND sender)
{
    if (ApplicationStack* stack = ApplicationStack::GetInstance())
        stack->Broadcast(WM_PHOTO_INDEX_CHANGED, reinterpret_cast<WPARAM>(sender), 0);
}

// wParam is the command's name and lParam its record. A table of this tree's own rebuilds the
// items; a change of keywords empties the tree and asks for the table again; new photos count as
// an edit. Whatever the name, the reselection follows unless a load is still under way.
LRESULT KeywordBarWnd::OnDbCommandDone(WPARAM wParam, LPARAM lParam)
{
    const char* name = reinterpret_cast<const char*>(wParam);
    if (!name || !lParam)
        return 0;
    // Only this tree's own table record is looked into: every listener hears
    // of every record, and another window's table or a change submitted
    // elsewhere may have been let go by its owner before this notice came.
    bool loaded = false;
    if (std::strcmp(name, "GetKeywordTableAll") == 0) {
        const RecordRef<ADODBAccessor> record = m_table.Take(lParam);
        if (!record)
            return 0; // another tree's table, or a load replaced since
        loaded = true;
        const std::vector<KeywordRow>* rows = static_cast<GetKeywordTableAll*>(record.Get())->GetRows();
        // Without rows the items are left as they are, and m_hasTable tells that there is no
        // table.
        m_hasTable = rows != nullptr;
        if (rows) {
            KeywordTree tree(*rows);
            tree.SortTopLevel();
            ForgetItems();
            AddKeywordItems(nullptr, &tree);
            RecalcLayout();
        }
    } else if (std::strcmp(name, "CreateKeywordRecord") == 0 || std::strcmp(name, "UpdateKeywordName") == 0
               || std::strcmp(name, "DeleteKeywordRecord") == 0
               || std::strcmp(name, "DeleteKeywordListRecordByKeywordID") == 0
               || std::strcmp(name, "UpdateKeywordListUIOrderMulti") == 0) {
        // Keywords changed: load the table again and keep the chosen keyword
        // by its id, which neither a rename nor a move changes and which no
        // keyword of the same name elsewhere in the tree shares.
        const auto* selected = static_cast<KeywordBarItem*>(GetSelectedItem());
        m_reselectId = selected ? selected->GetKeywordId() : kNoKeyword;
        ForgetItems();
        RecalcLayout();
        RequestKeywords();
    } else if (std::strcmp(name, "CreatePhotoRecords") == 0) {
        // This may reload the tree. The check for a waiting table below then returns, and the
        // reselection is done when the new rows come.
        CountEdit();
    }
    if (m_table.IsWaiting())
        return 0; // the reselection waits for the table
    Reselect();
    // The parent's controls that depend on the chosen keyword follow it.
    if (loaded)
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_TREE_REBUILT, 0, 0);
    return 0;
}

// Tries the choices from the most exact to the loosest: the id saved before the reload, then the
// neighbours noted by ForgetItems, then the remembered URI or its nearest ancestor. If 12 was
// deleted and the note says from 12, to 15 and 4, keyword 15 is chosen, or 4 if 15 is gone too.
// The note and the saved id are cleared as they are read, so a later notice cannot apply them a
// second time.
void KeywordBarWnd::Reselect()
{
    const StepAside aside = std::exchange(m_stepAside, StepAside {});
    const auto choose = [&](KeywordBarItem* item) {
        ExpandItem(item, TRUE, TRUE, TRUE);
        // The URI is taken afresh from the item, because a move changes its parent part while the
        // id stays the same.
        m_remembered = item->GetUri().GetString();
        RecalcLayout();
    };
    int wanted = std::exchange(m_reselectId, kNoKeyword);
    if (wanted != kNoKeyword) {
        if (KeywordBarItem* item = FindById(wanted)) {
            choose(item);
            return;
        }
    } else if (m_remembered.rfind("KEY://", 0) == 0) {
        const size_t slash = m_remembered.rfind('/');
        wanted = std::atoi(m_remembered.c_str() + slash + 1);
    }
    // The keyword chosen before is gone: the tree steps aside as when the
    // user deletes it here, rather than to its parent or to nothing.
    if (wanted > 0 && wanted == aside.from && !FindById(wanted) && !m_items.empty())
        for (int id : aside.to)
            if (KeywordBarItem* item = FindById(id)) {
                choose(item);
                return;
            }
    // SelectByUri assigns m_remembered from its argument at the end, so it gets a copy and not the
    // member's own buffer.
    if (!m_remembered.empty())
        SelectByUri(std::string(m_remembered).c_str());
}

// Each keyword is added before its children, which need it as their parent. A node that
// AddKeywordItem turns down takes its whole subtree with it, since its children are not visited.
void KeywordBarWnd::AddKeywordItems(KeywordBarItem* parent, KeywordTree* nodes)
{
    if (!nodes)
        return;
    for (int i = 0; i < nodes->GetTopCount(); ++i) {
        KeywordNode* node = nodes->GetAt(i);
        KeywordBarItem* item = AddKeywordItem(parent, node);
        if (item && node->GetChildren())
            AddKeywordItems(item, node->GetChildren());
    }
}

KeywordBarItem* KeywordBarWnd::AddKeywordItem(KeywordBarItem* parent, KeywordNode* node)
{
    std::string uri;
    if (!node || !node->GetURI(uri))
        return nullptr;
    auto item = std::make_unique<KeywordBarItem>(node->GetName(), node->GetID(), uri);
    bool allPhotos = false;
    bool imported = false;
    // The special keywords have no mark of their own here: they are known by their names, compared
    // without regard to case with the resource texts. Once an item is kept in m_allPhotos or
    // m_imported, a later node of the same name is an ordinary keyword.
    if (!m_allPhotos && strcasecmp(node->GetName(), KeywordBarText(IDS_KEYWORD_ALL_PHOTOS).c_str()) == 0) {
        if (!m_showAll)
            return nullptr;
        allPhotos = true;
    } else if (!m_imported && strcasecmp(node->GetName(), KeywordBarText(IDS_KEYWORD_FOLDERS).c_str()) == 0) {
        imported = true;
    }
    auto strip = [&](int index) { return GetImage(m_strips[index]); };
    if (allPhotos) {
        item->SetKindImages(KeywordBarItem::kLarge, strip(kAllStrip));
        item->SetKindImages(KeywordBarItem::kLargeWithPhoto, strip(kAllPhoto));
    } else if (imported) {
        item->SetKindImages(KeywordBarItem::kLarge, strip(kImportedStrip));
        item->SetKindImages(KeywordBarItem::kLargeWithPhoto, strip(kImportedPhoto));
    } else {
        item->SetKindImages(KeywordBarItem::kLarge, strip(kLargeStrip));
        item->SetKindImages(KeywordBarItem::kLargeWithPhoto, strip(kLargePhoto));
    }
    // An item gets the images of all levels, not just of its present one, because MoveKeyword puts
    // the same item at another depth, where IconKind asks for another pair.
    item->SetKindImages(KeywordBarItem::kMiddle, strip(kMiddleStrip));
    item->SetKindImages(KeywordBarItem::kMiddleWithPhoto, strip(kMiddlePhoto));
    item->SetKindImages(KeywordBarItem::kSmall, strip(kSmallStrip));
    item->SetKindImages(KeywordBarItem::kSmallWithPhoto, strip(kSmallPhoto));
    TakeItemImages(item.get(), nullptr, 0, 0, 0, GetImage(m_expanderImage));
    // The ownership moves into the parent or m_items below, so the plain pointer has to be taken
    // now.
    KeywordBarItem* added = item.get();
    if (parent) {
        if (!parent->AddChild(std::move(item), FALSE))
            return nullptr;
    } else {
        CRect client;
        GetClientRect(&client);
        const int top = m_items.empty() ? 0 : m_items.back()->Rect().bottom;
        item->Place(client.left, client.right, top);
        m_items.push_back(std::move(item));
    }
    // Set only when the item is in the tree. If AddChild had refused it, the item would be
    // destroyed and the pointer would dangle.
    if (allPhotos)
        m_allPhotos = added;
    if (imported)
        m_imported = added;
    return added;
}

// Walks the whole tree with a stack of its own, collapsed branches included. The order of the
// visit does not matter, since an id belongs to one keyword. Null when no item has the id.
KeywordBarItem* KeywordBarWnd::FindById(int keywordId) const
{
    std::vector<TreeWndItem*> stack;
    for (const auto& top : m_items)
        stack.push_back(top.get());
    while (!stack.empty()) {
        TreeWndItem* item = stack.back();
        stack.pop_back();
        if (static_cast<KeywordBarItem*>(item)->GetKeywordId() == keywordId)
            return static_cast<KeywordBarItem*>(item);
        if (const auto* children = item->GetChildren())
            for (const auto& child : *children)
                stack.push_back(child.get());
    }
    return nullptr;
}

// Selects the item of this URI or, failing that, its nearest ancestor in the tree, and answers 1
// for either. A null URI changes nothing. Otherwise m_remembered takes the URI that was asked for,
// even when an ancestor was selected or nothing was found, so a later rebuild looks for the wanted
// keyword again.
int KeywordBarWnd::SelectByUri(const char* uri)
{
    if (!uri)
        return 0;
    std::string text = uri;
    int found = 0;
    while (!found) {
        TreeWndItem* item = nullptr;
        for (const auto& top : m_items)
            if ((item = top->FindByText(text.c_str())) != nullptr)
                break;
        if (item) {
            // Read before ExpandToItem can change the selection. An item that was selected already
            // is not scrolled into view again. For a new one the layout is recalculated first,
            // because expanding its ancestors moves its rectangle.
            const bool wasSelected = item == GetSelectedItem();
            ExpandToItem(item);
            RecalcLayout();
            if (!wasSelected)
                EnsureRectVisible(&item->Rect());
            found = 1;
            break;
        }
        // The nearest ancestor: cut the last id, down to the top keyword.
        const size_t slash = text.rfind('/');
        if (slash == std::string::npos || slash < 6)
            break;
        text.resize(slash);
        if (text.size() <= 6)
            break;
    }
    m_remembered = uri;
    RecalcLayout();
    Invalidate();
    return found;
}

void KeywordBarWnd::CountEdit()
{
    // The first edit after a reload is the reload's own.
    if (++m_editCount >= 2) {
        // Reload sets the count back to 0, so the next edit only brings it to 1 and the one after
        // that reloads again.
        Reload();
        BroadcastChange(m_hWnd);
    }
}

LRESULT KeywordBarWnd::OnKeywordTreeEdited(WPARAM, LPARAM)
{
    CountEdit();
    return 0;
}

// ---- the browser's tree

BEGIN_MESSAGE_MAP(BrowserKeywordTree, KeywordBarWnd)
    ON_WM_CONTEXTMENU()
    ON_WM_RBUTTONUP()
    ON_WM_TIMER()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

BrowserKeywordTree::BrowserKeywordTree()
{
    m_acceptDrops = TRUE;
    m_startDrags = TRUE;
}

// The base class deletes the items, so the pointers kept here are dropped first. An auto-expand
// timer still running then finds no candidate and does nothing.
void BrowserKeywordTree::ForgetItems()
{
    m_expandCandidate = nullptr;
    m_contextItem = nullptr;
    KeywordBarWnd::ForgetItems();
}

void BrowserKeywordTree::OnDestroy()
{
    KillTimer(kAutoExpandTimer);
    KeywordBarWnd::OnDestroy();
}

BOOL BrowserKeywordTree::CanDrag(TreeWndItem* item)
{
    return item && item != m_allPhotos && item != m_imported;
}

DROPEFFECT BrowserKeywordTree::OnDragEnter(COleDataObject* data, DWORD keyState, int x, int y)
{
    // Forgets the candidate of an earlier drag. OnDragOver starts no timer for an item that is
    // still the candidate, so the same keyword would not open by itself in a new drag.
    m_expandCandidate = nullptr;
    if (!m_acceptDrops || !data)
        return DROPEFFECT_NONE;
    if (m_dragFormat && data->IsDataAvailable(m_dragFormat)) {
        TreeWndBase::OnDragEnter(data, keyState, x, y);
        return DROPEFFECT_MOVE;
    }
    return data->IsDataAvailable(CF_HDROP) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

BOOL BrowserKeywordTree::CheckMoveTarget(TreeWndItem* dragged, TreeWndItem* target, int part) const
{
    // Nothing can be dropped on the all-photos keyword, nor just above or below it. The next test
    // refuses the dragged keyword's own descendants, as it cannot hang below itself.
    if (!dragged || !target || target == dragged || target == m_allPhotos)
        return FALSE;
    if (dragged->IsAncestorOf(target))
        return FALSE;
    // No keyword may end below the third level: the trees draw none there, and
    // deleting a keyword takes its children and grandchildren only, so a keyword
    // deeper down would stay behind unseen with its photos' links.
    if (part & TreeWndItem::kPartInside) {
        // Inside the target the keyword lands one level deeper than the target. One with a subtree
        // depth of 1 may go into a top keyword (0 + 1 + 1 = 2) but not into a second-level one (1
        // + 1 + 1 = 3). Its present parent is refused too.
        if (target->GetDepth() + 1 + dragged->GetSubtreeDepth() > kDeepestLevel)
            return FALSE;
        return target != dragged->GetParent();
    }
    // Above or below the target the keyword becomes its sibling at the same depth, so no level is
    // added.
    if (target->GetDepth() + dragged->GetSubtreeDepth() > kDeepestLevel)
        return FALSE;
    if (part & TreeWndItem::kPartAbove) {
        // Just above its own next sibling it would stay where it is; a top
        // keyword's siblings are the tree's top list.
        TreeWndItem* next = dragged->GetNextSibling();
        if (!next && !dragged->GetParent()) {
            auto at = std::find_if(m_items.begin(), m_items.end(), [&](const auto& top) { return top.get() == dragged; });
            if (at != m_items.end() && ++at != m_items.end())
                next = at->get();
        }
        return target != next;
    }
    return TRUE;
}

// Judges a move for OnDragOver and again for OnDrop, so both follow the same rule. The dragged
// keyword comes from this tree's own drag mark and not from the data. Without a mark, or with no
// item under the pointer, CheckMoveTarget refuses and the answer is no move.
DROPEFFECT BrowserKeywordTree::DragTest(COleDataObject*, int x, int y, TreeWndItem** itemOut, int* partsOut)
{
    const POINT content = ToContent(POINT { x, y });
    TreeWndItem* target = ItemAt(content);
    const int parts = target ? target->HitTestParts(content) : 0;
    if (itemOut)
        *itemOut = target;
    if (partsOut)
        *partsOut = parts;
    return ShowMoveFeedback(target, parts, CheckMoveTarget(m_marks[Mark::DragItem], target, parts) != FALSE);
}

DROPEFFECT BrowserKeywordTree::OnDragOver(COleDataObject* data, DWORD keyState, int x, int y)
{
    if (!m_acceptDrops || !data)
        return DROPEFFECT_NONE;
    if (m_dragFormat && data->IsDataAvailable(m_dragFormat)) {
        TreeWndBase::OnDragOver(data, keyState, x, y);
        return DragTest(data, x, y, nullptr, nullptr);
    }
    if (DroppedFilePaths(data).empty())
        return DROPEFFECT_NONE;
    TreeWndItem* item = ItemAt(ToContent(POINT { x, y }));
    // This runs at each mouse movement, so the work is done only when the pointer reaches another
    // item. Setting the timer under the same id replaces a running one, so the delay starts anew
    // for each new candidate.
    if (item != GetHotItem()) {
        SetHotItem(item);
        if (item && item->GetChildren() && !item->GetChildren()->empty() && !item->IsExpanded()
            && item != m_expandCandidate) {
            m_expandCandidate = item;
            SetTimer(kAutoExpandTimer, kAutoExpandDelay, nullptr);
        }
    }
    return item && item != m_allPhotos ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

void BrowserKeywordTree::OnTimer(UINT_PTR id)
{
    if (id != kAutoExpandTimer) {
        KeywordBarWnd::OnTimer(id);
        return;
    }
    // Windows timers repeat until killed, and this one is to fire once. The pointer may have left
    // the item during the delay, so its present position is read, and the branch opens only if it
    // is still over the candidate.
    KillTimer(kAutoExpandTimer);
    CPoint pointer;
    GetCursorPos(&pointer);
    ScreenToClient(&pointer);
    if (m_expandCandidate && ItemAt(ToContent(pointer)) == m_expandCandidate) {
        ExpandItem(m_expandCandidate, FALSE, FALSE, TRUE);
        RecalcLayout();
    }
}

BOOL BrowserKeywordTree::OnDrop(COleDataObject* data, DROPEFFECT, int x, int y)
{
    BOOL result = FALSE;
    if (data && m_dragFormat && data->IsDataAvailable(m_dragFormat)) {
        TreeWndItem* target = nullptr;
        int parts = 0;
        // The drop point is tested afresh, and it also yields the target and the part of it that
        // was hit, which MoveKeyword needs.
        if (DragTest(data, x, y, &target, &parts) == DROPEFFECT_MOVE)
            result = MoveKeyword(static_cast<KeywordBarItem*>(m_marks[Mark::DragItem]),
                                 static_cast<KeywordBarItem*>(target), parts);
    } else if (data) {
        result = DropFiles(DroppedFilePaths(data), POINT { x, y });
    }
    // Runs after a refused drop as well, or the hot item and the insertion line would stay on the
    // screen.
    FinishDrop();
    return result;
}

void BrowserKeywordTree::FinishDrop()
{
    SetHotItem(nullptr);
    HideInsertionLine();
    EndDrag();
    RecalcLayout();
    Invalidate(TRUE);
    SetFocus();
}

// Finds a name that is free under the parent. If "Rome" is taken, the next tries are "Rome (0)",
// "Rome (1)" and so on. Empty when the name is refused for another reason or 10000 tries were not
// enough; DropFiles then passes the folder over.
std::string BrowserKeywordTree::FindFolderKeywordName(const std::string& parentName, const std::string& name)
{
    DbManager* library = DbManager::Instance();
    const std::string exists = KeywordBarText(IDS_KEYWORD_EXISTS);
    std::string candidate = name;
    for (int counter = 0; counter < 10000; ++counter) {
        std::string message;
        if (library->CheckNewKeywordUnderName(parentName.c_str(), candidate.c_str(), message))
            return candidate;
        // The check gives its reason only as text, so a taken name is told from other refusals by
        // comparing with the resource string. Both sides must keep the same wording, or no number
        // would be tried.
        if (message != exists)
            return {};
        char text[512];
        std::snprintf(text, sizeof text, "%s (%d)", name.c_str(), counter);
        candidate = text;
    }
    return {};
}

// Sorts the dropped paths into folders and images. A folder becomes a new keyword under the
// target, given to the photos of that folder; images get the target keyword itself. FALSE means
// that no keyword was under the pointer, while TRUE does not promise that anything changed.
BOOL BrowserKeywordTree::DropFiles(const std::vector<std::string>& paths, POINT client)
{
    auto* target = static_cast<KeywordBarItem*>(ItemAt(ToContent(client)));
    if (!target)
        return FALSE;
    if (target->GetKeywordId() <= 0 || target == m_allPhotos)
        return TRUE;
    std::vector<std::string> folders, images;
    bool skipped = false;
    for (const std::string& path : paths) {
        // Only absolute paths name a file: a relative one depends on where
        // this program happens to stand.
        if (path.empty() || path[0] != '/') {
            skipped = true;
            continue;
        }
        const DWORD attributes = GetFileAttributes(path.c_str());
        // INVALID_FILE_ATTRIBUTES has all its bits set, the directory bit included, so it must be
        // ruled out first, or a missing path would pass for a folder.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            folders.push_back(path);
        else if (attributes != INVALID_FILE_ATTRIBUTES && TImageGenerator::GetImageType(path.c_str(), 0xFFFF, 1) != 0)
            images.push_back(path);
        else
            skipped = true;
    }
    // Copied now because the message boxes below let other messages through. A database notice may
    // rebuild the tree meanwhile and destroy the target, which is not used after this point.
    const std::string targetName = target->GetName().GetString();
    const int targetId = target->GetKeywordId();
    const std::string targetUri = target->GetUri().GetString();
    DbManager* library = DbManager::Instance();
    bool changed = false;
    if (!folders.empty() && DbManager::IsKeywordDepthAllowed(targetUri.c_str())) {
        auto folderName = [&](const std::string& folder) {
            const std::string trimmed = RemoveBackslash(folder.c_str());
            const char* last = GetFileNamePtr(trimmed.c_str());
            return FindFolderKeywordName(targetName, last ? std::string(last) : trimmed);
        };
        std::string question;
        if (folders.size() == 1) {
            question = FormatInserts(IDS_KEYWORD_FOLDER_ONE, folders.front().c_str(), folderName(folders.front()).c_str());
        } else {
            CString text;
            text.Format(KeywordBarText(IDS_KEYWORD_FOLDER_MANY).c_str(), targetName.c_str(), static_cast<int>(folders.size()));
            question = static_cast<LPCSTR>(text);
        }
        if (AfxMessageBox(question.c_str(), MB_ICONINFORMATION | MB_OKCANCEL) == IDOK) {
            for (const std::string& folder : folders) {
                // The name is worked out again for each folder, since a keyword made earlier in
                // this loop may have taken it. With two dropped folders called Rome, the second
                // one gets "Rome (0)".
                const std::string name = folderName(folder);
                if (name.empty())
                    continue;
                RecordRef<ADODBAccessor> registered(new CreateRegisterFolderRecor(nullptr, folder.c_str(), FALSE));
                library->Submit(registered.Get(), nullptr, TRUE);
                const int id = library->CreateKeyword(targetId, name.c_str());
                if (id <= 0) {
                    // The library tells no reason of its own: the check says why.
                    std::string message;
                    library->CheckNewKeyword(targetUri.c_str(), name.c_str(), message);
                    if (!message.empty())
                        AfxMessageBox(message.c_str(), MB_OK);
                    continue;
                }
                if (library->AddKeywordToFolderPhotos(folder.c_str(), id))
                    changed = true;
            }
        }
    }
    if (!images.empty() && AskAndGiveKeyword(images, targetId, targetName.c_str()))
        changed = true;
    if (changed) {
        BroadcastChange(nullptr);
        AfxMessageBox(IDS_KEYWORD_DROP_DONE, MB_OK);
    }
    if (skipped)
        AfxMessageBox(IDS_KEYWORD_DROP_SKIPPED, MB_OK);
    // Posted and not sent: the message may lead to a reload that deletes the items, so it has to
    // wait until OnDrop and FinishDrop are through.
    if (changed)
        PostMessage(WM_KEYWORD_TREE_EDITED, 0, 0);
    return TRUE;
}

BOOL BrowserKeywordTree::MoveKeyword(KeywordBarItem* dragged, KeywordBarItem* target, int part)
{
    if (!CheckMoveTarget(dragged, target, part))
        return FALSE;
    // The item itself survives the move; only its owner changes, from the tree to this pointer and
    // back to the tree. That is why dragged can still be used below.
    std::unique_ptr<TreeWndItem> moving = RemoveItem(dragged);
    if (!moving)
        return FALSE;
    TreeWndItem* newParent = nullptr;
    if (part & TreeWndItem::kPartInside) {
        newParent = target;
        target->AddChild(std::move(moving), TRUE);
    } else {
        newParent = ParentOf(target);
        const bool before = (part & TreeWndItem::kPartAbove) != 0;
        if (newParent) {
            newParent->InsertChild(std::move(moving), target, before);
        } else {
            // Looked up after the removal, which may have shifted the target. With A, B, C and A
            // dropped below B, the list is B, C; B is at 0, the insertion goes to 1 and the result
            // is B, A, C.
            auto at = std::find_if(m_items.begin(), m_items.end(), [&](const auto& top) { return top.get() == target; });
            if (!before && at != m_items.end())
                ++at;
            m_items.insert(at, std::move(moving));
        }
    }
    // Parent id 0 stands for the top level, both in the database change and in the URI.
    const int parentId = newParent ? static_cast<KeywordBarItem*>(newParent)->GetKeywordId() : 0;
    {
        WaitCursor wait;
        DbManager* library = DbManager::Instance();
        RecordRef<ADODBAccessor> parentChange(new UpdateKeywordListParentID(nullptr, dragged->GetKeywordId(), parentId));
        library->Submit(parentChange.Get(), nullptr, TRUE);
        char uri[64];
        std::snprintf(uri, sizeof uri, "KEY://%d/%d", parentId, dragged->GetKeywordId());
        dragged->SetUri(uri);
        // The order is read from the tree itself, with the moved keyword already in its new place,
        // and covers all its siblings there.
        std::vector<int> order;
        if (newParent) {
            for (const auto& child : *newParent->GetChildren())
                order.push_back(static_cast<KeywordBarItem*>(child.get())->GetKeywordId());
        } else {
            for (const auto& top : m_items)
                order.push_back(static_cast<KeywordBarItem*>(top.get())->GetKeywordId());
        }
        // Only this second change is given the library's listener windows, so the notice goes out
        // when the new parent has been submitted too. Its name is among those on which
        // OnDbCommandDone loads the table again.
        RecordRef<ADODBAccessor> orderChange(new UpdateKeywordListUIOrderMulti(&library->GetListenerWindows(), order));
        library->Submit(orderChange.Get(), nullptr, TRUE);
    }
    RecalcLayout();
    ExpandToItem(dragged);
    // Taken after SetUri, so that the reload following the move looks for the keyword at its new
    // location.
    m_remembered = dragged->GetUri().GetString();
    OnItemActivated(0, 0);
    return TRUE;
}

void BrowserKeywordTree::OnRButtonUp(UINT, CPoint point)
{
    // The window layer makes no context-menu message of a right click.
    CPoint screen = point;
    // WM_CONTEXTMENU carries screen coordinates, while the button message gives client ones.
    ClientToScreen(&screen);
    SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_hWnd), MAKELPARAM(screen.x, screen.y));
}

void BrowserKeywordTree::OnContextMenu(CWnd*, CPoint point)
{
    // Windows sends -1, -1 when the menu is asked for from the keyboard. There is no point to find
    // an item by, so no menu opens.
    if (point.x == -1 && point.y == -1)
        return;
    CPoint client = point;
    ScreenToClient(&client);
    auto* item = static_cast<KeywordBarItem*>(ItemAt(ToContent(client)));
    if (!item)
        return;
    m_contextItem = item;
    SetHotItem(item);
    FlatPopupMenu* menu = FlatPopupMenuManager::Instance()->LoadMenu(IDR_KEYWORD_TREE_MENU, 16);
    if (!menu)
        return;
    auto enable = [&](UINT id, bool on) { menu->SetItemFlags(id, on ? 0 : FlatPopupMenu::kDisabled, FALSE); };
    enable(ID_NEW_KEYWORD, true);
    enable(ID_DELETE_KEYWORD, true);
    enable(ID_RENAME_KEYWORD, true);
    // The all-photos keyword allows none of the three commands. The folders keyword can take new
    // keywords but cannot be deleted or renamed. Others lose only the new-keyword command, where
    // their level may have no children.
    if (SameName(item->GetName(), KeywordBarText(IDS_KEYWORD_ALL_PHOTOS))) {
        enable(ID_NEW_KEYWORD, false);
        enable(ID_DELETE_KEYWORD, false);
        enable(ID_RENAME_KEYWORD, false);
    } else if (SameName(item->GetName(), KeywordBarText(IDS_KEYWORD_FOLDERS))) {
        enable(ID_DELETE_KEYWORD, false);
        enable(ID_RENAME_KEYWORD, false);
    } else if (!DbManager::IsKeywordDepthAllowed(item->GetUri().GetString())) {
        enable(ID_NEW_KEYWORD, false);
    }
    // The tree may be rebuilt while the menu is up: the item is known by its location afterwards.
    const std::string uri = item->GetUri().GetString();
    // Track answers 0 when the menu is closed without a choice. Otherwise the keyword is selected
    // before the command goes to the parent, and the command is posted, so this handler finishes
    // before it runs.
    const UINT command = menu->Track(point.x, point.y, m_hWnd, TRUE, FALSE, FALSE, FALSE);
    if (command) {
        SelectByUri(uri.c_str());
        if (CWnd* parent = GetParent())
            parent->PostMessage(WM_COMMAND, command, 0);
    }
    SetHotItem(nullptr);
    m_contextItem = nullptr;
}
