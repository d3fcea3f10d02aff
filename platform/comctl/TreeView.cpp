// "SysTreeView32": a hierarchy of items shown as indented rows with lines,
// expand buttons, images and labels.
//
// Each item knows how many rows it and its shown descendants take (`rows`),
// kept up to date along the ancestor chain, so that scrolling to a row,
// hit-testing and painting walk only the rows on screen and one path down the
// tree, not every item.
#include "comctl/CommonClasses.h"
#include "comctl/ControlSupport.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <strings.h>
#include <unordered_set>
#include <vector>

namespace {

using namespace lum::comctl;

// Keeps a linked tree of heap-allocated items and presents its shown part as equally high rows
// with scrolling, selection and custom drawing. TreeViewProc checks incoming handles against the
// set of live items and passes the work to helpers on the per-window Tree. Changes to structure or
// expansion first correct the row counts with AddRows and then call RowsChanged, which repairs the
// top item, repaints and sets the scroll bars. The parent is asked or told through notifications
// sent in the middle of operations, and its handlers may change the tree, so several steps look
// items up again afterwards.
constexpr int kChildrenAuto = -2; // cChildren not given: the real children decide

// Siblings form a doubly linked list whose two ends the parent holds. rows is 1 plus, for an
// expanded item, the sum of its children's rows; code that changes the links or TVIS_EXPANDED has
// to keep that true. An item's address serves as its HTREEITEM handle, so items must not move in
// memory.
struct Item {
    Item* parent { nullptr };
    Item* first { nullptr };
    Item* last { nullptr };
    Item* prev { nullptr };
    Item* next { nullptr };
    std::string text;
    bool textCallback { false };
    int image { 0 };
    int selectedImage { 0 };
    // Holds the number given by the program, I_CHILDRENCALLBACK (-1) to ask the parent, or
    // kChildrenAuto, whose -2 keeps it apart from the callback value.
    int children { kChildrenAuto };
    UINT state { 0 };
    LPARAM lParam { 0 };
    int integral { 1 };
    int level { -1 };      // 0 for top-level items; the root is -1
    int rows { 1 };        // rows of this item and, when expanded, its descendants
    int textWidth { -1 };  // measured label width, -1 until measured
    bool Expanded() const { return (state & TVIS_EXPANDED) != 0; }
};

// What a scroll bar was last given, so unchanged bars are not set again.
struct BarState {
    // -1 matches no range that SyncScrollBars computes, so the first sync does set the bar.
    int max { -1 };
    int page { -1 };
    int pos { -1 };
    bool operator==(const BarState&) const = default;
};

// The state of one window, referring to items by bare pointers. DeleteSubtree clears top,
// dropHilite and pressItem when their item goes, while Delete deals with selected. The root is
// held by value and is not in items, so Valid refuses it.
struct Tree {
    Item root;
    std::unordered_set<Item*> items; // every live item, to check handles
    Item* selected { nullptr };
    Item* dropHilite { nullptr };
    Item* top { nullptr };   // first row on screen
    int topRow { 0 };        // its row number (valid while topKnown)
    bool topKnown { true };
    int hpos { 0 };          // horizontal scroll in pixels
    int widest { 0 };        // widest row seen, for the horizontal bar
    HIMAGELIST normal { nullptr };
    HIMAGELIST stateList { nullptr };
    HFONT font { nullptr };
    int itemHeight { 0 };    // 0: from the font and images
    int indent { 19 };
    COLORREF back { CLR_INVALID };
    COLORREF textColor { CLR_INVALID };
    COLORREF lineColor { CLR_DEFAULT };
    bool focused { false };
    bool redraw { true };
    bool syncingBars { false };
    BarState vbar;
    BarState hbar;
    // Mouse press waiting to become a click or a drag.
    Item* pressItem { nullptr };
    // The button-down message of the pending press, or 0 for none. pressItem can be null during a
    // press on empty space, so this field alone tells whether a press is pending.
    UINT pressButton { 0 };
    POINT pressPoint {};
    bool pressOnButton { false };

    Tree()
    {
        // An expanded root lets AddRows and Insert treat top-level items like other children, so
        // their rows are counted in root.rows.
        root.state = TVIS_EXPANDED;
        root.rows = 1; // the root's own (hidden) row; TotalRows subtracts it
    }
};

// ---- Structure -------------------------------------------------------------

int TotalRows(const Tree& tree) { return tree.root.rows - 1; }

// Adds `delta` rows to an item and to every ancestor that shows it.
void AddRows(Item* item, int delta)
{
    // The walk stops below the first collapsed ancestor, whose count does not include hidden
    // descendants; if it gets as far as the root, TotalRows changes too. Just the parents' flags
    // are tested, so Expand can flip the item's own flag before calling this.
    for (Item* at = item; at; at = at->parent) {
        at->rows += delta;
        if (!at->parent || !at->parent->Expanded())
            break;
    }
}

// The expansion of the ancestors decides, not that of the item itself. A shown item may still be
// scrolled out of view.
bool IsShown(const Tree& tree, const Item* item)
{
    for (const Item* p = item->parent; p && p != &tree.root; p = p->parent)
        if (!p->Expanded())
            return false;
    return true;
}

// Row number of a shown item: the rows before it under each ancestor.
int RowOf(const Tree& tree, const Item* item)
{
    // With top-level A taking 3 rows and B after it, B's second child is on row 5: 1 for its
    // earlier sibling, 1 for B's own row and 3 for A. The item has to be shown, since under a
    // collapsed parent the number means nothing.
    int row = 0;
    for (const Item* at = item; at && at != &tree.root; at = at->parent) {
        for (const Item* s = at->prev; s; s = s->prev)
            row += s->rows;
        if (at->parent != &tree.root)
            row += 1; // the parent's own row
    }
    return row;
}

// The item on a row (0-based), or null past the end.
Item* ItemAtRow(const Tree& tree, int row)
{
    if (row < 0 || row >= TotalRows(tree))
        return nullptr;
    const Item* parent = &tree.root;
    // Whole subtrees are skipped by their row count, and the search goes down into the child that
    // holds the row. With A taking 3 rows, row 5 becomes 2 after A; B's own row takes 1 and its
    // first child another, which leaves 0 at the second child.
    for (;;) {
        Item* child = parent->first;
        while (child && row >= child->rows) {
            row -= child->rows;
            child = child->next;
        }
        if (!child)
            return nullptr;
        if (row == 0)
            return child;
        row -= 1;
        parent = child;
    }
}

// Follows the display order: the first child of an expanded item, else the next sibling of the
// item or of the nearest ancestor that has one. It gives null after the last row. The start has to
// be a shown item, or the walk passes through hidden ones.
Item* NextShown(const Tree& tree, const Item* item)
{
    if (item->Expanded() && item->first)
        return item->first;
    for (const Item* at = item; at && at != &tree.root; at = at->parent)
        if (at->next)
            return at->next;
    return nullptr;
}

// Finds the bottom row of an item's shown subtree; a collapsed or childless item is its own.
Item* LastShownIn(Item* item)
{
    while (item->Expanded() && item->last)
        item = item->last;
    return item;
}

// The row above is the bottom row of the previous sibling's subtree or, for a first child, the
// parent. The first top-level item gives null, so the hidden root is not handed out.
Item* PrevShown(const Tree& tree, const Item* item)
{
    if (item->prev)
        return LastShownIn(item->prev);
    return item->parent == &tree.root ? nullptr : item->parent;
}

int CountItems(const Tree& tree) { return static_cast<int>(tree.items.size()); }

// For parameters that name a parent, where null and TVI_ROOT mean the hidden root. Other handles
// are looked up by address before they are dereferenced, and one that is not in the live set gives
// null.
Item* Resolve(Tree& tree, HTREEITEM handle)
{
    if (!handle || handle == TVI_ROOT)
        return &tree.root;
    auto* item = reinterpret_cast<Item*>(handle);
    return tree.items.count(item) ? item : nullptr;
}

// For parameters that must name a real item: null and TVI_ROOT give null here, unlike in Resolve.
Item* Valid(Tree& tree, HTREEITEM handle)
{
    auto* item = reinterpret_cast<Item*>(handle);
    return handle && tree.items.count(item) ? item : nullptr;
}

HTREEITEM Handle(const Item* item) { return reinterpret_cast<HTREEITEM>(const_cast<Item*>(item)); }

bool HasChildrenShown(HWND hwnd, Tree& tree, Item* item);

// Mends the neighbours' links, or the parent's first and last when the item stood at an end. The
// parent pointer stays set and the row counts are untouched, so the caller has to run AddRows.
void Unlink(Item* item)
{
    Item* parent = item->parent;
    (item->prev ? item->prev->next : parent->first) = item->next;
    (item->next ? item->next->prev : parent->last) = item->prev;
    item->prev = item->next = nullptr;
}

// A null after puts the item first. item->next has to be read before the last two lines, which
// overwrite the links it comes from. Counting the new row is left to the caller.
void LinkAfter(Item* parent, Item* after, Item* item)
{
    item->parent = parent;
    item->prev = after;
    item->next = after ? after->next : parent->first;
    (item->next ? item->next->prev : parent->last) = item;
    (after ? after->next : parent->first) = item;
}

void SetLevels(Item* item, int level)
{
    item->level = level;
    for (Item* c = item->first; c; c = c->next)
        SetLevels(c, level + 1);
}

// Labels that differ only in case count as equal: SortChildren keeps their order, and TVI_SORT
// puts a new one after them.
int CompareText(const std::string& a, const std::string& b)
{
    return strcasecmp(a.c_str(), b.c_str());
}

// ---- Notifications ---------------------------------------------------------

void FillNotifyItem(const Item* item, TVITEM* out)
{
    if (!item)
        return;
    // The text is not among the fields named, so a handler that wants it has to ask for it. lParam
    // goes along, which lets the parent find its own data even in TVN_DELETEITEM.
    out->mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
    out->hItem = Handle(item);
    out->state = item->state;
    out->stateMask = 0xFFFF;
    out->lParam = item->lParam;
    out->iImage = item->image;
    out->iSelectedImage = item->selectedImage;
    // kChildrenAuto is turned into 1 or 0 here, so the parent does not see the internal value.
    out->cChildren = item->children == kChildrenAuto ? (item->first ? 1 : 0) : item->children;
}

// Sends synchronously and returns the parent's answer; for TVN_ITEMEXPANDING and TVN_SELCHANGING
// the callers read nonzero as a refusal. The handler may change or delete items before this
// returns.
LRESULT NotifyTree(HWND hwnd, UINT code, UINT action, const Item* oldItem, const Item* newItem, POINT pt = {})
{
    NMTREEVIEW nm;
    nm.action = action;
    FillNotifyItem(oldItem, &nm.itemOld);
    FillNotifyItem(newItem, &nm.itemNew);
    nm.ptDrag = pt;
    return SendNotify(hwnd, code, &nm.hdr);
}

// Asks the parent for the callback parts of an item named in `mask`.
void AskDispInfo(HWND hwnd, Item* item, UINT mask, TVITEM* answer, char* buffer, int size)
{
    NMTVDISPINFO info;
    info.item.mask = mask;
    info.item.hItem = Handle(item);
    info.item.state = item->state;
    info.item.lParam = item->lParam;
    info.item.pszText = buffer;
    info.item.cchTextMax = size;
    // The current values go in first, so a part left unanswered comes back as it was. An image
    // then stays I_IMAGECALLBACK, which is negative, and PaintRow draws no icon for it.
    info.item.iImage = item->image;
    info.item.iSelectedImage = item->selectedImage;
    info.item.cChildren = item->children;
    // Emptied beforehand so that an unanswered text reads as an empty label and not as leftover
    // stack contents.
    if (buffer && size > 0)
        buffer[0] = '\0';
    SendNotify(hwnd, TVN_GETDISPINFO, &info.hdr);
    *answer = info.item;
    // TVIF_DI_SETITEM: keep what was answered from now on.
    if (info.item.mask & TVIF_DI_SETITEM) {
        // The parent may have pointed pszText at a string of its own, so the text is taken through
        // the pointer and not from the buffer. With textCallback off, TextOf stops asking.
        if ((mask & TVIF_TEXT) && info.item.pszText) {
            item->text = info.item.pszText;
            item->textCallback = false;
        }
        if (mask & TVIF_IMAGE)
            item->image = info.item.iImage;
        if (mask & TVIF_SELECTEDIMAGE)
            item->selectedImage = info.item.iSelectedImage;
        if (mask & TVIF_CHILDREN)
            item->children = info.item.cChildren;
    }
}

// An answer may lie in the local buffer or in memory of the parent, so it is copied into the
// returned string. A null pointer or a repeated callback marker gives an empty label, and the copy
// ends at 4096 bytes if no terminator comes earlier.
std::string TextOf(HWND hwnd, Item* item)
{
    if (!item->textCallback)
        return item->text;
    char buffer[260];
    TVITEM answer;
    AskDispInfo(hwnd, item, TVIF_TEXT, &answer, buffer, sizeof buffer);
    if (!answer.pszText || answer.pszText == LPSTR_TEXTCALLBACK)
        return {};
    return std::string(answer.pszText, strnlen(answer.pszText, 4096));
}

// Asks the parent just for the one image needed, and only when it is marked as a callback.
int ImageOf(HWND hwnd, Item* item, bool selected)
{
    int index = selected ? item->selectedImage : item->image;
    if (index != I_IMAGECALLBACK)
        return index;
    TVITEM answer;
    AskDispInfo(hwnd, item, selected ? TVIF_SELECTEDIMAGE : TVIF_IMAGE, &answer, nullptr, 0);
    return selected ? answer.iSelectedImage : answer.iImage;
}

// Decides both on the expand button and on whether an expansion may start. A positive number
// without real children answers true, which gives the parent the chance to insert them while it
// handles TVN_ITEMEXPANDING. Real children count even if the given number is 0.
bool HasChildrenShown(HWND hwnd, Tree&, Item* item)
{
    if (item->children == kChildrenAuto)
        return item->first != nullptr;
    if (item->children == I_CHILDRENCALLBACK) {
        TVITEM answer;
        AskDispInfo(hwnd, item, TVIF_CHILDREN, &answer, nullptr, 0);
        return answer.cChildren != 0;
    }
    return item->children != 0 || item->first != nullptr;
}

// ---- Geometry --------------------------------------------------------------

LONG Style(HWND hwnd) { return GetWindowLong(hwnd, GWL_STYLE); }

// A height set by message wins. Otherwise the tallest of font and images decides: a 13-pixel font
// gives 16, a 16-pixel icon raises that to 17, and without TVS_NONEVENHEIGHT it is rounded up to
// 18. It is worked out afresh at each call, so the painting loop keeps it in a local.
int ItemHeight(HWND hwnd, Tree& tree)
{
    if (tree.itemHeight > 0)
        return tree.itemHeight;
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, ControlFont(tree.font));
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    int height = tm.tmHeight + 3;
    int cx = 0, cy = 0;
    if (tree.normal && ImageList_GetIconSize(tree.normal, &cx, &cy))
        height = std::max(height, cy + 1);
    if (tree.stateList && ImageList_GetIconSize(tree.stateList, &cx, &cy))
        height = std::max(height, cy + 1);
    if (!(Style(hwnd) & TVS_NONEVENHEIGHT))
        height += height & 1;
    return height;
}

// Counts whole rows: 100 pixels at 18 a row give 5, without the partly visible sixth. The result
// can be 0 in a small window, which is why paging code takes at least 1.
int VisibleRows(HWND hwnd, Tree& tree)
{
    RECT client;
    GetClientRect(hwnd, &client);
    return std::max(0, static_cast<int>(client.bottom) / std::max(1, ItemHeight(hwnd, tree)));
}

// Finding the row takes a walk over siblings and ancestors, so it is stored until RowsChanged
// clears topKnown. With no top item the row is 0.
int TopRow(Tree& tree)
{
    if (!tree.top)
        return 0;
    if (!tree.topKnown) {
        tree.topRow = RowOf(tree, tree.top);
        tree.topKnown = true;
    }
    return tree.topRow;
}

// Pixel columns of one item's row, left to right.
struct RowLayout {
    int buttonLeft { 0 };  // the indent cell holding the button and the item's line
    int stateLeft { 0 };
    int imageLeft { 0 };
    int textLeft { 0 };
    int textRight { 0 };
};

// Top-level items get an indent cell just when TVS_LINESATROOT comes together with lines or
// buttons. Layout, painting and hit-testing share this test so that their columns agree.
bool IndentsRoot(HWND hwnd)
{
    LONG style = Style(hwnd);
    return (style & TVS_LINESATROOT) && (style & (TVS_HASLINES | TVS_HASBUTTONS));
}

// The index sits in bits 12 to 15, so a state of 0x2000 gives 2. Index 0 means no state image,
// hence the tests for more than 0 in Layout and PaintRow.
int StateIndex(const Item* item) { return static_cast<int>((item->state & TVIS_STATEIMAGEMASK) >> 12); }

// The label's width; `dc` (with the font selected) saves opening one while painting.
int TextWidth(HWND hwnd, Tree& tree, Item* item, HDC dc = nullptr)
{
    // A parent can answer differently each time, so callback labels are measured again at every
    // call and the stored width is used just for the item's own text.
    if (item->textWidth >= 0 && !item->textCallback)
        return item->textWidth;
    std::string text = TextOf(hwnd, item);
    // Only a DC opened here gets the font selected and is released again; one passed in stays as
    // the caller set it up.
    HDC own = dc ? nullptr : GetDC(hwnd);
    HGDIOBJ old = own ? SelectObject(own, ControlFont(tree.font)) : nullptr;
    SIZE size {};
    GetTextExtentPoint32(dc ? dc : own, text.c_str(), static_cast<int>(text.size()), &size);
    if (own) {
        SelectObject(own, old);
        ReleaseDC(hwnd, own);
    }
    item->textWidth = size.cx;
    return size.cx;
}

// Columns come from the level, less the horizontal scroll. At level 1 with root lines and an
// indent of 19, x is 38 and the button cell starts at 19; scrolled by 10 they are 28 and 9. Images
// then push the text to the right. Columns can be negative, as for a top-level item without root
// lines, whose cell starts at -19.
RowLayout Layout(HWND hwnd, Tree& tree, Item* item, HDC dc = nullptr)
{
    RowLayout l;
    int units = item->level + (IndentsRoot(hwnd) ? 1 : 0);
    int x = units * tree.indent - tree.hpos;
    l.buttonLeft = x - tree.indent;
    l.stateLeft = x;
    int cx = 0, cy = 0;
    if (tree.stateList && StateIndex(item) > 0 && ImageList_GetIconSize(tree.stateList, &cx, &cy))
        x += cx;
    l.imageLeft = x;
    if (tree.normal && ImageList_GetIconSize(tree.normal, &cx, &cy))
        x += cx + 3;
    l.textLeft = x;
    // The 4 extra pixels leave room around the text, which PaintRow starts 2 pixels inside the
    // label.
    l.textRight = x + TextWidth(hwnd, tree, item, dc) + 4;
    return l;
}

// ---- Scrolling -------------------------------------------------------------

void SyncScrollBars(HWND hwnd, Tree& tree)
{
    // Showing or hiding a bar sends WM_SIZE, whose handler leads back here through RowsChanged;
    // the syncingBars test ends that loop.
    LONG style = Style(hwnd);
    if ((style & TVS_NOSCROLL) || tree.syncingBars)
        return;
    RECT client;
    GetClientRect(hwnd, &client);
    // The range counts from 0, so 30 rows give a max of 29.
    BarState v { std::max(0, TotalRows(tree) - 1), VisibleRows(hwnd, tree), TopRow(tree) };
    BarState h { std::max(0, tree.widest - 1), static_cast<int>(client.right), tree.hpos };
    // Without a horizontal bar its old values are kept, so that a growing widest does not pass for
    // a change.
    if (style & TVS_NOHSCROLL)
        h = tree.hbar;
    if (v == tree.vbar && h == tree.hbar)
        return;
    tree.syncingBars = true; // a bar that appears or goes changes the client size
    tree.vbar = v;
    tree.hbar = h;
    SetBar(hwnd, SB_VERT, v.max, v.page, v.pos, tree.redraw);
    if (!(style & TVS_NOHSCROLL))
        SetBar(hwnd, SB_HORZ, h.max, h.page, h.pos, tree.redraw);
    tree.syncingBars = false;
}

// Nothing is invalidated while WM_SETREDRAW is off; switching it on again runs RowsChanged, which
// repaints the whole window.
void Invalidate(HWND hwnd, Tree& tree)
{
    if (tree.redraw)
        InvalidateRect(hwnd, nullptr, TRUE);
}

// Scrolls so that `row` is the first row, kept within the rows there are.
void ScrollToRow(HWND hwnd, Tree& tree, int row)
{
    // With 30 rows and 10 of them visible the last possible first row is 20, so a request for row
    // 30 ends there. When all rows fit, the result is row 0.
    int total = TotalRows(tree);
    int page = VisibleRows(hwnd, tree);
    row = std::clamp(row, 0, std::max(0, total - std::max(1, page)));
    Item* item = ItemAtRow(tree, row);
    // topKnown is part of the test because the stored row number may be out of date after rows
    // came or went.
    if (item == tree.top && tree.topKnown && tree.topRow == row)
        return;
    tree.top = item;
    tree.topRow = item ? row : 0;
    tree.topKnown = true;
    Invalidate(hwnd, tree);
    SyncScrollBars(hwnd, tree);
}

// The limit lets the widest row seen end at the right edge. widest grows as rows are painted, so
// the reach can grow while the user scrolls down.
void ScrollHorizontally(HWND hwnd, Tree& tree, int pos)
{
    RECT client;
    GetClientRect(hwnd, &client);
    pos = std::clamp(pos, 0, std::max(0, tree.widest - static_cast<int>(client.right)));
    if (pos == tree.hpos)
        return;
    tree.hpos = pos;
    Invalidate(hwnd, tree);
    SyncScrollBars(hwnd, tree);
}

// After the rows changed: keep the top item valid and the view filled.
void RowsChanged(HWND hwnd, Tree& tree)
{
    // Rows may have come or gone above the top item, so its number is counted afresh below.
    tree.topKnown = false;
    if (tree.top && !IsShown(tree, tree.top)) {
        // On the way up the last collapsed ancestor met is the outermost one, and that one is
        // shown because everything above it is expanded.
        Item* shown = tree.top;
        for (Item* p = tree.top->parent; p && p != &tree.root; p = p->parent)
            if (!p->Expanded())
                shown = p;
        tree.top = shown;
    }
    if (!tree.top)
        tree.top = tree.root.first;
    int row = TopRow(tree);
    int page = VisibleRows(hwnd, tree);
    int total = TotalRows(tree);
    // When too few rows remain below, the view moves up to stay filled: with 30 rows, 10 visible
    // and row 25 on top, row 20 becomes the first. ScrollToRow raises a negative target to 0.
    if (row > 0 && row + page > total)
        ScrollToRow(hwnd, tree, total - page);
    Invalidate(hwnd, tree);
    SyncScrollBars(hwnd, tree);
}

void EnsureShownRow(HWND hwnd, Tree& tree, Item* item)
{
    // Scrolls by the least that brings the row in: one above becomes the first row, one below
    // becomes the last. With rows 5 to 14 on screen, row 20 makes row 11 the first.
    int row = RowOf(tree, item);
    int top = TopRow(tree);
    int page = std::max(1, VisibleRows(hwnd, tree));
    if (row < top)
        ScrollToRow(hwnd, tree, row);
    else if (row >= top + page)
        ScrollToRow(hwnd, tree, row - page + 1);
}

// ---- Expansion and selection -----------------------------------------------

bool Select(HWND hwnd, Tree& tree, Item* item, UINT action);

// Expands, collapses or toggles; `fromUser` always notifies, a message only until the item was expanded once.
bool Expand(HWND hwnd, Tree& tree, Item* item, UINT code, bool fromUser)
{
    if (!item || item == &tree.root)
        return false;
    // The low two bits hold the action; TVE_COLLAPSERESET is a flag above them.
    UINT op = code & 3;
    if (op == TVE_TOGGLE)
        op = item->Expanded() ? TVE_COLLAPSE : TVE_EXPAND;
    bool expanding = op == TVE_EXPAND;
    if (op != TVE_EXPAND && op != TVE_COLLAPSE)
        return false;
    // An item already in the wanted state is a success for a message and no action for the user.
    // With TVE_COLLAPSERESET the work goes on even for a collapsed item, since its children still
    // have to be removed.
    if (expanding == item->Expanded() && !(code & TVE_COLLAPSERESET))
        return !fromUser;
    if (expanding && !HasChildrenShown(hwnd, tree, item))
        return false;
    bool notify = fromUser || !(item->state & TVIS_EXPANDEDONCE);
    if (notify && NotifyTree(hwnd, TVN_ITEMEXPANDING, op, nullptr, item))
        return false; // the parent said no
    if (!tree.items.count(item))
        return false; // deleted by the notification
    if (expanding) {
        // Tested again because the handler may have expanded the item itself. The children are
        // summed after the notification so that those inserted by the handler are included; Insert
        // added no rows for them while the item was collapsed, so they are not counted twice.
        if (!item->Expanded()) {
            int add = 0;
            for (Item* c = item->first; c; c = c->next)
                add += c->rows;
            item->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
            AddRows(item, add);
        }
    } else {
        if (item->Expanded()) {
            // All rows but the item's own belong to its descendants, so the item goes back to 1.
            int remove = item->rows - 1;
            item->state &= ~TVIS_EXPANDED;
            AddRows(item, -remove);
        }
        if (code & TVE_COLLAPSERESET) {
            // Deleting through the message gives these children the same selection handling and
            // notifications as other deletions. With TVIS_EXPANDEDONCE cleared below, the next
            // expansion by message notifies the parent again, and it can fill the item anew.
            while (item->first) {
                SendMessage(hwnd, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(Handle(item->first)));
            }
            item->state &= ~TVIS_EXPANDEDONCE;
        }
        // A selection inside the collapsed part moves to the collapsed item.
        if (tree.selected && tree.selected != item) {
            for (Item* p = tree.selected->parent; p && p != &tree.root; p = p->parent)
                if (p == item) {
                    Select(hwnd, tree, item, TVC_UNKNOWN);
                    break;
                }
        }
    }
    RowsChanged(hwnd, tree);
    if (notify)
        NotifyTree(hwnd, TVN_ITEMEXPANDED, op, nullptr, item);
    return true;
}

void ExpandAncestors(HWND hwnd, Tree& tree, Item* item)
{
    // The chain is collected upwards and then expanded from the outermost item down. The parent
    // can refuse an expansion, so the item may still be hidden afterwards.
    std::vector<Item*> chain;
    for (Item* p = item->parent; p && p != &tree.root; p = p->parent)
        chain.push_back(p);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (!(*it)->Expanded())
            Expand(hwnd, tree, *it, TVE_EXPAND, false);
}

// Moves the caret in a fixed order: TVN_SELCHANGING, the state bits, TVN_SELCHANGED, then
// expanding and scrolling to the item. A nonzero answer to the first leaves everything as it was
// and returns false. Selecting the current item returns true without notifications, and a null
// item clears the selection.
bool Select(HWND hwnd, Tree& tree, Item* item, UINT action)
{
    if (item == tree.selected)
        return true;
    if (NotifyTree(hwnd, TVN_SELCHANGING, action, tree.selected, item))
        return false;
    Item* old = tree.selected;
    // The handler may have deleted the old or the new item, so both are looked up in the live set
    // before they are touched.
    if (old && tree.items.count(old))
        old->state &= ~TVIS_SELECTED;
    if (item && !tree.items.count(item))
        item = nullptr;
    tree.selected = item;
    if (item)
        item->state |= TVIS_SELECTED;
    NotifyTree(hwnd, TVN_SELCHANGED, action, old && tree.items.count(old) ? old : nullptr, item);
    // TVN_SELCHANGED can delete the new item as well, hence another look-up.
    if (item && tree.items.count(item)) {
        ExpandAncestors(hwnd, tree, item);
        EnsureShownRow(hwnd, tree, item);
    }
    Invalidate(hwnd, tree);
    return true;
}

// ---- Insertion and deletion ------------------------------------------------

void ApplyItem(Tree& tree, Item* item, const TVITEMEX& in, bool inserting);

Item* Insert(HWND hwnd, Tree& tree, const TVINSERTSTRUCT& ins)
{
    // A null hParent or TVI_ROOT inserts at the top level. An unknown handle gives null before
    // anything is allocated.
    Item* parent = Resolve(tree, ins.hParent);
    if (!parent)
        return nullptr;
    auto* item = new Item;
    item->level = parent->level + 1;
    ApplyItem(tree, item, ins.itemex, true);
    item->state &= ~(TVIS_EXPANDED | TVIS_SELECTED); // set only through expansion and selection
    HTREEITEM after = ins.hInsertAfter;
    Item* prev = nullptr;
    if (after == TVI_FIRST) {
        prev = nullptr;
    } else if (after == TVI_SORT) {
        // After the last sibling whose text does not sort after the new one.
        std::string text = item->textCallback ? std::string() : item->text;
        // Relies on the siblings being in order already, as the walk ends at the first one that
        // sorts after the new text. Callback labels count as empty here; the parent is not asked.
        for (Item* s = parent->first; s && CompareText(s->textCallback ? std::string() : s->text, text) <= 0; s = s->next)
            prev = s;
    } else {
        Item* given = Valid(tree, after);
        prev = (given && given->parent == parent) ? given : parent->last; // TVI_LAST and strangers append
    }
    LinkAfter(parent, prev, item);
    tree.items.insert(item);
    // Under a collapsed parent the row is not counted yet; Expand adds it later from the child's
    // own rows.
    if (parent->Expanded())
        AddRows(parent, 1);
    RowsChanged(hwnd, tree);
    return item;
}

// Children go first, so the parent hears of the deepest items before their ancestors, and an item
// is still linked while its own TVN_DELETEITEM runs. With its children gone its rows value is 1,
// which is what comes off an expanded parent.
void DeleteSubtree(HWND hwnd, Tree& tree, Item* item)
{
    while (item->first)
        DeleteSubtree(hwnd, tree, item->first);
    NotifyTree(hwnd, TVN_DELETEITEM, 0, item, nullptr);
    if (item->parent) {
        Item* parent = item->parent;
        if (parent->Expanded())
            AddRows(parent, -item->rows);
        Unlink(item);
    }
    // Pointers to the item are cleared before it is freed. The selection is not among them because
    // Delete has settled it before the first item goes.
    if (tree.top == item)
        tree.top = nullptr;
    if (tree.dropHilite == item)
        tree.dropHilite = nullptr;
    if (tree.pressItem == item)
        tree.pressItem = nullptr;
    tree.items.erase(item);
    delete item;
}

bool Delete(HWND hwnd, Tree& tree, HTREEITEM handle)
{
    bool all = !handle || handle == TVI_ROOT;
    Item* item = all ? &tree.root : Valid(tree, handle);
    if (!item)
        return false;
    // A selection that goes with the deleted items moves to a neighbour first (not when all go).
    if (tree.selected && !all) {
        bool inside = false;
        // Climbing from the selected item shows whether it lies in the subtree to be deleted.
        for (Item* p = tree.selected; p && p != &tree.root; p = p->parent)
            inside |= p == item;
        if (inside) {
            // The next sibling is preferred, then the previous one, then the parent. A lone
            // top-level item leaves null, which clears the selection.
            Item* next = item->next ? item->next : item->prev ? item->prev : (item->parent != &tree.root ? item->parent : nullptr);
            // A refusal cannot keep the selection on an item that is about to be freed, so it is
            // dropped without TVN_SELCHANGED.
            if (!Select(hwnd, tree, next, TVC_UNKNOWN)) {
                tree.selected->state &= ~TVIS_SELECTED;
                tree.selected = nullptr;
            }
        }
    }
    if (all) {
        // Cleared before the items are freed, so that a TVN_DELETEITEM handler asking for the
        // caret gets none.
        tree.selected = nullptr;
        while (tree.root.first)
            DeleteSubtree(hwnd, tree, tree.root.first);
        // Painting only ever raises widest, so it starts over once no rows are left, and the
        // scroll offset with it.
        tree.hpos = 0;
        tree.widest = 0;
    } else {
        // Read now because the next call frees the item.
        Item* parent = item->parent;
        DeleteSubtree(hwnd, tree, item);
        // A parent whose last child went and which had no explicit children count stops showing as expanded.
        if (parent != &tree.root && !parent->first && parent->children == kChildrenAuto && parent->Expanded())
            parent->state &= ~TVIS_EXPANDED;
    }
    if (!tree.top || !tree.items.count(tree.top))
        tree.top = nullptr;
    RowsChanged(hwnd, tree);
    return true;
}

// Takes over just the fields named in the mask. It can flip TVIS_EXPANDED and TVIS_SELECTED
// without correcting row counts or the caret: Insert clears both bits afterwards, and SetItem does
// the correcting for existing items.
void ApplyItem(Tree& tree, Item* item, const TVITEMEX& in, bool inserting)
{
    if (in.mask & TVIF_TEXT) {
        item->textCallback = in.pszText == LPSTR_TEXTCALLBACK;
        item->text = (!item->textCallback && in.pszText) ? in.pszText : "";
        item->textWidth = -1;
    }
    if (in.mask & TVIF_IMAGE)
        item->image = in.iImage;
    if (in.mask & TVIF_SELECTEDIMAGE)
        item->selectedImage = in.iSelectedImage;
    if (in.mask & TVIF_PARAM)
        item->lParam = in.lParam;
    if (in.mask & TVIF_CHILDREN)
        item->children = in.cChildren;
    if (in.mask & TVIF_INTEGRAL)
        item->integral = std::max(1, in.iIntegral);
    if (in.mask & TVIF_STATE) {
        // On insertion a stateMask of 0 stands for all 16 bits, so a state given without a mask
        // still applies. For an existing item 0 changes nothing.
        UINT mask = inserting ? (in.stateMask ? in.stateMask : 0xFFFF) : in.stateMask;
        item->state = (item->state & ~mask) | (in.state & mask);
    }
    (void)tree;
}

// ---- Painting --------------------------------------------------------------

COLORREF BackColor(const Tree& tree) { return tree.back == CLR_INVALID ? SysColor(COLOR_WINDOW) : tree.back; }
// CLR_INVALID stands for the system colour, which is looked up at each call instead of being
// stored.
COLORREF TextColor(const Tree& tree)
{
    return tree.textColor == CLR_INVALID ? SysColor(COLOR_WINDOWTEXT) : tree.textColor;
}

void DottedVertical(HDC dc, int x, int y1, int y2, COLORREF color)
{
    // Starts where y has the same parity as x, so dots fall on pixels whose coordinates add up to
    // an even number, and pieces drawn by neighbouring rows join without a break. At x 5 from y 10
    // the first dot is at 11.
    for (int y = y1 + ((y1 ^ x) & 1); y < y2; y += 2)
        SetPixelV(dc, x, y, color);
}

void DottedHorizontal(HDC dc, int x1, int x2, int y, COLORREF color)
{
    // Uses the same even-sum grid as DottedVertical, so the two meet cleanly at corners.
    for (int x = x1 + ((x1 ^ y) & 1); x < x2; x += 2)
        SetPixelV(dc, x, y, color);
}

void PaintRow(HWND hwnd, Tree& tree, HDC dc, Item* item, const RECT& row, DWORD customWants)
{
    LONG style = Style(hwnd);
    RowLayout l = Layout(hwnd, tree, item, dc);
    // Layout has already taken the scroll offset off, so it is added back to get the width of the
    // content. Paint syncs the scroll bars afterwards to make use of it.
    tree.widest = std::max(tree.widest, l.textRight + tree.hpos);
    int mid = (row.top + row.bottom) / 2;
    COLORREF lineColor = tree.lineColor == CLR_DEFAULT ? SysColor(COLOR_GRAYTEXT) : tree.lineColor;
    // Without the focus the selection shows just with TVS_SHOWSELALWAYS, and then on the
    // button-face colour instead of the highlight colour.
    bool selected = item == tree.selected && (tree.focused || (style & TVS_SHOWSELALWAYS));
    bool hilite = selected || item == tree.dropHilite;
    bool hot = false;

    NMTVCUSTOMDRAW cd;
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = row;
    cd.nmcd.dwItemSpec = reinterpret_cast<DWORD_PTR>(item);
    cd.nmcd.lItemlParam = item->lParam;
    cd.nmcd.uItemState = (item == tree.selected ? CDIS_SELECTED : 0) | (item == tree.selected && tree.focused ? CDIS_FOCUS : 0)
        | (hot ? CDIS_HOT : 0);
    cd.iLevel = item->level;
    // Both colours are set before the item notification and read from cd after it, so the parent
    // can change them for this row.
    cd.clrText = hilite && (tree.focused || item == tree.dropHilite) ? SysColor(COLOR_HIGHLIGHTTEXT) : TextColor(tree);
    cd.clrTextBk = hilite ? (tree.focused || item == tree.dropHilite ? SysColor(COLOR_HIGHLIGHT) : SysColor(COLOR_BTNFACE))
                          : BackColor(tree);
    LRESULT itemWants = CDRF_DODEFAULT;
    if (customWants & CDRF_NOTIFYITEMDRAW) {
        cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
        itemWants = SendNotify(hwnd, NM_CUSTOMDRAW, &cd.nmcd.hdr);
        if (itemWants & CDRF_SKIPDEFAULT)
            return;
    }

    if (style & TVS_HASLINES) {
        // The item's own line: from its parent's line to the label, and on down to the next sibling.
        int cx = l.buttonLeft + tree.indent / 2;
        if (item->level > 0 || IndentsRoot(hwnd)) {
            DottedHorizontal(dc, cx, l.stateLeft - 1, mid, lineColor);
            // The first top-level item has nothing above it, so its line begins at the middle of
            // the row. The line of a last sibling ends there.
            int topY = (item->prev || item->parent != &tree.root) ? row.top : mid;
            DottedVertical(dc, cx, topY, item->next ? row.bottom : mid + 1, lineColor);
        }
        // Lines of the ancestors that continue below this row.
        int x = cx;
        for (Item* p = item->parent; p && p != &tree.root; p = p->parent) {
            // Each ancestor's line lies one indent further left, and it runs through this row when
            // that ancestor has a later sibling to reach.
            x -= tree.indent;
            if (p->next && (p->level > 0 || IndentsRoot(hwnd)))
                DottedVertical(dc, x, row.top, row.bottom, lineColor);
        }
    }
    if ((style & TVS_HASBUTTONS) && (item->level > 0 || IndentsRoot(hwnd)) && HasChildrenShown(hwnd, tree, item)) {
        int cx = l.buttonLeft + tree.indent / 2;
        // The box is 9 by 9 around the line's centre and is drawn after the lines so that it
        // covers them. The level stroke is there in both states; the upright one turns it into a
        // plus while the item is collapsed.
        RECT box { cx - 4, mid - 4, cx + 5, mid + 5 };
        FillSolid(dc, box, BackColor(tree));
        FrameSolid(dc, box, SysColor(COLOR_GRAYTEXT));
        DrawLine(dc, cx - 2, mid, cx + 3, mid, TextColor(tree));
        if (!item->Expanded())
            DrawLine(dc, cx, mid - 2, cx, mid + 3, TextColor(tree));
    }
    int cx = 0, cy = 0;
    if (tree.stateList && StateIndex(item) > 0 && ImageList_GetIconSize(tree.stateList, &cx, &cy))
        ImageList_Draw(tree.stateList, StateIndex(item), dc, l.stateLeft, mid - cy / 2, ILD_NORMAL);
    if (tree.normal && ImageList_GetIconSize(tree.normal, &cx, &cy)) {
        int index = ImageOf(hwnd, item, item == tree.selected);
        // The overlay index has the same bit positions in the item state as in the ImageList_Draw
        // flags, so it is passed on without a shift.
        UINT overlay = item->state & TVIS_OVERLAYMASK;
        UINT drawStyle = ILD_TRANSPARENT | overlay | (hilite && tree.focused ? ILD_SELECTED : 0)
            | ((item->state & TVIS_CUT) ? ILD_SELECTED : 0);
        if (index >= 0)
            ImageList_Draw(tree.normal, index, dc, l.imageLeft, mid - cy / 2, drawStyle);
    }
    std::string text = TextOf(hwnd, item);
    RECT label { l.textLeft, row.top, l.textRight, row.bottom };
    // The bar is extended to the right edge but still begins at the label. Together with
    // TVS_HASLINES the full-row style does not change what is painted.
    if ((style & TVS_FULLROWSELECT) && !(style & TVS_HASLINES))
        label.right = std::max<LONG>(label.right, row.right);
    if (hilite)
        FillSolid(dc, label, cd.clrTextBk);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, cd.clrText);
    RECT textRect = label;
    textRect.left += 2;
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (item == tree.selected && tree.focused)
        DrawFocusRect(dc, &label);
    if (itemWants & CDRF_NOTIFYPOSTPAINT) {
        cd.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
        SendNotify(hwnd, NM_CUSTOMDRAW, &cd.nmcd.hdr);
    }
}

void Paint(HWND hwnd, Tree& tree)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    NMTVCUSTOMDRAW cd;
    cd.nmcd.dwDrawStage = CDDS_PREPAINT;
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = client;
    LRESULT wants = SendNotify(hwnd, NM_CUSTOMDRAW, &cd.nmcd.hdr);
    if (!(wants & CDRF_SKIPDEFAULT)) {
        // WM_ERASEBKGND erases nothing, so the area to be updated gets its background here.
        FillSolid(dc, ps.rcPaint, BackColor(tree));
        HGDIOBJ oldFont = SelectObject(dc, ControlFont(tree.font));
        int height = ItemHeight(hwnd, tree);
        int y = 0;
        // Goes down from the top item while rows begin inside the client. Rows outside the update
        // rectangle are not painted but are still stepped over, to keep y right.
        for (Item* item = tree.top; item && y < client.bottom; item = NextShown(tree, item)) {
            RECT row { 0, y, client.right, y + height };
            if (row.bottom > ps.rcPaint.top && row.top < ps.rcPaint.bottom)
                PaintRow(hwnd, tree, dc, item, row, static_cast<DWORD>(wants));
            y += height;
        }
        SelectObject(dc, oldFont);
        if (wants & CDRF_NOTIFYPOSTPAINT) {
            cd.nmcd.dwDrawStage = CDDS_POSTPAINT;
            SendNotify(hwnd, NM_CUSTOMDRAW, &cd.nmcd.hdr);
        }
    }
    EndPaint(hwnd, &ps);
    // Rows painted may have widened the content.
    SyncScrollBars(hwnd, tree);
}

// ---- Hit testing -----------------------------------------------------------

Item* HitTest(HWND hwnd, Tree& tree, POINT pt, UINT* flags)
{
    RECT client;
    GetClientRect(hwnd, &client);
    *flags = 0;
    if (pt.x < 0)
        *flags |= TVHT_TOLEFT;
    else if (pt.x >= client.right)
        *flags |= TVHT_TORIGHT;
    if (pt.y < 0)
        *flags |= TVHT_ABOVE;
    else if (pt.y >= client.bottom)
        *flags |= TVHT_BELOW;
    // A point outside can carry two flags, such as TVHT_ABOVE with TVHT_TOLEFT; a point inside
    // gets exactly one.
    if (*flags)
        return nullptr;
    // Walk down from the top row: as many steps as rows on screen, whatever the item count.
    int height = ItemHeight(hwnd, tree);
    Item* item = tree.top;
    // At 18 pixels a row, y 40 gives 2 steps and so the third row on screen.
    for (int steps = pt.y / std::max(1, height); item && steps > 0; --steps)
        item = NextShown(tree, item);
    if (!item) {
        *flags = TVHT_NOWHERE;
        return nullptr;
    }
    RowLayout l = Layout(hwnd, tree, item);
    int cx = 0, cy = 0;
    // Counts as a hit on the button just when PaintRow would draw one. The whole width of the
    // indent cell takes the click, not only the box.
    if (pt.x < l.buttonLeft + tree.indent && pt.x >= l.buttonLeft && (Style(hwnd) & TVS_HASBUTTONS)
        && (item->level > 0 || IndentsRoot(hwnd)) && HasChildrenShown(hwnd, tree, item))
        *flags = TVHT_ONITEMBUTTON;
    else if (pt.x < l.stateLeft)
        *flags = TVHT_ONITEMINDENT;
    else if (pt.x < l.imageLeft)
        *flags = TVHT_ONITEMSTATEICON;
    else if (pt.x < l.textLeft)
        *flags = TVHT_ONITEMICON;
    else if (pt.x < l.textRight)
        *flags = TVHT_ONITEMLABEL;
    else
        *flags = TVHT_ONITEMRIGHT;
    (void)cx;
    (void)cy;
    return item;
}

// ---- Input -----------------------------------------------------------------

void ButtonDown(HWND hwnd, Tree& tree, UINT msg, POINT pt)
{
    SetFocus(hwnd);
    UINT flags = 0;
    Item* item = HitTest(hwnd, tree, pt, &flags);
    // The expand button acts on the press itself and starts no pending press, so its release
    // brings neither a click nor a selection.
    if (msg == WM_LBUTTONDOWN && item && (flags & TVHT_ONITEMBUTTON)) {
        Expand(hwnd, tree, item, TVE_TOGGLE, true);
        return;
    }
    // Full-row selection makes the whole row a target.
    bool onItem = (flags & TVHT_ONITEM) || ((Style(hwnd) & TVS_FULLROWSELECT) && (flags & (TVHT_ONITEMRIGHT | TVHT_ONITEMINDENT)));
    // A press beside the items is recorded as well, so that its release can send NM_CLICK or
    // NM_RCLICK, but it selects and drags nothing.
    tree.pressItem = onItem ? item : nullptr;
    tree.pressButton = msg;
    tree.pressPoint = pt;
    SetCapture(hwnd);
}

void ButtonUp(HWND hwnd, Tree& tree, UINT msg)
{
    // A release counts only for the button that was pressed. One without a press on record, as
    // after a drag has begun, is dropped.
    if (!tree.pressButton || (msg == WM_LBUTTONUP) != (tree.pressButton == WM_LBUTTONDOWN))
        return;
    // The press is copied and cleared before ReleaseCapture and the notifications, since both can
    // lead back into this window's procedure.
    Item* item = tree.pressItem;
    tree.pressButton = 0;
    tree.pressItem = nullptr;
    if (GetCapture() == hwnd)
        ReleaseCapture();
    if (msg == WM_LBUTTONUP) {
        // Selection waits for the release so that a press can still become a drag. A nonzero
        // answer to NM_CLICK suppresses it, and since the handler may have deleted the item, it is
        // looked up again.
        if (SendSimpleNotify(hwnd, NM_CLICK))
            return;
        if (item && tree.items.count(item))
            Select(hwnd, tree, item, TVC_BYMOUSE);
    } else {
        if (SendSimpleNotify(hwnd, NM_RCLICK))
            return;
        POINT screen;
        GetCursorPos(&screen);
        SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(screen.x, screen.y));
    }
}

void MouseMove(HWND hwnd, Tree& tree, POINT pt, WPARAM buttons)
{
    if (!tree.pressButton || !tree.pressItem)
        return;
    // A press whose release never came here (another loop took it) is over:
    // a move without its button drags nothing.
    if (!(buttons & (tree.pressButton == WM_LBUTTONDOWN ? MK_LBUTTON : MK_RBUTTON))) {
        tree.pressButton = 0;
        tree.pressItem = nullptr;
        if (GetCapture() == hwnd)
            ReleaseCapture();
        return;
    }
    // Movement within the system's drag size leaves the press a click: with a size of 4, moving 4
    // pixels does nothing and 5 starts the drag.
    int dx = std::abs(pt.x - tree.pressPoint.x), dy = std::abs(pt.y - tree.pressPoint.y);
    if (dx <= GetSystemMetrics(SM_CXDRAG) && dy <= GetSystemMetrics(SM_CYDRAG))
        return;
    Item* item = tree.pressItem;
    UINT button = tree.pressButton;
    tree.pressButton = 0;
    tree.pressItem = nullptr;
    if (GetCapture() == hwnd)
        ReleaseCapture();
    // The press is already cleared, so the coming release selects nothing. The point sent is where
    // the button went down, not where the pointer is now.
    if (!(Style(hwnd) & TVS_DISABLEDRAGDROP))
        NotifyTree(hwnd, button == WM_LBUTTONDOWN ? TVN_BEGINDRAG : TVN_BEGINRDRAG, 0, nullptr, item, tree.pressPoint);
}

void KeyDown(HWND hwnd, Tree& tree, WPARAM key)
{
    NMTVKEYDOWN nm;
    nm.wVKey = static_cast<WORD>(key);
    // The parent hears of the key first and its answer is not used. The selection is read after
    // that because the handler may have changed it.
    SendNotify(hwnd, TVN_KEYDOWN, &nm.hdr);
    Item* sel = tree.selected;
    Item* target = nullptr;
    // One row less than fits, so that a row of the old page stays in view: 10 visible rows move by
    // 9.
    int page = std::max(1, VisibleRows(hwnd, tree) - 1);
    switch (key) {
    case VK_UP: target = sel ? PrevShown(tree, sel) : tree.root.first; break;
    case VK_DOWN: target = sel ? NextShown(tree, sel) : tree.root.first; break;
    case VK_HOME: target = tree.root.first; break;
    case VK_END: target = tree.root.last ? LastShownIn(tree.root.last) : nullptr; break;
    case VK_PRIOR:
    case VK_NEXT: {
        if (!sel) {
            target = tree.root.first;
            break;
        }
        int row = RowOf(tree, sel) + (key == VK_NEXT ? page : -page);
        target = ItemAtRow(tree, std::clamp(row, 0, std::max(0, TotalRows(tree) - 1)));
        break;
    }
    case VK_LEFT:
        // Left closes an open item first and goes to the parent on the next press. Right mirrors
        // this: it opens the item first and then steps to its first child.
        if (sel && sel->Expanded() && sel->first)
            Expand(hwnd, tree, sel, TVE_COLLAPSE, true);
        else if (sel && sel->parent != &tree.root)
            target = sel->parent;
        break;
    case VK_RIGHT:
        if (sel && !sel->Expanded() && HasChildrenShown(hwnd, tree, sel))
            Expand(hwnd, tree, sel, TVE_EXPAND, true);
        else if (sel && sel->Expanded())
            target = sel->first;
        break;
    case VK_ADD:
        if (sel)
            Expand(hwnd, tree, sel, TVE_EXPAND, true);
        break;
    case VK_SUBTRACT:
        if (sel)
            Expand(hwnd, tree, sel, TVE_COLLAPSE, true);
        break;
    case VK_RETURN:
        SendSimpleNotify(hwnd, NM_RETURN);
        break;
    default:
        break;
    }
    if (target)
        Select(hwnd, tree, target, TVC_BYKEYBOARD);
}

// Typing a letter selects the next shown item whose label starts with it.
void TypeAhead(HWND hwnd, Tree& tree, WPARAM ch)
{
    // WM_CHAR also brings control characters such as Enter and Escape; just printable ASCII starts
    // a search.
    if (ch < 0x20 || ch > 0x7E)
        return;
    char wanted = static_cast<char>(std::tolower(static_cast<int>(ch)));
    Item* start = tree.selected ? NextShown(tree, tree.selected) : tree.root.first;
    // The first pass runs from the row after the selection to the end, the second from the top to
    // that starting row, so repeated typing steps through the matches and wraps. With the
    // selection on the last row start is null, and the second pass covers all rows.
    for (int pass = 0; pass < 2; ++pass) {
        for (Item* it = pass ? tree.root.first : start; it && (pass == 0 || it != start); it = NextShown(tree, it)) {
            std::string text = TextOf(hwnd, it);
            if (!text.empty() && std::tolower(static_cast<unsigned char>(text[0])) == wanted) {
                Select(hwnd, tree, it, TVC_BYKEYBOARD);
                return;
            }
        }
    }
}

void Scroll(HWND hwnd, Tree& tree, bool vertical, WPARAM wParam)
{
    int code = LOWORD(wParam);
    int track = TrackPosition(hwnd, vertical ? SB_VERT : SB_HORZ, HIWORD(wParam));
    if (vertical) {
        int top = TopRow(tree);
        int page = std::max(1, VisibleRows(hwnd, tree));
        switch (code) {
        case SB_LINEUP: ScrollToRow(hwnd, tree, top - 1); break;
        case SB_LINEDOWN: ScrollToRow(hwnd, tree, top + 1); break;
        case SB_PAGEUP: ScrollToRow(hwnd, tree, top - page); break;
        case SB_PAGEDOWN: ScrollToRow(hwnd, tree, top + page); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: ScrollToRow(hwnd, tree, track); break;
        case SB_TOP: ScrollToRow(hwnd, tree, 0); break;
        // The row count lies past the last row; ScrollToRow pulls it back to the last full page.
        case SB_BOTTOM: ScrollToRow(hwnd, tree, TotalRows(tree)); break;
        default: break;
        }
        return;
    }
    RECT client;
    GetClientRect(hwnd, &client);
    int step = tree.indent;
    switch (code) {
    case SB_LINELEFT: ScrollHorizontally(hwnd, tree, tree.hpos - step); break;
    case SB_LINERIGHT: ScrollHorizontally(hwnd, tree, tree.hpos + step); break;
    case SB_PAGELEFT: ScrollHorizontally(hwnd, tree, tree.hpos - client.right); break;
    case SB_PAGERIGHT: ScrollHorizontally(hwnd, tree, tree.hpos + client.right); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: ScrollHorizontally(hwnd, tree, track); break;
    case SB_LEFT: ScrollHorizontally(hwnd, tree, 0); break;
    case SB_RIGHT: ScrollHorizontally(hwnd, tree, tree.widest); break;
    default: break;
    }
}

// ---- Messages about items --------------------------------------------------

LRESULT GetItem(HWND hwnd, Tree& tree, TVITEMEX* out, bool extended)
{
    // Fields not named in the mask stay as the sender left them, and parts marked as callbacks are
    // fetched from the parent.
    Item* item = out ? Valid(tree, out->hItem) : nullptr;
    if (!item)
        return FALSE;
    UINT mask = out->mask;
    if (mask & TVIF_TEXT)
        CopyText(TextOf(hwnd, item), out->pszText, out->cchTextMax);
    if (mask & TVIF_IMAGE)
        out->iImage = ImageOf(hwnd, item, false);
    if (mask & TVIF_SELECTEDIMAGE)
        out->iSelectedImage = ImageOf(hwnd, item, true);
    if (mask & TVIF_PARAM)
        out->lParam = item->lParam;
    if (mask & TVIF_STATE)
        out->state = item->state & out->stateMask;
    if (mask & TVIF_CHILDREN) {
        if (item->children == I_CHILDRENCALLBACK) {
            TVITEM answer;
            AskDispInfo(hwnd, item, TVIF_CHILDREN, &answer, nullptr, 0);
            out->cChildren = answer.cChildren;
        } else {
            out->cChildren = item->children == kChildrenAuto ? (item->first ? 1 : 0) : item->children;
        }
    }
    // iIntegral exists just in the larger TVITEMEX. Writing it into a plain TVITEM would run past
    // the sender's structure, so TVM_GETITEM passes false.
    if (extended && (mask & TVIF_INTEGRAL))
        out->iIntegral = item->integral;
    return TRUE;
}

LRESULT SetItem(HWND hwnd, Tree& tree, const TVITEMEX* in)
{
    Item* item = in ? Valid(tree, in->hItem) : nullptr;
    if (!item)
        return FALSE;
    // Both bits are read before ApplyItem, which may flip them, to tell afterwards what changed.
    bool wasExpanded = item->Expanded();
    bool wasSelected = (item->state & TVIS_SELECTED) != 0;
    ApplyItem(tree, item, *in, false);
    // Expansion set through the state changes the rows without notifications.
    if (item->Expanded() != wasExpanded) {
        // ApplyItem changed the flag alone, so the children's rows are now added to or taken from
        // the item and the ancestors that show it, as Expand does.
        int rows = 0;
        for (Item* c = item->first; c; c = c->next)
            rows += c->rows;
        AddRows(item, item->Expanded() ? rows : -rows);
        RowsChanged(hwnd, tree);
    }
    // The selected state of the caret item follows the caret.
    if (item == tree.selected && !(item->state & TVIS_SELECTED) && wasSelected)
        item->state |= TVIS_SELECTED;
    Invalidate(hwnd, tree);
    return TRUE;
}

HTREEITEM NextItem(HWND hwnd, Tree& tree, UINT code, HTREEITEM handle)
{
    // The codes in the first group need no starting item. TVGN_CHILD goes through Resolve, so null
    // or TVI_ROOT asks for the first top-level item; the rest need a live handle.
    Item* item = (code == TVGN_ROOT || code == TVGN_CARET || code == TVGN_DROPHILITE || code == TVGN_FIRSTVISIBLE
                  || code == TVGN_LASTVISIBLE)
        ? nullptr
        : (code == TVGN_CHILD ? Resolve(tree, handle) : Valid(tree, handle));
    switch (code) {
    case TVGN_ROOT: return Handle(tree.root.first);
    case TVGN_CARET: return Handle(tree.selected);
    case TVGN_DROPHILITE: return Handle(tree.dropHilite);
    case TVGN_FIRSTVISIBLE: return Handle(tree.top);
    // Gives the last row of the whole expanded tree, which may be scrolled out of view.
    case TVGN_LASTVISIBLE: return tree.root.last ? Handle(LastShownIn(tree.root.last)) : nullptr;
    }
    if (!item)
        return nullptr;
    switch (code) {
    case TVGN_NEXT: return Handle(item->next);
    case TVGN_PREVIOUS: return Handle(item->prev);
    case TVGN_PARENT: return item->parent == &tree.root ? nullptr : Handle(item->parent);
    case TVGN_CHILD: return Handle(item->first);
    case TVGN_NEXTVISIBLE: return IsShown(tree, item) ? Handle(NextShown(tree, item)) : nullptr;
    case TVGN_PREVIOUSVISIBLE: return IsShown(tree, item) ? Handle(PrevShown(tree, item)) : nullptr;
    default: (void)hwnd; return nullptr;
    }
}

// Sorts an array of the children and then threads the sibling links anew; equal items keep their
// order. No row count changes, since the same subtrees stay under the same parent, but row numbers
// do, so callers run RowsChanged once at the end.
void SortChildren(Item* parent, bool recurse, const std::function<bool(Item*, Item*)>& less)
{
    std::vector<Item*> kids;
    for (Item* c = parent->first; c; c = c->next)
        kids.push_back(c);
    std::stable_sort(kids.begin(), kids.end(), less);
    parent->first = parent->last = nullptr;
    Item* prev = nullptr;
    for (Item* k : kids) {
        k->prev = prev;
        k->next = nullptr;
        (prev ? prev->next : parent->first) = k;
        prev = k;
    }
    parent->last = prev;
    if (recurse)
        for (Item* k : kids)
            SortChildren(k, true, less);
}

bool GetItemRect(HWND hwnd, Tree& tree, BOOL textOnly, RECT* rect)
{
    HTREEITEM handle;
    std::memcpy(&handle, rect, sizeof handle); // the caller puts the item where the rectangle comes back
    Item* item = Valid(tree, handle);
    if (!item || !IsShown(tree, item))
        return false;
    RECT client;
    GetClientRect(hwnd, &client);
    int height = ItemHeight(hwnd, tree);
    // Measured from the first row on screen, so rows above it get a negative y. Row 7 with row 5
    // on top and 18 pixels a row gives 36 to 54.
    int y = (RowOf(tree, item) - TopRow(tree)) * height;
    if (textOnly) {
        RowLayout l = Layout(hwnd, tree, item);
        *rect = { l.textLeft, y, l.textRight, y + height };
    } else {
        *rect = { 0, y, client.right, y + height };
    }
    return true;
}

} // namespace

namespace lum::comctl {

LRESULT CALLBACK TreeViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Tree* tree = StateFor<Tree>(hwnd, msg, lParam);
    if (!tree)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
    // Deleting the items here, and not when the state goes, lets the parent free its own data
    // through TVN_DELETEITEM while the window still exists.
    case WM_DESTROY:
        Delete(hwnd, *tree, TVI_ROOT);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        Paint(hwnd, *tree);
        return 0;
    case WM_SIZE:
        RowsChanged(hwnd, *tree);
        return 0;
    case WM_SETFONT:
        tree->font = reinterpret_cast<HFONT>(wParam);
        // The stored widths were measured with the old font, and so was widest.
        for (Item* it : tree->items)
            it->textWidth = -1;
        tree->widest = 0;
        if (LOWORD(lParam))
            RowsChanged(hwnd, *tree);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(tree->font);
    case WM_SETREDRAW:
        tree->redraw = wParam != 0;
        if (tree->redraw)
            RowsChanged(hwnd, *tree);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        tree->focused = msg == WM_SETFOCUS;
        SendSimpleNotify(hwnd, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
        Invalidate(hwnd, *tree);
        return 0;
    case WM_GETDLGCODE:
        // DLGC_WANTCHARS brings typed letters to TypeAhead; a dialog could otherwise take them as
        // shortcuts.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        ButtonDown(hwnd, *tree, msg, PointFromLParam(lParam));
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        ButtonUp(hwnd, *tree, msg);
        return 0;
    case WM_CAPTURECHANGED:
        // lParam names the window that gains the capture; if that is another one or none, the
        // pending press is over.
        if (reinterpret_cast<HWND>(lParam) != hwnd) {
            tree->pressButton = 0;
            tree->pressItem = nullptr;
        }
        return 0;
    case WM_MOUSEMOVE:
        MouseMove(hwnd, *tree, PointFromLParam(lParam), wParam);
        return 0;
    case WM_LBUTTONDBLCLK: {
        UINT flags = 0;
        Item* item = HitTest(hwnd, *tree, PointFromLParam(lParam), &flags);
        // The second of two quick presses arrives as a double-click instead of a button-down, so
        // the expand button has to toggle here as well.
        if (item && (flags & TVHT_ONITEMBUTTON)) {
            Expand(hwnd, *tree, item, TVE_TOGGLE, true);
            return 0;
        }
        if (SendSimpleNotify(hwnd, NM_DBLCLK))
            return 0;
        if (item && (flags & TVHT_ONITEM))
            Expand(hwnd, *tree, item, TVE_TOGGLE, true);
        return 0;
    }
    case WM_RBUTTONDBLCLK:
        SendSimpleNotify(hwnd, NM_RDBLCLK);
        return 0;
    case WM_KEYDOWN:
        KeyDown(hwnd, *tree, wParam);
        return 0;
    case WM_CHAR:
        TypeAhead(hwnd, *tree, wParam);
        return 0;
    case WM_MOUSEWHEEL: {
        int delta = GET_WHEEL_DELTA_WPARAM(wParam);
        UINT lines = 3;
        SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
        // Turning away from the user gives a positive delta and lowers the first row: 120 with 3
        // lines goes 3 rows up.
        ScrollToRow(hwnd, *tree, TopRow(*tree) - delta * static_cast<int>(lines) / WHEEL_DELTA);
        return 0;
    }
    case WM_VSCROLL:
    case WM_HSCROLL:
        Scroll(hwnd, *tree, msg == WM_VSCROLL, wParam);
        return 0;

    case TVM_INSERTITEM: {
        auto* ins = reinterpret_cast<const TVINSERTSTRUCT*>(lParam);
        return ins ? reinterpret_cast<LRESULT>(Handle(Insert(hwnd, *tree, *ins))) : 0;
    }
    case TVM_DELETEITEM:
        return Delete(hwnd, *tree, reinterpret_cast<HTREEITEM>(lParam));
    case TVM_EXPAND:
        // An unknown handle becomes null, which Expand answers with false.
        return Expand(hwnd, *tree, Valid(*tree, reinterpret_cast<HTREEITEM>(lParam)), static_cast<UINT>(wParam), false);
    case TVM_GETITEMRECT:
        return lParam && GetItemRect(hwnd, *tree, static_cast<BOOL>(wParam), reinterpret_cast<RECT*>(lParam));
    case TVM_GETCOUNT:
        return CountItems(*tree);
    case TVM_GETINDENT:
        return tree->indent;
    case TVM_SETINDENT:
        tree->indent = std::max(static_cast<int>(wParam), 5);
        Invalidate(hwnd, *tree);
        return 0;
    case TVM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(wParam == TVSIL_STATE ? tree->stateList : tree->normal);
    case TVM_SETIMAGELIST: {
        HIMAGELIST& slot = wParam == TVSIL_STATE ? tree->stateList : tree->normal;
        // Other list kinds are turned away before slot is written. The replaced list is not
        // destroyed but handed back to the sender, and RowsChanged is needed because the image
        // size can change the row height.
        if (wParam != TVSIL_STATE && wParam != TVSIL_NORMAL)
            return 0;
        HIMAGELIST old = slot;
        slot = reinterpret_cast<HIMAGELIST>(lParam);
        RowsChanged(hwnd, *tree);
        return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETNEXTITEM:
        return reinterpret_cast<LRESULT>(NextItem(hwnd, *tree, static_cast<UINT>(wParam) & 0xFF,
                                                  reinterpret_cast<HTREEITEM>(lParam)));
    case TVM_SELECTITEM: {
        Item* item = lParam ? Valid(*tree, reinterpret_cast<HTREEITEM>(lParam)) : nullptr;
        // A null handle clears the caret or the drop mark, while an unknown one is an error and
        // changes nothing.
        if (lParam && !item)
            return FALSE;
        switch (wParam & 0xFF) {
        case TVGN_CARET: return Select(hwnd, *tree, item, TVC_UNKNOWN);
        case TVGN_DROPHILITE:
            // The old item loses the mark before the new one gets it. The parent is not notified.
            if (tree->dropHilite)
                tree->dropHilite->state &= ~TVIS_DROPHILITED;
            tree->dropHilite = item;
            if (item)
                item->state |= TVIS_DROPHILITED;
            Invalidate(hwnd, *tree);
            return TRUE;
        case TVGN_FIRSTVISIBLE:
            if (!item)
                return FALSE;
            // The ancestors have to be expanded before RowOf can count the item's row. Near the
            // end of the tree ScrollToRow stops at the last full page, and the item is then in
            // view without being first.
            ExpandAncestors(hwnd, *tree, item);
            ScrollToRow(hwnd, *tree, RowOf(*tree, item));
            return TRUE;
        default: return FALSE;
        }
    }
    case TVM_GETITEM:
        return GetItem(hwnd, *tree, reinterpret_cast<TVITEMEX*>(lParam), false);
    case TVM_SETITEM:
        return SetItem(hwnd, *tree, reinterpret_cast<const TVITEMEX*>(lParam));
    case TVM_GETITEMSTATE: {
        Item* item = Valid(*tree, reinterpret_cast<HTREEITEM>(wParam));
        return item ? (item->state & static_cast<UINT>(lParam)) : 0;
    }
    case TVM_GETVISIBLECOUNT:
        return VisibleRows(hwnd, *tree);
    case TVM_HITTEST: {
        auto* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
        if (!info)
            return 0;
        info->hItem = Handle(HitTest(hwnd, *tree, info->pt, &info->flags));
        return reinterpret_cast<LRESULT>(info->hItem);
    }
    case TVM_ENSUREVISIBLE: {
        Item* item = Valid(*tree, reinterpret_cast<HTREEITEM>(lParam));
        if (!item)
            return FALSE;
        // The answer tells whether the first row's number changed, be it through scrolling or
        // through rows opened above it.
        int before = TopRow(*tree);
        ExpandAncestors(hwnd, *tree, item);
        EnsureShownRow(hwnd, *tree, item);
        return TopRow(*tree) != before;
    }
    case TVM_SORTCHILDREN: {
        Item* parent = Resolve(*tree, reinterpret_cast<HTREEITEM>(lParam));
        if (!parent)
            return FALSE;
        // Callback labels are fetched from the parent during the comparisons, so sorting many of
        // them sends many notifications.
        SortChildren(parent, wParam != 0, [&](Item* a, Item* b) {
            return CompareText(TextOf(hwnd, a), TextOf(hwnd, b)) < 0;
        });
        RowsChanged(hwnd, *tree);
        return TRUE;
    }
    case TVM_SORTCHILDRENCB: {
        auto* sort = reinterpret_cast<const TVSORTCB*>(lParam);
        Item* parent = sort ? Resolve(*tree, sort->hParent) : nullptr;
        if (!parent || !sort->lpfnCompare)
            return FALSE;
        SortChildren(parent, wParam != 0, [&](Item* a, Item* b) {
            // The program's function compares the items' lParam values, and a negative answer puts
            // the first one ahead.
            return sort->lpfnCompare(a->lParam, b->lParam, sort->lParam) < 0;
        });
        RowsChanged(hwnd, *tree);
        return TRUE;
    }
    case TVM_SETITEMHEIGHT: {
        int old = ItemHeight(hwnd, *tree);
        int wanted = static_cast<SHORT>(LOWORD(wParam));
        // Without TVS_NONEVENHEIGHT an odd height is lowered by one, so 21 becomes 20. A value of
        // -1 passes this test unchanged and ends as 0 below.
        if (wanted > 1 && (wanted & 1) && !(Style(hwnd) & TVS_NONEVENHEIGHT))
            --wanted;
        tree->itemHeight = std::max(0, wanted); // 0 or less: back to the default
        RowsChanged(hwnd, *tree);
        return old;
    }
    case TVM_GETITEMHEIGHT:
        return ItemHeight(hwnd, *tree);
    case TVM_SETBKCOLOR: {
        COLORREF old = tree->back == CLR_INVALID ? static_cast<COLORREF>(-1) : tree->back;
        tree->back = static_cast<COLORREF>(lParam);
        Invalidate(hwnd, *tree);
        // The int32_t step extends the sign, so CLR_INVALID comes back as -1 in a 64-bit LRESULT
        // and not as 4294967295.
        return static_cast<LRESULT>(static_cast<int32_t>(old));
    }
    case TVM_GETBKCOLOR:
        return static_cast<LRESULT>(static_cast<int32_t>(tree->back));
    case TVM_SETTEXTCOLOR: {
        COLORREF old = tree->textColor;
        tree->textColor = static_cast<COLORREF>(lParam);
        Invalidate(hwnd, *tree);
        return static_cast<LRESULT>(static_cast<int32_t>(old));
    }
    case TVM_GETTEXTCOLOR:
        return static_cast<LRESULT>(static_cast<int32_t>(tree->textColor));
    case TVM_SETLINECOLOR: {
        COLORREF old = tree->lineColor;
        tree->lineColor = static_cast<COLORREF>(lParam);
        Invalidate(hwnd, *tree);
        return static_cast<LRESULT>(static_cast<int32_t>(old));
    }
    case TVM_GETLINECOLOR:
        return static_cast<LRESULT>(static_cast<int32_t>(tree->lineColor));
    case TVM_EDITLABEL:
    case TVM_GETEDITCONTROL:
    case TVM_CREATEDRAGIMAGE:
    case TVM_GETTOOLTIPS:
        return 0; // no label editor, drag image or built-in tooltip
    case TVM_ENDEDITLABELNOW:
    case TVM_SETINSERTMARK:
        return TRUE;
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

} // namespace lum::comctl
