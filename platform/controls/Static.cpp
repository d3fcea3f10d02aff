// The "Static" control: text, icons and bitmaps, rectangles, frames and
// etched lines, and owner-drawn statics.
#include "controls/ControlCommon.h"
#include "controls/StandardControls.h"

#include <string>

namespace lum::controls {

namespace {

// Draws a label, image, rectangle, frame, etched line or owner-drawn area, chosen by the type bits
// of the window's style. The style is read anew at each use, so the state holds just the font and
// the image with its type, while the text stays with the window. Image messages go through
// SetImage, which stores the handle, fits the window and has it painted again. Painting runs
// between SaveDC and RestoreDC, so the branches may change the DC freely.
struct Static {
    explicit Static(const CREATESTRUCT&) {}
    HFONT font { nullptr };
    // Nothing here deletes the image. Replacing it hands the old handle back to the sender.
    HANDLE image { nullptr };
    UINT imageType { IMAGE_BITMAP };
};

UINT Kind(HWND hwnd) { return static_cast<UINT>(GetWindowLong(hwnd, GWL_STYLE) & SS_TYPEMASK); }

// Builds the DrawText flags in steps, where later ones override the base. SS_CENTER with
// SS_ENDELLIPSIS starts as DT_CENTER | DT_WORDBREAK and ends as DT_CENTER | DT_END_ELLIPSIS |
// DT_SINGLELINE.
UINT TextFormat(LONG style)
{
    UINT format = 0;
    switch (style & SS_TYPEMASK) {
    case SS_CENTER: format = DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: format = DT_RIGHT | DT_WORDBREAK; break;
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP: format = DT_LEFT | DT_SINGLELINE; break;
    default: format = DT_LEFT | DT_WORDBREAK; break;
    }
    if (style & SS_NOPREFIX)
        format |= DT_NOPREFIX;
    switch (style & SS_ELLIPSISMASK) {
    case SS_ENDELLIPSIS: format = (format & ~DT_WORDBREAK) | DT_END_ELLIPSIS | DT_SINGLELINE; break;
    case SS_PATHELLIPSIS: format = (format & ~DT_WORDBREAK) | DT_PATH_ELLIPSIS | DT_SINGLELINE; break;
    case SS_WORDELLIPSIS: format = (format & ~DT_WORDBREAK) | DT_WORD_ELLIPSIS | DT_SINGLELINE; break;
    default: break;
    }
    if (style & SS_CENTERIMAGE)
        format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    return format;
}

void PaintText(HWND hwnd, HDC dc, const Static& s, const RECT& rect, HBRUSH background)
{
    LONG style = GetWindowLong(hwnd, GWL_STYLE);
    // WM_ERASEBKGND only claims to have erased, so the old text has to be covered here.
    FillRect(dc, &rect, background);
    SelectObject(dc, ControlFont(s.font));
    SetBkMode(dc, TRANSPARENT);
    // ParentColor has already run as an argument of this call, so the grey replaces any text
    // colour the parent chose.
    if (!IsWindowEnabled(hwnd))
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    std::string text = WindowTextOf(hwnd);
    RECT r = rect;
    DrawText(dc, text.c_str(), -1, &r, TextFormat(style));
}

void PaintImage(HWND hwnd, HDC dc, const Static& s, const RECT& rect, HBRUSH background)
{
    FillRect(dc, &rect, background);
    if (!s.image)
        return;
    LONG style = GetWindowLong(hwnd, GWL_STYLE);
    if (s.imageType == IMAGE_BITMAP) {
        BITMAP bm {};
        if (!GetObject(s.image, sizeof(bm), &bm))
            return;
        int x = rect.left;
        int y = rect.top;
        if (style & SS_CENTERIMAGE) {
            // A bitmap 40 wide in a control 100 wide starts 30 in. One 140 wide starts at -20, so
            // both sides are cut equally.
            x += (rect.right - rect.left - bm.bmWidth) / 2;
            y += (rect.bottom - rect.top - bm.bmHeight) / 2;
        }
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, s.image);
        BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
        // The bitmap has to leave the memory DC before the DC is deleted, because the control
        // keeps using it.
        SelectObject(mem, old);
        DeleteDC(mem);
        return;
    }
    DrawControlIcon(dc, static_cast<HICON>(s.image), rect, (style & SS_CENTERIMAGE) != 0);
}

void PaintOwnerDraw(HWND hwnd, HDC dc)
{
    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_STATIC;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED;
    dis.hwndItem = hwnd;
    dis.hDC = dc;
    GetClientRect(hwnd, &dis.rcItem);
    // SendMessage returns only after the parent has handled the message, so passing a pointer to
    // the local structure is enough.
    SendMessage(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

void Paint(HWND hwnd, HDC dc, const Static& s)
{
    // Taken before the parent is asked for colours, so that its changes to the DC and the font
    // chosen by PaintText are undone at the end.
    int saved = SaveDC(dc);
    RECT rect {};
    GetClientRect(hwnd, &rect);
    UINT kind = Kind(hwnd);
    switch (kind) {
    case SS_OWNERDRAW: PaintOwnerDraw(hwnd, dc); break;
    case SS_BLACKRECT: FillRect(dc, &rect, GetSysColorBrush(COLOR_3DDKSHADOW)); break;
    case SS_GRAYRECT: FillRect(dc, &rect, GetSysColorBrush(COLOR_3DSHADOW)); break;
    case SS_WHITERECT: FillRect(dc, &rect, GetSysColorBrush(COLOR_3DHILIGHT)); break;
    case SS_BLACKFRAME: FrameRect(dc, &rect, GetSysColorBrush(COLOR_3DDKSHADOW)); break;
    case SS_GRAYFRAME: FrameRect(dc, &rect, GetSysColorBrush(COLOR_3DSHADOW)); break;
    case SS_WHITEFRAME: FrameRect(dc, &rect, GetSysColorBrush(COLOR_3DHILIGHT)); break;
    case SS_ETCHEDHORZ: DrawEdge(dc, &rect, EDGE_ETCHED, BF_TOP); break;
    case SS_ETCHEDVERT: DrawEdge(dc, &rect, EDGE_ETCHED, BF_LEFT); break;
    case SS_ETCHEDFRAME: DrawEdge(dc, &rect, EDGE_ETCHED, BF_RECT); break;
    case SS_ICON:
    case SS_BITMAP:
    case SS_ENHMETAFILE: PaintImage(hwnd, dc, s, rect, ParentColor(hwnd, dc, WM_CTLCOLORSTATIC)); break;
    case SS_USERITEM: break;
    default: PaintText(hwnd, dc, s, rect, ParentColor(hwnd, dc, WM_CTLCOLORSTATIC)); break;
    }
    // Comes after the content, which would otherwise paint over the edge.
    if (GetWindowLong(hwnd, GWL_STYLE) & SS_SUNKEN)
        DrawEdge(dc, &rect, BDR_SUNKENOUTER, BF_RECT);
    RestoreDC(dc, saved);
}

// An image static takes its image's size unless told to keep its own.
void FitToImage(HWND hwnd, const Static& s)
{
    LONG style = GetWindowLong(hwnd, GWL_STYLE);
    if (!s.image || (style & (SS_CENTERIMAGE | SS_REALSIZECONTROL)))
        return;
    SIZE size {};
    BITMAP bm {};
    if (s.imageType == IMAGE_BITMAP && GetObject(s.image, sizeof(bm), &bm))
        size = { bm.bmWidth, bm.bmHeight };
    else if (s.imageType == IMAGE_ICON || s.imageType == IMAGE_CURSOR)
        size = IconSize(static_cast<HICON>(s.image));
    // The size is still 0 by 0 for an image type not measured above or a bitmap GetObject cannot
    // describe; the window then keeps its size.
    if (size.cx > 0 && size.cy > 0)
        SetWindowPos(hwnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HANDLE SetImage(HWND hwnd, Static& s, UINT type, HANDLE image)
{
    HANDLE old = s.image;
    s.image = image;
    s.imageType = type;
    // Measures what s holds, so the new handle and type must be stored first.
    FitToImage(hwnd, s);
    // Needed even after fitting, which may change nothing: the image can be null, have the same
    // size, or be centred.
    InvalidateRect(hwnd, nullptr, TRUE);
    return old;
}

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Static* s = StateFor<Static>(hwnd, msg, lParam);
    if (!s)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    LRESULT result = 0;
    if (HandleFontMessage(s->font, hwnd, msg, wParam, lParam, &result))
        return result;
    switch (msg) {
    case WM_NCHITTEST:
        // Without SS_NOTIFY the mouse passes through to the window beneath, such as the parent, so
        // a plain label does not swallow clicks.
        if (!(GetWindowLong(hwnd, GWL_STYLE) & SS_NOTIFY))
            return HTTRANSPARENT;
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        Paint(hwnd, dc, *s);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_SETTEXT: {
        // Stores the new text, which the repaint requested next will read.
        LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return r;
    }
    case WM_ENABLE:
        if (GetWindowLong(hwnd, GWL_STYLE) & SS_NOTIFY)
            NotifyParent(hwnd, wParam ? STN_ENABLE : STN_DISABLE);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_LBUTTONDOWN:
        if (GetWindowLong(hwnd, GWL_STYLE) & SS_NOTIFY)
            NotifyParent(hwnd, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (GetWindowLong(hwnd, GWL_STYLE) & SS_NOTIFY)
            NotifyParent(hwnd, STN_DBLCLK);
        return 0;
    case STM_SETICON: return reinterpret_cast<LRESULT>(SetImage(hwnd, *s, IMAGE_ICON, reinterpret_cast<HANDLE>(wParam)));
    // Answers the handle only while an icon is held; STM_GETIMAGE likewise gives 0 when the type
    // asked for is not the stored one.
    case STM_GETICON: return s->imageType == IMAGE_ICON ? reinterpret_cast<LRESULT>(s->image) : 0;
    case STM_SETIMAGE:
        // Types run from IMAGE_BITMAP, 0, to IMAGE_ENHMETAFILE, 3. A value of 4 answers 0 and
        // leaves the current image in place.
        if (wParam > IMAGE_ENHMETAFILE)
            return 0;
        return reinterpret_cast<LRESULT>(SetImage(hwnd, *s, static_cast<UINT>(wParam), reinterpret_cast<HANDLE>(lParam)));
    case STM_GETIMAGE: return s->imageType == wParam ? reinterpret_cast<LRESULT>(s->image) : 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

} // namespace

// Without CS_DBLCLKS no WM_LBUTTONDBLCLK would arrive, and the parent would never get STN_DBLCLK.
void RegisterStaticClass() { RegisterControlClass("Static", StaticProc, CS_DBLCLKS); }

} // namespace lum::controls
