// "SysListView32" in report view: rows of items with sub-item columns under a
// header the control draws itself, selection, check boxes, custom draw and
// info tips. The other views are shown as report views without a header.
#include "comctl/CommonClasses.h"
#include "comctl/ControlSupport.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <numeric>
#include <string>
#include <strings.h>
#include <vector>

namespace {

using namespace lum::comctl;

// Side of the drawn check box in pixels. Layout reserves this width, DrawCheck centres a square of
// this size in the row, and RowHeight adds 3 to it, so changing it moves the icon and label of
// rows with check boxes too. The tick offsets in DrawCheck are written for a box of this size.
constexpr int kCheckSize = 13;
constexpr int kDividerSlack = 4; // pixels either side of a header divider that start resizing

// One report column. Its place in ListView::columns is its place on screen, since ColumnLeft adds
// up the widths in vector order. The texts belong to the rows and are found through subItem, so a
// column can stand at a position that differs from its sub-item.
struct Column {
    std::string text;
    int width { 60 };
    int fmt { LVCFMT_LEFT };
    int image { -1 };
    int order { 0 };
    int subItem { 0 }; // whose texts the column shows
};

// Text of one sub-item of a row. When callback is set, text is empty and CellText asks the parent
// for it with LVN_GETDISPINFO.
struct Cell {
    std::string text;
    bool callback { false };
};

// One item. InsertItem gives it at least one cell, so cells[0] can be read without a check. The
// cells vector may be shorter than the column list, because adding a column does not grow the rows
// that exist; CellText reads a missing cell as empty.
struct Row {
    std::vector<Cell> cells; // index = sub-item
    // Index into the small image list, or I_IMAGECALLBACK to have ImageOf ask the parent.
    int image { 0 };
    // LVIS_ bits. Bits 12 to 15 hold the state image index, which with check boxes is 1 for
    // unchecked and 2 for checked.
    UINT state { 0 };
    LPARAM lParam { 0 };
    int indent { 0 };
};

// State of one list window, handed to the helpers by ListViewProc. The fields top, mark, hot,
// pressItem and tipItem are row indexes rather than references, so code that inserts, deletes or
// reorders rows has to think about what they point at afterwards.
struct ListView {
    std::vector<Column> columns;
    std::vector<Row> rows;
    DWORD exStyle { 0 };
    HIMAGELIST normal { nullptr };
    HIMAGELIST small { nullptr };
    HIMAGELIST stateList { nullptr };
    // CLR_INVALID in these three colours means none was set. BackColor and TextColor then look up
    // the system colour at each use, and textBack falls back to BackColor.
    COLORREF back { CLR_INVALID };
    COLORREF textColor { CLR_INVALID };
    COLORREF textBack { CLR_INVALID };
    HFONT font { nullptr };
    int top { 0 };            // first row shown
    int hpos { 0 };           // horizontal scroll in pixels
    // Stays put while the selection is extended with Shift; a plain click or key move sets it. It
    // is -1 when there is no anchor.
    int mark { -1 };          // selection mark (anchor of shift-selection)
    int hot { -1 };
    UINT callbackMask { 0 };
    bool focused { false };
    // Cleared by WM_SETREDRAW. Invalidate then does nothing, so many changes can be made without a
    // repaint for each.
    bool redraw { true };
    // Set while SyncScrollBars runs, to stop it from entering itself.
    bool syncingBars { false };
    // Mouse press waiting to become a click or a drag.
    int pressItem { -1 };
    // The button-down message that started the press, or 0 when no press is pending.
    UINT pressButton { 0 };
    POINT pressPoint {};
    // Header divider being dragged.
    int sizingColumn { -1 };
    // Pointer x and column width at the moment the drag began. MouseMove works out each new width
    // from these two, not from the previous move.
    int sizingStart { 0 };
    int sizingWidth { 0 };
    int pressedColumn { -1 };
    HWND tip { nullptr };     // info tips
    int tipItem { -1 };
    int tipSubItem { -1 };
};

LONG Style(HWND hwnd) { return GetWindowLong(hwnd, GWL_STYLE); }

bool Checkboxes(const ListView& lv) { return (lv.exStyle & LVS_EX_CHECKBOXES) != 0; }
// Needs both report view and no LVS_NOCOLUMNHEADER. The style is read from the window at each
// call, so a style change takes effect without any copy to update.
bool HasHeader(HWND hwnd) { return (Style(hwnd) & LVS_TYPEMASK) == LVS_REPORT && !(Style(hwnd) & LVS_NOCOLUMNHEADER); }
bool ValidIndex(const ListView& lv, int i) { return i >= 0 && i < static_cast<int>(lv.rows.size()); }

COLORREF BackColor(const ListView& lv) { return lv.back == CLR_INVALID ? SysColor(COLOR_WINDOW) : lv.back; }
COLORREF TextColor(const ListView& lv) { return lv.textColor == CLR_INVALID ? SysColor(COLOR_WINDOWTEXT) : lv.textColor; }

// Height of the font in use, measured afresh on each call. Row and header heights, and so every
// vertical position, are derived from it; nothing has to be recomputed when WM_SETFONT arrives.
int TextHeight(HWND hwnd, const ListView& lv)
{
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, ControlFont(lv.font));
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return tm.tmHeight;
}

// Zero without a header, which lets the row geometry add it unconditionally: rows then start at y
// = 0.
int HeaderHeight(HWND hwnd, const ListView& lv) { return HasHeader(hwnd) ? TextHeight(hwnd, lv) + 7 : 0; }

// The tallest of text, small icon, state image and check box, plus spacing. With a text height of
// 13, a 16-pixel icon and check boxes, the candidates are 16, 17 and 16, so rows are 17 high. All
// rows have the same height, which RowTop and HitTest depend on.
int RowHeight(HWND hwnd, const ListView& lv)
{
    int height = TextHeight(hwnd, lv) + 3;
    int cx = 0, cy = 0;
    if (lv.small && ImageList_GetIconSize(lv.small, &cx, &cy))
        height = std::max(height, cy + 1);
    if (lv.stateList && ImageList_GetIconSize(lv.stateList, &cx, &cy))
        height = std::max(height, cy + 1);
    if (Checkboxes(lv))
        height = std::max(height, kCheckSize + 3);
    return height;
}

RECT ClientRect(HWND hwnd)
{
    RECT r;
    GetClientRect(hwnd, &r);
    return r;
}

// Counts whole rows only. With a client height of 200, a header of 20 and rows of 17 pixels, 180 /
// 17 gives 10. The result is 0 when the window is shorter than the header or one row, so callers
// that step or clamp by a page raise it to 1 first.
int RowsPerPage(HWND hwnd, const ListView& lv)
{
    RECT c = ClientRect(hwnd);
    return std::max(0, static_cast<int>(c.bottom - HeaderHeight(hwnd, lv)) / std::max(1, RowHeight(hwnd, lv)));
}

int TotalWidth(const ListView& lv)
{
    int w = 0;
    for (const auto& c : lv.columns)
        w += c.width;
    return w;
}

// Left edge of a column in client coordinates.
int ColumnLeft(const ListView& lv, int column)
{
    // Passing the column count gives the right edge of the last column, which is why callers may
    // ask for column + 1. With widths 60 and 80 and hpos 10, column 0 starts at -10, column 1 at
    // 50, and column 2, the end, is at 130.
    int x = -lv.hpos;
    for (int i = 0; i < column && i < static_cast<int>(lv.columns.size()); ++i)
        x += lv.columns[static_cast<size_t>(i)].width;
    return x;
}

// Negative offsets are normal: a row above the first shown one gets a position above the header's
// lower edge. With header 20, row height 17 and top 5, row 7 starts at 20 + 2 * 17 = 54.
int RowTop(HWND hwnd, const ListView& lv, int index)
{
    return HeaderHeight(hwnd, lv) + (index - lv.top) * RowHeight(hwnd, lv);
}

// Reverses INDEXTOSTATEIMAGEMASK: a state of 0x2003 gives 2. Zero means the item has no state
// image.
int StateIndex(UINT state) { return static_cast<int>((state & LVIS_STATEIMAGEMASK) >> 12); }

// ---- Notifications ---------------------------------------------------------

LRESULT NotifyItem(HWND hwnd, UINT code, int item, int subItem, UINT newState, UINT oldState, UINT changed,
                   POINT pt, LPARAM lParam)
{
    // Returns the parent's answer. That matters for LVN_ITEMCHANGING, where non-zero forbids the
    // change, and for LVN_DELETEALLITEMS. Item -1 is used where no single row is meant, as in a
    // column click, whose column goes in iSubItem.
    NMLISTVIEW nm;
    nm.iItem = item;
    nm.iSubItem = subItem;
    nm.uNewState = newState;
    nm.uOldState = oldState;
    nm.uChanged = changed;
    nm.ptAction = pt;
    nm.lParam = lParam;
    return SendNotify(hwnd, code, &nm.hdr);
}

// Used for clicks, double clicks and activation, which carry the modifier keys. GetKeyState is
// negative while a key is down.
LRESULT NotifyActivate(HWND hwnd, UINT code, int item, int subItem, POINT pt)
{
    NMITEMACTIVATE nm;
    nm.iItem = item;
    nm.iSubItem = subItem;
    nm.ptAction = pt;
    if (GetKeyState(VK_SHIFT) < 0)
        nm.uKeyFlags |= LVKF_SHIFT;
    if (GetKeyState(VK_CONTROL) < 0)
        nm.uKeyFlags |= LVKF_CONTROL;
    if (GetKeyState(VK_MENU) < 0)
        nm.uKeyFlags |= LVKF_ALT;
    return SendNotify(hwnd, code, &nm.hdr);
}

// Text of one sub-item, from the row or from the parent. Stored text is returned at once, a
// sub-item beyond the row's cells gives an empty string, and a callback cell sends
// LVN_GETDISPINFO. That last case runs the parent's code, which may change the list, so a
// reference to a row should not be relied on across this call.
std::string CellText(HWND hwnd, ListView& lv, int item, int subItem)
{
    Row& row = lv.rows[static_cast<size_t>(item)];
    if (subItem < static_cast<int>(row.cells.size()) && !row.cells[static_cast<size_t>(subItem)].callback)
        return row.cells[static_cast<size_t>(subItem)].text;
    if (subItem >= static_cast<int>(row.cells.size()))
        return {};
    char buffer[512] = {};
    NMLVDISPINFO info;
    info.item.mask = LVIF_TEXT;
    info.item.iItem = item;
    info.item.iSubItem = subItem;
    // The parent may fill this buffer or point pszText at a string of its own. The text is
    // therefore read back through pszText, not from the buffer, and copied before the call
    // returns.
    info.item.pszText = buffer;
    info.item.cchTextMax = sizeof buffer;
    info.item.lParam = row.lParam;
    SendNotify(hwnd, LVN_GETDISPINFO, &info.hdr);
    if (!info.item.pszText || info.item.pszText == LPSTR_TEXTCALLBACK)
        return {};
    std::string text(info.item.pszText, strnlen(info.item.pszText, 4096));
    // LVIF_DI_SETITEM in the answer asks for the text to be kept. The cell stops being a callback
    // and later reads no longer ask the parent. The row is looked up again because the parent ran
    // in between.
    if ((info.item.mask & LVIF_DI_SETITEM) && ValidIndex(lv, item)) {
        auto& cell = lv.rows[static_cast<size_t>(item)].cells[static_cast<size_t>(subItem)];
        cell.text = text;
        cell.callback = false;
    }
    return text;
}

// Like CellText for the image index, except that an answer is not stored: an I_IMAGECALLBACK row
// asks the parent each time it is painted or read.
int ImageOf(HWND hwnd, ListView& lv, int item)
{
    Row& row = lv.rows[static_cast<size_t>(item)];
    if (row.image != I_IMAGECALLBACK)
        return row.image;
    NMLVDISPINFO info;
    info.item.mask = LVIF_IMAGE;
    info.item.iItem = item;
    info.item.lParam = row.lParam;
    SendNotify(hwnd, LVN_GETDISPINFO, &info.hdr);
    return info.item.iImage;
}

// ---- Scrolling -------------------------------------------------------------

void Invalidate(HWND hwnd, const ListView& lv)
{
    if (lv.redraw)
        InvalidateRect(hwnd, nullptr, TRUE);
}

// Brings both scroll bars in line with the rows, widths, top and hpos. Showing or hiding a bar
// changes the client area, and the WM_SIZE that follows leads through Changed back to here; the
// syncingBars flag ends that loop. The range ends at count - 1 because scroll bar ranges include
// their maximum.
void SyncScrollBars(HWND hwnd, ListView& lv)
{
    if ((Style(hwnd) & LVS_NOSCROLL) || lv.syncingBars)
        return;
    lv.syncingBars = true;
    RECT c = ClientRect(hwnd);
    SetBar(hwnd, SB_VERT, std::max(0, static_cast<int>(lv.rows.size()) - 1), RowsPerPage(hwnd, lv), lv.top, lv.redraw);
    SetBar(hwnd, SB_HORZ, std::max(0, TotalWidth(lv) - 1), c.right, lv.hpos, lv.redraw);
    lv.syncingBars = false;
}

// The rows moved under the pointer: a shown tip names a row that is no longer
// there. It goes, and the next move of the pointer starts the one of the row
// now under it.
void ForgetInfoTip(ListView& lv)
{
    if (!lv.tip || lv.tipItem < 0)
        return;
    SendMessage(lv.tip, TTM_POP, 0, 0);
    lv.tipItem = -1;
    lv.tipSubItem = -1;
}

// Sets the first shown row. The target is clamped so that the last page stays filled: with 50 rows
// and a page of 10 the largest top is 40, and with 5 rows it is 0. Callers can therefore pass
// values past either end, as SB_BOTTOM and the mouse wheel do.
void ScrollTo(HWND hwnd, ListView& lv, int top)
{
    int count = static_cast<int>(lv.rows.size());
    int page = std::max(1, RowsPerPage(hwnd, lv));
    top = std::clamp(top, 0, std::max(0, count - page));
    if (top == lv.top)
        return;
    // Comes after the test for no change, so a scroll that goes nowhere leaves a shown tip alone.
    ForgetInfoTip(lv);
    // Has to be stored before SyncScrollBars, which reads it for the thumb position.
    lv.top = top;
    Invalidate(hwnd, lv);
    SyncScrollBars(hwnd, lv);
}

// The horizontal counterpart of ScrollTo, in pixels instead of rows. If the columns fit the window
// the upper limit is 0 and the view returns to the left edge.
void ScrollHorizontally(HWND hwnd, ListView& lv, int pos)
{
    RECT c = ClientRect(hwnd);
    pos = std::clamp(pos, 0, std::max(0, TotalWidth(lv) - static_cast<int>(c.right)));
    if (pos == lv.hpos)
        return;
    ForgetInfoTip(lv);
    lv.hpos = pos;
    Invalidate(hwnd, lv);
    SyncScrollBars(hwnd, lv);
}

// Scrolls as little as needed. A row above the view becomes the first one; a row below becomes the
// last whole one. With top 0 and a page of 10, row 14 gives top 5, which shows rows 5 to 14. With
// partialOk, the row directly after the last whole one counts as visible and nothing moves.
void EnsureVisible(HWND hwnd, ListView& lv, int index, bool partialOk)
{
    if (!ValidIndex(lv, index))
        return;
    int page = std::max(1, RowsPerPage(hwnd, lv));
    if (index < lv.top)
        ScrollTo(hwnd, lv, index);
    else if (index >= lv.top + page && !(partialOk && index == lv.top + page))
        ScrollTo(hwnd, lv, index - page + 1);
}

// To be called after anything that alters the number of rows, their height, the columns or the
// window size. It pulls top back when the rows no longer fill the page, then repaints and updates
// the bars. With top 40 and a page of 10, dropping to 45 rows gives 50 > 45, so top becomes 35.
void Changed(HWND hwnd, ListView& lv)
{
    int count = static_cast<int>(lv.rows.size());
    int page = RowsPerPage(hwnd, lv);
    if (lv.top > 0 && lv.top + page > count)
        lv.top = std::max(0, count - page);
    Invalidate(hwnd, lv);
    SyncScrollBars(hwnd, lv);
}

// ---- Item state ------------------------------------------------------------

// Changes the state bits of `mask` on one item with LVN_ITEMCHANGING / LVN_ITEMCHANGED; answers whether it changed.
bool SetState(HWND hwnd, ListView& lv, int index, UINT state, UINT mask)
{
    // Answers true also when the bits already had the wanted value, in which case no notification
    // is sent. False means that the index is bad, the parent refused the change, or the row was
    // gone after the parent had been asked.
    if (!ValidIndex(lv, index))
        return false;
    Row& row = lv.rows[static_cast<size_t>(index)];
    UINT oldState = row.state;
    // Bits outside the mask are kept. With an old state of 0x2003, state 0x1000 and mask 0xF000
    // the result is 0x1003: the state image changes while focus and selection stay.
    UINT newState = (oldState & ~mask) | (state & mask);
    if (newState == oldState)
        return true;
    // Copied before the notification, since the row reference may no longer hold once the parent
    // has run. From there on the row is reached by index after a new range check.
    LPARAM param = row.lParam;
    if (NotifyItem(hwnd, LVN_ITEMCHANGING, index, 0, newState, oldState, LVIF_STATE, {}, param))
        return false;
    if (!ValidIndex(lv, index))
        return false;
    // Stored before the other rows are cleared. The nested calls below turn bits off, so they do
    // not reach these loops again and the recursion is one level deep. The parent hears about the
    // row that lost the focus or selection before LVN_ITEMCHANGED for the row that gained it.
    lv.rows[static_cast<size_t>(index)].state = newState;
    // Only one item has the focus; a single-selection list has one selected item.
    if ((newState & LVIS_FOCUSED) && !(oldState & LVIS_FOCUSED))
        for (int i = 0; i < static_cast<int>(lv.rows.size()); ++i)
            if (i != index && (lv.rows[static_cast<size_t>(i)].state & LVIS_FOCUSED))
                SetState(hwnd, lv, i, 0, LVIS_FOCUSED);
    if ((newState & LVIS_SELECTED) && !(oldState & LVIS_SELECTED) && (Style(hwnd) & LVS_SINGLESEL))
        for (int i = 0; i < static_cast<int>(lv.rows.size()); ++i)
            if (i != index && (lv.rows[static_cast<size_t>(i)].state & LVIS_SELECTED))
                SetState(hwnd, lv, i, 0, LVIS_SELECTED);
    NotifyItem(hwnd, LVN_ITEMCHANGED, index, 0, newState, oldState, LVIF_STATE, {}, param);
    Invalidate(hwnd, lv);
    return true;
}

// Applies SetState to the rows whose masked bits differ, which the exclusive-or picks out.
// Clearing LVIS_SELECTED thus touches the selected rows alone. The row count is read again at each
// step because SetState calls the parent.
void SetAllStates(HWND hwnd, ListView& lv, UINT state, UINT mask, int except = -1)
{
    for (int i = 0; i < static_cast<int>(lv.rows.size()); ++i)
        if (i != except && ((lv.rows[static_cast<size_t>(i)].state ^ state) & mask))
            SetState(hwnd, lv, i, state, mask);
}

// The focus lives in the rows' state bits, so it is searched for and not cached. The answer is -1
// when no row has it.
int FocusedItem(const ListView& lv)
{
    for (int i = 0; i < static_cast<int>(lv.rows.size()); ++i)
        if (lv.rows[static_cast<size_t>(i)].state & LVIS_FOCUSED)
            return i;
    return -1;
}

// Moves the focus (and, unless only the focus moves, the selection) to an item as a click or key does.
void MoveTo(HWND hwnd, ListView& lv, int index, bool extend, bool focusOnly)
{
    // Three cases: focusOnly moves the focus and leaves selection and anchor alone, extend selects
    // the range from the anchor, and otherwise the row becomes the sole selection and the new
    // anchor. A single-selection list takes the third case whatever the flags say, and so does
    // extend without an anchor.
    if (!ValidIndex(lv, index))
        return;
    bool single = (Style(hwnd) & LVS_SINGLESEL) != 0;
    if (focusOnly && !single) {
        SetState(hwnd, lv, index, LVIS_FOCUSED, LVIS_FOCUSED);
    } else if (extend && !single && lv.mark >= 0) {
        // The anchor is not moved here, so repeated extending starts from the same row. With mark
        // 3, going to row 7 selects 3 to 7, and going to row 1 next selects 1 to 3 and clears the
        // rest.
        int lo = std::min(lv.mark, index), hi = std::max(lv.mark, index);
        for (int i = 0; i < static_cast<int>(lv.rows.size()); ++i)
            SetState(hwnd, lv, i, (i >= lo && i <= hi) ? LVIS_SELECTED : 0, LVIS_SELECTED);
        SetState(hwnd, lv, index, LVIS_FOCUSED, LVIS_FOCUSED);
    } else {
        // The target row is left out, so a row that is selected already is not deselected and
        // selected again with needless notifications.
        SetAllStates(hwnd, lv, 0, LVIS_SELECTED, index);
        SetState(hwnd, lv, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        lv.mark = index;
    }
    EnsureVisible(hwnd, lv, index, false);
}

// Goes through SetState, so the parent sees the usual pair of notifications and can refuse the
// change. Image 2 turns into 1; 1 and also 0, no image yet, turn into 2.
void ToggleCheck(HWND hwnd, ListView& lv, int index)
{
    if (!ValidIndex(lv, index))
        return;
    int current = StateIndex(lv.rows[static_cast<size_t>(index)].state);
    SetState(hwnd, lv, index, INDEXTOSTATEIMAGEMASK(current == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
}

// ---- Geometry and hit-testing ---------------------------------------------

struct CellLayout {
    // Horizontal parts of a row from left to right, in client coordinates. Each has the full
    // height of the row. A part that is absent has zero width but a valid position.
    RECT bounds {};     // the whole row (LVIR_BOUNDS)
    RECT state {};      // check box or state image
    RECT icon {};       // small image
    RECT label {};      // text of the first column
};

// A state index of 0 draws nothing, yet Layout still reserves the space, so the labels of such
// rows line up with the others.
bool HasStateImage(const ListView& lv, const Row& row)
{
    return (Checkboxes(lv) || lv.stateList) && StateIndex(row.state) > 0;
}

// The one place where the parts of a row are positioned; painting, hit-testing, item rectangles
// and the tip all use it. With hpos 0, no indent, check boxes and 16-pixel icons, the state part
// covers x 2 to 15, the icon 17 to 33, and the label starts at 35. The index must be valid.
CellLayout Layout(HWND hwnd, ListView& lv, int index)
{
    CellLayout l;
    int y = RowTop(hwnd, lv, index);
    int height = RowHeight(hwnd, lv);
    int left = -lv.hpos;
    int right = left + TotalWidth(lv);
    l.bounds = { left, y, right, y + height };
    int x = left + 2 + lv.rows[static_cast<size_t>(index)].indent * 16;
    int cx = 0, cy = 0;
    if (Checkboxes(lv) || lv.stateList) {
        int w = kCheckSize;
        if (lv.stateList && ImageList_GetIconSize(lv.stateList, &cx, &cy))
            w = cx;
        l.state = { x, y, x + w, y + height };
        x += w + 2;
    } else {
        l.state = { x, y, x, y + height };
    }
    if (lv.small && ImageList_GetIconSize(lv.small, &cx, &cy)) {
        l.icon = { x, y, x + cx, y + height };
        x += cx + 2;
    } else {
        l.icon = { x, y, x, y + height };
    }
    int firstRight = lv.columns.empty() ? right : left + lv.columns[0].width;
    // The label fills the rest of the first column, not just the width of its text. It never ends
    // before it starts, even if the column is narrower than the images in front of it.
    l.label = { x, y, std::max<LONG>(x, firstRight), y + height };
    return l;
}

// Hit-tests a client point; answers the item (or -1) and fills flags and the sub-item.
int HitTest(HWND hwnd, ListView& lv, POINT pt, UINT* flags, int* subItem)
{
    // Points outside the row area are sorted out first, and there the direction flags can combine,
    // such as above and to the left. After that a single flag is set. When the answer is an item,
    // the sub-item comes from the column under the point, even if another column's text lies
    // elsewhere.
    RECT c = ClientRect(hwnd);
    *flags = 0;
    *subItem = 0;
    int header = HeaderHeight(hwnd, lv);
    if (pt.y < header)
        *flags |= LVHT_ABOVE;
    if (pt.y >= c.bottom)
        *flags |= LVHT_BELOW;
    if (pt.x < 0)
        *flags |= LVHT_TOLEFT;
    if (pt.x >= c.right)
        *flags |= LVHT_TORIGHT;
    if (*flags)
        return -1;
    // Relies on top and the shared row height. The integer division is fine because pt.y is at or
    // below the header here. With top 5, header 20, rows of 17 and y 60, it gives 5 + 40 / 17 = 7.
    int index = lv.top + (pt.y - header) / std::max(1, RowHeight(hwnd, lv));
    if (!ValidIndex(lv, index)) {
        *flags = LVHT_NOWHERE;
        return -1;
    }
    for (int col = 0; col < static_cast<int>(lv.columns.size()); ++col)
        if (pt.x >= ColumnLeft(lv, col) && pt.x < ColumnLeft(lv, col + 1))
            *subItem = lv.columns[static_cast<size_t>(col)].subItem;
    CellLayout l = Layout(hwnd, lv, index);
    // The parts are tested from left to right. The small gaps between them and the other columns
    // belong to no part, so there a point hits the item only with LVS_EX_FULLROWSELECT.
    if (pt.x >= l.state.left && pt.x < l.state.right)
        *flags = LVHT_ONITEMSTATEICON;
    else if (pt.x >= l.icon.left && pt.x < l.icon.right)
        *flags = LVHT_ONITEMICON;
    else if (pt.x >= l.label.left && pt.x < l.label.right)
        *flags = LVHT_ONITEMLABEL;
    else if ((lv.exStyle & LVS_EX_FULLROWSELECT) && pt.x < l.bounds.right)
        *flags = LVHT_ONITEMLABEL;
    else {
        *flags = LVHT_NOWHERE;
        return -1;
    }
    return index;
}

// The header column whose right divider is near x, or -1.
int DividerAt(const ListView& lv, int x)
{
    // Searches from the right so that a column of zero width can be pulled open again. Its divider
    // sits at the same x as that of the column before it, and the later one has to win.
    for (int col = static_cast<int>(lv.columns.size()) - 1; col >= 0; --col) {
        int edge = ColumnLeft(lv, col + 1);
        if (std::abs(x - edge) <= kDividerSlack)
            return col;
    }
    return -1;
}

// Returns the position in the column vector, not the sub-item. Each column includes its left edge
// and excludes its right one, so neighbours do not overlap and a zero-width column is not found.
int ColumnAt(const ListView& lv, int x)
{
    for (int col = 0; col < static_cast<int>(lv.columns.size()); ++col)
        if (x >= ColumnLeft(lv, col) && x < ColumnLeft(lv, col + 1))
            return col;
    return -1;
}

// ---- Painting --------------------------------------------------------------

UINT AlignOf(int fmt)
{
    switch (fmt & LVCFMT_JUSTIFYMASK) {
    case LVCFMT_RIGHT: return DT_RIGHT;
    case LVCFMT_CENTER: return DT_CENTER;
    default: return DT_LEFT;
    }
}

// Centres the box vertically and puts it at the left of the cell. For a cell from 0 to 17 the
// middle is 8, so the box runs from 2 to 15.
void DrawCheck(HDC dc, const RECT& cell, bool checked)
{
    int mid = (cell.top + cell.bottom) / 2;
    RECT box { cell.left, mid - kCheckSize / 2, cell.left + kCheckSize, mid - kCheckSize / 2 + kCheckSize };
    FillSolid(dc, box, SysColor(COLOR_WINDOW));
    RECT edge = box;
    DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
    if (!checked)
        return;
    // A tick of three-pixel-thick strokes.
    COLORREF ink = SysColor(COLOR_WINDOWTEXT);
    // Three strokes go down to the right, then four go up to the right. Measured from the box,
    // their tops lie at y 5, 6, 7 and then 6, 5, 4, 3, at x 3 to 9.
    int x = box.left + 3, y = box.top + 5;
    for (int i = 0; i < 3; ++i)
        DrawLine(dc, x + i, y + i, x + i, y + i + 3, ink);
    for (int i = 0; i < 4; ++i)
        DrawLine(dc, x + 3 + i, y + 1 - i, x + 3 + i, y + 4 - i, ink);
}

// Draws one raised cell per column, or a sunken one while its press is held. Paint calls this
// after the rows, once their clipping has been undone. The column positions include hpos, so the
// header scrolls sideways with the rows.
void PaintHeader(HWND hwnd, ListView& lv, HDC dc)
{
    RECT c = ClientRect(hwnd);
    int height = HeaderHeight(hwnd, lv);
    RECT bar { 0, 0, c.right, height };
    FillSolid(dc, bar, SysColor(COLOR_BTNFACE));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, SysColor(COLOR_BTNTEXT));
    for (int col = 0; col < static_cast<int>(lv.columns.size()); ++col) {
        RECT cell { ColumnLeft(lv, col), 0, ColumnLeft(lv, col + 1), height };
        RECT edge = cell;
        DrawEdge(dc, &edge, col == lv.pressedColumn ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        RECT text = cell;
        InflateRect(&text, -6, 0);
        if (col == lv.pressedColumn)
            OffsetRect(&text, 1, 1);
        const std::string& label = lv.columns[static_cast<size_t>(col)].text;
        DrawText(dc, label.c_str(), static_cast<int>(label.size()), &text,
                 DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX | AlignOf(lv.columns[static_cast<size_t>(col)].fmt));
    }
    // The strip to the right of the last column is drawn as one more raised cell without text.
    int end = ColumnLeft(lv, static_cast<int>(lv.columns.size()));
    if (end < c.right) {
        RECT rest { end, 0, c.right, height };
        DrawEdge(dc, &rest, EDGE_RAISED, BF_RECT);
    }
}

// Draws one row in stages: ask the parent about the item, then for each visible column ask about
// the sub-item, draw its images and text, and finish with grid lines and the post-paint
// notification. The argument wants is the parent's answer to CDDS_PREPAINT and decides whether the
// item stage is sent at all.
void PaintRow(HWND hwnd, ListView& lv, HDC dc, int index, DWORD wants)
{
    Row& row = lv.rows[static_cast<size_t>(index)];
    CellLayout l = Layout(hwnd, lv, index);
    RECT c = ClientRect(hwnd);
    // Without the focus a selection is shown only with LVS_SHOWSELALWAYS, and then in the button
    // colours chosen further down.
    bool selected = (row.state & LVIS_SELECTED) && (lv.focused || (Style(hwnd) & LVS_SHOWSELALWAYS));
    bool active = lv.focused;

    NMLVCUSTOMDRAW cd;
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = l.bounds;
    cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(index);
    cd.nmcd.lItemlParam = row.lParam;
    cd.nmcd.uItemState = ((row.state & LVIS_SELECTED) ? CDIS_SELECTED : 0)
        | ((row.state & LVIS_FOCUSED) && lv.focused ? CDIS_FOCUS : 0) | (index == lv.hot ? CDIS_HOT : 0);
    cd.clrText = TextColor(lv);
    // What the parent finds in clrText and clrTextBk are the list's colours; whatever it leaves in
    // them after the item stage is used for the row.
    cd.clrTextBk = lv.textBack == CLR_INVALID ? BackColor(lv) : lv.textBack;
    LRESULT itemWants = CDRF_DODEFAULT;
    if (wants & CDRF_NOTIFYITEMDRAW) {
        cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
        itemWants = SendNotify(hwnd, NM_CUSTOMDRAW, &cd.nmcd.hdr);
        if (itemWants & CDRF_SKIPDEFAULT)
            return;
        if (!ValidIndex(lv, index))
            return;
    }
    // Kept apart from cd because the sub-item stage reuses the same structure. Each column is
    // offered the colours of the item, not those that the column before it ended up with.
    COLORREF itemText = cd.clrText, itemBack = cd.clrTextBk;
    // With CDRF_NEWFONT the parent has selected its font into the DC, and it is picked up from
    // there.
    HFONT itemFont = (itemWants & CDRF_NEWFONT) ? static_cast<HFONT>(GetCurrentObject(dc, OBJ_FONT)) : nullptr;

    // A list without columns is still drawn, as one column that reaches to the right edge of the
    // window.
    int columns = std::max(1, static_cast<int>(lv.columns.size()));
    for (int col = 0; col < columns; ++col) {
        RECT cell { ColumnLeft(lv, col), l.bounds.top, lv.columns.empty() ? c.right : ColumnLeft(lv, col + 1), l.bounds.bottom };
        // Columns scrolled out of view are skipped before the parent is asked for custom drawing
        // or callback text.
        if (cell.right <= 0 || cell.left >= c.right)
            continue;
        COLORREF text = itemText, back = itemBack;
        if (itemWants & CDRF_NOTIFYSUBITEMDRAW) {
            cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
            cd.iSubItem = col;
            cd.clrText = itemText;
            cd.clrTextBk = itemBack;
            cd.nmcd.rc = cell;
            LRESULT subWants = SendNotify(hwnd, NM_CUSTOMDRAW, &cd.nmcd.hdr);
            if (subWants & CDRF_SKIPDEFAULT)
                continue;
            text = cd.clrText;
            back = cd.clrTextBk;
            if (subWants & CDRF_NEWFONT)
                itemFont = static_cast<HFONT>(GetCurrentObject(dc, OBJ_FONT));
        }
        RECT textRect = cell;
        // The selection covers the first column, or all columns with LVS_EX_FULLROWSELECT.
        bool highlight = selected && (col == 0 || (lv.exStyle & LVS_EX_FULLROWSELECT));
        if (col == 0) {
            if (HasStateImage(lv, row)) {
                if (lv.stateList)
                    ImageList_Draw(lv.stateList, StateIndex(row.state), dc, l.state.left,
                                   (l.state.top + l.state.bottom) / 2 - kCheckSize / 2, ILD_NORMAL);
                else
                    DrawCheck(dc, l.state, StateIndex(row.state) == 2);
            }
            int cx = 0, cy = 0;
            if (lv.small && ImageList_GetIconSize(lv.small, &cx, &cy)) {
                int image = ImageOf(hwnd, lv, index);
                if (image >= 0)
                    ImageList_Draw(lv.small, image, dc, l.icon.left, (l.icon.top + l.icon.bottom) / 2 - cy / 2,
                                   ILD_TRANSPARENT | (row.state & LVIS_OVERLAYMASK) | (highlight && active ? ILD_SELECTED : 0));
            }
            textRect.left = l.label.left;
        }
        int sub = lv.columns.empty() ? 0 : lv.columns[static_cast<size_t>(col)].subItem;
        std::string s = CellText(hwnd, lv, index, sub);
        HGDIOBJ oldFont = itemFont ? SelectObject(dc, itemFont) : nullptr;
        SIZE extent {};
        GetTextExtentPoint32(dc, s.c_str(), static_cast<int>(s.size()), &extent);
        RECT fill = textRect;
        // Without full-row selection the bar is as wide as the text plus 6, which matches the
        // 3-pixel margin taken off each side of the text rectangle below. It does not go past the
        // column.
        if (highlight && !(lv.exStyle & LVS_EX_FULLROWSELECT))
            fill.right = std::min<LONG>(fill.right, fill.left + extent.cx + 6);
        // Highlight colours replace whatever the parent chose in custom draw.
        if (highlight) {
            back = active ? SysColor(COLOR_HIGHLIGHT) : SysColor(COLOR_BTNFACE);
            text = active ? SysColor(COLOR_HIGHLIGHTTEXT) : SysColor(COLOR_BTNTEXT);
        }
        // Paint has already filled the background with BackColor, so a cell in that colour needs
        // no fill. CLR_NONE asks for no background at all; a highlighted cell has just been given
        // a real colour.
        if (back != CLR_NONE && (highlight || back != BackColor(lv)))
            FillSolid(dc, fill, back);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, text);
        InflateRect(&textRect, -3, 0);
        DrawText(dc, s.c_str(), static_cast<int>(s.size()), &textRect,
                 DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX
                     | (lv.columns.empty() ? DT_LEFT : AlignOf(lv.columns[static_cast<size_t>(col)].fmt)));
        if (oldFont)
            SelectObject(dc, oldFont);
        if (col == 0 && (row.state & LVIS_FOCUSED) && lv.focused) {
            RECT focus = (lv.exStyle & LVS_EX_FULLROWSELECT) ? RECT { l.label.left, l.bounds.top, l.bounds.right, l.bounds.bottom } : fill;
            DrawFocusRect(dc, &focus);
        }
    }
    if (lv.exStyle & LVS_EX_GRIDLINES) {
        COLORREF grid = SysColor(COLOR_BTNFACE);
        DrawLine(dc, l.bounds.left, l.bounds.bottom - 1, l.bounds.right, l.bounds.bottom - 1, grid);
        for (int col = 1; col <= static_cast<int>(lv.columns.size()); ++col)
            DrawLine(dc, ColumnLeft(lv, col) - 1, l.bounds.top, ColumnLeft(lv, col) - 1, l.bounds.bottom, grid);
    }
    if (itemWants & CDRF_NOTIFYPOSTPAINT) {
        cd.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
        cd.nmcd.rc = l.bounds;
        SendNotify(hwnd, NM_CUSTOMDRAW, &cd.nmcd.hdr);
    }
}

// One paint cycle. The parent is asked first and may take over completely with CDRF_SKIPDEFAULT.
// Otherwise come the background, the rows that touch the update area, the header, and the
// post-paint notification if it was asked for. ListViewProc answers WM_ERASEBKGND with 1, so the
// background is filled here.
void Paint(HWND hwnd, ListView& lv)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT c = ClientRect(hwnd);
    HGDIOBJ oldFont = SelectObject(dc, ControlFont(lv.font));
    NMLVCUSTOMDRAW cd;
    cd.nmcd.dwDrawStage = CDDS_PREPAINT;
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = c;
    LRESULT wants = SendNotify(hwnd, NM_CUSTOMDRAW, &cd.nmcd.hdr);
    if (!(wants & CDRF_SKIPDEFAULT)) {
        FillSolid(dc, ps.rcPaint, BackColor(lv));
        int header = HeaderHeight(hwnd, lv);
        int height = RowHeight(hwnd, lv);
        // Rows are clipped below the header.
        SaveDC(dc);
        // A custom-draw handler works on the same DC, so the clip also keeps what it draws for a
        // row out of the header. RestoreDC removes it before the header is painted.
        IntersectClipRect(dc, 0, header, c.right, c.bottom);
        for (int i = lv.top; i < static_cast<int>(lv.rows.size()); ++i) {
            int y = RowTop(hwnd, lv, i);
            if (y >= c.bottom)
                break;
            if (y + height > ps.rcPaint.top && y < ps.rcPaint.bottom) {
                // Selected again for each row, because a handler may have left another font in the
                // DC while the previous row was drawn.
                SelectObject(dc, ControlFont(lv.font));
                PaintRow(hwnd, lv, dc, i, static_cast<DWORD>(wants));
            }
        }
        RestoreDC(dc, -1);
        if (header)
            PaintHeader(hwnd, lv, dc);
        if (wants & CDRF_NOTIFYPOSTPAINT) {
            cd.nmcd.dwDrawStage = CDDS_POSTPAINT;
            SendNotify(hwnd, NM_CUSTOMDRAW, &cd.nmcd.hdr);
        }
    }
    SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
}

// ---- Items -----------------------------------------------------------------

void SetCellText(Row& row, int subItem, LPCSTR text)
{
    // Grows the row as needed, so setting sub-item 4 of a row with one cell creates the empty
    // cells between. LPSTR_TEXTCALLBACK is a marker and not a string: it is compared and must not
    // be read. A null text clears the cell.
    if (subItem < 0)
        return;
    if (row.cells.size() <= static_cast<size_t>(subItem))
        row.cells.resize(static_cast<size_t>(subItem) + 1);
    Cell& cell = row.cells[static_cast<size_t>(subItem)];
    cell.callback = text == LPSTR_TEXTCALLBACK;
    cell.text = (!cell.callback && text) ? text : "";
}

// Builds the row completely, finds its place, shifts the stored indexes and then tells the parent.
// It returns the index actually used, which can differ from iItem. Sub-items cannot be inserted;
// their texts are set afterwards.
int InsertItem(HWND hwnd, ListView& lv, const LVITEM* in)
{
    if (!in || in->iSubItem != 0)
        return -1;
    Row row;
    row.cells.resize(std::max<size_t>(1, lv.columns.size()));
    if (in->mask & LVIF_TEXT)
        SetCellText(row, 0, in->pszText);
    if (in->mask & LVIF_IMAGE)
        row.image = in->iImage;
    if (in->mask & LVIF_PARAM)
        row.lParam = in->lParam;
    if (in->mask & LVIF_INDENT)
        row.indent = in->iIndent;
    // The first state is stored directly, without the changing and changed notifications that
    // SetState would send.
    if (in->mask & LVIF_STATE)
        row.state = in->state & in->stateMask;
    // With check boxes each row needs a state image, and 1 is the unchecked one. A state image
    // supplied by the caller is kept.
    if (Checkboxes(lv) && StateIndex(row.state) == 0)
        row.state |= INDEXTOSTATEIMAGEMASK(1);
    int count = static_cast<int>(lv.rows.size());
    // An index past the end appends, so callers may pass a very large number for that. A sorted
    // list ignores this position.
    int at = std::clamp(in->iItem, 0, count);
    LONG style = Style(hwnd);
    if (style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
        bool descending = (style & LVS_SORTDESCENDING) != 0;
        at = 0;
        // Finds the first row that sorts after the new one, without regard to case. In an
        // ascending list with "a" and "c", "b" stops at "c" and gets index 1. Equal texts do not
        // stop the search, so a new row goes behind its equals.
        while (at < count) {
            int cmp = strcasecmp(lv.rows[static_cast<size_t>(at)].cells[0].text.c_str(), row.cells[0].text.c_str());
            if (descending ? cmp < 0 : cmp > 0)
                break;
            ++at;
        }
    }
    lv.rows.insert(lv.rows.begin() + at, std::move(row));
    // Indexes at and after the new row moved down by one.
    if (lv.mark >= at)
        ++lv.mark;
    // When the row goes in above the view, top moves along and the same rows stay on screen. A row
    // inserted exactly at top becomes the first one shown.
    if (lv.top > at)
        ++lv.top;
    NotifyItem(hwnd, LVN_INSERTITEM, at, 0, 0, 0, 0, {}, in->mask & LVIF_PARAM ? in->lParam : 0);
    Changed(hwnd, lv);
    return at;
}

// The parent is told while the row still exists, so it can read the item and release what lParam
// refers to. Its handler may change the list, hence the second check. Afterwards the anchor and a
// pending press are dropped if they named this row, or moved up by one if they named a later one.
bool DeleteItem(HWND hwnd, ListView& lv, int index)
{
    if (!ValidIndex(lv, index))
        return false;
    NotifyItem(hwnd, LVN_DELETEITEM, index, 0, 0, 0, 0, {}, lv.rows[static_cast<size_t>(index)].lParam);
    if (!ValidIndex(lv, index))
        return false;
    lv.rows.erase(lv.rows.begin() + index);
    if (lv.mark == index)
        lv.mark = -1;
    else if (lv.mark > index)
        --lv.mark;
    if (lv.hot == index)
        lv.hot = -1;
    if (lv.pressItem == index)
        lv.pressItem = -1;
    else if (lv.pressItem > index)
        --lv.pressItem;
    Changed(hwnd, lv);
    return true;
}

// Used both for LVM_DELETEALLITEMS and when the window is destroyed, so the parent gets its chance
// to free item data in both cases. The rows are still present during the notifications, and the
// stored indexes are reset once they are gone.
void DeleteAll(HWND hwnd, ListView& lv)
{
    // A parent answering TRUE to LVN_DELETEALLITEMS does not want one LVN_DELETEITEM per item.
    bool quiet = NotifyItem(hwnd, LVN_DELETEALLITEMS, -1, 0, 0, 0, 0, {}, 0) != 0;
    if (!quiet)
        for (int i = 0; i < static_cast<int>(lv.rows.size()); ++i)
            NotifyItem(hwnd, LVN_DELETEITEM, i, 0, 0, 0, 0, {}, lv.rows[static_cast<size_t>(i)].lParam);
    lv.rows.clear();
    lv.top = 0;
    lv.mark = lv.hot = lv.pressItem = -1;
    Changed(hwnd, lv);
}

bool SetItem(HWND hwnd, ListView& lv, const LVITEM* in)
{
    if (!in || !ValidIndex(lv, in->iItem) || in->iSubItem < 0)
        return false;
    Row& row = lv.rows[static_cast<size_t>(in->iItem)];
    // Sub-items have a text and nothing else; the other fields in the mask are ignored for them,
    // and no notification is sent.
    if (in->iSubItem > 0) {
        if (in->mask & LVIF_TEXT)
            SetCellText(row, in->iSubItem, in->pszText);
        Invalidate(hwnd, lv);
        return true;
    }
    // Text, image, parameter and indent share one pair of notifications, and a refusal leaves all
    // of them untouched, along with the state. State is handled below by SetState, which sends a
    // pair of its own.
    UINT changed = in->mask & (LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_INDENT);
    if (changed) {
        if (NotifyItem(hwnd, LVN_ITEMCHANGING, in->iItem, 0, 0, 0, changed, {}, row.lParam))
            return false;
        Row& now = lv.rows[static_cast<size_t>(in->iItem)];
        if (in->mask & LVIF_TEXT)
            SetCellText(now, 0, in->pszText);
        if (in->mask & LVIF_IMAGE)
            now.image = in->iImage;
        if (in->mask & LVIF_PARAM)
            now.lParam = in->lParam;
        if (in->mask & LVIF_INDENT)
            now.indent = in->iIndent;
        NotifyItem(hwnd, LVN_ITEMCHANGED, in->iItem, 0, 0, 0, changed, {}, now.lParam);
    }
    if (in->mask & LVIF_STATE)
        SetState(hwnd, lv, in->iItem, in->state, in->stateMask);
    Invalidate(hwnd, lv);
    return true;
}

// Fills only the fields named in the mask. Text and image may have to come from the parent. For a
// sub-item, iSubItem selects the text, while image, parameter, state and indent are those of the
// row.
bool GetItem(HWND hwnd, ListView& lv, LVITEM* out)
{
    if (!out || !ValidIndex(lv, out->iItem) || out->iSubItem < 0)
        return false;
    Row& row = lv.rows[static_cast<size_t>(out->iItem)];
    if (out->mask & LVIF_TEXT)
        CopyText(CellText(hwnd, lv, out->iItem, out->iSubItem), out->pszText, out->cchTextMax);
    if (out->mask & LVIF_IMAGE)
        out->iImage = ImageOf(hwnd, lv, out->iItem);
    if (out->mask & LVIF_PARAM)
        out->lParam = row.lParam;
    if (out->mask & LVIF_STATE)
        out->state = row.state & out->stateMask;
    if (out->mask & LVIF_INDENT)
        out->iIndent = row.indent;
    return true;
}

// The search starts beside start, not on it: -1 begins with row 0, and 3 with LVNI_ABOVE looks at
// 2, 1, 0. All requested states must be present together. With no state flags the neighbouring row
// is the answer, or -1 at the end of the list.
int NextItem(const ListView& lv, int start, UINT flags)
{
    int count = static_cast<int>(lv.rows.size());
    int step = (flags & (LVNI_ABOVE | LVNI_TOLEFT)) ? -1 : 1;
    UINT want = flags & (LVNI_SELECTED | LVNI_FOCUSED | LVNI_CUT | LVNI_DROPHILITED);
    auto matches = [&](int i) {
        UINT s = lv.rows[static_cast<size_t>(i)].state;
        return ((want & LVNI_SELECTED) ? (s & LVIS_SELECTED) != 0 : true) && ((want & LVNI_FOCUSED) ? (s & LVIS_FOCUSED) != 0 : true)
            && ((want & LVNI_CUT) ? (s & LVIS_CUT) != 0 : true) && ((want & LVNI_DROPHILITED) ? (s & LVIS_DROPHILITED) != 0 : true);
    };
    for (int i = start + step; i >= 0 && i < count; i += step)
        if (matches(i))
            return i;
    return -1;
}

// Begins after start, so -1 searches the whole list. LVFI_PARAM takes precedence over text. Text
// is compared without regard to case, and LVFI_PARTIAL matches a beginning: "ab" finds "Abc".
// Callback texts are fetched from the parent during the search.
int FindItem(HWND hwnd, ListView& lv, int start, const LVFINDINFO* find)
{
    if (!find)
        return -1;
    int count = static_cast<int>(lv.rows.size());
    auto matches = [&](int i) {
        if (find->flags & LVFI_PARAM)
            return lv.rows[static_cast<size_t>(i)].lParam == find->lParam;
        if ((find->flags & (LVFI_STRING | LVFI_PARTIAL)) && find->psz) {
            std::string text = CellText(hwnd, lv, i, 0);
            size_t n = std::strlen(find->psz);
            if (find->flags & LVFI_PARTIAL)
                return text.size() >= n && strncasecmp(text.c_str(), find->psz, n) == 0;
            return strcasecmp(text.c_str(), find->psz) == 0;
        }
        return false;
    };
    for (int i = start + 1; i < count; ++i)
        if (matches(i))
            return i;
    // The wrapped part runs from row 0 up to and including start, so each row is looked at once at
    // most and start itself comes last.
    if (find->flags & LVFI_WRAP)
        for (int i = 0; i <= start && i < count; ++i)
            if (matches(i))
                return i;
    return -1;
}

// ---- Columns ---------------------------------------------------------------

int StringWidth(HWND hwnd, const ListView& lv, const std::string& text)
{
    // Uses the control's font, the one TextHeight measures with. The result has no margins;
    // SetColumnWidth adds those.
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, ControlFont(lv.font));
    SIZE size {};
    GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return size.cx;
}

// Copies the fields named in the mask and leaves the others as they are. It serves both a new
// column with default values and an existing one. A negative width becomes 0 here.
void ApplyColumn(Column& col, const LVCOLUMN* in)
{
    if (in->mask & LVCF_TEXT)
        col.text = in->pszText && in->pszText != LPSTR_TEXTCALLBACK ? in->pszText : "";
    if (in->mask & LVCF_WIDTH)
        col.width = std::max(0, in->cx);
    if (in->mask & LVCF_FMT)
        col.fmt = in->fmt;
    if (in->mask & LVCF_IMAGE)
        col.image = in->iImage;
    if (in->mask & LVCF_ORDER)
        col.order = in->iOrder;
    if (in->mask & LVCF_SUBITEM)
        col.subItem = std::max(0, in->iSubItem);
}

// Sets a width in pixels or works it out from the contents. The automatic widths add the margins
// used in painting: 12 for the header text, which is inset 6 on each side, and 6 for the cells,
// inset 3. Measuring reads the text of every row, including callback texts.
bool SetColumnWidth(HWND hwnd, ListView& lv, int column, int width)
{
    if (column < 0 || column >= static_cast<int>(lv.columns.size()))
        return false;
    if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
        int widest = width == LVSCW_AUTOSIZE_USEHEADER ? StringWidth(hwnd, lv, lv.columns[static_cast<size_t>(column)].text) + 12 : 0;
        for (int i = 0; i < static_cast<int>(lv.rows.size()); ++i)
            widest = std::max(widest, StringWidth(hwnd, lv, CellText(hwnd, lv, i, lv.columns[static_cast<size_t>(column)].subItem)) + 6);
        // In the first column the images stand before the text. Adding hpos undoes the scrolling
        // that Layout includes. With check boxes, no icons and no indent this adds 2 + 13 + 2 = 17
        // pixels. The indent of row 0 is taken for the column.
        if (column == 0 && !lv.rows.empty())
            widest += Layout(hwnd, lv, 0).label.left + lv.hpos;
        // The last column given LVSCW_AUTOSIZE_USEHEADER fills the rest of the view.
        if (width == LVSCW_AUTOSIZE_USEHEADER && column == static_cast<int>(lv.columns.size()) - 1) {
            RECT c = ClientRect(hwnd);
            // Here too hpos is added back, so the space left over is measured as if the view were
            // not scrolled.
            widest = std::max(widest, static_cast<int>(c.right) - (ColumnLeft(lv, column) + lv.hpos));
        }
        width = widest;
    }
    lv.columns[static_cast<size_t>(column)].width = std::max(0, width);
    Changed(hwnd, lv);
    return true;
}

// ---- Input -----------------------------------------------------------------

void HeaderPress(HWND hwnd, ListView& lv, POINT pt)
{
    // Dividers are tried before columns, because the pixels around a divider also lie inside a
    // column. The capture keeps the drag going when the pointer leaves the header or the window.
    int divider = DividerAt(lv, pt.x);
    if (divider >= 0) {
        lv.sizingColumn = divider;
        lv.sizingStart = pt.x;
        lv.sizingWidth = lv.columns[static_cast<size_t>(divider)].width;
        SetCapture(hwnd);
        return;
    }
    int col = ColumnAt(lv, pt.x);
    if (col >= 0 && !(Style(hwnd) & LVS_NOSORTHEADER)) {
        lv.pressedColumn = col;
        SetCapture(hwnd);
        Invalidate(hwnd, lv);
    }
}

// Takes the focus, then sends the press to the header or the rows. Selection changes on the press;
// the click notification waits for ButtonUp, and MouseMove may turn the press into a drag before
// that. A press on empty space is remembered too, with item -1, so that its release is still
// reported.
void ButtonDown(HWND hwnd, ListView& lv, UINT msg, POINT pt, WPARAM keys)
{
    SetFocus(hwnd);
    if (HasHeader(hwnd) && pt.y < HeaderHeight(hwnd, lv)) {
        if (msg == WM_LBUTTONDOWN)
            HeaderPress(hwnd, lv, pt);
        return;
    }
    UINT flags = 0;
    int sub = 0;
    int item = HitTest(hwnd, lv, pt, &flags, &sub);
    // The test for a valid item is needed as well as the flag: LVHT_ABOVE and LVHT_ONITEMSTATEICON
    // have the same value.
    if (msg == WM_LBUTTONDOWN && item >= 0 && (flags & LVHT_ONITEMSTATEICON) && Checkboxes(lv)) {
        ToggleCheck(hwnd, lv, item);
    } else if (item < 0) {
        // A click on empty space clears the selection, unless Ctrl or Shift is held.
        if (msg == WM_LBUTTONDOWN && !(keys & (MK_CONTROL | MK_SHIFT)))
            SetAllStates(hwnd, lv, 0, LVIS_SELECTED);
    } else if (msg == WM_LBUTTONDOWN && (keys & MK_CONTROL) && !(Style(hwnd) & LVS_SINGLESEL)) {
        UINT s = lv.rows[static_cast<size_t>(item)].state;
        // Toggles the selection of this row, moves the focus to it and makes it the anchor for a
        // later Shift-click. The other rows keep their selection.
        SetState(hwnd, lv, item, ((s & LVIS_SELECTED) ? 0 : LVIS_SELECTED) | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        lv.mark = item;
    } else if (msg == WM_LBUTTONDOWN && (keys & MK_SHIFT)) {
        MoveTo(hwnd, lv, item, true, false);
    } else if (!(msg == WM_RBUTTONDOWN && (lv.rows[static_cast<size_t>(item)].state & LVIS_SELECTED))) {
        MoveTo(hwnd, lv, item, false, false);
    }
    lv.pressItem = item;
    lv.pressButton = msg;
    lv.pressPoint = pt;
    SetCapture(hwnd);
}

// Ends a header action or a row press. A release with no matching press is ignored, which also
// covers the release after a drag has begun and the one after a double click, so neither produces
// a click.
void ButtonUp(HWND hwnd, ListView& lv, UINT msg, POINT pt)
{
    if (lv.sizingColumn >= 0 || lv.pressedColumn >= 0) {
        // Copied before ReleaseCapture, because the WM_CAPTURECHANGED that it causes resets these
        // fields.
        int col = lv.pressedColumn;
        lv.sizingColumn = lv.pressedColumn = -1;
        if (GetCapture() == hwnd)
            ReleaseCapture();
        Invalidate(hwnd, lv);
        // The click counts if the pointer is still over the pressed column in the header. After a
        // resize col is -1 and nothing is sent.
        if (col >= 0 && ColumnAt(lv, pt.x) == col && pt.y < HeaderHeight(hwnd, lv))
            NotifyItem(hwnd, LVN_COLUMNCLICK, -1, col, 0, 0, 0, {}, 0);
        return;
    }
    if (!lv.pressButton || (msg == WM_LBUTTONUP) != (lv.pressButton == WM_LBUTTONDOWN))
        return;
    lv.pressButton = 0;
    if (GetCapture() == hwnd)
        ReleaseCapture();
    UINT flags = 0;
    int sub = 0;
    int item = HitTest(hwnd, lv, pt, &flags, &sub);
    if (msg == WM_LBUTTONUP) {
        NotifyActivate(hwnd, NM_CLICK, item, sub, pt);
    } else if (!NotifyActivate(hwnd, NM_RCLICK, item, sub, pt)) {
        POINT screen = pt;
        ClientToScreen(hwnd, &screen);
        SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(screen.x, screen.y));
    }
}

// Creates the tip window on first use and keeps its single tool over the row under the pointer.
// The tool's text is a callback: when the tip is about to show, it sends TTN_GETDISPINFO, which
// ListViewProc passes to InfoTipText. That function reads tipItem and tipSubItem, so they are set
// here first.
void UpdateInfoTip(HWND hwnd, ListView& lv, int item, int sub, const MSG& relay)
{
    if (!(lv.exStyle & LVS_EX_INFOTIP))
        return;
    if (!lv.tip) {
        lv.tip = CreateWindowEx(0, TOOLTIPS_CLASS, nullptr, TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0, 0, 0, hwnd, nullptr,
                                nullptr, nullptr);
        TTTOOLINFO ti;
        ti.hwnd = hwnd;
        ti.uId = 1;
        ti.lpszText = LPSTR_TEXTCALLBACK;
        SendMessage(lv.tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti));
        SendMessage(lv.tip, TTM_SETMAXTIPWIDTH, 0, 400);
    }
    if (item != lv.tipItem || sub != lv.tipSubItem) {
        // A new item: the tool covers its row and the tip starts its delay again.
        lv.tipItem = item;
        lv.tipSubItem = sub;
        TTTOOLINFO ti;
        ti.hwnd = hwnd;
        ti.uId = 1;
        if (item >= 0)
            ti.rect = Layout(hwnd, lv, item).bounds;
        SendMessage(lv.tip, TTM_ACTIVATE, FALSE, 0);
        SendMessage(lv.tip, TTM_NEWTOOLRECT, 0, reinterpret_cast<LPARAM>(&ti));
        SendMessage(lv.tip, TTM_ACTIVATE, TRUE, 0);
    }
    // The tip window does not see the list's mouse messages by itself, so each move is relayed to
    // run its delay.
    SendMessage(lv.tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relay));
}

// Handles, in this order, a column being resized, a press that may become a drag, and plain
// hovering, which feeds the info tip. The first two return early, so no tip starts while they are
// going on.
void MouseMove(HWND hwnd, ListView& lv, POINT pt, LPARAM lParam, WPARAM buttons)
{
    if (lv.sizingColumn >= 0) {
        // With a width of 60 at the start and the pointer moved from 100 to 130 the column becomes
        // 90. Going far to the left stops at 0.
        lv.columns[static_cast<size_t>(lv.sizingColumn)].width = std::max(0, lv.sizingWidth + pt.x - lv.sizingStart);
        Changed(hwnd, lv);
        return;
    }
    // A press whose release never came here (another loop took it) is over:
    // a move without its button drags nothing.
    if (lv.pressButton && !(buttons & (lv.pressButton == WM_LBUTTONDOWN ? MK_LBUTTON : MK_RBUTTON))) {
        lv.pressButton = 0;
        lv.pressItem = -1;
        if (GetCapture() == hwnd)
            ReleaseCapture();
    }
    if (lv.pressButton && lv.pressItem >= 0) {
        int dx = std::abs(pt.x - lv.pressPoint.x), dy = std::abs(pt.y - lv.pressPoint.y);
        // The press becomes a drag once the pointer has gone further than the system's drag
        // distance in either direction. Until then small movements still count as a click.
        if (dx > GetSystemMetrics(SM_CXDRAG) || dy > GetSystemMetrics(SM_CYDRAG)) {
            // Both are copied and cleared before the capture is released and the parent is told.
            // The parent may run a drag loop inside the notification, and the press must be over
            // by then. The position reported is that of the press, not the present one.
            UINT button = lv.pressButton;
            int item = lv.pressItem;
            lv.pressButton = 0;
            lv.pressItem = -1;
            if (GetCapture() == hwnd)
                ReleaseCapture();
            NotifyItem(hwnd, button == WM_LBUTTONDOWN ? LVN_BEGINDRAG : LVN_BEGINRDRAG, item, 0, 0, 0, 0, lv.pressPoint,
                       lv.rows[static_cast<size_t>(item)].lParam);
        }
        return;
    }
    UINT flags = 0;
    int sub = 0;
    int item = HitTest(hwnd, lv, pt, &flags, &sub);
    MSG relay {};
    relay.hwnd = hwnd;
    relay.message = WM_MOUSEMOVE;
    relay.lParam = lParam;
    UpdateInfoTip(hwnd, lv, item, sub, relay);
}

// Answers the tip's request for text. The buffer starts out with the item's own text, so a parent
// that ignores LVN_GETINFOTIP still gets a tip with the label.
LRESULT InfoTipText(HWND hwnd, ListView& lv, NMTTDISPINFO* info)
{
    if (!ValidIndex(lv, lv.tipItem))
        return 0;
    // The tip receives a pointer to this text and reads it after the function has returned, so it
    // cannot be a local array. The next request on the same thread overwrites it.
    static thread_local char text[1024];
    std::string shown = CellText(hwnd, lv, lv.tipItem, 0);
    CopyText(shown, text, sizeof text);
    NMLVGETINFOTIP tip;
    tip.pszText = text;
    tip.cchTextMax = sizeof text;
    tip.iItem = lv.tipItem;
    tip.iSubItem = lv.tipSubItem;
    tip.lParam = lv.rows[static_cast<size_t>(lv.tipItem)].lParam;
    tip.dwFlags = 0;
    SendNotify(hwnd, LVN_GETINFOTIP, &tip.hdr);
    // The parent may have filled the buffer to the end, so the terminator is put back.
    text[sizeof text - 1] = '\0';
    info->lpszText = text;
    return 0;
}

// Reports the key to the parent first and reads the number of rows afterwards, since the handler
// may delete some. The movement keys work out a target row and hand it to MoveTo, where Shift
// extends the selection and Ctrl moves the focus alone. Space and Enter act on the focused row and
// return.
void KeyDown(HWND hwnd, ListView& lv, WPARAM key)
{
    NMLVKEYDOWN nm;
    nm.wVKey = static_cast<WORD>(key);
    SendNotify(hwnd, LVN_KEYDOWN, &nm.hdr);
    int count = static_cast<int>(lv.rows.size());
    if (count == 0)
        return;
    int focus = FocusedItem(lv);
    // One row less than the view, so a row of the old page stays visible. With 10 rows shown, Page
    // Down moves by 9.
    int page = std::max(1, RowsPerPage(hwnd, lv) - 1);
    bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
    int target = -1;
    switch (key) {
    case VK_UP: target = focus < 0 ? 0 : std::max(0, focus - 1); break;
    case VK_DOWN: target = focus < 0 ? 0 : std::min(count - 1, focus + 1); break;
    case VK_HOME: target = 0; break;
    case VK_END: target = count - 1; break;
    case VK_PRIOR: target = std::max(0, (focus < 0 ? 0 : focus) - page); break;
    case VK_NEXT: target = std::min(count - 1, (focus < 0 ? 0 : focus) + page); break;
    case VK_SPACE:
        if (focus < 0)
            break;
        // With check boxes Space toggles the check and leaves the selection as it is. Otherwise
        // Ctrl+Space toggles the selection of the focused row, and Space alone selects it.
        if (Checkboxes(lv)) {
            ToggleCheck(hwnd, lv, focus);
        } else if (ctrl && !(Style(hwnd) & LVS_SINGLESEL)) {
            SetState(hwnd, lv, focus, (lv.rows[static_cast<size_t>(focus)].state & LVIS_SELECTED) ? 0 : LVIS_SELECTED, LVIS_SELECTED);
        } else {
            MoveTo(hwnd, lv, focus, false, false);
        }
        return;
    case VK_RETURN:
        SendSimpleNotify(hwnd, NM_RETURN);
        if (focus >= 0)
            NotifyActivate(hwnd, LVN_ITEMACTIVATE, focus, 0, {});
        return;
    default:
        return;
    }
    MoveTo(hwnd, lv, target, shift, ctrl);
}

// Typing a letter moves to the next item whose label starts with it.
void TypeAhead(HWND hwnd, ListView& lv, WPARAM ch)
{
    // Leaves out Space, which KeyDown handles, as well as control characters and anything beyond
    // ASCII.
    if (ch <= 0x20 || ch > 0x7E || lv.rows.empty())
        return;
    int count = static_cast<int>(lv.rows.size());
    int start = FocusedItem(lv);
    for (int n = 1; n <= count; ++n) {
        // Goes round the list once, starting after the focused row and ending on it. Adding count
        // keeps the sum from being negative: with no focus, start is -1 and the first index is 0.
        // In a list of 5 with the focus on row 4 it continues at 0.
        int i = (start + n + count) % count;
        std::string text = CellText(hwnd, lv, i, 0);
        if (!text.empty() && std::tolower(static_cast<unsigned char>(text[0])) == std::tolower(static_cast<int>(ch))) {
            MoveTo(hwnd, lv, i, false, false);
            return;
        }
    }
}

// Turns scroll bar codes into positions. No limits are checked here, because ScrollTo and
// ScrollHorizontally clamp; that is why SB_BOTTOM can pass the row count and SB_RIGHT the full
// width. Vertical steps are rows and horizontal ones pixels.
void Scroll(HWND hwnd, ListView& lv, bool vertical, WPARAM wParam)
{
    int code = LOWORD(wParam);
    int track = TrackPosition(hwnd, vertical ? SB_VERT : SB_HORZ, HIWORD(wParam));
    if (vertical) {
        int page = std::max(1, RowsPerPage(hwnd, lv));
        switch (code) {
        case SB_LINEUP: ScrollTo(hwnd, lv, lv.top - 1); break;
        case SB_LINEDOWN: ScrollTo(hwnd, lv, lv.top + 1); break;
        case SB_PAGEUP: ScrollTo(hwnd, lv, lv.top - page); break;
        case SB_PAGEDOWN: ScrollTo(hwnd, lv, lv.top + page); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: ScrollTo(hwnd, lv, track); break;
        case SB_TOP: ScrollTo(hwnd, lv, 0); break;
        case SB_BOTTOM: ScrollTo(hwnd, lv, static_cast<int>(lv.rows.size())); break;
        default: break;
        }
        return;
    }
    RECT c = ClientRect(hwnd);
    switch (code) {
    case SB_LINELEFT: ScrollHorizontally(hwnd, lv, lv.hpos - 16); break;
    case SB_LINERIGHT: ScrollHorizontally(hwnd, lv, lv.hpos + 16); break;
    case SB_PAGELEFT: ScrollHorizontally(hwnd, lv, lv.hpos - c.right); break;
    case SB_PAGERIGHT: ScrollHorizontally(hwnd, lv, lv.hpos + c.right); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: ScrollHorizontally(hwnd, lv, track); break;
    case SB_LEFT: ScrollHorizontally(hwnd, lv, 0); break;
    case SB_RIGHT: ScrollHorizontally(hwnd, lv, TotalWidth(lv)); break;
    default: break;
    }
}

// Sorts a list of indexes first and moves the rows afterwards. During the comparisons the rows
// stay where they are, so less receives positions that are still valid in lv.rows. Rows that
// compare equal keep their order.
template <class Less>
void SortRows(HWND hwnd, ListView& lv, Less less)
{
    std::vector<int> order(lv.rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), less);
    std::vector<Row> sorted;
    sorted.reserve(lv.rows.size());
    for (int i : order)
        sorted.push_back(std::move(lv.rows[static_cast<size_t>(i)]));
    lv.rows = std::move(sorted);
    if (lv.mark >= 0)
        lv.mark = static_cast<int>(std::find(order.begin(), order.end(), lv.mark) - order.begin());
    Invalidate(hwnd, lv);
}

// Shared by LVM_GETITEMRECT and LVM_GETSUBITEMRECT. The code arrives by value, which matters
// because those messages pass it inside the very rectangle that is overwritten here. An unknown
// code answers false and leaves the rectangle alone.
bool ItemRect(HWND hwnd, ListView& lv, int index, int code, RECT* out)
{
    if (!ValidIndex(lv, index) || !out)
        return false;
    CellLayout l = Layout(hwnd, lv, index);
    switch (code) {
    case LVIR_BOUNDS: *out = l.bounds; break;
    case LVIR_ICON: *out = l.icon; break;
    case LVIR_LABEL: *out = l.label; break;
    case LVIR_SELECTBOUNDS:
        *out = (lv.exStyle & LVS_EX_FULLROWSELECT) ? l.bounds : RECT { l.state.left, l.bounds.top, l.label.right, l.bounds.bottom };
        break;
    default: return false;
    }
    return true;
}

} // namespace

namespace lum::comctl {

// Window procedure of the list. StateFor supplies the window's ListView, and without one the
// message goes to the default handler. Messages that alter rows, columns or sizes end in Changed,
// and those that affect just the looks end in Invalidate.
LRESULT CALLBACK ListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    ListView* lv = StateFor<ListView>(hwnd, msg, lParam);
    if (!lv)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_DESTROY:
        // Done while the window and its state still exist, so the parent gets the delete
        // notifications for the remaining items.
        DeleteAll(hwnd, *lv);
        if (lv->tip)
            DestroyWindow(lv->tip);
        lv->tip = nullptr;
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        Paint(hwnd, *lv);
        return 0;
    case WM_SIZE:
        Changed(hwnd, *lv);
        return 0;
    case WM_SETFONT:
        lv->font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam))
            Changed(hwnd, *lv);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(lv->font);
    case WM_SETREDRAW:
        lv->redraw = wParam != 0;
        // Changed brings the view up to date in one go after the updates made while drawing was
        // off.
        if (lv->redraw)
            Changed(hwnd, *lv);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        lv->focused = msg == WM_SETFOCUS;
        SendSimpleNotify(hwnd, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
        Invalidate(hwnd, *lv);
        return 0;
    case WM_GETDLGCODE:
        // Tells a dialog to leave the arrow keys and typed characters to the list; KeyDown and
        // TypeAhead need them.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        ButtonDown(hwnd, *lv, msg, PointFromLParam(lParam), wParam);
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        ButtonUp(hwnd, *lv, msg, PointFromLParam(lParam));
        return 0;
    case WM_CAPTURECHANGED:
        // The capture went to another window or was released, so a press or column drag is over.
        // If the list itself is named as the new owner, the press goes on.
        if (reinterpret_cast<HWND>(lParam) != hwnd) {
            lv->pressButton = 0;
            lv->pressItem = -1;
            lv->sizingColumn = -1;
            lv->pressedColumn = -1;
        }
        return 0;
    case WM_MOUSEMOVE:
        MouseMove(hwnd, *lv, PointFromLParam(lParam), lParam, wParam);
        return 0;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK: {
        POINT pt = PointFromLParam(lParam);
        if (HasHeader(hwnd) && pt.y < HeaderHeight(hwnd, *lv)) {
            int divider = DividerAt(*lv, pt.x);
            if (divider >= 0)
                SetColumnWidth(hwnd, *lv, divider, LVSCW_AUTOSIZE);
            return 0;
        }
        UINT flags = 0;
        int sub = 0;
        int item = HitTest(hwnd, *lv, pt, &flags, &sub);
        // The second press of a quick pair arrives as a double click and not as a button-down.
        // Toggling here makes each of two fast clicks on a check box count.
        if (msg == WM_LBUTTONDBLCLK && item >= 0 && (flags & LVHT_ONITEMSTATEICON) && Checkboxes(*lv)) {
            ToggleCheck(hwnd, *lv, item);
            return 0;
        }
        NotifyActivate(hwnd, msg == WM_LBUTTONDBLCLK ? NM_DBLCLK : NM_RDBLCLK, item, sub, pt);
        if (msg == WM_LBUTTONDBLCLK && item >= 0)
            NotifyActivate(hwnd, LVN_ITEMACTIVATE, item, sub, pt);
        return 0;
    }
    case WM_KEYDOWN:
        KeyDown(hwnd, *lv, wParam);
        return 0;
    case WM_CHAR:
        TypeAhead(hwnd, *lv, wParam);
        return 0;
    case WM_MOUSEWHEEL: {
        UINT lines = 3;
        SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
        // Multiplying before dividing keeps small wheel steps: with 3 lines, a delta of 120 moves
        // 3 rows and a delta of 40 still moves 1. Turning the wheel forward gives a positive delta
        // and scrolls up.
        ScrollTo(hwnd, *lv, lv->top - GET_WHEEL_DELTA_WPARAM(wParam) * static_cast<int>(lines) / WHEEL_DELTA);
        return 0;
    }
    case WM_VSCROLL:
    case WM_HSCROLL:
        Scroll(hwnd, *lv, msg == WM_VSCROLL, wParam);
        return 0;
    case WM_NOTIFY: {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        if (hdr && hdr->hwndFrom == lv->tip && hdr->code == static_cast<UINT>(TTN_GETDISPINFO))
            return InfoTipText(hwnd, *lv, reinterpret_cast<NMTTDISPINFO*>(hdr));
        return 0;
    }

    case LVM_GETBKCOLOR:
        return BackColor(*lv);
    case LVM_SETBKCOLOR:
        lv->back = static_cast<COLORREF>(lParam);
        Invalidate(hwnd, *lv);
        return TRUE;
    case LVM_GETTEXTCOLOR:
        return TextColor(*lv);
    case LVM_SETTEXTCOLOR:
        lv->textColor = static_cast<COLORREF>(lParam);
        Invalidate(hwnd, *lv);
        return TRUE;
    case LVM_GETTEXTBKCOLOR:
        return lv->textBack == CLR_INVALID ? BackColor(*lv) : lv->textBack;
    case LVM_SETTEXTBKCOLOR:
        lv->textBack = static_cast<COLORREF>(lParam);
        Invalidate(hwnd, *lv);
        return TRUE;
    case LVM_GETIMAGELIST:
        switch (wParam) {
        case LVSIL_NORMAL: return reinterpret_cast<LRESULT>(lv->normal);
        case LVSIL_SMALL: return reinterpret_cast<LRESULT>(lv->small);
        case LVSIL_STATE: return reinterpret_cast<LRESULT>(lv->stateList);
        default: return 0;
        }
    case LVM_SETIMAGELIST: {
        HIMAGELIST* slot = wParam == LVSIL_NORMAL ? &lv->normal : wParam == LVSIL_SMALL ? &lv->small
            : wParam == LVSIL_STATE ? &lv->stateList : nullptr;
        if (!slot)
            return 0;
        HIMAGELIST old = *slot;
        *slot = reinterpret_cast<HIMAGELIST>(lParam);
        // The size of the images enters into the row height, so the view is laid out again. The
        // previous list is returned to the caller.
        Changed(hwnd, *lv);
        return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETITEMCOUNT:
        return static_cast<LRESULT>(lv->rows.size());
    case LVM_SETITEMCOUNT:
        // Only a hint for memory; the number of items does not change. The limit of 1 << 20 rows
        // keeps a huge value from reserving without bound.
        lv->rows.reserve(std::min<size_t>(wParam, 1u << 20));
        return TRUE;
    case LVM_GETITEM:
        return GetItem(hwnd, *lv, reinterpret_cast<LVITEM*>(lParam));
    case LVM_SETITEM:
        return SetItem(hwnd, *lv, reinterpret_cast<const LVITEM*>(lParam));
    case LVM_INSERTITEM:
        return InsertItem(hwnd, *lv, reinterpret_cast<const LVITEM*>(lParam));
    case LVM_DELETEITEM:
        return DeleteItem(hwnd, *lv, static_cast<int>(wParam));
    case LVM_DELETEALLITEMS:
        DeleteAll(hwnd, *lv);
        return TRUE;
    case LVM_GETCALLBACKMASK:
        return lv->callbackMask;
    case LVM_SETCALLBACKMASK:
        lv->callbackMask = static_cast<UINT>(wParam);
        return TRUE;
    case LVM_GETNEXTITEM:
        return NextItem(*lv, static_cast<int>(wParam), LOWORD(lParam));
    case LVM_FINDITEM:
        return FindItem(hwnd, *lv, static_cast<int>(wParam), reinterpret_cast<const LVFINDINFO*>(lParam));
    case LVM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        // On entry the left field holds the LVIR_ code; on return the rectangle holds the result.
        return r && ItemRect(hwnd, *lv, static_cast<int>(wParam), r->left, r);
    }
    case LVM_GETSUBITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        int index = static_cast<int>(wParam);
        if (!r || !ValidIndex(*lv, index))
            return FALSE;
        // The caller passes the sub-item in top and the code in left. Both are read before the
        // rectangle is written.
        int sub = r->top;
        int code = r->left;
        if (sub < 0 || (sub > 0 && sub >= static_cast<int>(lv->columns.size())))
            return FALSE;
        if (sub == 0)
            return ItemRect(hwnd, *lv, index, code, r);
        CellLayout l = Layout(hwnd, *lv, index);
        *r = { ColumnLeft(*lv, sub), l.bounds.top, ColumnLeft(*lv, sub + 1), l.bounds.bottom };
        // Cells after the first have no icon, so the icon rectangle is empty and lies at the left
        // edge of the cell.
        if (code == LVIR_ICON)
            r->right = r->left;
        return TRUE;
    }
    case LVM_GETSTRINGWIDTH:
        return lParam ? StringWidth(hwnd, *lv, reinterpret_cast<LPCSTR>(lParam)) : 0;
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
        auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
        if (!info)
            return -1;
        int sub = 0;
        info->iItem = HitTest(hwnd, *lv, info->pt, &info->flags, &sub);
        if (msg == LVM_SUBITEMHITTEST)
            info->iSubItem = info->iItem >= 0 ? sub : -1;
        return info->iItem;
    }
    case LVM_ENSUREVISIBLE:
        EnsureVisible(hwnd, *lv, static_cast<int>(wParam), lParam != 0);
        return ValidIndex(*lv, static_cast<int>(wParam));
    case LVM_SCROLL:
        ScrollHorizontally(hwnd, *lv, lv->hpos + static_cast<int>(wParam));
        // The vertical distance is given in pixels and turned into whole rows. With rows of 17
        // pixels, 40 scrolls by 2 and 10 does not scroll.
        ScrollTo(hwnd, *lv, lv->top + static_cast<int>(lParam) / std::max(1, RowHeight(hwnd, *lv)));
        return TRUE;
    case LVM_REDRAWITEMS:
    case LVM_UPDATE:
    case LVM_ARRANGE:
        Invalidate(hwnd, *lv);
        return TRUE;
    case LVM_GETCOLUMN: {
        auto* out = reinterpret_cast<LVCOLUMN*>(lParam);
        int index = static_cast<int>(wParam);
        if (!out || index < 0 || index >= static_cast<int>(lv->columns.size()))
            return FALSE;
        const Column& col = lv->columns[static_cast<size_t>(index)];
        if (out->mask & LVCF_TEXT)
            CopyText(col.text, out->pszText, out->cchTextMax);
        if (out->mask & LVCF_WIDTH)
            out->cx = col.width;
        if (out->mask & LVCF_FMT)
            out->fmt = col.fmt;
        if (out->mask & LVCF_IMAGE)
            out->iImage = col.image;
        // Columns are shown in vector order, so the index is also the display position.
        if (out->mask & LVCF_ORDER)
            out->iOrder = index;
        if (out->mask & LVCF_SUBITEM)
            out->iSubItem = col.subItem;
        return TRUE;
    }
    case LVM_SETCOLUMN: {
        auto* in = reinterpret_cast<const LVCOLUMN*>(lParam);
        int index = static_cast<int>(wParam);
        if (!in || index < 0 || index >= static_cast<int>(lv->columns.size()))
            return FALSE;
        ApplyColumn(lv->columns[static_cast<size_t>(index)], in);
        Changed(hwnd, *lv);
        return TRUE;
    }
    case LVM_INSERTCOLUMN: {
        auto* in = reinterpret_cast<const LVCOLUMN*>(lParam);
        if (!in)
            return -1;
        int at = std::clamp(static_cast<int>(wParam), 0, static_cast<int>(lv->columns.size()));
        Column col;
        ApplyColumn(col, in);
        if (at == 0)
            col.fmt = (col.fmt & ~LVCFMT_JUSTIFYMASK) | LVCFMT_LEFT; // the first column is always left-aligned
        // Without a sub-item from the caller the column shows the one that equals its position.
        // The cells in the rows are found by sub-item, so inserting a column moves no texts.
        col.subItem = (in->mask & LVCF_SUBITEM) ? std::max(0, in->iSubItem) : at;
        lv->columns.insert(lv->columns.begin() + at, col);
        Changed(hwnd, *lv);
        return at;
    }
    case LVM_DELETECOLUMN: {
        int index = static_cast<int>(wParam);
        if (index < 0 || index >= static_cast<int>(lv->columns.size()))
            return FALSE;
        lv->columns.erase(lv->columns.begin() + index);
        Changed(hwnd, *lv);
        return TRUE;
    }
    case LVM_GETCOLUMNWIDTH: {
        int index = static_cast<int>(wParam);
        return index >= 0 && index < static_cast<int>(lv->columns.size()) ? lv->columns[static_cast<size_t>(index)].width : 0;
    }
    case LVM_SETCOLUMNWIDTH:
        // The cast to SHORT keeps the sign, so the low word 0xFFFF arrives as -1, which is
        // LVSCW_AUTOSIZE, and 0xFFFE as -2, LVSCW_AUTOSIZE_USEHEADER.
        return SetColumnWidth(hwnd, *lv, static_cast<int>(wParam), static_cast<SHORT>(LOWORD(lParam)));
    case LVM_GETHEADER:
        return 0; // the header is drawn by the list itself
    // The rectangle around all rows and columns in client coordinates. Its top lies above the
    // header's lower edge by the height of the rows scrolled away.
    case LVM_GETVIEWRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r)
            return FALSE;
        *r = { -lv->hpos, HeaderHeight(hwnd, *lv) - lv->top * RowHeight(hwnd, *lv), TotalWidth(*lv) - lv->hpos,
               HeaderHeight(hwnd, *lv) + (static_cast<int>(lv->rows.size()) - lv->top) * RowHeight(hwnd, *lv) };
        return TRUE;
    }
    case LVM_GETTOPINDEX:
        return lv->top;
    case LVM_GETCOUNTPERPAGE:
        return RowsPerPage(hwnd, *lv);
    case LVM_GETORIGIN:
        if (lParam)
            *reinterpret_cast<POINT*>(lParam) = { lv->hpos, 0 };
        return TRUE;
    case LVM_SETITEMSTATE: {
        auto* in = reinterpret_cast<const LVITEM*>(lParam);
        if (!in)
            return FALSE;
        int index = static_cast<int>(static_cast<intptr_t>(wParam));
        // Index -1 applies the state to all items.
        if (static_cast<int>(wParam) == -1) {
            SetAllStates(hwnd, *lv, in->state, in->stateMask);
            return TRUE;
        }
        // If there is no anchor yet, the first item selected through this message becomes it, so a
        // later Shift-click has a row to extend from.
        if (in->stateMask & in->state & LVIS_SELECTED)
            lv->mark = lv->mark < 0 ? index : lv->mark;
        return SetState(hwnd, *lv, index, in->state, in->stateMask);
    }
    case LVM_GETITEMSTATE: {
        int index = static_cast<int>(wParam);
        return ValidIndex(*lv, index) ? (lv->rows[static_cast<size_t>(index)].state & static_cast<UINT>(lParam)) : 0;
    }
    case LVM_GETITEMTEXT: {
        auto* out = reinterpret_cast<LVITEM*>(lParam);
        int index = static_cast<int>(wParam);
        if (!out || !ValidIndex(*lv, index))
            return 0;
        std::string text = CellText(hwnd, *lv, index, out->iSubItem);
        CopyText(text, out->pszText, out->cchTextMax);
        // The length of what was copied, which is shorter than the item's text if the caller's
        // buffer was too small.
        return out->pszText ? static_cast<LRESULT>(std::strlen(out->pszText)) : 0;
    }
    case LVM_SETITEMTEXT: {
        auto* in = reinterpret_cast<const LVITEM*>(lParam);
        int index = static_cast<int>(wParam);
        if (!in || !ValidIndex(*lv, index) || in->iSubItem < 0)
            return FALSE;
        SetCellText(lv->rows[static_cast<size_t>(index)], in->iSubItem, in->pszText);
        Invalidate(hwnd, *lv);
        return TRUE;
    }
    case LVM_SORTITEMS: {
        auto compare = reinterpret_cast<PFNLVCOMPARE>(lParam);
        if (!compare)
            return FALSE;
        LPARAM data = static_cast<LPARAM>(wParam);
        // The caller's function compares item parameters, while SortRows works with indexes. The
        // parameters are collected beforehand and looked up by index.
        std::vector<LPARAM> params;
        for (auto& row : lv->rows)
            params.push_back(row.lParam);
        SortRows(hwnd, *lv, [&](int a, int b) { return compare(params[static_cast<size_t>(a)], params[static_cast<size_t>(b)], data) < 0; });
        return TRUE;
    }
    case LVM_SORTITEMSEX: {
        auto compare = reinterpret_cast<PFNLVCOMPARE>(lParam);
        if (!compare)
            return FALSE;
        LPARAM data = static_cast<LPARAM>(wParam);
        // This variant passes the indexes themselves. The rows have not moved yet, so the function
        // can query the items by these numbers while sorting.
        SortRows(hwnd, *lv, [&](int a, int b) { return compare(a, b, data) < 0; });
        return TRUE;
    }
    case LVM_GETSELECTEDCOUNT:
        return std::count_if(lv->rows.begin(), lv->rows.end(), [](const Row& r) { return (r.state & LVIS_SELECTED) != 0; });
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return lv->exStyle;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        DWORD old = lv->exStyle;
        // A mask of 0 means that all bits are replaced. Otherwise just the masked bits change: old
        // 0x4 with mask and value 0x20 gives 0x24.
        DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
        lv->exStyle = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
        // Check boxes give every item the unchecked state image.
        if (Checkboxes(*lv) && !(old & LVS_EX_CHECKBOXES))
            for (auto& row : lv->rows)
                if (StateIndex(row.state) == 0)
                    row.state |= INDEXTOSTATEIMAGEMASK(1);
        Changed(hwnd, *lv);
        return old;
    }
    case LVM_GETSELECTIONMARK:
        return lv->mark;
    case LVM_SETSELECTIONMARK: {
        int old = lv->mark;
        lv->mark = static_cast<int>(lParam);
        return old;
    }
    case LVM_GETHOTITEM:
        return lv->hot;
    case LVM_SETHOTITEM: {
        int old = lv->hot;
        lv->hot = static_cast<int>(wParam);
        return old;
    }
    case LVM_GETTOOLTIPS:
        return reinterpret_cast<LRESULT>(lv->tip);
    case LVM_EDITLABEL:
    case LVM_GETEDITCONTROL:
        return 0; // no label editor
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

} // namespace lum::comctl
