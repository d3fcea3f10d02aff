// Popup menus tracked in their own loop: one window of the menu class "#32768"
// per open level, keyboard and mouse selection, submenus, the owner's
// notifications, and owner-drawn items.
#include "res/Menus.h"

#include "gdi.h"
#include "kernel_handles.h"
#include "user/Window.h"

#include <algorithm>
#include <cwctype>

namespace lum::res {
namespace {

// Row layout in pixels. The left margin leaves room for the check mark and the right one for the
// submenu arrow, so PaintLevel must keep both marks inside these widths.
constexpr int kCheckMargin = 20;
constexpr int kArrowMargin = 16;
constexpr int kSeparatorHeight = 8;
constexpr int kBorder = 3;

// A row keeps its own copy of the item, so changing the menu while it is open neither moves nor
// frees what is on screen. top is in client coordinates of the level's window.
struct Row {
    MenuItem item;
    int top { 0 };
    int height { 0 };
};

// One open menu window. Index 0 in Tracking::levels is the root and the last entry is the deepest
// submenu; selected is a row index, or -1 when nothing is highlighted.
struct Level {
    HMENU menu { nullptr };
    HWND window { nullptr };
    std::vector<Row> rows;
    int width { 0 };
    int selected { -1 };
};

// State of one tracking call. Setting done ends the message loop, and chosen stays 0 when the menu
// is dismissed without a command.
struct Tracking {
    HWND owner { nullptr };
    UINT flags { 0 };
    std::vector<Level> levels;
    bool done { false };
    UINT chosen { 0 };
    HFONT font { nullptr };
};

// Points at the Tracking on the stack of TrackPopupMenuEx while it runs. Being per thread, it lets
// the window procedure and EndMenu reach the active menu, and it must be cleared before that frame
// returns.
thread_local Tracking* t_tracking = nullptr;

bool Notify(const Tracking& t) { return !(t.flags & TPM_NONOTIFY); }

// Separators are skipped by selection, while a grayed row can still be highlighted: Enabled is
// tested apart from this, when a row is chosen or its submenu opened.
bool Selectable(const MenuItem& item) { return !(item.type & MFT_SEPARATOR); }
bool Enabled(const MenuItem& item) { return !(item.state & (MF_GRAYED | MF_DISABLED)); }

// A tab splits the item text: "Open\tCtrl+O" gives the label "Open" and the accelerator "Ctrl+O".
// Without a tab, find returns npos and the whole text is the label.
std::string Label(const std::string& text) { return text.substr(0, text.find('\t')); }
std::string Accelerator(const std::string& text)
{
    size_t tab = text.find('\t');
    return tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

// Rebuilds the rows from the menu's current items, stacking them from kBorder downwards, then
// derives the window width from the widest label, accelerator and owner-drawn item.
void Measure(Tracking& t, Level& level)
{
    std::vector<MenuItem> items;
    {
        // The items are copied so that the lock is released before WM_MEASUREITEM runs the owner's
        // code, which may take its time or wait on a thread that wants a menu.
        lum::RecursiveMutexLock guard(MenuLock());
        if (auto menu = FindMenu(level.menu))
            items = menu->items;
    }
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, t.font);
    TEXTMETRIC tm {};
    GetTextMetrics(dc, &tm);
    int y = kBorder;
    int labelWidth = 0, accelWidth = 0, ownerWidth = 0;
    level.rows.clear();
    for (const MenuItem& item : items) {
        // The separator height is the default; the branches below replace it for owner-drawn and
        // text rows. Owner draw is tested first, so an owner-drawn separator is measured by the
        // owner, matching the order in PaintLevel.
        Row row { item, y, kSeparatorHeight };
        if (item.type & MFT_OWNERDRAW) {
            MEASUREITEMSTRUCT mi;
            mi.CtlType = ODT_MENU;
            mi.itemID = item.id;
            mi.itemData = item.data;
            mi.itemHeight = static_cast<UINT>(tm.tmHeight);
            SendMessage(t.owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mi));
            row.height = static_cast<int>(mi.itemHeight);
            ownerWidth = std::max(ownerWidth, static_cast<int>(mi.itemWidth));
        } else if (!(item.type & MFT_SEPARATOR)) {
            row.height = std::max<int>(tm.tmHeight + 6, GetSystemMetrics(SM_CYMENU));
            SIZE size {};
            std::string label = Label(item.text), accel = Accelerator(item.text);
            RECT r = { 0, 0, 0, 0 };
            DrawText(dc, label.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE);
            labelWidth = std::max(labelWidth, static_cast<int>(r.right));
            if (!accel.empty()) {
                GetTextExtentPoint32(dc, accel.c_str(), static_cast<int>(accel.size()), &size);
                accelWidth = std::max(accelWidth, static_cast<int>(size.cx));
            }
        }
        y += row.height;
        level.rows.push_back(std::move(row));
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    // Labels and accelerators form two columns with a gap of 24, present only if some row has an
    // accelerator. A label width of 80 and an accelerator width of 40 give 20 + 80 + 64 + 16 =
    // 180.
    level.width = std::max(kCheckMargin + labelWidth + (accelWidth ? accelWidth + 24 : 0) + kArrowMargin,
                           ownerWidth + 2 * kBorder);
    level.width = std::max(level.width, 60);
}

// The last row's bottom edge plus the lower border; the upper border is already part of the first
// row's top.
int Height(const Level& level)
{
    return level.rows.empty() ? 2 * kBorder : level.rows.back().top + level.rows.back().height + kBorder;
}

void PaintLevel(Tracking& t, Level& level, HDC dc)
{
    RECT all;
    GetClientRect(level.window, &all);
    // The whole client area is filled here because the window procedure suppresses background
    // erasing.
    FillRect(dc, &all, GetSysColorBrush(COLOR_MENU));
    HGDIOBJ oldFont = SelectObject(dc, t.font);
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < level.rows.size(); ++i) {
        const Row& row = level.rows[i];
        const MenuItem& item = row.item;
        RECT r = { kBorder, row.top, all.right - kBorder, row.top + row.height };
        const bool selected = static_cast<int>(i) == level.selected;
        // The owner paints the entire row, its highlight and check mark included, so nothing below
        // applies to it.
        if (item.type & MFT_OWNERDRAW) {
            DRAWITEMSTRUCT di;
            di.CtlType = ODT_MENU;
            di.itemID = item.id;
            di.itemAction = ODA_DRAWENTIRE;
            di.itemState = (selected ? ODS_SELECTED : 0) | (Enabled(item) ? 0 : ODS_GRAYED)
                | ((item.state & MF_CHECKED) ? ODS_CHECKED : 0);
            // For menus hwndItem carries the menu handle, not a window, hence the cast.
            di.hwndItem = reinterpret_cast<HWND>(level.menu);
            di.hDC = dc;
            di.rcItem = r;
            di.itemData = item.data;
            SendMessage(t.owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&di));
            continue;
        }
        if (item.type & MFT_SEPARATOR) {
            // A line one pixel high in the middle of the row: with a height of 8 it spans top + 3
            // to top + 4.
            RECT line = { r.left + 2, r.top + row.height / 2 - 1, r.right - 2, r.top + row.height / 2 };
            FillRect(dc, &line, GetSysColorBrush(COLOR_GRAYTEXT));
            continue;
        }
        if (selected)
            FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        // Gray takes precedence over the highlight colour, so a disabled row still looks disabled
        // when selected.
        SetTextColor(dc, GetSysColor(!Enabled(item) ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
        RECT text = { r.left + kCheckMargin, r.top, r.right - kArrowMargin, r.bottom };
        DrawText(dc, Label(item.text).c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        std::string accel = Accelerator(item.text);
        // DT_NOPREFIX keeps an ampersand in the accelerator literal, whereas the label is drawn
        // with its mnemonic underlined.
        if (!accel.empty())
            DrawText(dc, accel.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
        if (item.state & MF_CHECKED) {
            RECT mark = { r.left + 6, r.top + row.height / 2 - 3, r.left + 12, r.top + row.height / 2 + 3 };
            FillRect(dc, &mark, GetSysColorBrush(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
        }
        if (item.submenu) {
            int cx = r.right - 8, cy = r.top + row.height / 2;
            // Four one-pixel columns, 7, 5, 3 and 1 pixels high, form a triangle pointing right.
            for (int k = 0; k < 4; ++k) {
                RECT bar = { cx + k, cy - 3 + k, cx + k + 1, cy + 4 - k };
                FillRect(dc, &bar, GetSysColorBrush(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
            }
        }
    }
    SelectObject(dc, oldFont);
}

LRESULT CALLBACK MenuWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        // The level is looked up by window handle, so it has to be in Tracking::levels before its
        // window is shown. BeginPaint and EndPaint run even without a match, since otherwise the
        // area would stay invalid and WM_PAINT would keep coming.
        if (Tracking* t = t_tracking)
            for (Level& level : t->levels)
                if (level.window == hwnd)
                    PaintLevel(*t, level, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: return TRUE;
    // A click on the menu must not take activation away from the owner's window.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

void EnsureMenuClass()
{
    // Several threads may each open their first popup at the same time, and the class must be
    // registered just once.
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSEX wc;
        wc.style = CS_SAVEBITS | CS_DBLCLKS | CS_DROPSHADOW;
        wc.lpfnWndProc = MenuWindowProc;
        wc.lpszClassName = "#32768";
        lum::user::RegisterSystemClass(wc, 32768);
    });
}

// Moves the highlight within a level and tells the owner. Selecting the current row again does
// nothing, so mouse moves inside one row cause no repaint or repeated WM_MENUSELECT.
void Select(Tracking& t, size_t levelIndex, int row)
{
    Level& level = t.levels[levelIndex];
    if (level.selected == row)
        return;
    level.selected = row;
    InvalidateRect(level.window, nullptr, FALSE);
    if (!Notify(t))
        return;
    if (row < 0) {
        SendMessage(t.owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), reinterpret_cast<LPARAM>(level.menu));
        return;
    }
    const MenuItem& item = level.rows[static_cast<size_t>(row)].item;
    UINT flags = MF_HILITE | (item.state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)) | (item.submenu ? MF_POPUP : 0)
        | (item.type & MFT_OWNERDRAW ? MF_OWNERDRAW : 0);
    // WM_MENUSELECT identifies a submenu row by its position and other rows by their command id;
    // MF_POPUP in the flags tells the owner which one it got.
    UINT id = item.submenu ? static_cast<UINT>(row) : item.id;
    SendMessage(t.owner, WM_MENUSELECT, MAKEWPARAM(id, flags), reinterpret_cast<LPARAM>(level.menu));
}

// Adds a level for the menu near the given screen point. Returns false, leaving the levels as they
// were, when the menu has no items or the window cannot be created.
bool OpenLevel(Tracking& t, HMENU menu, POINT at, int index, RECT exclude)
{
    // Sent before measuring, because owners commonly fill in or update the menu in response.
    if (Notify(t))
        SendMessage(t.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(index, FALSE));
    Level level;
    level.menu = menu;
    Measure(t, level);
    if (level.rows.empty())
        return false;
    const int w = level.width, h = Height(level);
    RECT screen;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &screen, 0);
    int x = at.x, y = at.y;
    // The alignment flags describe the caller's point, so they apply to the root only; submenus
    // are placed from their parent row.
    if (t.levels.empty()) {
        if (t.flags & TPM_RIGHTALIGN)
            x -= w;
        else if (t.flags & TPM_CENTERALIGN)
            x -= w / 2;
        if (t.flags & TPM_BOTTOMALIGN)
            y -= h;
        else if (t.flags & TPM_VCENTERALIGN)
            y -= h / 2;
    }
    // With an exclusion rectangle the menu flips to its left side. A parent spanning 700 to 900
    // opens a submenu at 898; if that is 150 wide and the work area ends at 1000, it moves to 700
    // - 150 = 550. Without one it is only pushed back inside the edge.
    if (x + w > screen.right)
        x = exclude.right > exclude.left ? exclude.left - w : screen.right - w;
    if (y + h > screen.bottom)
        y = screen.bottom - h;
    // Clamping to the left and top comes last, so a menu larger than the work area still shows its
    // first rows.
    x = std::max(x, static_cast<int>(screen.left));
    y = std::max(y, static_cast<int>(screen.top));
    level.window = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "#32768", "", WS_POPUP | WS_BORDER, x, y, w, h,
                                  t.owner, nullptr, nullptr, nullptr);
    if (!level.window)
        return false;
    // The push may reallocate the vector, so references to a Level held by callers are invalid
    // once this function returns; the new level is reached through back().
    t.levels.push_back(std::move(level));
    SetWindowPos(t.levels.back().window, HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    return true;
}

// Destroys the deepest windows first until keep levels remain; 0 closes the whole menu.
void CloseLevelsAbove(Tracking& t, size_t keep)
{
    while (t.levels.size() > keep) {
        DestroyWindow(t.levels.back().window);
        t.levels.pop_back();
    }
}

// Opens the submenu of the selected row, replacing deeper levels. Does nothing without a
// selection, for a row without a submenu, or for a disabled one.
void OpenSubmenu(Tracking& t, size_t levelIndex, bool selectFirst)
{
    Level& level = t.levels[levelIndex];
    if (level.selected < 0)
        return;
    const MenuItem& item = level.rows[static_cast<size_t>(level.selected)].item;
    if (!item.submenu || !Enabled(item))
        return;
    CloseLevelsAbove(t, levelIndex + 1);
    RECT rect;
    GetWindowRect(level.window, &rect);
    const Row& row = level.rows[static_cast<size_t>(level.selected)];
    // Subtracting kBorder lines up the first submenu row with its parent: a row at 51 puts the
    // window at 48, and its first row at 48 + 3. The local references are not used after this
    // call, as it may move the levels.
    if (OpenLevel(t, item.submenu, { rect.right - 2, rect.top + row.top - kBorder }, level.selected, rect)
        && selectFirst) {
        Level& sub = t.levels.back();
        for (size_t i = 0; i < sub.rows.size(); ++i)
            if (Selectable(sub.rows[i].item)) {
                Select(t, t.levels.size() - 1, static_cast<int>(i));
                break;
            }
    }
}

// Acts on a row as if clicked: a submenu opens with its first selectable row highlighted, a
// command is recorded and ends the loop, and separators and disabled rows leave the menu open.
void Choose(Tracking& t, size_t levelIndex, int row)
{
    const MenuItem& item = t.levels[levelIndex].rows[static_cast<size_t>(row)].item;
    if (!Selectable(item) || !Enabled(item))
        return;
    if (item.submenu) {
        OpenSubmenu(t, levelIndex, true);
        return;
    }
    t.chosen = item.id;
    t.done = true;
}

// The level and row under a screen point; false when the point is on no menu.
bool HitTest(Tracking& t, POINT pt, size_t& levelIndex, int& row)
{
    // Searches from the deepest level, since a submenu overlaps its parent by a couple of pixels
    // and lies on top.
    for (size_t i = t.levels.size(); i-- > 0;) {
        RECT rect;
        GetWindowRect(t.levels[i].window, &rect);
        if (!PtInRect(&rect, pt))
            continue;
        levelIndex = i;
        // A point on a border or separator still counts as on the menu, with row -1, so pressing
        // there does not dismiss it.
        row = -1;
        POINT client = pt;
        ScreenToClient(t.levels[i].window, &client);
        for (size_t k = 0; k < t.levels[i].rows.size(); ++k) {
            const Row& r = t.levels[i].rows[k];
            if (client.y >= r.top && client.y < r.top + r.height && Selectable(r.item))
                row = static_cast<int>(k);
        }
        return true;
    }
    return false;
}

// Steps through the deepest level, wrapping at both ends and skipping separators. At most n steps
// are tried, so a menu of separators alone ends the search without a selection.
void MoveSelection(Tracking& t, int step)
{
    size_t li = t.levels.size() - 1;
    Level& level = t.levels[li];
    const int n = static_cast<int>(level.rows.size());
    int at = level.selected;
    for (int k = 0; k < n; ++k) {
        // With no selection, down starts at the first row and up at the last. Adding n keeps the
        // remainder from going negative: with 4 rows, up from 0 gives (0 - 1 + 4) % 4 = 3.
        at = at < 0 ? (step > 0 ? 0 : n - 1) : (at + step + n) % n;
        if (Selectable(level.rows[static_cast<size_t>(at)].item)) {
            Select(t, li, at);
            return;
        }
    }
}

// Chooses the first row in the deepest level whose marked letter matches, ignoring case; later
// rows with the same letter are not reached.
bool Mnemonic(Tracking& t, WPARAM ch)
{
    size_t li = t.levels.size() - 1;
    Level& level = t.levels[li];
    const auto want = static_cast<char32_t>(std::towupper(static_cast<wint_t>(ch)));
    for (size_t i = 0; i < level.rows.size(); ++i) {
        const std::string& text = level.rows[i].item.text;
        for (size_t p = 0; p + 1 < text.size(); ++p) {
            if (text[p] != '&')
                continue;
            // A doubled ampersand is a literal one, so both characters are passed over. In "Cut &&
            // &Paste" the mnemonic is therefore P. The first single ampersand decides, and the
            // rest of the text is not searched.
            if (text[p + 1] == '&') {
                ++p;
                continue;
            }
            if (static_cast<char32_t>(std::towupper(static_cast<unsigned char>(text[p + 1]))) == want) {
                Select(t, li, static_cast<int>(i));
                Choose(t, li, static_cast<int>(i));
                return true;
            }
            break;
        }
    }
    // No item has the letter: the owner may answer for it (owner-drawn items
    // have no text to search).
    if (!Notify(t))
        return false;
    LRESULT answer = SendMessage(t.owner, WM_MENUCHAR, MAKEWPARAM(ch, MF_POPUP), reinterpret_cast<LPARAM>(level.menu));
    // The low word of the reply is a row index and the high word the action. The index comes from
    // the owner, so it is checked against the rows before use.
    const WORD index = LOWORD(answer);
    switch (HIWORD(answer)) {
    case MNC_CLOSE: t.done = true; return true;
    case MNC_EXECUTE:
    case MNC_SELECT:
        if (index < level.rows.size() && Selectable(level.rows[index].item)) {
            Select(t, li, index);
            if (HIWORD(answer) == MNC_EXECUTE)
                Choose(t, li, index);
            return true;
        }
        return false;
    default: return false;
    }
}

// Keys act on the deepest level. Left and Escape close one submenu at a time, and on the root Left
// does nothing while Escape ends tracking.
void HandleKey(Tracking& t, WPARAM vk)
{
    size_t li = t.levels.size() - 1;
    switch (vk) {
    case VK_DOWN: MoveSelection(t, 1); break;
    case VK_UP: MoveSelection(t, -1); break;
    case VK_RIGHT: OpenSubmenu(t, li, true); break;
    case VK_LEFT:
        if (li > 0)
            CloseLevelsAbove(t, li);
        break;
    case VK_ESCAPE:
        if (li > 0)
            CloseLevelsAbove(t, li);
        else
            t.done = true;
        break;
    case VK_RETURN:
        if (t.levels[li].selected >= 0)
            Choose(t, li, t.levels[li].selected);
        break;
    default: break;
    }
}

void HandleMouse(Tracking& t, const MSG& msg)
{
    size_t li = 0;
    int row = -1;
    // msg.pt is in screen coordinates, so the result does not depend on which window holds the
    // capture.
    const bool onMenu = HitTest(t, msg.pt, li, row);
    const bool rightButton = (t.flags & TPM_RIGHTBUTTON) != 0;
    switch (msg.message) {
    case WM_MOUSEMOVE:
        // Moving off the menu or over a separator leaves the selection and open submenus alone, so
        // the pointer may stray on its way to a submenu.
        if (onMenu && row >= 0) {
            CloseLevelsAbove(t, li + 1);
            Select(t, li, row);
            if (t.levels[li].rows[static_cast<size_t>(row)].item.submenu)
                OpenSubmenu(t, li, false);
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        // A press outside every level dismisses the menu.
        if (!onMenu)
            t.done = true;
        break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        // The right button chooses items only if the caller asked for it with TPM_RIGHTBUTTON. A
        // release outside the menu is ignored, so letting go of the click that opened the menu
        // does not close it.
        if (msg.message == WM_RBUTTONUP && !rightButton)
            break;
        if (onMenu && row >= 0)
            Choose(t, li, row);
        break;
    default: break;
    }
}

// Creates the system menu font, which the caller must delete, or returns null when the metrics are
// unavailable.
HFONT MenuFont()
{
    NONCLIENTMETRICS metrics;
    if (SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0) && metrics.lfMenuFont.lfHeight)
        return CreateFontIndirect(&metrics.lfMenuFont);
    return nullptr;
}

} // namespace
} // namespace lum::res

using namespace lum::res;

// Runs a nested message loop on the calling thread until a choice, a dismissal, WM_QUIT or the
// owner's destruction. The result is the chosen id with TPM_RETURNCMD, or 0 for none; otherwise
// the id is posted to the owner as WM_COMMAND.
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS params)
{
    if (!FindMenu(menu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    if (!IsWindow(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // One popup per thread: a second call from an owner's message handler fails here instead of
    // replacing the active state.
    if (t_tracking) {
        SetLastError(ERROR_POPUP_ALREADY_ACTIVE);
        return FALSE;
    }
    EnsureMenuClass();
    Tracking t;
    t.owner = owner;
    t.flags = flags;
    // Kept apart from t.font because only a font created here is deleted at the end; the stock
    // font is not ours to delete.
    HFONT ownFont = MenuFont();
    t.font = ownFont ? ownFont : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    t_tracking = &t;
    if (Notify(t)) {
        SendMessage(owner, WM_ENTERMENULOOP, TRUE, 0);
        SendMessage(owner, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    }
    RECT exclude = params ? params->rcExclude : RECT {};
    if (OpenLevel(t, menu, { x, y }, 0, exclude)) {
        HWND previousCapture = GetCapture();
        // Capture on the root window brings in mouse input from outside the menu too, which is how
        // a press elsewhere gets noticed. The root stays open until the loop ends, so levels is
        // not empty in the handlers, which rely on size() - 1.
        SetCapture(t.levels.front().window);
        MSG msg;
        while (!t.done && IsWindow(owner)) {
            if (!GetMessage(&msg, nullptr, 0, 0)) {
                // The nested loop has consumed WM_QUIT, so it is posted again for the thread's
                // outer loop to see.
                PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
                HandleKey(t, msg.wParam);
                // Translation produces the WM_CHAR that Mnemonic handles on a later pass. Keyboard
                // and mouse messages are not dispatched, so the window with focus does not react
                // to them while the menu is up.
                TranslateMessage(&msg);
            } else if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR) {
                Mnemonic(t, msg.wParam);
            } else if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) {
                HandleMouse(t, msg);
            } else if (msg.message != WM_KEYUP && msg.message != WM_SYSKEYUP) {
                DispatchMessage(&msg);
            }
        }
        // Capture is released only if the menu still has it, as a handler may have given it to
        // another window meanwhile.
        if (GetCapture() == t.levels.front().window)
            ReleaseCapture();
        if (previousCapture && IsWindow(previousCapture))
            SetCapture(previousCapture);
        if (Notify(t) && IsWindow(owner))
            SendMessage(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
        CloseLevelsAbove(t, 0);
    }
    if (Notify(t) && IsWindow(owner))
        SendMessage(owner, WM_EXITMENULOOP, TRUE, 0);
    // Cleared after WM_EXITMENULOOP, so the owner's handler still counts as inside tracking and
    // cannot open another popup. The posted WM_COMMAND arrives later, when a new popup is allowed
    // again.
    t_tracking = nullptr;
    if (ownFont)
        DeleteObject(ownFont);
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(t.chosen);
    // An id of 0 counts as no choice. The owner is checked again because it may have been
    // destroyed during the loop.
    if (t.chosen && IsWindow(owner))
        PostMessage(owner, WM_COMMAND, MAKEWPARAM(t.chosen, 0), 0);
    return TRUE;
}

HWND lum::res::TrackedPopupOwner()
{
    Tracking* t = t_tracking;
    return t ? t->owner : nullptr;
}

// The reserved integer and the rectangle are ignored, so with no area to exclude, a menu too far
// right is moved back to the screen edge.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*)
{
    return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

// Ends the popup tracked by the calling thread, and returns FALSE if there is none. The windows
// are only hidden; TrackPopupMenuEx destroys them as it unwinds.
BOOL EndMenu()
{
    Tracking* t = t_tracking;
    if (!t)
        return FALSE;
    t->done = true;
    // Ended from a nested loop (a modal dialog opened meanwhile), the menu
    // leaves the screen and the mouse at once, not when its loop next runs.
    for (const Level& level : t->levels) {
        if (GetCapture() == level.window)
            ReleaseCapture();
        ShowWindow(level.window, SW_HIDE);
    }
    // The loop may be blocked in GetMessage, and setting done does not wake it; the empty message
    // makes it run and test the flag.
    PostMessage(t->owner, WM_NULL, 0, 0);
    return TRUE;
}
