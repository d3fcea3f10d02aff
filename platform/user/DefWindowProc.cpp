// Default processing of window messages: what a window gets for the messages
// its own procedure passes on.
#include "controls/ScrollBar.h"
#include "res/Menus.h"
#include "user/Display.h"
#include "user/Ime.h"
#include "user/SharedWindowTable.h"
#include "user/Metrics.h"
#include "user/MouseTrack.h"
#include "user/MoveSize.h"
#include "user/Paint.h"
#include "user/Window.h"

#include "gdi.h"

#include <algorithm>
#include <cstring>

using namespace lum::user;

namespace {

// Reads the style through GetWindowLong, so callers need not hold the tree lock. DefWindowProc
// uses the answer to decide whether a message climbs to the parent or ends at this window.
bool IsChildWindow(HWND hwnd) { return (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD) != 0; }

// Turns the proposed window rectangle into the client rectangle in place, by taking the frame
// insets off each side. A null rectangle, an unknown window or a minimized one leaves it
// untouched, and the result is 0 in every case.
LRESULT CalcSize(HWND hwnd, RECT* rect)
{
    if (!rect)
        return 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    bool hasMenu = false;
    bool child = false;
    {
        // Styles are copied out under the tree lock and the arithmetic runs after it is released,
        // so the window object is not touched outside this block.
        lum::RecursiveMutexLock guard(TreeLock());
        auto window = FindWindowObject(hwnd);
        if (!window)
            return 0;
        style = window->style;
        exStyle = window->exStyle;
        child = window->isChild();
        // A child window never counts as having a menu here, whatever its menu field holds, so no
        // menu space is asked for it.
        hasMenu = !child && window->menu;
    }
    if (style & WS_MINIMIZE)
        return 0;
    RECT insets = FrameInsets(style, exStyle, hasMenu, child);
    rect->left += insets.left;
    rect->top += insets.top;
    rect->right -= insets.right;
    rect->bottom -= insets.bottom;
    // A window smaller than its frame must not end up with a negative client size. With left 0,
    // right 5 and insets of 4 on both sides, left becomes 4 and right becomes 1; right is then
    // raised to 4, giving width 0.
    rect->right = std::max(rect->right, rect->left);
    rect->bottom = std::max(rect->bottom, rect->top);
    return 0;
}

// Hit-testing of the standard frame: caption buttons, borders, scroll bars.
LRESULT HitTest(HWND hwnd, POINT pt)
{
    // Both rectangles are in screen coordinates, like the point. They are gathered under the lock
    // in one go so that they belong to the same window position.
    RECT rect {};
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT client {};
    {
        lum::RecursiveMutexLock guard(TreeLock());
        auto window = FindWindowObject(hwnd);
        if (!window)
            return HTNOWHERE;
        rect = ScreenRect(*window);
        style = window->style;
        exStyle = window->exStyle;
        POINT origin = ClientOrigin(*window);
        client = { origin.x, origin.y, origin.x + (window->client.right - window->client.left),
                   origin.y + (window->client.bottom - window->client.top) };
    }
    if (!PtInRect(&rect, pt))
        return HTNOWHERE;
    // The client test comes before all frame tests, so the later steps deal with points in the
    // non-client area alone.
    if (PtInRect(&client, pt))
        return HTCLIENT;
    if (style & WS_MINIMIZE)
        return HTCAPTION;
    if (style & WS_THICKFRAME) {
        int frame = GetSystemMetrics(SM_CXFRAME);
        // The corner zones reach further along the edges than the border is thick, which makes
        // diagonal sizing easier to grab. With a frame of 4 and a caption of 19 the zone is 23
        // pixels: a point on the top border 10 pixels from the left gives HTTOPLEFT, one 30 pixels
        // in gives HTTOP on a wide window.
        int corner = GetSystemMetrics(SM_CYCAPTION) + frame;
        bool left = pt.x < rect.left + frame;
        bool right = pt.x >= rect.right - frame;
        bool top = pt.y < rect.top + frame;
        bool bottom = pt.y >= rect.bottom - frame;
        if (left || right || top || bottom) {
            bool nearLeft = pt.x < rect.left + corner;
            bool nearRight = pt.x >= rect.right - corner;
            bool nearTop = pt.y < rect.top + corner;
            bool nearBottom = pt.y >= rect.bottom - corner;
            if (top)
                return nearLeft ? HTTOPLEFT : nearRight ? HTTOPRIGHT : HTTOP;
            if (bottom)
                return nearLeft ? HTBOTTOMLEFT : nearRight ? HTBOTTOMRIGHT : HTBOTTOM;
            if (left)
                return nearTop ? HTTOPLEFT : nearBottom ? HTBOTTOMLEFT : HTLEFT;
            return nearTop ? HTTOPRIGHT : nearBottom ? HTBOTTOMRIGHT : HTRIGHT;
        }
    }
    // Caption and scroll bar styles are masked out so that their areas stay inside `inner`; the
    // steps below tell them apart. What lies outside `inner` is plain border.
    RECT insets = FrameInsets(style & ~(WS_VSCROLL | WS_HSCROLL | WS_CAPTION), exStyle, false, false);
    RECT inner = { rect.left + insets.left, rect.top + insets.top, rect.right - insets.right,
                   rect.bottom - insets.bottom };
    if (!PtInRect(&inner, pt))
        return HTBORDER;
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so both must be compared. A simple
    // non-zero test would give every bordered window a caption.
    if ((style & WS_CAPTION) == WS_CAPTION) {
        int captionHeight = (exStyle & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION) : GetSystemMetrics(SM_CYCAPTION);
        if (pt.y < inner.top + captionHeight) {
            int button = (exStyle & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CXSMSIZE) : GetSystemMetrics(SM_CXSIZE);
            // `x` is the right edge of the next button slot and moves left as slots are passed.
            // With inner.right 500 and buttons 18 wide, close starts at 482, maximize at 464 and
            // minimize at 446.
            int x = inner.right;
            if (style & WS_SYSMENU) {
                if (pt.x >= x - button)
                    return HTCLOSE;
                x -= button;
                if (!(exStyle & WS_EX_TOOLWINDOW)) {
                    // Either box reserves both slots. The slot of the missing one answers
                    // HTNOWHERE, so the button that does exist keeps its usual place. The help
                    // button is considered when neither box is present.
                    if (style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX)) {
                        if (pt.x >= x - button)
                            return (style & WS_MAXIMIZEBOX) ? HTMAXBUTTON : HTNOWHERE;
                        x -= button;
                        if (pt.x >= x - button)
                            return (style & WS_MINIMIZEBOX) ? HTMINBUTTON : HTNOWHERE;
                    } else if (exStyle & WS_EX_CONTEXTHELP) {
                        if (pt.x >= x - button)
                            return HTHELP;
                    }
                    if (pt.x < inner.left + GetSystemMetrics(SM_CXSMICON) + 2)
                        return HTSYSMENU;
                }
            }
            return HTCAPTION;
        }
        // From here on `inner` starts below the caption, which the menu test further down relies
        // on.
        inner.top += captionHeight;
    }
    // The bars lie outside the client rectangle, directly against its edge, so they are located
    // from `client` and not from the window's border. WS_EX_LEFTSCROLLBAR moves the vertical one
    // to the left side.
    const bool leftBar = (exStyle & WS_EX_LEFTSCROLLBAR) != 0;
    const int barWidth = GetSystemMetrics(SM_CXVSCROLL);
    if ((style & WS_VSCROLL) && pt.y >= client.top && pt.y < client.bottom
        && (leftBar ? (pt.x < client.left && pt.x >= client.left - barWidth)
                    : (pt.x >= client.right && pt.x < client.right + barWidth)))
        return HTVSCROLL;
    if ((style & WS_HSCROLL) && pt.y >= client.bottom && pt.x < client.right && pt.y < client.bottom + GetSystemMetrics(SM_CYHSCROLL))
        return HTHSCROLL;
    if ((style & WS_VSCROLL) && (style & WS_HSCROLL) && pt.y >= client.bottom
        && (leftBar ? pt.x < client.left : pt.x >= client.right))
        return HTSIZE;
    // What remains between the caption's lower edge and the client's top is the menu bar's strip.
    if (pt.y < client.top && pt.y >= inner.top)
        return HTMENU;
    return HTBORDER;
}

// The class field holds either a real brush handle or a small number, and this gives back a usable
// brush for both. Null means the class has no background.
HBRUSH ClassBackground(HWND hwnd)
{
    auto brush = reinterpret_cast<HBRUSH>(GetClassLongPtr(hwnd, GCLP_HBRBACKGROUND));
    // A system colour index plus one stands for that colour's brush.
    uintptr_t value = reinterpret_cast<uintptr_t>(brush);
    // Zero is kept apart as "no brush", which is why the stored index is one higher than the
    // colour. COLOR_WINDOW is 5, so a class storing COLOR_WINDOW + 1 has 6 here and gets the brush
    // of colour 5.
    if (value > 0 && value <= COLOR_MENUBAR + 1)
        return GetSysColorBrush(static_cast<int>(value - 1));
    return brush;
}

// The result tells the sender whether the background was filled: 1 after filling, 0 when there is
// no brush or no DC and the erasing is still open.
LRESULT EraseBackground(HWND hwnd, HDC dc)
{
    HBRUSH brush = ClassBackground(hwnd);
    if (!brush || !dc)
        return 0;
    RECT client {};
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, brush);
    return 1;
}

// The plain frame and caption; drawn only while the window is visible, so
// that a program that hides WS_VISIBLE around DefWindowProc paints its own.
void PaintFrame(HWND hwnd, HRGN clip = nullptr)
{
    // Everything the painting needs is copied under the lock, including the title, so the drawing
    // calls below run without holding it.
    DWORD style = 0;
    DWORD exStyle = 0;
    bool active = false;
    bool hasMenu = false;
    RECT window {};
    RECT client {};
    std::string title;
    {
        lum::RecursiveMutexLock guard(TreeLock());
        auto w = FindWindowObject(hwnd);
        if (!w || !(w->style & WS_VISIBLE))
            return;
        style = w->style;
        exStyle = w->exStyle;
        active = w->ncActive;
        hasMenu = !w->isChild() && w->menu;
        // Both rectangles are shifted so that the window's top left corner is 0,0, the coordinates
        // a window DC draws in.
        window = { 0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top };
        client = { w->client.left - w->rect.left, w->client.top - w->rect.top, w->client.right - w->rect.left,
                   w->client.bottom - w->rect.top };
        title = w->text;
    }
    // Equal rectangles mean the client area covers the whole window, so there is no frame to draw.
    if (EqualRect(&window, &client))
        return;
    // WM_NCPAINT's region (screen coordinates) limits the painting: a hook that
    // paints parts of the frame itself passes on a region without them.
    HDC dc = clip ? GetDCEx(hwnd, clip, DCX_WINDOW | DCX_INTERSECTRGN | DCX_CACHE) : GetWindowDC(hwnd);
    if (!dc)
        return;
    // Everything outside the client area first gets the face colour.
    HRGN frame = CreateRectRgn(window.left, window.top, window.right, window.bottom);
    HRGN inner = CreateRectRgn(client.left, client.top, client.right, client.bottom);
    // Cutting the client area out of the region keeps the fill from wiping what the program has
    // drawn there. The scroll bar strips are still part of it, so bars have to be painted after
    // this.
    CombineRgn(frame, frame, inner, RGN_DIFF);
    FillRgn(dc, frame, GetSysColorBrush(COLOR_3DFACE));
    DeleteObject(frame);
    DeleteObject(inner);
    if (style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
        FrameRect(dc, &window, GetSysColorBrush(COLOR_WINDOWFRAME));
    RECT insets = FrameInsets(style & ~(WS_CAPTION | WS_VSCROLL | WS_HSCROLL), exStyle & ~WS_EX_CLIENTEDGE, false, false);
    if ((style & WS_CAPTION) == WS_CAPTION) {
        int height = (exStyle & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION) : GetSystemMetrics(SM_CYCAPTION);
        // The bar stops one pixel short of the caption height, leaving a line of face colour
        // beneath it. With a top inset of 4 and a height of 19 it fills rows 4 to 21, and row 22
        // stays as it was.
        RECT caption { insets.left, insets.top, window.right - insets.right, insets.top + height - 1 };
        FillRect(dc, &caption, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        RECT text = caption;
        text.left += 4;
        DrawText(dc, title.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    (void)hasMenu;
    // The sunken edge encloses the scroll bars as well as the client area, so the rectangle is
    // widened by each bar present. With client.right 110, an edge of 2 and a bar of 16 on the
    // right, the edge ends at 128.
    if (exStyle & WS_EX_CLIENTEDGE) {
        int edge = GetSystemMetrics(SM_CXEDGE);
        RECT around { client.left - edge, client.top - edge, client.right + edge, client.bottom + edge };
        if (style & WS_VSCROLL)
            (exStyle & WS_EX_LEFTSCROLLBAR) ? (void)(around.left -= GetSystemMetrics(SM_CXVSCROLL))
                                            : (void)(around.right += GetSystemMetrics(SM_CXVSCROLL));
        if (style & WS_HSCROLL)
            around.bottom += GetSystemMetrics(SM_CYHSCROLL);
        DrawEdge(dc, &around, EDGE_SUNKEN, BF_RECT);
    }
    ReleaseDC(hwnd, dc);
}

// Prepares the control's DC with matching text and background colours and returns the brush for
// the rest of its surface. Edit and list boxes get the window colour, scroll bars their own, the
// others the face colour. The brush is a system one, so the receiver must not delete it.
LRESULT ControlColor(UINT msg, HDC dc)
{
    int face = (msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX) ? COLOR_WINDOW
        : msg == WM_CTLCOLORSCROLLBAR                                  ? COLOR_SCROLLBAR
                                                                       : COLOR_3DFACE;
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(face));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(face));
}

// The class cursor over the client area, sizing arrows over the sizing
// borders, the arrow elsewhere.
LRESULT DefaultCursor(HWND hwnd, int hit)
{
    LPCSTR shape = IDC_ARROW;
    switch (hit) {
    case HTCLIENT: {
        // Without a class cursor the shown cursor stays as it is and FALSE says so; a program that
        // sets its own cursor elsewhere depends on this.
        auto cursor = reinterpret_cast<HCURSOR>(GetClassLongPtr(hwnd, GCLP_HCURSOR));
        if (!cursor)
            return FALSE;
        SetCursor(cursor);
        return TRUE;
    }
    case HTERROR: return FALSE;
    case HTLEFT:
    case HTRIGHT: shape = IDC_SIZEWE; break;
    case HTTOP:
    case HTBOTTOM: shape = IDC_SIZENS; break;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: shape = IDC_SIZENWSE; break;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: shape = IDC_SIZENESW; break;
    default: break;
    }
    SetCursor(LoadCursor(nullptr, shape));
    return TRUE;
}

// A press on a window a modal loop disabled brings the modal window forward
// (the last one its owners activated), as the user looks for what holds the program.
void BringModalForward(HWND disabled, UINT mouseMessage)
{
    // WM_SETCURSOR also arrives for plain mouse movement, and moving over a disabled window must
    // not change the foreground window.
    if (mouseMessage != WM_LBUTTONDOWN && mouseMessage != WM_RBUTTONDOWN && mouseMessage != WM_MBUTTONDOWN)
        return;
    HWND popup = GetLastActivePopup(GetAncestor(disabled, GA_ROOTOWNER));
    if (popup && popup != disabled && IsWindowEnabled(popup))
        SetForegroundWindow(popup);
}

// Alt pressed and released with no other key between opens the menu bar.
thread_local bool t_altAlone = false;
// The caption button last pressed (and its window): it acts when released over it.
thread_local HWND t_pressedWindow = nullptr;
// Belongs with t_pressedWindow: the two are set and cleared together, and a release counts only if
// both match. Being thread-local, they need no lock.
thread_local WPARAM t_pressedButton = 0;

// Carries out window commands, whether they come from the frame's mouse handling in DefWindowProc
// or were sent by the program.
LRESULT SysCommand(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    // The low four bits carry extra detail and must be masked off before comparing. SC_MOVE |
    // HTCAPTION is 0xF012 and is matched as 0xF010. MoveSizeLoop gets the unmasked value, since
    // those bits tell it how the action began.
    switch (wParam & 0xFFF0) {
    case SC_MOVE:
    case SC_SIZE: MoveSizeLoop(hwnd, wParam, lParam); return 0;
    case SC_CLOSE: return SendMessage(hwnd, WM_CLOSE, 0, 0);
    case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); return 0;
    case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); return 0;
    case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); return 0;
    case SC_HSCROLL:
    case SC_VSCROLL:
        // The position is in screen coordinates. The GET_X_LPARAM and GET_Y_LPARAM macros keep the
        // sign, which matters on monitors left of or above the primary one.
        lum::controls::TrackStandardScrollBar(hwnd, (wParam & 0xFFF0) == SC_HSCROLL ? SB_HORZ : SB_VERT,
                                              { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) });
        return 0;
    default: return 0;
    }
}

} // namespace

// A null procedure is answered with 0 instead of being called.
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

// Many cases don't act themselves but send a higher-level message back to the window: a press on
// the frame becomes WM_SYSCOMMAND, and SC_CLOSE becomes WM_CLOSE. This gives the window's own
// procedure the chance to handle or refuse each stage, so calling the helpers directly would
// bypass it.
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_NCCREATE: return TRUE;
    case WM_NCCALCSIZE:
        // With wParam set, lParam points to an NCCALCSIZE_PARAMS whose first rectangle is the one
        // to adjust; otherwise it points to a single RECT.
        return CalcSize(hwnd, wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0]
                                     : reinterpret_cast<RECT*>(lParam));
    case WM_NCHITTEST: return HitTest(hwnd, { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) });
    case WM_SETTEXT: {
        lum::RecursiveMutexLock guard(TreeLock());
        auto window = FindWindowObject(hwnd);
        if (!window)
            return FALSE;
        const char* text = reinterpret_cast<const char*>(lParam);
        window->text = text ? text : "";
        // The text appears in the frame only with a full caption, so other windows need no frame
        // repaint for it.
        window->ncPaintNeeded = (window->style & WS_CAPTION) == WS_CAPTION;
        PublishWindow(*window);
        return TRUE;
    }
    case WM_GETTEXT: {
        char* buffer = reinterpret_cast<char*>(lParam);
        // A size of 0 has no room even for the terminator, and wParam - 1 below would wrap round
        // to a huge count.
        if (!buffer || wParam == 0)
            return 0;
        lum::RecursiveMutexLock guard(TreeLock());
        auto window = FindWindowObject(hwnd);
        if (!window) {
            buffer[0] = '\0';
            return 0;
        }
        // One byte is kept for the terminator. For the UTF-8 text 61 C3 A9 and a buffer of 3, n
        // starts at 2; byte 2 is a continuation byte, so n drops to 1 and just the first letter is
        // copied.
        size_t n = std::min(window->text.size(), static_cast<size_t>(wParam - 1));
        // Never cut a multibyte character in two.
        while (n > 0 && n < window->text.size() && (static_cast<unsigned char>(window->text[n]) & 0xC0) == 0x80)
            --n;
        std::memcpy(buffer, window->text.data(), n);
        buffer[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    // Counts bytes, not characters, and leaves out the terminator, so a caller sizing a buffer for
    // WM_GETTEXT must add one.
    case WM_GETTEXTLENGTH: {
        lum::RecursiveMutexLock guard(TreeLock());
        auto window = FindWindowObject(hwnd);
        return window ? static_cast<LRESULT>(window->text.size()) : 0;
    }
    case WM_SETICON: {
        HICON previous = nullptr;
        {
            lum::RecursiveMutexLock guard(TreeLock());
            auto window = FindWindowObject(hwnd);
            if (!window)
                return 0;
            // Refers to the field inside the window object, so it may be used only while the lock
            // is held. The old handle is saved first because the sender gets it back as the
            // result.
            HICON& kept = wParam == ICON_BIG ? window->bigIcon : window->smallIcon;
            previous = kept;
            kept = reinterpret_cast<HICON>(lParam);
        }
        DisplayWindowChanged(hwnd); // the task bar shows the big icon
        return reinterpret_cast<LRESULT>(previous);
    }
    case WM_GETICON: {
        lum::RecursiveMutexLock guard(TreeLock());
        auto window = FindWindowObject(hwnd);
        if (!window)
            return 0;
        HICON icon = wParam == ICON_BIG ? window->bigIcon : window->smallIcon;
        // The small icon asked for as the system would draw it: the big one
        // stands in when the window has no small one.
        if (!icon && wParam == ICON_SMALL2)
            icon = window->bigIcon;
        return reinterpret_cast<LRESULT>(icon);
    }
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_PAINT: {
        // The BeginPaint and EndPaint pair is needed although nothing is drawn: it marks the
        // window as painted. Without it the area would stay invalid and WM_PAINT would keep
        // coming.
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: return EraseBackground(hwnd, reinterpret_cast<HDC>(wParam));
    case WM_NCPAINT: {
        // A wParam of 1 means the whole frame and is not a region handle, so only larger values
        // are used as one.
        HRGN clip = wParam > 1 ? reinterpret_cast<HRGN>(wParam) : nullptr;
        PaintFrame(hwnd, clip);
        // Must follow PaintFrame, which fills the strips where the bars lie with the face colour.
        lum::controls::PaintStandardScrollBars(hwnd, clip);
        return 0;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return ControlColor(msg, reinterpret_cast<HDC>(wParam));
    // WM_MOVE and WM_SIZE originate here, so a window procedure that keeps this message to itself
    // does not get them from this path.
    case WM_WINDOWPOSCHANGED: {
        auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
        if (!pos)
            return 0;
        RECT client {};
        GetClientRect(hwnd, &client);
        if (!(pos->flags & SWP_NOMOVE)) {
            POINT origin { 0, 0 };
            ClientToScreen(hwnd, &origin);
            // A child reports its client origin relative to its parent's client area, a top-level
            // window in screen coordinates.
            if (HWND parent = IsChildWindow(hwnd) ? GetAncestor(hwnd, GA_PARENT) : nullptr)
                ScreenToClient(parent, &origin);
            SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
        }
        // A change of state, such as minimizing or restoring, is reported even when the size is
        // flagged as unchanged, because the kind passed in wParam differs.
        if (!(pos->flags & SWP_NOSIZE) || (pos->flags & SWP_STATECHANGED)) {
            WPARAM kind = IsIconic(hwnd) ? SIZE_MINIMIZED : IsZoomed(hwnd) ? SIZE_MAXIMIZED : SIZE_RESTORED;
            SendMessage(hwnd, WM_SIZE, kind, MAKELPARAM(client.right, client.bottom));
        }
        return 0;
    }
    case WM_ACTIVATE:
        // A minimized window has no visible client area to type into, so it does not take the
        // focus.
        if (LOWORD(wParam) != WA_INACTIVE && !IsIconic(hwnd))
            SetFocus(hwnd);
        return 0;
    case WM_NCACTIVATE: {
        {
            lum::RecursiveMutexLock guard(TreeLock());
            // The flag must be stored before PaintFrame, which reads it back to choose the caption
            // colours.
            if (auto window = FindWindowObject(hwnd))
                window->ncActive = wParam != 0;
        }
        PaintFrame(hwnd);
        return TRUE;
    }
    case WM_MOUSEACTIVATE:
        // The parent is asked first, and any non-zero answer from it is final. If it passes the
        // message on too, the question climbs on to the top-level window, which answers
        // MA_ACTIVATE.
        if (IsChildWindow(hwnd)) {
            if (LRESULT r = SendMessage(GetAncestor(hwnd, GA_PARENT), WM_MOUSEACTIVATE, wParam, lParam))
                return r;
        }
        return MA_ACTIVATE;
    case WM_SETCURSOR:
        // The hit code is a signed 16-bit value: HTERROR is -2 and arrives as 0xFFFE, so without
        // the cast to short the comparison would never match.
        if (static_cast<short>(LOWORD(lParam)) == HTERROR && !IsChildWindow(hwnd))
            BringModalForward(hwnd, HIWORD(lParam));
        // The parent may set the cursor first; TRUE from it stops the child from replacing that
        // cursor.
        if (IsChildWindow(hwnd) && SendMessage(GetAncestor(hwnd, GA_PARENT), WM_SETCURSOR, wParam, lParam))
            return TRUE;
        return DefaultCursor(hwnd, static_cast<short>(LOWORD(lParam)));
    case WM_MOUSEWHEEL:
        // An unhandled wheel turn climbs parent by parent, so a scrollable container can take it
        // from a control inside it. At the top-level window WheelNobodyTook gets it.
        if (IsChildWindow(hwnd))
            return SendMessage(GetAncestor(hwnd, GA_PARENT), msg, wParam, lParam);
        return WheelNobodyTook(wParam, lParam);
    case WM_CONTEXTMENU:
        if (IsChildWindow(hwnd))
            return SendMessage(GetAncestor(hwnd, GA_PARENT), msg, wParam, lParam);
        return 0;
    case WM_SYSCOMMAND: return SysCommand(hwnd, wParam, lParam);
    case WM_NCLBUTTONDOWN:
        // A press on a standard scroll bar runs the bar's tracking as a system command.
        if (wParam == HTHSCROLL || wParam == HTVSCROLL) {
            // Adding the hit code leaves the command intact, as it fits in the low four bits:
            // SC_VSCROLL 0xF070 plus HTVSCROLL 7 is 0xF077, which SysCommand masks back to 0xF070.
            SendMessage(hwnd, WM_SYSCOMMAND, (wParam == HTHSCROLL ? SC_HSCROLL : SC_VSCROLL) + wParam, lParam);
            return 0;
        }
        // Remembered before any command is sent, since moving and sizing run a loop of their own
        // inside SendMessage.
        t_pressedWindow = hwnd;
        t_pressedButton = wParam;
        switch (wParam) {
        case HTCAPTION: SendMessage(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam); break;
        case HTLEFT:
        case HTRIGHT:
        case HTTOP:
        case HTTOPLEFT:
        case HTTOPRIGHT:
        case HTBOTTOM:
        case HTBOTTOMLEFT:
        case HTBOTTOMRIGHT:
            // Hit codes and sizing directions follow the same order, so a subtraction converts
            // them. HTTOPLEFT is 13, and 13 - 10 + 1 gives 4, which is WMSZ_TOPLEFT. Without
            // WS_THICKFRAME a press on the border does nothing.
            if (GetWindowLong(hwnd, GWL_STYLE) & WS_THICKFRAME)
                SendMessage(hwnd, WM_SYSCOMMAND, SC_SIZE | static_cast<WPARAM>(wParam - HTLEFT + WMSZ_LEFT), lParam);
            break;
        default: break;
        }
        return 0;
    case WM_NCLBUTTONUP: {
        // A caption button acts when it is released over the button it was pressed on.
        const bool same = t_pressedWindow == hwnd && t_pressedButton == wParam;
        // Cleared before acting, as SC_CLOSE may destroy the window. A press on close released
        // over the caption also ends here: the codes differ, nothing happens, and no stale press
        // is left.
        t_pressedWindow = nullptr;
        t_pressedButton = 0;
        if (!same)
            return 0;
        switch (wParam) {
        case HTCLOSE: SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam); break;
        case HTMINBUTTON: SendMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, lParam); break;
        case HTMAXBUTTON: SendMessage(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lParam); break;
        default: break;
        }
        return 0;
    }
    case WM_IME_COMPOSITION: DefaultComposition(hwnd, lParam); return 0;
    case WM_IME_SETCONTEXT:
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_ENDCOMPOSITION:
    case WM_IME_NOTIFY:
        return 0;
    case WM_KEYDOWN: t_altAlone = false; return 0;
    case WM_SYSKEYUP:
        if ((wParam == VK_MENU && t_altAlone) || wParam == VK_F10) {
            t_altAlone = false;
            SendMessage(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, 0);
        }
        return 0;
    case WM_SYSCHAR:
        // Alt and a letter: the menu bar's mnemonic (Alt+Space: the window menu).
        t_altAlone = false;
        if (wParam != VK_RETURN && wParam != VK_ESCAPE && wParam != VK_TAB)
            SendMessage(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam));
        return 0;
    case WM_NCLBUTTONDBLCLK:
        // The second of two quick presses can arrive as a double click instead of a button-down.
        // Scroll bars treat it as another press, so fast clicking on an arrow loses no steps.
        if (wParam == HTHSCROLL || wParam == HTVSCROLL) {
            SendMessage(hwnd, WM_SYSCOMMAND, (wParam == HTHSCROLL ? SC_HSCROLL : SC_VSCROLL) + wParam, lParam);
            return 0;
        }
        if (wParam == HTCAPTION && (GetWindowLong(hwnd, GWL_STYLE) & WS_MAXIMIZEBOX))
            SendMessage(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lParam);
        return 0;
    case WM_SETREDRAW: {
        lum::RecursiveMutexLock guard(TreeLock());
        if (auto window = FindWindowObject(hwnd))
            window->redrawOff = !wParam;
        return 0;
    }
    case WM_CANCELMODE:
        // A popup menu tracked for this window (or one in it) ends; another
        // window's menu stays open.
        if (HWND menuOwner = lum::res::TrackedPopupOwner(); menuOwner && (menuOwner == hwnd || IsChild(hwnd, menuOwner)))
            EndMenu();
        // Only this window's own capture is given up; a capture held by another window stays.
        if (GetCapture() == hwnd)
            ReleaseCapture();
        return 0;
    case WM_QUERYENDSESSION: return TRUE;
    case WM_IME_CHAR: return SendMessage(hwnd, WM_CHAR, wParam, lParam);
    case WM_SYSKEYDOWN:
        if (wParam == VK_MENU) {
            // Bit 30 is set when the key was already down. Ignoring those repeats matters: after
            // Alt and another key, a repeated Alt would otherwise count as pressed alone again.
            if (!(lParam & (1 << 30)))
                t_altAlone = true;
        } else {
            t_altAlone = false;
        }
        // 0x2000 in the high word is bit 29, set while Alt is held. The close command is posted,
        // so it runs after the handling of this key has finished.
        if (wParam == VK_F4 && (HIWORD(lParam) & 0x2000))
            PostMessage(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    default: return 0;
    }
}
