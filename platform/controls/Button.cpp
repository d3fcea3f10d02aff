// The "Button" control: push and default push buttons, check boxes (plain,
// automatic, three-state), radio buttons (plain and automatic, which uncheck
// the rest of their group), group boxes and owner-drawn buttons.
#include "controls/ControlCommon.h"
#include "controls/StandardControls.h"

#include <string>

namespace lum::controls {

namespace {

// Handles clicks, check marks and drawing for the window class "Button"; the kind of button is
// read from the window style for each message, so BM_SETSTYLE can change it. The mouse and the
// space bar go through SetPushed, which redraws at once, and a release while the button is still
// pushed calls Click. Click changes the mark of the automatic types through SetCheck and
// UncheckGroup, then sends BN_CLICKED. Paint picks the painter for the type and wraps it in SaveDC
// and RestoreDC, so painters may leave fonts and colours selected.
struct Button {
    explicit Button(const CREATESTRUCT&) {}
    UINT check { BST_UNCHECKED };
    bool pushed { false };   // drawn pressed in (BST_PUSHED)
    bool focused { false };
    bool tracking { false }; // the left button went down on it and it holds the capture
    // Set by the press of the space bar, so a release whose press went to another window is no
    // click.
    bool spaceDown { false };
    HFONT font { nullptr };
    // Belongs to the caller: BM_SETIMAGE hands the former one back and nothing here deletes it.
    HANDLE image { nullptr };
    UINT imageType { IMAGE_BITMAP };
};

constexpr int kBoxSize = 13;

UINT Type(HWND hwnd) { return static_cast<UINT>(GetWindowLong(hwnd, GWL_STYLE) & BS_TYPEMASK); }

bool IsCheckType(UINT type)
{
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}
bool IsRadioType(UINT type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }
bool IsPushType(UINT type) { return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_USERBUTTON || type == BS_PUSHBOX; }

// Unchecks the other automatic radio buttons of the button's group.
void UncheckGroup(HWND hwnd)
{
    HWND parent = GetParent(hwnd);
    if (!parent)
        return;
    // The group starts at the nearest earlier sibling with WS_GROUP (or the first) and ends before the next one.
    HWND first = hwnd;
    // Starts at the button itself, so one that carries WS_GROUP leads its own group. For A
    // (WS_GROUP), B, C, D (WS_GROUP) and a click on C, this stops at A; the next loop unchecks A
    // and B, skips C and ends at D.
    for (HWND h = hwnd; h; h = GetWindow(h, GW_HWNDPREV)) {
        first = h;
        if (GetWindowLong(h, GWL_STYLE) & WS_GROUP)
            break;
    }
    for (HWND h = first; h; h = GetWindow(h, GW_HWNDNEXT)) {
        if (h != first && (GetWindowLong(h, GWL_STYLE) & WS_GROUP))
            break;
        if (h == hwnd)
            continue;
        char name[16] {};
        GetClassName(h, name, sizeof(name));
        // Plain radio buttons are left to their owner. The message runs the sibling's own
        // SetCheck, which also takes WS_TABSTOP away, so Tab keeps finding the checked button.
        if (std::string(name) == "Button" && (GetWindowLong(h, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
            SendMessage(h, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

void SetCheck(HWND hwnd, Button& b, UINT check)
{
    UINT type = Type(hwnd);
    if (!IsCheckType(type) && !IsRadioType(type))
        return;
    if (check == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE)
        check = BST_CHECKED;
    if (IsRadioType(type)) {
        // A checked radio button is the one Tab reaches in its group.
        LONG style = GetWindowLong(hwnd, GWL_STYLE);
        LONG next = check ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP);
        if (next != style)
            SetWindowLong(hwnd, GWL_STYLE, next);
    }
    if (b.check != check) {
        b.check = check;
        InvalidateRect(hwnd, nullptr, TRUE);
    }
}

// Plain check boxes and radio buttons keep their mark here and leave it to the parent. The
// automatic types change first, so a parent that sends BM_GETCHECK while handling BN_CLICKED reads
// the new state.
void Click(HWND hwnd, Button& b)
{
    switch (Type(hwnd)) {
    case BS_AUTOCHECKBOX: SetCheck(hwnd, b, b.check ? BST_UNCHECKED : BST_CHECKED); break;
    // The BST_ values are 0, 1 and 2, so the mark goes from unchecked to checked, indeterminate
    // and back to unchecked.
    case BS_AUTO3STATE: SetCheck(hwnd, b, (b.check + 1) % 3); break;
    case BS_AUTORADIOBUTTON:
        SetCheck(hwnd, b, BST_CHECKED);
        UncheckGroup(hwnd);
        break;
    default: break;
    }
    NotifyParent(hwnd, BN_CLICKED);
}

void SetPushed(HWND hwnd, Button& b, bool pushed)
{
    // Mouse moves and key repeats call this again and again; the parent is told and the button
    // redrawn just when the state really changes.
    if (b.pushed == pushed)
        return;
    b.pushed = pushed;
    if (GetWindowLong(hwnd, GWL_STYLE) & BS_NOTIFY)
        NotifyParent(hwnd, pushed ? BN_HILITE : BN_UNHILITE);
    InvalidateRect(hwnd, nullptr, FALSE);
    // Paints now: WM_PAINT otherwise waits until the queue has nothing else, and a quick press and
    // release could pass unseen.
    UpdateWindow(hwnd);
}

UINT TextFormat(LONG style, bool multiline)
{
    UINT format = multiline ? DT_WORDBREAK : DT_SINGLELINE;
    // BS_CENTER is BS_LEFT and BS_RIGHT together, so the mask covers both bits, and a style with
    // neither falls to the centred default. BS_VCENTER works the same way with top and bottom.
    switch (style & BS_CENTER) {
    case BS_LEFT: format |= DT_LEFT; break;
    case BS_RIGHT: format |= DT_RIGHT; break;
    default: format |= DT_CENTER; break;
    }
    // DrawText honours DT_VCENTER and DT_BOTTOM for single lines alone, so multi-line text gets
    // neither and starts at the top.
    if (!multiline) {
        switch (style & BS_VCENTER) {
        case BS_TOP: format |= DT_TOP; break;
        case BS_BOTTOM: format |= DT_BOTTOM; break;
        default: format |= DT_VCENTER; break;
        }
    }
    return format;
}

// Draws the label (text, bitmap or icon) into `rect`; answers where it went.
RECT DrawLabel(HWND hwnd, HDC dc, const Button& b, RECT rect, UINT format)
{
    LONG style = GetWindowLong(hwnd, GWL_STYLE);
    if ((style & BS_BITMAP) && b.image && b.imageType == IMAGE_BITMAP) {
        BITMAP bm {};
        GetObject(b.image, sizeof(bm), &bm);
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, b.image);
        int x = rect.left + (rect.right - rect.left - bm.bmWidth) / 2;
        int y = rect.top + (rect.bottom - rect.top - bm.bmHeight) / 2;
        BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
        // The caller's bitmap is taken out before the DC goes, as a bitmap can be selected into
        // one DC at a time.
        SelectObject(mem, old);
        DeleteDC(mem);
        return { x, y, x + bm.bmWidth, y + bm.bmHeight };
    }
    if ((style & BS_ICON) && b.image && b.imageType == IMAGE_ICON) {
        DrawControlIcon(dc, static_cast<HICON>(b.image), rect, true);
        return rect;
    }
    std::string text = WindowTextOf(hwnd);
    // An empty rectangle tells DrawFocus to draw nothing.
    if (text.empty())
        return {};
    SelectObject(dc, ControlFont(b.font));
    SetBkMode(dc, TRANSPARENT);
    if (!IsWindowEnabled(hwnd))
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    // DT_CALCRECT gives the size without drawing; the place is then worked out by hand to match
    // what DrawText does with the alignment flags. In a rectangle from 0 to 100, centred text 40
    // wide lies at 30 to 70. DT_LEFT and DT_TOP are zero, so they need no branch.
    RECT measured = rect;
    DrawText(dc, text.c_str(), -1, &measured, format | DT_CALCRECT);
    int w = measured.right - measured.left;
    int h = measured.bottom - measured.top;
    RECT placed = rect;
    if (format & DT_CENTER)
        placed.left = rect.left + (rect.right - rect.left - w) / 2;
    else if (format & DT_RIGHT)
        placed.left = rect.right - w;
    placed.right = placed.left + w;
    if (format & DT_VCENTER)
        placed.top = rect.top + (rect.bottom - rect.top - h) / 2;
    else if (format & DT_BOTTOM)
        placed.top = rect.bottom - h;
    placed.bottom = placed.top + h;
    DrawText(dc, text.c_str(), -1, &rect, format);
    return placed;
}

// DrawFocusRect inverts pixels, so the background has to be filled afresh before it: a second one
// in the same place would erase the first.
void DrawFocus(HDC dc, RECT r)
{
    if (IsRectEmpty(&r))
        return;
    InflateRect(&r, 1, 1);
    DrawFocusRect(dc, &r);
}

void PaintPush(HWND hwnd, HDC dc, const Button& b, bool checkedLook)
{
    RECT rect {};
    GetClientRect(hwnd, &rect);
    ParentColor(hwnd, dc, WM_CTLCOLORBTN);
    bool isDefault = Type(hwnd) == BS_DEFPUSHBUTTON;
    FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));
    RECT face = rect;
    if (isDefault) {
        FrameRect(dc, &face, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&face, -1, -1);
    }
    // A checked push-like check box or radio button looks held down, as if pushed.
    bool down = b.pushed || checkedLook;
    if (down)
        DrawEdge(dc, &face, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    else
        DrawEdge(dc, &face, EDGE_RAISED, BF_RECT | BF_ADJUST);
    RECT label = face;
    InflateRect(&label, -1, -1);
    if (down)
        OffsetRect(&label, 1, 1);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    LONG style = GetWindowLong(hwnd, GWL_STYLE);
    DrawLabel(hwnd, dc, b, label, TextFormat(style, (style & BS_MULTILINE) != 0));
    if (b.focused) {
        RECT focus = rect;
        InflateRect(&focus, -4, -4);
        DrawFocusRect(dc, &focus);
    }
}

void DrawCheckMark(HDC dc, const RECT& box, COLORREF color)
{
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ old = SelectObject(dc, pen);
    int x = box.left + 3;
    int y = box.top + 5;
    // Three strokes, each one pixel lower, make the mark thick. With the box at 0,0 the first runs
    // from 3,5 down to 5,7 and up towards 10,2, where LineTo leaves out the end point.
    for (int i = 0; i < 3; ++i) {
        MoveToEx(dc, x, y + i, nullptr);
        LineTo(dc, x + 2, y + 2 + i);
        LineTo(dc, x + 7, y - 3 + i);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

void PaintCheckOrRadio(HWND hwnd, HDC dc, const Button& b, bool radio)
{
    RECT rect {};
    GetClientRect(hwnd, &rect);
    HBRUSH background = ParentColor(hwnd, dc, WM_CTLCOLORSTATIC);
    FillRect(dc, &rect, background);
    LONG style = GetWindowLong(hwnd, GWL_STYLE);
    bool boxRight = (style & BS_LEFTTEXT) != 0;
    // Centred unless the style asks for top or bottom: a client 21 high puts the 13-pixel box at 4
    // to 17.
    int top = rect.top + (rect.bottom - rect.top - kBoxSize) / 2;
    if ((style & BS_VCENTER) == BS_TOP)
        top = rect.top;
    else if ((style & BS_VCENTER) == BS_BOTTOM)
        top = rect.bottom - kBoxSize;
    RECT box { boxRight ? rect.right - kBoxSize : rect.left, top, 0, top + kBoxSize };
    box.right = box.left + kBoxSize;
    bool enabled = IsWindowEnabled(hwnd) != FALSE;
    COLORREF mark = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    HBRUSH fill = GetSysColorBrush(b.pushed || !enabled ? COLOR_BTNFACE : COLOR_WINDOW);
    if (radio) {
        HGDIOBJ oldBrush = SelectObject(dc, fill);
        HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
        HGDIOBJ oldPen = SelectObject(dc, pen);
        Ellipse(dc, box.left, box.top, box.right - 1, box.bottom - 1);
        if (b.check) {
            HBRUSH dot = CreateSolidBrush(mark);
            SelectObject(dc, dot);
            // Without a pen the dot gets no outline. The dot brush must leave the DC before it is
            // deleted, so the old brush goes back in first; the old pen is restored below, with or
            // without a dot.
            SelectObject(dc, GetStockObject(NULL_PEN));
            Ellipse(dc, box.left + 3, box.top + 3, box.right - 3, box.bottom - 3);
            SelectObject(dc, oldBrush);
            DeleteObject(dot);
        }
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    } else {
        RECT inner = box;
        DrawEdge(dc, &inner, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        FillRect(dc, &inner, b.check == BST_INDETERMINATE ? GetSysColorBrush(COLOR_BTNFACE) : fill);
        if (b.check)
            DrawCheckMark(dc, inner, b.check == BST_INDETERMINATE ? GetSysColor(COLOR_GRAYTEXT) : mark);
    }
    RECT label = rect;
    if (boxRight)
        label.right = box.left - 4;
    else
        label.left = box.right + 4;
    UINT format = TextFormat(style, (style & BS_MULTILINE) != 0);
    // TextFormat centres text that has no alignment style, which suits push buttons; here such a
    // label goes next to its box instead, flush right when the box is on the right.
    if ((style & BS_CENTER) == 0)
        format = (format & ~(DT_CENTER | DT_RIGHT)) | (boxRight ? DT_RIGHT : DT_LEFT);
    SetTextColor(dc, GetTextColor(dc));
    RECT placed = DrawLabel(hwnd, dc, b, label, format);
    if (b.focused)
        DrawFocus(dc, placed);
}

// The inside of a group box shows its parent's background: a parent that
// clips its children paints nothing there. The controls the box frames paint
// themselves and are left out, whichever of them lies above in the z-order.
void FillGroupInterior(HWND hwnd, HDC dc, const RECT& rect, HBRUSH background)
{
    RECT box {};
    GetWindowRect(hwnd, &box);
    // The excluded areas must not limit the frame and the caption drawn later, so the clip region
    // is put back at the end.
    const int saved = SaveDC(dc);
    for (HWND sibling = GetWindow(GetParent(hwnd), GW_CHILD); sibling; sibling = GetWindow(sibling, GW_HWNDNEXT)) {
        RECT other {};
        RECT common {};
        if (sibling == hwnd || !IsWindowVisible(sibling) || !GetWindowRect(sibling, &other)
            || !IntersectRect(&common, &box, &other))
            continue;
        // Screen coordinates become the box's own by subtracting its corner: with the box at 100
        // and a sibling from 120 to 180, 20 to 80 is left out.
        ExcludeClipRect(dc, common.left - box.left, common.top - box.top, common.right - box.left,
                        common.bottom - box.top);
    }
    FillRect(dc, &rect, background);
    RestoreDC(dc, saved);
}

void PaintGroupBox(HWND hwnd, HDC dc, const Button& b)
{
    RECT rect {};
    GetClientRect(hwnd, &rect);
    HBRUSH background = ParentColor(hwnd, dc, WM_CTLCOLORSTATIC);
    FillGroupInterior(hwnd, dc, rect, background);
    SelectObject(dc, ControlFont(b.font));
    TEXTMETRICA tm {};
    GetTextMetrics(dc, &tm);
    RECT frame = rect;
    // The top line runs through the middle of the caption's height: 16-pixel text puts it 8 pixels
    // down.
    frame.top += tm.tmHeight / 2;
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    std::string text = WindowTextOf(hwnd);
    if (text.empty())
        return;
    RECT label { rect.left + 8, rect.top, rect.right - 8, rect.top + tm.tmHeight };
    RECT measured = label;
    DrawText(dc, text.c_str(), -1, &measured, DT_SINGLELINE | DT_CALCRECT);
    // The frame is already drawn, so the caption needs a gap in it. For a box at 0 and text 50
    // wide, the background covers 6 to 60 and the text starts at 8; a long caption stops 8 pixels
    // short of the right edge.
    label.right = std::min(label.right, measured.right + 2);
    label.left -= 2;
    FillRect(dc, &label, background);
    label.left += 2;
    SetBkMode(dc, TRANSPARENT);
    if (!IsWindowEnabled(hwnd))
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawText(dc, text.c_str(), -1, &label, DT_SINGLELINE | DT_LEFT | DT_TOP);
}

void PaintOwnerDraw(HWND hwnd, HDC dc, const Button& b, UINT action)
{
    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
    dis.itemAction = action;
    dis.itemState = (b.pushed ? ODS_SELECTED : 0) | (b.focused ? ODS_FOCUS : 0)
        | (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED) | (b.check ? ODS_CHECKED : 0);
    dis.hwndItem = hwnd;
    dis.hDC = dc;
    GetClientRect(hwnd, &dis.rcItem);
    // Owner-drawn buttons get the parent's background like the others.
    ParentColor(hwnd, dc, WM_CTLCOLORBTN);
    // Sent, not posted, because the structure lives on this stack and the DC is released after
    // painting.
    SendMessage(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

void Paint(HWND hwnd, HDC dc, const Button& b, UINT action)
{
    int saved = SaveDC(dc);
    SelectObject(dc, ControlFont(b.font));
    UINT type = Type(hwnd);
    LONG style = GetWindowLong(hwnd, GWL_STYLE);
    if (type == BS_OWNERDRAW)
        PaintOwnerDraw(hwnd, dc, b, action);
    else if (type == BS_GROUPBOX)
        PaintGroupBox(hwnd, dc, b);
    else if ((IsCheckType(type) || IsRadioType(type)) && (style & BS_PUSHLIKE))
        PaintPush(hwnd, dc, b, b.check != BST_UNCHECKED);
    else if (IsCheckType(type))
        PaintCheckOrRadio(hwnd, dc, b, false);
    else if (IsRadioType(type))
        PaintCheckOrRadio(hwnd, dc, b, true);
    else
        PaintPush(hwnd, dc, b, false);
    RestoreDC(dc, saved);
}

// Shows the focus (an owner-drawn button is asked to draw just that) and tells a BS_NOTIFY parent.
void FocusChanged(HWND hwnd, Button& b, bool focused)
{
    b.focused = focused;
    if (Type(hwnd) == BS_OWNERDRAW) {
        // Painted directly, because the action ODA_FOCUS would be lost on the way through
        // WM_PAINT, which asks for ODA_DRAWENTIRE.
        HDC dc = GetDC(hwnd);
        Paint(hwnd, dc, b, ODA_FOCUS);
        ReleaseDC(hwnd, dc);
    } else {
        InvalidateRect(hwnd, nullptr, FALSE);
    }
    if (GetWindowLong(hwnd, GWL_STYLE) & BS_NOTIFY)
        NotifyParent(hwnd, focused ? BN_SETFOCUS : BN_KILLFOCUS);
}

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Button* b = StateFor<Button>(hwnd, msg, lParam);
    if (!b)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    LRESULT result = 0;
    if (HandleFontMessage(b->font, hwnd, msg, wParam, lParam, &result))
        return result;
    UINT type = Type(hwnd);
    switch (msg) {
    case WM_NCHITTEST:
        // A group box lies over the controls it frames: the mouse reaches them.
        if (type == BS_GROUPBOX)
            return HTTRANSPARENT;
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_GETDLGCODE:
        if (type == BS_GROUPBOX)
            return DLGC_STATIC;
        if (IsRadioType(type))
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        if (type == BS_DEFPUSHBUTTON)
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        // An owner-drawn button is no push button to the dialog manager: it is
        // never restyled as the default one (which would lose its owner-draw
        // type); its owner handles the default button itself.
        if (IsPushType(type))
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        return DLGC_BUTTON;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        Paint(hwnd, dc, *b, ODA_DRAWENTIRE);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_SETTEXT:
    case WM_ENABLE: {
        LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return msg == WM_SETTEXT ? r : 0;
    }
    case WM_LBUTTONDBLCLK:
        if (type == BS_GROUPBOX)
            return 0;
        // Radio and owner-drawn buttons answer a double click with the notification alone. Others
        // go on as a second press, so two quick clicks on an automatic check box toggle it twice.
        if (IsRadioType(type) || type == BS_OWNERDRAW || (GetWindowLong(hwnd, GWL_STYLE) & BS_NOTIFY)) {
            NotifyParent(hwnd, BN_DOUBLECLICKED);
            if (IsRadioType(type) || type == BS_OWNERDRAW)
                return 0;
        }
        [[fallthrough]];
    case WM_LBUTTONDOWN:
        if (type == BS_GROUPBOX)
            return 0;
        SetFocus(hwnd);
        SetCapture(hwnd);
        b->tracking = true;
        SetPushed(hwnd, *b, true);
        return 0;
    case WM_MOUSEMOVE:
        if (b->tracking) {
            RECT client {};
            GetClientRect(hwnd, &client);
            // The capture brings moves from outside too, where coordinates can be negative, so the
            // signed macros are needed. Dragging off lifts the button, coming back pushes it
            // again.
            POINT pt { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
            SetPushed(hwnd, *b, PtInRect(&client, pt) != FALSE);
        }
        return 0;
    case WM_LBUTTONUP: {
        if (!b->tracking)
            return 0;
        bool click = b->pushed;
        // Tracking ends before ReleaseCapture, whose WM_CAPTURECHANGED would otherwise be taken
        // for a lost capture. The click was decided above, before the pushed state is reset.
        b->tracking = false;
        ReleaseCapture();
        SetPushed(hwnd, *b, false);
        // SetPushed can notify the parent, which may destroy the button in reply, so the window is
        // checked first.
        if (click && IsWindow(hwnd))
            Click(hwnd, *b);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Capture taken by another window cancels the press: the button comes up with no click.
        if (b->tracking) {
            b->tracking = false;
            SetPushed(hwnd, *b, false);
        }
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_SPACE && type != BS_GROUPBOX && !b->tracking) {
            b->spaceDown = true;
            SetPushed(hwnd, *b, true);
        }
        return 0;
    case WM_KEYUP:
        if (wParam == VK_SPACE && b->spaceDown) {
            b->spaceDown = false;
            bool click = b->pushed;
            SetPushed(hwnd, *b, false);
            if (click)
                Click(hwnd, *b);
        }
        return 0;
    case WM_CHAR:
        // Space is handled as a key; other characters do nothing.
        return 0;
    case WM_SETFOCUS: FocusChanged(hwnd, *b, true); return 0;
    case WM_KILLFOCUS:
        // A space press ends with the focus, and its later release is no click; a mouse press goes
        // on, as the capture governs it.
        b->spaceDown = false;
        if (b->pushed && !b->tracking)
            SetPushed(hwnd, *b, false);
        FocusChanged(hwnd, *b, false);
        return 0;
    case BM_GETCHECK: return (IsCheckType(type) || IsRadioType(type)) ? b->check : BST_UNCHECKED;
    case BM_SETCHECK: SetCheck(hwnd, *b, static_cast<UINT>(wParam) & (BST_CHECKED | BST_INDETERMINATE)); return 0;
    case BM_GETSTATE:
        // A checked, pushed and focused check box answers 1 | 4 | 8, which is 13.
        return ((IsCheckType(type) || IsRadioType(type)) ? b->check : 0) | (b->pushed ? BST_PUSHED : 0)
            | (b->focused ? BST_FOCUS : 0);
    case BM_SETSTATE: SetPushed(hwnd, *b, wParam != 0); return 0;
    case BM_SETSTYLE: {
        LONG style = GetWindowLong(hwnd, GWL_STYLE);
        SetWindowLong(hwnd, GWL_STYLE, (style & ~BS_TYPEMASK) | (static_cast<LONG>(wParam) & BS_TYPEMASK));
        if (LOWORD(lParam))
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case BM_CLICK:
        if (IsWindowEnabled(hwnd))
            Click(hwnd, *b);
        return 0;
    case BM_GETIMAGE: return reinterpret_cast<LRESULT>(b->image);
    case BM_SETIMAGE: {
        HANDLE old = b->image;
        b->imageType = static_cast<UINT>(wParam);
        b->image = reinterpret_cast<HANDLE>(lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

} // namespace

// CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive; without it a second press would be a plain
// WM_LBUTTONDOWN.
void RegisterButtonClass() { RegisterControlClass("Button", ButtonProc, CS_DBLCLKS); }

} // namespace lum::controls
