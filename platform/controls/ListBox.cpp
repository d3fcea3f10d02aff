// The "ListBox" control and the combo box's drop-down list "ComboLBox":
// single, multiple and extended selection, sorting, owner-drawn items of
// fixed or variable height, the LB_ messages, LBN_ notifications, keyboard,
// wheel and scroll bar.
#include "controls/ListBox.h"

#include "controls/ControlCommon.h"
#include "controls/StandardControls.h"

#include <QString>

#include <algorithm>
#include <cstring>

namespace lum::controls {

namespace {

// Runs both list window classes through one window procedure, with a ListBox object per window
// holding items, selection and scroll position. ListBoxProc handles the window messages and passes
// the rest to ListMessage, and both change the state through the same helpers. Single selection
// lives in cursel and multiple selection in each item's flag, so IsSelected or MultiSel decides
// which one counts. When combo is set, owner messages go to the combo box's parent, and mouse
// input runs through ComboMouse while BeginComboListTracking has tracking switched on.
struct Item {
    std::u32string text;
    // The owner's value for the item. In a list without strings this is all the item holds, and it
    // is what Find compares.
    ULONG_PTR data { 0 };
    bool selected { false };
    int height { 0 }; // variable-height items only
};

// The state of one list window. cursel, caret and anchor are item indexes or -1 for none, and
// Insert, Delete and Reset adjust them so that they keep naming the same items.
struct ListBox {
    explicit ListBox(const CREATESTRUCT& cs)
        : wantVScroll((cs.style & WS_VSCROLL) != 0)
        // The combo box passes itself to its list.
        , combo((cs.style & LBS_COMBOBOX) ? reinterpret_cast<HWND>(cs.lpCreateParams) : nullptr)
    {
    }
    std::vector<Item> items;
    int cursel { -1 }; // single selection
    int caret { -1 };  // the focus item
    int anchor { -1 }; // where an extended selection started
    // Index of the first item shown, so the view scrolls by whole items and not by pixels.
    int top { 0 };
    int itemHeight { 16 };
    HFONT font { nullptr };
    bool focused { false };
    bool tracking { false };     // the left button went down in the list
    bool comboTracking { false }; // a dropped combo list following the pointer
    // Read once from the creation style; without it UpdateScrollBar does nothing.
    bool wantVScroll { false };
    HWND combo { nullptr };      // the combo box of a "ComboLBox"
};

LONG Style(HWND hwnd) { return GetWindowLong(hwnd, GWL_STYLE); }
int Count(const ListBox& l) { return static_cast<int>(l.items.size()); }
bool Valid(const ListBox& l, int i) { return i >= 0 && i < Count(l); }
bool MultiSel(HWND hwnd) { return (Style(hwnd) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
bool OwnerDraw(HWND hwnd) { return (Style(hwnd) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
// A plain list holds text in any case. An owner-drawn one does so only with LBS_HASSTRINGS;
// otherwise the lParam of an add is stored as the item's data and must not be read as a string
// pointer.
bool HasStrings(HWND hwnd) { return !OwnerDraw(hwnd) || (Style(hwnd) & LBS_HASSTRINGS); }
bool Variable(HWND hwnd) { return (Style(hwnd) & LBS_OWNERDRAWVARIABLE) != 0; }

// Owner drawing and notifications of a combo box's list go to the combo box's parent, as the combo box's.
HWND Owner(HWND hwnd, const ListBox& l) { return l.combo ? GetParent(l.combo) : GetParent(hwnd); }
// The window whose control id is reported in owner messages, so that a drop-down list answers
// under its combo box's id.
HWND ItemWindow(HWND hwnd, const ListBox& l) { return l.combo ? l.combo : hwnd; }
UINT CtlType(const ListBox& l) { return l.combo ? ODT_COMBOBOX : ODT_LISTBOX; }

// Focus changes are reported in every style, while selection changes and double clicks need
// LBS_NOTIFY.
void Notify(HWND hwnd, int code)
{
    bool always = code == LBN_SETFOCUS || code == LBN_KILLFOCUS;
    if (always || (Style(hwnd) & LBS_NOTIFY))
        NotifyParent(hwnd, code);
}

// Compares without regard to case and by character value, not by the rules of a locale. Insert
// uses the sign for sorting and Find uses zero for an exact match.
int FoldCompare(const std::u32string& a, const std::u32string& b)
{
    QString qa = QString::fromUcs4(a.data(), static_cast<qsizetype>(a.size()));
    QString qb = QString::fromUcs4(b.data(), static_cast<qsizetype>(b.size()));
    return qa.compare(qb, Qt::CaseInsensitive);
}

bool FoldStartsWith(const std::u32string& text, const std::u32string& prefix)
{
    QString qt = QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size()));
    QString qp = QString::fromUcs4(prefix.data(), static_cast<qsizetype>(prefix.size()));
    return qt.startsWith(qp, Qt::CaseInsensitive);
}

// A stored height of 0 means the item has none of its own yet. That case and an index out of range
// both fall back to the list-wide height, which lets callers ask about a row in an empty list.
int ItemHeight(HWND hwnd, const ListBox& l, int i)
{
    if (Variable(hwnd) && Valid(l, i) && l.items[static_cast<size_t>(i)].height > 0)
        return l.items[static_cast<size_t>(i)].height;
    return l.itemHeight;
}

// Top of item i relative to the client area's top (negative above the view).
int ItemTop(HWND hwnd, const ListBox& l, int i)
{
    int y = 0;
    // The distance is summed from top in either direction. With top 2 and rows of 16, item 4 is at
    // 32 and item 0 at -32.
    if (i >= l.top)
        for (int k = l.top; k < i; ++k)
            y += ItemHeight(hwnd, l, k);
    else
        for (int k = i; k < l.top; ++k)
            y -= ItemHeight(hwnd, l, k);
    return y;
}

// The rectangle is not clipped, so an item scrolled out of view gets coordinates above or below
// the client area.
RECT ItemRect(HWND hwnd, const ListBox& l, int i)
{
    RECT client {};
    GetClientRect(hwnd, &client);
    int y = ItemTop(hwnd, l, i);
    return { 0, y, client.right, y + ItemHeight(hwnd, l, i) };
}

int ClientHeight(HWND hwnd)
{
    RECT client {};
    GetClientRect(hwnd, &client);
    return client.bottom;
}

// Items that fit entirely from `top` down.
int VisibleFrom(HWND hwnd, const ListBox& l, int top)
{
    int height = ClientHeight(hwnd);
    int n = 0;
    int y = 0;
    for (int i = top; i < Count(l); ++i) {
        y += ItemHeight(hwnd, l, i);
        if (y > height)
            break;
        ++n;
    }
    // An item taller than the view still counts as one, so paging can move past it.
    if (n == 0 && Count(l) > 0)
        n = 1;
    // Beyond the last item, count rows of the fixed height.
    if (top + n >= Count(l))
        n = std::max(n, height / std::max(1, l.itemHeight));
    // With a client height of 100, rows of 16 and three items from top 0, n goes from 3 to 100 /
    // 16 = 6, which makes the page larger than the list. The floor of 1 holds for an empty list in
    // a tiny window too.
    return std::max(1, n);
}

int MaxTop(HWND hwnd, const ListBox& l)
{
    // The smallest top at which the last item is fully shown.
    int height = ClientHeight(hwnd);
    // Walks up from the end while whole items still fit. Ten items of 16 in a height of 100 give
    // six steps (96), so the result is 4.
    int y = 0;
    int top = Count(l);
    while (top > 0 && y + ItemHeight(hwnd, l, top - 1) <= height) {
        y += ItemHeight(hwnd, l, top - 1);
        --top;
    }
    // If even the last item is taller than the view, the loop takes no step and top would be one
    // past the end. The limit brings it back to the last item, or to 0 in an empty list.
    return std::min(top, std::max(0, Count(l) - 1));
}

// Must run after a change to the number of items, their heights, the client height or top, since
// range, page and position are all worked out from these.
void UpdateScrollBar(HWND hwnd, ListBox& l)
{
    if (!l.wantVScroll)
        return;
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    if (Style(hwnd) & LBS_DISABLENOSCROLL)
        info.fMask |= SIF_DISABLENOSCROLL;
    info.nMin = 0;
    info.nMax = std::max(0, Count(l) - 1);
    // The page is counted in items, like the range. Ten items with a page of 6 give nMax 9, so the
    // thumb's last position is 9 - 6 + 1 = 4, the same as MaxTop.
    info.nPage = static_cast<UINT>(VisibleFrom(hwnd, l, l.top));
    info.nPos = l.top;
    SetScrollInfo(hwnd, SB_VERT, &info, TRUE);
}

void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

// Without LBS_NOINTEGRALHEIGHT a list shows whole items only: its height is
// cut to a multiple of the item height. Answers whether it resized.
bool FitToWholeItems(HWND hwnd, const ListBox& l)
{
    LONG style = Style(hwnd);
    // With variable heights there is no single height to take a multiple of.
    if ((style & (LBS_NOINTEGRALHEIGHT | LBS_OWNERDRAWVARIABLE)) || l.itemHeight <= 0)
        return false;
    int extra = ClientHeight(hwnd) % l.itemHeight;
    // A view lower than one item is left alone, as cutting it would leave a height of 0.
    if (extra == 0 || ClientHeight(hwnd) < l.itemHeight)
        return false;
    RECT window {};
    GetWindowRect(hwnd, &window);
    // The excess is measured in the client area but taken from the window height, so borders keep
    // their size. A client height of 100 with rows of 16 loses 4. The new size brings another
    // WM_SIZE, in which nothing is left to cut.
    SetWindowPos(hwnd, nullptr, 0, 0, window.right - window.left, window.bottom - window.top - extra,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

// Limits top to 0..MaxTop, so callers may pass values past either end, as VScroll does with top -
// 1 or Count. If nothing moves there is no repaint, so a caller that changed something else must
// redraw by itself.
void SetTop(HWND hwnd, ListBox& l, int top)
{
    top = std::clamp(top, 0, MaxTop(hwnd, l));
    if (top == l.top)
        return;
    l.top = top;
    UpdateScrollBar(hwnd, l);
    Redraw(hwnd);
}

void EnsureVisible(HWND hwnd, ListBox& l, int i)
{
    if (!Valid(l, i))
        return;
    // An item above the view becomes the first one shown.
    if (i < l.top) {
        SetTop(hwnd, l, i);
        return;
    }
    int height = ClientHeight(hwnd);
    int top = l.top;
    // Moves top down just far enough for the item's bottom to fit. With height 100, rows of 16 and
    // top 0, item 7 ends at 128, so top becomes 2 and the item ends at 96. Stopping at i shows an
    // item taller than the view from its upper edge.
    while (top < i && ItemTop(hwnd, l, i) - ItemTop(hwnd, l, top) + ItemHeight(hwnd, l, i) > height)
        ++top;
    SetTop(hwnd, l, top);
}

// Answers the nearest item even for a point off the list and reports the miss through outside. An
// empty list answers 0, which is not a valid index, so callers that use the item must check it.
int ItemFromPoint(HWND hwnd, const ListBox& l, POINT pt, bool* outside)
{
    RECT client {};
    GetClientRect(hwnd, &client);
    *outside = !PtInRect(&client, pt);
    if (Count(l) == 0)
        return 0;
    int y = pt.y < 0 ? 0 : pt.y;
    int i = l.top;
    int bottom = 0;
    for (; i < Count(l); ++i) {
        bottom += ItemHeight(hwnd, l, i);
        if (y < bottom)
            break;
    }
    // Above the view the answer is the item just before top, so a drag past the upper edge scrolls
    // up one item at a time.
    if (pt.y < 0)
        i = std::max(0, l.top - 1);
    // The point is below the last item: that item is answered, but marked as outside even when the
    // point is within the client area.
    if (i >= Count(l)) {
        *outside = true;
        i = Count(l) - 1;
    }
    return i;
}

// Asks the owner for a height. The answer goes to the item itself in a variable-height list and to
// the list-wide height otherwise, in which case i need not name an existing item.
void MeasureItem(HWND hwnd, ListBox& l, int i)
{
    MEASUREITEMSTRUCT mis;
    mis.CtlType = CtlType(l);
    mis.CtlID = static_cast<UINT>(GetDlgCtrlID(ItemWindow(hwnd, l)));
    mis.itemID = static_cast<UINT>(i);
    // Filled in before the call, so an owner that leaves the field alone keeps the current height.
    mis.itemHeight = static_cast<UINT>(l.itemHeight);
    RECT client {};
    GetClientRect(hwnd, &client);
    mis.itemWidth = static_cast<UINT>(client.right);
    mis.itemData = Valid(l, i) ? l.items[static_cast<size_t>(i)].data : 0;
    SendMessage(Owner(hwnd, l), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
    if (Variable(hwnd) && Valid(l, i))
        l.items[static_cast<size_t>(i)].height = std::max(1, static_cast<int>(mis.itemHeight));
    else
        l.itemHeight = std::max(1, static_cast<int>(mis.itemHeight));
}

// Needs a valid index and must run before the item is erased, because the notice carries the
// item's data. A plain list sends it only for items whose data is not zero.
void DeleteItemNotice(HWND hwnd, ListBox& l, int i)
{
    if (!OwnerDraw(hwnd) && !l.items[static_cast<size_t>(i)].data)
        return;
    DELETEITEMSTRUCT dis;
    dis.CtlType = CtlType(l);
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(ItemWindow(hwnd, l)));
    dis.itemID = static_cast<UINT>(i);
    dis.hwndItem = hwnd;
    dis.itemData = l.items[static_cast<size_t>(i)].data;
    SendMessage(Owner(hwnd, l), WM_DELETEITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

// ---- Changing the items ----

int Insert(HWND hwnd, ListBox& l, int index, LPARAM value, bool sorted)
{
    Item item;
    if (HasStrings(hwnd))
        item.text = FromUtf8(reinterpret_cast<const char*>(value));
    else
        item.data = static_cast<ULONG_PTR>(value);
    if (sorted && HasStrings(hwnd)) {
        index = 0;
        // Passing over equal items places a new one after them: "b" added to "A", "B", "C" goes to
        // index 2.
        while (index < Count(l) && FoldCompare(l.items[static_cast<size_t>(index)].text, item.text) <= 0)
            ++index;
    } else if (sorted && (Style(hwnd) & LBS_SORT)) {
        // Items without strings are ordered by their owner.
        index = 0;
        while (index < Count(l)) {
            COMPAREITEMSTRUCT cis;
            cis.CtlType = CtlType(l);
            cis.CtlID = static_cast<UINT>(GetDlgCtrlID(ItemWindow(hwnd, l)));
            cis.hwndItem = hwnd;
            cis.itemID1 = static_cast<UINT>(index);
            cis.itemData1 = l.items[static_cast<size_t>(index)].data;
            // The new item has no index yet, so -1 stands for it and the owner has to compare by
            // itemData2.
            cis.itemID2 = static_cast<UINT>(-1);
            cis.itemData2 = item.data;
            // A positive answer says the existing item sorts after the new one, so the new one
            // goes in front of it.
            if (SendMessage(Owner(hwnd, l), WM_COMPAREITEM, cis.CtlID, reinterpret_cast<LPARAM>(&cis)) > 0)
                break;
            ++index;
        }
    } else if (index < 0 || index > Count(l)) {
        // A negative index, as LB_ADDSTRING passes, means append. An index past the end is refused
        // and nothing is added.
        if (index > Count(l))
            return LB_ERR;
        index = Count(l);
    }
    l.items.insert(l.items.begin() + index, item);
    // Indexes at or after the new item move up with their items: inserting at 2 turns a selection
    // of 2 into 3. A value of -1 is below every index and stays.
    if (l.cursel >= index)
        ++l.cursel;
    if (l.caret >= index)
        ++l.caret;
    if (l.anchor >= index)
        ++l.anchor;
    // Has to follow the insertion, since the measuring reads the item's data and stores the height
    // in the item.
    if (Variable(hwnd))
        MeasureItem(hwnd, l, index);
    UpdateScrollBar(hwnd, l);
    Redraw(hwnd);
    return index;
}

// Answers the number of items left, or LB_ERR for an index that names none.
int Delete(HWND hwnd, ListBox& l, int index)
{
    if (!Valid(l, index))
        return LB_ERR;
    DeleteItemNotice(hwnd, l, index);
    l.items.erase(l.items.begin() + index);
    // After deleting item 2, an index of 2 becomes -1, 5 becomes 4 and 1 stays.
    auto shift = [&](int& i) {
        if (i == index)
            i = -1;
        else if (i > index)
            --i;
    };
    shift(l.cursel);
    shift(l.caret);
    shift(l.anchor);
    l.top = std::clamp(l.top, 0, std::max(0, Count(l) - 1));
    UpdateScrollBar(hwnd, l);
    Redraw(hwnd);
    return Count(l);
}

void Reset(HWND hwnd, ListBox& l)
{
    // Notices go out from last to first while the items are still in place, so each one can carry
    // its data. WM_DESTROY comes through here as well, giving the owner the chance to free what it
    // attached.
    for (int i = Count(l) - 1; i >= 0; --i)
        DeleteItemNotice(hwnd, l, i);
    l.items.clear();
    l.cursel = l.caret = l.anchor = -1;
    l.top = 0;
    UpdateScrollBar(hwnd, l);
    Redraw(hwnd);
}

// ---- Selection ----

bool SelectSingle(HWND hwnd, ListBox& l, int index)
{
    // Any invalid index clears the selection, and with it the caret.
    if (!Valid(l, index))
        index = -1;
    bool changed = l.cursel != index;
    l.cursel = index;
    l.caret = index;
    if (changed)
        Redraw(hwnd);
    return changed;
}

// Gives the items from..to, in either order, the state select. The others are cleared when only is
// set and left as they are when it is not. Ends outside the list do no harm, as the loop visits
// existing items alone.
bool SetRange(HWND hwnd, ListBox& l, int from, int to, bool select, bool only)
{
    if (from > to)
        std::swap(from, to);
    bool changed = false;
    for (int i = 0; i < Count(l); ++i) {
        bool want = (i >= from && i <= to) ? select : (only ? false : l.items[static_cast<size_t>(i)].selected);
        if (l.items[static_cast<size_t>(i)].selected != want) {
            l.items[static_cast<size_t>(i)].selected = want;
            changed = true;
        }
    }
    if (changed)
        Redraw(hwnd);
    return changed;
}

bool IsSelected(HWND hwnd, const ListBox& l, int i)
{
    if (!Valid(l, i))
        return false;
    return MultiSel(hwnd) ? l.items[static_cast<size_t>(i)].selected : l.cursel == i;
}

// The user moved to item `index` (click or key); answers whether the selection changed.
bool UserSelect(HWND hwnd, ListBox& l, int index, bool shift, bool ctrl, bool toggle)
{
    if (!Valid(l, index))
        return false;
    LONG style = Style(hwnd);
    bool changed = false;
    // Without selection the caret still moves, so the list can be scrolled and followed by
    // keyboard, but no change is reported.
    if (style & LBS_NOSEL) {
        l.caret = index;
    } else if (style & LBS_MULTIPLESEL) {
        l.caret = index;
        if (toggle) {
            l.items[static_cast<size_t>(index)].selected = !l.items[static_cast<size_t>(index)].selected;
            changed = true;
        }
    } else if (style & LBS_EXTENDEDSEL) {
        // The anchor stays put, so a later Shift selection starts from the same item: with anchor
        // 2, going to 5 selects 2..5, and then going to 3 leaves 2..3. Holding Ctrl as well keeps
        // items outside the range selected.
        if (shift && Valid(l, l.anchor)) {
            changed = SetRange(hwnd, l, l.anchor, index, true, !ctrl);
        } else if (ctrl && toggle) {
            l.items[static_cast<size_t>(index)].selected = !l.items[static_cast<size_t>(index)].selected;
            l.anchor = index;
            changed = true;
        } else if (!ctrl) {
            // A plain move selects this one item and makes it the new anchor. Ctrl without toggle
            // matches no branch, so only the caret moves.
            changed = SetRange(hwnd, l, index, index, true, true);
            l.anchor = index;
        }
        l.caret = index;
    } else {
        changed = SelectSingle(hwnd, l, index);
    }
    // Needed even when the selection is the same, because the focus rectangle may have moved.
    Redraw(hwnd);
    EnsureVisible(hwnd, l, index);
    return changed;
}

// ---- Painting ----

void DrawItem(HWND hwnd, ListBox& l, HDC dc, int i, const RECT& rect, UINT action)
{
    bool selected = IsSelected(hwnd, l, i);
    // A drop-down list draws no focus rectangle; its current item shows through the highlight
    // alone.
    bool focus = l.focused && i == l.caret && !l.combo;
    if (OwnerDraw(hwnd)) {
        DRAWITEMSTRUCT dis;
        dis.CtlType = CtlType(l);
        dis.CtlID = static_cast<UINT>(GetDlgCtrlID(ItemWindow(hwnd, l)));
        // For the empty list's focus drawing i is -1, which arrives at the owner as the largest
        // UINT.
        dis.itemID = static_cast<UINT>(i);
        dis.itemAction = action;
        dis.itemState = (selected ? ODS_SELECTED : 0) | (focus ? ODS_FOCUS : 0)
            | (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
        dis.hwndItem = ItemWindow(hwnd, l);
        dis.hDC = dc;
        dis.rcItem = rect;
        dis.itemData = Valid(l, i) ? l.items[static_cast<size_t>(i)].data : 0;
        SendMessage(Owner(hwnd, l), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        return;
    }
    // Checked only after the owner-drawn branch, which has to accept -1.
    if (!Valid(l, i))
        return;
    COLORREF oldText = GetTextColor(dc);
    if (selected) {
        FillRect(dc, &rect, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    }
    // Comes after the highlight colour so that a disabled list shows grey text on selected items
    // too.
    if (!IsWindowEnabled(hwnd))
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    std::u16string text = ToUtf16(l.items[static_cast<size_t>(i)].text);
    ExtTextOutW(dc, rect.left + 2, rect.top, 0, nullptr, text.data(), static_cast<UINT>(text.size()), nullptr);
    // Paint uses one DC for all items, so the colour set through the parent has to be back before
    // the next item is drawn.
    SetTextColor(dc, oldText);
    if (focus)
        DrawFocusRect(dc, &rect);
}

void Paint(HWND hwnd, ListBox& l, HDC dc)
{
    int saved = SaveDC(dc);
    SelectObject(dc, ControlFont(l.font));
    HBRUSH background = ParentColor(hwnd, dc, WM_CTLCOLORLISTBOX, l.combo);
    RECT client {};
    GetClientRect(hwnd, &client);
    // Fills the whole client area, since WM_ERASEBKGND paints nothing and items may not reach the
    // bottom.
    FillRect(dc, &client, background);
    SetBkMode(dc, TRANSPARENT);
    int y = 0;
    // The test is on an item's top, so one that is cut off at the lower edge is still drawn.
    for (int i = l.top; i < Count(l) && y < client.bottom; ++i) {
        RECT rect { 0, y, client.right, y + ItemHeight(hwnd, l, i) };
        DrawItem(hwnd, l, dc, i, rect, ODA_DRAWENTIRE);
        y = rect.bottom;
    }
    // An empty owner-drawn list still shows where the focus is.
    if (Count(l) == 0 && OwnerDraw(hwnd) && l.focused) {
        RECT rect { 0, 0, client.right, l.itemHeight };
        DrawItem(hwnd, l, dc, -1, rect, ODA_FOCUS);
    }
    RestoreDC(dc, saved);
}

// ---- Finding ----

int Find(HWND hwnd, const ListBox& l, int start, LPARAM value, bool exact)
{
    int n = Count(l);
    if (n == 0)
        return LB_ERR;
    // start is the item before the first one examined; -1, or anything out of range, searches from
    // the top.
    if (start < -1 || start >= n)
        start = -1;
    std::u32string wanted = HasStrings(hwnd) ? FromUtf8(reinterpret_cast<const char*>(value)) : std::u32string();
    for (int k = 1; k <= n; ++k) {
        // Wraps round and looks at start last: with five items and start 2 the order is 3, 4, 0,
        // 1, 2.
        int i = (start + k) % n;
        const Item& item = l.items[static_cast<size_t>(i)];
        bool hit = HasStrings(hwnd) ? (exact ? FoldCompare(item.text, wanted) == 0 : FoldStartsWith(item.text, wanted))
                                    : item.data == static_cast<ULONG_PTR>(value);
        if (hit)
            return i;
    }
    return LB_ERR;
}

// ---- Input ----

void KeyDown(HWND hwnd, ListBox& l, WPARAM vk)
{
    if (Count(l) == 0)
        return;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    // The caret comes first and the selection second, so keys carry on from a selection when no
    // caret is set.
    int current = Valid(l, l.caret) ? l.caret : (Valid(l, l.cursel) ? l.cursel : -1);
    // One less than a full view, so one item stays visible as context between pages.
    int page = std::max(1, VisibleFrom(hwnd, l, l.top) - 1);
    int target = -1;
    switch (vk) {
    case VK_UP: target = current < 0 ? 0 : current - 1; break;
    case VK_DOWN: target = current < 0 ? 0 : current + 1; break;
    case VK_PRIOR: target = current - page; break;
    case VK_NEXT: target = current + page; break;
    case VK_HOME: target = 0; break;
    case VK_END: target = Count(l) - 1; break;
    case VK_SPACE:
        if ((Style(hwnd) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) && Valid(l, current)) {
            // Ctrl is passed as held whatever the keyboard says, which makes the space bar toggle
            // the item in an extended list instead of replacing the selection.
            if (UserSelect(hwnd, l, current, false, true, true))
                Notify(hwnd, LBN_SELCHANGE);
        }
        return;
    default: return;
    }
    // Stops movement at the ends: up from item 0 stays at 0, and a page down near the end lands on
    // the last item.
    target = std::clamp(target, 0, Count(l) - 1);
    // In a multiple-selection list the movement keys carry only the caret, and the selection waits
    // for the space bar, so there is no notification.
    if (Style(hwnd) & LBS_MULTIPLESEL) {
        l.caret = target;
        EnsureVisible(hwnd, l, target);
        Redraw(hwnd);
        return;
    }
    if (UserSelect(hwnd, l, target, shift, ctrl, false))
        Notify(hwnd, LBN_SELCHANGE);
}

void Char(HWND hwnd, ListBox& l, char32_t c)
{
    if (c < 0x20 || !HasStrings(hwnd) || Count(l) == 0)
        return;
    int start = Valid(l, l.caret) ? l.caret : -1;
    int found = Find(hwnd, l, start, 0, false);
    (void)found;
    std::u32string prefix(1, c);
    int n = Count(l);
    // Starts after the caret and comes back to it last, so typing the same letter again steps
    // through the items that begin with it.
    for (int k = 1; k <= n; ++k) {
        int i = (start + k + n) % n;
        if (FoldStartsWith(l.items[static_cast<size_t>(i)].text, prefix)) {
            if (UserSelect(hwnd, l, i, false, false, false))
                Notify(hwnd, LBN_SELCHANGE);
            return;
        }
    }
}

void VScroll(HWND hwnd, ListBox& l, int code, int track)
{
    int page = std::max(1, VisibleFrom(hwnd, l, l.top) - 1);
    switch (code) {
    case SB_LINEUP: SetTop(hwnd, l, l.top - 1); break;
    case SB_LINEDOWN: SetTop(hwnd, l, l.top + 1); break;
    case SB_PAGEUP: SetTop(hwnd, l, l.top - page); break;
    case SB_PAGEDOWN: SetTop(hwnd, l, l.top + page); break;
    case SB_TOP: SetTop(hwnd, l, 0); break;
    // Count is past the largest top, and SetTop cuts it to MaxTop.
    case SB_BOTTOM: SetTop(hwnd, l, Count(l)); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: SetTop(hwnd, l, track); break;
    default: break;
    }
}

// Mouse handling while a drop-down list holds the capture, so points may lie anywhere on the
// screen and their client coordinates may be negative.
void ComboMouse(HWND hwnd, ListBox& l, UINT msg, LPARAM lParam)
{
    POINT pt { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
    RECT client {};
    GetClientRect(hwnd, &client);
    bool inside = PtInRect(&client, pt) != FALSE;
    POINT screen = pt;
    ClientToScreen(hwnd, &screen);
    RECT comboRect {};
    GetWindowRect(l.combo, &comboRect);
    bool onCombo = PtInRect(&comboRect, screen) != FALSE;
    bool outside = false;
    int index = ItemFromPoint(hwnd, l, pt, &outside);
    switch (msg) {
    case WM_MOUSEMOVE:
        // The selection follows the pointer without a notification; the choice is made on release.
        // The check against cursel avoids a repaint for each small move.
        if (inside && !outside && index != l.cursel) {
            SelectSingle(hwnd, l, index);
            UpdateWindow(hwnd);
        }
        return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (!inside) {
            // A press outside the list ends the drop-down without choosing;
            // on the combo box itself it is the toggle's second half.
            CloseComboList(l.combo, false);
            (void)onCombo;
        }
        return;
    case WM_LBUTTONUP:
        // Releasing over an item selects it and closes the list as accepted. Releasing elsewhere
        // leaves the list open.
        if (inside && !outside) {
            SelectSingle(hwnd, l, index);
            CloseComboList(l.combo, true);
        }
        return;
    default: return;
    }
}

void MouseDown(HWND hwnd, ListBox& l, WPARAM keys, LPARAM lParam, bool dbl)
{
    if (GetFocus() != hwnd)
        SetFocus(hwnd);
    // The focus change runs handlers of this and other windows, and one of them may have destroyed
    // the list.
    if (!IsWindow(hwnd))
        return;
    bool outside = false;
    int index = ItemFromPoint(hwnd, l, { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) }, &outside);
    if (outside || !Valid(l, index))
        return;
    bool changed = UserSelect(hwnd, l, index, (keys & MK_SHIFT) != 0, (keys & MK_CONTROL) != 0,
                              (Style(hwnd) & LBS_MULTIPLESEL) || (keys & MK_CONTROL));
    // Dragging extends or moves a selection, which does not fit a list where each click toggles
    // one item.
    l.tracking = !(Style(hwnd) & LBS_MULTIPLESEL);
    if (l.tracking)
        SetCapture(hwnd);
    // Sent once the list's own state is settled, so a parent that asks for the selection gets the
    // new one. A double click reports its selection change first.
    if (changed)
        Notify(hwnd, LBN_SELCHANGE);
    if (dbl)
        Notify(hwnd, LBN_DBLCLK);
}

LRESULT ListMessage(HWND hwnd, ListBox& l, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // For most messages wParam is an item index. Where it is a flag or a count, the case below
    // reads it that way.
    const int index = static_cast<int>(wParam);
    switch (msg) {
    case LB_ADDSTRING: return Insert(hwnd, l, -1, lParam, (Style(hwnd) & LBS_SORT) != 0);
    case LB_INSERTSTRING: return Insert(hwnd, l, index, lParam, false);
    case LB_DELETESTRING: return Delete(hwnd, l, index);
    case LB_RESETCONTENT: Reset(hwnd, l); return 0;
    case LB_GETCOUNT: return Count(l);
    case LB_SETCURSEL:
        if (MultiSel(hwnd))
            return LB_ERR;
        // Changes made by message send no LBN_SELCHANGE; only the keyboard and mouse handlers do.
        SelectSingle(hwnd, l, index);
        EnsureVisible(hwnd, l, index);
        // An index of -1 clears the selection and still answers LB_ERR, so that result does not
        // always mean nothing happened.
        return Valid(l, index) ? index : LB_ERR;
    // With multiple selection there is no single current item, so the caret is answered instead.
    case LB_GETCURSEL: return MultiSel(hwnd) ? (Valid(l, l.caret) ? l.caret : LB_ERR) : l.cursel;
    case LB_SETSEL: {
        if (!MultiSel(hwnd))
            return LB_ERR;
        int item = static_cast<int>(lParam);
        // An item of -1 applies the state to the whole list.
        if (item == -1) {
            SetRange(hwnd, l, 0, Count(l) - 1, wParam != 0, false);
            return 0;
        }
        if (!Valid(l, item))
            return LB_ERR;
        l.items[static_cast<size_t>(item)].selected = wParam != 0;
        // Selecting also moves the caret and anchor, so a following Shift click extends from this
        // item. Deselecting leaves both.
        if (wParam) {
            l.caret = item;
            l.anchor = item;
        }
        Redraw(hwnd);
        return 0;
    }
    case LB_GETSEL: return Valid(l, index) ? (IsSelected(hwnd, l, index) ? 1 : 0) : LB_ERR;
    case LB_GETSELCOUNT: {
        if (!MultiSel(hwnd))
            return LB_ERR;
        return std::count_if(l.items.begin(), l.items.end(), [](const Item& it) { return it.selected; });
    }
    case LB_GETSELITEMS: {
        if (!MultiSel(hwnd))
            return LB_ERR;
        auto* out = reinterpret_cast<int*>(lParam);
        int n = 0;
        // wParam is the room in the caller's array, and the loop stops once that many indexes are
        // written. A null array gives 0.
        for (int i = 0; i < Count(l) && n < index; ++i)
            if (l.items[static_cast<size_t>(i)].selected && out)
                out[n++] = i;
        return n;
    }
    case LB_SELITEMRANGE:
    case LB_SELITEMRANGEEX: {
        if (!MultiSel(hwnd))
            return LB_ERR;
        int from = msg == LB_SELITEMRANGE ? LOWORD(lParam) : static_cast<int>(wParam);
        int to = msg == LB_SELITEMRANGE ? HIWORD(lParam) : static_cast<int>(lParam);
        // The extended form has no flag, so the order of the ends tells: 2 to 5 selects these
        // items, and 5 to 2 deselects the same ones.
        bool select = msg == LB_SELITEMRANGE ? wParam != 0 : from <= to;
        SetRange(hwnd, l, std::clamp(from, 0, Count(l) - 1), std::clamp(to, 0, Count(l) - 1), select, false);
        return 0;
    }
    case LB_SETITEMDATA:
        if (!Valid(l, index))
            return LB_ERR;
        l.items[static_cast<size_t>(index)].data = static_cast<ULONG_PTR>(lParam);
        return TRUE;
    case LB_GETITEMDATA: return Valid(l, index) ? static_cast<LRESULT>(l.items[static_cast<size_t>(index)].data) : LB_ERR;
    case LB_GETTEXT: {
        if (!Valid(l, index) || !lParam)
            return LB_ERR;
        // Without strings the caller gets the item's data value, so the buffer has to hold a
        // ULONG_PTR.
        if (!HasStrings(hwnd)) {
            ULONG_PTR data = l.items[static_cast<size_t>(index)].data;
            std::memcpy(reinterpret_cast<void*>(lParam), &data, sizeof(data));
            return sizeof(data);
        }
        std::string utf8 = ToUtf8(l.items[static_cast<size_t>(index)].text);
        // The message carries no buffer size. The caller must have room for the length
        // LB_GETTEXTLEN answers plus the terminating zero.
        std::memcpy(reinterpret_cast<char*>(lParam), utf8.c_str(), utf8.size() + 1);
        return static_cast<LRESULT>(utf8.size());
    }
    case LB_GETTEXTLEN:
        if (!Valid(l, index))
            return LB_ERR;
        // Counted in UTF-8 bytes, not characters: "é" has length 2.
        return HasStrings(hwnd) ? static_cast<LRESULT>(ToUtf8(l.items[static_cast<size_t>(index)].text).size())
                                : static_cast<LRESULT>(sizeof(ULONG_PTR));
    case LB_FINDSTRING: return Find(hwnd, l, index, lParam, false);
    case LB_FINDSTRINGEXACT: return Find(hwnd, l, index, lParam, true);
    case LB_SELECTSTRING: {
        int found = Find(hwnd, l, index, lParam, false);
        if (found == LB_ERR)
            return LB_ERR;
        // Adds the match to a multiple selection and leaves the other items as they are.
        if (MultiSel(hwnd)) {
            l.items[static_cast<size_t>(found)].selected = true;
            l.caret = found;
            Redraw(hwnd);
        } else {
            SelectSingle(hwnd, l, found);
        }
        EnsureVisible(hwnd, l, found);
        return found;
    }
    case LB_SETCARETINDEX:
        if (!Valid(l, index))
            return LB_ERR;
        l.caret = index;
        EnsureVisible(hwnd, l, index);
        Redraw(hwnd);
        return 0;
    case LB_GETCARETINDEX: return Valid(l, l.caret) ? l.caret : (Valid(l, l.cursel) ? l.cursel : 0);
    case LB_SETANCHORINDEX:
        if (!Valid(l, index))
            return LB_ERR;
        l.anchor = index;
        return 0;
    case LB_GETANCHORINDEX: return l.anchor;
    case LB_SETTOPINDEX:
        // An empty list accepts index 0, so a caller can reset the view without checking the
        // count.
        if (!Valid(l, index) && !(index == 0 && Count(l) == 0))
            return LB_ERR;
        SetTop(hwnd, l, index);
        return 0;
    case LB_GETTOPINDEX: return l.top;
    case LB_GETITEMRECT: {
        // For index 0 of an empty list the answer is the row where a first item would be.
        if (!lParam || (!Valid(l, index) && !(index == 0 && Count(l) == 0)))
            return LB_ERR;
        *reinterpret_cast<RECT*>(lParam) = ItemRect(hwnd, l, index);
        return 1;
    }
    case LB_ITEMFROMPOINT: {
        bool outside = false;
        int i = ItemFromPoint(hwnd, l, { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) }, &outside);
        // The low word is the item and the high word is 1 when the point missed it.
        return MAKELRESULT(static_cast<WORD>(i), outside ? 1 : 0);
    }
    case LB_SETITEMHEIGHT: {
        int height = LOWORD(lParam);
        if (height <= 0 || height > 255)
            return LB_ERR;
        // With variable heights only the given item changes; otherwise the index is ignored and
        // all rows take the height.
        if (Variable(hwnd)) {
            if (!Valid(l, index))
                return LB_ERR;
            l.items[static_cast<size_t>(index)].height = height;
        } else {
            l.itemHeight = height;
        }
        // Lower rows let more items fit, which can bring MaxTop below the current top.
        l.top = std::min(l.top, MaxTop(hwnd, l));
        UpdateScrollBar(hwnd, l);
        Redraw(hwnd);
        return 0;
    }
    case LB_GETITEMHEIGHT: return ItemHeight(hwnd, l, index);
    // Only reserves memory for wParam more items; the count stays the same.
    case LB_INITSTORAGE: l.items.reserve(l.items.size() + wParam); return Count(l);
    case LB_SETHORIZONTALEXTENT:
    case LB_SETCOLUMNWIDTH:
    case LB_SETTABSTOPS:
    case LB_SETLOCALE: return 0;
    case LB_GETHORIZONTALEXTENT:
    case LB_GETLOCALE: return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    ListBox* l = StateFor<ListBox>(hwnd, msg, lParam);
    if (!l)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_CREATE: {
        // Set before measuring, because MeasureItem offers this height to the owner as the
        // default. Items of variable height are measured later, as each is inserted.
        l->itemHeight = FontHeight(hwnd, l->font);
        if (Style(hwnd) & LBS_OWNERDRAWFIXED)
            MeasureItem(hwnd, *l, 0);
        UpdateScrollBar(hwnd, *l);
        return 0;
    }
    case WM_DESTROY: Reset(hwnd, *l); return 0;
    case WM_SETFONT: {
        l->font = reinterpret_cast<HFONT>(wParam);
        // An owner-drawn list keeps the height its owner gave, whatever the font.
        if (!OwnerDraw(hwnd)) {
            l->itemHeight = FontHeight(hwnd, l->font);
            UpdateScrollBar(hwnd, *l);
        }
        if (LOWORD(lParam))
            Redraw(hwnd);
        return 0;
    }
    case WM_GETFONT: return reinterpret_cast<LRESULT>(l->font);
    case WM_SIZE:
        // If the height was cut, the WM_SIZE caused by that has already done the work below.
        if (FitToWholeItems(hwnd, *l))
            return 0;
        // A taller view lowers MaxTop: ten rows of 16 have a limit of 4 at height 100 and 0 at
        // height 160, so top is pulled back and no gap is left under the last item.
        l->top = std::min(l->top, MaxTop(hwnd, *l));
        UpdateScrollBar(hwnd, *l);
        Redraw(hwnd);
        return 0;
    // Claims the background as erased, since Paint fills it in full.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        Paint(hwnd, *l, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ENABLE: Redraw(hwnd); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
        l->focused = true;
        // Gives the keyboard a starting point and the focus rectangle an item, without selecting
        // anything.
        if (!Valid(*l, l->caret) && Count(*l) > 0 && !l->combo)
            l->caret = Valid(*l, l->cursel) ? l->cursel : 0;
        Redraw(hwnd);
        Notify(hwnd, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        l->focused = false;
        Redraw(hwnd);
        Notify(hwnd, LBN_KILLFOCUS);
        return 0;
    case WM_MOUSEACTIVATE:
        // Clicking a drop-down list must not take activation away from the window its combo box is
        // in.
        if (l->combo)
            return MA_NOACTIVATE;
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (l->comboTracking) {
            ComboMouse(hwnd, *l, msg, lParam);
            return 0;
        }
        MouseDown(hwnd, *l, wParam, lParam, msg == WM_LBUTTONDBLCLK);
        return 0;
    case WM_MOUSEMOVE:
        if (l->comboTracking) {
            ComboMouse(hwnd, *l, msg, lParam);
            return 0;
        }
        if (l->tracking && GetCapture() == hwnd) {
            bool outside = false;
            POINT pt { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
            int index = ItemFromPoint(hwnd, *l, pt, &outside);
            RECT client {};
            GetClientRect(hwnd, &client);
            // Below the view the target goes one item further, and UserSelect then scrolls it into
            // sight.
            if (pt.y >= client.bottom && Valid(*l, index + 1))
                ++index;
            // In an extended list a drag acts like Shift and stretches the range from the anchor
            // the press set. In a single-selection list the selection just follows the pointer.
            bool shift = (Style(hwnd) & LBS_EXTENDEDSEL) != 0;
            if (Valid(*l, index) && index != l->caret && UserSelect(hwnd, *l, index, shift, false, false))
                Notify(hwnd, LBN_SELCHANGE);
        }
        return 0;
    case WM_LBUTTONUP:
        if (l->comboTracking) {
            ComboMouse(hwnd, *l, msg, lParam);
            return 0;
        }
        if (l->tracking) {
            // Cleared first, because ReleaseCapture sends WM_CAPTURECHANGED before it returns.
            l->tracking = false;
            if (GetCapture() == hwnd)
                ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED:
        l->tracking = false;
        if (l->comboTracking && reinterpret_cast<HWND>(lParam) != hwnd) {
            // Cleared before closing, so that a capture change during the close does not close the
            // list a second time.
            l->comboTracking = false;
            CloseComboList(l->combo, false);
        }
        return 0;
    case WM_KEYDOWN: KeyDown(hwnd, *l, wParam); return 0;
    case WM_CHAR: Char(hwnd, *l, static_cast<char32_t>(wParam)); return 0;
    case WM_MOUSEWHEEL: {
        // A positive delta scrolls up: 240 is two notches, 240 / 120 * 3 = 6, so top drops by 6.
        int lines = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3;
        SetTop(hwnd, *l, l->top - lines);
        return 0;
    }
    case WM_VSCROLL:
        // A non-zero lParam names a separate scroll bar control, and only the list's own bar is
        // handled.
        if (!lParam)
            VScroll(hwnd, *l, LOWORD(wParam), HIWORD(wParam));
        return 0;
    default: return ListMessage(hwnd, *l, msg, wParam, lParam);
    }
}

} // namespace

void BeginComboListTracking(HWND list, bool on)
{
    ListBox* l = StateOf<ListBox>(list);
    if (!l)
        return;
    // Set before the capture is released, so that the resulting WM_CAPTURECHANGED sees tracking as
    // over and does not report the list closed without a choice.
    l->comboTracking = on;
    if (on)
        SetCapture(list);
    else if (GetCapture() == list)
        ReleaseCapture();
}

void RegisterListBoxClasses()
{
    // Without CS_DBLCLKS no WM_LBUTTONDBLCLK would arrive, and so no LBN_DBLCLK would be sent.
    // CS_SAVEBITS suits the drop-down, which covers other windows for a short time.
    RegisterControlClass("ListBox", ListBoxProc, CS_DBLCLKS);
    RegisterControlClass("ComboLBox", ListBoxProc, CS_DBLCLKS | CS_SAVEBITS);
}

} // namespace lum::controls
