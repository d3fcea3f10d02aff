// The "ComboBox" control: a drop-down list (CBS_DROPDOWNLIST) or an edit
// with a drop-down list (CBS_DROPDOWN), the list being a pop-up "ComboLBox"
// that holds the capture while it is open and closes on a click outside.
#include "controls/ControlCommon.h"
#include "controls/ListBox.h"
#include "controls/StandardControls.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <strings.h>

namespace lum::controls {

namespace {

// Runs the combo box as up to three windows: the box, an edit where the style calls for one, and a
// pop-up list that owns the entries and the selection. ComboProc takes the box's messages and
// hands the rest to ComboMessage, which turns many CB_ messages into LB_ messages for the list.
// Create comes first, as the other code sends to the windows it makes. Keys from the box or the
// edit meet in Key, which calls UserSelect, Drop or RollUp. Drop records the selection, and RollUp
// compares with that record to restore or report it.
constexpr int kEditId = 1001; // the id programs expect of a combo box's edit
constexpr int kEdge = 2;

// The state of one box, fetched from its window by StateFor or StateOf. The selection is
// deliberately absent: CurSel asks the list, so there is no second copy to keep in step.
struct Combo {
    explicit Combo(const CREATESTRUCT&) {}
    // Null in a drop-down list; the code tests this handle to tell whether the text lives in an
    // edit or in the selected entry.
    HWND edit { nullptr };
    HWND list { nullptr };
    // The procedure the edit had before ComboEditProc replaced it; messages not used there go on
    // to it.
    WNDPROC editProc { nullptr };
    bool dropped { false };
    // True between CBN_SETFOCUS and CBN_KILLFOCUS, whether the box or its edit has the focus.
    bool focused { false };
    bool extendedUI { false };
    bool showingSelection { false }; // the edit is being given the selected entry's text
    // A least width for the open list; at 0 the list is as wide as the box.
    int droppedWidth { 0 };
    // The most rows the list opens with; Key also takes its page step from it.
    int minVisible { 30 };
    int fieldHeight { 18 };
    // What RollUp goes back to on cancel and compares with on accept; -1 means no entry.
    // UserSelect and EditTextChanged change it while the list is open.
    int selBeforeDrop { -1 };
    HFONT font { nullptr };
};

LONG Style(HWND hwnd) { return GetWindowLong(hwnd, GWL_STYLE); }
// The low two bits hold the kind as a number, not as flags: 1 simple, 2 drop-down, 3 drop-down
// list. Testing single bits would confuse 3 with the other two.
UINT Kind(HWND hwnd) { return static_cast<UINT>(Style(hwnd) & 3); }
bool IsDropDownList(HWND hwnd) { return Kind(hwnd) == CBS_DROPDOWNLIST; }

int CurSel(const Combo& c) { return static_cast<int>(SendMessage(c.list, LB_GETCURSEL, 0, 0)); }

// Where a step by key or wheel starts: the chosen entry, else, in a box with
// an edit, the entry whose text the edit shows (a program or the user may have
// put it there without choosing it), so that a step moves on from what is seen.
int StepFrom(const Combo& c)
{
    const int sel = CurSel(c);
    if (sel >= 0 || !c.edit)
        return sel;
    const int length = GetWindowTextLength(c.edit);
    if (length <= 0)
        return sel;
    std::string text(static_cast<size_t>(length) + 1, '\0');
    GetWindowText(c.edit, text.data(), length + 1);
    // The length reported beforehand may exceed what is copied, so the string is cut at its first
    // null.
    text.resize(std::strlen(text.c_str()));
    const LRESULT found = SendMessage(c.list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str()));
    return found == LB_ERR ? sel : static_cast<int>(found);
}

// Gives an empty string for an index the list refuses.
std::string ItemText(const Combo& c, int index)
{
    LRESULT length = SendMessage(c.list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == LB_ERR || length < 0)
        return {};
    // An owner-drawn list without LBS_HASSTRINGS answers LB_GETTEXT with the entry's data value
    // instead of text, so the buffer has room for one beyond the reported length and the
    // terminator.
    std::string text(static_cast<size_t>(length) + sizeof(ULONG_PTR) + 1, '\0');
    SendMessage(c.list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::strlen(text.c_str()));
    return text;
}

// The button sits inside the edge at the right. With a client area of 100 by 22 and a width of 17
// it runs from 81 to 98 across and from 2 to 20 down.
RECT ButtonRect(HWND hwnd)
{
    RECT client {};
    GetClientRect(hwnd, &client);
    int width = GetSystemMetrics(SM_CXHTHUMB);
    return { client.right - kEdge - width, kEdge, client.right - kEdge, client.bottom - kEdge };
}

// What the button leaves free: in the same 100 by 22 box, 2 to 81 across and 2 to 20 down.
RECT FieldRect(HWND hwnd)
{
    RECT client {};
    GetClientRect(hwnd, &client);
    RECT button = ButtonRect(hwnd);
    return { kEdge, kEdge, button.left, client.bottom - kEdge };
}

// Where the drop-down list goes, in screen coordinates.
RECT DroppedRect(HWND hwnd, const Combo& c)
{
    RECT window {};
    GetWindowRect(hwnd, &window);
    int count = static_cast<int>(SendMessage(c.list, LB_GETCOUNT, 0, 0));
    // An empty list still gets one row, and 50 entries with minVisible at 30 get 30. The inner max
    // keeps the upper bound of clamp from falling below the lower one, which clamp does not allow.
    int rows = std::clamp(count, 1, std::max(1, c.minVisible));
    int height = 0;
    // Adds up row by row, since the rows of a variable owner-drawn list may differ in height. With
    // no entries it asks for row 0.
    for (int i = 0; i < rows; ++i)
        height += static_cast<int>(SendMessage(c.list, LB_GETITEMHEIGHT, static_cast<WPARAM>(count ? i : 0), 0));
    height += 2; // the list's border
    int width = std::max(static_cast<int>(window.right - window.left), c.droppedWidth);
    RECT rect { window.left, window.bottom, window.left + width, window.bottom + height };
    // Above the box when it does not fit below it.
    int screenBottom = GetSystemMetrics(SM_CYSCREEN);
    // Goes above only if the whole list fits there. With the box from 700 to 722, a list of 100
    // and a screen of 768, 822 is too low and 600 is on the screen, so the list takes 600 to 700.
    // Otherwise it stays below, even if cut off.
    if (rect.bottom > screenBottom && window.top - height >= 0)
        rect = { window.left, window.top - height, window.left + width, window.top };
    return rect;
}

void Notify(HWND hwnd, int code) { NotifyParent(hwnd, code); }

void ShowSelectionInEdit(Combo& c)
{
    if (!c.edit)
        return;
    int sel = CurSel(c);
    std::string text = sel >= 0 ? ItemText(c, sel) : std::string();
    // Setting the text makes the edit report EN_CHANGE, and EditTextChanged would then drop the
    // very selection being shown. The flag holds it off; the parent still gets CBN_EDITCHANGE.
    c.showingSelection = true;
    SetWindowText(c.edit, text.c_str());
    c.showingSelection = false;
    SendMessage(c.edit, EM_SETSEL, 0, -1);
}

void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

// Text typed into the edit (or set by the program) is no longer the selected
// entry: the box has no selection, so that what it holds is the edit's text.
void EditTextChanged(HWND hwnd, Combo& c)
{
    if (c.showingSelection || CurSel(c) < 0)
        return;
    SendMessage(c.list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    if (c.dropped)
        c.selBeforeDrop = -1; // closing the list keeps the typed text
    Redraw(hwnd);
}

void Drop(HWND hwnd, Combo& c)
{
    if (c.dropped)
        return;
    // Sent before anything is read from the list, because programs often fill the list in answer
    // to it; the count, the size and the selection below must be those after the handler.
    Notify(hwnd, CBN_DROPDOWN);
    // The handler may have destroyed the box, and its state must not be touched then.
    if (!IsWindow(hwnd))
        return;
    c.selBeforeDrop = CurSel(c);
    RECT rect = DroppedRect(hwnd, c);
    // Shown without activation, so the keyboard focus stays with the box or its edit and keys keep
    // arriving at Key.
    SetWindowPos(c.list, HWND_TOPMOST, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // Opens the list with the chosen entry scrolled into view.
    if (c.selBeforeDrop >= 0)
        SendMessage(c.list, LB_SETTOPINDEX, static_cast<WPARAM>(c.selBeforeDrop), 0);
    c.dropped = true;
    Redraw(hwnd);
    UpdateWindow(c.list);
    // Tracking starts once the list is visible and the box counts as open; RollUp ends it with the
    // matching call.
    BeginComboListTracking(c.list, true);
}

// Closes the list, keeping its selection on accept and restoring selBeforeDrop on cancel. The
// parent hears CBN_SELENDOK or CBN_SELENDCANCEL, then CBN_CLOSEUP, then CBN_SELCHANGE if an
// accepted choice differs. Opened at 2 and accepted at 5, the box reports a change; a choice by
// key was reported by UserSelect, which moved selBeforeDrop along, so it is not reported twice.
void RollUp(HWND hwnd, Combo& c, bool accept)
{
    if (!c.dropped)
        return;
    // Cleared before any message goes out, so a call that comes back in through a notification or
    // a focus change returns at once instead of closing twice.
    c.dropped = false;
    int chosen = CurSel(c);
    if (!accept && chosen != c.selBeforeDrop) {
        SendMessage(c.list, LB_SETCURSEL, static_cast<WPARAM>(c.selBeforeDrop), 0);
        chosen = c.selBeforeDrop;
    }
    Notify(hwnd, accept ? CBN_SELENDOK : CBN_SELENDCANCEL);
    BeginComboListTracking(c.list, false);
    ShowWindow(c.list, SW_HIDE);
    Redraw(hwnd);
    Notify(hwnd, CBN_CLOSEUP);
    if (accept && chosen != c.selBeforeDrop) {
        ShowSelectionInEdit(c);
        Notify(hwnd, CBN_SELCHANGE);
    }
}

// The user moved the selection (arrow keys, typing) to `index`.
void UserSelect(HWND hwnd, Combo& c, int index)
{
    int count = static_cast<int>(SendMessage(c.list, LB_GETCOUNT, 0, 0));
    if (count == 0)
        return;
    // A step beyond either end stops at the end: from entry 3 a page of 29 up gives -26 and so 0;
    // from 9 down in a list of 12 it gives 38 and so 11.
    index = std::clamp(index, 0, count - 1);
    // A step that changes nothing sends no notification.
    if (index == CurSel(c))
        return;
    SendMessage(c.list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    ShowSelectionInEdit(c);
    Redraw(hwnd);
    if (c.dropped)
        c.selBeforeDrop = index; // a choice by key stays even if the list closes without Enter
    Notify(hwnd, CBN_SELCHANGE);
    // With the list closed the choice is final at once. With it open, RollUp sends the closing
    // notification later.
    if (!c.dropped)
        Notify(hwnd, CBN_SELENDOK);
}

// Returns true if the key was used up; on false the caller passes it on to the edit or to the
// default handling.
bool Key(HWND hwnd, Combo& c, WPARAM vk)
{
    const bool alt = GetKeyState(VK_MENU) < 0;
    int sel = StepFrom(c);
    int count = static_cast<int>(SendMessage(c.list, LB_GETCOUNT, 0, 0));
    // One row less than a full list, so a page step keeps one row in common: 29 for the initial
    // 30.
    int page = std::max(1, c.minVisible - 1);
    switch (vk) {
    case VK_F4:
        c.dropped ? RollUp(hwnd, c, true) : Drop(hwnd, c);
        return true;
    case VK_UP:
    case VK_DOWN:
        // Alt with either arrow opens or closes the list. In the extended interface plain Down
        // opens it too, but moves the selection once it is open.
        if (alt || (c.extendedUI && vk == VK_DOWN && !c.dropped)) {
            c.dropped ? RollUp(hwnd, c, true) : Drop(hwnd, c);
            return true;
        }
        // With no entry to start from, both arrows choose the first.
        UserSelect(hwnd, c, sel < 0 ? 0 : sel + (vk == VK_UP ? -1 : 1));
        return true;
    case VK_PRIOR: UserSelect(hwnd, c, sel - page); return true;
    case VK_NEXT: UserSelect(hwnd, c, sel + page); return true;
    case VK_HOME:
        // With an edit, Home and End belong to the caret in the text.
        if (c.edit)
            return false;
        UserSelect(hwnd, c, 0);
        return true;
    case VK_END:
        if (c.edit)
            return false;
        // An empty list makes this -1, but UserSelect returns before using the index.
        UserSelect(hwnd, c, count - 1);
        return true;
    case VK_RETURN:
        // Return and Escape mean something here only while the list is open; otherwise they are
        // left to the caller.
        if (!c.dropped)
            return false;
        RollUp(hwnd, c, true);
        return true;
    case VK_ESCAPE:
        if (!c.dropped)
            return false;
        RollUp(hwnd, c, false);
        return true;
    default: return false;
    }
}

// Draws the selected entry in a box without an edit, in the font and colours Paint has already put
// in the DC. The highlight is left out while the list is open.
void PaintField(HWND hwnd, Combo& c, HDC dc)
{
    RECT field = FieldRect(hwnd);
    int sel = CurSel(c);
    bool highlight = c.focused && !c.dropped;
    // In an owner-drawn box the parent paints the field. With no selection it gets an item ID of
    // -1 and item data of 0.
    if (Style(hwnd) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
        DRAWITEMSTRUCT dis;
        dis.CtlType = ODT_COMBOBOX;
        dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
        dis.itemID = static_cast<UINT>(sel);
        dis.itemAction = ODA_DRAWENTIRE;
        // ODS_COMBOBOXEDIT lets the parent tell the field from a row of the list.
        dis.itemState = ODS_COMBOBOXEDIT | (highlight ? (ODS_SELECTED | ODS_FOCUS) : 0)
            | (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
        dis.hwndItem = hwnd;
        dis.hDC = dc;
        dis.rcItem = field;
        dis.itemData = sel >= 0 ? static_cast<ULONG_PTR>(SendMessage(c.list, LB_GETITEMDATA, static_cast<WPARAM>(sel), 0)) : 0;
        SendMessage(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        return;
    }
    RECT inner = field;
    InflateRect(&inner, -1, -1);
    if (highlight) {
        FillRect(dc, &inner, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    }
    // Comes after the highlight so that grey wins in a disabled box.
    if (!IsWindowEnabled(hwnd))
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    if (sel >= 0) {
        std::string text = ItemText(c, sel);
        RECT textRect = inner;
        textRect.left += 1;
        // DT_NOPREFIX keeps an ampersand in an entry visible instead of turning it into an
        // underline.
        DrawText(dc, text.c_str(), -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    }
    if (highlight)
        DrawFocusRect(dc, &inner);
}

void Paint(HWND hwnd, Combo& c, HDC dc)
{
    // Paired with RestoreDC, which takes back the font, background mode and text colour set on the
    // way.
    int saved = SaveDC(dc);
    SelectObject(dc, ControlFont(c.font));
    SetBkMode(dc, TRANSPARENT);
    RECT client {};
    GetClientRect(hwnd, &client);
    // Must come before the field is drawn: the parent may set the text colour of the DC while
    // answering. A disabled box asks as static text does.
    HBRUSH background = ParentColor(hwnd, dc, IsWindowEnabled(hwnd) ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC);
    FillRect(dc, &client, background);
    RECT frame = client;
    DrawEdge(dc, &frame, EDGE_SUNKEN, BF_RECT);
    RECT button = ButtonRect(hwnd);
    DrawButtonFace(dc, button, c.dropped);
    RECT glyph = button;
    if (c.dropped)
        OffsetRect(&glyph, 1, 1);
    DrawArrowGlyph(dc, glyph, Arrow::Down, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    if (!c.edit)
        PaintField(hwnd, c, dc);
    RestoreDC(dc, saved);
}

void MeasureField(HWND hwnd, Combo& c)
{
    c.fieldHeight = FontHeight(hwnd, c.font) + 2;
    if (Style(hwnd) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
        MEASUREITEMSTRUCT mis;
        mis.CtlType = ODT_COMBOBOX;
        mis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
        // An ID of -1 asks for the height of the field rather than of an entry.
        mis.itemID = static_cast<UINT>(-1);
        // Filled in beforehand, so a parent that does not answer leaves the height taken from the
        // font.
        mis.itemHeight = static_cast<UINT>(c.fieldHeight);
        SendMessage(GetParent(hwnd), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
        c.fieldHeight = std::max(1, static_cast<int>(mis.itemHeight));
    }
}

// The box's own height: its field and the frame; the height a program gives is the list's.
int BoxHeight(const Combo& c) { return c.fieldHeight + 2 * kEdge + 2; }

// Leaves one pixel around the edit: a field from 2,2 to 81,20 puts it at 3,3 with a size of 77 by
// 16.
void PlaceEdit(HWND hwnd, const Combo& c)
{
    if (!c.edit)
        return;
    RECT field = FieldRect(hwnd);
    MoveWindow(c.edit, field.left + 1, field.top + 1, field.right - field.left - 2, field.bottom - field.top - 2, TRUE);
}

// Stands in front of the edit's own procedure so that the keys of the list work while the edit has
// the focus.
LRESULT CALLBACK ComboEditProc(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam)
{
    HWND combo = GetParent(edit);
    Combo* c = StateOf<Combo>(combo);
    // Still null for messages that arrive while Create is swapping the procedures; those get the
    // default handling.
    WNDPROC next = c ? c->editProc : nullptr;
    if (!c || !next)
        return DefWindowProc(edit, msg, wParam, lParam);
    switch (msg) {
    case WM_KEYDOWN:
        if (Key(combo, *c, wParam))
            return 0;
        break;
    // The key press closes the list before its character arrives, so the test is for a closed
    // list.
    case WM_CHAR:
        // Return and Escape were handled as keys while the list was open.
        if ((wParam == '\r' || wParam == 0x1B) && !c->dropped)
            return 0;
        break;
    case WM_GETDLGCODE: {
        // The edit answers first and its flags are kept. While the list is open all keys are
        // claimed as well, or a dialog would take Return and Escape for its own buttons.
        LRESULT code = CallWindowProc(next, edit, msg, wParam, lParam);
        if (c->dropped)
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    default: break;
    }
    return CallWindowProc(next, edit, msg, wParam, lParam);
}

void Create(HWND hwnd, Combo& c, const CREATESTRUCT& cs)
{
    // Needed before BoxHeight is used below.
    MeasureField(hwnd, c);
    // LBS_NOINTEGRALHEIGHT keeps the list at the height DroppedRect works out instead of rounding
    // it to whole rows.
    DWORD listStyle = WS_POPUP | WS_BORDER | LBS_COMBOBOX | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
    if (cs.style & CBS_OWNERDRAWFIXED)
        listStyle |= LBS_OWNERDRAWFIXED;
    if (cs.style & CBS_OWNERDRAWVARIABLE)
        listStyle |= LBS_OWNERDRAWVARIABLE;
    if (cs.style & CBS_HASSTRINGS)
        listStyle |= LBS_HASSTRINGS;
    if (cs.style & CBS_SORT)
        listStyle |= LBS_SORT;
    if (cs.style & CBS_DISABLENOSCROLL)
        listStyle |= LBS_DISABLENOSCROLL;
    if (cs.style & WS_VSCROLL)
        listStyle |= WS_VSCROLL;
    // Created without WS_VISIBLE and with the box as owner; the size is provisional, as Drop sets
    // the real one each time.
    c.list = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, "ComboLBox", "", listStyle, 0, 0,
                            std::max(cs.cx, 1), std::max(cs.cy, 1), hwnd, nullptr, cs.hInstance, hwnd);
    if ((cs.style & 3) == CBS_DROPDOWN || (cs.style & 3) == CBS_SIMPLE) {
        DWORD editStyle = WS_CHILD | WS_VISIBLE | ES_LEFT;
        if (cs.style & CBS_AUTOHSCROLL)
            editStyle |= ES_AUTOHSCROLL;
        if (cs.style & CBS_UPPERCASE)
            editStyle |= ES_UPPERCASE;
        if (cs.style & CBS_LOWERCASE)
            editStyle |= ES_LOWERCASE;
        // Starts with the window text given for the box; the 10 by 10 size lasts until PlaceEdit.
        c.edit = CreateWindowEx(0, "Edit", cs.lpszName, editStyle, 0, 0, 10, 10, hwnd,
                                reinterpret_cast<HMENU>(static_cast<intptr_t>(kEditId)), cs.hInstance, nullptr);
        c.editProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(c.edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ComboEditProc)));
    }
    // The scroll-bar styles are the list's: the box itself shows none.
    SetWindowLong(hwnd, GWL_STYLE, GetWindowLong(hwnd, GWL_STYLE) & ~(WS_VSCROLL | WS_HSCROLL));
    // The height given is the dropped list's; the box keeps the height of its field.
    SetWindowPos(hwnd, nullptr, 0, 0, cs.cx, BoxHeight(c),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    PlaceEdit(hwnd, c);
}

LRESULT TextMessage(HWND hwnd, Combo& c, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The text of the box is that of its edit, or else that of the selected entry, empty with no
    // selection.
    if (c.edit)
        return SendMessage(c.edit, msg, wParam, lParam);
    int sel = CurSel(c);
    std::string text = sel >= 0 ? ItemText(c, sel) : std::string();
    if (msg == WM_GETTEXTLENGTH)
        return static_cast<LRESULT>(text.size());
    // Capped before the cast, since a larger size would turn into a wrong or negative int.
    return CopyText(text, reinterpret_cast<char*>(lParam), static_cast<int>(std::min<WPARAM>(wParam, INT_MAX)));
}

LRESULT ComboMessage(HWND hwnd, Combo& c, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case CB_ADDSTRING: return SendMessage(c.list, LB_ADDSTRING, wParam, lParam);
    case CB_INSERTSTRING: return SendMessage(c.list, LB_INSERTSTRING, wParam, lParam);
    // Redraws because the deleted entry may be the one in the field. An edit keeps its text.
    case CB_DELETESTRING: {
        LRESULT r = SendMessage(c.list, LB_DELETESTRING, wParam, lParam);
        Redraw(hwnd);
        return r;
    }
    case CB_RESETCONTENT:
        SendMessage(c.list, LB_RESETCONTENT, 0, 0);
        if (c.edit)
            SetWindowText(c.edit, "");
        Redraw(hwnd);
        return CB_OKAY;
    case CB_GETCOUNT: return SendMessage(c.list, LB_GETCOUNT, 0, 0);
    case CB_GETCURSEL: return CurSel(c);
    // Sends the parent no CBN_SELCHANGE, unlike UserSelect. An index of -1 clears the selection
    // and empties the edit.
    case CB_SETCURSEL: {
        LRESULT r = SendMessage(c.list, LB_SETCURSEL, wParam, 0);
        ShowSelectionInEdit(c);
        Redraw(hwnd);
        return r;
    }
    case CB_GETLBTEXT: return SendMessage(c.list, LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN: return SendMessage(c.list, LB_GETTEXTLEN, wParam, lParam);
    case CB_FINDSTRING: return SendMessage(c.list, LB_FINDSTRING, wParam, lParam);
    case CB_FINDSTRINGEXACT: return SendMessage(c.list, LB_FINDSTRINGEXACT, wParam, lParam);
    case CB_SELECTSTRING: {
        LRESULT r = SendMessage(c.list, LB_SELECTSTRING, wParam, lParam);
        // Without a match the edit keeps its text.
        if (r != LB_ERR)
            ShowSelectionInEdit(c);
        Redraw(hwnd);
        return r;
    }
    case CB_SETITEMDATA: return SendMessage(c.list, LB_SETITEMDATA, wParam, lParam);
    case CB_GETITEMDATA: return SendMessage(c.list, LB_GETITEMDATA, wParam, lParam);
    case CB_SETITEMHEIGHT:
        // An index of -1 means the field of the box; others are rows of the list.
        if (static_cast<int>(wParam) == -1) {
            if (LOWORD(lParam) == 0)
                return CB_ERR;
            // A height of 20 makes the box 26 high: BoxHeight adds 4 for the edges and 2 more.
            c.fieldHeight = LOWORD(lParam);
            RECT window {};
            GetWindowRect(hwnd, &window);
            SetWindowPos(hwnd, nullptr, 0, 0, window.right - window.left, BoxHeight(c),
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            PlaceEdit(hwnd, c);
            Redraw(hwnd);
            return CB_OKAY;
        }
        return SendMessage(c.list, LB_SETITEMHEIGHT, wParam, lParam);
    case CB_GETITEMHEIGHT:
        if (static_cast<int>(wParam) == -1)
            return c.fieldHeight;
        return SendMessage(c.list, LB_GETITEMHEIGHT, wParam, 0);
    case CB_SETDROPPEDWIDTH: c.droppedWidth = static_cast<int>(wParam); return std::max(c.droppedWidth, 0);
    case CB_GETDROPPEDWIDTH: {
        RECT window {};
        GetWindowRect(hwnd, &window);
        return std::max(static_cast<int>(window.right - window.left), c.droppedWidth);
    }
    case CB_SETMINVISIBLE:
        if (static_cast<int>(wParam) <= 0)
            return FALSE;
        c.minVisible = static_cast<int>(wParam);
        return TRUE;
    case CB_GETMINVISIBLE: return c.minVisible;
    case CB_GETDROPPEDCONTROLRECT:
        if (!lParam)
            return CB_ERR;
        // With the list closed, the answer is where it would open now.
        if (c.dropped)
            GetWindowRect(c.list, reinterpret_cast<RECT*>(lParam));
        else
            *reinterpret_cast<RECT*>(lParam) = DroppedRect(hwnd, c);
        return CB_OKAY;
    case CB_GETDROPPEDSTATE: return c.dropped;
    // Closing by message counts as a cancel, so the selection goes back to selBeforeDrop.
    case CB_SHOWDROPDOWN:
        if (wParam)
            Drop(hwnd, c);
        else
            RollUp(hwnd, c, false);
        return TRUE;
    // The comma sends the limit on and then yields TRUE, whatever the edit returns.
    case CB_LIMITTEXT: return c.edit ? SendMessage(c.edit, EM_LIMITTEXT, wParam, 0), TRUE : CB_ERR;
    case CB_SETEDITSEL:
        if (!c.edit)
            return CB_ERR;
        // Each half is widened as a signed number, so 0xFFFF reaches the edit as -1. A start of 0
        // and an end of 0xFFFF thus select the whole text.
        SendMessage(c.edit, EM_SETSEL, static_cast<WPARAM>(static_cast<short>(LOWORD(lParam))),
                    static_cast<LPARAM>(static_cast<short>(HIWORD(lParam))));
        return TRUE;
    case CB_GETEDITSEL:
        if (!c.edit)
            return CB_ERR;
        return SendMessage(c.edit, EM_GETSEL, wParam, lParam);
    case CB_SETEXTENDEDUI: c.extendedUI = wParam != 0; return CB_OKAY;
    case CB_GETEXTENDEDUI: return c.extendedUI;
    case CB_GETTOPINDEX: return SendMessage(c.list, LB_GETTOPINDEX, 0, 0);
    case CB_SETTOPINDEX: return SendMessage(c.list, LB_SETTOPINDEX, wParam, 0);
    case CB_INITSTORAGE: return SendMessage(c.list, LB_INITSTORAGE, wParam, lParam);
    case CB_GETCOMBOBOXINFO: return GetComboBoxInfo(hwnd, reinterpret_cast<PCOMBOBOXINFO>(lParam));
    case CB_SETHORIZONTALEXTENT:
    case CB_SETLOCALE: return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

// Reports the focus of box, edit and list as one, so that the parent gets CBN_SETFOCUS and
// CBN_KILLFOCUS in turn, without repeats.
void FocusChange(HWND hwnd, Combo& c, bool gained, HWND other)
{
    // Moving between the box, its edit and its list is no change for the parent.
    bool inside = other && (other == hwnd || other == c.edit || other == c.list);
    if (gained) {
        if (c.focused)
            return;
        c.focused = true;
        if (c.edit)
            SendMessage(c.edit, EM_SETSEL, 0, -1);
        Redraw(hwnd);
        Notify(hwnd, CBN_SETFOCUS);
    } else {
        if (inside || !c.focused)
            return;
        // Leaving cancels an open list. It happens first, so the closing notifications come before
        // CBN_KILLFOCUS.
        RollUp(hwnd, c, false);
        c.focused = false;
        Redraw(hwnd);
        Notify(hwnd, CBN_KILLFOCUS);
    }
}

LRESULT CALLBACK ComboProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Combo* c = StateFor<Combo>(hwnd, msg, lParam);
    if (!c)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_CREATE: Create(hwnd, *c, *reinterpret_cast<CREATESTRUCT*>(lParam)); return 0;
    case WM_DESTROY:
        // The list is a pop-up and not a child, so the box destroys it here.
        if (c->list)
            DestroyWindow(c->list);
        c->list = nullptr;
        return 0;
    case WM_SETFONT:
        c->font = reinterpret_cast<HFONT>(wParam);
        if (c->edit)
            SendMessage(c->edit, WM_SETFONT, wParam, lParam);
        SendMessage(c->list, WM_SETFONT, wParam, lParam);
        // The order matters: the new font sets the field height, that sets the box height, and the
        // edit is placed in the result. The measure replaces a height set earlier by message.
        MeasureField(hwnd, *c);
        {
            RECT window {};
            GetWindowRect(hwnd, &window);
            SetWindowPos(hwnd, nullptr, 0, 0, window.right - window.left, BoxHeight(*c),
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        PlaceEdit(hwnd, *c);
        if (LOWORD(lParam))
            Redraw(hwnd);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(c->font);
    case WM_WINDOWPOSCHANGING: {
        // A program that sizes the box gives the dropped height; the box keeps its own.
        auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
        // Whatever height is asked for, the field decides: a request for 200 with a field of 18
        // gives 24.
        if (pos && !(pos->flags & SWP_NOSIZE))
            pos->cy = BoxHeight(*c);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    case WM_SIZE: PlaceEdit(hwnd, *c); Redraw(hwnd); return 0;
    // Nothing to erase, as Paint fills the whole client area itself.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        Paint(hwnd, *c, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ENABLE:
        if (c->edit)
            EnableWindow(c->edit, wParam != 0);
        Redraw(hwnd);
        return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | (c->dropped ? DLGC_WANTALLKEYS : 0);
    case WM_SETFOCUS:
        // The focus moves on to the edit, whose EN_SETFOCUS then leads to FocusChange.
        if (c->edit) {
            SetFocus(c->edit);
            return 0;
        }
        FocusChange(hwnd, *c, true, reinterpret_cast<HWND>(wParam));
        return 0;
    case WM_KILLFOCUS: FocusChange(hwnd, *c, false, reinterpret_cast<HWND>(wParam)); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        HWND focusTarget = c->edit ? c->edit : hwnd;
        if (GetFocus() != focusTarget)
            SetFocus(focusTarget);
        POINT pt { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
        RECT button = ButtonRect(hwnd);
        // A drop-down list opens on a click anywhere, a box with an edit only on its button.
        if (IsDropDownList(hwnd) || PtInRect(&button, pt)) {
            if (c->dropped)
                RollUp(hwnd, *c, true);
            else
                Drop(hwnd, *c);
        }
        return 0;
    }
    case WM_KEYDOWN:
        if (!Key(hwnd, *c, wParam))
            return DefWindowProc(hwnd, msg, wParam, lParam);
        return 0;
    case WM_SYSKEYDOWN:
        // Keys pressed with Alt arrive here. Only the arrows are taken, so Alt+F4 still reaches
        // the default handling and closes the window.
        if ((wParam == VK_DOWN || wParam == VK_UP) && Key(hwnd, *c, wParam))
            return 0;
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_CHAR:
        if (!c->edit && wParam >= 0x20) {
            char32_t ch = static_cast<char32_t>(wParam);
            std::string prefix = ToUtf8(std::u32string(1, ch));
            // The search begins after the current entry and wraps round, so repeating a letter
            // walks through its entries: with Ant, Apple and Bear, "a" goes from Ant to Apple and
            // then back to Ant.
            int from = CurSel(*c);
            LRESULT found = SendMessage(c->list, LB_FINDSTRING, static_cast<WPARAM>(from), reinterpret_cast<LPARAM>(prefix.c_str()));
            if (found != LB_ERR)
                UserSelect(hwnd, *c, static_cast<int>(found));
        }
        return 0;
    case WM_MOUSEWHEEL:
        if (!c->dropped && c->focused) {
            if (!WheelIsOver(hwnd, lParam))
                return 0;
            // Counts whole notches of 120: a delta of 240 is 2 steps, one of 60 is none.
            int steps = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
            // Turning the wheel away gives positive steps and moves up: 2 steps from entry 5 lead
            // to 3. No selection counts as entry 0.
            if (steps)
                UserSelect(hwnd, *c, std::max(0, StepFrom(*c)) - steps);
            return 0;
        }
        if (c->dropped)
            return SendMessage(c->list, msg, wParam, lParam);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_COMMAND: {
        HWND from = reinterpret_cast<HWND>(lParam);
        if (from && from == c->edit) {
            switch (HIWORD(wParam)) {
            case EN_CHANGE:
                // Comes before the notification, so a parent that asks for the selection in its
                // handler finds it already cleared.
                EditTextChanged(hwnd, *c);
                Notify(hwnd, CBN_EDITCHANGE);
                break;
            case EN_UPDATE: Notify(hwnd, CBN_EDITUPDATE); break;
            case EN_SETFOCUS: FocusChange(hwnd, *c, true, nullptr); break;
            // The notification does not say who got the focus, so it is asked for; FocusChange
            // needs it to recognise the box's own windows.
            case EN_KILLFOCUS: FocusChange(hwnd, *c, false, GetFocus()); break;
            default: break;
            }
        }
        return 0;
    }
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
        // The list's and the edit's colours come from the box's parent, with the message as it came.
        HWND parent = GetParent(hwnd);
        LRESULT brush = parent ? SendMessage(parent, msg, wParam, lParam) : 0;
        return brush ? brush : DefWindowProc(hwnd, msg, wParam, lParam);
    }
    case WM_SETTEXT:
        if (c->edit)
            return SendMessage(c->edit, WM_SETTEXT, wParam, lParam);
        {
            // Without an edit, setting the text means choosing the entry with that text; if there
            // is none, the selection stays.
            LRESULT found = SendMessage(c->list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), lParam);
            if (found == LB_ERR)
                return CB_ERR;
            SendMessage(c->list, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
            Redraw(hwnd);
            return TRUE;
        }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: return TextMessage(hwnd, *c, msg, wParam, lParam);
    default: return ComboMessage(hwnd, *c, msg, wParam, lParam);
    }
}

} // namespace

// Lets code that has only the window handle close the list; it does nothing if the list is already
// closed.
void CloseComboList(HWND combo, bool accept)
{
    if (Combo* c = StateOf<Combo>(combo))
        RollUp(combo, *c, accept);
}

// CS_DBLCLKS turns the second of two quick clicks into WM_LBUTTONDBLCLK, which ComboProc treats as
// another press.
void RegisterComboBoxClass() { RegisterControlClass("ComboBox", ComboProc, CS_DBLCLKS); }

} // namespace lum::controls

BOOL GetComboBoxInfo(HWND combo, PCOMBOBOXINFO info)
{
    using namespace lum::controls;
    char name[16] {};
    GetClassName(combo, name, sizeof(name));
    // The class is checked before the state is fetched, since the state of another control must
    // not be read as a Combo.
    Combo* c = strcasecmp(name, "ComboBox") == 0 ? StateOf<Combo>(combo) : nullptr;
    if (!c || !info)
        return FALSE;
    info->rcItem = FieldRect(combo);
    info->rcButton = ButtonRect(combo);
    info->stateButton = c->dropped ? STATE_SYSTEM_PRESSED : 0;
    info->hwndCombo = combo;
    // In a box without an edit, the box itself stands for the item.
    info->hwndItem = c->edit ? c->edit : combo;
    info->hwndList = c->list;
    return TRUE;
}
